// SPDX-License-Identifier: GPL-3.0-or-later
#include "TubedataCore.h"

#include "datapack/PackError.h"
#include "datapack/TextHelpers.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace tubeview {

using datapack::EPackError;

namespace {

// Hyphen and apostrophe, which the first pass of CompareCaptions skips.
bool IsWordJoiner(char c)
{
    return c == '-' || c == '\'';
}

// Punctuation and spaces first, then digits, then letters (either case),
// then anything outside ASCII.
int Weight(char ch)
{
    // Case is folded before weighing. For example, '-' weighs 45, '5' weighs 205, both 'b' and 'B'
    // weigh 301, and the byte 0xC3 weighs 595, so punctuation sorts before digits, digits before
    // letters, and letters before non-ASCII bytes.
    const auto c = static_cast<unsigned char>(datapack::LowerAscii(ch));
    if (c >= '0' && c <= '9')
        return 200 + (c - '0');
    if (c >= 'a' && c <= 'z')
        return 300 + (c - 'a');
    if (c >= 128)
        return 400 + c;
    return c;
}

// Gives -1, 0 or 1. When one text runs out, the one that ended first sorts first: "EL3" against
// "EL34" gives -1. With skipJoiners, trailing joiners are passed over before the end test, so
// "6N2-" and "6N2" compare equal.
int CompareWeights(std::string_view a, std::string_view b, bool skipJoiners)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        if (skipJoiners) {
            while (i < a.size() && IsWordJoiner(a[i]))
                ++i;
            while (j < b.size() && IsWordJoiner(b[j]))
                ++j;
        }
        if (i == a.size() || j == b.size())
            return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
        const int x = Weight(a[i++]), y = Weight(b[j++]);
        if (x != y)
            return x < y ? -1 : 1;
    }
}

// Keeps a list in caption order as rows come: a row goes after the rows
// that compare equal to it, so equal captions stay in table order.
template <typename T, typename Caption>
void InsertSorted(std::vector<T>& list, T row, Caption caption)
{
    // upper_bound puts the new row after every row whose caption compares equal to it.
    const auto at = std::upper_bound(list.begin(), list.end(), row, [&](const T& x, const T& y) {
        return CompareCaptions(caption(x), caption(y)) < 0;
    });
    list.insert(at, std::move(row));
}

void StartList(TValueList& out, std::vector<std::string> headings)
{
    // One ColumnUsed flag per heading, all false until some row fills a cell in that column.
    out.Headings = std::move(headings);
    out.Rows.clear();
    out.ColumnUsed.assign(out.Headings.size(), false);
}

} // namespace

std::string CategoryText(std::uint8_t kind)
{
    // The kind byte of a substitute row. Kinds 0 and 1 also choose which substitutes' sheets
    // FillSheets adds.
    switch (kind) {
    case 0:
        return "Identical or close";
    case 1:
        return "Different ratings or performance";
    case 2:
        return "Different pinout";
    case 3:
        return "Different heater voltage";
    default:
        return "Other difference";
    }
}

std::string PinLine(int slot, const std::string& function)
{
    // The line starts with a space, and the label comes from the slot number.
    return " " + datapack::PinLabel(slot) + " = " + function;
}

int CompareCaptions(std::string_view a, std::string_view b)
{
    // Three passes. The first ignores joiners. The second counts them, so "6SN7-GT" sorts before
    // "6SN7GT" because '-' (45) weighs less than 'g' (306). The last breaks case-only ties, with
    // lower case first: "a" before "A".
    if (const int r = CompareWeights(a, b, true))
        return r;
    if (const int r = CompareWeights(a, b, false))
        return r;
    // Now the texts differ at most in the case of letters.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return (a[i] >= 'a' && a[i] <= 'z') ? -1 : 1;
    return 0;
}

// ---- TTubedataCore -------------------------------------------------------

TTubedataCore::TTubedataCore(const datapack::TDatabase& db, TLookup lookup) : Db(db), Mode(lookup)
{
    // One root list for each 7-bit character. BuildStringTree files a root under its character
    // masked to 7 bits, and FindDesString rejects a first byte of 128 or more.
    Roots.resize(128);
}

std::vector<std::string> TFilterHits::All() const
{
    std::vector<std::string> all;
    // Beginning rows come first, then Containing rows, each in the order found.
    all.reserve(Beginning.size() + Containing.size());
    all.insert(all.end(), Beginning.begin(), Beginning.end());
    all.insert(all.end(), Containing.begin(), Containing.end());
    return all;
}

void TTubedataCore::BuildIndexes()
{
    // Each builder returns at once once its flag is set, and the searches call the builders they
    // need on first use. Calling this only does all the work up front.
    BuildRowTexts();
    BuildKeyText();
    BuildStringTree();
    BuildKeyIndexes();
    BuildBasingIndex();
}

void TTubedataCore::BuildRowTexts()
{
    // If DesignatorText throws, the flag stays false and the next call starts again.
    if (HaveRowTexts)
        return;
    const auto& des = Db.Designators();
    RowTexts.resize(std::size_t(des.Count));
    RowKeys.resize(std::size_t(des.Count));
    // RowTexts and RowKeys are parallel, indexed by designator row.
    for (std::int32_t r = 0; r < des.Count; ++r) {
        RowTexts[std::size_t(r)] = des.DesignatorText(r);
        RowKeys[std::size_t(r)] = datapack::SearchKey(RowTexts[std::size_t(r)]);
    }
    HaveRowTexts = true;
}

// All keys are joined into one string, each followed by '\n'. KeyStarts[r] is where row r's key
// begins, and one more entry holds the total length. Keys "EL34" and "6V6" give "EL34\n6V6\n" with
// starts 0, 5 and 9.
void TTubedataCore::BuildKeyText()
{
    if (HaveKeyText)
        return;
    BuildRowTexts();
    std::size_t size = 0;
    for (const auto& key : RowKeys)
        size += key.size() + 1;
    KeyText.clear();
    KeyText.reserve(size);
    KeyStarts.clear();
    KeyStarts.reserve(RowKeys.size() + 1);
    for (const auto& key : RowKeys) {
        KeyStarts.push_back(KeyText.size());
        KeyText += key;
        KeyText += '\n';
    }
    KeyStarts.push_back(KeyText.size());
    HaveKeyText = true;
}

void TTubedataCore::BuildStringTree()
{
    if (HaveStringTree)
        return;
    // An entry's text is its parent's text plus its character; a root's text
    // is its character alone (see TStringTab::ExpandInto).
    const auto& tab = Db.DesignatorStrings;
    // min guards a RootCount larger than the table.
    const std::int32_t roots = std::min(tab.RootCount, tab.Count);
    for (auto& r : Roots)
        r.clear();
    Children.clear();
    Children.reserve(std::size_t(std::max(0, tab.Count - roots)));
    for (std::int32_t i = 0; i < tab.Count; ++i) {
        const auto& e = tab.Items[std::size_t(i)];
        // The first RootCount entries are roots, filed by their character; all later entries are
        // children, which FindDesString finds by equal_range on (parent, character).
        if (i < roots)
            Roots[e.Ch & 127u].push_back(i);
        else
            Children.push_back({e.Parent, e.Ch, i});
    }
    // Entries come in ascending order, so a stable placement by parent (a
    // counting sort) and then by character inside each parent's short run
    // gives the (parent, character, entry) order without a full sort.
    const auto byAll = [](const TChild& x, const TChild& y) {
        return std::tie(x.Parent, x.Ch, x.Entry) < std::tie(y.Parent, y.Ch, y.Entry);
    };
    const bool parentsInTable = std::all_of(Children.begin(), Children.end(), [&](const TChild& c) {
        return c.Parent >= 0 && c.Parent < tab.Count;
    });
    // A counting sort. start[p + 1] first counts the children of parent p, and partial_sum turns
    // the counts into offsets: counts 0, 2, 0, 1 for parents 0 to 2 become starts 0, 2, 2, 3.
    // Placing the children in their existing order keeps entry order within each parent.
    if (parentsInTable) {
        std::vector<std::int32_t> start(std::size_t(tab.Count) + 1, 0);
        for (const auto& c : Children)
            ++start[std::size_t(c.Parent) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<TChild> placed(Children.size());
        for (const auto& c : Children)
            placed[std::size_t(start[std::size_t(c.Parent)]++)] = c;
        Children.swap(placed);
        // Each parent's run is sorted by character only; the stable sort keeps entries in
        // ascending order among equal characters.
        for (auto run = Children.begin(); run != Children.end();) {
            const auto end = std::find_if(run, Children.end(), [&](const TChild& c) { return c.Parent != run->Parent; });
            if (!std::is_sorted(run, end, byAll))
                std::stable_sort(run, end, [](const TChild& x, const TChild& y) { return x.Ch < y.Ch; });
            run = end;
        }
    } else {
        // A parent outside the table would index start out of range, so those children get a full
        // sort instead.
        std::sort(Children.begin(), Children.end(), byAll);
    }
    HaveStringTree = true;
}

void TTubedataCore::BuildKeyIndexes()
{
    // Each index is a list of (key, row) pairs sorted on both parts, so the equal range of a key
    // lists its rows in ascending row order.
    if (HaveKeyIndexes)
        return;
    // The tables are mostly written in key order already: a sorted list is
    // left as it is.
    auto finish = [](TKeyIndex& index) {
        if (!std::is_sorted(index.begin(), index.end()))
            std::sort(index.begin(), index.end());
    };

    // Both sides of each substitute row: the first keys (in key order as
    // written) and the second keys, each sorted, then merged.
    const auto& subs = Db.Substitutes().Items;
    TKeyIndex firsts, seconds;
    firsts.reserve(subs.size());
    seconds.reserve(subs.size());
    for (std::size_t i = 0; i < subs.size(); ++i) {
        firsts.emplace_back(subs[i].First, std::int32_t(i));
        // If a row naming the same key on both sides were listed twice, a visit would see that row
        // twice.
        if (subs[i].Second != subs[i].First) // a row that names the key twice is still one row
            seconds.emplace_back(subs[i].Second, std::int32_t(i));
    }
    finish(firsts);
    finish(seconds);
    SubsByKey.clear();
    SubsByKey.resize(firsts.size() + seconds.size());
    // Both inputs are sorted, so the merge is sorted too; a row with two keys appears once under
    // each.
    std::merge(firsts.begin(), firsts.end(), seconds.begin(), seconds.end(), SubsByKey.begin());

    // Cell 0 of a rating or short-data row holds the designator key.
    auto byFirstCell = [&](const auto& rows, TKeyIndex& index) {
        index.clear();
        index.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            index.emplace_back(rows[i][0], std::int32_t(i));
        finish(index);
    };
    byFirstCell(Db.Ratings().Rows, RatingsByKey);
    byFirstCell(Db.ShortData().Rows, ShortByKey);

    SheetsByKey.clear();
    const auto& sheets = Db.Sheets().Items;
    SheetsByKey.reserve(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i)
        SheetsByKey.emplace_back(sheets[i].DesString, std::int32_t(i));
    finish(SheetsByKey);
    HaveKeyIndexes = true;
}

// RowsByBasingName is sorted by basing name. Distinct basings that share a name fall into one
// list, and rows without a basing sort first under the empty name.
void TTubedataCore::BuildBasingIndex()
{
    if (HaveBasingIndex)
        return;
    BuildRowTexts();
    const auto& des = Db.Designators();
    const auto& basings = Db.Basings();
    std::vector<std::string> names(std::size_t(basings.Count));
    for (std::int32_t b = 0; b < basings.Count; ++b)
        names[std::size_t(b)] = basings.Name(b);

    // The names the rows use (a row without basing has the empty name), each
    // once and sorted; then every row goes to its name's list, in row order.
    const std::size_t none = names.size(); // the slot of the empty name
    std::vector<std::uint8_t> used(names.size() + 1, 0);
    for (std::int32_t r = 0; r < des.Count; ++r) {
        const std::uint16_t b = des.Items[std::size_t(r)].Basing;
        if (b == std::uint32_t(des.NoBasing))
            used[none] = 1;
        else {
            (void)names.at(b); // a basing the table lacks fails as it always did
            used[b] = 1;
        }
    }
    std::vector<std::size_t> order;
    for (std::size_t b = 0; b < used.size(); ++b)
        if (used[b])
            order.push_back(b);
    const auto nameOf = [&](std::size_t b) -> const std::string& {
        static const std::string empty;
        return b == none ? empty : names[b];
    };
    // The slot for no basing takes part in the sort under the empty name.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return nameOf(x) < nameOf(y); });

    RowsByBasingName.clear();
    std::vector<std::int32_t> slot(used.size(), -1);
    for (const std::size_t b : order) {
        // Slots in name order that share a name share one entry; slot maps each basing number to
        // its entry.
        if (RowsByBasingName.empty() || RowsByBasingName.back().first != nameOf(b))
            RowsByBasingName.push_back({nameOf(b), {}});
        slot[b] = std::int32_t(RowsByBasingName.size()) - 1;
    }
    // Rows are walked in ascending order, so each list is in row order.
    for (std::int32_t r = 0; r < des.Count; ++r) {
        const std::uint16_t b = des.Items[std::size_t(r)].Basing;
        const std::size_t at = b == std::uint32_t(des.NoBasing) ? none : b;
        RowsByBasingName[std::size_t(slot[at])].second.push_back(r);
    }
    HaveBasingIndex = true;
}

// ---- Searches --------------------------------------------------------------

std::vector<std::string> TTubedataCore::FilterByPrefix(std::string_view prefix)
{
    // Both paths return display texts in row order, and an empty prefix matches every row. The
    // scan path expands every row again on each call.
    std::vector<std::string> hits;
    const auto& des = Db.Designators();
    if (Mode == TLookup::Scan) {
        for (std::int32_t r = 0; r < des.Count; ++r) {
            std::string text = des.DesignatorText(r);
            const std::string key = datapack::SearchKey(text);
            if (key.size() >= prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix)
                hits.push_back(std::move(text));
        }
        return hits;
    }
    BuildRowTexts();
    for (std::size_t r = 0; r < RowKeys.size(); ++r) {
        const std::string& key = RowKeys[r];
        if (key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
            hits.push_back(RowTexts[r]);
    }
    return hits;
}

TFilterHits TTubedataCore::FilterByText(std::string_view key)
{
    TFilterHits hits;
    // An empty key lists every row as a beginning hit.
    if (key.empty()) {
        hits.Beginning = FilterByPrefix(key);
        return hits;
    }
    // No row key can contain a character that is not a key character, so such a key finds nothing.
    if (!std::all_of(key.begin(), key.end(), datapack::IsKeyChar))
        return hits;
    if (Mode == TLookup::Scan) {
        const auto& des = Db.Designators();
        for (std::int32_t r = 0; r < des.Count; ++r) {
            std::string text = des.DesignatorText(r);
            const std::string rowKey = datapack::SearchKey(text);
            const auto at = rowKey.find(key);
            if (at == 0)
                hits.Beginning.push_back(std::move(text));
            else if (at != std::string::npos)
                hits.Containing.push_back(std::move(text));
        }
        return hits;
    }
    BuildKeyText();
    // Hits come in ascending position, so rows in display order; the first
    // hit in a row decides its group, and the search goes on at the next row.
    std::vector<std::int32_t> beginning, containing;
    const std::string_view all(KeyText);
    std::size_t row = 0;
    // With KeyText "EL34\n6V6\n" and key "V6": the hit at 6 falls before start 9, so it is in row
    // 1. 6 is not start 5, so the row goes to containing. The search resumes at 9 and finds
    // nothing, so each row is listed once.
    for (std::size_t at = all.find(key); at != std::string_view::npos;) {
        // Hits come in ascending order, so upper_bound only needs to search from the current row
        // onward.
        row = std::size_t(std::upper_bound(KeyStarts.begin() + std::ptrdiff_t(row), KeyStarts.end(), at) -
                          KeyStarts.begin()) - 1;
        (at == KeyStarts[row] ? beginning : containing).push_back(std::int32_t(row));
        at = all.find(key, KeyStarts[row + 1]);
    }
    hits.Beginning.reserve(beginning.size());
    for (const auto r : beginning)
        hits.Beginning.push_back(RowTexts[std::size_t(r)]);
    hits.Containing.reserve(containing.size());
    for (const auto r : containing)
        hits.Containing.push_back(RowTexts[std::size_t(r)]);
    return hits;
}

// An exact, case-sensitive match of the basing name. On the indexed path, an empty name lists the
// rows without a basing.
std::vector<std::string> TTubedataCore::PinoutSearch(std::string_view basingName)
{
    std::vector<std::string> hits;
    const auto& des = Db.Designators();
    auto scan = [&] {
        for (std::int32_t r = 0; r < des.Count; ++r) {
            // In a scan, every row's text is expanded before its name is tested, so a damaged text
            // anywhere throws here.
            std::string text = des.DesignatorText(r);
            if (des.BasingName(r) == basingName)
                hits.push_back(std::move(text));
        }
        return hits;
    };
    if (Mode == TLookup::Scan)
        return scan();
    try {
        BuildBasingIndex();
    } catch (const std::exception&) {
        // A text of a damaged pack does not expand. The index meets it in
        // another order than the rows are walked (or in a basing no row
        // uses), so the scan decides what fails and with which message.
        return scan();
    }
    // A binary search, which holds because BuildBasingIndex left the names sorted.
    const auto at = std::lower_bound(RowsByBasingName.begin(), RowsByBasingName.end(), basingName,
                                     [](const auto& entry, std::string_view n) { return entry.first < n; });
    if (at != RowsByBasingName.end() && at->first == basingName)
        for (const auto r : at->second)
            hits.push_back(RowTexts[std::size_t(r)]);
    return hits;
}

// ---- Finding a designator ------------------------------------------------

bool TTubedataCore::FindDesString(const std::string& encoded, std::int32_t& index)
{
    // The scan and the empty text go to the string table's own search.
    if (Mode == TLookup::Scan || encoded.empty())
        return Db.DesignatorStrings.FindDesString(encoded, index);
    BuildStringTree();
    // Walk down the tree; duplicate spellings may branch, and the scan
    // answers with the lowest entry that spells the text.
    const auto first = static_cast<unsigned char>(encoded[0]);
    if (first >= 128)
        return false;
    // at holds every entry that spells the first i characters of encoded. Each step gathers the
    // children of all of them that carry the next character, and stops once none is left.
    std::vector<std::int32_t> at = Roots[first], next;
    for (std::size_t i = 1; i < encoded.size() && !at.empty(); ++i) {
        const auto ch = static_cast<std::uint8_t>(encoded[i]);
        next.clear();
        for (const auto parent : at) {
            auto range = std::equal_range(Children.begin(), Children.end(), TChild{parent, ch, 0},
                                          [](const TChild& x, const TChild& y) {
                                              return std::tie(x.Parent, x.Ch) < std::tie(y.Parent, y.Ch);
                                          });
            for (auto it = range.first; it != range.second; ++it)
                next.push_back(it->Entry);
        }
        at.swap(next);
    }
    if (at.empty())
        return false;
    // The lowest matching entry, the same answer the scan gives.
    index = *std::min_element(at.begin(), at.end());
    return true;
}

std::int32_t TTubedataCore::FindDesignator(const std::string& designator)
{
    const auto& des = Db.Designators();
    if (Mode == TLookup::Scan)
        return des.FindDesignator(designator);
    // The designator's key is the number of its string entry; the rows are then searched by that
    // key.
    std::int32_t s = 0;
    if (!FindDesString(datapack::EncodeDesignator(designator), s))
        throw EPackError("Unable to find string " + designator);
    // Rows are in ascending key order: the first row with the key.
    const auto at = std::lower_bound(des.Items.begin(), des.Items.begin() + des.Count, s,
                                     [](const datapack::TDesRec& row, std::int32_t key) { return row.DesString < key; });
    // Fails with EPackError when the text is not in the string table or no row has its key.
    if (at == des.Items.begin() + des.Count || at->DesString != s)
        throw EPackError("Unabled to find designator " + designator);
    return std::int32_t(at - des.Items.begin());
}

std::int32_t TTubedataCore::DesignatorKey(const std::string& designator)
{
    // The entry number of the designator's text, the key by which the ratings, short data,
    // substitutes and sheets name a tube.
    std::int32_t key = 0;
    if (!FindDesString(datapack::EncodeDesignator(designator), key))
        throw EPackError(designator + " not in string table");
    return key;
}

TPinoutData TTubedataCore::Pinout(std::int32_t row) const
{
    const auto& des = Db.Designators();
    TPinoutData p;
    p.BasingName = des.BasingName(row);
    p.HasBasing = !p.BasingName.empty();
    // Without a basing, only an empty BasingName and HasBasing false are returned.
    if (!p.HasBasing)
        return p;
    p.BaseName = des.BaseName(row);
    p.Description = des.BasingDescription(row);
    // At most PinSlots pins are read; empty pins are skipped, and each line keeps its slot number,
    // so gaps between pins stay visible.
    if (const auto* pins = des.Pins(row))
        for (std::size_t i = 0; i < pins->size() && i < std::size_t(datapack::PinSlots); ++i)
            if (!(*pins)[i].empty())
                p.PinLines.push_back(PinLine(int(i), (*pins)[i]));
    p.PinOrigin = std::string(Db.Extension.PinOrigin(row));
    return p;
}

std::optional<datapack::TMonoPicture> TTubedataCore::Picture(const std::string& name) const
{
    return Db.DecodeBitmap(name);
}

// ---- The rows of one key ----------------------------------------------------

namespace {

// The rows of one table that belong to a key: every row scanned in table
// order, or the index's run of row numbers (also in table order).
template <typename TRows, typename TMatches, typename F>
void ForKeyRows(TLookup mode, const TRows& rows, const std::vector<std::pair<std::int32_t, std::int32_t>>& index, std::int32_t key, TMatches&& matches,
                F&& visit)
{
    // Both paths visit rows in table order. The scan tests each row, while the index path takes
    // the equal range on the key alone; the index is also sorted by row within a key.
    if (mode == TLookup::Scan) {
        for (const auto& row : rows)
            if (matches(row))
                visit(row);
        return;
    }
    auto range = std::equal_range(index.begin(), index.end(), std::pair{key, 0},
                                  [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto it = range.first; it != range.second; ++it)
        visit(rows[std::size_t(it->second)]);
}

} // namespace

template <typename F>
void TTubedataCore::ForSubstituteRows(std::int32_t key, F&& visit)
{
    // Only the indexed mode needs the indexes; building them is a no-op once done.
    if (Mode != TLookup::Scan)
        BuildKeyIndexes();
    // A row that names the key on both sides is visited once either way: the scan tests it once,
    // and the index lists it once.
    ForKeyRows(Mode, Db.Substitutes().Items, SubsByKey, key,
               [key](const datapack::TSubsRec& row) { return row.First == key || row.Second == key; }, visit);
}

template <typename F>
void TTubedataCore::ForRatingRows(std::int32_t key, F&& visit)
{
    if (Mode != TLookup::Scan)
        BuildKeyIndexes();
    ForKeyRows(Mode, Db.Ratings().Rows, RatingsByKey, key, [key](const auto& row) { return row[0] == key; }, visit);
}

template <typename F>
void TTubedataCore::ForShortRows(std::int32_t key, F&& visit)
{
    if (Mode != TLookup::Scan)
        BuildKeyIndexes();
    ForKeyRows(Mode, Db.ShortData().Rows, ShortByKey, key, [key](const auto& row) { return row[0] == key; }, visit);
}

template <typename F>
void TTubedataCore::ForSheetRows(std::int32_t key, F&& visit)
{
    if (Mode != TLookup::Scan)
        BuildKeyIndexes();
    ForKeyRows(Mode, Db.Sheets().Items, SheetsByKey, key,
               [key](const datapack::TSheetRec& row) { return row.DesString == key; }, visit);
}

// ---- The tabs -----------------------------------------------------------------

std::string TTubedataCore::DataText(std::int32_t index) const
{
    // Entry 0 stands for an empty cell and is not expanded.
    return index == 0 ? std::string() : Db.DataStrings.ExpandString(index);
}

std::string TTubedataCore::DesignatorTextOfKey(std::int32_t key) const
{
    return datapack::DecodeDesignator(Db.DesignatorStrings.ExpandString(key));
}

void TTubedataCore::FillSubstitutes(std::int32_t key, std::vector<TSubstituteRow>& out)
{
    out.clear();
    ForSubstituteRows(key, [&](const datapack::TSubsRec& row) {
        // The tube on the other side of the pair. A pair naming the key on both sides lists the
        // tube itself.
        const std::int32_t other = row.First == key ? row.Second : row.First;
        InsertSorted(out, TSubstituteRow{DesignatorTextOfKey(other), CategoryText(row.Kind)},
                     [](const TSubstituteRow& r) -> const std::string& { return r.Tube; });
    });
}

// Each cell comes from row[c + 1] because cell 0 holds the key. A column is marked used once any
// row fills it, and rows are ordered by their first cell with ties in table order.
void TTubedataCore::FillRatings(std::int32_t key, TValueList& out)
{
    const auto& headings = Db.Ratings().Headings;
    StartList(out, headings);
    ForRatingRows(key, [&](const datapack::TRatings::TRow& row) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < headings.size(); ++c) {
            cells.push_back(DataText(row[c + 1]));
            if (!cells.back().empty())
                out.ColumnUsed[c] = true;
        }
        InsertSorted(out.Rows, std::move(cells), [](const std::vector<std::string>& r) -> std::string_view {
            return r.empty() ? std::string_view() : std::string_view(r.front());
        });
    });
}

// Merges all of a key's rating rows into one. Each column takes the first non-empty value in table
// order: a row with an empty Va followed by a row with Va "250" gives "250". Without rows, the
// result is empty.
std::vector<std::string> TTubedataCore::RatingCells(std::int32_t key)
{
    std::vector<std::string> cells;
    const auto& headings = Db.Ratings().Headings;
    const std::size_t count = headings.size();
    // Notes speak of their own row: only the first row's are taken.
    const int notes = datapack::FindHeading(headings, "Notes");
    bool first = true;
    ForRatingRows(key, [&](const datapack::TRatings::TRow& row) {
        cells.resize(count);
        for (std::size_t c = 0; c < count; ++c)
            if (cells[c].empty() && (first || int(c) != notes))
                cells[c] = DataText(row[c + 1]);
        first = false;
    });
    return cells;
}

// Rows stay in table order, unlike ratings, with one more column for Mu worked out from the row's
// Ra and S texts. A missing Ra or S heading throws only once a row exists.
void TTubedataCore::FillShortData(std::int32_t key, TValueList& out)
{
    const auto& headings = Db.ShortData().Headings;
    auto all = headings;
    all.emplace_back(MuHeading);
    StartList(out, std::move(all));
    const std::size_t mu = headings.size();
    ForShortRows(key, [&](const datapack::TShort::TRow& row) {
        out.Rows.emplace_back();
        auto& cells = out.Rows.back();
        for (std::size_t c = 0; c < mu; ++c) {
            cells.push_back(DataText(row[c + 1]));
            if (!cells.back().empty())
                out.ColumnUsed[c] = true;
        }
        const int ra = datapack::FindHeading(headings, "Ra");
        if (ra < 0)
            throw EPackError("Column Ra not found");
        const std::string raText = DataText(row[std::size_t(ra) + 1]);
        const int s = datapack::FindHeading(headings, "S");
        if (s < 0)
            throw EPackError("Column S not found");
        cells.push_back(datapack::MuText(raText, DataText(row[std::size_t(s) + 1])));
        if (!cells.back().empty())
            out.ColumnUsed[mu] = true;
    });
}

// Appends to out; the caller clears it.
void TTubedataCore::AddSheetRows(const char* relation, std::int32_t key, std::vector<TSheetRow>& out)
{
    ForSheetRows(key, [&](const datapack::TSheetRec& sheet) {
        out.push_back({relation, DesignatorTextOfKey(sheet.DesString),
                       Db.Sites().SiteName(static_cast<std::uint8_t>(sheet.Site)),
                       Db.MiscStrings.ExpandString(sheet.FormatStr), Db.MiscStrings.ExpandString(sheet.UrlStr)});
    });
}

void TTubedataCore::AddSubstituteSheets(const char* relation, std::uint8_t kind, std::int32_t key,
                                        std::vector<TSheetRow>& out)
{
    // Collected first: the sheet lookups use the same indexes.
    std::vector<datapack::TSubsRec> pairs;
    ForSubstituteRows(key, [&](const datapack::TSubsRec& row) { pairs.push_back(row); });
    // Only pairs of the given kind count, and the sheets are those of the pair's other tube.
    for (const auto& row : pairs) {
        if (row.First == key && row.Kind == kind)
            AddSheetRows(relation, row.Second, out);
        if (row.Second == key && row.Kind == kind)
            AddSheetRows(relation, row.First, out);
    }
}

void TTubedataCore::FillSheets(std::int32_t key, std::vector<TSheetRow>& out)
{
    // The tube's own sheets come first, then those of kind 0 substitutes, then those of kind 1.
    out.clear();
    AddSheetRows(ThisTubeRelation, key, out);
    AddSubstituteSheets(SubstituteRelation, 0, key, out);
    AddSubstituteSheets(DifferentRatingRelation, 1, key, out);
}

TDesignatorData TTubedataCore::Show(const std::string& designator)
{
    TDesignatorData d;
    d.Designator = designator;
    // Throws before anything is filled when the designator is not in the pack; the string lookup
    // runs again for the key.
    const std::int32_t row = FindDesignator(designator);
    d.Pinout = Pinout(row);
    const std::int32_t key = DesignatorKey(designator);
    FillSubstitutes(key, d.Substitutes);
    FillRatings(key, d.Ratings);
    FillShortData(key, d.ShortData);
    FillSheets(key, d.Sheets);
    return d;
}

// ---- Origins of the listed rows (the pack's extension) -------------------------

std::vector<std::string> TTubedataCore::RatingOrigins(std::int32_t key)
{
    std::vector<std::pair<std::string, std::string>> rows; // first cell, origin
    if (!Db.Extension.HasOrigins())
        return {};
    // The visit gets a reference into this table on both paths, so subtracting table.data() gives
    // the row number.
    const auto& table = Db.Ratings().Rows;
    // Sorted as FillRatings sorts its rows: by the first cell, ties in table order.
    ForRatingRows(key, [&](const datapack::TRatings::TRow& row) {
        const auto at = std::int32_t(&row - table.data());
        std::string first = Db.Ratings().Headings.empty() ? std::string() : DataText(row[1]);
        InsertSorted(rows, {std::move(first), std::string(Db.Extension.RatingOrigin(at))},
                     [](const auto& r) -> std::string_view { return r.first; });
    });
    std::vector<std::string> origins;
    for (auto& r : rows)
        origins.push_back(std::move(r.second));
    return origins;
}

std::vector<std::string> TTubedataCore::ShortDataOrigins(std::int32_t key)
{
    std::vector<std::string> origins;
    if (!Db.Extension.HasOrigins())
        return origins;
    const auto& table = Db.ShortData().Rows;
    // In table order, as FillShortData lists its rows.
    ForShortRows(key, [&](const datapack::TShort::TRow& row) {
        origins.emplace_back(Db.Extension.ShortDataOrigin(std::int32_t(&row - table.data())));
    });
    return origins;
}

} // namespace tubeview
