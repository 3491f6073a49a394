// SPDX-License-Identifier: GPL-3.0-or-later
// tubepack build and lint on a small source tree: read back equal, the
// same bytes every time, and every broken source told as FILE:LINE.
#include "PackFixtures.h"
#include "ToolRun.h"

#include "tools/tubepack/Verbs.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace packwriter;
using namespace tubepack;

namespace {

using fixtures::Invoke;
using fixtures::TRun;

// Reads the whole file in binary, so line endings reach the comparisons as written.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so the file holds exactly the given text.
void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Each test gets its own directory named by process id and test name, so concurrent runs and
// leftovers from earlier ones do not meet. The test data is copied in fresh, so a test may change
// its sources freely.
class Build : public ::testing::Test {
public:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() /
              ("tubepack-build-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier aborted run left under the same name before copying.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        fs::copy(TEST_DATA_DIR, Dir / "data", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(Dir); }

    fs::path Data() const { return Dir / "data"; }
    std::string Pack() const { return (Dir / "out.pack").string(); }
    // A fixed --created value, so the pack's bytes depend only on the sources.
    TRun BuildPack() const { return Invoke({"build", Data().string(), "-o", Pack(), "--created", "1336080153"}); }
    void Append(const std::string& file, const std::string& row) const
    {
        WriteText(Data() / file, ReadText(Data() / file) + row + "\n");
    }
    // Replaces only the first occurrence. If the text is missing, the test fails and the file is
    // left unchanged.
    void Replace(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string text = ReadText(Data() / file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        WriteText(Data() / file, text.replace(at, from.size(), to));
    }

    fs::path Dir;
};

} // namespace

// Builds the test data and reads every table back through the reader, to show that names, quoting,
// headings, strings and the creation time survive.
TEST_F(Build, SourcesLoadBackAsWritten)
{
    const auto r = BuildPack();
    ASSERT_EQ(r.Status, 0) << r.Err;
    datapack::TDatabase db;
    OpenPack(db, Pack());
    auto& des = db.Designators();
    // The five tubes of tubes.csv.
    ASSERT_EQ(des.Count, 5);
    const auto j7 = des.FindDesignator("6J7");
    EXPECT_EQ(des.BasingName(j7), "6F, capped");
    EXPECT_EQ(des.BasingDescription(j7), "Pentode, \"top cap\"");
    EXPECT_EQ((*des.Pins(j7))[0], "Grid 1");
    // 0A2 has no basing, so its basing name reads as empty.
    EXPECT_EQ(des.BasingName(des.FindDesignator("0A2")), "");
    EXPECT_EQ(db.Ratings().Headings, (std::vector<std::string>{"Vh", "Ih", "VaMax", "Notes"}));
    EXPECT_EQ(db.ShortData().Headings, (std::vector<std::string>{"Class", "Va", "Ra", "S", "Notes"}));
    EXPECT_EQ(db.Ratings().Count, 3);
    EXPECT_EQ(db.Substitutes().Count, 2);
    EXPECT_EQ(db.Sites().SiteName(0), "Example sheets");
    EXPECT_EQ(db.MiscStrings.ExpandString(db.Sheets().Items[0].UrlStr), "https://sheets.invalid/ecc83.pdf");
    // The creation time must be exactly what the --created value converts to.
    EXPECT_DOUBLE_EQ(db.PackHeader.Created, datapack::CreatedFromUnixTime(1336080153));

    // The hand-made picture as drawn; generated ones for the rest.
    const auto octal = db.DecodeBitmap("Octal");
    ASSERT_TRUE(octal);
    EXPECT_EQ(octal->Width, 4);
    // The drawn picture comes back pixel for pixel, compared through the fixture's packing of the
    // same rows.
    EXPECT_EQ(octal->Bits, fixtures::Picture({"#..#", ".##.", "#..#"}).Bits);
    for (const char* name : {"B9A", "9A", "7AC", "6F, capped"}) {
        const auto p = db.DecodeBitmap(name);
        ASSERT_TRUE(p) << name;
        // The other pictures are generated, so only their size is checked, against the 500 x 500
        // that the build accepts.
        EXPECT_LE(p->Width, 500);
        EXPECT_LE(p->Height, 500);
    }
    EXPECT_LE(db.DecodeBitmap("B9A")->Width, 120);
}

// Two builds of unchanged sources must give identical files, and so must a third that takes its
// time from SOURCE_DATE_EPOCH instead of --created.
TEST_F(Build, TheSameSourcesGiveTheSameBytes)
{
    ASSERT_EQ(BuildPack().Status, 0);
    const auto first = ReadFileBytes(Pack());
    ASSERT_EQ(BuildPack().Status, 0);
    EXPECT_EQ(ReadFileBytes(Pack()), first);

    ::setenv("SOURCE_DATE_EPOCH", "1336080153", 1);
    const auto r = Invoke({"build", Data().string(), "-o", Pack()});
    ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileBytes(Pack()), first) << "SOURCE_DATE_EPOCH gives the creation time";
}

TEST_F(Build, EveryBrokenSourceIsToldByFileAndLine)
{
    struct TCase {
        const char* Name;
        // Breaks one thing in the freshly copied sources.
        std::function<void(const Build&)> Break;
        std::string Where; // "file:line"
        std::string Text;
    };
    const std::vector<TCase> cases = {
        {"unknown designator", [](const Build& b) { b.Append("substitutes.csv", "ECC83,ECC99,identical,t"); },
         "substitutes.csv:4", "the designator \"ECC99\" is not in tubes.csv"},
        {"unknown basing", [](const Build& b) { b.Append("tubes.csv", "X1,9B,t"); }, "tubes.csv:7",
         "the basing \"9B\" of \"X1\" is not in basings.csv"},
        {"unknown site", [](const Build& b) { b.Append("sheets.csv", "12AX7,Nowhere,PDF,https://x.invalid/a.pdf,t"); },
         "sheets.csv:3", "the site \"Nowhere\" is not in sites.csv"},
        {"duplicate designator", [](const Build& b) { b.Append("tubes.csv", "ECC83,9A,t"); }, "tubes.csv:7",
         "the designator \"ECC83\" is listed twice (first on line 2)"},
        {"designator differing in case", [](const Build& b) { b.Append("tubes.csv", "ecc83,9A,t"); }, "tubes.csv:7",
         "the designator \"ecc83\" differs from \"ECC83\" (line 2) only in letter case"},
        {"no search key", [](const Build& b) { b.Append("tubes.csv", "--,,t"); }, "tubes.csv:7",
         "the designator \"--\" has no letter or digit to search it by"},
        {"long text", [](const Build& b) { b.Append("tubes.csv", std::string(256, 'A') + ",,t"); }, "tubes.csv:7",
         "The designator is 256 characters long; at most 255 fit"},
        {"non-ASCII", [](const Build& b) { b.Replace("basings.csv", "Beam power tetrode", "Beam tetrode \xC3\xA9"); },
         "basings.csv:3", "The description \"Beam tetrode \xC3\xA9\" holds a character outside 7-bit ASCII"},
        {"pin function case", [](const Build& b) { b.Replace("basings.csv", ",,,Heater,Anode", ",,,heater,Anode"); },
         "basings.csv:3", "the pin function \"heater\" differs from \"Heater\" (line 2) only in letter case"},
        {"base case", [](const Build& b) { b.Append("bases.csv", "octal,key,8,t"); }, "bases.csv:4",
         "the base \"octal\" differs from \"Octal\" only in letter case"},
        {"substitute kind", [](const Build& b) { b.Append("substitutes.csv", "ECC83,12AX7,same,t"); },
         "substitutes.csv:4", "the kind \"same\" is none of identical, ratings, pinout and heater"},
        {"too many headings",
         [](const Build& b) {
             // Adds 11 headings to the 4, giving the 15 in the expected message.
             b.Replace("ratings.csv", "Vh,Ih,VaMax,Notes", "Vh,Ih,VaMax,Notes,A,B,C,D,E,F,G,H,I,J,K");
         },
         "ratings.csv:1", "there are 15 headings; a row holds at most 14"},
        {"no Ra heading", [](const Build& b) { b.Replace("shortdata.csv", "Va,Ra,S", "Va,Rx,S"); }, "shortdata.csv:1",
         "the headings lack \"Ra\", which Mu is computed from"},
        {"large picture", [](const Build& b) { WriteText(b.Data() / "pictures" / "9A.pbm", "P4\n501 1\n" + std::string(63, '\0')); },
         "pictures/9A.pbm:0", "the picture is 501 x 1 pixels; at most 500 x 500 fit"},
        {"malformed CSV", [](const Build& b) { b.Append("tubes.csv", "\"X2,9A,t"); }, "tubes.csv:7",
         "the CSV is malformed"},
        {"field count", [](const Build& b) { b.Append("sites.csv", "Other"); }, "sites.csv:3",
         "the row has 1 fields, the header 2"},
    };
    for (const auto& c : cases) {
        // Called again for every case: it wipes the directory and copies clean data, so each case
        // breaks only its own source and no earlier pack remains. TearDown still runs once at the
        // end.
        SetUp();
        c.Break(*this);
        const auto r = BuildPack();
        EXPECT_EQ(r.Status, 1) << c.Name;
        // Errors name files by full path, so the expected text is built from the same directory.
        const std::string where = (Data() / c.Where).string();
        // The expected form is "PATH:LINE: error: TEXT". The large-picture case writes a P4 header
        // "501 1" and 63 bytes, the ceiling of 501 / 8, so the size check rather than the file
        // length decides.
        EXPECT_NE(r.Err.find(where + ": error: " + c.Text), std::string::npos) << c.Name << "\n" << r.Err;
        EXPECT_NE(r.Err.find("no pack written"), std::string::npos) << c.Name;
        // A failed build must leave no pack. Since SetUp removed the directory, any pack found
        // would be this build's.
        EXPECT_FALSE(fs::exists(Pack())) << c.Name;
    }
}

// A build keeps going after the first error and reports every one, with a count line at the end.
TEST_F(Build, AllProblemsAreToldInOneRun)
{
    Append("tubes.csv", "X1,9B,t");
    Append("substitutes.csv", "ECC83,12AX7,same,t");
    const auto r = BuildPack();
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("tubes.csv:7"), std::string::npos);
    EXPECT_NE(r.Err.find("substitutes.csv:4"), std::string::npos);
    EXPECT_NE(r.Err.find("2 errors, 0 warnings"), std::string::npos);
}

// Lint reports values that parse but look implausible, as warnings with file and line, and still
// exits 0. An error makes it fail.
TEST_F(Build, LintWarnsOfValuesThatLookWrong)
{
    Append("ratings.csv", "12AX7,150,,,,t");
    // Ra 90000000 and S 150 mA/V give Mu = 90000000 x 0.150 = 13500000, the figure in the expected
    // warning.
    Append("shortdata.csv", "12AX7,A,250,90000000,150,,t");
    Append("substitutes.csv", "12AX7,ECC83,identical,t");
    // A tube listed as its own substitute, which lint warns of.
    Append("substitutes.csv", "0A2,0A2,identical,t");
    // A basing that no tube in tubes.csv names.
    Append("basings.csv", "Spare,B9A,,,,Anode,,,,,,,,,,,,t");
    const auto r = Invoke({"lint", Data().string()});
    EXPECT_EQ(r.Status, 0) << "warnings do not fail";
    // Each expected line is searched for in the error output, so the warnings' order does not
    // matter.
    for (const std::string expected : {
             "ratings.csv:5: warning: the heater voltage of \"12AX7\" is 150 V, above 120 V",
             "shortdata.csv:4: warning: the transconductance of \"12AX7\" is 150 mA/V, above 100 mA/V",
             "shortdata.csv:4: warning: Ra x S of \"12AX7\" gives a Mu of 13500000, above 10000",
             "substitutes.csv:4: warning: the pair \"12AX7\" / \"ECC83\" is listed twice (first on line 2)",
             "substitutes.csv:5: warning: \"0A2\" is listed as its own substitute",
             "basings.csv:5: warning: no tube uses the basing \"Spare\"",
         })
        EXPECT_NE(r.Err.find(expected), std::string::npos) << expected << "\n" << r.Err;

    // One error on top of the warnings turns the status to 1.
    Append("tubes.csv", "X1,9B,t");
    EXPECT_EQ(Invoke({"lint", Data().string()}).Status, 1) << "errors do";
}
