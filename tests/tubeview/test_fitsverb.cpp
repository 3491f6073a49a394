// SPDX-License-Identifier: GPL-3.0-or-later
// tubepack fits on the small pack of the fits tests: the JSON, the text,
// --limit and the errors.
#include "FitsFixtures.h"

#include "TempFiles.h"
#include "ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

using fixtures::Invoke;

// Every test in the suite shares one pack file. SetUpTestSuite writes it once into a temporary
// directory and TearDownTestSuite releases that directory, so tests only read Pack and pass it to
// the verb.
class FitsVerb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory is made first because WritePackFile writes into it. The path it returns is
        // kept in Pack for each Invoke call.
        Dir = std::make_unique<fixtures::TTempDir>("tubeview-fits");
        Pack = fixtures::WritePackFile(*Dir, "fits.pack", viewfixtures::FitsSource());
    }
    static void TearDownTestSuite() { Dir.reset(); }
    static std::unique_ptr<fixtures::TTempDir> Dir;
    static std::string Pack;
};
// Static members need one definition outside the class; both stay empty until SetUpTestSuite fills
// them.
std::unique_ptr<fixtures::TTempDir> FitsVerb::Dir;
std::string FitsVerb::Pack;

} // namespace

TEST_F(FitsVerb, PrintsEachCandidateAsJson)
{
    // Without --format the verb writes JSON. ASSERT_EQ stops the test on a nonzero status and
    // prints stderr, so json::parse never sees the output of a failed run.
    const auto r = Invoke({"fits", Pack, "AX"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const auto j = json::parse(r.Out);
    EXPECT_EQ(j["designator"], "AX");
    EXPECT_EQ(j["basing"], "T9");
    EXPECT_EQ(j["base"], "B9A");
    EXPECT_EQ(j["heater"], "6.3 V 0.3 A or 12.6 V 0.15 A");
    // Without --limit, total equals the size of the candidates array checked next.
    EXPECT_EQ(j["total"], 17);
    ASSERT_EQ(j["candidates"].size(), 17u);
    EXPECT_EQ(j["note"], "In a series heater string a tube needs the same heater current as well.");
    // Candidates run best first: the identical twin is at index 0 and the other-pinout tube is
    // last, at index 16.
    const auto& first = j["candidates"][0];
    EXPECT_EQ(first["designator"], "AX-TWIN");
    EXPECT_EQ(first["grade"], "identical");
    EXPECT_EQ(first["dataGrade"], "identical");
    // written is null where no written pair exists and holds the written category otherwise, as
    // for AX-NOK below. An empty pins array means no pin differs.
    EXPECT_EQ(first["written"], nullptr);
    EXPECT_EQ(first["contradicts"], false);
    EXPECT_EQ(first["reasons"], json::array({"every pin, the heater and 6 figures the same, the gain among them"}));
    EXPECT_EQ(first["pins"], json::array());

    const auto& last = j["candidates"][16];
    EXPECT_EQ(last["designator"], "AX-NOK");
    EXPECT_EQ(last["grade"], "other-pinout");
    EXPECT_EQ(last["written"], "Different heater voltage");
    EXPECT_EQ(last["contradicts"], true);
    // Each pin entry gives the role on the original and on the candidate. A null candidate role
    // with change "missing" marks a pin the candidate lacks, so fits is false.
    EXPECT_EQ(last["pins"], json::parse(R"j([{"pin":"3","original":"Cathode (2)","candidate":null,"change":"missing","fits":false}])j"));
}

TEST_F(FitsVerb, TextAndLimit)
{
    // The text form prints a header with the full count, the series-heater note, then each
    // candidate's line with indented reasons. With --limit 1 only the best is listed, but the
    // header still says 6.
    const auto r = Invoke({"fits", Pack, "EL", "--format", "text", "--limit", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "EL (basing P8 on Octal), heater 6.3 V 1.5 A: 6 candidates, the best 1 shown\n"
                     "In a series heater string a tube needs the same heater current as well.\n"
                     "ELK: same socket and heater, close figures\n"
                     "  - pin 1: Grid 3 on EL, Cathode on ELK: fits where the socket ties grid 3 to the cathode\n"
                     "  - the heater and 3 figures within 15 %; the data has no gain figures of both to compare\n");
    // The limit cuts only the array; total still counts all 17.
    const auto j = json::parse(Invoke({"fits", Pack, "AX", "--limit", "2"}).Out);
    EXPECT_EQ(j["total"], 17);
    EXPECT_EQ(j["candidates"].size(), 2u);
}

TEST_F(FitsVerb, MarksAContradictionInTheText)
{
    const auto r = Invoke({"fits", Pack, "L6", "--format", "text"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // "(!)" after the grade flags a contradiction; the two indented lines give the written
    // category and the disagreement.
    EXPECT_NE(r.Out.find("L6-DIODE: other pinout (!)\n"
                         "  - written: Different ratings or performance\n"
                         "  - but the pinouts differ: the written pair and the data disagree\n"),
              std::string::npos)
        << r.Out;
}

TEST_F(FitsVerb, ATubeWithoutPinoutListsItsWrittenPairsAndFails)
{
    // A tube without a pinout can't be compared pin by pin, so only its written substitutes are
    // printed. The run still exits 1, with the reason on stderr and the header on stdout.
    const auto r = Invoke({"fits", Pack, "AX-NOPIN", "--format", "text"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: AX-NOPIN: no pinout: only the written substitutes are listed\n");
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "AX-NOPIN (no pinout), heater 6.3 V 0.3 A or 12.6 V 0.15 A: 1 candidate");
}

TEST_F(FitsVerb, Errors)
{
    // ErrStart is compared as a prefix, because some messages go on past it, such as the --limit
    // range or the open error for a missing file.
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string ErrStart;
    };
    // Data errors (unknown tube, unreadable pack) exit 1; command-line errors exit 2. Every case
    // writes nothing to stdout.
    for (const auto& c : std::vector<TCase>{
             {{"fits", Pack, "NOSUCH"}, 1, "tubepack: no tube named NOSUCH in " + Pack + "\n"},
             {{"fits", Pack + ".missing", "AX"}, 1, "tubepack: "},
             {{"fits", Pack}, 2, "tubepack: fits takes 2 arguments"},
             {{"fits", Pack, "AX", "--limit", "0"}, 2, "tubepack: --limit takes a whole number from 1 to"},
             {{"fits", Pack, "AX", "--limit", "x"}, 2, "tubepack: --limit takes a whole number from 1 to"},
             {{"fits", Pack, "AX", "--format", "csv"}, 2, "tubepack: --format takes json or text, not \"csv\""}}) {
        // The last argument labels each case in failure output.
        SCOPED_TRACE(c.Args.back());
        const auto r = Invoke(c.Args);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.substr(0, c.ErrStart.size()), c.ErrStart);
    }
}
