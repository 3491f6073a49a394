// SPDX-License-Identifier: GPL-3.0-or-later
// The stock file: items, measurements, sets, delete and undo, summaries.
#include "PackFixtures.h"
#include "StockFixtures.h"
#include "stock/StockCsv.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fixtures::ErrorOf;
using fixtures::Item;
using fixtures::Measurement;
using fixtures::TStockFile;
using namespace stock;

// Items are written, the handle is closed, and the file is opened again. The items read back sort
// by designator without regard to case.
TEST(Stock, ItemsAreStoredAndReadBackInDesignatorOrder)
{
    TStockFile file("stock-items");
    auto s = file.Open();
    TItem a = Item("12AX7", 2);
    a.Maker = "Mullard";
    a.Condition = "NOS";
    a.Location = "drawer 3";
    a.Bought = "2024-05-01";
    a.Notes = "from the \"Blackpool\" box,\nboxed";
    const auto idA = s->AddItem(a);
    const auto idB = s->AddItem(Item("6l6gc", 4));
    const auto idC = s->AddItem(Item("EL34"));
    // Destroying the first handle before reopening shows the rows come from the file, not from
    // that object.
    s.reset();

    auto again = file.Open();
    const auto items = again->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Id, idA);
    EXPECT_EQ(items[1].Id, idB); // "6l6gc" sorts without regard to case
    EXPECT_EQ(items[2].Id, idC);
    a.Id = idA;
    const auto read = again->Item(idA);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Notes, a.Notes);
    EXPECT_EQ(read->Maker, "Mullard");
    EXPECT_EQ(read->Count, 2);
    // An id that is not in the stock gives an empty result, not an exception.
    EXPECT_FALSE(again->Item(999));

    TItem changed = *read;
    changed.Count = 3;
    changed.Location = "shelf";
    // UpdateItem replaces the stored row with the same Id. With an Id not in the stock it throws
    // TStockError.
    again->UpdateItem(changed);
    EXPECT_EQ(again->Item(idA)->Count, 3);
    EXPECT_EQ(again->Item(idA)->Location, "shelf");
    changed.Id = 999;
    EXPECT_THROW(again->UpdateItem(changed), TStockError);
}

// Measurements are listed per item in the order added. MeasurementsOfType gathers them across
// items by the items' Type.
TEST(Stock, MeasurementsBelongToAnItem)
{
    TStockFile file("stock-measurements");
    auto s = file.Open();
    const auto item = s->AddItem(Item("EL34", 2));
    auto m = Measurement(item, 48, 10.5, "1");
    m.Point.Vg2 = 250;
    const auto id = s->AddMeasurement(m);
    // Ia is left empty, which is allowed because S is given.
    s->AddMeasurement(Measurement(item, std::nullopt, 9.8, "2"));
    const auto other = s->AddItem(Item("6V6", 1));
    s->AddMeasurement(Measurement(other, 45, 4.1));

    const auto ms = s->Measurements(item);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].Id, id);
    EXPECT_EQ(ms[0].Point.Vg2, 250.0);
    EXPECT_EQ(ms[0].Ia, 48.0);
    EXPECT_FALSE(ms[1].Ia);
    EXPECT_EQ(ms[1].S, 9.8);
    // Item sets Type to the designator when none is given, so there are 2 EL34 measurements and 1
    // for 6V6.
    EXPECT_EQ(s->MeasurementsOfType("EL34").size(), 2u);
    EXPECT_EQ(s->MeasurementsOfType("6V6").size(), 1u);

    auto changed = ms[1];
    changed.Ia = 47;
    s->UpdateMeasurement(changed);
    EXPECT_EQ(s->Measurements(item)[1].Ia, 47.0);
    s->DeleteMeasurement(id);
    EXPECT_EQ(s->Measurements(item).size(), 1u);
    // A second delete of the same id throws, and so does a measurement for item 12345, which does
    // not exist.
    EXPECT_THROW(s->DeleteMeasurement(id), TStockError);
    EXPECT_THROW(s->AddMeasurement(Measurement(12345, 1, 1)), TStockError);
}

// Every writer refuses a bad row with a message naming the field, and
// stores nothing.
TEST(Stock, BadRowsAreRefusedNamingTheField)
{
    TStockFile file("stock-bad-rows");
    auto s = file.Open();
    const auto item = s->AddItem(Item("EL34"));

    struct TCase {
        const char* Name;
        TItem Row;
        const char* Message;
    };
    // A designator of spaces only counts as empty.
    TItem blank = Item("EL34");
    blank.Designator = "  ";
    const TCase items[] = {
        {"zero count", Item("EL34", 0), "count: 0 is not a count (1 to 1000000)"},
        {"negative count", Item("EL34", -1), "count: -1 is not a count (1 to 1000000)"},
        {"huge count", Item("EL34", 2000000), "count: 2000000 is not a count (1 to 1000000)"},
        {"no designator", blank, "designator: empty; an item needs the tube's designator"},
    };
    for (const auto& c : items)
        EXPECT_EQ(ErrorOf([&] { s->AddItem(c.Row); }), c.Message) << c.Name;

    struct TMCase {
        const char* Name;
        TMeasurement Row;
        const char* Message;
    };
    // Builds a valid measurement and applies one change, so each case breaks exactly one rule.
    auto without = [&](auto change) {
        auto m = Measurement(item, 48, 10);
        change(m);
        return m;
    };
    const TMCase measurements[] = {
        {"no test point", without([](TMeasurement& m) { m.Point.Va = 0; }),
         "va: empty; a measurement needs the anode voltage of its test point (more than 0 V)"},
        {"negative Va", without([](TMeasurement& m) { m.Point.Va = -250; }),
         "va: -250; a measurement needs the anode voltage of its test point (more than 0 V)"},
        {"no figure", without([](TMeasurement& m) { m.Ia.reset(), m.S.reset(); }),
         "ia: empty, and s too; a measurement needs Ia or S"},
        {"negative Ia", without([](TMeasurement& m) { m.Ia = -1; }), "ia: -1 is not a current (0 mA or more)"},
        {"negative S", without([](TMeasurement& m) { m.S = -0.5; }),
         "s: -0.5 is not a transconductance (0 mA/V or more)"},
        {"negative Vg2", without([](TMeasurement& m) { m.Point.Vg2 = -5; }),
         "vg2: -5 is not a screen voltage (0 V or more)"},
        {"no such item", without([](TMeasurement& m) { m.ItemId = 77; }), "item: no item 77 in the stock"},
    };
    for (const auto& c : measurements)
        EXPECT_EQ(ErrorOf([&] { s->AddMeasurement(c.Row); }), c.Message) << c.Name;
    // After every refusal the stock still holds only the setup item, with no measurement.
    EXPECT_EQ(s->Items().size(), 1u);
    EXPECT_TRUE(s->Measurements(item).empty());
}

// DeleteItem returns the item, its measurements and every set that lost a member. Restore puts
// them all back under their old ids.
TEST(Stock, DeleteAndRestoreBringBackTheSameIds)
{
    TStockFile file("stock-undo");
    auto s = file.Open();
    const auto keep = s->AddItem(Item("6L6GC", 2));
    const auto gone = s->AddItem(Item("6L6GC", 2));
    const auto k1 = s->AddMeasurement(Measurement(keep, 70, 6.0, "1"));
    const auto k2 = s->AddMeasurement(Measurement(keep, 71, 6.1, "2"));
    const auto g1 = s->AddMeasurement(Measurement(gone, 70.5, 6.05, "1"));
    const auto g2 = s->AddMeasurement(Measurement(gone, 70.2, 6.02, "2"));
    const auto pairKeep = s->AddSet("kept pair", {k1, k2});
    // The quad mixes two measurements of each item, so deleting gone takes it. The pair, all from
    // keep, stays.
    const auto quad = s->AddSet("quad", {k1, k2, g1, g2});
    const auto before = s->Sets();
    ASSERT_EQ(before.size(), 2u);

    const auto deleted = s->DeleteItem(gone);
    EXPECT_EQ(deleted.Item.Id, gone);
    EXPECT_EQ(deleted.Measurements.size(), 2u);
    ASSERT_EQ(deleted.Sets.size(), 1u); // the quad lost members: removed whole
    EXPECT_EQ(deleted.Sets[0].Id, quad);
    EXPECT_FALSE(s->Item(gone));
    ASSERT_EQ(s->Sets().size(), 1u);
    EXPECT_EQ(s->Sets()[0].Id, pairKeep);

    // An item added meanwhile does not take the deleted one's id.
    const auto added = s->AddItem(Item("EL84"));
    // Ids are not reused: the new item gets an id above the deleted one.
    EXPECT_GT(added, gone);

    s->Restore(deleted);
    const auto item = s->Item(gone);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Count, 2);
    const auto ms = s->Measurements(gone);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].Id, g1);
    EXPECT_EQ(ms[1].Id, g2);
    const auto after = s->Sets();
    ASSERT_EQ(after.size(), 2u);
    // The restored quad is listed after the pair, with its members in their original order.
    EXPECT_EQ(after[1].Id, quad);
    EXPECT_EQ(after[1].Members, (std::vector<std::int64_t>{k1, k2, g1, g2}));
    EXPECT_EQ(after[1].Name, "quad");

    // Twice is refused, and changes nothing; so is nothing deleted.
    EXPECT_THROW(s->Restore(deleted), TStockError);
    // An empty TDeleted is refused with its own message.
    EXPECT_EQ(ErrorOf([&] { s->Restore(TDeleted{}); }), "id: nothing deleted to put back");
    // Three items: keep, the restored gone, and the EL84 added meanwhile.
    EXPECT_EQ(s->Items().size(), 3u);
}

// The spread is the range divided by the mean. For Ia 50 and 51 that is 1 / 50.5, and for 50, 51,
// 49 and 50 it is (51 − 49) / 50. The S values are all 10, so their spread is 0.
TEST(Stock, SetsCarryTheirSpreadAndCountInTheSummary)
{
    TStockFile file("stock-sets");
    auto s = file.Open();
    const auto a = s->AddItem(Item("EL34", 4));
    const auto b = s->AddItem(Item("6V6", 2));
    std::vector<std::int64_t> m;
    for (double ia : {50.0, 51.0, 49.0, 50.0})
        m.push_back(s->AddMeasurement(Measurement(a, ia, 10.0, std::to_string(m.size() + 1))));
    const auto v1 = s->AddMeasurement(Measurement(b, 45, 4.0, "1"));
    const auto v2 = s->AddMeasurement(Measurement(b, 46, 4.1, "2"));

    s->AddSet("pair", {m[0], m[1]});
    s->AddSet("quad", m);
    s->AddSet("6V6 pair", {v1, v2});
    const auto sets = s->SetsOfType("EL34");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_DOUBLE_EQ(*sets[0].Spread.Ia, 1.0 / 50.5);
    EXPECT_DOUBLE_EQ(*sets[0].Spread.S, 0.0);
    EXPECT_DOUBLE_EQ(*sets[1].Spread.Ia, 2.0 / 50.0);

    // Tubes is the Count of the EL34 item (4). Pairs and Quads count that type's sets of 2 and 4
    // members, and a type with no item gives 0 tubes.
    const auto summary = s->Summary("EL34");
    EXPECT_EQ(summary.Tubes, 4);
    EXPECT_EQ(summary.Pairs, 1);
    EXPECT_EQ(summary.Quads, 1);
    EXPECT_EQ(s->Summary("6V6").Pairs, 1);
    EXPECT_EQ(s->Summary("6V6").Quads, 0);
    EXPECT_EQ(s->Summary("12AX7").Tubes, 0);
    // Types are the distinct item types, sorted.
    EXPECT_EQ(s->Types(), (std::vector<std::string>{"6V6", "EL34"}));

    // Refused are a set of three, the same measurement twice, members of two types, and a
    // measurement id that does not exist.
    EXPECT_THROW(s->AddSet("three", {m[0], m[1], m[2]}), TStockError);
    EXPECT_THROW(s->AddSet("twice", {m[0], m[0]}), TStockError);
    EXPECT_THROW(s->AddSet("mixed", {m[0], v1}), TStockError);
    EXPECT_THROW(s->AddSet("missing", {m[0], 999}), TStockError);

    // Deleting a member's measurement removes its sets whole.
    s->DeleteMeasurement(m[0]);
    // Both EL34 sets held m[0], so both are gone, and only the 6V6 pair is left.
    EXPECT_EQ(s->SetsOfType("EL34").size(), 0u);
    EXPECT_EQ(s->Sets().size(), 1u);
}

// An absolute XDG_DATA_HOME is used as the base. A relative one is ignored like an unset one, and
// both fall back to HOME/.local/share.
TEST(Stock, DefaultPathFollowsXdgDataHome)
{
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldData ? oldData : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(DefaultStockPath(), "/tmp/xdg-data/ruzedo/stock.sqlite");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(DefaultStockPath(), std::string(std::getenv("HOME")) + "/.local/share/ruzedo/stock.sqlite");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultStockPath(), std::string(std::getenv("HOME")) + "/.local/share/ruzedo/stock.sqlite");
    // Puts XDG_DATA_HOME back only if it was set before the test.
    if (oldData)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}
