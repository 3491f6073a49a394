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
//   12 + 16N  uint32  ExtensionChecksum of every byte before it (magic,
//                     version, count and table)
//   then the sections, one after the other without a gap, the last one
//   ending where the block (and the pack) ends.
//
// The pack's own checksum covers the block too, but two changes can
// cancel in it; the table's and the sections' CRCs catch what it misses,
// and as the sections account for every byte, nothing can be added after
// them unnoticed.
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
#include "TubeModels.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace datapack {

inline constexpr char ExtensionMagic[8] = {'R', 'Z', 'D', 'O', '-', 'E', 'X', 'T'};
inline constexpr std::uint16_t ExtensionVersion = 2;
inline constexpr std::size_t ExtensionHeaderSize = 12;
inline constexpr std::size_t ExtensionEntrySize = 16;
inline constexpr std::size_t ExtensionTableChecksumSize = 4;

// Where the first section starts in a block of count sections: after the
// header, the table and the table's checksum.
constexpr std::size_t ExtensionSectionsStart(std::size_t count)
{
    return ExtensionHeaderSize + count * ExtensionEntrySize + ExtensionTableChecksumSize;
}

enum class TExtensionSectionId : std::uint32_t {
    // Where each rating and short-data row comes from:
    //   uint16 text count T, T texts (uint8 length, the characters; each
    //   obeys the pack's text rule and none is empty), uint8 index width W
    //   (at most 16), int32 rating row count, int32 short-data row count,
    //   then one W-bit index per rating row and per short-data row, in table
    //   order, as a table-order bit stream padded to a byte. Index 0: no
    //   origin; k: text k.
    Origins = 1,
    // What the drawn pictures were drawn from, so that a screen can draw
    // them again at its own size (hand-made pictures have no entry):
    //   uint16 text count T, T texts (uint8 length, the characters; each
    //   obeys the pack's text rule and none is empty), then, every text
    //   named by a uint16 index (0: empty, k: text k),
    //   uint16 base count B, B bases: name, layout, uint16 pin count,
    //     uint8 1 when the base's own picture is drawn (0: it only lends its
    //     pin places to a basing's diagram);
    //   uint16 basing count N, N basings: name, uint16 base number (0 to
    //     B-1), 14 pin functions (TC1, TC2, pins 1 to 12);
    //   uint16 abbreviation count A, A pairs: function, label.
    //   Nothing follows.
    PictureSources = 2,
    // The tubes' models for their plate curves (TubeModels.h):
    //   uint16 text count T, T texts (uint8 length, the characters; each
    //   obeys the pack's text rule and none is empty): the origins,
    //   uint16 model count M, M models, each:
    //     uint16 designator row (0 to the designator table's rows - 1),
    //     uint8 kind: bits 0-1 family (0 Koren triode, 1 Koren pentode,
    //       2 power32), bits 2-3 origin kind (0 published, 1 fit, 2 one
    //       point), bit 4 pentode, bit 5 the parameters are float64 (else
    //       float32), bits 6-7 section (ModelSections: 0 the whole tube,
    //       1 triode, 2 pentode),
    //     uint16 origin (text index, 0: none),
    //     uint8 parameter mask (bits 0 to 7: Mu, Ex, Kg1, Kg2, Kp, Kvb,
    //       Vct, K), then a float32 or float64 for each bit set, in bit
    //       order (an absent one is 0),
    //     uint16 worst error in hundredths of a per cent (0xFFFF: not
    //       measured; at most 65534),
    //     uint8 published points.
    //   Nothing follows. A float32 is read back as the shortest decimal
    //   that names it (70.4, not 70.40000152587891): the writer takes
    //   float32 when every parameter of a model comes back exactly so (the
    //   source's values have at most seven digits), float64 otherwise.
    //   The data's ~3700 models, most of them one point with two float32
    //   parameters, take under 100 kB, a third of it the origin texts.
    Models = 3,
    // Where each tube's pins come from, laid out like the origins:
    //   uint16 text count T, T texts (uint8 length, the characters; each
    //   obeys the pack's text rule and none is empty), uint8 index width W
    //   (at most 16), int32 designator row count, then one W-bit index per
    //   designator row, in table order, as a table-order bit stream padded
    //   to a byte. Index 0: no origin; k: text k.
    PinOrigins = 4,
};

// The sections a model can be of, by their number in the models section.
inline constexpr std::string_view ModelSections[] = {"", "triode", "pentode"};
// The models section's worst error of a model that was not measured.
inline constexpr std::uint32_t ModelWorstNotMeasured = 0xFFFF;

struct TExtensionSectionName {
    TExtensionSectionId Id;
    const char* Name; // as tubepack prints it
};
inline constexpr TExtensionSectionName ExtensionSections[] = {
    {TExtensionSectionId::Origins, "origins"},
    {TExtensionSectionId::PictureSources, "picture-sources"},
    {TExtensionSectionId::Models, "models"},
    {TExtensionSectionId::PinOrigins, "pin-origins"},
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

// A base type as its pictures are drawn: layout one of gap, key, ux, circle,
// inline, other (letter case ignored).
struct TPictureBase {
    std::string Name;
    std::string Layout;
    int Pins = 0;
};

// A basing as its diagram is drawn: the functions of TC1, TC2 and pins 1 to
// 12 by name, "" for an unused position.
struct TPictureBasing {
    std::string Name;
    std::string Base;
    std::array<std::string, 14> Pins;
};

// The sources of the pictures a pack's writer drew.
struct TPictureSources {
    std::map<std::string, TPictureBase> Bases;        // by name: every base a drawn picture uses
    std::set<std::string> DrawnBases;                 // base names whose own picture is drawn
    std::map<std::string, TPictureBasing> Basings;    // by name: the drawn diagrams
    std::map<std::string, std::string> Abbreviations; // pin function -> diagram label

    bool Empty() const { return Bases.empty() && Basings.empty(); }
    // The base whose own picture is drawn under this name, or null.
    const TPictureBase* DrawnBase(const std::string& name) const;
    // The basing whose diagram is drawn under this name and its base, or
    // null.
    const TPictureBasing* DrawnBasing(const std::string& name) const;
    const TPictureBase* BaseOf(const TPictureBasing& basing) const;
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

    // The pin origins section: texts once each, and per designator row an
    // index into them (0 for none). Empty when the pack has none.
    std::vector<std::string> PinOriginTexts;
    std::vector<std::uint16_t> PinOriginIndex;

    // The picture sources section: empty when the pack has none.
    TPictureSources PictureSources;

    // The models section, in the writer's order (by designator, then
    // section); empty when the pack has none.
    std::vector<TTubeModel> Models;

    bool HasOrigins() const { return !OriginTexts.empty(); }
    // The origin of rating row / short-data row `row` in table order; empty
    // when it has none (or the row does not exist).
    std::string_view RatingOrigin(std::int32_t row) const;
    std::string_view ShortDataOrigin(std::int32_t row) const;
    bool HasPinOrigins() const { return !PinOriginTexts.empty(); }
    // Where the pins of designator row `row` come from; empty when not told.
    std::string_view PinOrigin(std::int32_t row) const;
};

// Where the block would start: the end of the compressed bitmap section
// when that section lies after every other one (as the writer puts it),
// otherwise the pack's end (nothing can follow the last section).
std::size_t ExtensionStart(TPackBytes pack, const std::int32_t (&sectionOffsets)[13], std::size_t bitmapDataSize);

// Reads the block at start (start == pack size: no extension). Damage is
// thrown as EPackDamage naming what is wrong. ratingRows and shortRows are
// the row counts the origins must match, designatorRows the one the pin
// origins must match (negative: not checked). designatorText gives the
// display text of a designator row, which the models name by row; without
// it a models section is damage.
TPackExtension ReadPackExtension(TPackBytes pack, std::size_t start, std::int32_t ratingRows,
                                 std::int32_t shortRows, std::int32_t designatorRows = -1,
                                 const std::function<std::string(std::int32_t)>& designatorText = {});

} // namespace datapack
