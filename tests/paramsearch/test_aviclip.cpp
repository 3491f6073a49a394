// SPDX-License-Identifier: GPL-3.0-or-later
// The RLE8 AVI reader and writer behind the search animation.
#include "AviClip.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace aviclip;

namespace {

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& code, int width, int height,
                                 std::vector<std::uint8_t> start = {})
{
    if (start.empty())
        start.assign(std::size_t(width * height), 0);
    DecodeRle8(code, width, height, start);
    return start;
}

// Rows top first, one character per pixel: '.' = 0, digits as themselves.
std::vector<std::uint8_t> Pixels(const std::vector<std::string>& rows)
{
    std::vector<std::uint8_t> p;
    for (const auto& r : rows)
        for (char c : r)
            p.push_back(c == '.' ? 0 : std::uint8_t(c - '0'));
    return p;
}

std::vector<std::uint8_t> SmallClip()
{
    std::vector<std::vector<std::uint8_t>> frames = {Pixels({"1111122", "3.3.3.3"}), Pixels({"2222222", "4444444"})};
    return WriteAvi(7, 2, 300000, {0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456}, frames);
}

} // namespace

TEST(Rle8, HandWrittenCodes)
{
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Code;
        std::vector<std::string> Expected; // 4 x 2, top row first
    };
    const TCase cases[] = {
        // Rows are coded bottom-up.
        {"runs and line ends", {4, 1, 0, 0, 2, 2, 2, 3, 0, 1}, {"2233", "1111"}},
        {"an absolute run of three is padded", {0, 3, 5, 6, 7, 0, 1, 1, 0, 0, 0, 1}, {"....", "5671"}},
        {"an absolute run of four needs no pad", {0, 4, 1, 2, 3, 4, 0, 1}, {"....", "1234"}},
        {"a delta skips pixels and rows", {0, 2, 2, 1, 2, 9, 0, 1}, {"..99", "...."}},
        {"the picture may end early", {1, 5, 0, 1}, {"....", "5..."}},
        {"code that ends without a picture end", {2, 7}, {"....", "77.."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Decode(c.Code, 4, 2), Pixels(c.Expected));
    }
}

TEST(Rle8, DamagedCodesAreErrors)
{
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Code;
    };
    const TCase cases[] = {
        {"a run past the row end", {5, 1}},
        {"rows past the top", {0, 0, 0, 0, 1, 1}},
        {"an absolute run past the data", {0, 4, 1, 2}},
        {"a delta past the picture", {0, 2, 9, 0}},
        {"a delta without its bytes", {0, 2, 1}},
        {"an odd byte at the end", {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(Decode(c.Code, 4, 2), EClipError);
    }
}

TEST(Rle8, DeltaFramesKeepThePreviousPixels)
{
    const auto previous = Pixels({"1234", "5678"});
    // Skip the bottom row, then overwrite the first two pixels of the top.
    EXPECT_EQ(Decode({0, 0, 2, 9, 0, 1}, 4, 2, previous), Pixels({"9934", "5678"}));
}

TEST(Rle8, EncodeDecodesBackForAnyPicture)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + int(random() % 300), height = 1 + int(random() % 5);
        std::vector<std::uint8_t> pixels(std::size_t(width * height));
        // Long runs, short runs and noise, so every code path is taken.
        for (std::size_t i = 0; i < pixels.size();) {
            const int kind = int(random() % 3);
            const std::size_t n = std::min<std::size_t>(pixels.size() - i, kind == 0 ? 1 + random() % 600 : 1 + random() % 4);
            const auto colour = std::uint8_t(random());
            for (std::size_t k = 0; k < n; ++k)
                pixels[i + k] = kind == 2 ? std::uint8_t(random()) : colour;
            i += n;
        }
        ASSERT_EQ(Decode(EncodeRle8(pixels, width, height), width, height), pixels) << width << "x" << height;
    }
}

TEST(AviFile, WrittenClipReadsBack)
{
    const auto clip = ParseAvi(SmallClip());
    EXPECT_EQ(clip.Width, 7);
    EXPECT_EQ(clip.Height, 2);
    EXPECT_EQ(clip.MicroSecPerFrame, 300000u);
    EXPECT_EQ(clip.Palette[1], 0xFF0000u);
    EXPECT_EQ(clip.Palette[4], 0x123456u);
    EXPECT_EQ(clip.Palette[200], 0u);
    ASSERT_EQ(clip.Frames.size(), 2u);
    EXPECT_EQ(Decode(clip.Frames[0], 7, 2), Pixels({"1111122", "3.3.3.3"}));
    EXPECT_EQ(Decode(clip.Frames[1], 7, 2), Pixels({"2222222", "4444444"}));
}

TEST(AviFile, DamagedClipsAreRefusedWithoutReadingOutside)
{
    const auto good = SmallClip();
    // Every shortened copy and every single-byte change either reads as a
    // clip whose frames decode or fails with EClipError (run this under the
    // sanitizers to see no read outside the bytes).
    int refused = 0;
    auto tryClip = [&](const std::vector<std::uint8_t>& bytes) {
        try {
            const auto clip = ParseAvi(bytes);
            std::vector<std::uint8_t> pixels(std::size_t(clip.Width * clip.Height), 0);
            for (const auto& f : clip.Frames)
                DecodeRle8(f, clip.Width, clip.Height, pixels);
        } catch (const EClipError&) {
            ++refused;
        }
    };
    for (std::size_t n = 0; n < good.size(); ++n)
        tryClip(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)));
    EXPECT_GT(refused, int(good.size()) / 2);
    for (std::size_t i = 0; i < good.size(); ++i)
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            auto bytes = good;
            bytes[i] ^= flip;
            tryClip(bytes);
        }
}

TEST(AviFile, NamedFailures)
{
    struct TCase {
        const char* Name;
        std::function<void(std::vector<std::uint8_t>&)> Damage;
        std::string Message;
    };
    auto setU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    auto find = [](const std::vector<std::uint8_t>& b, const char* id) {
        for (std::size_t i = 0; i + 4 <= b.size(); ++i)
            if (std::equal(id, id + 4, b.begin() + std::ptrdiff_t(i)))
                return i;
        return std::size_t(0);
    };
    const TCase cases[] = {
        {"not a RIFF file", [](auto& b) { b[0] = 'X'; }, "not a RIFF AVI clip"},
        {"a RIFF size past the end", [&](auto& b) { setU32(b, 4, std::uint32_t(b.size())); },
         "the RIFF chunk runs past the end of the clip"},
        {"not RLE8", [&](auto& b) { setU32(b, find(b, "strf") + 8 + 16, 0); }, "the video stream is not 8-bit RLE"},
        {"a huge frame", [&](auto& b) { setU32(b, find(b, "strf") + 8 + 4, 100000); },
         "the frame size 100000 x 2 is not usable"},
        {"no frames",
         [&](auto& b) {
             // Frames of another stream only.
             for (std::size_t at = find(b, "00dc"); at != 0; at = find(b, "00dc"))
                 b[at + 1] = '1';
         },
         "the clip has no frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto bytes = SmallClip();
        c.Damage(bytes);
        try {
            ParseAvi(bytes);
            FAIL() << "no error";
        } catch (const EClipError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
}
