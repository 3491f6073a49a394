// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small packs for the parametric search: one designator per matching case,
// named after what its rows hold.

#include "packwriter/PackWriter.h"

#include <string>
#include <vector>

namespace searchfixtures {

const std::vector<std::string>& RatingHeadings(); // the 12 of the shipped pack
const std::vector<std::string>& ShortHeadings();  // the 17 of the shipped pack

// A rating row with values by heading: {{"VaMax", "300"}, {"Notes", "x"}}.
packwriter::TValueRowSource RatingRow(const std::string& designator,
                                    const std::vector<std::pair<std::string, std::string>>& values);
packwriter::TValueRowSource ShortRow(const std::string& designator,
                                   const std::vector<std::pair<std::string, std::string>>& values);

// The matching cases: designators A299, A300, A301, ABLANK, ANONE, ATWO,
// C1 ... C4, P0, P89 ... P111, V63, on two basings of two base types.
packwriter::TPackSource MatchSource();

// count designators D0000, D0001, ... each with one rating row whose VaMax
// is its number.
packwriter::TPackSource NumberedSource(int count);

} // namespace searchfixtures
