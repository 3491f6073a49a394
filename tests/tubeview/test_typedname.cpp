// SPDX-License-Identifier: GPL-3.0-or-later
// Names typed in Cyrillic letters: their Latin readings, and what the find
// command, the filter, the look-up and the suggestions make of them on a
// small pack with Soviet names spelt both ways.
#include "ViewFixtures.h"

#include "tubeview/core/TypedName.h"

#include <gtest/gtest.h>

using namespace tubeview;

namespace {

datapack::TDatabase& SovietDb()
{
    static auto db = [] {
        auto s = fixtures::SmallSource();
        for (const char* name : {"6201", "6N2P", "6N2P-EV", "6C33C", "6S33S-V", "6H13C", "6N13S", "GU-50", "6Zh1P"})
            s.Designators.push_back({name, -1});
        return fixtures::Load(packwriter::WritePack(s));
    }();
    return *db;
}

} // namespace

TEST(TypedName, CyrillicIsReadByItsLookAlikesThenTransliterated)
{
    struct TCase {
        std::string Typed;
        std::vector<std::string> Readings;
    };
    for (const auto& c : std::vector<TCase>{
             {"12AX7", {"12AX7"}},                                // no Cyrillic: as typed
             {"", {""}},
             {"6\u041d2\u041f", {"6N2P"}},                         // 6Н2П: П has no look-alike
             {"6\u04212\u0421", {"6C2C", "6S2S"}},                 // 6С2С: both spellings
             {"\u0413\u0423-50", {"GU-50"}},                       // ГУ-50
             {"6\u04161\u041f", {"6Zh1P"}},                        // 6Ж1П
             {"6\u04361\u043f", {"6zh1p"}},                        // small letters stay small
             {"5\u04264\u0421", {"5Ts4S"}},                        // 5Ц4С
             {"6N2\u041f", {"6N2P"}},                              // a layout switched half way
             {"\u0415\u0421\u042183", {"ECC83", "ESS83"}},         // ЕСС83 on a Russian keyboard
             {"6\u04155\u0421", {"6E5C", "6E5S"}},                 // 6Е5С
             {"6\u0401", {"6E"}},                                  // Ё
             {"\u00e9\u00df", {"\u00e9\u00df"}}}) {                // other letters are not Cyrillic
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(LatinReadings(c.Typed), c.Readings);
        EXPECT_EQ(HasCyrillic(c.Typed), c.Readings.front() != c.Typed);
    }
}

TEST(TypedName, EveryReadingIsLookedUp)
{
    TTubedataCore core(SovietDb());
    struct TCase {
        std::string Typed;
        std::vector<std::string> Found;   // the find command
        std::optional<std::string> Named; // the look-up of a whole name
    };
    for (const auto& c : std::vector<TCase>{
             // 6Н2П once dropped its letters and found 6201.
             {"6\u041d2\u041f", {"6N2P", "6N2P-EV"}, "6N2P"},
             {"6\u043d2\u043f", {"6N2P", "6N2P-EV"}, "6N2P"},
             // The look-alike spelling first, then the transliterated one.
             {"6\u042133\u0421", {"6C33C", "6S33S-V"}, "6C33C"},
             {"6\u041d13\u0421", {"6H13C", "6N13S"}, "6H13C"},
             {"\u0413\u042350", {"GU-50"}, "GU-50"},
             {"6\u04161\u041f", {"6Zh1P"}, "6Zh1P"},
             {"6\u04162", {}, std::nullopt},
             {"6201", {"6201"}, "6201"}}) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(FindTyped(core, c.Typed), c.Found);
        EXPECT_EQ(ResolveTyped(core, c.Typed), c.Named);
    }
}

TEST(TypedName, TheFilterListsEachNameOnceInItsGroup)
{
    TTubedataCore core(SovietDb());
    // С33С: 6C33C holds the look-alike key, 6S33S-V the transliterated.
    auto hits = FilterTyped(core, "\u042133\u0421");
    EXPECT_TRUE(hits.Beginning.empty());
    EXPECT_EQ(hits.Containing, (std::vector<std::string>{"6C33C", "6S33S-V"}));
    // 6С: the look-alike 6C beginning 6C33C, and 6S33S-V under 6S.
    hits = FilterTyped(core, "6\u0421");
    EXPECT_EQ(hits.Beginning, (std::vector<std::string>{"6C33C", "6S33S-V"}));
    for (const auto& name : hits.Containing)
        EXPECT_TRUE(name != "6C33C" && name != "6S33S-V") << name;
}

TEST(TypedName, SuggestionsComeFromTheFirstReadingThatHasAny)
{
    TTubedataCore core(SovietDb());
    // 6Н2ПИ is no tube; the name without its pulse-grade letter is.
    const auto suggestions = SuggestTyped(core, "6\u041d2\u041f\u0418");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front().Designator, "6N2P");
    EXPECT_TRUE(SuggestTyped(core, "\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416").empty());
}
