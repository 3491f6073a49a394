// SPDX-License-Identifier: GPL-3.0-or-later
// `tubepack search`: the query model from the command line.
#include "SearchFixtures.h"

#include "TempFiles.h"
#include "ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace packwriter;
using namespace tubepack;
using nlohmann::json;

namespace {

// A run of the tool, read as JSON Lines.
struct TRun : fixtures::TRun {
    // Takes over a finished run so its stdout can be read line by line as JSON.
    TRun(fixtures::TRun run) : fixtures::TRun(std::move(run)) {}

    // Parses each newline-separated line of Out as one JSON value. A line that is not JSON makes
    // json::parse throw, which fails the test.
    std::vector<json> Lines() const
    {
        std::vector<json> lines;
        std::istringstream in(Out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(json::parse(line));
        return lines;
    }
    std::vector<std::string> Designators() const
    {
        std::vector<std::string> d;
        const auto lines = Lines();
        for (std::size_t i = 1; i < lines.size(); ++i)
            d.push_back(lines[i][1]);
        return d;
    }
};

class SearchVerb : public ::testing::Test {
protected:
    // The pack is written once for the whole suite, so every test searches the same MatchSource
    // data.
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<fixtures::TTempDir>("search-verb");
        Pack = fixtures::WritePackFile(*Dir, "match.pack", searchfixtures::MatchSource());
    }
    static void TearDownTestSuite() { Dir.reset(); }

    // Puts the verb and the pack path first, so each case gives only its options.
    static TRun Search(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"search", Pack});
        return fixtures::Invoke(args);
    }

    // Shared by all tests in the suite. It is created in SetUpTestSuite and released in
    // TearDownTestSuite.
    static std::unique_ptr<fixtures::TTempDir> Dir;
    static std::string Pack;
};
std::unique_ptr<fixtures::TTempDir> SearchVerb::Dir;
std::string SearchVerb::Pack;

} // namespace

// One filter gives a columns object, then one array per found row. Each array holds all 35 cells
// as strings, empty where the row has no value.
TEST_F(SearchVerb, ColumnsThenEveryCellOfEachRowInTableOrder)
{
    const auto r = Search({"--where", "VaMax", "<", "300"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const auto lines = r.Lines();
    // One columns line and the two rows with VaMax below 300.
    ASSERT_EQ(lines.size(), 3u);
    const auto& columns = lines[0]["columns"];
    ASSERT_EQ(columns.size(), 35u);
    EXPECT_EQ(columns[0], "Match");
    EXPECT_EQ(columns[1], "Designator");
    EXPECT_EQ(columns[4], "Pinout");
    EXPECT_EQ(columns[5], "Vh");
    EXPECT_EQ(columns[16], "Notes");
    EXPECT_EQ(columns[17], "Class");
    EXPECT_EQ(columns[34], "Mu");
    // A299 has values only in Designator, Type, Basing, Pinout, Vh (index 5) and VaMax (index 7,
    // "299"). Every other cell is an empty string.
    EXPECT_EQ(lines[1], json::parse(R"(["", "A299", "Double triode", "B9A", "9A", "12.6", "", "299",
        "", "", "", "", "", "", "", "", "",  "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""])"));
    EXPECT_EQ(lines[2][1], "ATWO");
    EXPECT_EQ(lines[2][7], "250");
    EXPECT_EQ(lines[2][16], "second row");
}

// Each case lists the designators expected, in the order the rows are printed.
TEST_F(SearchVerb, OptionsReachTheQuery)
{
    struct TCase {
        std::vector<std::string> Args;
        std::vector<std::string> Expected;
    };
    // "~ 100" alone matches a wider band (P90 to P110) than with --tolerance 1 (P99 to P101).
    // --blank-ok also lets rows with no Vh through. "6,3" is read with a decimal comma, and two
    // --where filters must both hold.
    const TCase cases[] = {
        {{"--where", "PaMax", "~", "100"}, {"P100", "P101", "P110", "P90", "P99"}},
        {{"--where", "PaMax", "~", "100", "--tolerance", "1"}, {"P100", "P101", "P99"}},
        {{"--where", "Vh", ">", "1000", "--blank-ok"},
         {"A301", "ATWO", "P0", "P100", "P101", "P110", "P111", "P89", "P90", "P99"}},
        {{"--where", "Vh", "=", "6,3"}, {"V63"}},
        {{"--where", "VaMax", ">", "-1", "--where", "Vh", "<", "10"}, {"A300"}},
        {{"--where", "Mu", "=", "25"}, {"C1"}},
        {{"--base", "B9A"}, {"A299", "A300", "ABLANK", "V63"}},
        {{"--basing", "9A"}, {"A299", "A300", "V63"}},
        // The name users know a base by, and the pack's name in any case.
        {{"--base", "Noval"}, {"A299", "A300", "ABLANK", "V63"}},
        {{"--base", "octal"}, {"A301", "ATWO"}},
        {{"--kind", "triode"}, {"A299", "A300", "V63"}},
        {{"--kind", "triode-pentode", "--base", "B9A"}, {"ABLANK"}},
        {{"--kind", "double-triode", "--where", "VaMax", "<", "300"}, {"A299"}},
    };
    for (const auto& c : cases) {
        // The trace shows the first option and its first value.
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        const auto r = Search(c.Args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Designators(), c.Expected);
    }
}

// --blank-ok and --tolerance only adjust filters, so no filter is given. The run exits 1 with the
// window's message and prints nothing on stdout.
TEST_F(SearchVerb, NoFiltersIsTheWindowsWarning)
{
    const auto r = Search({"--blank-ok", "--tolerance", "5"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "You did not specify any filters before pressing \"Find\"\n");
}

// "~ 0" on Vh divides by zero while the search runs. The columns line is already out when the
// error ends the run with status 1.
TEST_F(SearchVerb, ARunErrorEndsWithItsMessage)
{
    const auto r = Search({"--where", "Vh", "~", "0"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: Floating point division by zero\n");
    ASSERT_EQ(r.Lines().size(), 1u); // the columns, and no row before the error
}

// Every malformed command line exits 2 with empty stdout. Only the first line of stderr is
// compared, so whatever follows the message is not checked.
TEST_F(SearchVerb, BadCommandLinesShowTheUsage)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // A number that is empty, has trailing text or is infinite is refused with "is not a number",
    // and so is 1e9 for VaMax. An unknown base or basing lists the nearest names in the pack.
    const TCase cases[] = {
        {{"--where", "Va", "<", "300"}, "--where: unknown heading \"Va\"; the headings are Vh, Ih, VaMax, Vg2Max, "
                                         "PaMax, Pg2Max, IkMax, Cgk, Cak, Cga, Ra, S, Mu"},
        {{"--where", "VaMax", "<=", "300"}, "--where: the style \"<=\" is none of = ~ < >"},
        {{"--where", "VaMax", "<", "300", "--where", "VaMax", ">", "1"}, "--where: the heading VaMax is given twice"},
        {{"--base", "B9A", "--basing", "9A"}, "give --base or --basing, not both"},
        {{"--where", "Vh", "~", "6.3", "--tolerance", "ten"}, "--tolerance takes a percentage, a number of 0 or more"},
        {{"--where", "Vh", "~", "6.3", "--tolerance", "-1"}, "--tolerance takes a percentage, a number of 0 or more"},
        {{"--where", "Vh", "~"}, "the option --where needs 3 values"},
        {{"--where", "Vh", "=", "6.3", "--format", "xml"}, "--format takes json or csv, not \"xml\""},
        {{"--where", "Vh", "=", "6.3", "--output", ""}, "--output needs a file name"},
        {{"--where", "Vh", "=", "6.3", "--format"}, "the option --format needs 1 value"},
        {{"--where", "Mu", ">", "abc"}, "--where Mu: \"abc\" is not a number"},
        {{"--where", "Mu", ">", ""}, "--where Mu: \"\" is not a number"},
        {{"--where", "Mu", ">", "1e9x"}, "--where Mu: \"1e9x\" is not a number"},
        {{"--where", "Vh", "=", "inf"}, "--where Vh: \"inf\" is not a number"},
        {{"--where", "VaMax", ">", "1e9"}, "--where VaMax: \"1e9\" is not a number"},
        {{"--basing", "9a"}, "--basing: no basing named \"9a\" in the pack; the nearest are 9A, 9AJ, 7AC"},
        {{"--base", "B9"}, "--base: no base named \"B9\" in the pack; the nearest are B9A, Octal"},
        {{"--kind", "valve"}, "--kind: no kind of tube named \"valve\"; the kinds are triode, double-triode, "
                              "triple-triode, tetrode, beam-tetrode, pentode, double-pentode, triode-pentode, "
                              "diode-triode, diode-pentode, multigrid, rectifier, diode, indicator, regulator, "
                              "thyratron"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const auto r = Search(c.Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        // The message is cut at the first newline and compared with the "tubepack: " prefix added.
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "tubepack: " + c.Message);
    }
}

// Calls RunTubepack in process, not through Invoke. A pack path that does not exist gives status 1
// and "cannot open" with that path.
TEST_F(SearchVerb, AMissingPackIsAnError)
{
    std::ostringstream out, err;
    const int status = RunTubepack({"search", Dir->File("none.pack"), "--where", "Vh", "=", "1"}, out, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "tubepack: cannot open " + Dir->File("none.pack") + "\n");
}

TEST_F(SearchVerb, CsvHasTheColumnsTheWindowShows)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Csv;
    };
    // With --format csv the rows go out as in the window: columns empty in every row, and Match,
    // are dropped, while empty cells stay empty fields.
    const TCase cases[] = {
        // Match and the columns empty in every row are left out; empty
        // cells stay empty fields.
        {{"--where", "VaMax", "<", "300"},
         "Designator,Type,Basing,Pinout,Vh,VaMax,Notes\r\n"
         "A299,Double triode,B9A,9A,12.6,299,\r\n"
         "ATWO,,Octal,7AC,,250,second row\r\n"},
        // A cell with a comma is quoted; Mu is a column like the others.
        {{"--where", "S", "~", "2.2"},
         "Designator,Ra,S,Mu\r\n"
         "C2,,2,\r\n"
         "C4,\"7,700\",2.2,16.94\r\n"},
        // Nothing found: no column is shown, so nothing is written.
        {{"--where", "Vh", "=", "99"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[1]);
        auto args = c.Args;
        // --format csv goes after each case's own options.
        args.insert(args.end(), {"--format", "csv"});
        const auto r = Search(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.Out, c.Csv);
    }
}

// For each format, --output writes exactly the bytes the same search prints to stdout, and stdout
// stays empty.
TEST_F(SearchVerb, OutputGoesWholeToTheFile)
{
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const std::string file = Dir->File(std::string("found.") + format);
        const auto shown = Search({"--where", "VaMax", "<", "300", "--format", format});
        const auto written = Search({"--where", "VaMax", "<", "300", "--format", format, "--output", file});
        ASSERT_EQ(written.Status, 0) << written.Err;
        EXPECT_EQ(written.Out, "");
        const auto bytes = ReadFileBytes(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), shown.Out);
    }
}

// The first case writes into a folder that does not exist. The other two fail at run time in csv
// and in the default format. In each the named file must not exist afterwards.
TEST_F(SearchVerb, AFailedSearchOrWriteLeavesNoFile)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string File;
        std::string Err;
    };
    const std::string missing = Dir->File("no-such-folder/found.csv");
    const std::string failed = Dir->File("failed.csv");
    const TCase cases[] = {
        {{"--where", "Vh", "=", "6.3", "--output", missing}, missing,
         "tubepack: cannot write " + missing + ": No such file or directory\n"},
        {{"--where", "Vh", "~", "0", "--format", "csv", "--output", failed}, failed,
         "tubepack: Floating point division by zero\n"},
        {{"--where", "Vh", "~", "0", "--output", failed}, failed, "tubepack: Floating point division by zero\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        // The suite folder already holds the pack and files from other tests. Comparing its entry
        // count before and after shows whether a failed write left an extra file.
        const auto before = std::distance(std::filesystem::directory_iterator(Dir->Path()), {});
        const auto r = Search(c.Args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_FALSE(std::filesystem::exists(c.File));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir->Path()), {}), before)
            << "no temporary file stays";
    }
}

