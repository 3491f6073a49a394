// SPDX-License-Identifier: GPL-3.0-or-later
// The table sections read from hand-made bytes, and the table operations
// on a small written pack.
#include "PackFixtures.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

using namespace datapack;
using fixtures::TRaw;

namespace {

using fixtures::ErrorOf;

// The rows above fill exactly the bits given: nothing was read past them.
bool s_overrun(const TRaw& raw)
{
    TStringTab strings;
    TDes des(strings);
    TSubReadStream s(raw.Bytes);
    des.LoadFromStream(s);
    // The result is true when the read ran past the end, or when a whole byte or more was left
    // unread, so false means the load stopped inside the last byte's padding bits.
    return s.Overrun() || s.BitsLeft() >= 8;
}

template <typename T>
void LoadRaw(T& table, const TRaw& raw)
{
    // The stream starts at bit 0 of the bytes and the overrun state is never looked at, so a short
    // section shows up only through the table's own errors.
    TSubReadStream s(raw.Bytes);
    table.LoadFromStream(s);
}

} // namespace

TEST(DesignatorTable, KeysAreDeltaCodedAndAbsentBasingIsAllOnes)
{
    TStringTab strings;
    TDes des(strings);
    TRaw raw;
    // The count 3 is followed by three width bytes; the later Bits calls show the 6 as the key
    // width and the 9 as the basing width.
    raw.Int32(3).Byte(16).Byte(6).Byte(9);
    // A key flagged 1 is stored in full in 6 bits; a key flagged 0 is the previous key plus one,
    // so the keys run 40, 41, 42 while the last two cost one bit each.
    raw.Bits(1, 1).Bits(40, 6).Bits(1, 1).Bits(510, 9); // key 40, basing 510
    raw.Bits(0, 1).Bits(0, 1);                          // key 41 in one bit, no basing
    raw.Bits(0, 1).Bits(1, 1).Bits(511, 9);             // key 42, basing stored as 511
    LoadRaw(des, raw);
    ASSERT_EQ(des.Count, 3);
    // NoBasing is the all-ones value of the 9-bit basing field, 2^9 - 1 = 511, so an absent basing
    // and a stored 511 read the same.
    EXPECT_EQ(des.NoBasing, 511);
    EXPECT_EQ(des.Items[0].DesString, 40);
    EXPECT_EQ(des.Items[0].Basing, 510);
    EXPECT_EQ(des.Items[1].DesString, 41);
    EXPECT_EQ(des.Items[1].Basing, 511);
    EXPECT_EQ(des.Items[2].DesString, 42);
    EXPECT_FALSE(s_overrun(raw));
}

TEST(DesignatorTable, BasingQuestionsFailBeforeTheLinkEvenWithoutBasing)
{
    auto db = fixtures::TryLoad(packwriter::WritePack(fixtures::SmallSource()));
    ASSERT_FALSE(db.Failed);
    auto& des = db.Db->Designators();
    const auto row = des.FindDesignator("0A2");
    // With the link cleared, every basing question throws, even for a designator that has no
    // basing of its own; BaseName reports the message that names BasingName.
    des.SetBasing(nullptr);
    EXPECT_EQ(ErrorOf([&] { des.BasingName(row); }), "Basing not assigned in TDes::BasingName()");
    EXPECT_EQ(ErrorOf([&] { des.BaseName(row); }), "Basing not assigned in TDes::BasingName()");
    EXPECT_EQ(ErrorOf([&] { des.Pins(row); }), "Basing not assigned in TDes::Pins()");
}

TEST(DesignatorTable, AnswersBasingQuestionsThroughTheLink)
{
    const auto db = fixtures::Load(packwriter::WritePack(fixtures::SmallSource()));
    auto& des = db->Designators();
    const auto ecc83 = des.FindDesignator("ECC83");
    EXPECT_EQ(des.DesignatorText(ecc83), "ECC83");
    EXPECT_EQ(des.BasingName(ecc83), "9A");
    EXPECT_EQ(des.BaseName(ecc83), "B9A");
    EXPECT_EQ(des.BasingDescription(ecc83), "Double triode");
    const auto* pins = des.Pins(ecc83);
    ASSERT_NE(pins, nullptr);
    ASSERT_EQ(pins->size(), 14u);
    EXPECT_EQ((*pins)[0], "");
    EXPECT_EQ((*pins)[2], "Anode (2)");
    EXPECT_EQ((*pins)[10], "Heater centre tap");

    // A linked table answers a designator without basing with empty texts and a null pin list
    // instead of throwing.
    const auto none = des.FindDesignator("0A2");
    EXPECT_EQ(des.BasingName(none), "");
    EXPECT_EQ(des.BaseName(none), "");
    EXPECT_EQ(des.BasingDescription(none), "");
    EXPECT_EQ(des.Pins(none), nullptr);

    EXPECT_EQ(des.BasingDescription(des.FindDesignator("6L6-GT")), "") << "no description stored";
}

TEST(DesignatorTable, FindsCodedEndingsAndReportsMisses)
{
    const auto db = fixtures::Load(packwriter::WritePack(fixtures::SmallSource()));
    auto& des = db->Designators();
    // Each of these texts ends in one of the coded endings, and each must come back from
    // DesignatorText exactly as written.
    for (const char* text : {"CV4004 (RAF)", "6L6-GT", "EL500", "6V6-G"})
        EXPECT_EQ(des.DesignatorText(des.FindDesignator(text)), text);
    // A text that is not in the string table at all and a text that is there with no designator
    // get two different messages.
    EXPECT_EQ(ErrorOf([&] { des.FindDesignator("XYZ"); }), "Unable to find string XYZ");
    // "ECC8" is spelled on the way to ECC83, but no designator has it.
    EXPECT_EQ(ErrorOf([&] { des.FindDesignator("ECC8"); }), "Unabled to find designator ECC8");
    EXPECT_EQ(ErrorOf([&] { des.FindDesignator(""); }), "Attempt to find null string in FindDesString()");
}

TEST(BasingTable, SortsNameListsAndReadsPresenceFlaggedPins)
{
    TStringTab strings;
    TBasing basing(strings);
    TRaw raw;
    // The count 2 is followed by four width bytes; the 7, 2 and 3 are the name and description,
    // base type and pin function widths that the records below use.
    raw.Int32(2).Byte(9).Byte(7).Byte(2).Byte(3);
    raw.Int32(3).Text("octal\nB9A\nOCTAL\n");
    raw.Int32(3).Text("\nHeater\nAnode\n");
    // Record 0: name 'A', base type 1, no description, pin 1 = function 2.
    raw.Bits('A' - 24, 7).Bits(1, 2).Bits(0, 7);
    raw.Bits(0, 1).Bits(0, 1).Bits(1, 1).Bits(2, 3);
    for (int i = 3; i < 14; ++i)
        raw.Bits(0, 1);
    // Record 1: every pin empty.
    raw.Bits('B' - 24, 7).Bits(0, 2).Bits('C' - 24, 7);
    for (int i = 0; i < 14; ++i)
        raw.Bits(0, 1);
    LoadRaw(basing, raw);
    // Both lists come out sorted and OCTAL folds into octal, so base type 1 names octal; the pin
    // functions "", Heater, Anode sort to "", Anode, Heater, so function 2 is Heater.
    EXPECT_EQ(basing.BaseTypes.Lines, (std::vector<std::string>{"B9A", "octal"})) << "OCTAL folds into octal";
    EXPECT_EQ(basing.PinFunctions.Lines, (std::vector<std::string>{"", "Anode", "Heater"}));
    EXPECT_EQ(basing.Name(0), "A");
    EXPECT_EQ(basing.BaseName(0), "octal");
    // A description field of 0 means no description, while the field 'C' - 24 spells "C".
    EXPECT_EQ(basing.Description(0), "");
    EXPECT_EQ(basing.Description(1), "C");
    EXPECT_EQ(basing.Pins(0)[2], "Heater");
    EXPECT_EQ(basing.Pins(1), std::vector<std::string>(14, ""));
}

TEST(BasingTable, RefusesWidthsAndPositionsOutsideItsLists)
{
    TStringTab strings;
    auto header = [](std::uint8_t baseBits) {
        TRaw raw;
        raw.Int32(1).Byte(9).Byte(7).Byte(baseBits).Byte(3).Int32(1).Text("B9A\n").Int32(1).Text("\n");
        return raw;
    };
    TBasing wide(strings);
    // The third header byte is the base type width; a width of 9 is refused while the header is
    // read.
    EXPECT_THROW(LoadRaw(wide, header(9)), EPackDamage);

    TBasing badBase(strings);
    auto raw = header(2);
    // The base type 3 points past the one-entry base type list.
    raw.Bits(0, 7).Bits(3, 2).Bits(0, 7);
    for (int i = 0; i < 14; ++i)
        raw.Bits(0, 1);
    EXPECT_THROW(LoadRaw(badBase, raw), EPackDamage);
}

TEST(SubstituteTable, KindAndRepeatFlagComeFirst)
{
    TSubs subs;
    TRaw raw;
    // The widths 4 and 5 belong to First and Second; every record starts with 3 flag bits.
    raw.Int32(3).Byte(4).Byte(5);
    raw.Bits(1, 3).Bits(9, 4).Bits(17, 5); // kind 1, First 9
    // In the flags, the low two bits give the kind and the bit worth 4 is the repeat: 6 is kind 2
    // with repeat, so First is not stored and stays 9.
    raw.Bits(6, 3).Bits(18, 5);            // flags 6: kind 2, repeat
    // A stored First adds to the previous one, so 9 + 2 gives 11, while Second is read as it
    // stands.
    raw.Bits(3, 3).Bits(2, 4).Bits(0, 5);  // kind 3, First 11
    LoadRaw(subs, raw);
    ASSERT_EQ(subs.Count, 3);
    EXPECT_EQ(subs.Items[0].First, 9);
    EXPECT_EQ(subs.Items[0].Kind, 1);
    EXPECT_EQ(subs.Items[0].Second, 17);
    EXPECT_EQ(subs.Items[1].First, 9);
    EXPECT_EQ(subs.Items[1].Kind, 2);
    EXPECT_EQ(subs.Items[1].Second, 18);
    EXPECT_EQ(subs.Items[2].First, 11);
    EXPECT_EQ(subs.Items[2].Kind, 3);
}

TEST(ValueTables, HeadingsReplaceTheBuiltInOnesAndAbsentCellsAreZero)
{
    TRatings ratings;
    EXPECT_EQ(ratings.HeadingCount(), 12);
    TShort shortData;
    EXPECT_EQ(shortData.HeadingCount(), 17);
    EXPECT_EQ(shortData.HeadingIndex("Ra"), 6);

    TRaw raw;
    raw.Int32(2).Byte(5).Byte(4).Int32(3).Text("Vh\nIh\nVaMax\n");
    // Key 20 takes 5 bits, then each heading gets a presence bit and, when that bit is set, a
    // 4-bit value, so the row holds Vh 7, Ih absent as 0, and VaMax 9.
    raw.Bits(20, 5).Bits(1, 1).Bits(7, 4).Bits(0, 1).Bits(1, 1).Bits(9, 4);
    raw.Bits(21, 5).Bits(0, 1).Bits(0, 1).Bits(0, 1);
    LoadRaw(ratings, raw);
    EXPECT_EQ(ratings.HeadingCount(), 3);
    ASSERT_EQ(ratings.Count, 2);
    // A row holds the key and then 14 value cells, 15 entries in all.
    const TRatings::TRow first{20, 7, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ratings.Rows[0], first);
    EXPECT_EQ(ratings.Rows[1][0], 21);

    TRaw keysOnly;
    keysOnly.Int32(2).Byte(3).Byte(4).Int32(0).Bits(5, 3).Bits(6, 3);
    LoadRaw(shortData, keysOnly);
    EXPECT_EQ(shortData.HeadingCount(), 0);
    EXPECT_EQ(shortData.Rows[1][0], 6);
}

TEST(ValueTables, MoreHeadingsThanARowHoldsIsDamage)
{
    auto raw = [](int headings) {
        TRaw r;
        r.Int32(0).Byte(3).Byte(3).Int32(headings);
        for (int i = 0; i < headings; ++i)
            r.Text("H\n");
        return r;
    };
    TRatings ratings;
    // Ratings accept up to 14 headings and short data up to 20; one more fails the load.
    EXPECT_NO_THROW(LoadRaw(ratings, raw(14)));
    EXPECT_THROW(LoadRaw(ratings, raw(15)), EPackDamage);
    TShort shortData;
    EXPECT_NO_THROW(LoadRaw(shortData, raw(20)));
    EXPECT_THROW(LoadRaw(shortData, raw(21)), EPackDamage);
}

TEST(SiteTable, SiteNameTakesTheNumberModulo128)
{
    auto db = fixtures::TryLoad([] {
        auto s = fixtures::SmallSource();
        s.Sites.clear();
        for (int i = 0; i < 3; ++i)
            s.Sites.push_back({"Site " + std::to_string(i), ""});
        s.Sheets.clear();
        return packwriter::WritePack(s);
    }());
    ASSERT_FALSE(db.Failed);
    // 130 mod 128 is 2, so both calls name the third site; 3 is past the three sites and throws.
    EXPECT_EQ(db.Db->Sites().SiteName(130), "Site 2");
    EXPECT_EQ(db.Db->Sites().SiteName(2), "Site 2");
    EXPECT_THROW(db.Db->Sites().SiteName(3), EPackError);
}
