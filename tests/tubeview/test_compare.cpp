// SPDX-License-Identifier: GPL-3.0-or-later
// Tubes side by side: the comparison's rows, cells and differences on the
// view's small pack, with both ways of finding rows.
#include "ViewFixtures.h"

#include "tubeview/core/Compare.h"

#include <gtest/gtest.h>

#include <map>

using namespace tubeview;

namespace {

using TTexts = std::vector<std::string>;

// A function-local static, so the pack is written and loaded once and then shared by every test
// and by both lookup kinds; the reference stays valid for the rest of the run, and any change made
// through it would be seen by later tests.
datapack::TDatabase& ViewDb()
{
    static auto db = fixtures::Load(packwriter::WritePack(viewfixtures::ViewSource()));
    return *db;
}

// Parameterised by TLookup, so every test below runs once with indexed row finding and once with
// scanning; both must give identical comparisons.
class Comparison : public ::testing::TestWithParam<TLookup> {
protected:
    TComparison Run(const TTexts& tubes)
    {
        // A fresh core for each call, built on the shared database with this run's lookup kind;
        // the tubes are passed in the order given, and that order becomes the comparison's column
        // order.
        TTubedataCore core(ViewDb(), GetParam());
        return Compare(core, tubes);
    }
};

// Returns the first row whose group and figure both match. It throws rather than returning
// nothing, so a row that is absent fails the case with its group and figure named.
const TCompareRow& Row(const TComparison& c, const std::string& group, const std::string& figure)
{
    for (const auto& r : c.Rows)
        if (r.Group == group && r.Figure == figure)
            return r;
    throw std::runtime_error("no row " + group + "/" + figure);
}

} // namespace

TEST_P(Comparison, OneRowPerFigureInTheTabsOrder)
{
    const auto c = Run({"ECC83", "6L6-GT"});
    EXPECT_EQ(c.Tubes, (TTexts{"ECC83", "6L6-GT"}));
    TTexts figures;
    std::vector<bool> used;
    for (const auto& r : c.Rows) {
        // The group's first letter keys each figure, so a figure of the pinout group reads
        // "P:Basing" and the expected list below stays short.
        figures.push_back(r.Group.substr(0, 1) + ":" + r.Figure);
        used.push_back(r.Used());
        EXPECT_EQ(r.Cells.size(), 2u);
        EXPECT_EQ(r.Differs.size(), 2u);
        EXPECT_FALSE(r.Differs[0]) << "the first tube is the measure";
    }
    EXPECT_EQ(figures, (TTexts{"P:Basing", "P:Base", "R:Vh", "R:Ih", "R:VaMax", "R:Notes", "T:Class", "T:Va",
                               "T:Ra", "T:S", "T:Notes", "T:Mu"}));
    // One flag per figure above: only the eleventh, T:Notes, is unused by both tubes, yet the
    // comparison still has a row for it.
    EXPECT_EQ(used, (std::vector<bool>{true, true, true, true, true, true, true, true, true, true, false, true}));
}

TEST_P(Comparison, CellsAndDifferences)
{
    struct TCase {
        const char* What;
        TTexts Tubes;
        std::string Group, Figure;
        TTexts Cells;
        std::vector<bool> Differs;
    };
    // In each case the first tube's flag is false because it is the measure. An empty cell against
    // a filled one counts as a difference, while two empty cells do not.
    for (const auto& c : std::vector<TCase>{
             {"the same tube twice", {"ECC83", "ECC83"}, RatingsGroup, "Vh", {"6.3/12.6", "6.3/12.6"}, {false, false}},
             {"a different heater", {"ECC83", "6L6-GT"}, RatingsGroup, "Vh", {"6.3/12.6", "6.3"}, {false, true}},
             // The first rating row in table order, not the tab's first
             // (sorted by Vh, which would give the row without one).
             {"the first rating row", {"6SN7-GT", "6L6-GT"}, RatingsGroup, "Ih", {"0.6", "0.9"}, {false, true}},
             {"the same heater voltage", {"6SN7-GT", "6L6-GT"}, RatingsGroup, "Vh", {"6.3", "6.3"}, {false, false}},
             {"a missing basing", {"6L6-GT", "EL500"}, PinoutGroup, "Basing", {"7AC", ""}, {false, true}},
             {"missing in the first tube", {"12AX7", "ECC83"}, RatingsGroup, "VaMax", {"", "300"}, {false, true}},
             {"missing in both", {"12AX7", "EL500"}, OperationGroup, "Ra", {"", ""}, {false, false}},
             {"Mu of the first operating point", {"6SN7-GT", "ECC83"}, OperationGroup, "Mu", {"16.94", "100"},
              {false, true}},
             {"against the first tube only", {"ECC83", "6L6-GT", "6L6-GT", "ECC83"}, PinoutGroup, "Base",
              {"B9A", "Octal", "Octal", "B9A"}, {false, true, true, false}}}) {
        SCOPED_TRACE(c.What);
        const auto comparison = Run(c.Tubes);
        const auto& row = Row(comparison, c.Group, c.Figure);
        EXPECT_EQ(row.Cells, c.Cells);
        EXPECT_EQ(row.Differs, c.Differs);
        // AnyDiffers must be true exactly when at least one flag is set; the expected value comes
        // from comparing Differs with an all-false vector of the same length.
        EXPECT_EQ(row.AnyDiffers(), c.Differs != std::vector<bool>(c.Differs.size(), false));
    }
}

TEST_P(Comparison, TheSameTubeTwiceDiffersNowhere)
{
    // Applies to every row, including rows where both cells are empty.
    for (const auto& r : Run({"6SN7-GT", "6SN7-GT"}).Rows)
        EXPECT_FALSE(r.AnyDiffers()) << r.Figure;
}

TEST_P(Comparison, RefusesTooFewTooManyAndUnknownTubes)
{
    // Two to six tubes are accepted, and repeats count toward the limit: one tube or seven throw
    // invalid_argument, while six copies of the same tube pass.
    EXPECT_THROW(Run({"ECC83"}), std::invalid_argument);
    EXPECT_THROW(Run({"ECC83", "ECC83", "ECC83", "ECC83", "ECC83", "ECC83", "ECC83"}), std::invalid_argument);
    EXPECT_NO_THROW(Run({"ECC83", "ECC83", "ECC83", "ECC83", "ECC83", "ECC83"}));
    // An unknown name is refused with this exact message, even when the other tube exists.
    EXPECT_EQ(fixtures::ErrorOf([&] { Run({"ECC83", "NOPE"}); }), "the database has no tube \"NOPE\"");
}

// The name generator gives the runs readable suffixes, Indexed and Scan, instead of parameter
// indices.
INSTANTIATE_TEST_SUITE_P(Lookups, Comparison, ::testing::Values(TLookup::Indexed, TLookup::Scan),
                         [](const auto& info) { return info.param == TLookup::Indexed ? "Indexed" : "Scan"; });
