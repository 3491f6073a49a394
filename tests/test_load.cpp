// SPDX-License-Identifier: GPL-3.0-or-later
// The load sequence: status texts, the integrity check, the failure path,
// and damaged packs of every kind failing with a message, never a crash.
#include "LoadStatuses.h"
#include "PackFixtures.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace datapack;
using fixtures::GetInt32;
using fixtures::SetInt32;

namespace {

std::vector<std::uint8_t> SmallPack()
{
    return packwriter::WritePack(fixtures::SmallSource());
}

// Header field offsets, in header order.
enum : std::size_t {
    BasingStringsAt = 4, DataStringsAt = 8, DesignatorStringsAt = 12, MiscStringsAt = 16, DesignatorsAt = 20,
    SubstitutesAt = 24, BasingsAt = 28, RatingsAt = 32, ShortDataAt = 36, SitesAt = 40, SheetsAt = 44,
    BitmapIndexAt = 48, BitmapDataAt = 52
};

std::size_t Section(const std::vector<std::uint8_t>& pack, std::size_t field)
{
    return std::size_t(GetInt32(pack, field));
}

} // namespace

TEST(LoadDatabase, ShowsEveryStatusTextInOrderAndLinksTheBasings)
{
    auto r = fixtures::TryLoad(SmallPack());
    ASSERT_FALSE(r.Failed) << r.Errors.at(0);
    EXPECT_TRUE(r.Errors.empty());
    EXPECT_EQ(r.Statuses, fixtures::LoadStatuses);
    EXPECT_EQ(r.Db->Designators().Basing, &r.Db->Basings());
    EXPECT_EQ(r.Db->Designators().Count, 9);
    EXPECT_STREQ(r.Db->PackHeader.Notice, "Test data");
}

TEST(LoadDatabase, BitmapDataIsTheWholeSectionFromItsFirstByte)
{
    const auto pack = SmallPack();
    const auto db = fixtures::Load(pack);
    const std::size_t at = Section(pack, BitmapDataAt);
    ASSERT_EQ(db->BitmapData.size(), std::size_t(GetInt32(pack, at + 2)));
    EXPECT_TRUE(std::equal(db->BitmapData.begin(), db->BitmapData.end(), pack.begin() + std::ptrdiff_t(at)));
    EXPECT_EQ(at + db->BitmapData.size(), pack.size()) << "the picture store ends the pack";
}

TEST(LoadDatabase, AnyChangedByteFailsTheIntegrityCheckBeforeAnyTable)
{
    const auto pack = SmallPack();
    for (std::size_t at : {std::size_t(0), std::size_t(4), std::size_t(200), pack.size() - 1}) {
        auto damaged = pack;
        damaged[at] ^= 0x10;
        auto r = fixtures::TryLoad(damaged);
        EXPECT_TRUE(r.Failed) << "byte " << at;
        EXPECT_EQ(r.Errors, std::vector<std::string>{"Database fails integrity check"});
        EXPECT_EQ(r.Statuses.size(), 2u);
        EXPECT_EQ(r.Db->DesignatorStrings.Count, 104) << "no string table read";
    }
}

TEST(LoadDatabase, SectionsMayComeInAnyOrder)
{
    const auto pack = SmallPack();
    // Swap the designator strings and the basing section in the file.
    const std::size_t a = Section(pack, DesignatorStringsAt), aEnd = Section(pack, MiscStringsAt);
    const std::size_t b = Section(pack, BasingsAt), bEnd = Section(pack, RatingsAt);
    std::vector<std::uint8_t> moved(pack.begin(), pack.begin() + std::ptrdiff_t(a));
    moved.insert(moved.end(), pack.begin() + std::ptrdiff_t(b), pack.begin() + std::ptrdiff_t(bEnd));
    moved.insert(moved.end(), pack.begin() + std::ptrdiff_t(aEnd), pack.begin() + std::ptrdiff_t(b));
    moved.insert(moved.end(), pack.begin() + std::ptrdiff_t(a), pack.begin() + std::ptrdiff_t(aEnd));
    moved.insert(moved.end(), pack.begin() + std::ptrdiff_t(bEnd), pack.end());
    const auto shift = std::int32_t(bEnd - b) - std::int32_t(aEnd - a);
    SetInt32(moved, BasingsAt, std::int32_t(a));
    SetInt32(moved, DesignatorStringsAt, std::int32_t(b) + shift);
    for (std::size_t f : {MiscStringsAt, DesignatorsAt, SubstitutesAt})
        SetInt32(moved, f, GetInt32(pack, f) + std::int32_t(bEnd - b) - std::int32_t(aEnd - a));
    fixtures::Reseal(moved);

    const auto original = fixtures::Load(pack);
    const auto reordered = fixtures::Load(moved);
    auto& des = reordered->Designators();
    ASSERT_EQ(des.Count, original->Designators().Count);
    for (std::int32_t r = 0; r < des.Count; ++r) {
        EXPECT_EQ(des.DesignatorText(r), original->Designators().DesignatorText(r));
        EXPECT_EQ(des.BasingName(r), original->Designators().BasingName(r));
    }
}

TEST(LoadDatabase, AFailedStepKeepsEarlierTablesAndLeavesLaterOnesEmpty)
{
    auto pack = SmallPack();
    // Ratings with 15 headings: more than a rating row holds.
    SetInt32(pack, Section(pack, RatingsAt) + 6, 15);
    fixtures::Reseal(pack);
    auto r = fixtures::TryLoad(pack);
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0], "Data pack damaged in section \"Ratings\": the heading count 15 is outside 0 to 14");
    EXPECT_EQ(r.Statuses.size(), 10u);
    EXPECT_EQ(r.Db->Designators().Count, 9);
    EXPECT_EQ(r.Db->Substitutes().Count, 5);
    EXPECT_EQ(r.Db->Ratings().Count, 0);
    EXPECT_EQ(r.Db->ShortData().Count, 0);
    EXPECT_TRUE(r.Db->BitmapData.empty());
    EXPECT_EQ(r.Db->Designators().Basing, nullptr) << "the link is made only after every section";
}

// One damaged pack per kind of damage, each resealed so that the damage,
// not the checksum, is what the load finds.
struct TDamage {
    const char* Name;
    std::function<void(std::vector<std::uint8_t>&)> Change;
    const char* Message;
};

class DamagedPack : public ::testing::TestWithParam<TDamage> {};

TEST_P(DamagedPack, FailsWithItsMessage)
{
    auto pack = SmallPack();
    GetParam().Change(pack);
    fixtures::Reseal(pack);
    auto r = fixtures::TryLoad(pack);
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(r.Errors.size(), 1u);
    // Messages are compared up to the figures that depend on the pack's size.
    const std::string wanted = GetParam().Message;
    EXPECT_EQ(r.Errors[0].substr(0, wanted.size()), wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedPack,
    ::testing::Values(
        TDamage{"OffsetPastTheEnd", [](auto& p) { SetInt32(p, SitesAt, std::int32_t(p.size())); },
                "Data pack damaged in section \"Sites\": it starts at offset "},
        TDamage{"NegativeOffset", [](auto& p) { SetInt32(p, DataStringsAt, -8); },
                "Data pack damaged in section \"Data strings\": it starts at offset -8, outside the data pack of "},
        TDamage{"HugeEntryCount", [](auto& p) { SetInt32(p, Section(p, MiscStringsAt), 0x7FFFFFF0); },
                "Data pack damaged in section \"Misc strings\": the entry count 2147483632 does not fit in the data pack"},
        TDamage{"ParentOutsideTable",
                [](auto& p) {
                    // A designator string table at the end whose entry 104
                    // names entry 4000 as its parent.
                    fixtures::TRaw raw;
                    raw.Int32(105).Int32(12);
                    for (int c = 24; c < 128; ++c)
                        raw.Bits(std::uint32_t(c), 7).Bits(0, 1);
                    raw.Bits('x', 7).Bits(1, 1).Bits(4000, 12);
                    SetInt32(p, DesignatorStringsAt, std::int32_t(p.size()));
                    p.insert(p.end(), raw.Bytes.begin(), raw.Bytes.end());
                },
                "Data pack damaged in section \"Designator strings\": entry 104 names the parent 4000, which is not "
                "in the table"},
        TDamage{"BaseTypeWidth", [](auto& p) { p[Section(p, BasingsAt) + 6] = 9; },
                "Data pack damaged in section \"Pinout info\": the base type width 9 is above 8"},
        TDamage{"BasingWidth", [](auto& p) { p[Section(p, DesignatorsAt) + 6] = 17; },
                "Data pack damaged in section \"Designators\": the basing width 17 is above 16"},
        TDamage{"BasingPastTheTable", [](auto& p) { p[Section(p, BasingsAt)] = 1; },
                "Data pack damaged in section \"Designators\": row 2 names basing 1, but there are only 1"},
        TDamage{"TooManyShortHeadings", [](auto& p) { SetInt32(p, Section(p, ShortDataAt) + 6, 21); },
                "Data pack damaged in section \"Short data\": the heading count 21 is outside 0 to 20"},
        TDamage{"LinesRunOut",
                [](auto& p) {
                    // A basing section at the end that promises 5 lines and has 1.
                    fixtures::TRaw raw;
                    raw.Int32(0).Byte(9).Byte(0).Byte(0).Byte(0).Int32(5).Text("ab\n");
                    SetInt32(p, BasingsAt, std::int32_t(p.size()));
                    p.insert(p.end(), raw.Bytes.begin(), raw.Bytes.end());
                },
                "Data pack damaged in section \"Pinout info\": a block of text lines runs past the end of the data "
                "pack"},
        TDamage{"SiteBeyondCount", [](auto& p) { p[Section(p, SitesAt)] = 1; },
                "Data pack damaged in section \"Data sheets\": row 1 names site 1, but there are only 1"},
        TDamage{"CodeCountTooLarge", [](auto& p) { SetInt32(p, Section(p, BitmapIndexAt), 100000); },
                "Data pack damaged in section \"Bitmap encoding data\": the record count 100000 does not fit in the "
                "data pack"},
        TDamage{"CodeLengthZero", [](auto& p) { p[Section(p, BitmapIndexAt) + 4 + 4] = 0; },
                "Data pack damaged in section \"Bitmap encoding data\": code record 0 has the length 0, outside 1 "
                "to 25"},
        TDamage{"PictureStoreTooLarge", [](auto& p) { SetInt32(p, Section(p, BitmapDataAt) + 2, 1 << 20); },
                "Data pack damaged in section \"Compressed bitmaps\": its size 1048576 does not fit in the data pack"},
        TDamage{"MorePicturesThanPresent", [](auto& p) { p[Section(p, BitmapDataAt)] = 3; },
                "Data pack damaged in section \"Compressed bitmaps\": picture 2 of 3 lies past the end of the picture "
                "store"},
        TDamage{"ShorterThanTheHeader", [](auto& p) { p.resize(100); },
                "Data pack damaged: it is shorter than its 152-byte header"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Loads many changed copies of one pack, each as the program loads: the
// tables made anew (CreateTables), then LoadDatabase. One database takes
// every load, because a fresh one costs its four string tables' 65,536
// constructed entries each, which is most of the time here; every load
// replaces all four string tables before any other section reads them, so
// what it reads is what a fresh database would hold.
class TReloads {
public:
    // False when the load failed, after checking that it said so once.
    bool Load(const std::vector<std::uint8_t>& pack, const std::string& what)
    {
        Db.CreateTables();
        bool failed = false;
        int messages = 0;
        LoadDatabase(
            Db, pack, [](const std::string&) {}, [&](const std::string&) { ++messages; }, failed);
        EXPECT_EQ(messages, failed ? 1 : 0) << what;
        return !failed;
    }

    TDatabase Db;
};

// Every cut of a real pack, resealed so that the sections are read: each
// one fails with exactly one message; only a cut inside the trailing
// picture store may load. The fuzzer reaches only the cuts it happens upon.
TEST(LoadDatabase, EveryTruncationFailsCleanly)
{
    const auto pack = SmallPack();
    const std::size_t pictureStore = Section(pack, BitmapDataAt);
    TReloads reloads;
    for (std::size_t size = 0; size < pack.size(); ++size) {
        std::vector<std::uint8_t> cut(pack.begin(), pack.begin() + std::ptrdiff_t(size));
        if (size >= 4)
            fixtures::Reseal(cut);
        const std::string what = "size " + std::to_string(size);
        const bool loaded = reloads.Load(cut, what);
        if (size <= pictureStore) {
            EXPECT_FALSE(loaded) << what;
        }
    }
}

// Every single changed bit of a real pack, resealed so that it reaches the
// readers past the checksum: the load fails with one message, or what
// loaded can be used without crashing. Under AddressSanitizer this shows
// that nothing reads out of bounds; the fuzzer's random changes reach
// further, but not each bit for certain.
TEST(LoadDatabase, EveryChangedBitFailsCleanlyOrLoadsUsably)
{
    const auto pack = SmallPack();
    TReloads reloads;
    int failed = 0;
    for (std::size_t at = 4; at < pack.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            auto damaged = pack;
            damaged[at] ^= std::uint8_t(1u << bit);
            fixtures::Reseal(damaged);
            if (!reloads.Load(damaged, "byte " + std::to_string(at) + " bit " + std::to_string(bit))) {
                ++failed;
                continue;
            }
            auto& db = reloads.Db;
            for (std::int32_t row = 0; row < db.Designators().Count; ++row) {
                try {
                    db.Designators().DesignatorText(row);
                    db.Designators().Pins(row);
                } catch (const EPackError&) {
                }
            }
            for (const auto& e : ListPictures(db.BitmapData)) {
                try {
                    db.DecodeBitmap(e.Name);
                } catch (const EPackError&) {
                }
            }
        }
    }
    EXPECT_GT(failed, 0);
}
