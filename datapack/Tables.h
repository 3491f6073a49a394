// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table objects of the data pack. Each reads its section through a
// TSubReadStream and is read-only afterwards; texts are indices into the
// string tables, which the tables are given when they are made.

#include "StringTab.h"
#include "SubStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datapack {

// The one fixed comparison of the sorted name lists: ASCII letters compared
// without regard to case, everything else by byte value. It does not depend
// on the process locale, so a pack reads the same everywhere.
int CompareText(const std::string& a, const std::string& b);

// The position of the first heading equal to `heading`, ASCII letters
// compared without regard to case; -1 when there is none.
int FindHeading(const std::vector<std::string>& headings, std::string_view heading);

// A sorted list that ignores a line equal (under CompareText) to one it holds.
class TSortedList {
public:
    void Clear() { Lines.clear(); }
    void Add(std::string line);
    int IndexOf(const std::string& line) const;
    std::size_t size() const { return Lines.size(); }
    const std::string& operator[](std::size_t i) const { return Lines[i]; }

    std::vector<std::string> Lines;
};

// Filled field by field, never read as raw bytes, so the records keep
// their natural alignment.
struct TBasingRec {
    std::int32_t NameStr;
    std::uint8_t BaseType;
    std::int32_t DescStr;
    std::int32_t Pins[14];
};
struct TDesRec {
    std::int32_t DesString;
    std::uint16_t Basing;
};
struct TSubsRec {
    std::int32_t First;
    std::int32_t Second;
    std::uint8_t Kind;
};

struct TSheetRec {
    std::int32_t DesString;
    std::int32_t Site;
    std::int32_t FormatStr;
    std::int32_t UrlStr;
};

struct TSiteRec {
    std::int32_t Value;
    std::int32_t NameStr;
    std::int32_t AddressStr;
};

inline constexpr int PinSlots = 14;

class TBasing {
public:
    explicit TBasing(const TStringTab& basingStrings) : Strings(&basingStrings) {}

    void LoadFromStream(TSubReadStream& stream);
    std::string Name(std::int32_t index) const;
    std::string BaseName(std::int32_t index) const;
    std::string Description(std::int32_t index) const;
    // Refills and returns the shared PinList: one line per slot.
    const std::vector<std::string>& Pins(std::int32_t index);

    TSortedList PinFunctions;
    std::vector<std::string> PinList;
    std::vector<TBasingRec> Items;
    std::uint8_t StringBits = 0, BaseTypeBits = 0, PinBits = 0;
    std::int32_t Count = 0;
    TSortedList BaseTypes;

private:
    const TBasingRec& Record(std::int32_t index) const;
    const TStringTab* Strings;
};

class TDes {
public:
    explicit TDes(const TStringTab& designatorStrings) : Strings(&designatorStrings) {}

    void LoadFromStream(TSubReadStream& stream);
    void SetBasingBits(std::uint8_t bits);
    void SetBasing(TBasing* basing) { Basing = basing; }

    std::string BasingName(std::int32_t row) const;
    std::string BaseName(std::int32_t row) const;
    std::string BasingDescription(std::int32_t row) const;
    // The row's pin lines, or nothing for a designator without basing.
    const std::vector<std::string>* Pins(std::int32_t row) const;
    std::string DesignatorText(std::int32_t row) const;
    std::int32_t FindDesignator(const std::string& text) const;
    bool HasBasing(std::int32_t row) const;

    TBasing* Basing = nullptr;
    std::uint8_t DeltaBits = 0;
    std::uint8_t BasingBits = 0;
    std::int32_t NoBasing = 0;
    std::vector<TDesRec> Items;
    std::int32_t Count = 0;

private:
    // The basing record of a row, or -1 without basing; fails before the link.
    std::int32_t BasingOf(std::int32_t row, const char* failure) const;
    const TStringTab* Strings;
};

class TSubs {
public:
    void LoadFromStream(TSubReadStream& stream);

    std::uint8_t SecondBits = 0;
    std::uint8_t FirstDeltaBits = 0;
    std::vector<TSubsRec> Items;
    std::int32_t Count = 0;
};

// Ratings and short data share one layout; only the row capacity and the
// built-in headings differ.
template <int Capacity>
class TValueTable {
public:
    static constexpr int MaxHeadings = Capacity;
    using TRow = std::array<std::int32_t, Capacity + 1>;

    void LoadFromStream(TSubReadStream& stream);
    std::int32_t HeadingCount() const { return std::int32_t(Headings.size()); }
    // The index of a heading (letter case ignored), or -1.
    int HeadingIndex(const std::string& heading) const { return FindHeading(Headings, heading); }

    std::vector<std::string> Headings;
    std::vector<TRow> Rows;
    std::int32_t Count = 0;
    std::uint8_t KeyBits = 0, ValueBits = 0;
};

class TRatings : public TValueTable<14> {
public:
    TRatings();
};

class TShort : public TValueTable<20> {
public:
    TShort();
};

extern template class TValueTable<14>;
extern template class TValueTable<20>;

class TSheets {
public:
    void LoadFromStream(TSubReadStream& stream);

    std::uint8_t StringBits = 18;
    std::uint8_t SiteBits = 7;
    std::vector<TSheetRec> Items;
    std::int32_t Count = 0;
};

class TSites {
public:
    explicit TSites(const TStringTab& miscStrings) : Strings(&miscStrings) {}

    void LoadFromStream(TSubReadStream& stream);
    std::string SiteName(std::uint8_t site) const;

    std::uint8_t FieldBits = 16;
    std::vector<TSiteRec> Items;
    std::int32_t Count = 0;

private:
    const TStringTab* Strings;
};

} // namespace datapack
