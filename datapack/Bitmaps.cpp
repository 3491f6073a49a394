// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmaps.h"

#include "PackError.h"
#include "TextHelpers.h"

#include <algorithm>
#include <array>

namespace datapack {

namespace {

std::uint16_t Get16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

// Walks the store entry by entry. The callback returns true to stop. A
// store whose entries run past its end is reported as damage, never read.
template <typename F>
void WalkPictures(const std::vector<std::uint8_t>& data, F&& visit)
{
    if (data.size() < 6)
        throw EPackDamage("the picture store is shorter than its own header");
    const std::size_t count = Get16(data, 0);
    std::size_t at = 6;
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 1 > data.size())
            throw EPackDamage("picture " + std::to_string(i) + " of " + std::to_string(count) +
                              " lies past the end of the picture store");
        const std::size_t nameLength = data[at];
        if (at + 1 + nameLength + 8 > data.size())
            throw EPackDamage("picture " + std::to_string(i) + " runs past the end of the picture store");
        TPictureEntry e;
        e.Name.assign(reinterpret_cast<const char*>(&data[at + 1]), nameLength);
        const std::size_t fields = at + 1 + nameLength;
        e.DataLength = Get16(data, fields);
        e.RunCount = Get16(data, fields + 2);
        e.Width = Get16(data, fields + 4);
        e.Height = Get16(data, fields + 6);
        e.DataOffset = fields + 8;
        if (e.DataOffset + e.DataLength > data.size())
            throw EPackDamage("picture \"" + e.Name + "\" runs past the end of the picture store");
        if (visit(e))
            return;
        at = e.DataOffset + e.DataLength;
    }
}

} // namespace

void SortBitmapCodes(std::vector<TBitmapCode>& index)
{
    // A stable sort by length gives exactly the bubble sort's order.
    std::stable_sort(index.begin(), index.end(),
                     [](const TBitmapCode& a, const TBitmapCode& b) { return a.CodeLength < b.CodeLength; });
}

std::vector<TPictureEntry> ListPictures(const std::vector<std::uint8_t>& data)
{
    std::vector<TPictureEntry> entries;
    WalkPictures(data, [&](const TPictureEntry& e) {
        entries.push_back(e);
        return false;
    });
    return entries;
}

std::optional<TPictureEntry> FindPicture(const std::vector<std::uint8_t>& data, const std::string& name)
{
    const std::string wanted = UpperAscii(name);
    std::optional<TPictureEntry> found;
    WalkPictures(data, [&](const TPictureEntry& e) {
        if (UpperAscii(e.Name) == wanted)
            found = e;
        return found.has_value();
    });
    return found;
}

TMonoPicture DecodeEntry(const std::vector<TBitmapCode>& index, const std::vector<std::uint8_t>& data,
                         const TPictureEntry& entry)
{
    const int width = entry.Width;
    const int height = entry.Height;
    if (width > MaxBitmapSide || height > MaxBitmapSide)
        throw EPackError("This version of the software is not capable of handling the size of bitmaps in the data pack");

    // The run area: one value per pixel, cleared at every call.
    std::vector<std::uint8_t> work(std::size_t(width) * std::size_t(height), 0);

    // The codes are in the pack's picture order (BitOrder.h): loading the
    // bytes as one little-endian number puts the next code in the low bits.
    std::uint32_t buffer = 0;
    unsigned bitCount = 0;
    std::size_t unread = entry.DataLength;
    std::size_t pos = entry.DataOffset;
    auto refill = [&] {
        while (bitCount <= 24 && unread > 0) {
            buffer |= std::uint32_t(data[pos++]) << bitCount;
            bitCount += 8;
            --unread;
        }
    };
    refill();

    std::size_t pixel = 0;
    const std::size_t pixels = work.size();
    std::uint8_t colour = 0;
    for (unsigned run = 0; run < entry.RunCount; ++run) {
        refill();
        // Shortest codes first: the table is sorted by length. The masked
        // buffer changes only when the length does.
        const TBitmapCode* match = nullptr;
        unsigned maskedLength = 99;
        std::uint32_t masked = 0;
        for (const auto& code : index) {
            if (code.CodeLength != maskedLength) {
                maskedLength = code.CodeLength;
                masked = maskedLength >= 32 ? buffer : buffer & ((1u << maskedLength) - 1u);
            }
            if (code.Code == masked) {
                match = &code;
                break;
            }
        }
        if (match == nullptr)
            throw EPackError("Error with bitmaps in data pack");
        const unsigned length = match->CodeLength;
        buffer = length >= 32 ? 0 : buffer >> length;
        bitCount = length > bitCount ? 0 : bitCount - length;

        if (match->RunLength > pixels - pixel)
            throw EPackError("Bitmap overflow error");
        if (colour)
            std::fill_n(work.begin() + std::ptrdiff_t(pixel), match->RunLength, std::uint8_t(1));
        pixel += match->RunLength;
        colour ^= 1;
    }

    // Undo the row differences and pack the bits.
    TMonoPicture picture;
    picture.Width = width;
    picture.Height = height;
    const int stride = picture.Stride();
    picture.Bits.assign(std::size_t(stride) * std::size_t(height), 0);
    std::vector<std::uint8_t> above(std::size_t(width), 0);
    for (int y = 0; y < height; ++y) {
        // Through data(): a picture 0 pixels wide has no bytes to index.
        std::uint8_t* row = picture.Bits.data() + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = work[std::size_t(y) * std::size_t(width) + std::size_t(x)] ^ above[std::size_t(x)];
            above[std::size_t(x)] = v;
            if (v)
                row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return picture;
}

std::optional<TMonoPicture> DecodeBitmapPixels(const std::vector<TBitmapCode>& index,
                                               const std::vector<std::uint8_t>& data, const std::string& name)
{
    std::optional<TPictureEntry> entry;
    try {
        entry = FindPicture(data, name);
    } catch (const EPackDamage&) {
        // The load refuses such a store; a store put together by hand still
        // must not be read past its end.
        throw EPackError("Error with bitmaps in data pack");
    }
    if (!entry)
        return std::nullopt;
    return DecodeEntry(index, data, *entry);
}

} // namespace datapack
