#include "SubstitutesTab.h"

#include "TabSupport.h"
#include "platform/ListCopy.h"
#include "tubeview/core/TubedataCore.h"

#include <QTreeWidget>

namespace tubeview {

namespace {

constexpr int SubstituteMinWidth = 120;

} // namespace

TSubstitutesTab::TSubstitutesTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TTubeTab(db, core, parent, {"Substitutes", "imgLedSubs", "Substitutes"})
{
    lvwSubs = tabs::AddList(this, "tabSubs", "lvwSubs");
    lvwSubs->setHeaderLabels({tr("Substitute"), tr("Category")});
    for (int c = 0; c < 2; ++c)
        lvwSubs->setColumnWidth(c, SubstituteMinWidth);
    connect(lvwSubs, &QTreeWidget::itemClicked, this, [this] { lvwSubsClick(); });
    ruzedo::InstallListCopy(lvwSubs);
}

void TSubstitutesTab::Fill(TShownTube& tube)
{
    const std::int32_t key = tube.Key();
    FillRowList<TSubstituteRow>(
        lvwSubs, SubstituteMinWidth, [&](auto& out) { Core.FillSubstitutes(key, out); },
        [](const TSubstituteRow& s) { return QStringList{tabs::Text(s.Tube), tabs::Text(s.Category)}; });
}

void TSubstitutesTab::lvwSubsClick()
{
    const auto selected = lvwSubs->selectedItems();
    if (selected.isEmpty())
        return;
    const QString tube = selected.first()->text(0); // the list is refilled by the call
    emit ShowDesignatorRequested(tube);
}

} // namespace tubeview
