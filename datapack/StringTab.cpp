// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringTab.h"

#include "PackError.h"

#include <algorithm>

namespace datapack {

namespace {

// The full chain check: a chain that leaves the table, loops, or grows past
// 255 characters would make ExpandString fail later; refuse the pack now.
void CheckChains(const std::vector<TStringEntry>& items, std::int32_t roots, std::vector<std::uint16_t>& depth)
{
    constexpr int MaxLength = TStringTab::MaxLength;
    const std::int32_t count = std::int32_t(items.size());
    std::fill(depth.begin() + roots, depth.end(), 0);
    std::vector<std::int32_t> path;
    for (std::int32_t start = roots; start < count; ++start) {
        path.clear();
        std::int32_t at = start;
        while (depth[std::size_t(at)] == 0) {
            path.push_back(at);
            if (path.size() > std::size_t(MaxLength))
                throw EPackDamage("the string of entry " + std::to_string(start) +
                                  " is longer than 255 characters or never reaches a root");
            const std::int32_t parent = items[std::size_t(at)].Parent;
            if (parent < 0 || parent >= count)
                throw EPackDamage("entry " + std::to_string(at) + " names the parent " + std::to_string(parent) +
                                  ", which is not in the table");
            at = parent;
        }
        unsigned d = depth[std::size_t(at)];
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (++d > unsigned(MaxLength))
                throw EPackDamage("the string of entry " + std::to_string(start) + " is longer than 255 characters");
            depth[std::size_t(*it)] = static_cast<std::uint16_t>(d);
        }
    }
}

} // namespace

TStringTab::TStringTab()
{
    IndexBits = 18;
    for (int c = FirstRootChar; c < 128; ++c)
        AddRoot(static_cast<std::uint8_t>(c));
}

void TStringTab::AddRoot(std::uint8_t c)
{
    if (Count >= std::int32_t(Items.size()))
        Items.resize(Items.size() + 65536);
    Items[std::size_t(RootCount)] = TStringEntry{Count - 1, c};
    ++RootCount;
    ++Count;
}

void TStringTab::LoadFromStream(TSubReadStream& stream)
{
    const std::int32_t count = stream.Stream.ReadInt32();
    const std::uint32_t bits = static_cast<std::uint32_t>(stream.Stream.ReadInt32());
    const unsigned width = bits & 0xFFu;
    if (count < 0)
        throw EPackDamage("the entry count " + std::to_string(count) + " is negative");
    if (width > 32)
        throw EPackDamage("the parent index width " + std::to_string(width) + " is above 32");
    // Every entry takes at least 8 bits; a count the rest of the pack cannot
    // hold is damage, and must not turn into a huge allocation.
    if (std::int64_t(count) * 8 > stream.BitsLeft())
        throw EPackDamage("the entry count " + std::to_string(count) + " does not fit in the data pack");

    // Depth of each entry's string, with 0 = not yet known. An entry that
    // names an earlier one gets its depth as it is read; only when some
    // entry does not (or a string grows too long) does the full check below
    // walk the chains, and it alone decides which failure to report.
    const std::int32_t roots = std::min(RootCount, count);
    std::vector<std::uint16_t> depth(std::size_t(count), 0);
    for (std::int32_t i = 0; i < roots; ++i)
        depth[std::size_t(i)] = 1;
    bool plain = true;

    std::vector<TStringEntry> items(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto& e = items[std::size_t(i)];
        // The 7-bit character and the parent flag after it, in one read.
        const std::uint32_t head = stream.ReadBits(8);
        e.Ch = static_cast<std::uint8_t>(head & 0x7Fu);
        e.Parent = (head & 0x80u) ? static_cast<std::int32_t>(stream.ReadBits(width)) : i - 1;
        if (i >= roots) {
            const std::int32_t parent = e.Parent;
            if (parent >= 0 && parent < i && depth[std::size_t(parent)] < MaxLength)
                depth[std::size_t(i)] = static_cast<std::uint16_t>(depth[std::size_t(parent)] + 1);
            else
                plain = false;
        }
    }
    if (stream.Overrun())
        throw EPackDamage("the entries run past the end of the data pack");
    if (!plain)
        CheckChains(items, roots, depth);

    Items = std::move(items);
    Count = count;
    IndexBits = bits;
}

void TStringTab::ExpandInto(std::int32_t index, std::string& text) const
{
    char buffer[MaxLength + 1];
    int pos = MaxLength;
    for (;;) {
        if (index < 0 || index >= Count || pos == 0)
            throw EPackError("Error while expanding string " + std::to_string(index));
        const auto& e = Items[std::size_t(index)];
        buffer[--pos] = static_cast<char>(e.Ch);
        if (index < RootCount)
            break;
        index = e.Parent;
    }
    text.append(buffer + pos, buffer + MaxLength);
}

std::string TStringTab::ExpandString(std::int32_t index) const
{
    std::string text;
    ExpandInto(index, text);
    return text;
}

bool TStringTab::FindDesString(const std::string& text, std::int32_t& index) const
{
    if (text.empty())
        throw EPackError("Attempt to find null string in FindDesString()");
    const auto last = static_cast<std::uint8_t>(text.back());
    std::string candidate;
    for (std::int32_t i = 0; i < Count; ++i) {
        if (Items[std::size_t(i)].Ch != last)
            continue;
        index = i;
        candidate.clear();
        ExpandInto(i, candidate);
        if (candidate == text)
            return true;
    }
    return false;
}

} // namespace datapack
