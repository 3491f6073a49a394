// SPDX-License-Identifier: GPL-3.0-or-later
// The tubepack verbs on a synthetic pack and on broken input.
#include "PackFixtures.h"
#include "TempFiles.h"
#include "ToolRun.h"

#include "tools/tubepack/Verbs.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

using namespace packwriter;
using namespace tubepack;

namespace {

using fixtures::Invoke;
using fixtures::TRun;

class Tool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<fixtures::TTempDir>("tubepack-test");
        fixtures::WritePackFile(*Dir, "small.pack", fixtures::SmallSource());
    }
    static void TearDownTestSuite() { Dir.reset(); }
    static std::string Path(const std::string& name) { return Dir->File(name); }
    static std::unique_ptr<fixtures::TTempDir> Dir;
};
std::unique_ptr<fixtures::TTempDir> Tool::Dir;

} // namespace

TEST_F(Tool, VerifyPrintsOkAndTheCounts)
{
    const auto r = Invoke({"verify", Path("small.pack")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "OK\ndesignators 9\nbasings 3\nsubstitutes 5\nratings 3\nshortdata 2\nsites 2\nsheets 3\npictures 2\n");
}

TEST_F(Tool, VerifyReportsADamagedPack)
{
    auto bytes = ReadFileBytes(Path("small.pack"));
    bytes[300] ^= 1;
    WriteFileBytes(Path("damaged.pack"), bytes);
    const auto r = Invoke({"verify", Path("damaged.pack")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: Database fails integrity check\n");
    EXPECT_EQ(Invoke({"verify", Path("missing.pack")}).Status, 1);
}

TEST_F(Tool, StatsShowTheInformationWindowFigures)
{
    const auto r = Invoke({"stats", Path("small.pack")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Database created: Tuesday 15 May 2012 21:02:33\n"
                     "Number of tube types: 9\n"
                     "  With pinout info: 7 (77.8%)\n"
                     "  With sub info: 7 (77.8%)\n"
                     "  With rating info: 2 (22.2%)\n"
                     "  With short data: 2 (22.2%)\n"
                     "  With data sheet URLs: 2 (22.2%)\n"
                     "Number of pinout types: 3\n"
                     "Number of substitute records: 10\n"
                     "Number of rating records: 3\n"
                     "Number of short data records: 2\n"
                     "Number of data sheet URLs: 3\n");
}

TEST_F(Tool, DumpWritesEveryTableAsJsonLines)
{
    const auto r = Invoke({"dump", Path("small.pack")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::istringstream lines(r.Out);
    std::string line;
    std::map<std::string, int> counts;
    std::vector<nlohmann::json> designators;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line);
        ++counts[j.at("table").get<std::string>()];
        if (j["table"] == "designators")
            designators.push_back(j);
        if (j["table"] == "basings" && j["name"] == "9A")
            EXPECT_EQ(j["pins"][10], "Heater centre tap");
    }
    EXPECT_EQ(counts, (std::map<std::string, int>{{"header", 1},
                                                  {"designators", 9},
                                                  {"basings", 3},
                                                  {"substitutes", 5},
                                                  {"ratings-headings", 1},
                                                  {"ratings", 3},
                                                  {"shortdata-headings", 1},
                                                  {"shortdata", 2},
                                                  {"sites", 2},
                                                  {"sheets", 3},
                                                  {"pictures", 2}}));
    EXPECT_EQ(designators[0]["text"], "0A2");
    EXPECT_TRUE(designators[0]["basing"].is_null());
    EXPECT_EQ(designators[2]["text"], "6L6-GT") << "texts are decoded";
}

TEST_F(Tool, PictureWritesABinaryPbm)
{
    auto r = Invoke({"picture", Path("small.pack"), "b9a", "-o", Path("b9a.pbm")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto bytes = ReadFileBytes(Path("b9a.pbm"));
    const std::string pbm(bytes.begin(), bytes.end());
    EXPECT_EQ(pbm, std::string("P4\n6 5\n") + "\x30\x48\x84\x48\x30");
    r = Invoke({"picture", Path("small.pack"), "nothing", "-o", Path("x.pbm")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: the pack holds no picture named \"nothing\"\n");
}

TEST_F(Tool, SynthWritesALoadablePack)
{
    ASSERT_EQ(Invoke({"synth", "--scale", "1", "-o", Path("synth.pack")}).Status, 0);
    const auto r = Invoke({"verify", Path("synth.pack")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("designators 16998\n"), std::string::npos);
    EXPECT_NE(r.Out.find("sheets 22857\n"), std::string::npos);
}

TEST_F(Tool, BadCommandLinesShowTheUsage)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"verify"}, {"synth", "--scale", "x", "-o", "p"}, {"picture", "a", "b"}}) {
        const auto r = Invoke(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("usage: tubepack"), std::string::npos);
    }
}

TEST_F(Tool, HelpAndVersionGoToStandardOutputAndSucceed)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Begins; // what standard output begins with
    };
    for (const auto& c : std::vector<TCase>{
             {{"--help"}, "usage: tubepack VERB ...\n"},
             {{"-h"}, "usage: tubepack VERB ...\n"},
             {{"--version"}, "tubepack " + tubepack::ToolVersion() + "\n"},
             {{"verify", "--help"}, "usage: tubepack verify PACK\nload the pack as the program does\n"},
             {{"synth", "--scale", "3", "--help"}, "usage: tubepack synth --scale N -o PACK\n"},
             {{"search", "p.pack", "--where", "Vh", "=", "6.3", "--help"}, "usage: tubepack search [PACK]"},
             {{"find", "--help"}, "usage: tubepack find [PACK] TEXT [--contains]\n"}}) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
        const auto r = Invoke(c.Args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out.rfind(c.Begins, 0), 0u) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
}

TEST_F(Tool, TheVersionIsTheProjects)
{
    const std::string v = tubepack::ToolVersion();
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3) << v;
    EXPECT_EQ(v.find_first_not_of("0123456789."), std::string::npos) << v;
}

TEST_F(Tool, TheUsageListsEveryVerbAndEachVerbsHelpItsOptions)
{
    const auto all = Invoke({"--help"}).Out;
    for (const char* verb : {"build", "dump", "find", "lint", "picture", "pinout", "search", "show", "stats", "synth", "verify"})
        EXPECT_NE(all.find("\n  " + std::string(verb) + " "), std::string::npos) << verb;
    const auto build = Invoke({"build", "--help"}).Out;
    EXPECT_NE(build.find("options:\n  -o PACK"), std::string::npos) << build;
    EXPECT_NE(build.find("  --created TIME"), std::string::npos) << build;
}

TEST_F(Tool, HelpAfterFindsTextIsTheTextTyped)
{
    // find takes TEXT as typed, so "--help" there is a text to find.
    const auto r = Invoke({"find", Path("small.pack"), "--help"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("usage"), std::string::npos) << r.Out;
}

TEST_F(Tool, UsageErrorsGoToStandardErrorOnlyWithTheVerbsOwnUsage)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Usage; // the usage after the message: the verb's own once the verb is known
    };
    for (const auto& c : std::vector<TCase>{{{}, "\nusage: tubepack VERB ...\n"},
                                            {{"--verbose"}, "\nusage: tubepack VERB ...\n"},
                                            {{"verify", "--help-me"}, "\nusage: tubepack verify PACK\n"},
                                            {{"stats"}, "\nusage: tubepack stats [PACK]\n"}}) {
        const auto r = Invoke(c.Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("tubepack: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(c.Usage), std::string::npos) << r.Err;
        if (!c.Args.empty() && c.Args[0] != "--verbose")
            EXPECT_EQ(r.Err.find("verbs:"), std::string::npos) << r.Err;
    }
}

TEST_F(Tool, TheUsageWrapsDescriptionsInTheirColumn)
{
    const auto all = Invoke({"--help"}).Out;
    std::istringstream lines(all.substr(all.find("verbs:\n") + 7));
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 100u) << line;
        // A usage starts at column 2 (its own further lines at 4), a
        // description's lines at column 46.
        const auto text = line.find_first_not_of(' ');
        EXPECT_TRUE(text == 2 || text == 4 || text == 46) << line;
    }
}
