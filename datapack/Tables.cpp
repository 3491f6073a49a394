// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tables.h"

#include "PackError.h"
#include "TextHelpers.h"

#include <algorithm>

namespace datapack {

namespace {

unsigned CheckWidth(unsigned width, unsigned limit, const char* field)
{
    if (width > limit)
        throw EPackDamage(std::string("the ") + field + " width " + std::to_string(width) + " is above " +
                          std::to_string(limit));
    return width;
}

// A record count the rest of the pack cannot hold is damage; checking it
// first keeps a broken count from becoming a huge allocation.
void CheckCount(std::int32_t count, std::int64_t bitsPerRecord, const TSubReadStream& stream)
{
    if (count < 0)
        throw EPackDamage("the record count " + std::to_string(count) + " is negative");
    if (count * std::max<std::int64_t>(bitsPerRecord, 1) > stream.BitsLeft())
        throw EPackDamage("the record count " + std::to_string(count) + " does not fit in the data pack");
}

void CheckOverrun(const TSubReadStream& stream)
{
    if (stream.Overrun())
        throw EPackDamage("the records run past the end of the data pack");
}

} // namespace

int CompareText(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int FindHeading(const std::vector<std::string>& headings, std::string_view heading)
{
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const auto& h = headings[i];
        if (h.size() == heading.size() &&
            std::equal(h.begin(), h.end(), heading.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); }))
            return int(i);
    }
    return -1;
}

void TSortedList::Add(std::string line)
{
    auto at = std::lower_bound(Lines.begin(), Lines.end(), line,
                               [](const std::string& x, const std::string& y) { return CompareText(x, y) < 0; });
    if (at != Lines.end() && CompareText(*at, line) == 0)
        return;
    Lines.insert(at, std::move(line));
}

int TSortedList::IndexOf(const std::string& line) const
{
    auto at = std::lower_bound(Lines.begin(), Lines.end(), line,
                               [](const std::string& x, const std::string& y) { return CompareText(x, y) < 0; });
    return (at != Lines.end() && CompareText(*at, line) == 0) ? int(at - Lines.begin()) : -1;
}

// ---- TBasing ----------------------------------------------------------

void TBasing::LoadFromStream(TSubReadStream& stream)
{
    auto& in = stream.Stream;
    const std::int32_t count = in.ReadInt32();
    in.ReadUInt8();
    StringBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "string index"));
    BaseTypeBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 8, "base type"));
    PinBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "pin function"));
    ReadLines(in, BaseTypes, in.ReadInt32());
    ReadLines(in, PinFunctions, in.ReadInt32());
    CheckCount(count, 2 * StringBits + BaseTypeBits + PinSlots, stream);

    Items.assign(std::size_t(count), TBasingRec{});
    for (auto& rec : Items) {
        rec.NameStr = static_cast<std::int32_t>(stream.ReadBits(StringBits));
        rec.BaseType = static_cast<std::uint8_t>(stream.ReadBits(BaseTypeBits));
        rec.DescStr = static_cast<std::int32_t>(stream.ReadBits(StringBits));
        for (auto& pin : rec.Pins)
            pin = static_cast<std::int32_t>(stream.ReadOptional(PinBits, 0));
    }
    CheckOverrun(stream);
    Count = count;

    // Positions that point past the name lists would read outside them.
    for (std::int32_t i = 0; i < Count; ++i) {
        const auto& rec = Items[std::size_t(i)];
        if (rec.BaseType >= BaseTypes.size())
            throw EPackDamage("basing " + std::to_string(i) + " names base type " + std::to_string(rec.BaseType) +
                              ", but there are only " + std::to_string(BaseTypes.size()));
        for (auto pin : rec.Pins)
            if (pin != 0 && std::size_t(pin) >= PinFunctions.size())
                throw EPackDamage("basing " + std::to_string(i) + " names pin function " + std::to_string(pin) +
                                  ", but there are only " + std::to_string(PinFunctions.size()));
    }
}

const TBasingRec& TBasing::Record(std::int32_t index) const
{
    if (index < 0 || index >= Count)
        throw EPackError("Basing index " + std::to_string(index) + " out of range");
    return Items[std::size_t(index)];
}

std::string TBasing::Name(std::int32_t index) const
{
    return Strings->ExpandString(Record(index).NameStr);
}

std::string TBasing::BaseName(std::int32_t index) const
{
    return BaseTypes[Record(index).BaseType];
}

std::string TBasing::Description(std::int32_t index) const
{
    const auto& rec = Record(index);
    return rec.DescStr == 0 ? std::string() : Strings->ExpandString(rec.DescStr);
}

const std::vector<std::string>& TBasing::Pins(std::int32_t index)
{
    const auto& rec = Record(index);
    PinList.clear();
    for (auto pin : rec.Pins)
        PinList.push_back(pin == 0 ? std::string() : PinFunctions[std::size_t(pin)]);
    return PinList;
}

// ---- TDes -------------------------------------------------------------

void TDes::SetBasingBits(std::uint8_t bits)
{
    BasingBits = bits;
    NoBasing = static_cast<std::int32_t>((std::uint64_t(1) << (bits % 32)) - 1);
}

void TDes::LoadFromStream(TSubReadStream& stream)
{
    auto& in = stream.Stream;
    const std::int32_t count = in.ReadInt32();
    in.ReadUInt8();
    DeltaBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "key delta"));
    SetBasingBits(static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 16, "basing")));
    CheckCount(count, 2, stream);

    Items.assign(std::size_t(count), TDesRec{});
    std::int64_t key = 0;
    for (auto& row : Items) {
        key += stream.ReadOptional(DeltaBits, 1);
        if (key > INT32_MAX)
            throw EPackDamage("the designator keys grow past the largest index");
        row.DesString = static_cast<std::int32_t>(key);
        row.Basing = static_cast<std::uint16_t>(stream.ReadOptional(BasingBits, std::uint32_t(NoBasing)));
    }
    CheckOverrun(stream);
    Count = count;
}

std::int32_t TDes::BasingOf(std::int32_t row, const char* failure) const
{
    if (Basing == nullptr)
        throw EPackError(failure);
    if (row < 0 || row >= Count)
        throw EPackError("Designator row " + std::to_string(row) + " out of range");
    const std::uint16_t b = Items[std::size_t(row)].Basing;
    return b == std::uint32_t(NoBasing) ? -1 : b;
}

bool TDes::HasBasing(std::int32_t row) const
{
    return BasingOf(row, "Basing not assigned in TDes::BasingName()") >= 0;
}

std::string TDes::BasingName(std::int32_t row) const
{
    const auto b = BasingOf(row, "Basing not assigned in TDes::BasingName()");
    return b < 0 ? std::string() : Basing->Name(b);
}

std::string TDes::BaseName(std::int32_t row) const
{
    const auto b = BasingOf(row, "Basing not assigned in TDes::BasingName()");
    return b < 0 ? std::string() : Basing->BaseName(b);
}

std::string TDes::BasingDescription(std::int32_t row) const
{
    const auto b = BasingOf(row, "Basing not assigned in TDes::BasingName()");
    return b < 0 ? std::string() : Basing->Description(b);
}

const std::vector<std::string>* TDes::Pins(std::int32_t row) const
{
    const auto b = BasingOf(row, "Basing not assigned in TDes::Pins()");
    return b < 0 ? nullptr : &Basing->Pins(b);
}

std::string TDes::DesignatorText(std::int32_t row) const
{
    if (row < 0 || row >= Count)
        throw EPackError("Designator row " + std::to_string(row) + " out of range");
    return DecodeDesignator(Strings->ExpandString(Items[std::size_t(row)].DesString));
}

std::int32_t TDes::FindDesignator(const std::string& text) const
{
    std::int32_t s = 0;
    if (!Strings->FindDesString(EncodeDesignator(text), s))
        throw EPackError("Unable to find string " + text);
    for (std::int32_t row = 0; row < Count; ++row)
        if (Items[std::size_t(row)].DesString == s)
            return row;
    throw EPackError("Unabled to find designator " + text);
}

// ---- TSubs ------------------------------------------------------------

void TSubs::LoadFromStream(TSubReadStream& stream)
{
    auto& in = stream.Stream;
    const std::int32_t count = in.ReadInt32();
    FirstDeltaBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "key delta"));
    SecondBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "second key"));
    CheckCount(count, 3 + SecondBits, stream);

    Items.assign(std::size_t(count), TSubsRec{});
    std::int64_t first = 0;
    for (auto& row : Items) {
        const std::uint32_t flags = stream.ReadBits(3);
        row.Kind = static_cast<std::uint8_t>(flags & 3u);
        const std::uint32_t delta = (flags & 4u) ? 0 : stream.ReadBits(FirstDeltaBits);
        row.Second = static_cast<std::int32_t>(stream.ReadBits(SecondBits));
        first += delta;
        if (first > INT32_MAX)
            throw EPackDamage("the substitute keys grow past the largest index");
        row.First = static_cast<std::int32_t>(first);
    }
    CheckOverrun(stream);
    Count = count;
}

// ---- Ratings and short data ------------------------------------------

template <int Capacity>
void TValueTable<Capacity>::LoadFromStream(TSubReadStream& stream)
{
    auto& in = stream.Stream;
    const std::int32_t count = in.ReadInt32();
    KeyBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "key"));
    ValueBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "value"));
    const std::int32_t headings = in.ReadInt32();
    if (headings < 0 || headings > Capacity)
        throw EPackDamage("the heading count " + std::to_string(headings) + " is outside 0 to " +
                          std::to_string(Capacity));
    ReadLines(in, Headings, headings);
    CheckCount(count, KeyBits + headings, stream);

    Rows.assign(std::size_t(count), TRow{});
    for (auto& row : Rows) {
        row[0] = static_cast<std::int32_t>(stream.ReadBits(KeyBits));
        for (int c = 0; c < headings; ++c)
            row[std::size_t(c + 1)] = static_cast<std::int32_t>(stream.ReadOptional(ValueBits, 0));
    }
    CheckOverrun(stream);
    Count = count;
}

template class TValueTable<14>;
template class TValueTable<20>;

TRatings::TRatings()
{
    Headings = {"Vh", "Ih", "VaMax", "Vg2Max", "VhkMax", "PaMax", "Pg2Max", "IkMax", "Cgk", "Cak", "Cga", "Notes"};
}

TShort::TShort()
{
    Headings = {"Class", "Va", "Vg2", "Vg1", "Ia", "Ig2", "Ra", "S", "Rk",
                "Zout", "Pout", "THD", "RMSin", "IRect", "Cout", "RSer", "Notes"};
}

// ---- Data sheets and sites -------------------------------------------

void TSheets::LoadFromStream(TSubReadStream& stream)
{
    auto& in = stream.Stream;
    const std::int32_t count = in.ReadInt32();
    StringBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "string index"));
    SiteBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "site"));
    CheckCount(count, 3 * StringBits + SiteBits, stream);

    Items.assign(std::size_t(count), TSheetRec{});
    for (auto& row : Items) {
        row.DesString = static_cast<std::int32_t>(stream.ReadBits(StringBits));
        row.Site = static_cast<std::int32_t>(stream.ReadBits(SiteBits));
        row.FormatStr = static_cast<std::int32_t>(stream.ReadBits(StringBits));
        row.UrlStr = static_cast<std::int32_t>(stream.ReadBits(StringBits));
    }
    CheckOverrun(stream);
    Count = count;
}

void TSites::LoadFromStream(TSubReadStream& stream)
{
    auto& in = stream.Stream;
    const std::int32_t count = in.ReadInt32();
    FieldBits = static_cast<std::uint8_t>(CheckWidth(in.ReadUInt8(), 32, "field"));
    CheckCount(count, 3 * FieldBits, stream);

    Items.assign(std::size_t(count), TSiteRec{});
    for (auto& row : Items) {
        row.Value = static_cast<std::int32_t>(stream.ReadBits(FieldBits));
        row.NameStr = static_cast<std::int32_t>(stream.ReadBits(FieldBits));
        row.AddressStr = static_cast<std::int32_t>(stream.ReadBits(FieldBits));
    }
    CheckOverrun(stream);
    Count = count;
}

std::string TSites::SiteName(std::uint8_t site) const
{
    const int row = site % 128;
    if (row >= Count)
        throw EPackError("Site " + std::to_string(row) + " is not in the site table");
    return Strings->ExpandString(Items[std::size_t(row)].NameStr);
}

} // namespace datapack
