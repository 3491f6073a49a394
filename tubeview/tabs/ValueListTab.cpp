// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueListTab.h"

#include "TabSupport.h"
#include "platform/ListCopy.h"
#include "tubeview/core/TubedataCore.h"

#include <QTreeWidget>

namespace tubeview {

namespace {

std::vector<std::string> RatingHeadings(const datapack::TDatabase& db)
{
    return db.Ratings().Headings;
}

std::vector<std::string> ShortHeadings(const datapack::TDatabase& db)
{
    auto headings = db.ShortData().Headings;
    headings.emplace_back(MuHeading);
    return headings;
}

} // namespace

TValueListTab::TValueListTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent,
                             const TLabels& labels, const char* tabName, const char* listName, TFillValues fill,
                             THeadings headings)
    : TTubeTab(db, core, parent, labels), FillValues(fill), Headings(headings)
{
    List = tabs::AddList(this, tabName, listName);
    ruzedo::InstallListCopy(List);
}

void TValueListTab::AddColumns()
{
    tabs::EnsureColumns(List, Headings(Db));
    for (int c = 0; c < List->columnCount(); ++c)
        List->setColumnWidth(c, 1);
}

void TValueListTab::Fill(TShownTube& tube)
{
    const std::int32_t key = tube.Key();
    TValueList values;
    tabs::Staged(
        values, [&](auto& out) { (Core.*FillValues)(key, out); },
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
    : TValueListTab(db, core, parent, {"Ratings", "imgLedRatings", "Ratings"}, "tabRatings", "lvwRatings",
                    &TTubedataCore::FillRatings, RatingHeadings)
{
}

TShortDataTab::TShortDataTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TValueListTab(db, core, parent, {"Short data", "imgLedShort", "Short data"}, "TabSheet2", "lvwShort",
                    &TTubedataCore::FillShortData, ShortHeadings)
{
}

} // namespace tubeview
