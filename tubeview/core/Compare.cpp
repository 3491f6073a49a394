// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/Compare.h"

#include "datapack/PackError.h"

#include <stdexcept>

namespace tubeview {

bool TCompareRow::Used() const
{
    for (const auto& cell : Cells)
        if (!cell.empty())
            return true;
    return false;
}

// The first tube's entry is always false, since it is compared with itself.
bool TCompareRow::AnyDiffers() const
{
    for (const bool d : Differs)
        if (d)
            return true;
    return false;
}

namespace {

// The cell of heading in the list's first row; empty when there is none.
std::string FirstRowCell(const TValueList& list, const std::string& heading)
{
    if (list.Rows.empty())
        return {};
    // The first column whose heading matches wins. A column beyond the first row's width gives an
    // empty cell.
    for (std::size_t c = 0; c < list.Headings.size(); ++c)
        if (list.Headings[c] == heading)
            return c < list.Rows.front().size() ? list.Rows.front()[c] : std::string();
    return {};
}

} // namespace

TComparison Compare(TTubedataCore& core, const std::vector<std::string>& designators)
{
    // The count is checked before any lookup, so a wrong count throws without touching the core.
    if (designators.size() < MinCompared || designators.size() > MaxCompared)
        throw std::invalid_argument("compare takes " + std::to_string(MinCompared) + " to " +
                                    std::to_string(MaxCompared) + " tubes, not " +
                                    std::to_string(designators.size()));
    std::vector<TDesignatorData> tubes;
    std::vector<std::vector<std::string>> ratings; // per tube, each heading's first text
    for (const auto& designator : designators) {
        try {
            // The result is unused: the call only tests whether the tube exists, and its pack
            // error becomes a message that names the designator.
            core.FindDesignator(designator);
        } catch (const datapack::EPackError&) {
            throw std::runtime_error("the database has no tube \"" + designator + "\"");
        }
        tubes.push_back(core.Show(designator));
        // Each tube's rating cells are indexed in the same order as the rating headings.
        ratings.push_back(core.RatingCells(core.DesignatorKey(designator)));
    }

    TComparison c;
    c.Tubes = designators;
    // cellOf(t): tube t's text of the figure.
    auto add = [&](const char* group, const std::string& figure, auto&& cellOf) {
        TCompareRow row{group, figure, {}, {}};
        for (std::size_t t = 0; t < tubes.size(); ++t)
            row.Cells.push_back(cellOf(t));
        for (const auto& cell : row.Cells)
            row.Differs.push_back(cell != row.Cells.front());
        c.Rows.push_back(std::move(row));
    };
    // The rows come in a fixed order: Basing, Base, then each rating heading, then each short-data
    // heading.
    add(PinoutGroup, "Basing", [&](std::size_t t) { return tubes[t].Pinout.BasingName; });
    add(PinoutGroup, "Base", [&](std::size_t t) { return tubes[t].Pinout.BaseName; });
    // Every tube's lists have the pack's headings, so the first tube's serve.
    const auto& ratingHeadings = tubes.front().Ratings.Headings;
    for (std::size_t h = 0; h < ratingHeadings.size(); ++h)
        add(RatingsGroup, ratingHeadings[h],
            [&](std::size_t t) { return h < ratings[t].size() ? ratings[t][h] : std::string(); });
    // The short-data headings are also taken from the first tube; each tube's cell comes from its
    // own first row.
    for (const auto& heading : tubes.front().ShortData.Headings)
        add(OperationGroup, heading, [&](std::size_t t) { return FirstRowCell(tubes[t].ShortData, heading); });
    return c;
}

} // namespace tubeview
