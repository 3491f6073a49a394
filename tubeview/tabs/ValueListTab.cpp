#include "ValueListTab.h"

#include "TabSupport.h"
#include "platform/ListCopy.h"
#include "tubeview/core/TubedataCore.h"

#include <QTreeWidget>

namespace tubeview {

TValueListTab::TValueListTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent,
                             const TLabels& labels, const char* tabName, const char* listName)
    : TTubeTab(db, core, parent, labels)
{
    List = tabs::AddList(this, tabName, listName);
    ruzedo::InstallListCopy(List);
}

void TValueListTab::AddColumns()
{
    tabs::EnsureColumns(List, Headings());
    for (int c = 0; c < List->columnCount(); ++c)
        List->setColumnWidth(c, 1);
}

void TValueListTab::Fill(TShownTube& tube)
{
    const std::int32_t key = tube.Key();
    TValueList values;
    tabs::Staged(
        values, [&](auto& out) { FillValues(key, out); },
        [&](const auto& out, bool complete) {
            tabs::TUpdateBracket bracket(List);
            List->clear();
            tabs::EnsureColumns(List, out.Headings);
            std::vector<QStringList> rows;
            for (const auto& cells : out.Rows) {
                QStringList texts;
                for (const auto& cell : cells)
                    texts << tabs::Text(cell);
                rows.push_back(texts);
            }
            tabs::FillFitted(List, rows, 0);
            if (complete)
                for (int c = 0; c < int(out.ColumnUsed.size()); ++c)
                    if (!out.ColumnUsed[std::size_t(c)])
                        List->setColumnHidden(c, true);
            SetListed(!out.Rows.empty());
            if (complete)
                SetLamp(HasData() ? 1 : 0);
        });
}

TRatingsTab::TRatingsTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TValueListTab(db, core, parent, {"Ratings", "imgLedRatings", "Ratings"}, "tabRatings", "lvwRatings")
{
}

void TRatingsTab::FillValues(std::int32_t key, TValueList& out)
{
    Core.FillRatings(key, out);
}

std::vector<std::string> TRatingsTab::Headings() const
{
    return Db.Ratings().Headings;
}

TShortDataTab::TShortDataTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TValueListTab(db, core, parent, {"Short data", "imgLedShort", "Short data"}, "TabSheet2", "lvwShort")
{
}

void TShortDataTab::FillValues(std::int32_t key, TValueList& out)
{
    Core.FillShortData(key, out);
}

std::vector<std::string> TShortDataTab::Headings() const
{
    auto headings = Db.ShortData().Headings;
    headings.emplace_back(MuHeading);
    return headings;
}

} // namespace tubeview
