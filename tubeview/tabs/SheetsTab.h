// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Data sheet links tab: the sheets of the tube, its substitutes and its
// kin; a double click opens one in the browser; with none, a line says so
// beside a button for a web search. Filled from TTubedataCore::FillSheets.

#include "TabSupport.h"
#include "TubeTab.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace tubeview {

class TSheetsTab : public TTubeTab {
    Q_OBJECT
public:
    TSheetsTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);

    void Fill(TShownTube& tube) override;

    // Opens the selected sheet; a browser that does not start gives a
    // message.
    void lvwSheetsDblClick();
    // Before the menu shows: what it offers now. tubeShown: the frame shows
    // a tube (the web search is for it).
    void popSheetsPopup(bool tubeShown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* lvwSheets = nullptr;
    QMenu* popSheets = nullptr;
    QAction* Opendatasheet1 = nullptr;
    QAction* SearchWeb2 = nullptr;
    tabs::TNothingPanel NoSheets; // pnlNoSheets, labNoSheets
    QPushButton* btnSearchWeb = nullptr;
    bool TubeShown = false;
};

} // namespace tubeview
