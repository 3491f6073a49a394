// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tubes side by side: what the comparison window shows and
// "tubepack compare" prints, computed once here from what the tube data
// frame shows of each tube (TTubedataCore::Show).
//
// One row per figure: the basing and the base; every rating heading (the
// heater's Vh and Ih among them) with its first text over the tube's rating
// rows in table order (the tab sorts its rows by their first cell, which
// would put a row without Vh first), so that a figure only a later row
// gives (the capacitances) is shown too; every short-data heading and Mu from its first typical
// operating point, the first row the Short data tab lists. One cell per
// tube; a cell differs when its text is not the first tube's text.

#include "tubeview/core/TubedataCore.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tubeview {

inline constexpr std::size_t MinCompared = 2;
inline constexpr std::size_t MaxCompared = 6;

inline constexpr const char* PinoutGroup = "Pinout";
inline constexpr const char* RatingsGroup = "Ratings";
inline constexpr const char* OperationGroup = "Typical operation";

struct TCompareRow {
    std::string Group;              // PinoutGroup, RatingsGroup or OperationGroup
    std::string Figure;             // "Basing", "Base", a heading, "Mu"
    std::vector<std::string> Cells; // one per tube, empty when the tube lacks the figure
    std::vector<bool> Differs;      // per tube: the text is not the first tube's

    // Some tube has the figure (the window and the text table hide rows
    // without one).
    bool Used() const;
    bool AnyDiffers() const;
};

struct TComparison {
    std::vector<std::string> Tubes; // the designators, as given
    std::vector<TCompareRow> Rows;
};

// Compares MinCompared to MaxCompared designators (the same one may come
// twice). Throws std::invalid_argument for another count, and
// std::runtime_error "the database has no tube "X"" for a designator the
// pack lacks; the frame's own errors (a missing Ra column) pass through.
TComparison Compare(TTubedataCore& core, const std::vector<std::string>& designators);

} // namespace tubeview
