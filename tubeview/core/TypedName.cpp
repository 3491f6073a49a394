// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/TypedName.h"

#include "datapack/TextHelpers.h"

#include <array>
#include <unordered_set>

namespace tubeview {

namespace {

// The Cyrillic letter of a two-byte UTF-8 sequence at text[i], as its
// offset from U+0400; -1 for anything else.
int CyrillicAt(std::string_view text, std::size_t i)
{
    if (i + 1 >= text.size())
        return -1;
    const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
    if ((lead != 0xD0 && lead != 0xD1) || (next & 0xC0) != 0x80)
        return -1;
    const int code = ((lead & 0x1F) << 6) | (next & 0x3F);
    return code >= 0x400 && code <= 0x45F ? code - 0x400 : -1;
}

// The importer's table: the letters that look like Latin ones, as the
// tester's table spells Soviet types (6H13C for 6N13S).
char LookAlike(int letter)
{
    constexpr std::string_view upper = "\xD0\x90\xD0\x92\xD0\x95\xD0\x9A\xD0\x9C\xD0\x9D\xD0\x9E\xD0\xA0\xD0\xA1\xD0\xA2\xD0\xA5";
    constexpr std::string_view upperLatin = "ABEKMHOPCTX";
    constexpr std::string_view lower = "\xD0\xB0\xD0\xB5\xD0\xBE\xD1\x80\xD1\x81\xD1\x83\xD1\x85";
    constexpr std::string_view lowerLatin = "aeopcyx";
    for (std::size_t i = 0; i < upperLatin.size(); ++i)
        if (CyrillicAt(upper, 2 * i) == letter)
            return upperLatin[i];
    for (std::size_t i = 0; i < lowerLatin.size(); ++i)
        if (CyrillicAt(lower, 2 * i) == letter)
            return lowerLatin[i];
    return 0;
}

// The transliteration the pack's Soviet names use (6N2P, 6Zh1P, 5Ts4S,
// GU-50), for the capital letters А to Я; Ё and the small letters map onto
// them.
constexpr std::array<std::string_view, 32> Transliteration = {
    "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "I", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "", "Y", "", "E", "Yu", "Ya"};

std::string_view Transliterate(int letter)
{
    if (letter == 0x01 || letter == 0x51) // Ё, ё
        return "E";
    if (letter >= 0x10 && letter < 0x30)
        return Transliteration[std::size_t(letter - 0x10)];
    if (letter >= 0x30 && letter < 0x50)
        return Transliteration[std::size_t(letter - 0x30)];
    if (letter == 0x06 || letter == 0x56) // the Ukrainian and Belarusian I
        return "I";
    return {};
}

} // namespace

bool HasCyrillic(std::string_view typed)
{
    for (std::size_t i = 0; i < typed.size(); ++i)
        if (CyrillicAt(typed, i) >= 0)
            return true;
    return false;
}

std::vector<std::string> LatinReadings(std::string_view typed)
{
    if (!HasCyrillic(typed))
        return {std::string(typed)};
    std::string alike, spelt;
    bool allAlike = true;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const int letter = CyrillicAt(typed, i);
        if (letter < 0) {
            alike.push_back(typed[i]);
            spelt.push_back(typed[i]);
            continue;
        }
        ++i; // the second byte of the letter
        const char latin = LookAlike(letter);
        allAlike = allAlike && latin != 0;
        if (latin != 0)
            alike.push_back(latin);
        // Small letters keep their case for the display texts (6Zh1P).
        std::string letters(Transliterate(letter));
        if (letter >= 0x30 && !letters.empty())
            letters[0] = char(letters[0] - 'A' + 'a');
        spelt += letters;
    }
    std::vector<std::string> readings;
    if (allAlike)
        readings.push_back(alike);
    if (!allAlike || datapack::SearchKey(spelt) != datapack::SearchKey(alike))
        readings.push_back(spelt);
    return readings;
}

std::vector<std::string> FindTyped(TTubedataCore& core, std::string_view typed)
{
    std::vector<std::string> found;
    std::unordered_set<std::string> seen;
    for (const auto& reading : LatinReadings(typed))
        for (auto& text : core.FilterByPrefix(datapack::SearchKey(reading)))
            if (seen.insert(text).second)
                found.push_back(std::move(text));
    return found;
}

TFilterHits FilterTyped(TTubedataCore& core, std::string_view typed)
{
    const auto readings = LatinReadings(typed);
    if (readings.size() == 1)
        return core.FilterByText(datapack::SearchKey(readings.front()));
    std::vector<TFilterHits> each;
    for (const auto& reading : readings)
        each.push_back(core.FilterByText(datapack::SearchKey(reading)));
    // A designator that begins with one reading's key is listed there, not
    // again further in under another's.
    TFilterHits hits;
    std::unordered_set<std::string> seen;
    for (auto& h : each)
        for (auto& text : h.Beginning)
            if (seen.insert(text).second)
                hits.Beginning.push_back(std::move(text));
    for (auto& h : each)
        for (auto& text : h.Containing)
            if (seen.insert(text).second)
                hits.Containing.push_back(std::move(text));
    return hits;
}

std::optional<std::string> ResolveTyped(TTubedataCore& core, std::string_view typed)
{
    for (const auto& reading : LatinReadings(typed))
        if (auto found = ResolveDesignator(core, reading))
            return found;
    return std::nullopt;
}

std::vector<TSuggestion> SuggestTyped(TTubedataCore& core, std::string_view typed, std::size_t most)
{
    // The first reading that suggests anything: the look-alike one, which
    // the user's keyboard most likely gave, before the transliteration.
    for (const auto& reading : LatinReadings(typed))
        if (auto suggestions = SuggestNames(core, reading, most); !suggestions.empty())
            return suggestions;
    return {};
}

} // namespace tubeview
