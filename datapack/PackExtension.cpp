// SPDX-License-Identifier: GPL-3.0-or-later
#include "PackExtension.h"

#include "BitOrder.h"
#include "TextHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace datapack {

// A linear search of ExtensionSections by identifier; an unknown identifier gives an empty view.
std::string_view ExtensionSectionName(std::uint32_t id)
{
    for (const auto& s : ExtensionSections)
        if (std::uint32_t(s.Id) == id)
            return s.Name;
    return {};
}

// The standard reflected CRC-32 (polynomial 0xEDB88320, with the start value and final XOR all
// ones), so the bytes "123456789" give 0xCBF43926. The 256-entry table is built once, at compile
// time.
std::uint32_t ExtensionChecksum(TPackBytes bytes)
{
    static constexpr auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

namespace {

// Index values are 1-based, with 0 for none, and a row outside the index or marked 0 gives an
// empty view. ReadRowIndexes rejects any value above the text count, so for indexes it produced
// the -1 lands inside texts.
std::string_view Lookup(const std::vector<std::string>& texts, const std::vector<std::uint16_t>& index,
                        std::int32_t row)
{
    if (row < 0 || std::size_t(row) >= index.size() || index[std::size_t(row)] == 0)
        return {};
    return texts[index[std::size_t(row)] - 1u];
}

// Byte fields of one span; running out is damage, told with what was read.
class TFieldReader {
public:
    // At starts at 0, and only Get and Take move it, each after Need, so At never passes the end
    // of Bytes.
    TFieldReader(TPackBytes bytes, std::string what) : Bytes(bytes), What(std::move(what)) {}

    // Reads width bytes little-endian: bytes 34 12 with width 2 give 0x1234. The width stays at
    // most 4 here, since the value is 32 bits.
    std::uint32_t Get(std::size_t width, const char* field)
    {
        Need(width, field);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v |= std::uint32_t(Bytes[At + i]) << (8 * i);
        At += width;
        return v;
    }
    // The returned span views the same bytes; nothing is copied.
    TPackBytes Take(std::size_t n, const char* field)
    {
        Need(n, field);
        const auto part = Bytes.subspan(At, n);
        At += n;
        return part;
    }
    std::size_t Left() const { return Bytes.size() - At; }

private:
    // Bytes.size() - At cannot wrap, since At stays within the span. A short field gives a message
    // such as "the origins section ends inside its text count".
    void Need(std::size_t n, const char* field) const
    {
        if (Bytes.size() - At < n)
            throw EPackDamage(What + " ends inside its " + field);
    }

    TPackBytes Bytes;
    std::string What;
    std::size_t At = 0;
};

// The texts at the head of a section: uint16 count, then each as uint8
// length and characters, none empty, each obeying the pack's text rule.
std::vector<std::string> ReadTexts(TFieldReader& r, const std::string& what)
{
    // Up to 65535 texts, each 1 to 255 characters long, since the length is one byte and an empty
    // text is rejected below.
    const std::uint32_t count = r.Get(2, "text count");
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto length = r.Get(1, "text lengths");
        const auto chars = r.Take(length, "texts");
        std::string text(chars.begin(), chars.end());
        if (text.empty() || CheckPackText(text).Fault != TTextFault::None)
            throw EPackDamage(what + ": text " + std::to_string(i + 1) +
                              " is empty or holds a character outside printable 7-bit ASCII");
        texts.push_back(std::move(text));
    }
    return texts;
}

// The rest of an origins-like section: one `width`-bit text index per row
// (0: none, k: text k of `texts`), as a table-order bit stream padded to a
// byte.
std::vector<std::uint16_t> ReadRowIndexes(TFieldReader& r, const std::string& what, std::uint64_t rows,
                                          std::uint32_t width, std::uint32_t texts)
{
    // The indexes must be exactly the rest of the span: 10 rows of width 3 need 30 bits, so
    // exactly 4 bytes must remain.
    const std::uint64_t bits = rows * width;
    if (r.Left() != (bits + 7) / 8)
        throw EPackDamage(what + " holds " + std::to_string(r.Left()) + " bytes of row indexes, not the " +
                          std::to_string((bits + 7) / 8) + " its rows need");
    const auto stream = r.Take(r.Left(), "row indexes");
    std::vector<std::uint16_t> index(std::size_t(rows), 0);
    std::uint64_t k = 0;
    for (auto& v : index) {
        std::uint32_t got = 0;
        // Bit i of a row's value comes from stream bit k, lowest value bit first; BitMask picks
        // where bit k sits within its byte.
        for (std::uint32_t i = 0; i < width; ++i, ++k)
            if (stream[std::size_t(k / 8)] & BitMask(TBitOrder::Table, k))
                got |= 1u << i;
        // A value equal to the text count is allowed, because values are 1-based.
        if (got > texts)
            throw EPackDamage(what + ": a row names text " + std::to_string(got) + ", but there are only " +
                              std::to_string(texts));
        v = std::uint16_t(got);
    }
    return index;
}

// The layout is: the texts, a one-byte index width, the rating and short-data row counts as 32-bit
// values, then one stream of indexes with all rating rows before all short-data rows.
void ReadOrigins(TPackBytes bytes, std::int32_t ratingRows, std::int32_t shortRows, TPackExtension& out)
{
    const std::string what = "the origins section";
    TFieldReader r(bytes, what);
    std::vector<std::string> texts = ReadTexts(r, what);
    const auto count = std::uint32_t(texts.size());
    const std::uint32_t width = r.Get(1, "index width");
    // Width 0 is accepted; it leaves no index bytes, and every row then names no text. A width
    // above 16 would not fit the uint16 indexes.
    if (width > 16)
        throw EPackDamage(what + ": the index width " + std::to_string(width) + " is above 16");
    const auto ratings = std::int32_t(r.Get(4, "rating row count"));
    const auto shorts = std::int32_t(r.Get(4, "short-data row count"));
    // The counts must equal the rows of the tables already loaded, so each index lines up with its
    // table row for row.
    if (ratings != ratingRows || shorts != shortRows)
        throw EPackDamage(what + " lists " + std::to_string(ratings) + " rating and " + std::to_string(shorts) +
                          " short-data rows, but the pack has " + std::to_string(ratingRows) + " and " +
                          std::to_string(shortRows));
    const auto index = ReadRowIndexes(r, what, std::uint64_t(ratings) + std::uint64_t(shorts), width, count);
    // Split at the rating count: with 3 rating and 2 short-data rows, entries 0 to 2 go to ratings
    // and entries 3 to 4 go to short data.
    out.RatingOriginIndex.assign(index.begin(), index.begin() + ratings);
    out.ShortDataOriginIndex.assign(index.begin() + ratings, index.end());
    out.OriginTexts = std::move(texts);
}

void ReadPinOrigins(TPackBytes bytes, std::int32_t designatorRows, TPackExtension& out)
{
    const std::string what = "the pin origins section";
    TFieldReader r(bytes, what);
    std::vector<std::string> texts = ReadTexts(r, what);
    const auto count = std::uint32_t(texts.size());
    const std::uint32_t width = r.Get(1, "index width");
    if (width > 16)
        throw EPackDamage(what + ": the index width " + std::to_string(width) + " is above 16");
    const auto rows = std::int32_t(r.Get(4, "designator row count"));
    // A negative designatorRows accepts any non-negative count; otherwise the count must match
    // exactly.
    if (rows < 0 || (designatorRows >= 0 && rows != designatorRows))
        throw EPackDamage(what + " lists " + std::to_string(rows) + " designator rows, but the pack has " +
                          std::to_string(designatorRows));
    out.PinOriginIndex = ReadRowIndexes(r, what, std::uint64_t(rows), width, count);
    out.PinOriginTexts = std::move(texts);
}

// Text references here are uint16 values, 1-based with 0 for none, while a basing refers to its
// base by 0-based position. Bases, basings and abbreviations follow the texts in that order, each
// list after its uint16 count, and they must end the section exactly.
void ReadPictureSources(TPackBytes bytes, TPackExtension& out)
{
    const std::string what = "the picture sources section";
    TFieldReader r(bytes, what);
    const std::vector<std::string> texts = ReadTexts(r, what);
    auto text = [&](const char* field) -> std::string {
        const std::uint32_t i = r.Get(2, field);
        if (i > texts.size())
            throw EPackDamage(what + ": one of its " + field + " names text " + std::to_string(i) +
                              ", but there are only " + std::to_string(texts.size()));
        return i == 0 ? std::string() : texts[i - 1];
    };
    // A name may not be text 0, the empty reference.
    auto named = [&](const std::string& name, const char* kind) {
        if (name.empty())
            throw EPackDamage(what + ": a " + kind + " has no name");
        return name;
    };
    TPictureSources sources;
    std::vector<std::string> baseNames;
    const std::uint32_t bases = r.Get(2, "base count");
    for (std::uint32_t i = 0; i < bases; ++i) {
        TPictureBase base;
        base.Name = named(text("base names"), "base");
        base.Layout = text("base layouts");
        base.Pins = int(r.Get(2, "base pin counts"));
        // Only 0 and 1 are valid; 1 records the base in DrawnBases, which DrawnBase checks.
        const std::uint32_t drawn = r.Get(1, "base picture marks");
        if (drawn > 1)
            throw EPackDamage(what + ": base " + base.Name + " has the picture mark " + std::to_string(drawn) +
                              ", not 0 or 1");
        if (drawn == 1)
            sources.DrawnBases.insert(base.Name);
        // Pushed before the emplace moves base, so baseNames keeps file order for the 0-based
        // references below, and its last entry names a duplicate in the error.
        baseNames.push_back(base.Name);
        if (!sources.Bases.emplace(base.Name, std::move(base)).second)
            throw EPackDamage(what + ": base " + baseNames.back() + " is there twice");
    }
    const std::uint32_t basings = r.Get(2, "basing count");
    for (std::uint32_t i = 0; i < basings; ++i) {
        TPictureBasing basing;
        basing.Name = named(text("basing names"), "basing");
        // 0-based, unlike the text references; the message shows the value plus one.
        const std::uint32_t base = r.Get(2, "basing bases");
        if (base >= baseNames.size())
            throw EPackDamage(what + ": basing " + basing.Name + " names base " + std::to_string(base + 1) +
                              ", but there are only " + std::to_string(baseNames.size()));
        basing.Base = baseNames[base];
        for (auto& pin : basing.Pins)
            pin = text("pin functions");
        // Copied because basing is moved into the map before the duplicate message needs its name.
        const std::string name = basing.Name;
        if (!sources.Basings.emplace(name, std::move(basing)).second)
            throw EPackDamage(what + ": basing " + name + " is there twice");
    }
    const std::uint32_t abbreviations = r.Get(2, "abbreviation count");
    for (std::uint32_t i = 0; i < abbreviations; ++i) {
        // This read is kept as its own statement because in a single assignment C++17 reads the
        // right-hand text first, which would swap function and abbreviation. A function given
        // twice keeps its last abbreviation.
        std::string function = text("abbreviated functions");
        sources.Abbreviations[std::move(function)] = text("abbreviations");
    }
    if (r.Left() != 0)
        throw EPackDamage(what + " goes on past its last abbreviation (" + std::to_string(r.Left()) + " bytes)");
    out.PictureSources = std::move(sources);
}

// Copies the bit pattern into a double without any numeric conversion.
double FromBits64(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float FromBits32(std::uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A float32 as the shortest decimal that names it, read as a double.
double FromFloat32(float f)
{
    // Uses the shortest round-trip digits: 0.1f prints as 0.1 and is read back as the double 0.1,
    // not the 0.100000001490116 that plain widening would give.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
    // On a conversion error the plain widened value is returned.
    if (ec != std::errc())
        return double(f);
    double v = 0;
    std::from_chars(buffer, end, v);
    return v;
}

void ReadModels(TPackBytes bytes, std::int32_t designatorRows,
                const std::function<std::string(std::int32_t)>& designatorText, TPackExtension& out)
{
    const std::string what = "the models section";
    // Models name designators by row, so both the row count and a text lookup must be given.
    if (!designatorText || designatorRows < 0)
        throw EPackDamage(what + " names designator rows, but the pack has no designator table to read them from");
    TFieldReader r(bytes, what);
    const std::vector<std::string> texts = ReadTexts(r, what);
    const std::uint32_t count = r.Get(2, "model count");
    std::vector<TTubeModel> models;
    models.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        TTubeModel m;
        // Rows are 0-based and must be below designatorRows.
        const std::uint32_t row = r.Get(2, "designator rows");
        if (row >= std::uint32_t(designatorRows))
            throw EPackDamage(what + ": model " + std::to_string(i + 1) + " names designator row " +
                              std::to_string(row) + ", but the pack has " + std::to_string(designatorRows));
        m.Designator = designatorText(std::int32_t(row));
        const std::string which = "model " + std::to_string(i + 1) + " (" + m.Designator + ")";
        const std::uint32_t kind = r.Get(1, "kinds");
        // The kind byte holds the family in bits 0-1, the origin kind in bits 2-3, the pentode
        // flag in bit 4, wide parameters in bit 5 and the section in bits 6-7. For 0x65 that is
        // family 1, origin 1, not pentode, wide, section 1.
        const std::uint32_t family = kind & 3u, origin = (kind >> 2) & 3u, section = kind >> 6;
        if (family > 2)
            throw EPackDamage(what + ": " + which + " has the family " + std::to_string(family) + ", not 0 to 2");
        if (origin > 2)
            throw EPackDamage(what + ": " + which + " has the origin kind " + std::to_string(origin) +
                              ", not 0 to 2");
        if (section >= std::size(ModelSections))
            throw EPackDamage(what + ": " + which + " has the section " + std::to_string(section) + ", not 0 to " +
                              std::to_string(std::size(ModelSections) - 1));
        m.Family = TModelFamily(family);
        m.Origin = TModelOrigin(origin);
        m.Pentode = (kind & 0x10u) != 0;
        const bool wide = (kind & 0x20u) != 0;
        m.Section = std::string(ModelSections[section]);
        // A 1-based index into this section's texts; 0 leaves OriginText as it was.
        const std::uint32_t originText = r.Get(2, "origins");
        if (originText > texts.size())
            throw EPackDamage(what + ": one of its origins names text " + std::to_string(originText) +
                              ", but there are only " + std::to_string(texts.size()));
        if (originText != 0)
            m.OriginText = texts[originText - 1];
        // Bits 0 to 7 select the parameters in the order of params. Each present parameter takes 8
        // bytes when wide, else 4 as a float32, and an absent one keeps TTubeModel's default.
        const std::uint32_t mask = r.Get(1, "parameter masks");
        double* params[8] = {&m.Mu, &m.Ex, &m.Kg1, &m.Kg2, &m.Kp, &m.Kvb, &m.Vct, &m.K};
        for (int b = 0; b < 8; ++b)
            if (mask & (1u << b)) {
                if (wide) {
                    // The low 32 bits come first, little-endian like every other field.
                    const std::uint64_t low = r.Get(4, "parameters");
                    const std::uint64_t high = r.Get(4, "parameters");
                    *params[b] = FromBits64(low | high << 32);
                } else {
                    *params[b] = FromFloat32(FromBits32(r.Get(4, "parameters")));
                }
                // NaN and infinities are rejected.
                if (!std::isfinite(*params[b]))
                    throw EPackDamage(what + ": " + which + " has a parameter that is not a finite number");
            }
        const std::uint32_t worst = r.Get(2, "worst errors");
        // The value is in hundredths of a percent, so 1234 gives 12.34; ModelWorstNotMeasured
        // gives -1.
        m.WorstErrorPct = worst == ModelWorstNotMeasured ? -1.0 : double(worst) / 100;
        m.Points = int(r.Get(1, "point counts"));
        models.push_back(std::move(m));
    }
    // Trailing bytes after the last model count as damage.
    if (r.Left() != 0)
        throw EPackDamage(what + " goes on past its last model (" + std::to_string(r.Left()) + " bytes)");
    out.Models = std::move(models);
}

} // namespace

// Returns only a base with picture mark 1; the pointer points into Bases and stays valid while
// this object is unchanged.
const TPictureBase* TPictureSources::DrawnBase(const std::string& name) const
{
    if (!DrawnBases.count(name))
        return nullptr;
    const auto found = Bases.find(name);
    return found == Bases.end() ? nullptr : &found->second;
}

// Unlike DrawnBase, this checks no picture mark: any basing of that name is returned.
const TPictureBasing* TPictureSources::DrawnBasing(const std::string& name) const
{
    const auto found = Basings.find(name);
    return found == Basings.end() ? nullptr : &found->second;
}

// Null when the basing's base name is not among the bases.
const TPictureBase* TPictureSources::BaseOf(const TPictureBasing& basing) const
{
    const auto found = Bases.find(basing.Base);
    return found == Bases.end() ? nullptr : &found->second;
}

// Row numbers are those of the ratings table; ReadOrigins made one index entry per rating row.
std::string_view TPackExtension::RatingOrigin(std::int32_t row) const
{
    return Lookup(OriginTexts, RatingOriginIndex, row);
}

std::string_view TPackExtension::ShortDataOrigin(std::int32_t row) const
{
    return Lookup(OriginTexts, ShortDataOriginIndex, row);
}

std::string_view TPackExtension::PinOrigin(std::int32_t row) const
{
    return Lookup(PinOriginTexts, PinOriginIndex, row);
}

// If any section's offset lies past the bitmap store's, the store is not last, and the pack size
// is returned, which ReadPackExtension takes as no extension. Otherwise the extension starts right
// after the store, clamped to the pack: a store at 9000 with 500 bytes in a 10000-byte pack gives
// 9500.
std::size_t ExtensionStart(TPackBytes pack, const std::int32_t (&sectionOffsets)[13], std::size_t bitmapDataSize)
{
    const std::int32_t bitmapData = sectionOffsets[12];
    for (std::int32_t ofs : sectionOffsets)
        if (ofs > bitmapData)
            return pack.size();
    return std::min(pack.size(), std::size_t(bitmapData) + bitmapDataSize);
}

TPackExtension ReadPackExtension(TPackBytes pack, std::size_t start, std::int32_t ratingRows, std::int32_t shortRows,
                                 std::int32_t designatorRows,
                                 const std::function<std::string(std::int32_t)>& designatorText)
{
    TPackExtension ext;
    // When there are no bytes after the last section, Present stays false.
    if (start >= pack.size())
        return ext;
    const TPackBytes block = pack.subspan(start);
    // Any bytes that are there must start with the magic number.
    if (block.size() < sizeof ExtensionMagic || std::memcmp(block.data(), ExtensionMagic, sizeof ExtensionMagic) != 0)
        throw EPackDamage("the " + std::to_string(block.size()) +
                          " bytes after the last section do not start with the extension's magic number");
    TFieldReader r(block, "the extension");
    r.Take(sizeof ExtensionMagic, "magic number");
    ext.Present = true;
    // Start is an offset in the pack, while the section offsets below are relative to the block.
    ext.Start = std::uint32_t(start);
    ext.Version = std::uint16_t(r.Get(2, "format version"));
    if (ext.Version != ExtensionVersion)
        throw EPackDamage("the extension has the format version " + std::to_string(ext.Version) +
                          "; this program reads version " + std::to_string(ExtensionVersion));
    const std::uint32_t count = r.Get(2, "section count");
    const std::size_t tableEnd = ExtensionHeaderSize + count * ExtensionEntrySize;
    // The table reader is limited to the bytes the block has, so reading the entries cannot pass
    // its end.
    TFieldReader table(block.subspan(ExtensionHeaderSize, std::min<std::size_t>(block.size() - ExtensionHeaderSize,
                                                                             count * ExtensionEntrySize)),
                       "the extension's table");
    std::vector<TExtensionSection> entries(count);
    for (auto& s : entries) {
        s.Id = table.Get(4, "identifiers");
        s.Offset = table.Get(4, "offsets");
        s.Length = table.Get(4, "lengths");
        s.Checksum = table.Get(4, "checksums");
    }
    // A uint32 CRC-32 follows the table and covers the header and table bytes before it.
    TFieldReader sealed(block.subspan(tableEnd), "the extension's table");
    if (sealed.Get(4, "checksum") != ExtensionChecksum(block.first(tableEnd)))
        throw EPackDamage("the extension's header and table fail their checksum");
    const std::size_t sectionsStart = ExtensionSectionsStart(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const TExtensionSection& s = entries[i];
        const std::string name = "extension section " + std::to_string(i + 1) + " (identifier " +
                                 std::to_string(s.Id) + ")";
        // An offset below ExtensionSectionsStart(count) would lie in the extension's header and
        // table.
        if (s.Offset < sectionsStart)
            throw EPackDamage(name + " starts at " + std::to_string(s.Offset) +
                              ", inside the extension's header and table");
        // The offset is checked first and the length compared by subtraction, so Offset + Length
        // is never computed and cannot overflow.
        if (s.Offset > block.size() || s.Length > block.size() - s.Offset)
            throw EPackDamage(name + ", " + std::to_string(s.Length) + " bytes at " + std::to_string(s.Offset) +
                              ", runs past the end of the extension's " + std::to_string(block.size()) + " bytes");
        const auto bytes = block.subspan(s.Offset, s.Length);
        if (ExtensionChecksum(bytes) != s.Checksum)
            throw EPackDamage(name + " fails its checksum");
        // Identifiers are compared with the sections already accepted, including unknown ones.
        if (std::any_of(ext.Sections.begin(), ext.Sections.end(), [&](const auto& o) { return o.Id == s.Id; }))
            throw EPackDamage(name + " is there twice");
        ext.Sections.push_back(s);
        // Each known identifier's bytes go to its reader, which fills its part of ext or throws
        // EPackDamage.
        if (s.Id == std::uint32_t(TExtensionSectionId::Origins))
            ReadOrigins(bytes, ratingRows, shortRows, ext);
        else if (s.Id == std::uint32_t(TExtensionSectionId::PictureSources))
            ReadPictureSources(bytes, ext);
        else if (s.Id == std::uint32_t(TExtensionSectionId::Models))
            ReadModels(bytes, designatorRows, designatorText, ext);
        else if (s.Id == std::uint32_t(TExtensionSectionId::PinOrigins))
            ReadPinOrigins(bytes, designatorRows, ext);
        // Other identifiers belong to later versions of the writer: skipped.
    }
    // The sections fill the block: no gap, no overlap, nothing after them.
    std::vector<TExtensionSection> byOffset = ext.Sections;
    // A sorted copy keeps ext.Sections in table order. For example, if the sections start at 64,
    // sections of 100 bytes at 64 and 20 bytes at 164 end at 184, which must be the block's size.
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const auto& a, const auto& b) { return a.Offset < b.Offset; });
    std::size_t end = sectionsStart;
    for (const auto& s : byOffset) {
        if (s.Offset != end)
            throw EPackDamage("the extension section with identifier " + std::to_string(s.Id) + " starts at " +
                              std::to_string(s.Offset) + ", where " + std::to_string(end) +
                              (s.Offset > end ? " bytes are accounted for (a gap before it)"
                                              : " bytes are accounted for (it overlaps the one before)"));
        end = std::size_t(s.Offset) + s.Length;
    }
    // Bytes after the last section count as damage, just like a gap between sections.
    if (end != block.size())
        throw EPackDamage("the extension goes on for " + std::to_string(block.size() - end) +
                          " bytes after its last section");
    return ext;
}

} // namespace datapack
