// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/Suggest.h"

#include "tubeview/core/TubedataCore.h"

#include "datapack/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace tubeview {

namespace {

// The endings the naming rules give a type's versions and grades, with what
// they mean; American ones follow the element count (a digit), Soviet grades
// the envelope letter.
struct TSuffixToken {
    std::string_view Text;
    std::string_view Meaning;
    bool Soviet;
};

constexpr TSuffixToken SuffixTokens[] = {
    {"GT", "glass tubular", false}, {"W", "ruggedised", false},     {"G", "glass", false},
    {"A", "revised", false},        {"B", "revised", false},        {"C", "revised", false},
    {"Y", "low-loss base", false},  {"EV", "long-life, ruggedised grade", true},
    {"E", "long-life grade", true}, {"V", "ruggedised grade", true}, {"I", "pulse grade", true},
    {"K", "vibration-proof grade", true},
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Splits suffix into tokens of one family, longest first at each step;
// their meanings joined, or nothing when it does not split.
std::optional<std::string> SuffixMeaning(std::string_view suffix, bool soviet)
{
    std::vector<std::string_view> meanings;
    while (!suffix.empty()) {
        const TSuffixToken* found = nullptr;
        for (const auto& token : SuffixTokens)
            if (token.Soviet == soviet && suffix.substr(0, token.Text.size()) == token.Text &&
                (!found || token.Text.size() > found->Text.size()))
                found = &token;
        if (!found)
            return std::nullopt;
        if (std::find(meanings.begin(), meanings.end(), found->Meaning) == meanings.end())
            meanings.push_back(found->Meaning);
        suffix.remove_prefix(found->Text.size());
    }
    std::string text;
    for (const auto m : meanings)
        text += (text.empty() ? "" : ", ") + std::string(m);
    return text;
}

bool SovietStem(std::string_view stem)
{
    // 6N2P, 6P3S, 1Zh24B: digits, letters, digits, the envelope letter.
    const std::size_t n = stem.size();
    return n >= 3 && (stem[n - 1] == 'P' || stem[n - 1] == 'S' || stem[n - 1] == 'B') && IsDigit(stem[n - 2]) &&
           IsDigit(stem[0]);
}

struct TKeyed {
    std::vector<std::string> Texts; // every designator, display order
    std::vector<std::string> Keys;
};

TKeyed AllKeyed(TTubedataCore& core)
{
    TKeyed all;
    all.Texts = core.FilterByText("").All();
    all.Keys.reserve(all.Texts.size());
    for (const auto& text : all.Texts)
        all.Keys.push_back(datapack::SearchKey(text));
    return all;
}

// Whether b is a with one character moved elsewhere (E34L, EL34): a slip
// that keeps every character typed, so it ranks before a changed one.
bool OneMove(std::string_view a, std::string_view b)
{
    if (a.size() != b.size() || a == b)
        return false;
    for (std::size_t from = 0; from < a.size(); ++from) {
        std::string rest(a);
        const char c = rest[from];
        rest.erase(from, 1);
        for (std::size_t to = 0; to <= rest.size(); ++to) {
            std::string moved = rest;
            moved.insert(to, 1, c);
            if (moved == b)
                return true;
        }
    }
    return false;
}

} // namespace

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // Three rows of the table suffice for the exchange of neighbours.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    std::iota(last.begin(), last.end(), std::size_t(0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(last);
        last.swap(row);
    }
    return last[b.size()];
}

std::optional<std::string> ResolveDesignator(TTubedataCore& core, std::string_view typed)
{
    const std::string key = datapack::SearchKey(typed);
    if (key.empty())
        return std::nullopt;
    std::optional<std::string> byKey;
    for (auto& text : core.FilterByPrefix(key)) {
        if (text == typed)
            return text;
        if (!byKey && datapack::SearchKey(text) == key)
            byKey = std::move(text);
    }
    return byKey;
}

std::vector<TSuggestion> SuggestNames(TTubedataCore& core, std::string_view typed, std::size_t most)
{
    std::vector<TSuggestion> out;
    const std::string key = datapack::SearchKey(typed);
    if (key.empty() || most == 0)
        return out;
    const TKeyed all = AllKeyed(core);
    auto listed = [&](const std::string& text) {
        return std::any_of(out.begin(), out.end(), [&](const TSuggestion& s) { return s.Designator == text; });
    };
    auto add = [&](const std::string& text, std::string reason) {
        if (out.size() < most && text != typed && !listed(text))
            out.push_back({text, std::move(reason)});
    };

    // The name without a suffix the rules know, the shortest suffix first.
    for (std::size_t cut = key.size() - 1; cut >= 2 && cut + 4 >= key.size(); --cut) {
        const std::string_view stem(key.data(), cut), suffix(key.data() + cut, key.size() - cut);
        std::optional<std::string> meaning;
        if (IsDigit(stem.back()))
            meaning = SuffixMeaning(suffix, false);
        if (!meaning && SovietStem(stem))
            meaning = SuffixMeaning(suffix, true);
        if (!meaning)
            continue;
        for (std::size_t r = 0; r < all.Keys.size(); ++r)
            if (all.Keys[r] == stem)
                add(all.Texts[r], std::string(suffix) + ": " + *meaning);
    }

    // The two searches for a shorter name below look at the key of a part
    // of typed at every cut: keyed[i] is how much of key the first i
    // characters of typed make, so each part's key is a piece of key, and
    // only pieces no longer than the longest designator's key are looked
    // up, each length once. A pasted page of text costs one pass.
    std::vector<std::size_t> keyed(typed.size() + 1, 0);
    for (std::size_t i = 0; i < typed.size(); ++i)
        keyed[i + 1] = keyed[i] + (datapack::IsKeyChar(datapack::UpperAscii(typed[i])) ? 1 : 0);
    std::size_t longest = 0;
    for (const auto& k : all.Keys)
        longest = std::max(longest, k.size());
    const std::size_t firstDigit = std::find_if(key.begin(), key.end(), IsDigit) - key.begin();
    auto rowOf = [&](std::string_view piece) -> std::optional<std::size_t> {
        const auto row = std::find(all.Keys.begin(), all.Keys.end(), piece);
        if (row == all.Keys.end())
            return std::nullopt;
        return std::size_t(row - all.Keys.begin());
    };

    // Then the longest name it begins with, cut where the typed text
    // changes between letters and digits or has a separator (6AN8P,
    // ECL82PentodeSect, 6C33C(2 cath)): a section, a maker's mark or a
    // model's note after the type's name.
    for (std::size_t cut = typed.size(), tried = key.size(); cut-- > 1;) {
        const unsigned char c = static_cast<unsigned char>(typed[cut]), b = static_cast<unsigned char>(typed[cut - 1]);
        const bool boundary = !std::isalnum(c) || (std::isalnum(b) && bool(std::isdigit(b)) != bool(std::isdigit(c)));
        const std::size_t length = keyed[cut];
        if (!boundary || length >= tried || length > longest)
            continue;
        tried = length;
        if (length < 2 || firstDigit >= length)
            continue;
        if (const auto row = rowOf(std::string_view(key).substr(0, length))) {
            add(all.Texts[*row], "a shorter name");
            break;
        }
    }

    // Or the name after a maker's or family's word (RCA-6146B, Nuvistor
    // 7587); a word with digits is the type's own name (QQE03-10).
    for (std::size_t cut = 1, tried = std::string::npos; cut + 1 < typed.size(); ++cut) {
        if (IsDigit(typed[cut - 1]))
            break;
        if (std::isalnum(static_cast<unsigned char>(typed[cut])) || typed[cut] == '(')
            continue;
        const std::size_t from = keyed[cut + 1];
        if (from == tried)
            continue;
        tried = from;
        const std::size_t length = key.size() - from;
        if (length < 2 || length > longest)
            continue;
        if (const auto row = rowOf(std::string_view(key).substr(from))) {
            add(all.Texts[*row], "a shorter name");
            break;
        }
    }

    // Then the names it begins and the names a slip of the hand away,
    // nearest first; a longer name counts as one slip.
    const std::size_t reach = key.size() <= 3 ? 1 : 2;
    struct TNear {
        std::size_t Distance, Kind, LengthGap, Row; // Kind: 0 a moved character, 1 a longer name, 2 a slip
        bool Longer;
    };
    std::vector<TNear> near;
    for (std::size_t r = 0; r < all.Keys.size(); ++r) {
        const std::string& k = all.Keys[r];
        const std::size_t gap = k.size() > key.size() ? k.size() - key.size() : key.size() - k.size();
        if (k.size() > key.size() && k.compare(0, key.size(), key) == 0) {
            near.push_back({1, 1, gap, r, true});
            continue;
        }
        if (gap > reach)
            continue;
        const std::size_t d = EditDistance(key, k);
        if (d == 2 && OneMove(key, k))
            near.push_back({1, 0, gap, r, false});
        else if (d <= reach)
            near.push_back({d, 2, gap, r, false});
    }
    std::stable_sort(near.begin(), near.end(), [](const TNear& a, const TNear& b) {
        if (a.Distance != b.Distance)
            return a.Distance < b.Distance;
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.LengthGap < b.LengthGap;
    });
    for (const auto& n : near)
        add(all.Texts[n.Row], n.Longer ? "a longer name" : "nearest name");
    return out;
}

std::string SuggestionList(const std::vector<TSuggestion>& suggestions)
{
    std::string text;
    for (const auto& s : suggestions) {
        text += (text.empty() ? "" : ", ") + s.Designator;
        if (s.Reason.find(':') != std::string::npos)
            text += " (" + s.Reason + ")";
    }
    return text;
}

std::string NameForMessage(std::string_view typed)
{
    constexpr std::size_t Most = 40;
    if (typed.size() <= Most)
        return std::string(typed);
    std::size_t cut = Most;
    while (cut > 0 && (static_cast<unsigned char>(typed[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(typed.substr(0, cut)) + "... (" + std::to_string(typed.size()) + " characters)";
}

std::vector<std::string> NearestNames(const std::vector<std::string>& names, std::string_view typed, std::size_t most)
{
    const std::string want = datapack::UpperAscii(std::string(typed));
    std::vector<std::pair<std::size_t, std::size_t>> ranked; // distance, index
    for (std::size_t i = 0; i < names.size(); ++i)
        ranked.emplace_back(EditDistance(want, datapack::UpperAscii(names[i])), i);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& [d, i] : ranked) {
        if (out.size() == most)
            break;
        if (std::find(out.begin(), out.end(), names[i]) == out.end())
            out.push_back(names[i]);
    }
    return out;
}

} // namespace tubeview
