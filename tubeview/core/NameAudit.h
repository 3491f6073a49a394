// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a tube's name and its data disagree: the heater the name gives
// against the Vh (or, for a series heater, Ih) of its rating rows, and the
// base family against the base of its basing. A finding is either a data
// fault or a name outside the rule (other makers used the same letters), so
// the audit lists; it does not judge. A tube agrees when any number of any
// of its rows falls in the name's range (or, where the name gives the
// whole of a centre-tapped heater, twice the number does); a tube without
// rows or without a basing says nothing.

#include "tubeview/core/Designation.h"

#include "datapack/Database.h"

#include <string>
#include <vector>

namespace tubeview {

struct TNameFinding {
    std::string Designator;
    std::string Aspect;   // "heater" or "base"
    std::string NameSays; // "6.3 V", "noval (B9A)"
    std::string DataSays; // "Vh 12.6", "base Octal"
};

// The pack base names that belong to a family, letter case ignored.
bool BaseInFamily(std::string_view baseName, TBaseFamily family);

// The numbers in a value text, in order: "12.6/6.3" -> 12.6, 6.3.
std::vector<double> NumbersIn(std::string_view text);

// Every disagreement, in designator table order (heater before base).
std::vector<TNameFinding> AuditNames(const datapack::TDatabase& db);

} // namespace tubeview
