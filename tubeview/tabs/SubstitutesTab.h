// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Substitutes tab: the tubes that may stand in for the designator, with
// the kind of difference; a click on one shows it. Filled from
// TTubedataCore::FillSubstitutes.
//
// Below it and apart from it, "Fits the same socket": every tube that plugs
// into the designator's socket, graded from the pinouts, heaters and
// figures, with the reasons (TFitFinder); a click shows it, its menu adds it
// to the comparison or copies the list.

#include "TabSupport.h"
#include "TubeTab.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTreeWidget;

namespace tubeview {

class TFitFinder;

class TSubstitutesTab : public TTubeTab {
    Q_OBJECT
public:
    TSubstitutesTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);
    ~TSubstitutesTab() override;

    void Fill(TShownTube& tube) override;

    // A click on a substitute: asks for it.
    void lvwSubsClick();
    // A click on a tube that fits the socket: asks for it.
    void lvwFitsClick();

    // The types the user has; set, it shows "Only my tubes" (chkOnlyMine).
    void SetOwnedTypes(std::function<QStringList()> owned);
    // The user's tubes have changed: the list again when it is limited.
    void RefreshOwned();

    // Whether the fits list has been filled once, and so its index built:
    // not before the tab is first looked at.
    bool FitsIndexBuilt() const { return Finder != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidget* lvwSubs = nullptr;
    tabs::TNothingPanel NoSubs; // pnlNoSubs, labNoSubs
    QLabel* labFits = nullptr;
    QLabel* labSeriesNote = nullptr;
    QTreeWidget* lvwFits = nullptr;
    QMenu* popFits = nullptr;
    QAction* AddToComparison2 = nullptr;
    std::unique_ptr<TFitFinder> Finder; // built on the first fill: its index costs a little
    QCheckBox* chkOnlyMine = nullptr;
    std::function<QStringList()> OwnedTypes;
    // The last fill's whole list, which "Only my tubes" narrows.
    struct TFitRow {
        QStringList Texts;
        QString Tip;
    };
    std::vector<TFitRow> FitRows;
    bool FitsListed = false; // the pinout was known: FitRows is a list

    QString FitsFor; // the tube whose fits wait for the tab to be shown
    void FillFits(const QString& designator);
    void FillWaitingFits();
    void ShowFits();
};

} // namespace tubeview
