// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A name as a user types it -> what the program looks up. Soviet types are
// often typed in Cyrillic (6Н2П, ГУ-50); the pack spells them in Latin
// letters, some by their look-alikes (6C33C, 6H13C, the tester's spelling)
// and most by transliteration (6N2P, GU-50). Every place a typed name is
// read passes through here: the find command, the filter as you type, the
// suggestions and the tool's verbs, so that they read it alike. A name
// without Cyrillic letters is read as it is.

#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubedataCore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tubeview {

// The Latin texts typed stands for, each once: typed itself when it holds
// no Cyrillic letter; else the look-alike spelling (6С33С -> 6C33C) where
// every Cyrillic letter has a look-alike, then the transliteration
// (6С33С -> 6S33S, 6Н2П -> 6N2P). Other characters stay as they are.
std::vector<std::string> LatinReadings(std::string_view typed);

// Whether typed holds a Cyrillic letter.
bool HasCyrillic(std::string_view typed);

// The find command: the designators whose key begins with a reading's key,
// the first reading's first, each once.
std::vector<std::string> FindTyped(TTubedataCore& core, std::string_view typed);
// The filter as you type over every reading: each group in the readings'
// order, each designator once.
TFilterHits FilterTyped(TTubedataCore& core, std::string_view typed);
// The designator a typed name resolves to: the first reading that does.
std::optional<std::string> ResolveTyped(TTubedataCore& core, std::string_view typed);
// The suggestions for a typed name the pack lacks: the first reading's that
// has any.
std::vector<TSuggestion> SuggestTyped(TTubedataCore& core, std::string_view typed, std::size_t most = 5);

} // namespace tubeview
