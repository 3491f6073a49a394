// SPDX-License-Identifier: GPL-3.0-or-later
// The pack writer: what it writes loads back to the same tables, in the
// same bytes every time, and what the format cannot hold is refused.
#include "PackFixtures.h"

#include "packwriter/Synth.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace datapack;
using namespace packwriter;

namespace {

using fixtures::ErrorOf;

std::string Cell(const TDatabase& db, std::int32_t v)
{
    return v == 0 ? std::string() : db.DataStrings.ExpandString(v);
}

std::string KeyText(const TDatabase& db, std::int32_t key)
{
    return DecodeDesignator(db.DesignatorStrings.ExpandString(key));
}

// Every table of the loaded pack equals the source it was written from.
void ExpectSameTables(const TPackSource& src, const TDatabase& db)
{
    auto& des = db.Designators();
    ASSERT_EQ(des.Count, std::int32_t(src.Designators.size()));
    std::vector<std::string> texts, rootTexts;
    std::map<std::string, int> basingOf;
    for (const auto& d : src.Designators)
        basingOf[d.Text] = d.Basing;
    for (std::int32_t r = 0; r < des.Count; ++r) {
        // Designators stored as one character are roots and come first.
        auto& list = des.Items[std::size_t(r)].DesString < 104 ? rootTexts : texts;
        list.push_back(des.DesignatorText(r));
        const int b = basingOf.at(list.back());
        EXPECT_EQ(des.BasingName(r), b < 0 ? std::string() : src.Basings[std::size_t(b)].Name);
        if (r > 0)
            EXPECT_LT(des.Items[std::size_t(r - 1)].DesString, des.Items[std::size_t(r)].DesString);
    }
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), DesignatorLess)) << "table order is display order";
    EXPECT_TRUE(std::is_sorted(rootTexts.begin(), rootTexts.end(), DesignatorLess));

    auto& basings = db.Basings();
    ASSERT_EQ(basings.Count, std::int32_t(src.Basings.size()));
    for (std::int32_t i = 0; i < basings.Count; ++i) {
        const auto& b = src.Basings[std::size_t(i)];
        EXPECT_EQ(basings.Name(i), b.Name);
        EXPECT_EQ(basings.BaseName(i), b.Base);
        EXPECT_EQ(basings.Description(i), b.Description);
        EXPECT_EQ(basings.Pins(i), std::vector<std::string>(b.Pins.begin(), b.Pins.end()));
    }

    // Substitutes: the same pairs (as a multiset), sorted by First.
    std::multiset<std::tuple<std::string, std::string, int>> want, got;
    for (const auto& s : src.Substitutes)
        want.emplace(s.Tube, s.Substitute, int(s.Kind));
    for (const auto& row : db.Substitutes().Items)
        got.emplace(KeyText(db, row.First), KeyText(db, row.Second), row.Kind);
    EXPECT_EQ(got, want);

    auto sameRows = [&](const auto& table, const std::vector<std::string>& headings,
                        const std::vector<TValueRowSource>& rows) {
        EXPECT_EQ(table.Headings, headings);
        // Rows of one designator keep their order; designators come in key order.
        std::map<std::string, std::vector<std::vector<std::string>>> wantRows, gotRows;
        for (const auto& r : rows) {
            auto v = r.Values;
            v.resize(headings.size());
            wantRows[r.Designator].push_back(v);
        }
        for (const auto& row : table.Rows) {
            std::vector<std::string> v;
            for (std::size_t c = 0; c < headings.size(); ++c)
                v.push_back(Cell(db, row[c + 1]));
            gotRows[KeyText(db, row[0])].push_back(v);
        }
        EXPECT_EQ(gotRows, wantRows);
    };
    sameRows(db.Ratings(), src.RatingHeadings, src.Ratings);
    sameRows(db.ShortData(), src.ShortHeadings, src.ShortData);

    ASSERT_EQ(db.Sites().Count, std::int32_t(src.Sites.size()));
    for (std::size_t i = 0; i < src.Sites.size(); ++i) {
        EXPECT_EQ(db.Sites().SiteName(std::uint8_t(i)), src.Sites[i].Name);
        const auto address = db.Sites().Items[i].AddressStr;
        EXPECT_EQ(address == 0 ? std::string() : db.MiscStrings.ExpandString(address), src.Sites[i].Address);
    }
    std::multiset<std::tuple<std::string, int, std::string, std::string>> wantSheets, gotSheets;
    for (const auto& s : src.Sheets)
        wantSheets.emplace(s.Designator, s.Site, s.Format, s.Url);
    for (const auto& s : db.Sheets().Items)
        gotSheets.emplace(KeyText(db, s.DesString), s.Site, db.MiscStrings.ExpandString(s.FormatStr),
                          db.MiscStrings.ExpandString(s.UrlStr));
    EXPECT_EQ(gotSheets, wantSheets);

    EXPECT_EQ(ListPictures(db.BitmapData).size(), src.Pictures.size());
    EXPECT_DOUBLE_EQ(db.PackHeader.Created, src.Created);
}

} // namespace

TEST(PackWriter, SmallTablesLoadBackEqual)
{
    const auto src = fixtures::SmallSource();
    const auto db = fixtures::Load(WritePack(src));
    ExpectSameTables(src, *db);
    // Several rows of one designator keep their order.
    const auto& ratings = db->Ratings();
    ASSERT_EQ(ratings.Count, 3);
    EXPECT_EQ(Cell(*db, ratings.Rows[2][4]), "Second row") << "6L6-GT sorts first";
}

TEST(PackWriter, SyntheticTablesLoadBackEqual)
{
    const auto src = SynthesizeSource(1);
    const auto pack = WritePack(src);
    const auto db = fixtures::Load(pack);
    ExpectSameTables(src, *db);
    for (std::size_t i = 0; i < src.Pictures.size(); i += 37)
        EXPECT_EQ(db->DecodeBitmap(src.Pictures[i].Name)->Bits, src.Pictures[i].Picture.Bits);
}

TEST(PackWriter, TheSameInputGivesTheSameBytes)
{
    EXPECT_EQ(WritePack(fixtures::SmallSource()), WritePack(fixtures::SmallSource()));
    auto shuffled = fixtures::SmallSource();
    std::reverse(shuffled.Designators.begin(), shuffled.Designators.end());
    EXPECT_EQ(WritePack(shuffled), WritePack(fixtures::SmallSource())) << "designators are ordered by the writer";
}

TEST(PackWriter, OneCharacterDesignatorsComeFirstInReadingOrder)
{
    TPackSource src;
    for (const char* d : {"1A3", "10", "0", "00", "1", "50", "5U4", "-A", "0A2"})
        src.Designators.push_back({d, -1});
    const auto db = fixtures::Load(WritePack(src));
    std::vector<std::string> order;
    for (std::int32_t r = 0; r < db->Designators().Count; ++r)
        order.push_back(db->Designators().DesignatorText(r));
    EXPECT_EQ(order, (std::vector<std::string>{"-A", "0", "00", "1", "10", "50", "0A2", "1A3", "5U4"}));
    for (const auto& d : order)
        EXPECT_EQ(db->Designators().DesignatorText(db->Designators().FindDesignator(d)), d);
}

TEST(PackWriter, StringsShareTheirPrefixes)
{
    TPackSource src;
    src.Designators = {{"6SN7", -1}, {"6SN7GT", -1}, {"6SL7", -1}};
    const auto db = fixtures::Load(WritePack(src));
    // 6 is a root; S, N, 7, G, T and the L, 7 of 6SL7 are the only entries.
    EXPECT_EQ(db->DesignatorStrings.Count, 104 + 7);
    EXPECT_EQ(db->PackHeader.DataStringsOfs - db->PackHeader.BasingStringsOfs, 8 + 104);
}

TEST(PackWriter, RefusesWhatThePackCannotHold)
{
    struct TCase {
        const char* Name;
        std::function<void(TPackSource&)> Change;
        const char* Message;
    };
    const TCase cases[] = {
        {"long text", [](auto& s) { s.Designators.push_back({std::string(256, 'A'), -1}); },
         "The designator \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...\" is longer than 255 characters"},
        {"non-ASCII", [](auto& s) { s.Basings[0].Description = "Triode \xC3\xA9"; },
         "The basing description \"Triode \xC3\xA9\" holds a character outside 7-bit ASCII"},
        {"suffix code", [](auto& s) { s.Designators.push_back({"6V6\x1D", -1}); },
         "The designator \"6V6\x1D\" holds the control character 29"},
        {"duplicate", [](auto& s) { s.Designators.push_back({"ECC83", -1}); },
         "The designator \"ECC83\" is listed twice"},
        {"unknown designator", [](auto& s) { s.Substitutes.push_back({"ECC83", "ECC99", TSubstituteKind::Pinout}); },
         "A substitute pair names the unknown designator \"ECC99\""},
        {"case-only functions", [](auto& s) { s.Basings[1].Pins[5] = "heater"; },
         "The pin functions \"Heater\" and \"heater\" differ only in letter case"},
        {"case-only bases", [](auto& s) { s.Basings[1].Base = "b9a"; },
         "The base types \"B9A\" and \"b9a\" differ only in letter case"},
        {"15 rating headings", [](auto& s) { s.RatingHeadings.assign(15, "H"); },
         "The ratings table has 15 headings; a row holds at most 14"},
        {"21 short headings", [](auto& s) { s.ShortHeadings.assign(21, "H"); },
         "The short data table has 21 headings; a row holds at most 20"},
        {"large picture", [](auto& s) { s.Pictures.push_back({"Wide", fixtures::Picture({std::string(501, '.')})}); },
         "The picture \"Wide\" is 501 x 1 pixels; at most 500 x 500 fit"},
        {"picture names", [](auto& s) { s.Pictures.push_back({"b9a", fixtures::Picture({"#"})}); },
         "Two pictures are named \"B9A\" (letter case does not count)"},
        {"129 sites", [](auto& s) { s.Sites.resize(129, {"Site", ""}); },
         "There are 129 sites; the pack holds at most 128"},
        {"no basing", [](auto& s) { s.Designators.push_back({"X1", 7}); },
         "The designator \"X1\" names basing 7, which does not exist"},
        {"more values than headings", [](auto& s) { s.Ratings[0].Values.resize(5, "1"); },
         "A ratings row of \"ECC83\" has more values than headings"},
    };
    for (const auto& c : cases) {
        auto src = fixtures::SmallSource();
        c.Change(src);
        EXPECT_EQ(ErrorOf([&] { WritePack(src); }), c.Message) << c.Name;
    }
}
