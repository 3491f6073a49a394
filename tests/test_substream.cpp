// SPDX-License-Identifier: GPL-3.0-or-later
// The bit reader, the line reader and the checksum.
#include "PackFixtures.h"

#include "datapack/BitOrder.h"
#include "datapack/Declares.h"

#include <gtest/gtest.h>

#include <random>

using namespace datapack;

namespace {

// The reader as one bit at a time, straight from the bit order's definition.
std::uint32_t NaiveBits(const std::vector<std::uint8_t>& bytes, std::size_t& bit, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit)
        if ((bytes[bit / 8] >> (7 - bit % 8)) & 1u)
            v |= 1u << i;
    return v;
}

} // namespace

TEST(SubReadStream, ReadsFieldsLowestBitFirstFromTheTopBitOfEachByte)
{
    const std::vector<std::uint8_t> bytes{0xB4, 0x01};
    TSubReadStream s(bytes);
    EXPECT_EQ(s.ReadBits(3), 5u);
    EXPECT_EQ(s.ReadBits(7), 5u);
    EXPECT_EQ(s.ReadBits(6), 32u);
    EXPECT_FALSE(s.Overrun());
}

TEST(SubReadStream, ZeroBitsStillLoadTheBuffer)
{
    const std::vector<std::uint8_t> bytes{0xFF};
    TSubReadStream s(bytes);
    EXPECT_FALSE(s.Loaded);
    EXPECT_EQ(s.ReadBits(0), 0u);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.GetPosition(), 1);
}

TEST(SubReadStream, MatchesTheBitOrderAcrossBlocksForAnyFieldWidths)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(3 * 4096 + 17);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    TSubReadStream s(bytes);
    std::size_t bit = 0;
    while (bit + 32 <= bytes.size() * 8) {
        const unsigned n = random() % 33;
        const std::size_t at = bit;
        ASSERT_EQ(s.ReadBits(n), NaiveBits(bytes, bit, n)) << "field of " << n << " bits at bit " << at;
    }
    EXPECT_FALSE(s.Overrun());
}

// ReadOptional takes flag and value from one load where it can; across
// block ends and for every width it must read what a flag bit and then a
// field would.
TEST(SubReadStream, OptionalFieldsMatchAFlagBitThenTheField)
{
    std::mt19937 random(9);
    std::vector<std::uint8_t> bytes(2 * 4096 + 5);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    TSubReadStream s(bytes);
    std::size_t bit = 0;
    while (bit + 33 <= bytes.size() * 8) {
        const unsigned width = random() % 33;
        const std::size_t at = bit;
        const std::uint32_t flag = NaiveBits(bytes, bit, 1);
        const std::uint32_t expected = flag ? NaiveBits(bytes, bit, width) : 0xDEADu;
        ASSERT_EQ(s.ReadOptional(width, 0xDEADu), expected) << "width " << width << " at bit " << at;
    }
    EXPECT_FALSE(s.Overrun());
    // Past the end the slow way still reports the overrun.
    while (!s.Overrun())
        s.ReadOptional(32, 0);
    SUCCEED();
}

TEST(SubReadStream, PastTheEndReadsLeftoverBufferBytesAndReportsIt)
{
    // The second block is 2 bytes long; after it come the bytes the first
    // block left in the buffer.
    std::vector<std::uint8_t> bytes(4096 + 2, 0);
    bytes[2] = 0xFF;
    bytes[4096] = 0x80;
    TSubReadStream s(bytes);
    for (int i = 0; i < 4096; ++i)
        s.ReadBits(8);
    EXPECT_EQ(s.ReadBits(8), 1u);
    EXPECT_EQ(s.ReadBits(8), 0u);
    EXPECT_FALSE(s.Overrun());
    EXPECT_EQ(s.ReadBits(8), 0xFFu); // byte 2 of the first block
    EXPECT_TRUE(s.Overrun());
}

TEST(SubReadStream, WriteIsRefused)
{
    const std::vector<std::uint8_t> bytes{1};
    TSubReadStream s(bytes);
    try {
        s.Write(bytes.data(), 1);
        FAIL();
    } catch (const EPackError& e) {
        EXPECT_STREQ(e.what(), "Illegal call of TSubReadStream::Write()");
    }
}

TEST(SubStream, ChecksumRotatesAndXorsFromOffsetFour)
{
    std::vector<std::uint8_t> bytes{0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x80};
    TSubStream s(bytes);
    EXPECT_EQ(s.Checksum(), 0x82u);
    // Bit 7 rotated left 25 times comes round to bit 0.
    bytes = {0, 0, 0, 0, 0x80};
    bytes.resize(5 + 25, 0);
    TSubStream t(bytes);
    EXPECT_EQ(t.Checksum(), 1u);
}

// The word-at-a-time sum folds the rotation by position; it must agree
// with the byte-at-a-time definition for every length (each remainder mod
// 32 and every tail), for any bytes, and for packs of realistic size.
TEST(SubStream, WordChecksumAgreesWithTheByteByByteForm)
{
    std::mt19937 random(11);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    for (std::size_t n : {4096u + 3u, 65536u + 31u, 700001u, 1u << 20})
        lengths.push_back(n);
    for (const std::size_t n : lengths) {
        for (int round = 0; round < 3; ++round) {
            std::vector<std::uint8_t> bytes(n);
            for (auto& b : bytes)
                b = std::uint8_t(random());
            if (round == 2)
                std::fill(bytes.begin(), bytes.end(), 0xFF); // every bit set: no carry may go astray
            ASSERT_EQ(PackChecksum(bytes), PackChecksumBytewise(bytes)) << n << " bytes, round " << round;
        }
    }
    // A pack that starts inside a larger buffer: no alignment is assumed.
    std::vector<std::uint8_t> big(4099);
    for (auto& b : big)
        b = std::uint8_t(random());
    for (std::size_t skip = 0; skip < 8; ++skip) {
        const TPackBytes pack(big.data() + skip, big.size() - skip);
        EXPECT_EQ(PackChecksum(pack), PackChecksumBytewise(pack)) << "offset " << skip;
    }
}

TEST(ReadLines, SplitsAtLineFeedsAndDropsCarriageReturns)
{
    const std::string text = "ab\r\nc\n\nrest";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());

    TResourceStream two(bytes);
    std::vector<std::string> lines{"old"};
    ReadLines(two, lines, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "c"}));

    TResourceStream one(bytes);
    ReadLines(one, lines, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(one.GetPosition(), 4);

    TResourceStream three(bytes);
    ReadLines(three, lines, 3);
    EXPECT_EQ(lines.back(), "");

    TResourceStream none(bytes);
    ReadLines(none, lines, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(none.GetPosition(), 0);
}

TEST(ReadLines, RunningOutOfBytesIsDamage)
{
    const std::string text = "ab\nc";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    TResourceStream s(bytes);
    std::vector<std::string> lines;
    EXPECT_THROW(ReadLines(s, lines, 2), EPackDamage);
}

// The worked example beside the bit orders: 22 in 5 bits, then 5 in 3 bits.
TEST(BitOrder, TheTwoOrdersFillAByteFromOppositeEnds)
{
    for (const auto& [order, byte] : {std::pair{TBitOrder::Table, 0x6D}, std::pair{TBitOrder::Picture, 0xB6}}) {
        std::vector<std::uint8_t> out;
        TBitAppender bits(out, order);
        bits.Append(22, 5);
        bits.Append(5, 3);
        EXPECT_EQ(out, std::vector<std::uint8_t>{std::uint8_t(byte)});
    }
    // What the writer appends in table order, the reader reads back.
    std::vector<std::uint8_t> out;
    TBitAppender bits(out, TBitOrder::Table);
    bits.Append(22, 5);
    bits.AppendOptional(true, 0x1ABCD, 17);
    bits.AppendOptional(false, 7, 3);
    bits.Append(0xFFFFFFFFu, 32);
    TSubReadStream s(out);
    EXPECT_EQ(s.ReadBits(5), 22u);
    EXPECT_EQ(s.ReadOptional(17, 0), 0x1ABCDu);
    EXPECT_EQ(s.ReadOptional(3, 9), 9u);
    EXPECT_EQ(s.ReadBits(32), 0xFFFFFFFFu);
    EXPECT_FALSE(s.Overrun());
}
