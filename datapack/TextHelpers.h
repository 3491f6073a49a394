#pragma once
// Small text operations shared by the pack and the windows: designator
// encoding (eight frequent endings packed into one code character each),
// search keys, value parsing and pin slot labels.

#include <string>
#include <string_view>

namespace datapack {

// The endings behind the suffix codes 24 to 31, in code order.
inline constexpr std::string_view SuffixEndings[8] = {" (RAF)", "00", "10", "20", "50", "-GT", "-A", "-G"};
inline constexpr int FirstSuffixCode = 24;

bool EndsWith(std::string_view text, std::string_view ending);
std::string EncodeDesignator(std::string_view text);
std::string DecodeDesignator(std::string_view text);
// Upper-cased ASCII letters and digits, everything else dropped.
std::string SearchKey(std::string_view text);
// The number at the start of a value text; 0 where there is none.
double ParseValue(std::string_view text);
std::string PinLabel(int slot);

} // namespace datapack
