// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names users know a base by ("Noval" for B9A, "Miniature 7-pin" for
// B7G), beside the pack's own names, so that a base can be chosen by
// either. The pack's names stay what the lists show and compare.

#include <string>
#include <string_view>
#include <vector>

namespace tubeview {

// "Noval, 9-pin miniature" for "B9A"; empty for a base without another name.
std::string KnownBaseNames(std::string_view base);

// The pack's base a name stands for: a name of `bases` itself (in any
// case), or one a user knows it by ("noval" -> "B9A"); empty for none.
std::string BaseOfName(std::string_view name, const std::vector<std::string>& bases);

} // namespace tubeview
