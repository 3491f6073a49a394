// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison window: two to six tubes side by side, a row per figure
// (tubeview::Compare computes them), a column per tube. A cell that
// differs from the first tube's is marked. A click on a tube's column
// heading asks for that tube in the main window (ShowDesignatorRequested);
// the shell wires it to the tube data frame.
//
// The window keeps the comparison list: tubes come in through AddTubes
// ("Add to comparison" in the filter list and the search results) or
// SetTubes (Compare with tubes selected), and leave through the column
// heading's menu or "Clear".

#include "datapack/Database.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <memory>

class QMenu;
class QSettings;

namespace tubeview {
class TTubedataCore;
}

namespace Ui {
class TfrmCompare;
}

class TfrmCompare : public QDialog {
    Q_OBJECT
public:
    // db holds the process-wide tables; it outlives the window.
    explicit TfrmCompare(datapack::TDatabase& db, QWidget* parent = nullptr);
    ~TfrmCompare() override;

    const QStringList& Tubes() const { return List; }
    // Replaces the list. More than six: a notice, and the list stays.
    void SetTubes(const QStringList& designators);
    // Adds the designators the list lacks, in their order; past six, a
    // notice names those left out.
    void AddTubes(const QStringList& designators);
    void RemoveTube(int index);
    void ClearTubes();

    // The remembered list: designators the pack lacks are dropped quietly
    // (the pack may have changed since), as are those past six.
    void SaveSettings(QSettings& settings) const;
    void LoadSettings(const QSettings& settings);

    // What an AddTubes did, in a line for a status bar: "EL34 added: 3
    // tubes to compare", "EL34 is already in the comparison", "The
    // comparison holds at most 6 tubes".
    static QString AddedReport(const QStringList& added, const QStringList& already, bool full, int count);

    // Cells marked as differing from the first tube's carry this colour.
    static QColor DifferenceColour();

signals:
    void ShowDesignatorRequested(const QString& designator);
    // "Add to my tubes" in a column heading's menu.
    void AddToMyTubesRequested(const QString& designator);
    void TubesChanged(const QStringList& designators);
    // After each AddTubes, with its AddedReport.
    void TubesAdded(const QString& report);

private:
    void Render();
    void HeadingClicked(int column);
    void HeadingMenu(const QPoint& at);
    bool Known(const QString& designator);

    datapack::TDatabase& Db;
    std::unique_ptr<tubeview::TTubedataCore> Core;
    QStringList List;
    std::unique_ptr<Ui::TfrmCompare> ui;
    QMenu* popCompareHeading = nullptr;
};
