// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pack's extension: data the fixed 152-byte header has no room for
// (where a row comes from, later model parameters), in a block after the
// last section. A reader that knows only the sections of the header never
// sees it: the compressed bitmap section, always written last, is read by
// its own stored size, so bytes after it are read by nobody else. Only the
// header's checksum differs, because it covers the pack to its end.
//
// The block, little-endian, offsets counted from the block's first byte:
//
//   0   8 bytes       ExtensionMagic
//   8   uint16        format version (ExtensionVersion)
//   10  uint16        section count N
//   12  N x 16 bytes  the table: uint32 identifier, offset, length and
//                     ExtensionChecksum of the section's bytes
//   then the sections, each inside the block.
//
// The version changes only when this layout changes: a reader cannot find
// the table of a newer layout, so it refuses the pack rather than guess. New
// kinds of data get a new section identifier instead, and a reader skips
// identifiers it does not know.
//
// The writer (packwriter) and the reader (the load, tubepack) name sections
// through ExtensionSections, the one table of identifiers.

#include "PackError.h"
#include "SubStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datapack {

inline constexpr char ExtensionMagic[8] = {'R', 'Z', 'D', 'O', '-', 'E', 'X', 'T'};
inline constexpr std::uint16_t ExtensionVersion = 1;
inline constexpr std::size_t ExtensionHeaderSize = 12;
inline constexpr std::size_t ExtensionEntrySize = 16;

enum class TExtensionSectionId : std::uint32_t {
    // Where each rating and short-data row comes from:
    //   uint16 text count T, T texts (uint8 length, the characters; each
    //   obeys the pack's text rule and none is empty), uint8 index width W
    //   (at most 16), int32 rating row count, int32 short-data row count,
    //   then one W-bit index per rating row and per short-data row, in table
    //   order, as a table-order bit stream padded to a byte. Index 0: no
    //   origin; k: text k.
    Origins = 1,
};

struct TExtensionSectionName {
    TExtensionSectionId Id;
    const char* Name; // as tubepack prints it
};
inline constexpr TExtensionSectionName ExtensionSections[] = {
    {TExtensionSectionId::Origins, "origins"},
};

// The name of a known identifier, or empty.
std::string_view ExtensionSectionName(std::uint32_t id);

// CRC-32 (the common reflected polynomial 0xEDB88320) of a section's bytes.
std::uint32_t ExtensionChecksum(TPackBytes bytes);

struct TExtensionSection {
    std::uint32_t Id = 0;
    std::uint32_t Offset = 0; // from the block's first byte
    std::uint32_t Length = 0;
    std::uint32_t Checksum = 0;
};

struct TPackExtension {
    bool Present = false;
    std::uint32_t Start = 0; // offset of the block in the pack
    std::uint16_t Version = 0;
    std::vector<TExtensionSection> Sections; // as the table lists them, unknown ones too

    // The origins section: texts once each, and per row an index into them
    // (0 for none). Empty when the pack has no origins.
    std::vector<std::string> OriginTexts;
    std::vector<std::uint16_t> RatingOriginIndex, ShortDataOriginIndex;

    bool HasOrigins() const { return !OriginTexts.empty(); }
    // The origin of rating row / short-data row `row` in table order; empty
    // when it has none (or the row does not exist).
    std::string_view RatingOrigin(std::int32_t row) const;
    std::string_view ShortDataOrigin(std::int32_t row) const;
};

// Where the block would start: the end of the compressed bitmap section
// when that section lies after every other one (as the writer puts it),
// otherwise the pack's end (nothing can follow the last section).
std::size_t ExtensionStart(TPackBytes pack, const std::int32_t (&sectionOffsets)[13], std::size_t bitmapDataSize);

// Reads the block at start (start == pack size: no extension). Damage is
// thrown as EPackDamage naming what is wrong. ratingRows and shortRows are
// the row counts the origins must match.
TPackExtension ReadPackExtension(TPackBytes pack, std::size_t start, std::int32_t ratingRows,
                                 std::int32_t shortRows);

} // namespace datapack
