// SPDX-License-Identifier: GPL-3.0-or-later
// tubepack curves and loadline on the small pack with models: the JSON
// read back, the other formats, the usage errors and a type without a
// model.
#include "PackFixtures.h"
#include "TempFiles.h"
#include "ToolRun.h"

#include "tubeview/core/Curves.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

using fixtures::Invoke;

// Every test in this suite reads the same pack file, which is written once before the first test
// and named by the static Pack.
class CurveVerbs : public ::testing::Test {
protected:
    // Dir must exist before WritePackFile runs, because the pack is written inside that temporary
    // directory.
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<fixtures::TTempDir>("tubeview-curves");
        Pack = fixtures::WritePackFile(*Dir, "curves.pack", fixtures::CurvesSource());
    }
    // Resetting Dir after the last test ends the temporary directory object's life, so Pack names
    // a path inside it that no later test may use.
    static void TearDownTestSuite() { Dir.reset(); }
    static std::unique_ptr<fixtures::TTempDir> Dir;
    static std::string Pack;
};
std::unique_ptr<fixtures::TTempDir> CurveVerbs::Dir;
std::string CurveVerbs::Pack;

} // namespace

TEST_F(CurveVerbs, CurvesJsonHoldsTheModelItsPointsAndTheFamily)
{
    // The type is given in lower case, yet the JSON reports "ECC83", so the lookup of the type in
    // the pack matches it regardless of case.
    const auto r = Invoke({"curves", Pack, "ecc83", "--at", "250:-2"});
    // The ASSERT stops the test before json::parse, which would throw on empty output; standard
    // error is streamed so a failing run shows why.
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto j = json::parse(r.Out);
    EXPECT_EQ(j["designator"], "ECC83");
    EXPECT_EQ(j["model"]["family"], "koren-triode");
    EXPECT_EQ(j["model"]["parameters"]["kg1"], 1060);
    EXPECT_EQ(j["model"]["approximate"], false);
    EXPECT_EQ(j["va_max"], 300);
    EXPECT_EQ(j["va_end"], 300);
    // The 1e-8 tolerance pins the model's anode current at 250 V, -2 V to full precision, so any
    // change to the model or its parameters shows up here.
    EXPECT_NEAR(j["at"]["ia_ma"].get<double>(), 0.9518032099, 1e-8);
    ASSERT_EQ(j["published_points"].size(), 1u);
    EXPECT_EQ(j["published_points"][0]["text"], "model 21 % below the data sheet at 250 V, -2 V");
    // At least five grid curves are expected; the first is the curve at vg1 = 0, sampled at 200
    // anode voltages.
    ASSERT_GE(j["curves"].size(), 5u);
    EXPECT_EQ(j["curves"][0]["vg1"], 0);
    EXPECT_EQ(j["curves"][0]["va"].size(), 200u);

    // A pentode at a screen voltage of the user's.
    const auto pentode = json::parse(Invoke({"curves", Pack, "6L6-GT", "--vg2", "300", "--at", "300:-20:250"}).Out);
    // The curves use the --vg2 value of 300, while the point's third field sets vg2 = 250 for that
    // point alone.
    EXPECT_EQ(pentode["vg2"], 300);
    EXPECT_EQ(pentode["at"]["vg2"], 250);
    EXPECT_GT(pentode["at"]["ia_ma"].get<double>(), 10);
}

TEST_F(CurveVerbs, CurvesInTheOtherFormats)
{
    const auto csv = Invoke({"curves", Pack, "ECC83", "--format", "csv"});
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    // rfind(prefix, 0) == 0 checks that the output starts with prefix: the CSV header comes first,
    // then the row at the origin, 0,0,0.
    EXPECT_EQ(csv.Out.rfind("va,vg1,ia_ma\n0,0,0\n", 0), 0u);
    const auto svg = Invoke({"curves", Pack, "ECC83", "--format", "svg"});
    EXPECT_EQ(svg.Out.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.Out.find("</svg>"), std::string::npos);
    const auto spice = Invoke({"curves", Pack, "ECC83", "--format", "spice"});
    // The triode's subcircuit has the nodes A G K; the pentode's line below adds G2 ahead of G1.
    EXPECT_NE(spice.Out.find(".SUBCKT ECC83 A G K"), std::string::npos) << spice.Out;
    EXPECT_NE(Invoke({"curves", Pack, "6L6-GT", "--format", "spice"}).Out.find("A G2 G1 K"), std::string::npos);
}

TEST_F(CurveVerbs, LoadlineJsonMatchesTheCore)
{
    // Here 100k means 100000 ohm. The pinned values agree with one another: 300 - 202.4 = 97.6 V
    // across 100 kohm gives 0.976 mA, and -0.9755 mA x 1500 ohm gives -1.463 V on the grid.
    const auto r = Invoke({"loadline", Pack, "ECC83", "--bplus", "300", "--load", "100k", "--rk", "1500"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto j = json::parse(r.Out);
    EXPECT_EQ(j["load"], "resistive");
    EXPECT_EQ(j["bias"], "cathode");
    EXPECT_NEAR(j["va"].get<double>(), 202.4, 0.1);
    EXPECT_NEAR(j["ia_ma"].get<double>(), 0.9755, 1e-4);
    EXPECT_NEAR(j["vg1"].get<double>(), -1.463, 1e-3);
    EXPECT_NEAR(j["gain"].get<double>(), 61.38, 0.01);
    EXPECT_NEAR(j["gain_unbypassed"].get<double>(), 31.79, 0.01);
    EXPECT_NEAR(j["swing_v"].get<double>(), 85.79, 0.01);
    EXPECT_NEAR(j["pout_w"].get<double>(), 0.0368, 1e-4);
    // The anode dissipation is 202.4 V x 0.9755 mA = 0.1975 W, which is 19.75 % of 1 W.
    EXPECT_NEAR(j["pa_percent"].get<double>(), 19.75, 0.01); // of ECC83's 1 W
    EXPECT_EQ(j["approximate"], false);

    const auto pp = json::parse(
        Invoke({"loadline", Pack, "6L6-GT", "--bplus", "450", "--load", "6.6k", "--bias", "-40", "--push-pull"}).Out);
    EXPECT_EQ(pp["load"], "push-pull");
    EXPECT_EQ(pp["class"], "ab");
    // The anode sits at the full 450 V of B+. The vg2 of 250 is not on the command line, yet it is
    // still reported.
    EXPECT_EQ(pp["va"], 450);
    EXPECT_EQ(pp["vg2"], 250);
    EXPECT_GT(pp["pout_w"].get<double>(), 10);

    const auto text = Invoke({"loadline", Pack, "6V6-G", "--bplus", "250", "--load", "5k", "--rk", "250",
                              "--output-transformer", "--format", "text"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    // The text format starts with a header line that names the type, the transformer load in ohm
    // and the supply voltage.
    EXPECT_EQ(text.Out.rfind("6V6-G, transformer load 5000 ohm at 250 V (approximate: ", 0), 0u) << text.Out;
}

TEST_F(CurveVerbs, OverDissipationIsWarned)
{
    // A 10k load at zero bias overheats the anode, but the run still exits with 0: the overload
    // shows as pa_over in the JSON and as a warning line on standard error.
    const auto r = Invoke({"loadline", Pack, "ECC83", "--bplus", "300", "--load", "10k", "--bias", "0"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out)["pa_over"], true);
    EXPECT_NE(r.Err.find("tubepack: ECC83: warning: the anode dissipates "), std::string::npos) << r.Err;
}

TEST_F(CurveVerbs, UsageErrorsAndTypesWithoutAModel)
{
    // Message is compared only with the first line of standard error; an empty Message skips that
    // check.
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Message; // the first line of standard error
    };
    // Status 2 marks a usage error. Status 1 marks a type the pack has no model for, or a working
    // point the model cannot reach, such as a grid voltage that cuts the tube off.
    const TCase cases[] = {
        {{"curves", Pack}, 2, "tubepack: curves takes 2 arguments"},
        {{"curves", Pack, "ECC83", "--format", "png"}, 2, ""},
        {{"curves", Pack, "ECC83", "--at", "250"}, 2, "tubepack: --at takes VA:VG1 or VA:VG1:VG2, not \"250\""},
        {{"curves", Pack, "ECC83", "--at", "250:x"}, 2, "tubepack: --at: \"x\" is not a number"},
        {{"curves", Pack, "ECC83", "--vg2", "-5"}, 2, "tubepack: --vg2 takes a number above 0"},
        {{"loadline", Pack, "ECC83", "--load", "100k", "--rk", "1k"}, 2, "tubepack: loadline needs --bplus and --load"},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "100k"}, 2,
         "tubepack: loadline needs --rk OHM (cathode bias) or --bias V (fixed bias)"},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "100k", "--rk", "1k", "--bias", "-2"}, 2,
         "tubepack: --rk and --bias exclude each other"},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "ten", "--rk", "1k"}, 2,
         "tubepack: --load: \"ten\" is not a number"},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "100k", "--bias", "2"}, 2,
         "tubepack: --bias takes a grid voltage at or below 0 V"},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "100k", "--rk", "1k", "--class", "ab"}, 2,
         "tubepack: --class is for --push-pull"},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "3k", "--rk", "1k", "--push-pull", "--class", "b"},
         2, "tubepack: --class takes a or ab, not \"b\""},
        {{"curves", Pack, "0A2"}, 1, "tubepack: 0A2 has no model for its plate curves in " + Pack},
        {{"curves", Pack, "12AX7"}, 1, "tubepack: 12AX7 has no model for its plate curves in " + Pack},
        {{"loadline", Pack, "0A2", "--bplus", "150", "--load", "1k", "--rk", "1"}, 1,
         "tubepack: 0A2 has no model for its plate curves in " + Pack},
        {{"loadline", Pack, "ECC83", "--bplus", "300", "--load", "100k", "--bias", "-30"}, 1,
         "tubepack: ECC83: At Vg1 = -30 V the tube is cut off"},
    };
    for (const auto& c : cases) {
        const auto r = Invoke(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        // No failing run may write anything to standard output, whatever its status.
        EXPECT_EQ(r.Out, "");
        if (!c.Message.empty())
            EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), c.Message);
    }
}
