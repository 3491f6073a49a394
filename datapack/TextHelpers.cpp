// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextHelpers.h"

#include <charconv>
#include <optional>

namespace datapack {

// Copies the text and folds each character with the char overload, so only A-Z change: "6SN7-GT"
// gives "6sn7-gt", and bytes of 128 and above pass through untouched.
std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = LowerAscii(c);
    return out;
}

// The same copy-and-fold as LowerAscii, upward: only a-z change.
std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = UpperAscii(c);
    return out;
}

bool IsBrowserScheme(std::string_view scheme)
{
    // Folding first makes the test ignore case, so "HTTPS" passes. An empty scheme, which
    // AddressScheme returns for an address without "://", never passes.
    const std::string lower = LowerAscii(scheme);
    return lower == "http" || lower == "https" || lower == "ftp";
}

std::string_view AddressScheme(std::string_view address)
{
    const auto end = address.find("://");
    return end == std::string_view::npos ? std::string_view() : address.substr(0, end);
}

TTextCheck CheckPackText(std::string_view text)
{
    // Length is checked before any character, so a text that is both too long and holds a bad
    // character reports TooLong with Offender 0. An empty text passes.
    if (text.size() > MaxTextLength)
        return {TTextFault::TooLong, 0};
    // Reading as unsigned char keeps bytes of 128 and above from turning negative, so they reach
    // the NotAscii test rather than the control test. Tab, line feed and DEL count as Control.
    for (unsigned char c : text) {
        if (c >= 128)
            return {TTextFault::NotAscii, c};
        if (c < 32 || c == 127)
            return {TTextFault::Control, c};
    }
    return {};
}

bool EndsWith(std::string_view text, std::string_view ending)
{
    // The size test comes first so that the substr start cannot wrap below zero; an empty ending
    // matches every text.
    return ending.size() <= text.size() && text.substr(text.size() - ending.size()) == ending;
}

std::string EncodeDesignator(std::string_view text)
{
    std::string result(text);
    // Each replacement leaves a code character at the end, so at most the
    // first matching ending is replaced.
    for (int i = 0; i < 8; ++i) {
        // Endings are tried in array order, so "-GT" wins over "-G": "6L6-GT" becomes "6L6" plus
        // code 29, and "KT150" becomes "KT1" plus code 28.
        if (EndsWith(result, SuffixEndings[i])) {
            result.resize(result.size() - SuffixEndings[i].size());
            result.push_back(static_cast<char>(FirstSuffixCode + i));
        }
    }
    return result;
}

std::string DecodeDesignator(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 6);
    for (char c : text) {
        // The cast keeps bytes of 128 and above from turning negative. Codes 24 to 31 are expanded
        // wherever they stand, not only at the end, so code 28 after "KT1" gives back "KT150".
        const int code = static_cast<unsigned char>(c);
        if (code >= FirstSuffixCode && code < FirstSuffixCode + 8)
            result.append(SuffixEndings[code - FirstSuffixCode]);
        else
            result.push_back(c);
    }
    return result;
}

std::string SearchKey(std::string_view text)
{
    std::string key;
    key.reserve(text.size());
    for (char c : text) {
        // Folding before the test keeps lower-case letters: "6sn7-gt" gives "6SN7GT". A text with
        // no letter or digit gives an empty key.
        c = UpperAscii(c);
        if (IsKeyChar(c))
            key.push_back(c);
    }
    return key;
}

namespace {

// The number a value text starts with, and whether it is all the text
// holds (commas and spaces aside); nothing where there is no number.
std::optional<double> ReadValue(std::string_view text, bool& whole)
{
    // Commas and spaces go first: a comma is always a thousands separator.
    std::string s;
    // With commas dropped, "6,3" reads as 63 and "1,000" as 1000.
    for (char c : text)
        if (c != ',' && c != ' ')
            s.push_back(c);
    std::size_t end = 0;
    // Takes the longest run of signs, points and digits from the start, and whole records whether
    // that run reached the end. So "300V" keeps "300" with whole false, and "1e9" keeps only "1".
    while (end < s.size() && (s[end] == '+' || s[end] == '-' || s[end] == '.' || (s[end] >= '0' && s[end] <= '9')))
        ++end;
    whole = end == s.size();
    s.resize(end);

    // Shape: optional sign, digits, optionally a point and digits.
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::string number;
    bool anyDigit = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        number.push_back(s[i++]);
        anyDigit = true;
    }
    // A missing integer part becomes "0", so ".5" is handed to from_chars as "0.5". anyDigit stays
    // false here, so "." alone is still refused.
    if (number.empty())
        number = "0";
    if (i < s.size() && s[i] == '.') {
        ++i;
        number.push_back('.');
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            number.push_back(s[i++]);
            anyDigit = true;
        }
    }
    // Left-over characters reject shapes such as "1.2.3", "1-2" and "--1". A text with no digit at
    // all, such as "" or "+", gives nothing.
    if (i != s.size() || !anyDigit)
        return std::nullopt;
    double value = 0.0;
    // from_chars reads the point whatever the process locale says.
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

double ParseValue(std::string_view text)
{
    bool whole = false;
    // Where ReadValue gives nothing, the value is 0: "abc" and "" give 0, "300V" gives 300 and
    // "1e9" gives 1.
    return ReadValue(text, whole).value_or(0.0);
}

bool IsWholeValue(std::string_view text)
{
    bool whole = false;
    // Both conditions are needed: "300V" has a number but is not whole, and "" is whole (nothing
    // left over) but has no number.
    return ReadValue(text, whole).has_value() && whole;
}

std::string PinLabel(int slot)
{
    // Slots 0 and 1 carry the TC labels; later slots count from 1, so slot 2 is "1" and slot 9 is
    // "8".
    if (slot == 0)
        return "TC1";
    if (slot == 1)
        return "TC2";
    return std::to_string(slot - 1);
}

} // namespace datapack

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace datapack {

std::string FormatGeneral(long double value)
{
    // Zero returns early, which also keeps negative zero from printing as "-0".
    if (value == 0)
        return "0";
    if (!std::isfinite(value))
        return value != value ? "NAN" : (value < 0 ? "-INF" : "INF");
    // 15 significant digits: d.dddddddddddddde[+-]x
    char buffer[64];
    // "%.14Le" gives one digit, a point, 14 more digits and the exponent, with snprintf rounding
    // to 15 significant digits.
    std::snprintf(buffer, sizeof buffer, "%.14Le", value);
    std::string text(buffer);
    const bool negative = text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    // The leading digit is joined with the 14 after the point. Trailing zeros go but one digit
    // always stays, so 1500 gives digits "15" with exponent 3.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string result;
    // Exponents from -5 to 14 print in fixed point. "15" with exponent 3 pads to "1500", "125"
    // with exponent 1 splits to "12.5", and "25" with exponent -4 becomes "0.00025" after three
    // padding zeros.
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            result = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
        } else if (std::size_t(exponent) + 1 >= digits.size()) {
            result = digits + std::string(std::size_t(exponent) + 1 - digits.size(), '0');
        } else {
            result = digits.substr(0, std::size_t(exponent) + 1) + "." + digits.substr(std::size_t(exponent) + 1);
        }
    } else {
        // Otherwise the result is one digit, the rest after a point, and the exponent as to_string
        // writes it, without "+" or padding: 1.5e-6 gives "1.5E-6".
        result = digits.substr(0, 1);
        if (digits.size() > 1)
            result += "." + digits.substr(1);
        result += "E" + std::to_string(exponent);
    }
    return negative ? "-" + result : result;
}

std::string MuText(std::string_view ra, std::string_view s)
{
    // Each text goes through ParseValue, so one without a number counts as 0 and the result is
    // empty. Ra "1,700" and S "5.2" give "8.84".
    const long double product = static_cast<long double>(ParseValue(ra)) * static_cast<long double>(ParseValue(s));
    if (product == 0)
        return std::string();
    return FormatGeneral(product / 1000.0L);
}

std::string_view HeadingUnit(std::string_view heading)
{
    struct TUnit {
        std::string_view Heading, Unit;
    };
    static constexpr TUnit Units[] = {
        {"Vh", "V"},       {"Va", "V"},      {"Vg2", "V"},     {"Vg1", "V"},     {"VaMax", "V"},
        {"Vg2Max", "V"},   {"VhkMax", "V"},  {"RMSin", "V"},   {"Ih", "A"},      {"Ia", "mA"},
        {"Ig2", "mA"},     {"IkMax", "mA"},  {"IRect", "mA"},  {"PaMax", "W"},   {"Pg2Max", "W"},
        {"Pout", "W"},     {"Cgk", "pF"},    {"Cak", "pF"},    {"Cga", "pF"},    {"Cout", "uF"},
        {"Ra", "ohm"},     {"Rk", "ohm"},    {"Zout", "ohm"},  {"RSer", "ohm"},  {"S", "mA/V"},
        {"THD", "%"},
    };
    // An exact, case-sensitive match in table order, so "va" finds nothing. The view points at the
    // static table's literals, so it stays valid.
    for (const auto& u : Units)
        if (u.Heading == heading)
            return u.Unit;
    return {};
}

std::string HeadingUnitTip(std::string_view heading)
{
    const std::string_view unit = HeadingUnit(heading);
    // "Ia" gives "Ia in mA".
    return unit.empty() ? std::string() : std::string(heading) + " in " + std::string(unit);
}

} // namespace datapack
