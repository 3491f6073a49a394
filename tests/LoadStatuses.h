// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status texts of a load, in order, written out here rather than taken
// from the program's own table, so that a change of that table shows.

#include <string>
#include <vector>

namespace fixtures {

inline const std::vector<std::string> LoadStatuses{
    "Checking database integrity",
    "Reading header",
    "Reading string table: Basing",
    "Reading string table: Data",
    "Reading string table: Designators",
    "Reading string table: Misc",
    "Reading designators",
    "Reading pinout info",
    "Reading substitute info",
    "Reading rating info",
    "Reading short data",
    "Reading site info",
    "Reading data sheet info",
    "Reading bitmap encoding data",
    "Reading compressed bitmaps",
};

} // namespace fixtures
