// SPDX-License-Identifier: GPL-3.0-or-later
// tubepack find, pinout and show on a small pack.
#include "ViewFixtures.h"

#include "tubeview/core/Designation.h"

#include "TempFiles.h"
#include "ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <unistd.h>

using nlohmann::json;

namespace {

using fixtures::Invoke;
using fixtures::TRun;

// All tests in the suite share one temporary folder and one pack file, built once before the first
// test and held in static members, so no test may change view.pack.
class ViewVerbs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder must exist before the pack is written into it, so Dir is set first.
        Dir = std::make_unique<fixtures::TTempDir>("tubeview-verbs");
        Pack = fixtures::WritePackFile(*Dir, "view.pack", viewfixtures::ViewSource());
    }
    // Releases the shared folder object after the last test of the suite.
    static void TearDownTestSuite() { Dir.reset(); }
    static std::unique_ptr<fixtures::TTempDir> Dir;
    static std::string Pack;
};
// The static members need these definitions outside the class; they stay empty until
// SetUpTestSuite runs.
std::unique_ptr<fixtures::TTempDir> ViewVerbs::Dir;
std::string ViewVerbs::Pack;

} // namespace

// Find matches the typed text against each name's key from the start. The cases show the key drops
// case and dashes: "6sn7g" becomes the start of 6SN7GT, so it gives only 6SN7-GT and not 6SN7,
// while "6-SN-7" gives both. The expected lists are in name order ignoring case (ECC83, ecc83b,
// EL500).
TEST_F(ViewVerbs, FindTurnsTheTypedTextIntoAKey)
{
    struct TCase {
        std::string Typed, Out;
    };
    // "-" leaves an empty key, and an empty key starts every name, so it lists the whole pack; a
    // really empty text is refused instead (next test). "zz" matches nothing but still exits 0
    // with no output.
    for (const auto& c : std::vector<TCase>{
             {"6sn7g", "6SN7-GT\n"},
             {"6-SN-7", "6SN7\n6SN7-GT\n"},
             {"-", "0A2\n12AX7\n5881\n6L6-GT\n6SN7\n6SN7-GT\n6V6-G\n807\nCV4004 (RAF)\nE88CC\nECC83\necc83b\nEL500\nKT66\n"},
             {"zz", ""}}) {
        // Each failure is labelled with the text that was typed, since every case runs in the same
        // test.
        SCOPED_TRACE(c.Typed);
        const auto r = Invoke({"find", Pack, c.Typed});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, c.Out);
    }
}

// An empty text is a failed lookup (status 1) with its own message, not a usage error (status 2).
TEST_F(ViewVerbs, FindRefusesAnEmptyText)
{
    const auto r = Invoke({"find", Pack, ""});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "tubepack: To find by designator, you must type in at least one character\n");
}

// With --contains, names that begin with the text come first and names that hold it elsewhere
// follow. For "0", 0A2 begins with it, then 807, CV4004 (RAF) and EL500 hold it later; for "6",
// KT66 comes after the four names that begin with 6.
TEST_F(ViewVerbs, FindContainsListsTheBeginningsThenTheRest)
{
    struct TCase {
        std::string Typed, Out;
    };
    for (const auto& c : std::vector<TCase>{
             {"ax7", "12AX7\n"},
             {"0", "0A2\n807\nCV4004 (RAF)\nEL500\n"},
             {"6", "6L6-GT\n6SN7\n6SN7-GT\n6V6-G\nKT66\n"},
             // A text that starts with a dash is still the text.
             {"-gt", "6L6-GT\n6SN7-GT\n"},
             // The emptied filter box lists every tube; find alone refuses it.
             {"", "0A2\n12AX7\n5881\n6L6-GT\n6SN7\n6SN7-GT\n6V6-G\n807\nCV4004 (RAF)\nE88CC\nECC83\necc83b\nEL500\nKT66\n"},
             {"zz", ""}}) {
        SCOPED_TRACE(c.Typed);
        // --contains goes after PACK and TEXT; the next test shows that any other place is a usage
        // error.
        const auto r = Invoke({"find", Pack, c.Typed, "--contains"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, c.Out);
        // stderr stays empty even when nothing matches.
        EXPECT_EQ(r.Err, "");
    }
}

// Each of these argument lists breaks the rule that only --contains may follow the text: another
// option, an extra word after --contains, or --contains placed before PACK. Each one gives status
// 2, no output and the usage text.
TEST_F(ViewVerbs, FindTakesOnlyContainsAfterTheText)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{"find", Pack, "6", "--begins"},
                                                                  {"find", Pack, "6", "--contains", "x"},
                                                                  {"find", "--contains", Pack, "6"}}) {
        const auto r = Invoke(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("usage: tubepack"), std::string::npos);
    }
    // The first case also carries a line that names the rule it broke, ahead of the usage text.
    EXPECT_NE(Invoke({"find", Pack, "6", "--begins"}).Err.find("tubepack: find takes PACK TEXT and only --contains after them\n"),
              std::string::npos);
}

// Pinout lists every tube that shares the given tube's basing, including the tube itself; 6SN7-GT
// is 7AC (see the show test), which puts five other tubes beside it.
TEST_F(ViewVerbs, PinoutListsTheTubesOfTheSameBasing)
{
    auto r = Invoke({"pinout", Pack, "6SN7-GT"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "5881\n6L6-GT\n6SN7\n6SN7-GT\n6V6-G\nKT66\n");

    // A tube without basing data fails with status 1, not with an empty list.
    r = Invoke({"pinout", Pack, "EL500"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "tubepack: EL500: No basing data available\n");
}

// Show puts the five tabs into one JSON object. In "lamps", a tab is true only when it has
// content: no substitutes and no sheets make those false.
TEST_F(ViewVerbs, ShowPrintsTheFiveTabsAsJson)
{
    const auto r = Invoke({"show", Pack, "6SN7-GT"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const json j = json::parse(r.Out);
    EXPECT_EQ(j["designator"], "6SN7-GT");
    EXPECT_EQ(j["basing"]["name"], "7AC");
    EXPECT_EQ(j["basing"]["base"], "Octal");
    EXPECT_EQ(j["basing"]["description"], "");
    // Only pins that have a use are listed, each number padded to two places, so pins 1 and 6 are
    // missing and each entry starts with a space.
    EXPECT_EQ(j["basing"]["pins"], json({" 2 = Heater", " 3 = Anode", " 4 = Grid 2", " 5 = Grid 1", " 7 = Heater",
                                         " 8 = Cathode"}));
    EXPECT_EQ(j["substitutes"], json::array());
    EXPECT_EQ(j["ratings"]["headings"], json({"Vh", "Ih", "VaMax", "Notes"}));
    // "hidden" names columns that exist in "headings" but are left out of the view; rows[1] is the
    // second ratings row, with empty strings for the hidden cells.
    EXPECT_EQ(j["ratings"]["hidden"], json({"VaMax", "Notes"}));
    EXPECT_EQ(j["ratings"]["rows"][1], json({"12.6", "0.3", "", ""}));
    EXPECT_EQ(j["shortdata"]["headings"], json({"Class", "Va", "Ra", "S", "Notes", "Mu"}));
    EXPECT_EQ(j["shortdata"]["hidden"], json({"Notes"}));
    // Mu is added after the stored columns and derived from Ra and S: 7,700 × 2.2 / 1000 = 16.94.
    // The comma in "7,700" is the stored text, passed through unchanged.
    EXPECT_EQ(j["shortdata"]["rows"][0], json({"A", "250", "7,700", "2.2", "", "16.94"}));
    EXPECT_EQ(j["sheets"], json::array());
    EXPECT_EQ(j["lamps"], json({{"pinout", true}, {"subs", false}, {"ratings", true}, {"short", true}, {"sheets", false}}));

    // A tube with no basing gives JSON null for "basing" rather than an empty object, and still
    // carries its substitutes and sheets.
    const json none = json::parse(Invoke({"show", Pack, "EL500"}).Out);
    EXPECT_TRUE(none["basing"].is_null());
    EXPECT_EQ(none["substitutes"], json::array({{{"tube", "6L6-GT"}, {"category", "Different pinout"}}}));
    EXPECT_EQ(none["sheets"][0]["relation"], "This tube");
    EXPECT_EQ(none["sheets"][0]["url"], "https://one.invalid/el500.pdf");
}

// An unknown name fails with status 1. When a pack name comes close, the message adds a
// suggestion: for "12AX7WA" it names 12AX7 and what the WA suffix means, and for "EL5OO" (letter
// O) it names EL500. Compare reports the first of its names that is unknown.
TEST_F(ViewVerbs, AnUnknownDesignatorIsAnErrorThatSuggestsNames)
{
    struct TCase {
        // The verb comes first, then the words that follow PACK; the loop puts Pack in second
        // place.
        std::vector<std::string> Args; // after the pack
        std::string Err;
    };
    for (const auto& c : std::vector<TCase>{
             {{"show", "NOPE"}, "no tube named NOPE in " + Pack},
             {{"pinout", "NOPE"}, "no tube named NOPE in " + Pack},
             {{"show", "12AX7WA"}, "no tube named 12AX7WA in " + Pack + "; did you mean 12AX7 (WA: ruggedised, revised)?"},
             {{"compare", "ECC83", "EL5OO"}, "no tube named EL5OO in " + Pack + "; did you mean EL500?"}}) {
        SCOPED_TRACE(c.Args[1]);
        std::vector<std::string> args{c.Args[0], Pack};
        // Copies everything after the verb so that the argument list reads verb, pack, names.
        args.insert(args.end(), c.Args.begin() + 1, c.Args.end());
        const auto r = Invoke(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "tubepack: " + c.Err + "\n");
    }
}

// Every verb that reads a name resolves it through the same key: lower case and missing dashes
// still find the tube, and show, compare and explain print the pack's own spelling.
TEST_F(ViewVerbs, EveryVerbLooksANameUpByItsKey)
{
    EXPECT_EQ(json::parse(Invoke({"show", Pack, "ecc83"}).Out)["designator"], "ECC83");
    EXPECT_EQ(json::parse(Invoke({"show", Pack, "6sn7gt"}).Out)["designator"], "6SN7-GT");
    EXPECT_EQ(Invoke({"pinout", Pack, "6l6gt"}).Status, 0);
    const auto compared = Invoke({"compare", Pack, "ecc83", "kt66"});
    ASSERT_EQ(compared.Status, 0) << compared.Err;
    EXPECT_EQ(json::parse(compared.Out)["tubes"], json({"ECC83", "KT66"}));
    const auto explained = Invoke({"explain", Pack, "e88cc"});
    ASSERT_EQ(explained.Status, 0) << explained.Err;
    EXPECT_EQ(json::parse(explained.Out)["designator"], "E88CC");
}

// Mu is derived from the Ra column, so a pack whose short-data heading Ra is renamed to Rp makes
// show fail with status 1 for a tube that has short data.
TEST_F(ViewVerbs, ShowReportsAMissingMuColumn)
{
    const std::string pack = Dir->File("nora.pack");
    packwriter::WriteFileBytes(pack, packwriter::WritePack(viewfixtures::RenamedShortHeading("Ra", "Rp")));
    const auto r = Invoke({"show", pack, "ECC83"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: Column Ra not found\n");
}

// Explain decodes the designator and also says whether the pack holds it. "text" must equal what
// DescribeDesignation gives for the same decoding, so the CLI and the library cannot drift apart.
TEST_F(ViewVerbs, ExplainPrintsWhatTheNameSays)
{
    const auto r = Invoke({"explain", Pack, "E88CC"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const json j = json::parse(r.Out);
    EXPECT_EQ(j["designator"], "E88CC");
    EXPECT_EQ(j["inPack"], true);
    EXPECT_EQ(j["recognised"], true);
    EXPECT_EQ(j["system"], "European (Mullard-Philips)");
    EXPECT_EQ(j["heater"], "6.3 V");
    // One entry per system the name encodes, so a double triode gives "triode" twice; "elements"
    // stays null for this European name.
    EXPECT_EQ(j["systems"], json({"triode", "triode"}));
    EXPECT_EQ(j["serial"], "88");
    EXPECT_TRUE(j["elements"].is_null());
    EXPECT_EQ(j["base"], "noval (B9A)");
    EXPECT_TRUE(j["envelope"].is_null());
    EXPECT_EQ(j["specialQuality"], true);
    EXPECT_EQ(j["notes"], json({"special-quality version of ECC88"}));
    EXPECT_EQ(j["text"], tubeview::DescribeDesignation(tubeview::Decode("E88CC")));

    // An American name fills "elements" and "envelope", which the European one left null.
    const json us = json::parse(Invoke({"explain", Pack, "6SN7-GT"}).Out);
    EXPECT_EQ(us["system"], "American (RETMA)");
    EXPECT_EQ(us["elements"], 7);
    EXPECT_EQ(us["envelope"], "glass tubular (GT)");
}

// A name the pack lacks is still decoded and printed as JSON on stdout, but the status is 1 and
// stderr says the facts come from the name alone.
TEST_F(ViewVerbs, ExplainDecodesANameThePackLacksAndFailsLikeShow)
{
    const auto r = Invoke({"explain", Pack, "6N2P"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tubepack: 6N2P is not in the pack; the facts come from the name alone\n");
    const json j = json::parse(r.Out);
    EXPECT_EQ(j["inPack"], false);
    EXPECT_EQ(j["system"], "Soviet");
    EXPECT_EQ(j["systems"], json({"double triode"}));
}

// A name that no naming system fits: inPack true and status 0, but the decoded fields are null and
// the lists are empty.
TEST_F(ViewVerbs, ExplainSaysWhenNoSystemFits)
{
    const auto r = Invoke({"explain", Pack, "CV4004 (RAF)"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const json j = json::parse(r.Out);
    EXPECT_EQ(j["inPack"], true);
    EXPECT_EQ(j["recognised"], false);
    EXPECT_TRUE(j["system"].is_null());
    EXPECT_TRUE(j["heater"].is_null());
    EXPECT_EQ(j["systems"], json::array());
    EXPECT_EQ(j["notes"], json::array());
}

// Audit prints one line for each name whose decoded meaning disagrees with the pack's data, sorted
// by name, then a count. Disagreements are not errors, so the status stays 0.
TEST_F(ViewVerbs, AuditPrintsEachFindingAndTheCount)
{
    const std::string pack = Dir->File("audit.pack");
    packwriter::WriteFileBytes(pack, packwriter::WritePack(viewfixtures::AuditSource()));
    const auto r = Invoke({"audit", pack});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "0A3: heater: the name says none (cold cathode), the data says Vh 6.3\n"
                     "6SN7GT: base: the name says octal, the data says base octal-like (basing Cap)\n"
                     "ECC82: heater: the name says 6.3 V, the data says Vh 12.6\n"
                     "EF91: base: the name says miniature 7-pin (B7G), the data says base B9A (basing 9A)\n"
                     "EL84: base: the name says noval (B9A), the data says base Octal (basing 7AC)\n"
                     "PCL82: heater: the name says 300 mA series, the data says Ih 0.45\n"
                     "6 disagreements between names and data\n");

    // Findings are no failure; a pack without any still says so.
    const auto view = Invoke({"audit", Pack});
    // The shared view pack has no disagreements, but the count line is printed all the same.
    EXPECT_EQ(view.Status, 0) << view.Err;
    EXPECT_EQ(view.Out, "0 disagreements between names and data\n");
}

// Three bytes that are no pack make both verbs fail with status 1, no stdout and a stderr that
// starts with the program prefix.
TEST_F(ViewVerbs, AuditAndExplainFailOnAPackThatIsNoPack)
{
    const std::string bad = Dir->File("bad.pack");
    packwriter::WriteFileBytes(bad, {1, 2, 3});
    for (const auto& args : std::vector<std::vector<std::string>>{{"audit", bad}, {"explain", bad, "ECC83"}}) {
        SCOPED_TRACE(args[0]);
        const auto r = Invoke(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        // rfind with position 0 only matches at the start, so this checks that stderr begins with
        // "tubepack: ".
        EXPECT_EQ(r.Err.rfind("tubepack: ", 0), 0u) << r.Err;
    }
}

// Too few or too many positional arguments for each verb give status 2 and the usage text.
TEST_F(ViewVerbs, WrongArgumentsShowTheUsage)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{"show", Pack}, {"find", Pack}, {"pinout"}, {"explain", Pack}, {"audit"}, {"audit", Pack, "x"}}) {
        const auto r = Invoke(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("usage: tubepack"), std::string::npos);
    }
}

// Compare gives one row per figure, with a cell per tube and a "differs" flag that compares each
// cell with the first tube's, so the first flag is always false. A missing figure is an empty cell
// and counts as different.
TEST_F(ViewVerbs, CompareGivesEachFigureItsCellsAndDifferences)
{
    struct TCase {
        const char* What;
        std::vector<std::string> Tubes;
        std::string Figure;
        json Cells, Differs;
    };
    for (const auto& c : std::vector<TCase>{
             {"the same tube twice", {"ECC83", "ECC83"}, "Vh", {"6.3/12.6", "6.3/12.6"}, {false, false}},
             {"a different heater", {"ECC83", "6L6-GT"}, "Ih", {"0.3", "0.9"}, {false, true}},
             {"a missing figure", {"6L6-GT", "EL500", "6L6-GT"}, "Basing", {"7AC", "", "7AC"}, {false, true, false}}}) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> args{"compare", Pack};
        args.insert(args.end(), c.Tubes.begin(), c.Tubes.end());
        const auto r = Invoke(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        const json j = json::parse(r.Out);
        EXPECT_EQ(j["tubes"], json(c.Tubes));
        bool seen = false;
        for (const auto& row : j["rows"])
            if (row["figure"] == c.Figure) {
                seen = true;
                EXPECT_EQ(row["cells"], c.Cells);
                EXPECT_EQ(row["differs"], c.Differs);
                EXPECT_TRUE(row["used"].get<bool>());
                break;
            }
        EXPECT_TRUE(seen) << c.Figure;
    }
}

// In text form an empty cell prints as "-" and a cell that differs from the first column gets "
// *". An empty cell beside an empty first cell is no difference: see EL500's Notes, "-" with no
// star. The ECC83 column derives Mu 100 from 62500 × 1.6 / 1000.
TEST_F(ViewVerbs, CompareAsAnAlignedTable)
{
    const auto r = Invoke({"compare", Pack, "ECC83", "6L6-GT", "EL500", "--format", "text"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "          ECC83     6L6-GT          EL500\n"
                     "Pinout\n"
                     "  Basing  9A        7AC *           - *\n"
                     "  Base    B9A       Octal *         - *\n"
                     "Ratings\n"
                     "  Vh      6.3/12.6  6.3 *           - *\n"
                     "  Ih      0.3       0.9 *           - *\n"
                     "  VaMax   300       360 *           - *\n"
                     "  Notes   -         Beam tetrode *  -\n"
                     "Typical operation\n"
                     "  Class   A         - *             - *\n"
                     "  Va      250       - *             - *\n"
                     "  Ra      62500     - *             - *\n"
                     "  S       1.6       - *             - *\n"
                     "  Mu      100       - *             - *\n"
                     "* differs from ECC83\n");
    // A tube compared with itself has no differences, so neither the star marks nor the footnote
    // appear.
    const auto same = Invoke({"compare", Pack, "ECC83", "ECC83", "--format", "text"});
    EXPECT_EQ(same.Out.find('*'), std::string::npos) << same.Out;
}

// --output sends the same bytes to the file that stdout would show, and stdout stays empty.
TEST_F(ViewVerbs, CompareWritesTheWholeTableToAFile)
{
    const std::string file = Dir->File("compared.txt");
    const auto shown = Invoke({"compare", Pack, "ECC83", "6L6-GT", "--format", "text"});
    const auto r = Invoke({"compare", Pack, "ECC83", "6L6-GT", "--format", "text", "--output", file});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    const auto bytes = packwriter::ReadFileBytes(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), shown.Out);
}

// Compare refuses an unknown name (status 1), fewer than 2 or more than 6 designators, and an
// unknown format (both status 2). Only status 2 adds the usage text.
TEST_F(ViewVerbs, CompareRefusesWhatItCannotCompare)
{
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Err; // the first line
    };
    const std::string count = "tubepack: compare takes a pack and 2 to 6 designators";
    const std::string lost = Dir->File("lost.json");
    for (const auto& c : std::vector<TCase>{
             {{"ECC83", "NOPE", "--output", lost}, 1, "tubepack: no tube named NOPE in " + Pack},
             {{"ECC83"}, 2, count},
             {{}, 2, count},
             {{"ECC83", "ECC83", "ECC83", "ECC83", "ECC83", "ECC83", "ECC83"}, 2, count},
             {{"ECC83", "6L6-GT", "--format", "csv"}, 2, "tubepack: --format takes json or text, not \"csv\""}}) {
        SCOPED_TRACE(c.Err);
        std::vector<std::string> args{"compare", Pack};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const auto r = Invoke(args);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Out, "");
        // Only the first line of stderr is compared, because the usage text follows it in the
        // status-2 cases.
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), c.Err);
        EXPECT_EQ(r.Err.find("usage: tubepack") != std::string::npos, c.Status == 2);
    }
    // The failed lookup happens before anything is written, so the --output file is never created.
    EXPECT_FALSE(std::filesystem::exists(lost));
}

// Names typed in Cyrillic letters, through every verb that reads a name.
TEST_F(ViewVerbs, CyrillicNamesAreReadByTheVerbs)
{
    // Extends the view data with Soviet names and writes it to its own pack, so the shared pack
    // stays as it was.
    auto source = viewfixtures::ViewSource();
    for (const char* name : {"6201", "6N2P", "6N2P-EV", "6C33C", "6S33S-V"})
        source.Designators.push_back({name, -1});
    const std::string pack = fixtures::WritePackFile(*Dir, "soviet.pack", source);
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Out, Err; // Out: the whole output, or for show its designator
    };
    for (const auto& c : std::vector<TCase>{
             {{"find", pack, "6\u041d2\u041f"}, 0, "6N2P\n6N2P-EV\n", ""}, // 6Н2П, not 6201
             {{"find", pack, "\u041d2\u041f", "--contains"}, 0, "6N2P\n6N2P-EV\n", ""},
             {{"find", pack, "6\u042133"}, 0, "6C33C\n6S33S-V\n", ""},
             {{"show", pack, "6\u043d2\u043f"}, 0, "6N2P", ""},
             {{"show", pack, "\u0415\u0421\u042183"}, 0, "ECC83", ""}, // ЕСС83: look-alikes
             {{"show", pack, "6\u041d2\u041f\u0418"}, 1, "",
              "tubepack: no tube named 6\u041d2\u041f\u0418 in " + pack + "; did you mean 6N2P (I: pulse grade)"},
             {{"pinout", pack, "\u0415\u0421\u042183"}, 0, "12AX7\nCV4004 (RAF)\nE88CC\nECC83\necc83b\n", ""}}) {
        // The label is the verb and the text that was typed; Args[2] is the typed name in every
        // case.
        SCOPED_TRACE(c.Args[0] + " " + c.Args[2]);
        // The Cyrillic cases show that look-alike letters read as Latin: 6С33 finds both 6C33C and
        // 6S33S-V, so С matches C as well as S.
        const auto r = Invoke(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        // Show is checked only by the designator in its JSON; the other verbs by their whole
        // output.
        if (c.Args[0] == "show" && c.Status == 0)
            EXPECT_EQ(json::parse(r.Out)["designator"], c.Out);
        else
            EXPECT_EQ(r.Out, c.Out);
        // Compares stderr's start with the expected text; where Err is empty this always holds, so
        // stderr is not checked in those cases.
        EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err);
    }
}

// Without PACK the verbs read the program's own database; a first word
// that names no pack file is the tube.
TEST_F(ViewVerbs, APackLeftOutIsTheProgramsOwn)
{
    // With RUZEDO_PACK set, a verb whose first word is not a pack file takes it as the designator
    // and reads the pack the variable names. The last case shows that an explicit pack still
    // works.
    ASSERT_EQ(setenv("RUZEDO_PACK", Pack.c_str(), 1), 0);
    struct TCase {
        std::vector<std::string> Args;
        std::string Start; // how the output starts
    };
    for (const auto& c : std::vector<TCase>{{{"show", "12AX7"}, "{\"basing\""},
                                            {{"show", "12ax7", "--format", "text"}, "12AX7\n\nPinout\n"},
                                            {{"find", "ecc"}, "ECC83\necc83b\n"},
                                            {{"find", "ax7", "--contains"}, "12AX7\n"},
                                            {{"pinout", "ECC83"}, "12AX7\n"},
                                            {{"compare", "ECC83", "12AX7", "--format", "text"}, "  "},
                                            {{"explain", "E88CC"}, "{"},
                                            {{"audit"}, ""},
                                            {{"show", Pack, "12AX7"}, "{\"basing\""}}) {
        SCOPED_TRACE(c.Args[0] + " " + (c.Args.size() > 1 ? c.Args[1] : ""));
        const auto r = Invoke(c.Args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        // Only the start of each output is compared; "audit" expects an empty start, so only its
        // status is checked.
        EXPECT_EQ(r.Out.substr(0, c.Start.size()), c.Start);
    }
    // A name that ends in .pack is a pack, even one that is not there.
    auto r = Invoke({"show", Dir->File("missing.pack"), "12AX7"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("missing.pack"), std::string::npos) << r.Err;

    // With the variable gone and no pack given, show has one argument too few: status 2, a line
    // that explains where a pack could come from, then the usage.
    ASSERT_EQ(unsetenv("RUZEDO_PACK"), 0);
    r = Invoke({"show", "12AX7"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("tubepack: show takes 2 arguments; no PACK was given, and the program's own database is "
                          "not there (set RUZEDO_PACK to a pack file, or name one)\nusage: tubepack show [PACK]",
                          0),
              0u)
        << r.Err;
    // The help text shows PACK as optional.
    r = Invoke({"--help"});
    EXPECT_NE(r.Out.find("show [PACK] DESIGNATOR [--format json|text]"), std::string::npos) << r.Out;
}

// The text form of show prints the tube's name and then one heading per tab. Each heading is
// searched for from where the previous one was found, so they must come in this order; Ratings and
// Short data must be followed by an indented line.
TEST_F(ViewVerbs, ShowAsTextHasAHeadingPerTab)
{
    const auto r = Invoke({"show", Pack, "6SN7-GT", "--format", "text"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::size_t at = 0;
    for (const char* heading : {"6SN7-GT\n", "\nPinout\n", "\nSubstitutes\n", "\nRatings\n  ", "\nShort data\n  ",
                                "\nData sheets\n"}) {
        const auto found = r.Out.find(heading, at);
        ASSERT_NE(found, std::string::npos) << heading << " in\n" << r.Out;
        at = found;
    }
    // A short-data row reads as name-value pairs separated by commas.
    EXPECT_NE(r.Out.find(", Va 250,"), std::string::npos) << r.Out;
    // An unknown format is a usage error.
    EXPECT_EQ(Invoke({"show", Pack, "6SN7-GT", "--format", "xml"}).Status, 2);
}
