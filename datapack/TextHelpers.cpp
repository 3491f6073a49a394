#include "TextHelpers.h"

#include <charconv>

namespace datapack {

bool EndsWith(std::string_view text, std::string_view ending)
{
    return ending.size() <= text.size() && text.substr(text.size() - ending.size()) == ending;
}

std::string EncodeDesignator(std::string_view text)
{
    std::string result(text);
    // Each replacement leaves a code character at the end, so at most the
    // first matching ending is replaced.
    for (int i = 0; i < 8; ++i) {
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
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            key.push_back(c);
    }
    return key;
}

double ParseValue(std::string_view text)
{
    // Commas and spaces go first: a comma is always a thousands separator.
    std::string s;
    for (char c : text)
        if (c != ',' && c != ' ')
            s.push_back(c);
    std::size_t end = 0;
    while (end < s.size() && (s[end] == '+' || s[end] == '-' || s[end] == '.' || (s[end] >= '0' && s[end] <= '9')))
        ++end;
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
    if (i != s.size() || !anyDigit)
        return 0.0;
    double value = 0.0;
    // from_chars reads the point whatever the process locale says.
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

std::string PinLabel(int slot)
{
    if (slot == 0)
        return "TC1";
    if (slot == 1)
        return "TC2";
    return std::to_string(slot - 1);
}

} // namespace datapack
