// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stock and the pack: which type a written name is, and what a
// measurement of it is compared with.

#include "stock/Stock.h"

#include <optional>
#include <string>
#include <string_view>

namespace tubeview {
class TTubedataCore;
}

namespace stock {

// The pack's designator for a name as the user writes it, looked up as the
// find command does; empty when the pack has no such tube.
std::string LinkType(tubeview::TTubedataCore& core, std::string_view written);

// The tester's test point of type where the pack has one, else its first
// typical operating point with Va and Ia or S; nothing when neither.
std::optional<TReference> ReferenceOf(tubeview::TTubedataCore& core, const std::string& type);

} // namespace stock
