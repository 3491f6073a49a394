// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pack writer: the exact inverse of the reader. Given the tables as
// texts it lays out the four prefix-tree string tables, packs every section
// with the smallest field widths that hold the data, codes the pictures,
// and writes header and checksum. Input the format cannot hold is refused
// with EWriteError; nothing is ever written damaged.

#include "datapack/Bitmaps.h"
#include "datapack/PackExtension.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace packwriter {

class EWriteError : public std::runtime_error {
public:
    explicit EWriteError(const std::string& message) : std::runtime_error(message) {}
};

struct TBasingSource {
    std::string Name;
    std::string Base;
    std::string Description;          // empty: none
    std::array<std::string, 14> Pins; // TC1, TC2, pins 1 to 12; empty: no function
};

struct TDesignatorSource {
    std::string Text;
    int Basing = -1; // index into TPackSource::Basings, -1 for none
    std::string PinOrigin = {}; // where its pins come from, in words; empty: not told
};

enum class TSubstituteKind : std::uint8_t { Identical = 0, Ratings = 1, Pinout = 2, Heater = 3 };

struct TSubstituteSource {
    std::string Tube;
    std::string Substitute;
    TSubstituteKind Kind = TSubstituteKind::Identical;
};

struct TValueRowSource {
    std::string Designator;
    std::vector<std::string> Values; // one per heading; missing trailing ones are empty
    std::string Origin = {};         // where the row comes from, in words; empty: not told
};

struct TSiteSource {
    std::string Name;
    std::string Address;
};

struct TSheetSource {
    std::string Designator;
    int Site = 0; // index into TPackSource::Sites
    std::string Format;
    std::string Url;
};

struct TPictureSource {
    std::string Name;
    datapack::TMonoPicture Picture;
};

struct TPackSource {
    std::vector<TDesignatorSource> Designators;
    std::vector<TBasingSource> Basings;
    std::vector<TSubstituteSource> Substitutes;
    std::vector<std::string> RatingHeadings;
    std::vector<TValueRowSource> Ratings;
    std::vector<std::string> ShortHeadings;
    std::vector<TValueRowSource> ShortData;
    std::vector<TSiteSource> Sites;
    std::vector<TSheetSource> Sheets;
    std::vector<TPictureSource> Pictures;
    // What the drawn pictures were drawn from; empty: no such section.
    datapack::TPictureSources PictureSources;
    // The tubes' models for their plate curves; empty: no such section.
    std::vector<datapack::TTubeModel> Models;
    double Created = 0;   // days since 30 December 1899
    std::string Notice;   // at most 80 characters
};

// The pack; the extension after its last section (datapack/PackExtension.h)
// is written only when it has something to hold: a row with an origin,
// picture sources or models.
std::vector<std::uint8_t> WritePack(const TPackSource& source);

// The order in which the designator table lists designators: the reader's
// case-insensitive comparison, ties broken by the exact bytes.
bool DesignatorLess(const std::string& a, const std::string& b);

inline constexpr int MaxSites = 128; // the reader names sites by a 7-bit number

} // namespace packwriter
