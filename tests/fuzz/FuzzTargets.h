// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bodies of the fuzz targets, shared by the libFuzzer programs and the
// replay tests of the normal build (which run every stored input through
// them). A body returns normally for any input; a fault it finds is an
// abort with a message on stderr, which both the fuzzer and the test see.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// The whole load path: the input as a pack with its checksum (and those of
// its extension's sections) resealed,
// loaded, every designator listed and shown by both look-ups, every
// picture decoded, and a parametric search run by both scans.
void LoadPath(const std::uint8_t* data, std::size_t size);

// The picture decoder alone: [code count][7-byte code records][store].
void PictureDecoder(const std::uint8_t* data, std::size_t size);

// The source reader: the input split at SourceSeparator into the CSV files
// of a data folder, read, written to a pack and loaded back.
void SourceReader(const std::uint8_t* data, std::size_t size);

inline constexpr std::uint8_t SourceSeparator = 0;
// The files the parts of a SourceReader input become, in order.
inline constexpr const char* SourceFiles[] = {"tubes.csv",   "basings.csv", "bases.csv",
                                              "pinfunctions.csv", "ratings.csv", "shortdata.csv",
                                              "sites.csv",   "sheets.csv",  "substitutes.csv",
                                              "models.csv"};

// The stock's CSV import without a database: each line of the input read
// as the value of a figure's option (tubepack stock measure --va ...), the
// whole as items and as measurements; a refusal is the library's error
// and names its line, and rows it takes pass the checks of a stored row
// and come back the same, field by field, through the export and a second
// read.
void StockCsv(const std::uint8_t* data, std::size_t size);

// Stops the process with the fault's description.
[[noreturn]] void Fault(const std::string& what);

} // namespace fuzzing
