// SPDX-License-Identifier: GPL-3.0-or-later
// Run-coded pictures: the code table order and every decoding rule, on
// hand-made stores, and pictures written by the pack writer.
#include "PackFixtures.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

using namespace datapack;
using fixtures::TRaw;

namespace {

using fixtures::ErrorOf;

// Codes written for these tests: "0" -> run 1, "10" -> run 2, "11" -> run 0
// (first bit in bit 0).
std::vector<TBitmapCode> SmallCodes()
{
    return {{0b0, 1, 1}, {0b01, 2, 2}, {0b11, 2, 0}};
}

struct TEntry {
    std::string Name;
    std::uint16_t Width, Height;
    std::vector<int> Runs; // as run lengths of SmallCodes
};

// A store with entries coded with SmallCodes.
std::vector<std::uint8_t> Store(const std::vector<TEntry>& entries)
{
    TRaw raw;
    raw.UInt16(std::uint16_t(entries.size())).Int32(0);
    for (const auto& e : entries) {
        std::vector<std::uint8_t> coded;
        unsigned used = 0;
        auto bit = [&](unsigned b) {
            if (used == 0)
                coded.push_back(0);
            coded.back() |= std::uint8_t(b << used);
            used = (used + 1) & 7u;
        };
        for (int run : e.Runs) {
            if (run == 1)
                bit(0);
            else if (run == 2) {
                bit(1);
                bit(0);
            } else {
                bit(1);
                bit(1);
            }
        }
        raw.Byte(std::uint8_t(e.Name.size())).Text(e.Name);
        raw.UInt16(std::uint16_t(coded.size())).UInt16(std::uint16_t(e.Runs.size()));
        raw.UInt16(e.Width).UInt16(e.Height);
        raw.Bytes.insert(raw.Bytes.end(), coded.begin(), coded.end());
    }
    fixtures::SetInt32(raw.Bytes, 2, std::int32_t(raw.Bytes.size()));
    return raw.Bytes;
}

std::vector<std::string> Rows(const TMonoPicture& p)
{
    std::vector<std::string> rows;
    for (int y = 0; y < p.Height; ++y) {
        std::string row;
        for (int x = 0; x < p.Width; ++x)
            row += p.Black(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(Bitmaps, SortKeepsTheStoredOrderOfEqualLengths)
{
    std::vector<TBitmapCode> codes{{1, 3, 10}, {2, 1, 11}, {3, 3, 12}, {4, 2, 13}, {5, 1, 14}};
    SortBitmapCodes(codes);
    std::vector<int> runs;
    for (const auto& c : codes)
        runs.push_back(c.RunLength);
    EXPECT_EQ(runs, (std::vector<int>{11, 14, 13, 10, 12}));
}

TEST(Bitmaps, TheFirstOfTwoEqualLengthCodesWins)
{
    const std::vector<TBitmapCode> codes{{0, 1, 2}, {0, 1, 3}};
    TRaw raw;
    raw.UInt16(1).Int32(0).Byte(1).Text("P").UInt16(1).UInt16(2).UInt16(6).UInt16(1).Byte(0);
    fixtures::SetInt32(raw.Bytes, 2, std::int32_t(raw.Bytes.size()));
    const auto p = DecodeBitmapPixels(codes, raw.Bytes, "P");
    ASSERT_TRUE(p);
    EXPECT_EQ(Rows(*p), (std::vector<std::string>{"..##.."})); // runs of 2, not 3
}

TEST(Bitmaps, DecodesRunsAgainstTheRowAbove)
{
    // White 1, black 2, white 2, black 1 on a 3 x 3 picture: row 0 ".##",
    // row 1 differences "..#" (so ".#."), row 2 unreached (repeats row 1).
    const auto store = Store({{"B9A", 3, 3, {1, 2, 2, 1}}});
    const auto p = DecodeBitmapPixels(SmallCodes(), store, "b9a");
    ASSERT_TRUE(p) << "names match without regard to case";
    EXPECT_EQ(Rows(*p), (std::vector<std::string>{".##", ".#.", ".#."}));
}

// Found by the picture fuzzer: a picture with no columns (or no rows) has
// no bytes, and decoding it must not index into them (the sanitizer build
// of this test caught a reference to the empty buffer).
TEST(Bitmaps, APictureWithoutColumnsOrRowsDecodesToNoBytes)
{
    const struct {
        std::uint16_t Width, Height;
    } sides[] = {{0, 3}, {3, 0}, {0, 0}};
    for (const auto& side : sides) {
        SCOPED_TRACE(std::to_string(side.Width) + " x " + std::to_string(side.Height));
        const auto store = Store({{"Empty", side.Width, side.Height, {}}});
        const auto p = DecodeBitmapPixels(SmallCodes(), store, "Empty");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Width, side.Width);
        EXPECT_EQ(p->Height, side.Height);
        EXPECT_TRUE(p->Bits.empty());
    }
}

TEST(Bitmaps, AFirstBlackPixelNeedsAnEmptyWhiteRun)
{
    const auto store = Store({{"X", 2, 1, {0, 1}}});
    EXPECT_EQ(Rows(*DecodeBitmapPixels(SmallCodes(), store, "X")), (std::vector<std::string>{"#."}));
}

TEST(Bitmaps, RunsMayEndOnTheLastPixelButNotPastIt)
{
    const auto exact = Store({{"X", 2, 2, {2, 2}}});
    EXPECT_EQ(Rows(*DecodeBitmapPixels(SmallCodes(), exact, "X")), (std::vector<std::string>{"..", "##"}));
    const auto over = Store({{"X", 2, 2, {2, 1, 0, 2}}});
    EXPECT_EQ(ErrorOf([&] { DecodeBitmapPixels(SmallCodes(), over, "X"); }), "Bitmap overflow error");
}

TEST(Bitmaps, MissingNamesAndBadPicturesAreTold)
{
    const auto store = Store({{"A", 500, 500, {}}, {"B", 501, 1, {}}, {"C", 1, 500, {}}, {"D", 1, 501, {}}});
    EXPECT_FALSE(DecodeBitmapPixels(SmallCodes(), store, "nothing"));
    EXPECT_TRUE(DecodeBitmapPixels(SmallCodes(), store, "A"));
    EXPECT_TRUE(DecodeBitmapPixels(SmallCodes(), store, "C"));
    const char* size = "This version of the software is not capable of handling the size of bitmaps in the data pack";
    EXPECT_EQ(ErrorOf([&] { DecodeBitmapPixels(SmallCodes(), store, "B"); }), size);
    EXPECT_EQ(ErrorOf([&] { DecodeBitmapPixels(SmallCodes(), store, "D"); }), size);

    // Bits that match no code: the table only knows "0".
    const std::vector<TBitmapCode> onlyZero{{0, 1, 1}};
    const auto ones = Store({{"X", 4, 4, {0, 0}}});
    EXPECT_EQ(ErrorOf([&] { DecodeBitmapPixels(onlyZero, ones, "X"); }), "Error with bitmaps in data pack");
}

TEST(Bitmaps, AStoreThatRunsPastItsEndIsNeverRead)
{
    auto store = Store({{"A", 2, 2, {1}}, {"B", 2, 2, {1}}});
    auto shortened = store;
    shortened.resize(store.size() - 1);
    EXPECT_THROW(ListPictures(shortened), EPackDamage);
    EXPECT_EQ(ErrorOf([&] { DecodeBitmapPixels(SmallCodes(), shortened, "B"); }), "Error with bitmaps in data pack");
    // A count larger than the entries present.
    store[0] = 3;
    EXPECT_THROW(ListPictures(store), EPackDamage);
    EXPECT_TRUE(DecodeBitmapPixels(SmallCodes(), store, "A")) << "found before the walk runs out";
}

TEST(Bitmaps, WrittenPicturesDecodeToThemselves)
{
    auto source = fixtures::SmallSource();
    // A long white stretch needs runs over 65535 pixels.
    auto big = fixtures::Picture(std::vector<std::string>(500, std::string(500, '.')));
    big.Bits.back() |= 1u << 4; // the very last pixel black
    big.Bits[0] |= 0x80;        // and the first
    source.Pictures.push_back({"Big", big});
    source.Pictures.push_back({"Empty", fixtures::Picture({"...", "..."})});
    const auto db = fixtures::Load(packwriter::WritePack(source));
    for (const auto& p : source.Pictures) {
        const auto decoded = db->DecodeBitmap(p.Name);
        ASSERT_TRUE(decoded) << p.Name;
        EXPECT_EQ(decoded->Width, p.Picture.Width);
        EXPECT_EQ(decoded->Height, p.Picture.Height);
        EXPECT_EQ(decoded->Bits, p.Picture.Bits) << p.Name;
    }
    for (std::size_t i = 1; i < db->BitmapIndex.size(); ++i)
        EXPECT_LE(db->BitmapIndex[i - 1].CodeLength, db->BitmapIndex[i].CodeLength);
}
