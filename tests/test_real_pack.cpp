// SPDX-License-Identifier: GPL-3.0-or-later
// The pack built from the program's own data/: what its size must stay
// within, so that the executable carrying it stays small.
#include "PackFixtures.h"

#include "datapack/PackExtension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::uint8_t> RealPack()
{
    std::ifstream in(REAL_PACK_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(RealPack, ModelsSectionStaysUnder100kB)
{
    const auto pack = RealPack();
    ASSERT_FALSE(pack.empty()) << "cannot read " << REAL_PACK_FILE;
    const auto db = fixtures::Load(pack);
    const auto& sections = db->Extension.Sections;
    const auto models = std::find_if(sections.begin(), sections.end(), [](const auto& s) {
        return s.Id == std::uint32_t(datapack::TExtensionSectionId::Models);
    });
    ASSERT_NE(models, sections.end());
    EXPECT_LT(models->Length, 100'000u) << db->Extension.Models.size() << " models";
    // Every model came through with its tube's name.
    EXPECT_GT(db->Extension.Models.size(), 3000u);
    for (const auto& m : db->Extension.Models)
        ASSERT_FALSE(m.Designator.empty());
}
