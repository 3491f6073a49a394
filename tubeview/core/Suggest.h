// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A typed name -> the pack's designator, looked up by its search key as the
// find command does; and, for a name the pack lacks, the names it most
// likely means: first the name without a grade or version suffix the naming
// rules know (12AX7WA -> 12AX7, "WA: ruggedised"), then the names it
// begins, then the nearest keys by edit distance. The tool, the find dialog
// and the filter field share it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tubeview {

class TTubedataCore;

struct TSuggestion {
    std::string Designator; // as the pack lists it
    std::string Reason;     // "WA: ruggedised", "a longer name", "nearest name"
};

// The designator whose display text is typed exactly, else the first in
// display order whose search key equals typed's; nothing when none has.
std::optional<std::string> ResolveDesignator(TTubedataCore& core, std::string_view typed);

// Up to most names for a typed name, the likeliest first; never the typed
// name itself, no name twice. Empty when nothing is near.
std::vector<TSuggestion> SuggestNames(TTubedataCore& core, std::string_view typed, std::size_t most = 5);

// "12AX7 (WA: ruggedised), 12AX7A, 12AT7": the suggestions as one line.
std::string SuggestionList(const std::vector<TSuggestion>& suggestions);

// A typed name as a message quotes it: whole up to 40 characters, else
// its first 40 (never half a UTF-8 character) and how long it was:
// "QQQQ... (100000 characters)". A pasted page is not repeated back.
std::string NameForMessage(std::string_view typed);

// The edit distance of two texts, an exchange of neighbours counting one
// (optimal string alignment).
std::size_t EditDistance(std::string_view a, std::string_view b);

// Up to most of names nearest to typed, compared without regard to case:
// for a misspelt base or basing name. Ties keep the order of names.
std::vector<std::string> NearestNames(const std::vector<std::string>& names, std::string_view typed,
                                      std::size_t most = 5);

} // namespace tubeview
