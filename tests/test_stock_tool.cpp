// SPDX-License-Identifier: GPL-3.0-or-later
// tubepack stock: the user's own tubes from the command line, on stock
// files in a temporary folder and the small test pack.
#include "PackFixtures.h"
#include "TempFiles.h"
#include "ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using fixtures::Invoke;
using fixtures::TRun;
using nlohmann::json;
using nlohmann::to_string;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so CRLF and non-ASCII bytes stay as they are; a file that
// cannot be opened reads as an empty string.
std::string ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates and rewrites the file byte for byte. The temporary stream is closed at the end of this
// statement, so the text is on disk before the next tool run reads it.
void WriteText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// One temporary folder and one small pack serve every test in the suite. Each test names its own
// stock files through Db, so tests never share a stock.
class StockTool : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the pack is written once and its path in Pack
    // stays the same for all tests.
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<fixtures::TTempDir>("tubepack-stock");
        Pack = fixtures::WritePackFile(*Dir, "small.pack", fixtures::SmallSource());
    }
    static void TearDownTestSuite() { Dir.reset(); }

    // A stock file of this test's own.
    std::string Db(const std::string& name = "stock.sqlite") const
    {
        // Prefixes the name with the running test's name. In
        // MeasureRefusesATubeTheItemDoesNotHave, Db() is
        // "MeasureRefusesATubeTheItemDoesNotHave-stock.sqlite". Two calls with the same name in
        // one test give the same file.
        return Dir->File(::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("-") + name);
    }

    // tubepack stock SUBVERB --db DB ARGS...
    TRun Stock(std::vector<std::string> args, const std::string& db) const
    {
        // Puts --db right after the subverb. For example, {"list", "--what", "sets"} becomes
        // "stock list --db DB --what sets". An empty list gets no --db, so the bare "stock" can be
        // checked for its missing-subverb error.
        if (!args.empty())
            args.insert(args.begin() + 1, {"--db", db});
        args.insert(args.begin(), "stock");
        return Invoke(args);
    }

    // Lists without --format, so the output is parsed as JSON. Callers compare the size of the
    // array it holds.
    json ListJson(const std::string& db, const std::string& what = "items") const
    {
        const auto r = Stock({"list", "--what", what}, db);
        EXPECT_EQ(r.Status, 0) << r.Err;
        return json::parse(r.Out);
    }

    // Adds an item and returns its id, read from the JSON add prints.
    std::int64_t AddItem(const std::string& db, std::vector<std::string> args) const
    {
        // The designator comes first and --format json last, so the output is the JSON record that
        // carries the new id.
        args.insert(args.begin(), "add");
        args.insert(args.end(), {"--format", "json"});
        const auto r = Stock(args, db);
        EXPECT_EQ(r.Status, 0) << r.Err;
        // at("id") throws if the key is missing, which fails the test instead of returning a
        // made-up id.
        return json::parse(r.Out).at("id").get<std::int64_t>();
    }

    static std::unique_ptr<fixtures::TTempDir> Dir;
    static std::string Pack;
};
// Definitions of the static members that the suite set-up and tear-down fill and release.
std::unique_ptr<fixtures::TTempDir> StockTool::Dir;
std::string StockTool::Pack;

} // namespace

TEST_F(StockTool, HelpListsTheSubverbsAndEachOnesOptions)
{
    auto r = Invoke({"stock", "--help"});
    EXPECT_EQ(r.Status, 0);
    // Each subverb must start a line of the help, indented by two spaces and followed by a space,
    // so a mention inside another line's text does not count.
    for (const char* sub : {"list", "add", "measure", "match", "export", "import", "delete"})
        EXPECT_NE(r.Out.find("\n  " + std::string(sub) + " "), std::string::npos) << sub;
    r = Invoke({"stock", "measure", "--help"});
    EXPECT_EQ(r.Status, 0);
    // rfind with position 0 only looks for a match at the start, so this checks that the output
    // begins with the measure usage line.
    EXPECT_EQ(r.Out.rfind("usage: tubepack stock measure ITEM --va V", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("--db FILE"), std::string::npos);
    // The top-level help must list the stock verb as well.
    EXPECT_NE(Invoke({"--help"}).Out.find("\n  stock SUBVERB"), std::string::npos);
}

// A command line the subverb cannot take: status 2, the problem and that
// subverb's usage on standard error, and no stock file made.
TEST_F(StockTool, UsageErrorsNameTheProblemAndTouchNoFile)
{
    // Each row is a bad command line, the first line of the error it must give, and the subverb
    // whose usage must follow.
    const struct {
        std::vector<std::string> Args;
        std::string Message; // the first line of standard error
        std::string Usage;   // the usage line that follows ("" for the stock verb's own)
    } cases[] = {
        {{}, "stock needs a subverb", ""},
        {{"frob"}, "unknown subverb \"frob\" of stock", ""},
        {{"list", "--bogus"}, "unknown option --bogus", "list"},
        {{"list", "--what", "tubes"}, "--what takes items, measurements or sets, not \"tubes\"", "list"},
        {{"list", "--filter", "rca", "--what", "sets"}, "--filter lists items only", "list"},
        {{"list", "--format", "csv"}, "--format takes json or text, not \"csv\"", "list"},
        {{"add"}, "stock add takes 1 argument", "add"},
        {{"add", "6L6GC", "--count", "-1"}, "--count takes a whole number from 1 to 1000000", "add"},
        {{"add", "6L6GC", "--count", "four"}, "--count takes a whole number from 1 to 1000000", "add"},
        {{"add", "6L6GC", "--maker"}, "the option --maker needs 1 value", "add"},
        {{"measure", "x", "--va", "250", "--vg1", "-14", "--ia", "72"}, "ITEM: \"x\" is not an item number", "measure"},
        {{"measure", "1", "--va", "2S0", "--vg1", "-14", "--ia", "72"}, "--va: \"2S0\" is not a number", "measure"},
        {{"measure", "1", "--va", "250", "--vg1", "-14", "--s", "6mA"}, "--s: \"6mA\" is not a number", "measure"},
        {{"measure", "1", "--va", "250", "--vg2", "", "--vg1", "-14", "--s", "6"}, "--vg2: \"\" is not a number",
         "measure"},
        // Figures are read whole: a decimal comma is not a thousands separator.
        {{"measure", "1", "--va", "250", "--vg1", "-14", "--s", "5,8"},
         "--s: \"5,8\" is not a number (the decimal mark is a point: 5.8)", "measure"},
        {{"measure", "1", "--va", "2 5 0", "--vg1", "-14", "--ia", "72"}, "--va: \"2 5 0\" is not a number", "measure"},
        {{"measure", "1", "--va", "250", "--vg1", "-14", "--ia", "+-5"}, "--ia: \"+-5\" is not a number", "measure"},
        {{"measure", "1", "--va", "-0", "--vg1", "-14", "--ia", "72"},
         "--va: \"-0\" is not an anode voltage (more than 0 V)", "measure"},
        {{"measure", "1", "--va", "250", "--vg1", "-14", "--ia", std::string(5000, '7') + "x"},
         "--ia: \"" + std::string(40, '7') + "...\" is not a number", "measure"},
        {{"measure", "1", "--vg1", "-14", "--ia", "72"},
         "a measurement needs its test point: --va and --vg1 (and --vg2 for a tetrode or pentode)", "measure"},
        {{"measure", "1", "--va", "250", "--vg1", "-14"}, "a measurement needs --ia or --s (or both)", "measure"},
        {{"match", "6L6GC", "--size", "3"}, "--size takes 2 (pairs) or 4 (quads)", "match"},
        {{"match", "6L6GC", "--size", "8"}, "--size takes a whole number from 2 to 4", "match"},
        {{"match", "6L6GC", "--limit", "five"}, "--limit: \"five\" is not a percentage above 0 and at most 100",
         "match"},
        {{"match", "6L6GC", "--limit", "2,5%"}, "--limit: \"2,5%\" is not a percentage above 0 and at most 100",
         "match"},
        {{"match", "6L6GC", "--limit", "0%"}, "--limit: \"0%\" is not a percentage above 0 and at most 100", "match"},
        {{"match", "6L6GC", "--save", ""}, "--save needs a name for the set", "match"},
        {{"export", "--what", "sets"}, "--what takes items or measurements, not \"sets\"", "export"},
        {{"import"}, "stock import takes 1 argument", "import"},
        {{"delete"}, "stock delete takes one ITEM, --measurement ID or --set ID", "delete"},
        {{"delete", "1", "--set", "2"}, "stock delete takes one ITEM, --measurement ID or --set ID", "delete"},
        {{"delete", "--set", "two"}, "--set: \"two\" is not a number", "delete"},
    };
    // Every case uses the same Db() file. This only works because no case may create it, which the
    // final check in the loop confirms.
    for (const auto& c : cases) {
        const std::string db = Db();
        std::vector<std::string> args = c.Args;
        const auto r = Stock(args, db);
        std::string line;
        for (const auto& a : c.Args)
            line += " " + a;
        SCOPED_TRACE("stock" + line);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        // Only the first line of standard error is compared. If it has no newline, find gives npos
        // and substr keeps the whole text.
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "tubepack: " + c.Message);
        const std::string usage = "\nusage: tubepack stock " + c.Usage;
        // Cases with an empty Usage expect the stock verb's own usage line, with SUBVERB, instead
        // of a subverb's usage.
        EXPECT_NE(r.Err.find(c.Usage.empty() ? "\nusage: tubepack stock SUBVERB" : usage), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(db));
    }
}

TEST_F(StockTool, DefaultFileLivesUnderTheDataFolder)
{
    // No --db is given here, so the stock file must land under XDG_DATA_HOME, which points into
    // the suite's temporary folder rather than the real data folder.
    const std::string home = Dir->File("xdg");
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the string that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const auto r = Invoke({"stock", "add", "ECC83"});
    const auto list = Invoke({"stock", "list"});
    // The variable is restored before any check, so a failure cannot leave it changed for the
    // tests that follow.
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The default path is $XDG_DATA_HOME/ruzedo/stock.sqlite.
    EXPECT_TRUE(fs::exists(home + "/ruzedo/stock.sqlite"));
    EXPECT_EQ(json::parse(list.Out).size(), 1u) << list.Out;
}

TEST_F(StockTool, AddLinksTheNameToThePacksTypeAndListShowsIt)
{
    const std::string db = Db();
    // The designator is stored as typed ("6l6 gt") and linked to the pack's type 6L6-GT.
    auto r = Stock({"add", "6l6 gt", "--maker", "RCA", "--count", "4", "--location", "drawer 3", "--condition", "NOS",
                    "--bought", "2024-05-01", "--notes", "from the radio", "--pack", Pack},
                   db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "item 1: 6l6 gt (6L6-GT in the pack), 4 tubes\n");
    EXPECT_EQ(r.Err, "");
    // A name the pack lacks is still stored, with status 0. Only a warning on standard error says
    // that it has no type.
    r = Stock({"add", "6Q99", "--pack", Pack}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "item 2: 6Q99, 1 tube\n");
    EXPECT_EQ(r.Err, "tubepack: 6Q99 is not in " + Pack + "; stored without a type\n");
    r = Stock({"add", "ECC83", "--format", "json"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out)["type"], nullptr) << "without --pack, no type";

    const auto items = ListJson(db);
    ASSERT_EQ(items.size(), 3u);
    // Looks up the item by id, because the test does not rely on the order of the list.
    const auto& first = *std::find_if(items.begin(), items.end(), [](const json& i) { return i["id"] == 1; });
    EXPECT_EQ(first, json::parse(R"({"id":1,"designator":"6l6 gt","type":"6L6-GT","maker":"RCA","count":4,
        "condition":"NOS","location":"drawer 3","bought":"2024-05-01","notes":"from the radio"})"));

    r = Stock({"list", "--filter", "drawer", "--format", "text"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Each column is as wide as its longest entry plus two spaces. "designator" is 10 characters,
    // so the column is 12 and "6l6 gt" gets six spaces. "6L6-GT" is 6 characters, so the type
    // column is 8. The last column is not padded.
    EXPECT_EQ(r.Out, "id  designator  type    count  maker  condition  location\n"
                     "1   6l6 gt      6L6-GT  4      RCA    NOS        drawer 3\n");
    // The filter matches by key, so 6L6GT finds the stored type 6L6-GT.
    r = Stock({"list", "--type", "6L6GT"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out).size(), 1u) << "the stock's own type found by its key";
}

TEST_F(StockTool, MeasureComparesWithThePacksTestPoint)
{
    const std::string db = Db();
    const auto id = std::to_string(AddItem(db, {"ecc83", "--pack", Pack}));
    // This is taken at Va 250 V and Vg1 0 V, which the output shows to be the pack's own test
    // point, so the comparison has no parenthesised test points.
    auto r = Stock({"measure", id, "--va", "250", "--vg1", "0", "--s", "1.35", "--tube", "1", "--date", "2026-12-16",
                    "--method", "tester", "--pack", Pack},
                   db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The percentage is 1.35 / 1.6 = 0.84375, which is printed as "84 %".
    EXPECT_EQ(r.Out, "measurement 1 of item " + id + " (ecc83): Va 250 V, Vg1 0 V, S 1.35 mA/V\n"
                     "S 1.35 mA/V = 84 % of the data sheet's 1.6\n");

    // Vg1 -2 V differs from the pack's 0 V, so the comparison goes on to show both test points.
    // Here S 1.6 against 1.6 gives 100 %.
    r = Stock({"measure", id, "--va", "250", "--vg1", "-2", "--ia", "1.2", "--s", "1.6", "--format", "json", "--pack",
               Pack},
              db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto j = json::parse(r.Out);
    // A triode measured without --vg2 stores null, not 0.
    EXPECT_EQ(j["measurement"]["vg2"], nullptr);
    EXPECT_EQ(j["measurement"]["ia"], 1.2);
    EXPECT_EQ(j["reference"]["origin"], "data sheet");
    ASSERT_EQ(j["comparison"].size(), 1u);
    EXPECT_EQ(j["comparison"][0].get<std::string>().rfind("S 1.6 mA/V = 100 % of the data sheet's 1.6 (", 0), 0u)
        << "and the two test points, which differ";
    EXPECT_EQ(ListJson(db, "measurements").size(), 2u);

    // A measurement without --pack is stored and compared with nothing.
    r = Stock({"measure", id, "--va", "250", "--vg1", "-2", "--s", "1.5"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Exactly one newline means only the measurement line is printed, with no comparison line
    // after it.
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1) << r.Out;

    // An unknown item is a data error, so the status is 1, not the usage status 2. The count stays
    // at 3, so nothing was stored.
    r = Stock({"measure", "99", "--va", "250", "--vg1", "-2", "--s", "1.5"}, db);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: " + db + ": no item 99\n");
    EXPECT_EQ(ListJson(db, "measurements").size(), 3u);
}

TEST_F(StockTool, MeasureRefusesATubeTheItemDoesNotHave)
{
    const std::string db = Db();
    const auto id = std::to_string(AddItem(db, {"ECC83", "--count", "2"}));
    // Only the tube name changes from case to case, so every refusal message shares this prefix.
    const std::string refused = "tubepack: item " + id + " (ECC83) has 2 tubes: there is no tube ";
    struct TCase {
        std::string Tube;
        bool Stored;
    };
    std::size_t stored = 0;
    // With a count of 2, "1", "2" and "02" (read as 2) are accepted. "0" and "3" are out of range,
    // and the 20-digit number is beyond a 64-bit integer, so all three are refused.
    for (const auto& c : std::vector<TCase>{{"1", true},
                                            {"2", true},
                                            {"02", true},
                                            {"3", false},
                                            {"0", false},
                                            {"99999999999999999999", false},
                                            {"A", true}, // a letter or a serial names a tube the count cannot check
                                            {"SN 4711", true}}) {
        SCOPED_TRACE(c.Tube);
        const auto r = Stock({"measure", id, "--tube", c.Tube, "--va", "250", "--vg1", "-2", "--s", "1.6"}, db);
        if (c.Stored) {
            EXPECT_EQ(r.Status, 0) << r.Err;
            ++stored;
        } else {
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, refused + c.Tube + "; nothing stored\n");
        }
        // Counting after each case shows that a refused tube added nothing and an accepted one
        // added exactly one measurement.
        EXPECT_EQ(ListJson(db, "measurements").size(), stored);
    }
}

TEST_F(StockTool, MatchProposesPairsAndQuadsAndSavesTheBest)
{
    const std::string db = Db();
    const auto id = std::to_string(AddItem(db, {"6L6GT", "--count", "5", "--pack", Pack}));
    // Four tubes within 2 % of each other, and a fifth 20 % off.
    const struct {
        const char *Tube, *Ia, *S;
    } tubes[] = {{"1", "72", "6.0"}, {"2", "73", "6.1"}, {"3", "72.5", "6.05"}, {"4", "71.5", "5.95"}, {"5", "90", "7.4"}};
    for (const auto& t : tubes) {
        const auto r = Stock({"measure", id, "--tube", t.Tube, "--va", "250", "--vg2", "250", "--vg1", "-14", "--ia",
                              t.Ia, "--s", t.S, "--method", "tester"},
                             db);
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    // "6l6-gt" matches by key, and the answer names the type 6L6-GT that was stored at add time,
    // even though match gets no --pack.
    auto r = Stock({"match", "6l6-gt", "--size", "4", "--limit", "5%"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto j = json::parse(r.Out);
    EXPECT_EQ(j["type"], "6L6-GT");
    EXPECT_EQ(j["measurements"], 5);
    ASSERT_EQ(j["proposals"].size(), 1u);
    std::set<std::string> members;
    for (const auto& m : j["proposals"][0]["members"])
        members.insert(m["tube"].get<std::string>());
    EXPECT_EQ(members, (std::set<std::string>{"1", "2", "3", "4"}));
    // The spread is a fraction, so 0.05 stands for the 5 % limit.
    EXPECT_LE(j["proposals"][0]["spread"]["ia"].get<double>(), 0.05);

    r = Stock({"match", "6L6-GT", "--format", "text"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Without --size or --limit the answer is pairs within 5 %. Four close tubes make two pairs,
    // and tube 5 is left over.
    EXPECT_EQ(r.Out.rfind("6L6-GT: 2 pairs within 5 % from 5 measurements\npair 1: Ia spread ", 0), 0u) << r.Out;

    // A limit without a % sign is still read as percent, so this means 0.1 %. Even the closest
    // tubes, 72 and 72.5 mA, are about 0.7 % apart.
    r = Stock({"match", "6L6-GT", "--limit", "0.1"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(json::parse(r.Out)["proposals"].empty()) << "no pair within 0.1 %: an answer, not a failure";
    // An empty proposal list is status 0, but asking to save one is an error with status 1.
    r = Stock({"match", "6L6-GT", "--limit", "0.1", "--save", "none"}, db);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: nothing to save: no pair of 6L6-GT within 0.1 %\n");

    r = Stock({"match", "6L6-GT", "--size", "4", "--save", "quad for the amp"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The "saved" field is the new set's id, which the list of sets must report.
    const auto saved = json::parse(r.Out)["saved"];
    const auto sets = ListJson(db, "sets");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["id"], saved);
    EXPECT_EQ(sets[0]["name"], "quad for the amp");
    EXPECT_EQ(sets[0]["members"].size(), 4u);
    // The quad's tubes are matched now: not proposed again, as in the window.
    r = Stock({"match", "6L6-GT"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(json::parse(r.Out)["proposals"].empty()) << r.Out;

    // The only set is of 6L6-GT, so filtering sets by the key 6L6GT must give the same output as
    // no filter.
    EXPECT_EQ(Stock({"list", "--what", "sets", "--type", "6L6GT"}, db).Out, Stock({"list", "--what", "sets"}, db).Out);

    r = Stock({"match", "EL34"}, db);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: " + db + ": no measurements of EL34\n");

    // A set deleted leaves its tubes; a measurement deleted is gone.
    r = Stock({"delete", "--set", to_string(saved)}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "deleted set " + to_string(saved) + "\n");
    EXPECT_TRUE(ListJson(db, "sets").empty());
    // Deleting one of the five measurements must leave exactly four.
    const auto first = ListJson(db, "measurements")[0]["id"];
    r = Stock({"delete", "--measurement", to_string(first)}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ListJson(db, "measurements").size(), 4u);
}

TEST_F(StockTool, ExportImportRoundTripAndDelete)
{
    const std::string db = Db(), copy = Db("copy.sqlite"), csv = Db("items.csv");
    // The quotes and comma in the location, and the line break in the notes (next line), must
    // survive CSV quoting through export and import.
    AddItem(db, {"6L6GT", "--maker", "RCA", "--count", "4", "--location", "drawer \"3\", left", "--pack", Pack});
    const auto ecc = AddItem(db, {"ECC83", "--notes", "two lines\nof notes", "--pack", Pack});
    auto r = Stock({"measure", std::to_string(ecc), "--va", "250", "--vg1", "-2", "--s", "1.4"}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;

    r = Stock({"export", "--output", csv}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    // Export without --output prints the same CSV to standard output that it writes to the file.
    EXPECT_EQ(Stock({"export"}, db).Out, ReadText(csv));
    r = Stock({"import", csv}, copy);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "imported 2 items from " + csv + "\n");
    // Ids are dropped before comparing, so the round trip is judged on the items' contents alone.
    auto strip = [](json items) {
        for (auto& i : items)
            i.erase("id");
        return items;
    };
    EXPECT_EQ(strip(ListJson(copy)), strip(ListJson(db)));

    r = Stock({"delete", std::to_string(ecc)}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Deleting an item also deletes its measurements, and the message counts them.
    EXPECT_EQ(r.Out, "deleted item " + std::to_string(ecc) + " (ECC83) with 1 measurement and 0 sets\n");
    EXPECT_EQ(ListJson(db).size(), 1u);
    EXPECT_TRUE(ListJson(db, "measurements").empty());
    r = Stock({"delete", std::to_string(ecc)}, db);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: " + db + ": no item " + std::to_string(ecc) + "\n");
}

// A CSV that names a type-less designator gets the pack's type with --pack.
TEST_F(StockTool, ImportLinksRowsWithoutATypeThroughThePack)
{
    const std::string db = Db(), source = Db("source.sqlite"), csv = Db("items.csv");
    // Added without --pack, so the exported row has no type for the import to keep.
    AddItem(source, {"6l6gt"});
    ASSERT_EQ(Stock({"export", "--output", csv}, source).Status, 0);
    const auto r = Stock({"import", csv, "--pack", Pack}, db);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "imported 1 item from " + csv + ", 1 linked to the pack's types\n");
    EXPECT_EQ(ListJson(db)[0]["type"], "6L6-GT");
}

// A bad file: nothing imported, the line named, the stock as it was.
TEST_F(StockTool, ABadCsvImportsNothingAndNamesTheLine)
{
    const std::string db = Db(), csv = Db("bad.csv");
    // The stock starts with one item and no measurements. Every bad case must leave it that way.
    AddItem(db, {"6V6-G"});
    const struct {
        const char* What;
        std::string Text;
        std::string Line; // what standard error says after the file's name
    } cases[] = {
        {"items", "designator,count\r\nEL34,2\r\nEL84,-1\r\n", "line 3, count"},
        {"items", "maker,count\nRCA,2\n", "line 1, designator"},
        {"items", "designator,count\nEL34,2\n\"EL84,1\n", "line 3"},
        {"items", "designator,count\nEL34,2\nEL84,1,extra\n", "line 3"},
        {"items", "designator,colour\nEL34,red\n", "line 1"},
        {"items", "id,designator\n2,EL34\n1,EL84\n", "line 3, id"},
        {"items", "", "line 1"},
        {"measurements", "item,va,ia\n1,250,72\n7,250,70\n", "line 3, item"},
        {"measurements", "item,va,ia\n1,250,72\n1,,70\n", "line 3, va"},
        // An id that would leave no id for the next row.
        {"items", "id,designator\n9223372036854775807,EL84\n", "line 2, id"},
    };
    // Each case overwrites the same CSV file, so it holds only that case's text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteText(csv, c.Text);
        const auto r = Stock({"import", csv, "--what", c.What}, db);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("tubepack: " + csv + ": " + c.Line, 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find("; nothing imported\n"), std::string::npos) << r.Err;
        // The good rows before the bad line must not be kept either: the import is all or nothing.
        EXPECT_EQ(ListJson(db).size(), 1u);
        EXPECT_TRUE(ListJson(db, "measurements").empty());
    }

    // Into a stock not yet made: no empty file left behind.
    WriteText(csv, cases[0].Text);
    // A failed import into a stock that does not yet exist must not create the file.
    EXPECT_EQ(Stock({"import", csv}, Db("fresh.sqlite")).Status, 1);
    EXPECT_FALSE(fs::exists(Db("fresh.sqlite")));
    // Good rows that need items the new stock cannot have: neither.
    WriteText(csv, "item,va,ia\n1,250,72\n");
    // A new stock has no items, so even a well-formed measurement row cannot refer to item 1.
    const auto none = Stock({"import", csv, "--what", "measurements"}, Db("fresh.sqlite"));
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err.rfind("tubepack: " + csv + ": line 2, item: no item 1 in the stock; nothing imported", 0), 0u)
        << none.Err;
    // SQLite may leave -wal, -shm or -journal files next to the database, so none of these may
    // remain either.
    for (const char* tail : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(Db("fresh.sqlite") + tail)) << tail;

    // The largest id a row may bring leaves room: the next add gets its own.
    WriteText(csv, "id,designator\n999999999999,EL84\n");
    EXPECT_EQ(Stock({"import", csv}, Db("high.sqlite")).Status, 0);
    const auto added = Stock({"add", "EL34"}, Db("high.sqlite"));
    EXPECT_EQ(added.Status, 0) << added.Err;

    // A CSV file that cannot be opened is named in the message, and the import is refused with
    // status 1.
    const auto r = Stock({"import", Db("missing.csv")}, db);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: cannot open " + Db("missing.csv") + "\n");
}

// A stock file that is missing, damaged or not a stock: status 1, a message
// naming it, and the file left as it was.
TEST_F(StockTool, AMissingOrDamagedFileIsNamedAndLeftAlone)
{
    const std::string missing = Db("missing.sqlite");
    // Subverbs that only read or change an existing stock must not create the file.
    for (const auto& sub : std::vector<std::vector<std::string>>{{"list"}, {"export"}, {"match", "EL34"}, {"delete", "1"}}) {
        const auto r = Stock(sub, missing);
        SCOPED_TRACE(sub[0]);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "tubepack: " + missing + ": no stock file there (stock add or stock import makes one)\n");
        EXPECT_FALSE(fs::exists(missing));
    }

    const std::string text = Db("text.sqlite");
    // A CSV text file placed where the stock file is expected.
    WriteText(text, "item,count\nEL34,2\n");
    // A real stock with its header bytes overwritten.
    const std::string damaged = Db("damaged.sqlite");
    AddItem(damaged, {"EL34"});
    std::string bytes = ReadText(damaged);
    // The size check keeps the loop below inside the string. It also shows that the stock file is
    // larger than the 100-byte SQLite header being overwritten.
    ASSERT_GT(bytes.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i)
        bytes[i] = char(0xA5);
    WriteText(damaged, bytes);
    for (const auto& file : {text, damaged}) {
        const std::string before = ReadText(file);
        // add is included, so even a writing subverb must refuse these files and leave every byte
        // as it was.
        for (const auto& sub : std::vector<std::vector<std::string>>{{"list"}, {"add", "EL34"}, {"export"}}) {
            SCOPED_TRACE(file + " " + sub[0]);
            const auto r = Stock(sub, file);
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Out, "");
            EXPECT_EQ(r.Err.rfind("tubepack: ", 0), 0u);
            EXPECT_NE(r.Err.find(file), std::string::npos) << r.Err;
            EXPECT_EQ(ReadText(file), before);
        }
    }
}

// The text table counts characters, not bytes: a Cyrillic name keeps the
// columns after it in line.
TEST_F(StockTool, TextTablesLineUpWithNamesBeyondAscii)
{
    const std::string db = Db();
    // "6Н2П" is 4 characters but 6 bytes in UTF-8, and "Светлана" is 8 characters but 16 bytes.
    AddItem(db, {"6\u041d2\u041f", "--maker", "\u0421\u0432\u0435\u0442\u043b\u0430\u043d\u0430"});
    AddItem(db, {"EL34", "--maker", "Mullard"});
    const auto r = Stock({"list", "--format", "text"}, db);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Widths count characters. "6Н2П" is padded to 12 with eight spaces. The maker column is 8 + 2
    // = 10 wide, so "Mullard" gets three spaces. Empty fields show as "-".
    EXPECT_EQ(r.Out, "id  designator  type  count  maker     condition  location\n"
                     "1   6\u041d2\u041f        -     1      \u0421\u0432\u0435\u0442\u043b\u0430\u043d\u0430  -          -\n"
                     "2   EL34        -     1      Mullard   -          -\n");
}
