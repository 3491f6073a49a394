#pragma once
// The Substitutes tab: the tubes that may stand in for the designator, with
// the kind of difference; a click on one shows it. Filled from
// TTubedataCore::FillSubstitutes.

#include "TubeTab.h"

class QTreeWidget;

namespace tubeview {

class TSubstitutesTab : public TTubeTab {
    Q_OBJECT
public:
    TSubstitutesTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);

    void Fill(TShownTube& tube) override;

    // A click on a substitute: asks for it.
    void lvwSubsClick();

private:
    QTreeWidget* lvwSubs = nullptr;
};

} // namespace tubeview
