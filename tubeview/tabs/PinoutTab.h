// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Pinout tab: the base picture, the basing's name and description, what
// the designator's name says, where the pins come from (when the pack
// says it), the link to the tubes sharing the pinout, the
// pin list, and the basing diagram on its white panel. Filled from
// TTubedataCore::Pinout.

#include "TubeTab.h"

#include <QImage>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace tubeview {

class TPinoutTab : public TTubeTab {
    Q_OBJECT
public:
    TPinoutTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);

    void Fill(TShownTube& tube) override;

    // The pictures of imgPinout and imgSchematic: drawn for the screen from
    // the pack's picture sources at the window's device pixel ratio (the
    // diagram also at the size of its panel), or the packed pictures where
    // the pack has no sources for them or the drawing would be the packed
    // picture anyway (ratio 1 at the designed size).

    const QImage& PinoutPicture() const { return BasePicture; }
    const QImage& SchematicPicture() const { return DiagramPicture; }

    // The link: asks for the tubes with the pinout shown.
    void labMoreBasingClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNameFacts(const QString& designator);
    void PlaceSchematic();
    void LayOutPinoutColumn();
    void SetPinoutPicture(const QImage& picture);
    void SetSchematicPicture(const QImage& picture);
    QImage ScreenPicture(bool diagram) const;
    void ShowPictures(bool base = true);
    qreal DiagramScale() const;

    QWidget* pnlPinoutLeft = nullptr;
    QLabel* imgPinout = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* labPinout = nullptr;
    QLabel* labDesc = nullptr;
    QLabel* labMoreBasing = nullptr;
    QLabel* labPinOrigin = nullptr; // "Pins: <origin>", hidden when not told
    QLabel* labName = nullptr; // what the name says
    QPlainTextEdit* memPinout = nullptr;
    QFrame* pnlPinoutRight = nullptr;
    QLabel* imgSchematic = nullptr;
    QImage BasePicture;
    QImage DiagramPicture;
    // The packed pictures of the tube shown and the sources they were drawn
    // from (null: none, or a hand-made picture).
    QImage PackedBase, PackedDiagram;
    const datapack::TPictureBase* BaseSource = nullptr;
    const datapack::TPictureBasing* BasingSource = nullptr;
    qreal DrawnRatio = 0, DrawnScale = 0; // of the pictures shown
};

} // namespace tubeview
