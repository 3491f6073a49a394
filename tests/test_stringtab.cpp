// SPDX-License-Identifier: GPL-3.0-or-later
// Prefix-tree string tables: the constructed state, expansion, lookup and
// the chain checks of a loaded table.
#include "PackFixtures.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

using namespace datapack;
using fixtures::TRaw;

namespace {

using fixtures::ErrorOf;

// A string table section: the 104 roots of a fresh table, then the given
// entries as {char, parent} (parent -1: the entry just before).
std::vector<std::uint8_t> Section(const std::vector<std::pair<char, int>>& extra, unsigned width = 12)
{
    TRaw raw;
    raw.Int32(104 + std::int32_t(extra.size())).Int32(std::int32_t(width));
    for (int c = 24; c < 128; ++c)
        raw.Bits(std::uint32_t(c), 7).Bits(0, 1);
    for (const auto& [ch, parent] : extra) {
        raw.Bits(std::uint8_t(ch), 7);
        if (parent < 0)
            raw.Bits(0, 1);
        else
            raw.Bits(1, 1).Bits(std::uint32_t(parent), width);
    }
    return raw.Bytes;
}

TStringTab Loaded(const std::vector<std::uint8_t>& bytes)
{
    TStringTab table;
    TSubReadStream s(bytes);
    table.LoadFromStream(s);
    return table;
}

} // namespace

TEST(StringTab, ConstructedStateHoldsTheRootsFrom24)
{
    TStringTab t;
    EXPECT_EQ(t.Count, 104);
    EXPECT_EQ(t.RootCount, 104);
    EXPECT_EQ(t.IndexBits, 18u);
    EXPECT_EQ(t.ExpandString(0), std::string(1, char(24)));
    EXPECT_EQ(t.Items[0].Parent, -1); // a root's parent is never followed
    std::int32_t index = -5;
    EXPECT_TRUE(t.FindDesString("A", index));
    EXPECT_EQ(index, 41);
}

TEST(StringTab, ExpandsChainsRootFirst)
{
    // "6SN7" as 6 (root) -> S -> N -> 7, then "6SL" branching off "6S".
    const int six = '6' - 24;
    const auto t = Loaded(Section({{'S', six}, {'N', -1}, {'7', -1}, {'L', 104}}));
    EXPECT_EQ(t.ExpandString(106), "6SN7");
    EXPECT_EQ(t.ExpandString(107), "6SL");
    std::int32_t index = 0;
    EXPECT_TRUE(t.FindDesString("6SN7", index));
    EXPECT_EQ(index, 106);
    EXPECT_FALSE(t.FindDesString("6sn7", index)) << "the lookup is case-sensitive";
}

TEST(StringTab, OutOfRangeIndicesFailWithTheIndexVisited)
{
    TStringTab t;
    EXPECT_EQ(ErrorOf([&] { t.ExpandString(t.Count); }), "Error while expanding string 104");
    EXPECT_EQ(ErrorOf([&] { t.ExpandString(-1); }), "Error while expanding string -1");
    std::int32_t index;
    EXPECT_EQ(ErrorOf([&] { t.FindDesString("", index); }), "Attempt to find null string in FindDesString()");
}

TEST(StringTab, TwoEntriesSpellingOneTextFindTheLowerIndex)
{
    const int a = 'A' - 24;
    const auto t = Loaded(Section({{'B', a}, {'B', a}}));
    std::int32_t index = 0;
    EXPECT_TRUE(t.FindDesString("AB", index));
    EXPECT_EQ(index, 104);
}

TEST(StringTab, ATextOf255CharactersExpandsAndOneMoreIsRefused)
{
    std::vector<std::pair<char, int>> chain{{'x', 'x' - 24}};
    for (int i = 0; i < 253; ++i)
        chain.push_back({'x', -1});
    const auto t = Loaded(Section(chain));
    EXPECT_EQ(t.ExpandString(t.Count - 1), std::string(255, 'x'));

    chain.push_back({'x', -1});
    EXPECT_THROW(Loaded(Section(chain)), EPackDamage);
}

TEST(StringTab, DamagedChainsFailTheLoad)
{
    // A loop between two entries never reaches a root.
    EXPECT_THROW(Loaded(Section({{'a', 105}, {'b', 104}})), EPackDamage);
    // A parent outside the table.
    EXPECT_THROW(Loaded(Section({{'a', 4000}})), EPackDamage);
    // More entries than the pack holds.
    auto bytes = Section({});
    fixtures::SetInt32(bytes, 0, 1000000);
    EXPECT_THROW(Loaded(bytes), EPackDamage);
}

// The load takes a shortcut for entries that name an earlier one; a table
// whose entries name later ones must still load, and each kind of damage
// must keep its own message whichever way the chains run.
TEST(StringTab, ChainsMayNameLaterEntriesAndEachDamageKeepsItsMessage)
{
    const int a = 'a' - 24;
    const auto forward = Loaded(Section({{'b', 105}, {'a', a}, {'c', 104}}));
    EXPECT_EQ(forward.ExpandString(104), "aab");
    EXPECT_EQ(forward.ExpandString(106), "aabc");

    std::vector<std::pair<char, int>> tooLong{{'x', 'x' - 24}};
    for (int i = 0; i < 254; ++i)
        tooLong.push_back({'x', -1});
    // Entry 104 hangs below the 255 characters that entries 105 to 358 spell.
    std::vector<std::pair<char, int>> tooLongForward{{'y', 358}, {'x', 'x' - 24}};
    for (int i = 0; i < 253; ++i)
        tooLongForward.push_back({'x', -1});

    const struct {
        const char* Case;
        std::vector<std::pair<char, int>> Entries;
        const char* Message;
    } cases[] = {
        {"loop", {{'a', 105}, {'b', 104}},
         "the string of entry 104 is longer than 255 characters or never reaches a root"},
        {"parent outside", {{'a', 4000}}, "entry 104 names the parent 4000, which is not in the table"},
        {"parent outside, reached later", {{'a', 105}, {'b', 4000}},
         "entry 105 names the parent 4000, which is not in the table"},
        {"256 characters", tooLong, "the string of entry 358 is longer than 255 characters"},
        {"256 characters through a later entry", tooLongForward,
         "the string of entry 104 is longer than 255 characters"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { Loaded(Section(c.Entries)); }), c.Message) << c.Case;
}
