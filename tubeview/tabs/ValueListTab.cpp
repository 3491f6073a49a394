// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueListTab.h"

#include "TabSupport.h"
#include "platform/ListCopy.h"
#include "tubeview/core/TubedataCore.h"

#include <QLabel>
#include <QLayout>
#include <QTreeWidget>

namespace tubeview {

namespace {

// Heading of the extra last column that Shown appends only when the pack has origins.
constexpr const char* OriginHeading = "Origin";

std::vector<std::string> RatingHeadings(const datapack::TDatabase& db)
{
    return db.Ratings().Headings;
}

// Takes a copy of the Short data headings and appends the Mu heading after the loaded ones.
std::vector<std::string> ShortHeadings(const datapack::TDatabase& db)
{
    auto headings = db.ShortData().Headings;
    headings.emplace_back(MuHeading);
    return headings;
}

} // namespace

TValueListTab::TValueListTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent,
                             const TLabels& labels, const char* tabName, const char* listName, TFillValues fill,
                             THeadings headings, TOrigins origins)
    : TTubeTab(db, core, parent, labels), FillValues(fill), Headings(headings), Origins(origins)
{
    List = tabs::AddList(this, tabName, listName);
    ruzedo::InstallListCopy(List);
}

// Takes headings by value, so appending the origin heading leaves the caller's vector as it was.
std::vector<std::string> TValueListTab::Shown(std::vector<std::string> headings) const
{
    if (Db.Extension.HasOrigins())
        headings.emplace_back(OriginHeading);
    return headings;
}

void TValueListTab::AddColumns()
{
    // Sets up columns before any tube is filled, from the headings function given to the
    // constructor.
    tabs::EnsureColumns(List, Shown(Headings(Db)));
    for (int c = 0; c < List->columnCount(); ++c)
        List->setColumnWidth(c, 1);
}

void TValueListTab::Fill(TShownTube& tube)
{
    // An unknown designator throws here, before the list is cleared, so the list keeps what it
    // showed.
    const std::int32_t key = tube.Key();
    TValueList values;
    // The second lambda renders whatever rows the fill has added so far; complete tells whether
    // the fill got to its end.
    tabs::Staged(
        values, [&](auto& out) { (Core.*FillValues)(key, out); },
        [&](const auto& out, bool complete) {
            tabs::TUpdateBracket bracket(List);
            List->clear();
            const auto shown = Shown(out.Headings);
            tabs::EnsureColumns(List, shown);
            // Shown adds exactly one heading when there are origins. For example, 5 headings
            // become 6 shown, which sets withOrigins.
            const bool withOrigins = shown.size() > out.Headings.size();
            // Origins are asked of the core only when the column exists, and again on each render
            // call.
            const auto origins = withOrigins ? (Core.*Origins)(key) : std::vector<std::string>();
            bool anyOrigin = false;
            std::vector<QStringList> rows;
            for (std::size_t r = 0; r < out.Rows.size(); ++r) {
                QStringList texts;
                for (const auto& cell : out.Rows[r])
                    texts << tabs::Text(cell);
                // For example, a row with 3 of 5 cells gets 2 empty cells, and its origin lands at
                // index 5.
                if (withOrigins) {
                    // A row cut short by a failed fill keeps its origin in its own column.
                    while (texts.size() < int(out.Headings.size()))
                        texts << QString();
                    // A row past the end of the origins list gets an empty origin.
                    texts << (r < origins.size() ? tabs::Text(origins[r]) : QString());
                    anyOrigin = anyOrigin || !texts.back().isEmpty();
                }
                rows.push_back(texts);
            }
            tabs::FillFitted(List, rows, 0);
            // Columns are hidden only after a complete fill, because a partial fill cannot show
            // that a column is unused.
            if (complete) {
                for (int c = 0; c < int(out.ColumnUsed.size()); ++c)
                    if (!out.ColumnUsed[std::size_t(c)])
                        List->setColumnHidden(c, true);
                // The origin column's index equals the number of headings. It is shown only when
                // some row gave an origin.
                if (withOrigins)
                    List->setColumnHidden(int(out.Headings.size()), !anyOrigin);
            }
            // Listed follows the rows even on a partial fill. The lamp changes only when the fill
            // is complete: 1 with rows, 0 without.
            SetListed(!out.Rows.empty());
            if (complete)
                SetLamp(HasData() ? 1 : 0);
        });
}

TRatingsTab::TRatingsTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TValueListTab(db, core, parent, {"Ratings", "imgLedRatings", "Ratings"}, "tabRatings", "lvwRatings",
                    &TTubedataCore::FillRatings, RatingHeadings, &TTubedataCore::RatingOrigins)
{
}

TShortDataTab::TShortDataTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TValueListTab(db, core, parent, {"Short data", "imgLedShort", "Short data"}, "TabSheet2", "lvwShort",
                    &TTubedataCore::FillShortData, ShortHeadings, &TTubedataCore::ShortDataOrigins)
{
    // Under the list, as the pinout's link stands under its picture.
    auto* link = new tabs::TClickLabel(tr("Plate curves and load line..."), this);
    // A click only emits CurvesRequested; this tab does not handle it.
    link->OnClick = [this] { emit CurvesRequested(); };
    labCurves = link;
    labCurves->setObjectName(QStringLiteral("labCurves"));
    labCurves->setCursor(Qt::PointingHandCursor);
    labCurves->setToolTip(tr("The curves of this tube, a load line and its operating point (Ctrl+G)"));
    // A fresh QFont with an 11-pixel size and an underline, together with blue text, gives the
    // label a link's look.
    QFont linkFont;
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    labCurves->setFont(linkFont);
    QPalette linkPalette = labCurves->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    labCurves->setPalette(linkPalette);
    labCurves->setContentsMargins(4, 2, 4, 2);
    layout()->addWidget(labCurves);
}

} // namespace tubeview
