// SPDX-License-Identifier: GPL-3.0-or-later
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

// ASCII letter case: the pack's texts are 7-bit, and its comparisons fold
// only A-Z / a-z, whatever the user's locale.
constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// What keeps a text out of the pack: more than 255 characters, a
// character outside 7-bit ASCII, or a control character (a line feed
// would break the blocks of text lines). Offender is the first such
// character.
enum class TTextFault { None, TooLong, NotAscii, Control };
inline constexpr std::size_t MaxTextLength = 255;
struct TTextCheck {
    TTextFault Fault = TTextFault::None;
    unsigned char Offender = 0;
};
TTextCheck CheckPackText(std::string_view text);

// The schemes of the addresses the program hands to a web browser (http,
// https, ftp; any letter case). Addresses come from the pack and must not
// start programs or open local files, so nothing else is opened, and lint
// warns of any other.
bool IsBrowserScheme(std::string_view scheme);
// The scheme of an address: the text before its first "://", or empty.
std::string_view AddressScheme(std::string_view address);

bool EndsWith(std::string_view text, std::string_view ending);
std::string EncodeDesignator(std::string_view text);
std::string DecodeDesignator(std::string_view text);
// The characters a search key holds: upper-case ASCII letters and digits.
constexpr bool IsKeyChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}
// Upper-cased ASCII letters and digits, everything else dropped.
std::string SearchKey(std::string_view text);
// The number at the start of a value text; 0 where there is none.
double ParseValue(std::string_view text);
// Whether ParseValue reads all of text (commas and spaces aside) as a
// number: "6.3", "-1", "6,3"; not "", "abc", "1e9" or "300V".
bool IsWholeValue(std::string_view text);
std::string PinLabel(int slot);

} // namespace datapack

namespace datapack {

// A number in the general format: rounded to 15 significant digits, no
// trailing zeros, fixed-point when its magnitude is at least 0.00001 and
// it has at most 15 digits before the point, scientific ("1.5E-6", "1E20")
// otherwise. The decimal separator is always ".", like every data text, so
// the result reads back with ParseValue.
std::string FormatGeneral(long double value);

// The Mu text of Ra and S value texts: Ra x S / 1000 formed in extended
// precision, empty when the product is exactly 0.
std::string MuText(std::string_view ra, std::string_view s);

// The unit of a rating or short-data heading, as data/README.md gives the
// units: "V" for Vh, "A" for Ih, "mA/V" for S; empty for a heading without
// one (Class, Notes, Mu) or one not known. The lists' column tips show it.
std::string_view HeadingUnit(std::string_view heading);
// "VaMax in V": a column heading's tip; empty when it has no unit.
std::string HeadingUnitTip(std::string_view heading);

} // namespace datapack
