// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Prefix-tree string tables: every entry adds one character to the string
// of its parent entry, so texts that share a beginning share storage.

#include "SubStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

#pragma pack(push, 1)
struct TStringEntry {
    std::int32_t Parent;
    std::uint8_t Ch;
};
#pragma pack(pop)

class TStringTab {
public:
    static constexpr int MaxLength = 255;
    static constexpr int FirstRootChar = 24;
    static constexpr int ConstructedRoots = 104;

    TStringTab();

    void AddRoot(std::uint8_t c);
    // Replaces the contents with the section at the stream's position and
    // checks that every chain reaches a root within 255 characters.
    void LoadFromStream(TSubReadStream& stream);
    std::string ExpandString(std::int32_t index) const;
    // Appends the string of entry index to text (no allocation when text
    // has room); the same checks and failures as ExpandString.
    void ExpandInto(std::int32_t index, std::string& text) const;
    bool FindDesString(const std::string& text, std::int32_t& index) const;

    std::vector<TStringEntry> Items;
    std::int32_t RootCount = 0;
    std::int32_t Count = 0;
    std::uint32_t IndexBits = 18;
};

} // namespace datapack
