// SPDX-License-Identifier: GPL-3.0-or-later
// What the stock says and proposes: summaries, comparisons, the filter and
// the matched sets.
#include "StockFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using fixtures::Item;
using fixtures::Measurement;
using namespace stock;

// Each case pairs a summary with the exact line it must give. The cases show counts up to twelve
// written as words ("one", "two", "twelve") and 13 as digits, a singular or plural noun to match
// the count, and an empty text for an empty stock.
TEST(StockRules, SummaryTexts)
{
    // The three braced numbers are, in order, the tubes in stock, the matched pairs and the
    // matched quads. For example {6, 1, 1} reads "6 (one matched pair, one matched quad)".
    struct TCase {
        TStockSummary Summary;
        const char* Text;
    };
    const TCase cases[] = {
        {{0, 0, 0}, ""},
        {{1, 0, 0}, "In your stock: 1"},
        {{4, 1, 0}, "In your stock: 4 (one matched pair)"},
        {{8, 0, 2}, "In your stock: 8 (two matched quads)"},
        {{6, 1, 1}, "In your stock: 6 (one matched pair, one matched quad)"},
        {{40, 13, 0}, "In your stock: 40 (13 matched pairs)"},
        {{24, 12, 0}, "In your stock: 24 (twelve matched pairs)"},
    };
    // The texts are compared whole, so spacing, capitals and punctuation must match exactly.
    for (const auto& c : cases)
        EXPECT_EQ(SummaryText(c.Summary), c.Text);
}

TEST(StockRules, ComparisonWithTheReference)
{
    // The point is Va, Vg2 (none here) and Vg1. The two figures that follow are the reference Ia
    // and S, as the expected lines show: 1.2 mA and 1.6 mA/V.
    const TReference tester{"tester", {250, std::nullopt, -2}, 1.2, 1.6};
    // A reference with both figures and a Vg2, so that one measurement can give two lines.
    const TReference sheet{"data sheet", {250, 250, -14}, 50, 11};
    struct TCase {
        const char* Name;
        TMeasurement M;
        TReference Ref;
        // The expected lines in order. An empty list means the comparison says nothing.
        std::vector<std::string> Lines;
    };
    // Builds a measurement of item 1 with the given figures, then replaces its operating point so
    // that each case can sit on or off the reference's point.
    auto at = [](double va, std::optional<double> vg2, double vg1, std::optional<double> ia,
                 std::optional<double> s) {
        auto m = Measurement(1, ia, s);
        m.Point = {va, vg2, vg1};
        return m;
    };
    // Worked percentages: 1.35 / 1.6 = 0.84375 gives 84 %; 48 / 50 gives 96 %; 10.5 / 11 = 0.954
    // gives 95 %; 1.5 / 1.2 gives 125 %; 1 / 1.6 = 0.625 gives 63 %. Ia comes before S. A figure
    // missing on either side gives no line, and so does a zero reference figure. A different point
    // adds both points in parentheses.
    const TCase cases[] = {
        {"S only", at(250, std::nullopt, -2, std::nullopt, 1.35), tester,
         {"S 1.35 mA/V = 84 % of the tester's 1.6"}},
        {"both figures", at(250, 250, -14, 48, 10.5), sheet,
         {"Ia 48 mA = 96 % of the data sheet's 50", "S 10.5 mA/V = 95 % of the data sheet's 11"}},
        {"above the reference", at(250, std::nullopt, -2, 1.5, std::nullopt), tester,
         {"Ia 1.5 mA = 125 % of the tester's 1.2"}},
        {"nothing to compare", at(250, std::nullopt, -2, std::nullopt, 1.35),
         TReference{"tester", {250, std::nullopt, -2}, 1.2, std::nullopt}, {}},
        {"another point is said", at(200, std::nullopt, -2, std::nullopt, 1.2), tester,
         {"S 1.2 mA/V = 75 % of the tester's 1.6 (measured at Va 200 V, Vg1 -2 V; the tester's point is Va 250 V, "
          "Vg1 -2 V)"}},
        {"a zero reference is no fraction", at(250, std::nullopt, -2, 1, 1),
         TReference{"tester", {250, std::nullopt, -2}, 0.0, 1.6}, {"S 1 mA/V = 63 % of the tester's 1.6"}},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message from the loop body.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CompareWithReference(c.M, c.Ref), c.Lines);
    }
}

// Each query must hit exactly the listed item indexes, in ascending order.
TEST(StockRules, FilterAsYouType)
{
    std::vector<TItem> items = {Item("12AX7-WA"), Item("ECC83"), Item("12 ax 7"), Item("6L6GC", 2, "6L6-GC"),
                                Item("EL34")};
    // Maker, location, notes and condition are set on single items, so each of those fields can be
    // shown to take part in matching on its own.
    items[1].Maker = "Mullard";
    items[2].Location = "Drawer 3";
    items[4].Notes = "from the AX box";
    items[4].Condition = "NOS";
    struct TCase {
        const char* Text;
        std::vector<std::size_t> Hits;
    };
    // Empty or blank text keeps every item. "12ax7" finding both "12AX7-WA" and "12 ax 7" shows
    // that case, hyphens and spaces are ignored on both sides. "12-ax 7 w" still finds only the
    // first item. "xyz" finds nothing.
    const TCase cases[] = {
        {"", {0, 1, 2, 3, 4}},
        {"  ", {0, 1, 2, 3, 4}},
        {"12ax7", {0, 2}},
        {"12AX7WA", {0}},
        {"12-ax 7 w", {0}},
        {"ax", {0, 2, 4}},       // designators, and the notes of the last
        {"mull", {1}},           // maker
        {"drawer 3", {2}},       // location, spaces and all
        {"nos", {4}},            // condition
        {"6l6-g", {3}},
        {"xyz", {}},
    };
    for (const auto& c : cases) {
        // Labels each case's failure with its query text.
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FilterItems(items, c.Text), c.Hits);
    }
}

namespace {

// Like the fixture's Measurement but also sets the measurement Id, which proposals list and
// ExpectSound looks up. An empty tube text is kept as it is.
TMeasurement M(std::int64_t id, std::int64_t item, std::optional<double> ia, std::optional<double> s,
               const std::string& tube = std::string())
{
    auto m = Measurement(item, ia, s, tube);
    m.Id = id;
    return m;
}

// The larger of the two relative spreads. A missing figure counts as 0, so a set with only S is
// judged by S alone.
double Worst(const TSpread& s)
{
    return std::max(s.Ia.value_or(0), s.S.value_or(0));
}

// What every list of proposals must be: sets of the size, within the limit
// (the spread it states is the spread of its members), no tube twice, least
// spread first.
void ExpectSound(const std::vector<TMeasurement>& ms, const std::vector<TProposal>& proposals, int size, double limit)
{
    // A tube is known by its item and tube text together. The set spans all proposals, so a second
    // insert of the same tube anywhere in the list fails.
    std::set<std::pair<std::int64_t, std::string>> tubes;
    // Spreads are never below 0, so starting at 0 lets the first proposal pass the ordering check.
    double last = 0;
    for (const auto& p : proposals) {
        // ASSERT here ends only this helper, not the calling test.
        ASSERT_EQ(int(p.Members.size()), size);
        std::vector<TMeasurement> members;
        for (auto id : p.Members) {
            // Members are listed by measurement Id, so each one is looked up in the input. An Id
            // that is not there stops the check.
            const auto at = std::find_if(ms.begin(), ms.end(), [&](const TMeasurement& m) { return m.Id == id; });
            ASSERT_NE(at, ms.end());
            members.push_back(*at);
            EXPECT_TRUE(tubes.insert({at->ItemId, at->Tube}).second) << "a tube in two proposals";
        }
        // The stated spread must equal exactly what SpreadOf computes for the members, not just
        // come close.
        const auto spread = SpreadOf(members);
        EXPECT_EQ(spread.Ia, p.Spread.Ia);
        EXPECT_EQ(spread.S, p.Spread.S);
        EXPECT_LE(Worst(spread), limit);
        // The proposals must not be in decreasing order of worst spread.
        EXPECT_GE(Worst(spread), last);
        last = Worst(spread);
    }
}

} // namespace

TEST(StockRules, ProposalsTable)
{
    struct TCase {
        const char* Name;
        std::vector<TMeasurement> Ms;
        int Size;
        double Limit;
        // The expected proposals, each given as the measurement Ids of its members in the order
        // ProposeSets lists them.
        std::vector<std::vector<std::int64_t>> Members;
    };
    // In the first case, 1 (50, 10) and 3 (50.2, 10.05) are the closest, so they come first. 2 and
    // 4 are paired next. The pair 50 / 60 is refused at 0.05 and taken at 0.2, so the limit alone
    // decides. "No figure" gives no set even though Worst would be 0. A tube measured twice (ids 1
    // and 2, tube "A") is used once, which leaves "C" unmatched. The 70 mA tube is kept out of the
    // quad. Equal S cannot rescue an Ia spread over the limit.
    const TCase cases[] = {
        {"the closest pair first",
         {M(1, 1, 50, 10), M(2, 2, 52, 10.2), M(3, 3, 50.2, 10.05), M(4, 4, 51.0, 10.4)},
         2, 0.05, {{1, 3}, {2, 4}}},
        {"over the limit is left out", {M(1, 1, 50, 10), M(2, 2, 60, 10)}, 2, 0.05, {}},
        {"a wider limit takes it", {M(1, 1, 50, 10), M(2, 2, 60, 10)}, 2, 0.2, {{1, 2}}},
        {"S alone is matched", {M(1, 1, std::nullopt, 10), M(2, 2, std::nullopt, 10.1)}, 2, 0.05, {{1, 2}}},
        {"no figure, no match", {M(1, 1, std::nullopt, std::nullopt), M(2, 2, std::nullopt, std::nullopt)}, 2, 0.05, {}},
        {"a tube is not its own pair", {M(1, 1, 50, 10, "A"), M(2, 1, 50, 10, "A"), M(3, 1, 50.5, 10, "B")}, 2, 0.05,
         {{1, 3}}},
        {"a tube measured twice is in one proposal",
         {M(1, 1, 50, 10, "A"), M(2, 1, 50, 10, "A"), M(3, 1, 50, 10, "B"), M(4, 1, 50, 10, "C")}, 2, 0.05,
         {{1, 3}}},
        {"a quad", {M(1, 1, 50, 10), M(2, 2, 70, 10), M(3, 3, 50.5, 10.1), M(4, 4, 49.8, 9.9), M(5, 5, 50.2, 10)}, 4,
         0.05, {{1, 3, 4, 5}}},
        {"three is no quad", {M(1, 1, 50, 10), M(2, 2, 50, 10), M(3, 3, 50, 10)}, 4, 0.05, {}},
        {"Ia out though S in", {M(1, 1, 40, 10), M(2, 2, 50, 10)}, 2, 0.05, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every result is checked twice: by the general rules in ExpectSound and against the exact
        // Ids listed for the case.
        const auto proposals = ProposeSets(c.Ms, c.Size, c.Limit);
        ExpectSound(c.Ms, proposals, c.Size, c.Limit);
        std::vector<std::vector<std::int64_t>> members;
        for (const auto& p : proposals)
            members.push_back(p.Members);
        EXPECT_EQ(members, c.Members);
    }
    // A size of 3 and a negative limit are refused. The two-argument call uses ProposeSets'
    // default limit.
    EXPECT_THROW(ProposeSets({}, 3), TStockError);
    EXPECT_THROW(ProposeSets({}, 2, -0.1), TStockError);
}

// Against every pair and every quad tried: the proposals are sound, the
// first pair is the best there is, and with one figure so is the first quad.
TEST(StockRules, ProposalsAgainstExhaustiveSearch)
{
    // A fixed seed, so every run draws the same 60 rounds.
    std::mt19937 random(21);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // On odd rounds no measurement has an Ia, so only S decides.
        const bool oneFigure = round % 2 == 1;
        std::normal_distribution<double> ia(50, 2), s(10, 0.4);
        std::vector<TMeasurement> ms;
        // Between 6 and 14 measurements per round.
        const int n = 6 + round % 9;
        for (int i = 0; i < n; ++i)
            ms.push_back(M(i + 1, i + 1, oneFigure ? std::nullopt : std::optional<double>(ia(random)), s(random)));
        for (int size : {2, 4}) {
            const auto proposals = ProposeSets(ms, size, 0.05);
            ExpectSound(ms, proposals, size, 0.05);
            // A sentinel far above any limit. It stays at 1e9 only if no combination is within
            // 0.05.
            double best = 1e9;
            std::vector<int> pick(static_cast<std::size_t>(size), 0);
            // A generic lambda that takes itself as its first argument so that it can recurse. It
            // fills pick with strictly increasing indexes and visits every combination of `size`
            // measurements once. For n = 14 and size 4 that is 1001 sets.
            auto search = [&](auto&& self, int from, int depth) -> void {
                if (depth == size) {
                    std::vector<TMeasurement> members;
                    for (int i : pick)
                        members.push_back(ms[std::size_t(i)]);
                    const auto w = Worst(SpreadOf(members));
                    if (w <= 0.05)
                        best = std::min(best, w);
                    return;
                }
                for (int i = from; i < n; ++i) {
                    pick[std::size_t(depth)] = i;
                    self(self, i + 1, depth + 1);
                }
            };
            search(search, 0, 0);
            // The best set must come first only for pairs, or when S is the one figure. With two
            // figures a quad list can start elsewhere, so only ExpectSound holds for it.
            if (size == 2 || oneFigure) {
                // Any set within the limit sets best to 0.05 or less, so best > 1 means none
                // exists. Proposals must then be empty, and otherwise not.
                ASSERT_EQ(proposals.empty(), best > 1);
                if (!proposals.empty())
                    EXPECT_DOUBLE_EQ(Worst(proposals.front().Spread), best);
            }
        }
    }
}
