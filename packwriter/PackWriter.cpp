// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/PackWriter.h"

#include "datapack/BitOrder.h"
#include "datapack/Database.h"
#include "datapack/PackExtension.h"
#include "datapack/Tables.h"
#include "datapack/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>

namespace packwriter {

using datapack::CompareText;
using datapack::TBitAppender;
using datapack::TBitOrder;

namespace {

// Bits needed to write the value (0 needs none).
unsigned BitWidth(std::uint64_t value)
{
    unsigned bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void PutUInt16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// uint16 count, then each text as uint8 length and characters.
void PutTexts(std::vector<std::uint8_t>& out, const std::vector<std::string>& texts)
{
    PutUInt16(out, std::uint32_t(texts.size()));
    for (const auto& t : texts) {
        out.push_back(std::uint8_t(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
}

void PutLines(std::vector<std::uint8_t>& out, const std::vector<std::string>& lines)
{
    PutInt32(out, std::int32_t(lines.size()));
    for (const auto& line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back('\n');
    }
}

// Texts the pack can hold: 7-bit ASCII without control characters, at
// most 255 characters.
// What a parameter stored as float32 reads back as: the shortest decimal
// naming the float32, as a double (the reader's rule).
double ShortestOfFloat32(double v)
{
    const float f = float(v);
    if (!std::isfinite(f))
        return std::nan("");
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
    double back = std::nan("");
    if (ec == std::errc())
        std::from_chars(buffer, end, back);
    return back;
}

void CheckText(const std::string& text, const std::string& what)
{
    const auto check = datapack::CheckPackText(text);
    switch (check.Fault) {
    case datapack::TTextFault::None:
        break;
    case datapack::TTextFault::TooLong:
        throw EWriteError(what + " \"" + text.substr(0, 40) + "...\" is longer than 255 characters");
    case datapack::TTextFault::NotAscii:
        throw EWriteError(what + " \"" + text + "\" holds a character outside 7-bit ASCII");
    case datapack::TTextFault::Control:
        throw EWriteError(what + " \"" + text + "\" holds the control character " + std::to_string(check.Offender));
    }
}

// One prefix-tree string table. Strings are added in the order that should
// give them ascending entry indices; new entries are appended, so a new
// chain costs 8 bits per character after its first.
class TStringTableBuilder {
public:
    // The roots of a freshly constructed table, codes 24 to 127 in order.
    TStringTableBuilder() : TStringTableBuilder(ConstructedRoots()) {}

    // The pack stores the 104 root characters itself, so their order is
    // ours to choose.
    explicit TStringTableBuilder(const std::vector<std::uint8_t>& roots)
    {
        for (auto c : roots) {
            RootOf[c] = std::int32_t(Entries.size());
            Entries.push_back({std::int32_t(Entries.size()) - 1, c});
        }
    }

    static std::vector<std::uint8_t> ConstructedRoots()
    {
        std::vector<std::uint8_t> roots;
        for (int c = datapack::TStringTab::FirstRootChar; c < 128; ++c)
            roots.push_back(std::uint8_t(c));
        return roots;
    }

    std::int32_t Add(const std::string& text)
    {
        if (text.empty())
            throw EWriteError("an empty text cannot be stored");
        const auto first = static_cast<unsigned char>(text[0]);
        if (first < datapack::TStringTab::FirstRootChar || first >= 128)
            throw EWriteError("the text \"" + text + "\" starts with a character no string table can hold");
        std::int32_t at = RootOf[first];
        for (std::size_t i = 1; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 128)
                throw EWriteError("the text \"" + text + "\" holds a character outside 7-bit ASCII");
            const std::uint64_t key = (std::uint64_t(std::uint32_t(at)) << 8) | c;
            auto found = Children.find(key);
            if (found != Children.end()) {
                at = found->second;
            } else {
                Entries.push_back({at, c});
                at = std::int32_t(Entries.size()) - 1;
                Children.emplace(key, at);
            }
        }
        return at;
    }

    // Adds every text in byte order (a stable layout) and returns the map.
    std::map<std::string, std::int32_t> AddAll(std::vector<std::string> texts)
    {
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        std::map<std::string, std::int32_t> index;
        for (const auto& t : texts)
            index.emplace(t, Add(t));
        return index;
    }

    std::vector<std::uint8_t> Section() const
    {
        std::uint32_t maxParent = 0;
        const auto roots = std::int32_t(datapack::TStringTab::ConstructedRoots);
        for (std::int32_t i = roots; i < std::int32_t(Entries.size()); ++i)
            if (Entries[std::size_t(i)].Parent != i - 1)
                maxParent = std::max(maxParent, std::uint32_t(Entries[std::size_t(i)].Parent));
        const unsigned width = BitWidth(maxParent);
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(Entries.size()));
        PutInt32(out, std::int32_t(width));
        TBitAppender bits(out, TBitOrder::Table);
        for (std::int32_t i = 0; i < std::int32_t(Entries.size()); ++i) {
            const auto& e = Entries[std::size_t(i)];
            bits.Append(e.Ch, 7);
            const bool explicitParent = i >= roots && e.Parent != i - 1;
            bits.AppendOptional(explicitParent, std::uint32_t(e.Parent), width);
        }
        return out;
    }

private:
    std::vector<datapack::TStringEntry> Entries;
    std::unordered_map<std::uint64_t, std::int32_t> Children;
    std::array<std::int32_t, 128> RootOf{};
};

// A designator whose stored form is one character is a root entry, and so
// comes before every longer one in the table. Ordering the roots by the text
// they stand for ("0", "00", "1", "10", ...) keeps those few in reading order
// among themselves.
std::vector<std::uint8_t> DesignatorRoots()
{
    auto roots = TStringTableBuilder::ConstructedRoots();
    std::stable_sort(roots.begin(), roots.end(), [](std::uint8_t a, std::uint8_t b) {
        return DesignatorLess(datapack::DecodeDesignator(std::string(1, char(a))),
                              datapack::DecodeDesignator(std::string(1, char(b))));
    });
    return roots;
}

// The sorted name lists as the reader files them, refusing names that the
// reader's comparison would fold into one.
std::vector<std::string> SortedNames(std::vector<std::string> names, const std::string& what)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (std::size_t i = 1; i < names.size(); ++i)
        if (CompareText(names[i - 1], names[i]) == 0)
            throw EWriteError(what + " \"" + names[i - 1] + "\" and \"" + names[i] + "\" differ only in letter case");
    return names;
}

int PositionOf(const std::vector<std::string>& sorted, const std::string& name)
{
    auto at = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return int(at - sorted.begin());
}

// ---- pictures ---------------------------------------------------------

// Runs of alternating colour over the row-differenced picture, starting
// with white; runs longer than 16 bits are split by an empty run.
std::vector<std::uint16_t> PictureRuns(const datapack::TMonoPicture& picture)
{
    std::vector<std::uint16_t> runs;
    std::uint8_t colour = 0;
    std::uint32_t length = 0;
    auto emit = [&](std::uint32_t n) {
        while (n > 0xFFFF) {
            runs.push_back(0xFFFF);
            runs.push_back(0);
            n -= 0xFFFF;
        }
        runs.push_back(static_cast<std::uint16_t>(n));
    };
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint8_t v = picture.Black(x, y) ^ (y > 0 ? picture.Black(x, y - 1) : 0);
            if (v != colour) {
                emit(length);
                colour = v;
                length = 0;
            }
            ++length;
        }
    }
    emit(length);
    // Unreached pixels decode as unchanged, so trailing white and empty
    // runs need not be stored.
    while (!runs.empty() && (runs.size() % 2 == 1 || runs.back() == 0))
        runs.pop_back();
    return runs;
}

struct TCode {
    std::uint32_t Code; // first bit in bit 0
    std::uint8_t Length;
};

// Huffman code lengths over the run lengths, no code longer than 25 bits.
std::map<std::uint16_t, std::uint8_t> CodeLengths(const std::map<std::uint16_t, std::uint64_t>& frequencies)
{
    std::map<std::uint16_t, std::uint8_t> lengths;
    if (frequencies.empty())
        return lengths;
    if (frequencies.size() == 1) {
        lengths[frequencies.begin()->first] = 1;
        return lengths;
    }
    std::vector<std::uint64_t> weights;
    for (const auto& [run, count] : frequencies)
        weights.push_back(count);
    for (;;) {
        struct TNode {
            std::uint64_t Weight;
            std::size_t Order; // ties go to the older node: a stable result
            int Left, Right;
        };
        std::vector<TNode> nodes;
        auto heavier = [&](int a, int b) {
            return nodes[std::size_t(a)].Weight != nodes[std::size_t(b)].Weight
                       ? nodes[std::size_t(a)].Weight > nodes[std::size_t(b)].Weight
                       : nodes[std::size_t(a)].Order > nodes[std::size_t(b)].Order;
        };
        std::priority_queue<int, std::vector<int>, decltype(heavier)> queue(heavier);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            nodes.push_back({weights[i], i, -1, -1});
            queue.push(int(i));
        }
        while (queue.size() > 1) {
            const int a = queue.top();
            queue.pop();
            const int b = queue.top();
            queue.pop();
            nodes.push_back({nodes[std::size_t(a)].Weight + nodes[std::size_t(b)].Weight, nodes.size(), a, b});
            queue.push(int(nodes.size()) - 1);
        }
        std::vector<std::uint8_t> depth(nodes.size(), 0);
        unsigned deepest = 0;
        for (int i = int(nodes.size()) - 1; i >= 0; --i) {
            const auto& n = nodes[std::size_t(i)];
            if (n.Left >= 0) {
                depth[std::size_t(n.Left)] = depth[std::size_t(n.Right)] = std::uint8_t(depth[std::size_t(i)] + 1);
            } else {
                deepest = std::max<unsigned>(deepest, depth[std::size_t(i)]);
            }
        }
        if (deepest <= unsigned(datapack::MaxCodeLength)) {
            std::size_t i = 0;
            for (const auto& entry : frequencies)
                lengths[entry.first] = depth[i++];
            return lengths;
        }
        // Too deep: flatten the rare weights and build again.
        for (auto& w : weights)
            w = w / 2 + 1;
    }
}

} // namespace

bool DesignatorLess(const std::string& a, const std::string& b)
{
    const int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
}


namespace {

// Writes one pack: first every text is checked and filed in its string
// table (the tables must be complete before any section refers to them),
// then the sections are written in the order the reader loads them.
class TPackAssembler {
public:
    explicit TPackAssembler(const TPackSource& source) : Src(source) {}

    std::vector<std::uint8_t> Assemble()
    {
        IndexDesignators();
        CollectBasingTexts();
        CollectValueTexts();
        CollectSiteTexts();

        // Written in the reader's order; the offsets are filed in the
        // header as each section is appended.
        std::vector<std::uint8_t> pack(160, 0);
        datapack::TPackHeader header{};
        auto append = [&](const std::vector<std::uint8_t>& section) {
            const auto offset = std::int32_t(pack.size());
            pack.insert(pack.end(), section.begin(), section.end());
            return offset;
        };
        // The sections that can still refuse the source, in the order
        // their checks have always run.
        const auto substitutes = SubstituteSection();
        const auto pictures = CodePictures();
        CheckNotice();
        const auto extension = ExtensionBlock();

        header.BasingStringsOfs = append(BasingStrings.Section());
        header.DataStringsOfs = append(DataStrings.Section());
        header.DesignatorStringsOfs = append(DesignatorStrings.Section());
        header.MiscStringsOfs = append(MiscStrings.Section());
        header.DesignatorsOfs = append(DesignatorSection());
        header.SubstitutesOfs = append(substitutes);
        header.BasingsOfs = append(BasingSection());
        header.RatingsOfs = append(ValueSection(Src.RatingHeadings, Src.Ratings));
        header.ShortDataOfs = append(ValueSection(Src.ShortHeadings, Src.ShortData));
        header.SitesOfs = append(SiteSection());
        header.SheetsOfs = append(SheetSection());
        header.BitmapIndexOfs = append(pictures.Index);
        header.BitmapDataOfs = append(pictures.Data);
        append(extension); // nothing when no row has an origin
        if (pack.size() > 0x7FFFFFFF)
            throw EWriteError("The pack would be larger than 2 GB");
        header.Created = Src.Created;
        std::memcpy(header.Notice, Src.Notice.data(), Src.Notice.size());
        std::memcpy(pack.data(), &header, sizeof header);
        Seal(pack);
        return pack;
    }

private:
    // ---- texts and string tables ----------------------------------------

    void IndexDesignators()
    {
        for (const auto& d : Src.Designators) {
            CheckText(d.Text, "The designator");
            if (d.Text.empty())
                throw EWriteError("A designator is empty");
            for (unsigned char c : d.Text)
                if (c >= 24 && c <= 31)
                    throw EWriteError("The designator \"" + d.Text + "\" holds a suffix code character");
            if (d.Basing < -1 || d.Basing >= int(Src.Basings.size()))
                throw EWriteError("The designator \"" + d.Text + "\" names basing " + std::to_string(d.Basing) +
                                  ", which does not exist");
        }
        std::vector<std::size_t> order(Src.Designators.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return DesignatorLess(Src.Designators[a].Text, Src.Designators[b].Text);
        });
        for (std::size_t i = 1; i < order.size(); ++i)
            if (Src.Designators[order[i]].Text == Src.Designators[order[i - 1]].Text)
                throw EWriteError("The designator \"" + Src.Designators[order[i]].Text + "\" is listed twice");

        // Designators go into their table in display order, so their keys
        // ascend in that order too (a new terminal entry is always the
        // newest entry); only those stored as a single character take the
        // key of their root.
        for (std::size_t i : order) {
            const auto& d = Src.Designators[i];
            const std::int32_t key = DesignatorStrings.Add(datapack::EncodeDesignator(d.Text));
            KeyOf.emplace(d.Text, key);
            DesignatorRows.emplace_back(key, d.Basing);
        }
        std::sort(DesignatorRows.begin(), DesignatorRows.end());
    }

    std::int32_t Key(const std::string& text, const std::string& where) const
    {
        auto found = KeyOf.find(text);
        if (found == KeyOf.end())
            throw EWriteError(where + " names the unknown designator \"" + text + "\"");
        return found->second;
    }

    void CollectBasingTexts()
    {
        if (Src.Basings.size() > 0xFFFF)
            throw EWriteError("There are " + std::to_string(Src.Basings.size()) +
                              " basings; the pack holds at most 65535");
        std::vector<std::string> basingTexts;
        PinNames = {""};
        for (const auto& b : Src.Basings) {
            CheckText(b.Name, "The basing name");
            CheckText(b.Base, "The base type");
            CheckText(b.Description, "The basing description");
            if (b.Name.empty())
                throw EWriteError("A basing has no name");
            if (b.Base.empty())
                throw EWriteError("The basing \"" + b.Name + "\" has no base type");
            BaseNames.push_back(b.Base);
            basingTexts.push_back(b.Name);
            if (!b.Description.empty())
                basingTexts.push_back(b.Description);
            for (const auto& p : b.Pins) {
                CheckText(p, "The pin function");
                if (!p.empty())
                    PinNames.push_back(p);
            }
        }
        BaseNames = SortedNames(BaseNames, "The base types");
        PinNames = SortedNames(PinNames, "The pin functions");
        if (BaseNames.size() > 256)
            throw EWriteError("There are " + std::to_string(BaseNames.size()) +
                              " base types; the pack holds at most 256");
        BasingIndex = BasingStrings.AddAll(basingTexts);
    }

    void CollectValueTexts()
    {
        std::vector<std::string> dataTexts;
        auto check = [&](const std::vector<std::string>& headings, const std::vector<TValueRowSource>& rows,
                         std::size_t capacity, const std::string& table) {
            if (headings.size() > capacity)
                throw EWriteError("The " + table + " table has " + std::to_string(headings.size()) +
                                  " headings; a row holds at most " + std::to_string(capacity));
            for (const auto& h : headings) {
                CheckText(h, "The " + table + " heading");
                if (h.empty())
                    throw EWriteError("A " + table + " heading is empty");
            }
            for (const auto& r : rows) {
                Key(r.Designator, "A " + table + " row");
                if (r.Values.size() > headings.size())
                    throw EWriteError("A " + table + " row of \"" + r.Designator + "\" has more values than headings");
                for (const auto& v : r.Values) {
                    CheckText(v, "The " + table + " value");
                    if (!v.empty())
                        dataTexts.push_back(v);
                }
            }
        };
        check(Src.RatingHeadings, Src.Ratings, 14, "ratings");
        check(Src.ShortHeadings, Src.ShortData, 20, "short data");
        DataIndex = DataStrings.AddAll(dataTexts);
    }

    void CollectSiteTexts()
    {
        if (Src.Sites.size() > std::size_t(MaxSites))
            throw EWriteError("There are " + std::to_string(Src.Sites.size()) + " sites; the pack holds at most 128");
        std::vector<std::string> miscTexts;
        for (const auto& s : Src.Sites) {
            CheckText(s.Name, "The site name");
            CheckText(s.Address, "The site address");
            if (s.Name.empty())
                throw EWriteError("A site has no name");
            miscTexts.push_back(s.Name);
            if (!s.Address.empty())
                miscTexts.push_back(s.Address);
        }
        for (const auto& s : Src.Sheets) {
            Key(s.Designator, "A data sheet");
            CheckText(s.Format, "The data sheet format");
            CheckText(s.Url, "The data sheet address");
            if (s.Format.empty() || s.Url.empty())
                throw EWriteError("A data sheet of \"" + s.Designator + "\" has no format or no address");
            if (s.Site < 0 || s.Site >= int(Src.Sites.size()))
                throw EWriteError("A data sheet of \"" + s.Designator + "\" names site " + std::to_string(s.Site) +
                                  ", which does not exist");
            miscTexts.push_back(s.Format);
            miscTexts.push_back(s.Url);
        }
        MiscIndex = MiscStrings.AddAll(miscTexts);
    }

    void CheckNotice() const
    {
        if (Src.Notice.size() > 80)
            throw EWriteError("The notice is longer than 80 characters");
        CheckText(Src.Notice, "The notice");
    }

    // ---- table sections, in the reader's order ----------------------------

    std::vector<std::uint8_t> DesignatorSection() const
    {
        unsigned deltaBits = 0;
        std::int32_t previous = 0;
        for (const auto& [k, b] : DesignatorRows) {
            if (k - previous != 1)
                deltaBits = std::max(deltaBits, BitWidth(std::uint32_t(k - previous)));
            previous = k;
        }
        const unsigned basingBits = BitWidth(Src.Basings.size());
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(DesignatorRows.size()));
        out.push_back(16);
        out.push_back(std::uint8_t(deltaBits));
        out.push_back(std::uint8_t(basingBits));
        TBitAppender bits(out, TBitOrder::Table);
        previous = 0;
        for (const auto& [k, b] : DesignatorRows) {
            const auto delta = std::uint32_t(k - previous);
            bits.AppendOptional(delta != 1, delta, deltaBits);
            bits.AppendOptional(b >= 0, std::uint32_t(b), basingBits);
            previous = k;
        }
        return out;
    }

    std::vector<std::uint8_t> SubstituteSection() const
    {
        struct TRow {
            std::int32_t First, Second;
            std::uint8_t Kind;
        };
        std::vector<TRow> rows;
        for (const auto& s : Src.Substitutes) {
            const auto kind = static_cast<std::uint8_t>(s.Kind);
            if (kind > 3)
                throw EWriteError("The substitute pair \"" + s.Tube + "\" / \"" + s.Substitute +
                                  "\" has an unknown kind");
            rows.push_back({Key(s.Tube, "A substitute pair"), Key(s.Substitute, "A substitute pair"), kind});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.First < b.First; });
        unsigned deltaBits = 0, secondBits = 0;
        std::int32_t previous = 0;
        for (const auto& r : rows) {
            if (r.First != previous)
                deltaBits = std::max(deltaBits, BitWidth(std::uint32_t(r.First - previous)));
            secondBits = std::max(secondBits, BitWidth(std::uint32_t(r.Second)));
            previous = r.First;
        }
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(rows.size()));
        out.push_back(std::uint8_t(deltaBits));
        out.push_back(std::uint8_t(secondBits));
        TBitAppender bits(out, TBitOrder::Table);
        previous = 0;
        bool first = true;
        for (const auto& r : rows) {
            const bool repeat = !first && r.First == previous;
            bits.Append(std::uint32_t(r.Kind) | (repeat ? 4u : 0u), 3);
            if (!repeat)
                bits.Append(std::uint32_t(r.First - previous), deltaBits);
            bits.Append(std::uint32_t(r.Second), secondBits);
            previous = r.First;
            first = false;
        }
        return out;
    }

    std::vector<std::uint8_t> BasingSection() const
    {
        std::uint32_t maxString = 0, maxPin = 0;
        struct TRec {
            std::uint32_t Name, Base, Desc;
            std::array<std::uint32_t, 14> Pins;
        };
        std::vector<TRec> recs;
        for (const auto& b : Src.Basings) {
            TRec r{};
            r.Name = std::uint32_t(BasingIndex.at(b.Name));
            r.Base = std::uint32_t(PositionOf(BaseNames, b.Base));
            r.Desc = b.Description.empty() ? 0 : std::uint32_t(BasingIndex.at(b.Description));
            for (int p = 0; p < 14; ++p)
                r.Pins[std::size_t(p)] = b.Pins[std::size_t(p)].empty()
                                             ? 0
                                             : std::uint32_t(PositionOf(PinNames, b.Pins[std::size_t(p)]));
            maxString = std::max({maxString, r.Name, r.Desc});
            for (auto p : r.Pins)
                maxPin = std::max(maxPin, p);
            recs.push_back(r);
        }
        const unsigned stringBits = BitWidth(maxString);
        const unsigned baseBits = BitWidth(BaseNames.empty() ? 0 : BaseNames.size() - 1);
        const unsigned pinBits = BitWidth(maxPin);
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(recs.size()));
        out.push_back(9);
        out.push_back(std::uint8_t(stringBits));
        out.push_back(std::uint8_t(baseBits));
        out.push_back(std::uint8_t(pinBits));
        PutLines(out, BaseNames);
        PutLines(out, PinNames);
        TBitAppender bits(out, TBitOrder::Table);
        for (const auto& r : recs) {
            bits.Append(r.Name, stringBits);
            bits.Append(r.Base, baseBits);
            bits.Append(r.Desc, stringBits);
            for (auto p : r.Pins)
                bits.AppendOptional(p != 0, p, pinBits);
        }
        return out;
    }

    // The ratings and the short data.
    // The order of a value table's rows in the pack: by designator key,
    // rows of one designator in the order given.
    std::vector<std::size_t> RowOrder(const std::vector<TValueRowSource>& rows) const
    {
        std::vector<std::pair<std::int32_t, std::size_t>> keyed;
        for (std::size_t i = 0; i < rows.size(); ++i)
            keyed.emplace_back(Key(rows[i].Designator, "A value row"), i);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::size_t> order;
        for (const auto& k : keyed)
            order.push_back(k.second);
        return order;
    }

    // ---- the extension ----------------------------------------------------

    // The origins of the rating and short-data rows: each text once, in the
    // order of first use, and a row index of the fewest bits that hold the
    // text count. Empty when no row has one.
    std::vector<std::uint8_t> OriginSection() const
    {
        std::vector<std::string> texts;
        std::map<std::string, std::uint32_t> number;
        std::vector<std::uint32_t> indexes;
        for (const auto* rows : {&Src.Ratings, &Src.ShortData})
            for (std::size_t i : RowOrder(*rows)) {
                const std::string& origin = (*rows)[i].Origin;
                if (origin.empty()) {
                    indexes.push_back(0);
                    continue;
                }
                CheckText(origin, "The origin");
                auto [at, added] = number.emplace(origin, std::uint32_t(texts.size() + 1));
                if (added)
                    texts.push_back(origin);
                indexes.push_back(at->second);
            }
        std::vector<std::uint8_t> out;
        if (texts.empty())
            return out;
        if (texts.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 different origins");
        PutTexts(out, texts);
        const unsigned width = BitWidth(texts.size());
        out.push_back(std::uint8_t(width));
        PutInt32(out, std::int32_t(Src.Ratings.size()));
        PutInt32(out, std::int32_t(Src.ShortData.size()));
        TBitAppender bits(out, TBitOrder::Table);
        for (auto i : indexes)
            bits.Append(i, width);
        return out;
    }

    // Where each tube's pins come from, per designator row in table order:
    // laid out like the origins. Empty when no tube has one.
    std::vector<std::uint8_t> PinOriginSection() const
    {
        std::unordered_map<std::int32_t, const std::string*> originOf;
        for (const auto& d : Src.Designators)
            if (!d.PinOrigin.empty()) {
                CheckText(d.PinOrigin, "The pin origin");
                originOf.emplace(KeyOf.at(d.Text), &d.PinOrigin);
            }
        std::vector<std::uint8_t> out;
        if (originOf.empty())
            return out;
        std::vector<std::string> texts;
        std::map<std::string, std::uint32_t> number;
        std::vector<std::uint32_t> indexes;
        for (const auto& row : DesignatorRows) {
            const auto found = originOf.find(row.first);
            if (found == originOf.end()) {
                indexes.push_back(0);
                continue;
            }
            auto [at, added] = number.emplace(*found->second, std::uint32_t(texts.size() + 1));
            if (added)
                texts.push_back(*found->second);
            indexes.push_back(at->second);
        }
        if (texts.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 different pin origins");
        PutTexts(out, texts);
        const unsigned width = BitWidth(texts.size());
        out.push_back(std::uint8_t(width));
        PutInt32(out, std::int32_t(DesignatorRows.size()));
        TBitAppender bits(out, TBitOrder::Table);
        for (auto i : indexes)
            bits.Append(i, width);
        return out;
    }

    // What the drawn pictures were drawn from: each text once, in the order
    // of first use, then the bases, basings and abbreviations naming them.
    // Empty when no picture was drawn.
    std::vector<std::uint8_t> PictureSourceSection() const
    {
        const auto& src = Src.PictureSources;
        std::vector<std::uint8_t> out;
        if (src.Empty())
            return out;
        std::vector<std::string> texts;
        std::map<std::string, std::uint32_t> number;
        std::vector<std::uint8_t> body;
        auto text = [&](const std::string& t, const char* what) {
            std::uint32_t index = 0;
            if (!t.empty()) {
                CheckText(t, what);
                auto [at, added] = number.emplace(t, std::uint32_t(texts.size() + 1));
                if (added)
                    texts.push_back(t);
                index = at->second;
            }
            PutUInt16(body, index);
        };
        auto count = [&](std::size_t n, const char* what) {
            if (n > 0xFFFF)
                throw EWriteError(std::string("There are more than 65535 ") + what + " in the picture sources");
            PutUInt16(body, std::uint32_t(n));
        };
        std::map<std::string, std::uint32_t> baseNumber;
        count(src.Bases.size(), "bases");
        for (const auto& [name, base] : src.Bases) {
            if (name.empty())
                throw EWriteError("A base of the picture sources has no name");
            if (base.Pins < 0 || base.Pins > 0xFFFF)
                throw EWriteError("The base " + name + " has " + std::to_string(base.Pins) + " pins");
            text(name, "The base name");
            text(base.Layout, "The base layout");
            PutUInt16(body, std::uint32_t(base.Pins));
            body.push_back(src.DrawnBases.count(name) ? 1 : 0);
            baseNumber.emplace(name, std::uint32_t(baseNumber.size()));
        }
        count(src.Basings.size(), "basings");
        for (const auto& [name, basing] : src.Basings) {
            const auto base = baseNumber.find(basing.Base);
            if (name.empty() || base == baseNumber.end())
                throw EWriteError("The basing \"" + name + "\" of the picture sources has no name or an unknown base");
            text(name, "The basing name");
            PutUInt16(body, base->second);
            for (const auto& pin : basing.Pins)
                text(pin, "The pin function");
        }
        count(src.Abbreviations.size(), "abbreviations");
        for (const auto& [function, label] : src.Abbreviations) {
            text(function, "The abbreviated function");
            text(label, "The abbreviation");
        }
        if (texts.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 different texts in the picture sources");
        PutTexts(out, texts);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // The models, by designator (the designator table's order), the whole
    // tube before its sections: each origin text once, in the order of
    // first use; the designator by its row. Empty when there are none.
    std::vector<std::uint8_t> ModelSection() const
    {
        std::vector<std::uint8_t> out;
        if (Src.Models.empty())
            return out;
        if (Src.Models.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 models");
        if (DesignatorRows.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 designators for the models to name");
        // A designator's row: its place among the keys, which ascend in the
        // table's order.
        std::unordered_map<std::int32_t, std::uint32_t> rowOfKey;
        for (std::size_t i = 0; i < DesignatorRows.size(); ++i)
            rowOfKey.emplace(DesignatorRows[i].first, std::uint32_t(i));
        std::vector<std::pair<std::uint32_t, const datapack::TTubeModel*>> models;
        for (const auto& m : Src.Models)
            models.emplace_back(rowOfKey.at(Key(m.Designator, "A model")), &m);
        std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return a.second->Section < b.second->Section;
        });
        std::vector<std::string> texts;
        std::map<std::string, std::uint32_t> number;
        std::vector<std::uint8_t> body;
        PutUInt16(body, std::uint32_t(models.size()));
        for (const auto& [row, m] : models) {
            const std::string which = "The model of " + m->Designator;
            PutUInt16(body, row);
            const auto section = std::find(std::begin(datapack::ModelSections), std::end(datapack::ModelSections),
                                           m->Section);
            if (section == std::end(datapack::ModelSections))
                throw EWriteError(which + " names the section \"" + m->Section +
                                  "\"; a model's section is empty, triode or pentode");
            const double params[8] = {m->Mu, m->Ex, m->Kg1, m->Kg2, m->Kp, m->Kvb, m->Vct, m->K};
            std::uint8_t mask = 0;
            bool wide = false;
            for (int b = 0; b < 8; ++b) {
                if (!std::isfinite(params[b]))
                    throw EWriteError(which + " has a parameter that is not a finite number");
                if (params[b] != 0)
                    mask |= std::uint8_t(1u << b);
                wide = wide || ShortestOfFloat32(params[b]) != params[b];
            }
            body.push_back(std::uint8_t(unsigned(m->Family) | unsigned(m->Origin) << 2 | (m->Pentode ? 1u << 4 : 0u) |
                                        (wide ? 1u << 5 : 0u) |
                                        unsigned(section - std::begin(datapack::ModelSections)) << 6));
            std::uint32_t origin = 0;
            if (!m->OriginText.empty()) {
                CheckText(m->OriginText, "The model's origin");
                auto [at, added] = number.emplace(m->OriginText, std::uint32_t(texts.size() + 1));
                if (added)
                    texts.push_back(m->OriginText);
                origin = at->second;
            }
            PutUInt16(body, origin);
            body.push_back(mask);
            for (int b = 0; b < 8; ++b)
                if (mask & (1u << b)) {
                    if (wide) {
                        std::uint64_t bits;
                        std::memcpy(&bits, &params[b], sizeof bits);
                        PutInt32(body, std::int32_t(std::uint32_t(bits)));
                        PutInt32(body, std::int32_t(std::uint32_t(bits >> 32)));
                    } else {
                        const float f = float(params[b]);
                        std::uint32_t bits;
                        std::memcpy(&bits, &f, sizeof bits);
                        PutInt32(body, std::int32_t(bits));
                    }
                }
            if (!std::isfinite(m->WorstErrorPct))
                throw EWriteError(which + " has a worst error that is not a finite number");
            // Negative: not measured. The sources give tenths of a per cent.
            std::uint32_t worst = datapack::ModelWorstNotMeasured;
            if (m->WorstErrorPct >= 0) {
                const double hundredths = std::round(m->WorstErrorPct * 100);
                if (hundredths >= datapack::ModelWorstNotMeasured) {
                    char figure[32];
                    const auto end = std::to_chars(figure, figure + sizeof figure, m->WorstErrorPct).ptr;
                    throw EWriteError(which + " has a worst error of " + std::string(figure, end) +
                                      " %, above the 655.34 % a pack holds");
                }
                worst = std::uint32_t(hundredths);
            }
            PutUInt16(body, worst);
            if (m->Points < 0 || m->Points > 0xFF)
                throw EWriteError(which + " has " + std::to_string(m->Points) + " points; a pack holds 0 to 255");
            body.push_back(std::uint8_t(m->Points));
        }
        if (texts.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 different texts in the models");
        PutTexts(out, texts);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // The block after the last section: magic, version, the table of
    // sections and its checksum, then the sections. Empty when no section has anything.
    std::vector<std::uint8_t> ExtensionBlock() const
    {
        std::vector<std::pair<datapack::TExtensionSectionId, std::vector<std::uint8_t>>> sections;
        if (auto origins = OriginSection(); !origins.empty())
            sections.emplace_back(datapack::TExtensionSectionId::Origins, std::move(origins));
        if (auto pictures = PictureSourceSection(); !pictures.empty())
            sections.emplace_back(datapack::TExtensionSectionId::PictureSources, std::move(pictures));
        if (auto models = ModelSection(); !models.empty())
            sections.emplace_back(datapack::TExtensionSectionId::Models, std::move(models));
        if (auto pins = PinOriginSection(); !pins.empty())
            sections.emplace_back(datapack::TExtensionSectionId::PinOrigins, std::move(pins));
        std::vector<std::uint8_t> out;
        if (sections.empty())
            return out;
        out.assign(std::begin(datapack::ExtensionMagic), std::end(datapack::ExtensionMagic));
        PutUInt16(out, datapack::ExtensionVersion);
        PutUInt16(out, std::uint32_t(sections.size()));
        std::size_t offset = datapack::ExtensionSectionsStart(sections.size());
        for (const auto& [id, bytes] : sections) {
            PutInt32(out, std::int32_t(id));
            PutInt32(out, std::int32_t(offset));
            PutInt32(out, std::int32_t(bytes.size()));
            PutInt32(out, std::int32_t(datapack::ExtensionChecksum(bytes)));
            offset += bytes.size();
        }
        PutInt32(out, std::int32_t(datapack::ExtensionChecksum(out)));
        for (const auto& s : sections)
            out.insert(out.end(), s.second.begin(), s.second.end());
        return out;
    }

    std::vector<std::uint8_t> ValueSection(const std::vector<std::string>& headings,
                                           const std::vector<TValueRowSource>& rows) const
    {
        struct TRow {
            std::int32_t Key;
            std::vector<std::uint32_t> Cells;
        };
        std::vector<TRow> packed;
        std::uint32_t maxKey = 0, maxValue = 0;
        for (std::size_t i : RowOrder(rows)) {
            const auto& r = rows[i];
            TRow p{Key(r.Designator, "A value row"), std::vector<std::uint32_t>(headings.size(), 0)};
            for (std::size_t c = 0; c < r.Values.size(); ++c)
                if (!r.Values[c].empty())
                    p.Cells[c] = std::uint32_t(DataIndex.at(r.Values[c]));
            maxKey = std::max(maxKey, std::uint32_t(p.Key));
            for (auto v : p.Cells)
                maxValue = std::max(maxValue, v);
            packed.push_back(std::move(p));
        }
        const unsigned keyBits = BitWidth(maxKey), valueBits = BitWidth(maxValue);
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(packed.size()));
        out.push_back(std::uint8_t(keyBits));
        out.push_back(std::uint8_t(valueBits));
        PutLines(out, headings);
        TBitAppender bits(out, TBitOrder::Table);
        for (const auto& p : packed) {
            bits.Append(std::uint32_t(p.Key), keyBits);
            for (auto v : p.Cells)
                bits.AppendOptional(v != 0, v, valueBits);
        }
        return out;
    }

    std::vector<std::uint8_t> SiteSection() const
    {
        std::vector<std::array<std::uint32_t, 3>> rows;
        std::uint32_t maxField = 0;
        for (std::size_t i = 0; i < Src.Sites.size(); ++i) {
            const auto& s = Src.Sites[i];
            std::array<std::uint32_t, 3> r{std::uint32_t(i), std::uint32_t(MiscIndex.at(s.Name)),
                                           s.Address.empty() ? 0u : std::uint32_t(MiscIndex.at(s.Address))};
            for (auto v : r)
                maxField = std::max(maxField, v);
            rows.push_back(r);
        }
        const unsigned fieldBits = BitWidth(maxField);
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(rows.size()));
        out.push_back(std::uint8_t(fieldBits));
        TBitAppender bits(out, TBitOrder::Table);
        for (const auto& r : rows)
            for (auto v : r)
                bits.Append(v, fieldBits);
        return out;
    }

    std::vector<std::uint8_t> SheetSection() const
    {
        std::vector<datapack::TSheetRec> rows;
        std::uint32_t maxString = 0, maxSite = 0;
        for (const auto& s : Src.Sheets) {
            datapack::TSheetRec r{Key(s.Designator, "A data sheet"), s.Site, MiscIndex.at(s.Format),
                                  MiscIndex.at(s.Url)};
            maxString = std::max({maxString, std::uint32_t(r.DesString), std::uint32_t(r.FormatStr),
                                  std::uint32_t(r.UrlStr)});
            maxSite = std::max(maxSite, std::uint32_t(r.Site));
            rows.push_back(r);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const datapack::TSheetRec& a, const datapack::TSheetRec& b) {
            return a.DesString < b.DesString;
        });
        const unsigned stringBits = BitWidth(maxString), siteBits = BitWidth(maxSite);
        std::vector<std::uint8_t> out;
        PutInt32(out, std::int32_t(rows.size()));
        out.push_back(std::uint8_t(stringBits));
        out.push_back(std::uint8_t(siteBits));
        TBitAppender bits(out, TBitOrder::Table);
        for (const auto& r : rows) {
            bits.Append(std::uint32_t(r.DesString), stringBits);
            bits.Append(std::uint32_t(r.Site), siteBits);
            bits.Append(std::uint32_t(r.FormatStr), stringBits);
            bits.Append(std::uint32_t(r.UrlStr), stringBits);
        }
        return out;
    }

    // ---- the picture sections ----------------------------------------------

    struct TPictureSections {
        std::vector<std::uint8_t> Index; // the code table
        std::vector<std::uint8_t> Data;  // the coded pictures
    };

    // Every picture as runs, one Huffman code over all runs, then the code
    // table and the coded pictures.
    TPictureSections CodePictures() const
    {
        if (Src.Pictures.size() > 0xFFFF)
            throw EWriteError("There are more than 65535 pictures");
        std::vector<std::vector<std::uint16_t>> pictureRuns;
        std::map<std::uint16_t, std::uint64_t> frequencies;
        {
            std::vector<std::string> names;
            for (const auto& p : Src.Pictures) {
                CheckText(p.Name, "The picture name");
                if (p.Name.empty())
                    throw EWriteError("A picture has no name");
                if (p.Picture.Width > datapack::MaxBitmapSide || p.Picture.Height > datapack::MaxBitmapSide ||
                    p.Picture.Width < 0 || p.Picture.Height < 0)
                    throw EWriteError("The picture \"" + p.Name + "\" is " + std::to_string(p.Picture.Width) +
                                      " x " + std::to_string(p.Picture.Height) + " pixels; at most 500 x 500 fit");
                if (p.Picture.Bits.size() != std::size_t(p.Picture.Stride()) * std::size_t(p.Picture.Height))
                    throw EWriteError("The picture \"" + p.Name + "\" has the wrong number of pixel bytes");
                names.push_back(datapack::UpperAscii(p.Name));
                pictureRuns.push_back(PictureRuns(p.Picture));
                if (pictureRuns.back().size() > 0xFFFF)
                    throw EWriteError("The picture \"" + p.Name + "\" needs more than 65535 runs");
                for (auto r : pictureRuns.back())
                    ++frequencies[r];
            }
            std::sort(names.begin(), names.end());
            for (std::size_t i = 1; i < names.size(); ++i)
                if (names[i] == names[i - 1])
                    throw EWriteError("Two pictures are named \"" + names[i] + "\" (letter case does not count)");
        }
        const auto lengths = CodeLengths(frequencies);
        // Canonical codes, shortest first; stored with their first bit in bit 0.
        std::vector<std::pair<std::uint8_t, std::uint16_t>> byLength;
        for (const auto& [run, len] : lengths)
            byLength.emplace_back(len, run);
        std::sort(byLength.begin(), byLength.end());
        std::map<std::uint16_t, TCode> codes;
        TPictureSections out;
        PutInt32(out.Index, std::int32_t(byLength.size()));
        {
            std::uint32_t code = 0;
            unsigned previousLength = byLength.empty() ? 0 : byLength.front().first;
            for (const auto& [len, run] : byLength) {
                code <<= (len - previousLength);
                previousLength = len;
                std::uint32_t reversed = 0;
                for (unsigned i = 0; i < len; ++i)
                    if ((code >> i) & 1u)
                        reversed |= 1u << (len - 1 - i);
                codes[run] = {reversed, len};
                PutInt32(out.Index, std::int32_t(reversed));
                out.Index.push_back(len);
                PutUInt16(out.Index, run);
                ++code;
            }
        }
        auto& data = out.Data;
        PutUInt16(data, std::uint32_t(Src.Pictures.size()));
        PutInt32(data, 0); // the size, filled in below
        for (std::size_t i = 0; i < Src.Pictures.size(); ++i) {
            const auto& p = Src.Pictures[i];
            std::vector<std::uint8_t> coded;
            TBitAppender bits(coded, TBitOrder::Picture);
            for (auto r : pictureRuns[i]) {
                const TCode& c = codes.at(r);
                bits.Append(c.Code, c.Length);
            }
            if (coded.size() > 0xFFFF)
                throw EWriteError("The picture \"" + p.Name + "\" codes to more than 65535 bytes");
            data.push_back(std::uint8_t(p.Name.size()));
            data.insert(data.end(), p.Name.begin(), p.Name.end());
            PutUInt16(data, std::uint32_t(coded.size()));
            PutUInt16(data, std::uint32_t(pictureRuns[i].size()));
            PutUInt16(data, std::uint32_t(p.Picture.Width));
            PutUInt16(data, std::uint32_t(p.Picture.Height));
            data.insert(data.end(), coded.begin(), coded.end());
        }
        const auto size = std::uint32_t(data.size());
        for (int i = 0; i < 4; ++i)
            data[std::size_t(2 + i)] = std::uint8_t(size >> (8 * i));
        return out;
    }

    // The checksum over everything after it, in the pack's first four bytes.
    static void Seal(std::vector<std::uint8_t>& pack)
    {
        const auto checksum = static_cast<std::int32_t>(datapack::PackChecksum(pack));
        std::memcpy(pack.data(), &checksum, 4);
    }

    const TPackSource& Src;
    TStringTableBuilder DesignatorStrings{DesignatorRoots()};
    std::unordered_map<std::string, std::int32_t> KeyOf;
    std::vector<std::pair<std::int32_t, int>> DesignatorRows; // key, basing
    std::vector<std::string> BaseNames, PinNames;
    TStringTableBuilder BasingStrings, DataStrings, MiscStrings;
    std::map<std::string, std::int32_t> BasingIndex, DataIndex, MiscIndex;
};

} // namespace

std::vector<std::uint8_t> WritePack(const TPackSource& src)
{
    return TPackAssembler(src).Assemble();
}

} // namespace packwriter
