// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small pack for "what fits this socket": double triodes on one noval
// basing and its variants (a shield, swapped or mixed sections, no centre
// tap, a missing cathode), output tubes on octal with and without grid 3
// on pin 1, cold-cathode tubes, and written pairs that agree and disagree
// with the pinouts. Each tube differs from "AX" or "EL" in one way.

#include "PackFixtures.h"

namespace viewfixtures {

packwriter::TPackSource FitsSource();

} // namespace viewfixtures
