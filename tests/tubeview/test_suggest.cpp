// SPDX-License-Identifier: GPL-3.0-or-later
// A typed name looked up by its key, and the names suggested for a name the
// pack lacks, on the view's small pack.
#include "ViewFixtures.h"

#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubedataCore.h"

#include <gtest/gtest.h>

using namespace tubeview;

namespace {

datapack::TDatabase& ViewDb()
{
    static auto db = fixtures::Load(packwriter::WritePack(viewfixtures::ViewSource()));
    return *db;
}

} // namespace

TEST(Suggest, ATypedNameIsFoundByItsKey)
{
    TTubedataCore core(ViewDb());
    struct TCase {
        std::string Typed;
        std::optional<std::string> Found;
    };
    for (const auto& c : std::vector<TCase>{{"ECC83", "ECC83"},
                                            {"ecc83", "ECC83"},   // the exact text first: ecc83b is not ecc83
                                            {"ecc83b", "ecc83b"}, // two names may differ beyond their case
                                            {"6sn7gt", "6SN7-GT"},
                                            {"6-SN-7", "6SN7"},
                                            {"cv4004raf", "CV4004 (RAF)"},
                                            {"cv4004", std::nullopt}, // its key holds the ending
                                            {"6SN", std::nullopt}, // a prefix is not a name
                                            {"--", std::nullopt},
                                            {"", std::nullopt}}) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(ResolveDesignator(core, c.Typed), c.Found);
    }
}

TEST(Suggest, ANameThePackLacksGetsTheNamesItLikelyMeans)
{
    TTubedataCore core(ViewDb());
    struct TCase {
        std::string Typed;
        std::string First, Reason; // the first suggestion
    };
    for (const auto& c : std::vector<TCase>{
             {"12AX7WA", "12AX7", "WA: ruggedised, revised"},
             {"6SN7WGT", "6SN7", "WGT: ruggedised, glass tubular"},
             {"EL500B", "EL500", "B: revised"},
             {"KT66-EV", "KT66", "a shorter name"}, // no Soviet grade after a foreign name
             {"12XA7", "12AX7", "nearest name"},  // two letters exchanged
             {"E500L", "EL500", "nearest name"},  // a letter moved counts as one slip
             {"ECC8", "ECC83", "a longer name"},
             {"ECC83TriodeSect", "ECC83", "a shorter name"},
             {"KT66 (GEC)", "KT66", "a shorter name"},
             {"Brand-E88CC", "E88CC", "a shorter name"},
             {"5891", "5881", "nearest name"}}) {
        SCOPED_TRACE(c.Typed);
        const auto s = SuggestNames(core, c.Typed);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0].Designator, c.First);
        EXPECT_EQ(s[0].Reason, c.Reason);
    }
    EXPECT_TRUE(SuggestNames(core, "QQQQQQ").empty());
    EXPECT_TRUE(SuggestNames(core, "").empty());
    // Never the name itself, never a name twice, never more than asked.
    const auto s = SuggestNames(core, "ECC83", 3);
    EXPECT_LE(s.size(), 3u);
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_NE(s[i].Designator, "ECC83");
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(s[i].Designator, s[j].Designator);
    }
}

TEST(Suggest, EditDistanceCountsAnExchangeOfNeighboursAsOne)
{
    struct TCase {
        std::string A, B;
        std::size_t Distance;
    };
    for (const auto& c : std::vector<TCase>{{"", "", 0},
                                            {"", "EL34", 4},
                                            {"EL34", "EL34", 0},
                                            {"EL34", "EL84", 1},
                                            {"EL34", "LE34", 1},
                                            {"E34L", "EL34", 2},
                                            {"6SN7", "6SN7GT", 2},
                                            {"KT88", "KT66", 2}}) {
        SCOPED_TRACE(c.A + " " + c.B);
        EXPECT_EQ(EditDistance(c.A, c.B), c.Distance);
        EXPECT_EQ(EditDistance(c.B, c.A), c.Distance);
    }
}

TEST(Suggest, NearestNamesIgnoreCaseAndKeepTheOrderOfTies)
{
    const std::vector<std::string> names{"B9A", "Octal", "B7G", "Loctal", "B8A"};
    EXPECT_EQ(NearestNames(names, "octal", 2), (std::vector<std::string>{"Octal", "Loctal"}));
    EXPECT_EQ(NearestNames(names, "B9", 3), (std::vector<std::string>{"B9A", "B7G", "B8A"}));
    EXPECT_TRUE(NearestNames({}, "x").empty());
}

// A pasted page of text: the same suggestions as for the short name it
// starts or ends with (the benchmark times it).
TEST(Suggest, AVeryLongNameGetsTheSuggestionsOfItsShortPart)
{
    TTubedataCore core(ViewDb());
    const std::string spaces(100000, ' '), dashes(100000, '-'), letters(100000, 'Q');
    struct TCase {
        std::string Name;
        std::string Typed;
        std::string First, Reason;
    };
    for (const auto& c : std::vector<TCase>{
             {"note after the name", "ECC83" + spaces + "TriodeSect", "ECC83", "a shorter name"},
             {"maker's word before it", "Brand" + dashes + "E88CC", "E88CC", "a shorter name"},
             {"letters after a digit", "KT66" + letters, "KT66", "a shorter name"}}) {
        SCOPED_TRACE(c.Name);
        const auto s = SuggestNames(core, c.Typed);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0].Designator, c.First);
        EXPECT_EQ(s[0].Reason, c.Reason);
    }
    EXPECT_TRUE(SuggestNames(core, letters + "7").empty());
    EXPECT_FALSE(ResolveDesignator(core, letters));
}
