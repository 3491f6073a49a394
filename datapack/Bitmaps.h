// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-coded black-and-white pictures (base pictures and basing diagrams).
//
// A picture is stored as runs of alternating colour, starting with white,
// over its pixels row by row; every row but the first was XOR-ed with the
// row above before coding, and the run lengths are variable-length codes
// from one shared table (BitmapIndex). BitmapData holds the whole picture
// store section.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datapack {

inline constexpr int MaxBitmapSide = 500;
inline constexpr int MaxCodeLength = 25;

#pragma pack(push, 1)
struct TBitmapCode {
    std::uint32_t Code;
    std::uint8_t CodeLength;
    std::uint16_t RunLength;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapCode) == 7);

// A decoded picture: rows of ceil(Width / 8) bytes, pixel x of a row in bit
// 7 - (x mod 8) of byte x / 8, a set bit black (the layout of a PBM file).
struct TMonoPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bits;

    int Stride() const { return (Width + 7) / 8; }
    bool Black(int x, int y) const
    {
        return (Bits[std::size_t(y * Stride() + x / 8)] >> (7 - x % 8)) & 1;
    }
};

// Where one entry of the picture store lies inside BitmapData.
struct TPictureEntry {
    std::string Name;
    std::size_t DataOffset = 0; // first byte of CodedData
    std::uint16_t DataLength = 0;
    std::uint16_t RunCount = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
};

// Bubble sort by code length; records of equal length keep their order.
void SortBitmapCodes(std::vector<TBitmapCode>& index);

// Every entry of a picture store; fails (EPackDamage) when an entry runs
// past SectionSize or fewer entries are present than PictureCount says.
std::vector<TPictureEntry> ListPictures(const std::vector<std::uint8_t>& data);

// Finds a picture by name, ASCII letters compared without regard to case.
std::optional<TPictureEntry> FindPicture(const std::vector<std::uint8_t>& data, const std::string& name);

// Decodes a named picture; nothing when the store lacks the name. Fails
// with the fixed messages for an oversized, undecodable or overflowing one.
std::optional<TMonoPicture> DecodeBitmapPixels(const std::vector<TBitmapCode>& index,
                                               const std::vector<std::uint8_t>& data, const std::string& name);

TMonoPicture DecodeEntry(const std::vector<TBitmapCode>& index, const std::vector<std::uint8_t>& data,
                         const TPictureEntry& entry);

} // namespace datapack
