// SPDX-License-Identifier: GPL-3.0-or-later
// The headless core of the tube data view on small packs, and its indexes
// against the plain table scans on a synthetic pack.
#include "ViewFixtures.h"

#include "datapack/Declares.h"
#include "packwriter/Synth.h"
#include "tubeview/core/TubedataCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <tuple>

using tubeview::TLookup;
using tubeview::TTubedataCore;

namespace {

using TTexts = std::vector<std::string>;

// Tests the headless tube-data core, TTubedataCore, on a small written pack, and checks its
// indexed lookups against plain table scans on a synthetic pack. Each pack is written and loaded
// once and then shared by every test that asks for it. The suites Core, CorePrefix, CoreTyped and
// CoreFind run every case under both TLookup::Indexed and TLookup::Scan, so the two ways of
// finding rows must give the same answer. Show builds a TDesignatorData whose pinout, substitutes,
// ratings, short data and sheets are compared cell by cell. The search and find calls are compared
// by their hits and, through MessageOf, by the text of the exceptions they throw. A few tests
// build a TDatabase by hand to reach string-table and basing cases that a written pack does not
// contain.
datapack::TDatabase& ViewDb()
{
    // The function-local static writes and loads the view pack on the first call only; later calls
    // return the same database, so any change a test made to it would be seen by every test after
    // it.
    static auto db = fixtures::Load(packwriter::WritePack(viewfixtures::ViewSource()));
    return *db;
}

// Gives each instantiated test the suffix Indexed or Scan in gtest's output; any value other than
// Indexed is named Scan.
std::string LookupName(const ::testing::TestParamInfo<TLookup>& info)
{
    return info.param == TLookup::Indexed ? "Indexed" : "Scan";
}

// Every case runs against both ways of finding rows.
class Core : public ::testing::TestWithParam<TLookup> {
protected:
    // Builds a new core on each call, over the shared view pack, with the lookup the running
    // instance was given.
    TTubedataCore Make() { return TTubedataCore(ViewDb(), GetParam()); }
};

// Runs f and returns the what() text of any std::exception it throws, or "(no error)" if it
// returns normally. Tests compare two cores' failures as strings this way, so both must fail with
// the same words or both succeed.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Collects cell c of every row; a row too short for c gives "(missing)" instead of being read past
// its end, so a shortened row shows up in the comparison rather than crashing.
std::vector<std::string> Column(const tubeview::TValueList& list, std::size_t c)
{
    std::vector<std::string> cells;
    for (const auto& row : list.Rows)
        cells.push_back(c < row.size() ? row[c] : "(missing)");
    return cells;
}

} // namespace

// Each TEST_P(Core, ...) below therefore runs twice, once with the index and once with the scan.
INSTANTIATE_TEST_SUITE_P(BothLookups, Core, ::testing::Values(TLookup::Indexed, TLookup::Scan), LookupName);

// ---- Mu -------------------------------------------------------------------

TEST_P(Core, MuIsRaTimesSOverAThousandAndEmptyForZeroOrNoNumber)
{
    auto core = Make();
    // 6SN7-GT has five short-data rows, and Mu is the last of its six headings, so it sits at
    // index 5.
    const auto d = core.Show("6SN7-GT");
    ASSERT_EQ(d.ShortData.Headings.back(), "Mu");
    // Rows in table order: 7,700 x 2.2; 10000 x 2.5; 0 x 2.5; n/a x 2.5; (none) x 2.5.
    EXPECT_EQ(Column(d.ShortData, 5), (TTexts{"16.94", "25", "", "", ""}));
    // Column 0 holds the row names in table order, which pins each Mu cell to its row: 7700 × 2.2
    // / 1000 = 16.94 and 10000 × 2.5 / 1000 = 25, while a zero Ra, an n/a Ra and no Ra all give an
    // empty cell.
    EXPECT_EQ(Column(d.ShortData, 0), (TTexts{"A", "B", "C", "D", "E"}));
}

TEST_P(Core, MuOfAPlainRowAndTheHiddenShortColumns)
{
    auto core = Make();
    const auto d = core.Show("ECC83");
    ASSERT_EQ(d.ShortData.Rows.size(), 1u);
    // 62500 × 1.6 / 1000 = 100; the fifth cell is empty in the only row, so ColumnUsed marks that
    // column unused while the Mu column stays in use.
    EXPECT_EQ(d.ShortData.Rows[0], (TTexts{"A", "250", "62500", "1.6", "", "100"}));
    EXPECT_EQ(d.ShortData.ColumnUsed, (std::vector<bool>{true, true, true, true, false, true}));

    // A row without Ra or S has no Mu, and the Mu column is then hidden.
    const auto a = core.Show("0A2");
    // 0A2's only row has text in column 1 alone; even the row-name column is empty, so every other
    // column is marked unused.
    EXPECT_EQ(a.ShortData.Rows, (std::vector<TTexts>{{"", "150", "", "", "", ""}}));
    EXPECT_EQ(a.ShortData.ColumnUsed, (std::vector<bool>{false, true, false, false, false, false}));
}

TEST(CoreHeadings, RaAndSAreFoundWithoutRegardToCase)
{
    // Renames the Ra heading to RA and then lowercases S; the first row's Mu still comes out as
    // 16.94, so both headings are matched whatever their case.
    auto source = viewfixtures::RenamedShortHeading("Ra", "RA");
    for (auto& h : source.ShortHeadings)
        if (h == "S")
            h = "s";
    const auto db = fixtures::Load(packwriter::WritePack(source));
    TTubedataCore core(*db);
    EXPECT_EQ(core.Show("6SN7-GT").ShortData.Rows[0].back(), "16.94");
}

// The heading to take out of the pack, and the exact message that FillShortData must throw without
// it.
struct TMissingColumn {
    const char* Heading;
    const char* Message;
};

class CoreMissingColumn : public ::testing::TestWithParam<TMissingColumn> {};

TEST_P(CoreMissingColumn, FailsAtTheFirstShortRowAndKeepsItsCells)
{
    // Renaming the heading to "Other" removes the named column while keeping the same number of
    // headings.
    const auto db = fixtures::Load(packwriter::WritePack(viewfixtures::RenamedShortHeading(GetParam().Heading, "Other")));
    TTubedataCore core(*db);
    // FillShortData takes the string-table key of the designator rather than its text, and it
    // fills a list that starts out empty.
    const std::int32_t key = core.DesignatorKey("ECC83");
    tubeview::TValueList list;
    EXPECT_EQ(MessageOf([&] { core.FillShortData(key, list); }), GetParam().Message);
    // The row so far: every heading's cell, no Mu.
    ASSERT_EQ(list.Rows.size(), 1u);
    // The throw leaves the row it was building: all five heading cells are in place, and the
    // sixth, the Mu cell, was never appended.
    EXPECT_EQ(list.Rows[0], (TTexts{"A", "250", "62500", "1.6", ""}));

    // A tube without short data needs neither column.
    EXPECT_NO_THROW(core.Show("807"));
    // Show lets the same exception through with the same message, so a tube with short data cannot
    // be shown without both columns.
    EXPECT_EQ(MessageOf([&] { core.Show("ECC83"); }), GetParam().Message);
}

// Each instance is named after the heading it removes, Ra or S.
INSTANTIATE_TEST_SUITE_P(RaAndS, CoreMissingColumn,
                         ::testing::Values(TMissingColumn{"Ra", "Column Ra not found"},
                                           TMissingColumn{"S", "Column S not found"}),
                         [](const auto& info) { return std::string(info.param.Heading); });

// ---- Substitutes -----------------------------------------------------------------

TEST_P(Core, SubstitutesComeSortedByTubeWithTheirCategories)
{
    auto core = Make();
    // The substitutes come sorted by tube text, not in table order: 5881 comes before 6V6-G and
    // EL500 before KT66, and each keeps its own category.
    const auto d = core.Show("6L6-GT");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& s : d.Substitutes)
        rows.emplace_back(s.Tube, s.Category);
    // Table order is 6V6-G, 5881, EL500, KT66.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"5881", "Identical or close"},
                        {"6V6-G", "Different ratings or performance"},
                        {"EL500", "Different pinout"},
                        {"KT66", "Identical or close"}}));

    // The lowercase designator is a tube of its own, and its one substitute has category 3, whose
    // text CategoryText gives below.
    const auto b = core.Show("ecc83b");
    ASSERT_EQ(b.Substitutes.size(), 1u);
    EXPECT_EQ(b.Substitutes[0].Tube, "12AX7");
    EXPECT_EQ(b.Substitutes[0].Category, "Different heater voltage");
}

TEST_P(Core, ASelfSubstituteListsTheTubeOnceAndItsSheetsTwiceMore)
{
    auto core = Make();
    // E88CC is its own substitute: Substitutes lists it once, but its sheet appears once as This
    // tube and twice as Substitute.
    const auto d = core.Show("E88CC");
    ASSERT_EQ(d.Substitutes.size(), 1u);
    EXPECT_EQ(d.Substitutes[0].Tube, "E88CC");
    EXPECT_EQ(d.Substitutes[0].Category, "Identical or close");
    std::vector<std::pair<std::string, std::string>> sheets;
    for (const auto& s : d.Sheets)
        sheets.emplace_back(s.Relation, s.Tube);
    EXPECT_EQ(sheets, (std::vector<std::pair<std::string, std::string>>{
                          {"This tube", "E88CC"}, {"Substitute", "E88CC"}, {"Substitute", "E88CC"}}));
}

TEST(CoreCategories, AKindAboveThreeHasAText)
{
    // Kinds 0 to 3 have their own texts; 4 stands for any kind above 3, which falls to "Other
    // difference".
    EXPECT_EQ(tubeview::CategoryText(0), "Identical or close");
    EXPECT_EQ(tubeview::CategoryText(3), "Different heater voltage");
    EXPECT_EQ(tubeview::CategoryText(4), "Other difference");
}

// ---- Ratings -----------------------------------------------------------------------

TEST_P(Core, RatingsSortByTheirFirstCellAndHideEmptyColumns)
{
    auto core = Make();
    // Ratings are sorted by the text of the first cell, so "" comes before "12.6" and "12.6"
    // before "6.3", because '1' sorts before '6'.
    const auto d = core.Show("6SN7-GT");
    EXPECT_EQ(d.Ratings.Headings, (TTexts{"Vh", "Ih", "VaMax", "Notes"}));
    // Table order 6.3, 12.6, (empty): sorted by text.
    EXPECT_EQ(d.Ratings.Rows, (std::vector<TTexts>{{"", "0.15", "", ""}, {"12.6", "0.3", "", ""}, {"6.3", "0.6", "", ""}}));
    // Vh and Ih have text in some row, so they are shown; VaMax and Notes are empty in every row,
    // so they are hidden.
    EXPECT_EQ(d.Ratings.ColumnUsed, (std::vector<bool>{true, true, false, false}));

    // A tube with no rows still gets the full heading count, four ratings columns and six
    // short-data columns, each marked unused.
    const auto none = core.Show("807");
    EXPECT_TRUE(none.Ratings.Rows.empty());
    EXPECT_EQ(none.Ratings.ColumnUsed, (std::vector<bool>(4, false)));
    EXPECT_EQ(none.ShortData.ColumnUsed, (std::vector<bool>(6, false)));
}

// ---- Data sheets -------------------------------------------------------------------

TEST_P(Core, DataSheetsComeInThreeBlocks)
{
    auto core = Make();
    // The third block's Relation text, "Different rating/performance", is not the category text
    // "Different ratings or performance"; the two strings are compared exactly.
    const auto d = core.Show("6L6-GT");
    std::vector<std::vector<std::string>> rows;
    for (const auto& s : d.Sheets)
        rows.push_back({s.Relation, s.Tube, s.Site, s.Format, s.Url});
    // Substitute rows by substitute table order (5881's row before KT66's),
    // each partner's sheets in sheet table order; EL500 (different pinout)
    // brings none.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"This tube", "6L6-GT", "Site one", "PDF", "https://one.invalid/6l6-a.pdf"},
                        {"This tube", "6L6-GT", "Site two", "PDF", "https://one.invalid/6l6-b.pdf"},
                        {"Substitute", "5881", "Site two", "GIF", "https://one.invalid/5881.gif"},
                        {"Substitute", "KT66", "Site one", "PDF", "https://one.invalid/kt66-a.pdf"},
                        {"Substitute", "KT66", "Site two", "HTML", "https://one.invalid/kt66-b.html"},
                        {"Different rating/performance", "6V6-G", "Site one", "PDF", "https://one.invalid/6v6.pdf"}}));
}

// The expected state of each tab's lamp for one designator.
struct TLamps {
    const char* Designator;
    bool Pinout, Subs, Ratings, Short, Sheets;
};

class CoreLamps : public ::testing::TestWithParam<TLamps> {};

// A lamp is lit from Pinout.HasBasing or from one of Show's Has* flags, one flag per tab.
TEST_P(CoreLamps, OneLampPerTabWithData)
{
    TTubedataCore core(ViewDb());
    const auto& p = GetParam();
    const auto d = core.Show(p.Designator);
    EXPECT_EQ(d.Pinout.HasBasing, p.Pinout);
    EXPECT_EQ(d.HasSubs(), p.Subs);
    EXPECT_EQ(d.HasRatings(), p.Ratings);
    EXPECT_EQ(d.HasShort(), p.Short);
    EXPECT_EQ(d.HasSheets(), p.Sheets);
}

INSTANTIATE_TEST_SUITE_P(
    Tubes, CoreLamps,
    ::testing::Values(TLamps{"ECC83", true, true, true, true, true}, TLamps{"0A2", false, false, false, true, false},
                      // Only its substitute ECC83 has data sheets.
                      TLamps{"CV4004 (RAF)", true, true, false, false, true},
                      // Its one substitute differs in heater voltage: no sheets.
                      TLamps{"ecc83b", true, true, false, false, false},
                      TLamps{"EL500", false, true, false, false, true}, TLamps{"807", true, false, false, false, true}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in names, so only letters and digits
        // are kept: "CV4004 (RAF)" becomes CV4004RAF.
        std::string name;
        for (char c : std::string(info.param.Designator))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

// ---- Pinout ------------------------------------------------------------------------

TEST_P(Core, PinoutLinesNameTheSlots)
{
    auto core = Make();
    const auto d = core.Show("ECC83");
    ASSERT_TRUE(d.Pinout.HasBasing);
    // BasingName (9A) and BaseName (B9A) are separate fields; the pinout search below goes by
    // BasingName.
    EXPECT_EQ(d.Pinout.BasingName, "9A");
    EXPECT_EQ(d.Pinout.BaseName, "B9A");
    EXPECT_EQ(d.Pinout.Description, "Double triode");
    // Each pin line begins with a space, then the pin, then " = " and the electrode; the two
    // sections of a double triode are told apart by (1) and (2).
    EXPECT_EQ(d.Pinout.PinLines, (TTexts{" 1 = Anode (2)", " 2 = Grid 1 (2)", " 3 = Cathode (2)", " 4 = Heater", " 5 = Heater",
                                        " 6 = Anode (1)", " 7 = Grid 1 (1)", " 8 = Cathode (1)", " 9 = Heater centre tap"}));

    const auto cap = core.Show("807");
    // 807's only listed connection is the top cap, named TC1.
    EXPECT_EQ(cap.Pinout.PinLines, (TTexts{" TC1 = Anode"}));
    EXPECT_EQ(cap.Pinout.Description, "Top cap tube");

    const auto none = core.Show("EL500");
    // A tube without basing gets no pin lines and no error.
    EXPECT_FALSE(none.Pinout.HasBasing);
    EXPECT_TRUE(none.Pinout.PinLines.empty());
}

TEST(CorePictures, ABasePictureTheStoreLacksIsNothingAndNoError)
{
    TTubedataCore core(ViewDb());
    const auto d = core.Show("6SN7-GT");
    EXPECT_EQ(d.Pinout.BaseName, "Octal");
    // A picture missing from the store comes back as an empty optional for both the base name and
    // the basing name, with no exception.
    EXPECT_FALSE(core.Picture(d.Pinout.BaseName).has_value());
    EXPECT_FALSE(core.Picture(d.Pinout.BasingName).has_value());
    // A stored picture comes back with its width and height in pixels.
    const auto b9a = core.Picture("b9a");
    ASSERT_TRUE(b9a.has_value());
    EXPECT_EQ(b9a->Width, 6);
    EXPECT_EQ(b9a->Height, 5);
}

// ---- Searches ----------------------------------------------------------------------

struct TPrefixCase {
    const char* Typed;
    TTexts Hits;
};

class CorePrefix : public ::testing::TestWithParam<std::tuple<TLookup, TPrefixCase>> {};

TEST_P(CorePrefix, ListsTheTubesWhoseKeyBeginsWithTheTypedKey)
{
    // The typed text is first turned into its search key, so the core only ever sees key form:
    // "6-SN-7" becomes 6SN7, and that key begins both 6SN7 and 6SN7GT.
    TTubedataCore core(ViewDb(), std::get<0>(GetParam()));
    const auto& c = std::get<1>(GetParam());
    EXPECT_EQ(core.FilterByPrefix(datapack::SearchKey(c.Typed)), c.Hits);
}

// An empty key ("--") begins every key, so it lists every tube in caption order.
INSTANTIATE_TEST_SUITE_P(
    Typed, CorePrefix,
    ::testing::Combine(::testing::Values(TLookup::Indexed, TLookup::Scan),
                       ::testing::Values(TPrefixCase{"6sn7g", {"6SN7-GT"}}, TPrefixCase{"6SN7 G", {"6SN7-GT"}},
                                         TPrefixCase{"6-SN-7", {"6SN7", "6SN7-GT"}},
                                         TPrefixCase{"ecc83", {"ECC83", "ecc83b"}}, TPrefixCase{"0", {"0A2"}},
                                         TPrefixCase{"cv4004raf", {"CV4004 (RAF)"}}, TPrefixCase{"ZZ", {}},
                                         TPrefixCase{"--",
                                                     {"0A2", "12AX7", "5881", "6L6-GT", "6SN7", "6SN7-GT", "6V6-G",
                                                      "807", "CV4004 (RAF)", "E88CC", "ECC83", "ecc83b", "EL500",
                                                      "KT66"}})),
    [](const auto& info) {
        // The name is the lookup, then the typed text with every non-alphanumeric character turned
        // into an underscore, then the case index. The index keeps names unique, since different
        // texts can map to the same underscores.
        std::string name = std::get<0>(info.param) == TLookup::Indexed ? "Indexed_" : "Scan_";
        for (char c : std::string(std::get<1>(info.param).Typed))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::to_string(info.index);
    });

struct TTypedCase {
    const char* Typed;
    TTexts Beginning, Containing;
};

class CoreTyped : public ::testing::TestWithParam<std::tuple<TLookup, TTypedCase>> {};

TEST_P(CoreTyped, ListsTheKeysBeginningWithTheTextThenThoseHoldingIt)
{
    TTubedataCore core(ViewDb(), std::get<0>(GetParam()));
    const auto& c = std::get<1>(GetParam());
    // Beginning holds the keys that start with the key; Containing holds those that hold it only
    // further in.
    const auto hits = core.FilterByText(datapack::SearchKey(c.Typed));
    EXPECT_EQ(hits.Beginning, c.Beginning);
    EXPECT_EQ(hits.Containing, c.Containing);
    TTexts all = c.Beginning;
    all.insert(all.end(), c.Containing.begin(), c.Containing.end());
    // All() is Beginning followed by Containing, in that order.
    EXPECT_EQ(hits.All(), all);
}

// Every designator in the view pack, in caption order; this is what an empty key must list as
// Beginning.
const TTexts AllViewTubes{"0A2", "12AX7",  "5881", "6L6-GT", "6SN7", "6SN7-GT", "6V6-G",
                          "807", "CV4004 (RAF)", "E88CC", "ECC83", "ecc83b", "EL500", "KT66"};

INSTANTIATE_TEST_SUITE_P(
    Typed, CoreTyped,
    ::testing::Combine(
        ::testing::Values(TLookup::Indexed, TLookup::Scan),
        ::testing::Values(
            TTypedCase{"AX7", {}, {"12AX7"}}, TTypedCase{"12ax7", {"12AX7"}, {}},
            // A key that holds the text twice is listed once.
            TTypedCase{"C", {"CV4004 (RAF)"}, {"E88CC", "ECC83", "ecc83b"}},
            TTypedCase{"6", {"6L6-GT", "6SN7", "6SN7-GT", "6V6-G"}, {"KT66"}},
            TTypedCase{"0", {"0A2"}, {"807", "CV4004 (RAF)", "EL500"}},
            TTypedCase{"7", {}, {"12AX7", "6SN7", "6SN7-GT", "807"}},
            // Punctuation is no part of a key: "-GT" and "(RAF)" are found as GT and RAF.
            TTypedCase{"-gt", {}, {"6L6-GT", "6SN7-GT"}}, TTypedCase{"(raf)", {}, {"CV4004 (RAF)"}},
            TTypedCase{"6SN7", {"6SN7", "6SN7-GT"}, {}}, TTypedCase{"83B", {}, {"ecc83b"}},
            // A text longer than every key it would match.
            TTypedCase{"12AX7A", {}, {}}, TTypedCase{"ZZ", {}, {}},
            // Nothing typed, or nothing but punctuation: the whole list.
            TTypedCase{"", AllViewTubes, {}}, TTypedCase{" - ", AllViewTubes, {}})),
    [](const auto& info) {
        std::string name = std::get<0>(info.param) == TLookup::Indexed ? "Indexed_" : "Scan_";
        for (char c : std::string(std::get<1>(info.param).Typed))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::to_string(info.index);
    });

TEST_P(Core, FilterByTextFindsNothingForAKeyNoSearchKeyCanHold)
{
    // FilterByText is given raw strings here, not search keys, so lowercase letters, spaces and
    // newlines reach the core unchanged.
    auto core = Make();
    // Search keys are digits and capitals only; a newline must not match
    // across two keys of the index either.
    for (const char* key : {"ax7", "6\n0", "\n", "E8 8"}) {
        SCOPED_TRACE(key);
        const auto hits = core.FilterByText(key);
        EXPECT_EQ(hits.Beginning, TTexts{});
        EXPECT_EQ(hits.Containing, TTexts{});
    }
}

TEST_P(Core, PinoutSearchListsTheTubesWithTheSameBasingName)
{
    // Each list holds the rows whose basing name equals the argument exactly, in caption order.
    auto core = Make();
    EXPECT_EQ(core.PinoutSearch("9A"), (TTexts{"12AX7", "CV4004 (RAF)", "E88CC", "ECC83", "ecc83b"}));
    EXPECT_EQ(core.PinoutSearch("7AC"), (TTexts{"5881", "6L6-GT", "6SN7", "6SN7-GT", "6V6-G", "KT66"}));
    // Whole text, letter case counts.
    EXPECT_EQ(core.PinoutSearch("9a"), TTexts{});
    EXPECT_EQ(core.PinoutSearch("9"), TTexts{});
    // Tubes without basing have the empty basing name.
    EXPECT_EQ(core.PinoutSearch(""), (TTexts{"0A2", "EL500"}));
}

struct TFindCase {
    const char* Text;
    const char* Message; // empty: found
};

class CoreFind : public ::testing::TestWithParam<std::tuple<TLookup, TFindCase>> {};

TEST_P(CoreFind, FindsTheRowOrFailsWithTheProgramsMessage)
{
    TTubedataCore core(ViewDb(), std::get<0>(GetParam()));
    const auto& c = std::get<1>(GetParam());
    // An empty Message string marks a case that must be found; the row found must spell back
    // exactly the typed text.
    if (*c.Message == 0) {
        const auto row = core.FindDesignator(c.Text);
        EXPECT_EQ(ViewDb().Designators().DesignatorText(row), c.Text);
    } else {
        EXPECT_EQ(MessageOf([&] { core.FindDesignator(c.Text); }), c.Message);
    }
}

// Two different failures: "ecc83" is in the string table, but only as the start of ecc83b, so no
// row carries it; "ecc8x" is not in the table at all; an empty text gets its own message.
INSTANTIATE_TEST_SUITE_P(
    Texts, CoreFind,
    ::testing::Combine(::testing::Values(TLookup::Indexed, TLookup::Scan),
                       ::testing::Values(TFindCase{"6SN7-GT", ""}, TFindCase{"CV4004 (RAF)", ""}, TFindCase{"ecc83b", ""},
                                         TFindCase{"EL500", ""},
                                         // Spelled in the string table only as the start of others.
                                         TFindCase{"6SN", "Unabled to find designator 6SN"},
                                         TFindCase{"ECC8", "Unabled to find designator ECC8"},
                                         TFindCase{"ecc83", "Unabled to find designator ecc83"},
                                         TFindCase{"ecc8x", "Unable to find string ecc8x"},
                                         TFindCase{"NOPE", "Unable to find string NOPE"},
                                         TFindCase{"", "Attempt to find null string in FindDesString()"})),
    [](const auto& info) {
        // These names carry only the lookup and the index, since the typed texts contain spaces
        // and brackets.
        std::string name = std::get<0>(info.param) == TLookup::Indexed ? "Indexed_" : "Scan_";
        return name + std::to_string(info.index);
    });

// A string table that spells one text twice: the lowest entry is the one
// found, so the answer depends on which entry the designator row carries.
TEST(CoreStringTree, ADoubleSpellingFindsTheLowestEntryLikeTheScan)
{
    for (const std::int32_t rowKey : {105, 106}) {
        datapack::TDatabase db;
        db.CreateTables();
        auto& tab = db.DesignatorStrings;
        // The key of the root entry for '8'; entry 104 extends it with '0' to spell "80", and
        // entries 105 and 106 both extend 104 with '7' to spell "807".
        const std::int32_t root8 = '8' - datapack::TStringTab::FirstRootChar;
        tab.Items[104] = {root8, '0'};
        tab.Items[105] = {104, '7'};
        tab.Items[106] = {104, '7'};
        // The count of 107 makes entries 104 to 106 live.
        tab.Count = 107;
        // The only designator row carries the entry chosen for this pass.
        db.Designators().Items = {{rowKey, 0}};
        db.Designators().Count = 1;
        for (const auto lookup : {TLookup::Indexed, TLookup::Scan}) {
            TTubedataCore core(db, lookup);
            if (rowKey == 105) {
                EXPECT_EQ(core.FindDesignator("807"), 0);
            } else {
                EXPECT_EQ(MessageOf([&] { core.FindDesignator("807"); }), "Unabled to find designator 807");
            }
            // DesignatorKey always gives the lower entry, 105. So when the row carries 106,
            // FindDesignator looks for a row with key 105, finds none, and fails even though "807"
            // is spelled in the table.
            EXPECT_EQ(core.DesignatorKey("807"), 105);
            // "8070" extends no live entry, so it fails with the string-table message instead.
            EXPECT_EQ(MessageOf([&] { core.DesignatorKey("8070"); }), "8070 not in string table");
        }
    }
}

// ---- Caption order -----------------------------------------------------------------

struct TOrderCase {
    const char* Before;
    const char* After;
};

class CaptionOrder : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(CaptionOrder, SortsFirst)
{
    const auto& c = GetParam();
    // Both directions are checked, so the order must be strict and consistent, not merely
    // different.
    EXPECT_LT(tubeview::CompareCaptions(c.Before, c.After), 0);
    EXPECT_GT(tubeview::CompareCaptions(c.After, c.Before), 0);
}

// As the pairs show, letters are compared without regard to case and punctuation is passed over
// first: 6SN7A comes before 6SN7-GT because A comes before G. Spaces, dashes and case only settle
// the ties, as in Z 1 before Z1 and ecc83 before ECC83.
INSTANTIATE_TEST_SUITE_P(Pairs, CaptionOrder,
                         ::testing::Values(TOrderCase{"", "0"}, TOrderCase{"12AX7", "6L6"}, TOrderCase{"6SN7", "6SN7-GT"},
                                           TOrderCase{"6SN7A", "6SN7-GT"}, TOrderCase{"9", "A"}, TOrderCase{"a", "B"},
                                           TOrderCase{"ecc83", "ECC83"}, TOrderCase{"Z 1", "Z1"},
                                           TOrderCase{"6.3", "6.3/12.6"}, TOrderCase{"co-op", "coop"}));

TEST(CaptionOrderEqual, OnlyTheSameTextIsEqual)
{
    EXPECT_EQ(tubeview::CompareCaptions("6SN7-GT", "6SN7-GT"), 0);
    // These two texts have the same key, yet they compare unequal, so a tie is always broken by
    // the text itself.
    EXPECT_NE(tubeview::CompareCaptions("6SN7GT", "6SN7-GT"), 0);
}

// ---- Indexes against scans -------------------------------------------------------------

namespace {

datapack::TDatabase& SyntheticDb()
{
    // A pack synthesized from SynthesizeSource(1), written and loaded once, then shared by the
    // index tests below.
    static auto db = fixtures::Load(packwriter::WritePack(packwriter::SynthesizeSource(1)));
    return *db;
}

// Field-by-field equality for TValueList, declared here so that EXPECT_TRUE can compare two lists.
bool operator==(const tubeview::TValueList& a, const tubeview::TValueList& b)
{
    return a.Headings == b.Headings && a.Rows == b.Rows && a.ColumnUsed == b.ColumnUsed;
}

void ExpectSame(const tubeview::TDesignatorData& a, const tubeview::TDesignatorData& b)
{
    EXPECT_EQ(a.Pinout.HasBasing, b.Pinout.HasBasing);
    EXPECT_EQ(a.Pinout.BasingName, b.Pinout.BasingName);
    EXPECT_EQ(a.Pinout.BaseName, b.Pinout.BaseName);
    EXPECT_EQ(a.Pinout.Description, b.Pinout.Description);
    EXPECT_EQ(a.Pinout.PinLines, b.Pinout.PinLines);
    // A failing ASSERT here returns from ExpectSame only, not from the test; the test then goes on
    // to the next row.
    ASSERT_EQ(a.Substitutes.size(), b.Substitutes.size());
    for (std::size_t i = 0; i < a.Substitutes.size(); ++i) {
        EXPECT_EQ(a.Substitutes[i].Tube, b.Substitutes[i].Tube);
        EXPECT_EQ(a.Substitutes[i].Category, b.Substitutes[i].Category);
    }
    EXPECT_TRUE(a.Ratings == b.Ratings);
    EXPECT_TRUE(a.ShortData == b.ShortData);
    ASSERT_EQ(a.Sheets.size(), b.Sheets.size());
    for (std::size_t i = 0; i < a.Sheets.size(); ++i) {
        const auto& x = a.Sheets[i];
        const auto& y = b.Sheets[i];
        EXPECT_EQ(std::tie(x.Relation, x.Tube, x.Site, x.Format, x.Url), std::tie(y.Relation, y.Tube, y.Site, y.Format, y.Url));
    }
}

} // namespace

TEST(CoreIndexes, ShowTheSameAsTheScansOnASyntheticPack)
{
    auto& db = SyntheticDb();
    TTubedataCore indexed(db, TLookup::Indexed), scan(db, TLookup::Scan);
    const auto& des = db.Designators();
    // A spread of rows, and the tubes with the most substitutes.
    std::vector<std::int32_t> rows;
    // Every 97th row, to spread the sample across the whole table.
    for (std::int32_t r = 0; r < des.Count; r += 97)
        rows.push_back(r);
    std::map<std::int32_t, int> subsPerKey;
    for (const auto& s : db.Substitutes().Items) {
        // A substitute pair counts for both of its tubes, but a tube that is its own substitute is
        // counted only once.
        ++subsPerKey[s.First];
        if (s.Second != s.First)
            ++subsPerKey[s.Second];
    }
    for (std::int32_t r = 0; r < des.Count; ++r)
        if (subsPerKey[des.Items[std::size_t(r)].DesString] >= 6)
            rows.push_back(r);
    // These lower bounds make sure the comparison covers many rows, many of them with substitutes
    // and sheets, and does not pass only on empty results.
    ASSERT_GT(rows.size(), 150u);
    int withSubs = 0, withSheets = 0;
    for (const auto r : rows) {
        const std::string text = des.DesignatorText(r);
        SCOPED_TRACE(text);
        const auto a = indexed.Show(text);
        const auto b = scan.Show(text);
        ExpectSame(a, b);
        withSubs += a.HasSubs();
        withSheets += a.HasSheets();
    }
    EXPECT_GT(withSubs, 50);
    EXPECT_GT(withSheets, 50);
}

TEST(CoreIndexes, SearchAndFailTheSameAsTheScansOnASyntheticPack)
{
    auto& db = SyntheticDb();
    TTubedataCore indexed(db, TLookup::Indexed), scan(db, TLookup::Scan);
    // The prefixes are passed as they are, already in key form; "0A18GT" checks a prefix as long
    // as a whole name.
    for (const char* prefix : {"", "0", "6", "12A", "6SN7", "99", "X", "0A18GT"}) {
        SCOPED_TRACE(prefix);
        const auto hits = indexed.FilterByPrefix(prefix);
        EXPECT_EQ(hits, scan.FilterByPrefix(prefix));
    }
    EXPECT_EQ(indexed.FilterByPrefix("").size(), std::size_t(db.Designators().Count));
    std::size_t beginning = 0, containing = 0;
    for (const char* key : {"", "A", "0", "6", "AX7", "12A", "GT", "RAF", "00", "WA", "9Z", "A1", "QQQQ"}) {
        SCOPED_TRACE(key);
        const auto hits = indexed.FilterByText(key);
        const auto plain = scan.FilterByText(key);
        EXPECT_EQ(hits.Beginning, plain.Beginning);
        EXPECT_EQ(hits.Containing, plain.Containing);
        beginning += hits.Beginning.size();
        containing += hits.Containing.size();
    }
    // The empty key alone lists every row as Beginning, so the total must exceed the row count;
    // the Containing total makes sure that path is exercised too.
    EXPECT_GT(beginning, std::size_t(db.Designators().Count));
    EXPECT_GT(containing, 1000u);
    // "sb1" checks that a name match depends on case, and "" picks the rows without basing, in
    // both lookups alike.
    for (const char* name : {"SB1", "SB17", "SB324", "SB371", "", "SB", "sb1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(indexed.PinoutSearch(name), scan.PinoutSearch(name));
    }
    // At least one name must have hits, so that the equal lists above are not all empty.
    EXPECT_FALSE(indexed.PinoutSearch("SB17").empty());
    // "0A18GT " has a trailing space, and each of these texts must fail with the same message in
    // both lookups.
    for (const char* text : {"6SN", "0", "0A1", "NOPE", "0A18GT "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MessageOf([&] { indexed.FindDesignator(text); }), MessageOf([&] { scan.FindDesignator(text); }));
    }
}

// The basing index groups rows by name without a search per row, and the
// string tree is ordered without a full sort; every basing name's list and
// a spread of designators must still come out as the scans have them.
TEST(CoreIndexes, EveryBasingNameAndASpreadOfDesignatorsAsTheScansHaveThem)
{
    auto& db = SyntheticDb();
    TTubedataCore indexed(db, TLookup::Indexed), scan(db, TLookup::Scan);
    // The set starts with "" for rows without basing and drops any basing name that appears twice.
    std::set<std::string> names{""};
    for (std::int32_t b = 0; b < db.Basings().Count; ++b)
        names.insert(db.Basings().Name(b));
    std::size_t listed = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto hits = indexed.PinoutSearch(name);
        ASSERT_EQ(hits, scan.PinoutSearch(name));
        listed += hits.size();
    }
    // Summed over all names, the lists must cover the table exactly, which proves that no row is
    // lost or listed twice.
    EXPECT_EQ(listed, std::size_t(db.Designators().Count)) << "every row under exactly one name";

    const auto& des = db.Designators();
    // Every 13th row, compared both by row number and by string key.
    for (std::int32_t r = 0; r < des.Count; r += 13) {
        const std::string text = des.DesignatorText(r);
        SCOPED_TRACE(text);
        EXPECT_EQ(indexed.FindDesignator(text), scan.FindDesignator(text));
        EXPECT_EQ(indexed.DesignatorKey(text), scan.DesignatorKey(text));
    }
}

// Found by the load fuzzer: a basing whose name does not expand made the
// indexed pinout search fail where the scan does not (a basing no row
// uses) or with another string's message (a later row's basing).
TEST(CoreIndexes, ABasingNameThatDoesNotExpandFailsOnlyAsTheScanDoes)
{
    const struct {
        const char* Case;
        std::uint16_t FirstRowBasing;
        std::int32_t BadName;
    } cases[] = {
        {"bad basing unused", 0, 5000},
        {"bad basing on the second row", 0, 6000},
        {"bad basing on the first row", 1, 7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        datapack::TDatabase db;
        db.CreateTables();
        auto& basings = db.Basings();
        // The key of the root entry for 'A', so the first basing is named "A"; the second basing
        // is named by the case's BadName.
        const std::int32_t a = 'A' - datapack::TStringTab::FirstRootChar;
        basings.BaseTypes.Lines = {"Octal"};
        basings.Items = {datapack::TBasingRec{a, 0, 0, {}}, datapack::TBasingRec{c.BadName, 0, 0, {}}};
        basings.Count = 2;
        auto& des = db.Designators();
        des.SetBasingBits(4);
        const std::int32_t b = 'B' - datapack::TStringTab::FirstRootChar;
        const std::int32_t d = 'D' - datapack::TStringTab::FirstRootChar;
        // Only the 6000 case puts the second row on basing 1, and only the 7000 case puts the
        // first row on it; in the 5000 case no row uses basing 1.
        const std::uint16_t secondRowBasing = c.BadName == 6000 ? 1 : 0;
        // The two rows are designated by the root entries for B and D.
        des.Items = {{b, c.FirstRowBasing}, {d, secondRowBasing}};
        des.Count = 2;
        // Links this designator table to the basing table built above, before either core is made.
        des.SetBasing(&basings);
        TTubedataCore indexed(db, TLookup::Indexed), scan(db, TLookup::Scan);
        for (const char* name : {"A", "Z"}) {
            std::vector<std::string> x, y;
            // Each search either returns its list or gives a message, and the indexed core must
            // match the scan in both the message and the list.
            const std::string fx = MessageOf([&] { x = indexed.PinoutSearch(name); });
            const std::string fy = MessageOf([&] { y = scan.PinoutSearch(name); });
            EXPECT_EQ(fx, fy) << name;
            EXPECT_EQ(x, y) << name;
        }
    }
}
