// SPDX-License-Identifier: GPL-3.0-or-later
// The stock and the pack: the type a written name is, and the reference a
// measurement is compared with.
#include "PackFixtures.h"
#include "stock/PackLink.h"
#include "tubeview/core/TubedataCore.h"

#include <gtest/gtest.h>

using namespace stock;

namespace {

const datapack::TDatabase& LinkDb()
{
    static const auto db = [] {
        auto source = fixtures::SmallSource();
        source.ShortHeadings = {"Class", "Va", "Vg2", "Vg1", "Ia", "Ra", "S", "Notes"};
        source.ShortData = {
            {"ECC83", {"A", "250", "", "-2", "1.2", "62500", "1.6"}, "maker's data sheet"},
            {"ECC83", {"", "200", "", "-1.5", "", "", "1.5", "Tester test point"}, "tester setting"},
            {"6L6-GT", {"A1", "250", "", "-14"}, "maker's data sheet"},       // no Ia or S
            {"6L6-GT", {"A1", "350", "250", "-18", "54", "", "5.2"}, "maker's data sheet"},
            {"807", {"", "300", "200", "-10", "", "", "6"}, "tester setting"}, // the origin alone says so
            {"0A2", {"", "150"}},
        };
        return fixtures::Load(packwriter::WritePack(source));
    }();
    return *db;
}

} // namespace

TEST(StockPackLink, NamesLinkToThePacksType)
{
    tubeview::TTubedataCore core(LinkDb());
    struct TCase {
        const char* Written;
        const char* Type;
    };
    const TCase cases[] = {
        {"ECC83", "ECC83"}, {"ecc83", "ECC83"},   {"12ax7", "12AX7"}, {"6L6GT", "6L6-GT"},
        {"6l6 gt", "6L6-GT"}, {"ECC83B", "ecc83b"}, {"KT88", ""},     {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkType(core, c.Written), c.Type) << c.Written;
}

TEST(StockPackLink, TheTestersPointComesFirst)
{
    tubeview::TTubedataCore core(LinkDb());
    struct TCase {
        const char* Type;
        std::optional<TReference> Ref;
    };
    const TCase cases[] = {
        {"ECC83", TReference{"tester", {200, std::nullopt, -1.5}, std::nullopt, 1.5}},
        {"6L6-GT", TReference{"data sheet", {350, 250, -18}, 54, 5.2}},
        {"807", TReference{"tester", {300, 200, -10}, std::nullopt, 6}},
        {"0A2", std::nullopt},   // Va alone
        {"12AX7", std::nullopt}, // no short data
        {"KT88", std::nullopt},  // not in the pack
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const auto ref = ReferenceOf(core, c.Type);
        ASSERT_EQ(ref.has_value(), c.Ref.has_value());
        if (!ref)
            continue;
        EXPECT_EQ(ref->Origin, c.Ref->Origin);
        EXPECT_EQ(ref->Point.Va, c.Ref->Point.Va);
        EXPECT_EQ(ref->Point.Vg2, c.Ref->Point.Vg2);
        EXPECT_EQ(ref->Point.Vg1, c.Ref->Point.Vg1);
        EXPECT_EQ(ref->Ia, c.Ref->Ia);
        EXPECT_EQ(ref->S, c.Ref->S);
    }
    // The line the tube view shows from it.
    TMeasurement m;
    m.Point = {200, std::nullopt, -1.5};
    m.S = 1.35;
    EXPECT_EQ(CompareWithReference(m, *ReferenceOf(core, "ECC83")),
              std::vector<std::string>{"S 1.35 mA/V = 90 % of the tester's 1.5"});
}
