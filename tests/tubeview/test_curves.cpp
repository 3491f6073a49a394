// SPDX-License-Identifier: GPL-3.0-or-later
// The plate curves' core: the models' values against figures worked out by
// hand (python3, independently of this code), the operating points of the
// three kinds of stage, the curve family, the look-up of a type's model and
// the SPICE export run through ngspice.
#include "PackFixtures.h"
#include "TempFiles.h"

#include "tubeview/core/Curves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>

using namespace tubeview;
using datapack::TModelFamily;
using datapack::TModelOrigin;

namespace {

TTubeModel Koren(double mu, double ex, double kg1, double kp, double kvb, double vct = 0)
{
    TTubeModel m;
    m.Designator = "T";
    m.Family = TModelFamily::KorenTriode;
    m.Mu = mu, m.Ex = ex, m.Kg1 = kg1, m.Kp = kp, m.Kvb = kvb, m.Vct = vct;
    return m;
}

TTubeModel KorenPentode(double mu, double ex, double kg1, double kg2, double kp, double kvb)
{
    TTubeModel m = Koren(mu, ex, kg1, kp, kvb);
    m.Family = TModelFamily::KorenPentode;
    m.Kg2 = kg2;
    m.Pentode = true;
    return m;
}

TTubeModel Power32(double k, double mu, bool pentode = false, double kvb = 0)
{
    TTubeModel m;
    m.Designator = "P";
    m.Family = TModelFamily::Power32;
    m.K = k, m.Mu = mu, m.Kvb = kvb;
    m.Pentode = pentode;
    return m;
}

const TTubeModel Ax7 = Koren(100, 1.4, 1060, 600, 300);
const TTubeModel Au7 = Koren(21.5, 1.35, 1180, 84, 300, 0.5);
const TTubeModel Triode300 = Power32(0.00125, 3.85);
const TTubeModel El34 = KorenPentode(11, 1.35, 650, 4200, 60, 24);
const TTubeModel Pentode32 = Power32(7.07e-4, 20, true, 20);

} // namespace

TEST(Curves, ModelValuesMatchHandComputedFigures)
{
    struct TCase {
        const char* Name;
        const TTubeModel* Model;
        double Va, Vg1, Vg2, IaMa;
    };
    // Worked out with python3 from the equations alone.
    const TCase cases[] = {
        {"12AX7", &Ax7, 250, -2, 0, 0.9518032099},
        {"12AX7", &Ax7, 300, -1, 0, 5.016636392},
        {"12AX7", &Ax7, 100, 0, 0, 1.887882467},
        {"12AX7 near cut-off", &Ax7, 200, -4, 0, 9.685033747e-05},
        {"12AU7 with Vct", &Au7, 250, -8.5, 0, 12.57698913},
        {"12AU7 with Vct", &Au7, 150, -3, 0, 13.42542195},
        {"12AU7 with Vct", &Au7, 300, -12, 0, 10.72343438},
        {"3/2-power triode", &Triode300, 350, -74, 0, 86.91413286},
        {"3/2-power triode", &Triode300, 300, -60, 0, 94.84022046},
        {"3/2-power triode", &Triode300, 400, -100, 0, 9.612930608},
        {"EL34", &El34, 250, -13.5, 250, 96.96173535},
        {"EL34", &El34, 400, -30, 300, 14.19195173},
        {"EL34 in the knee", &El34, 20, -10, 250, 67.62491323},
        {"3/2-power pentode", &Pentode32, 250, -3, 100, 1.630969906},
        {"3/2-power pentode", &Pentode32, 50, -2, 100, 1.691476419},
        {"3/2-power pentode cut off", &Pentode32, 300, -6, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PlateCurrentMa(*c.Model, c.Va, c.Vg1, c.Vg2), c.IaMa, 1e-8 * std::max(1.0, c.IaMa))
            << c.Name << " at " << c.Va << " V, " << c.Vg1 << " V";
    // No current at or below Va = 0, nor through an absent screen.
    for (const auto* m : {&Ax7, &Triode300, &El34, &Pentode32}) {
        EXPECT_EQ(PlateCurrentMa(*m, 0, 0, 250), 0);
        EXPECT_EQ(PlateCurrentMa(*m, -50, 0, 250), 0);
    }
    EXPECT_EQ(PlateCurrentMa(El34, 250, 0, 0), 0);
    // Large positive grids do not overflow.
    EXPECT_TRUE(std::isfinite(PlateCurrentMa(Ax7, 300, 40)));
}

TEST(Curves, SlopesGiveTheModelsMu)
{
    // A Koren triode's mu at a high anode voltage and moderate current is
    // close to its parameter.
    const double ra = PlateResistance(Ax7, 250, -1);
    const double gm = Transconductance(Ax7, 250, -1);
    EXPECT_NEAR(gm * ra / 1000, 100, 10);
    // The 3/2-power triode: mu exactly, at any point that conducts.
    EXPECT_NEAR(Transconductance(Triode300, 300, -60) * PlateResistance(Triode300, 300, -60) / 1000, 3.85, 1e-3);
    EXPECT_TRUE(std::isinf(PlateResistance(Pentode32, 300, -6, 100)));
}

TEST(Curves, ResistiveStageWithCathodeBiasMatchesHandFigures)
{
    TStageSetup setup;
    setup.BPlus = 300;
    setup.LoadOhm = 100e3;
    setup.RkOhm = 1500;
    TCurveLimits limits;
    limits.PaMax = 1;
    const auto p = SolveOperatingPoint(Ax7, setup, limits);
    ASSERT_TRUE(p.Found) << p.Problem;
    // python3 with scipy's brentq on the same equations.
    EXPECT_NEAR(p.Va, 202.44869, 1e-3);
    EXPECT_NEAR(p.IaMa, 0.97551311, 1e-5);
    EXPECT_NEAR(p.Vg1, -1.4632697, 1e-5);
    EXPECT_NEAR(p.Gain, 61.384094, 0.01);
    EXPECT_NEAR(p.GainUnbypassed, 31.792886, 0.01);
    EXPECT_NEAR(p.SwingV, 85.792964, 0.01);
    EXPECT_NEAR(p.PoutW, 0.036802163, 1e-5);
    EXPECT_NEAR(p.Thd2Pct, 7.9212093, 0.01);
    EXPECT_NEAR(p.PaW, 202.44869 * 0.97551311 / 1000, 1e-6);
    EXPECT_NEAR(p.PaPercent, p.PaW * 100, 1e-9);
    EXPECT_FALSE(p.Approximate);

    // The point lies on both lines the window draws.
    const auto lines = LoadLines(Ax7, setup, p, 400, 4);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].Va.size(), 2u);
    EXPECT_NEAR(lines[0].Va[0], 300, 1e-9);
    EXPECT_NEAR(lines[0].IaMa[1], 3, 1e-9);
    const auto bias = BiasLine(Ax7, setup, 400);
    ASSERT_GT(bias.Va.size(), 3u);
    for (std::size_t i = 0; i < bias.Va.size(); ++i)
        EXPECT_NEAR(PlateCurrentMa(Ax7, bias.Va[i], -bias.IaMa[i] * 1.5), bias.IaMa[i], 1e-6);

    // A point the user drags to: the figures there, the line through it.
    const auto at = EvaluateAt(Ax7, setup, limits, p.Va, p.Vg1);
    EXPECT_NEAR(at.IaMa, p.IaMa, 1e-6);
    EXPECT_NEAR(at.Gain, p.Gain, 1e-3);
}

TEST(Curves, TransformerAndPushPullStages)
{
    TStageSetup se;
    se.Kind = TLoadKind::Transformer;
    se.BPlus = 250;
    se.LoadOhm = 3000;
    se.RkOhm = 160;
    se.Vg2 = 250;
    TCurveLimits limits;
    limits.PaMax = 25;
    const auto p = SolveOperatingPoint(El34, se, limits);
    ASSERT_TRUE(p.Found) << p.Problem;
    // The anode sits at B+; the cathode resistor sets the grid.
    EXPECT_DOUBLE_EQ(p.Va, 250);
    EXPECT_NEAR(p.Vg1, -p.IaMa * 0.160, 1e-6);
    EXPECT_NEAR(PlateCurrentMa(El34, 250, p.Vg1, 250), p.IaMa, 1e-6);
    EXPECT_GT(p.PoutW, 1);
    EXPECT_GT(p.SwingV, 100);
    const auto line = LoadLines(El34, se, p, 800, 400);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_NEAR(line[0].Va[0], 250 + p.IaMa * 3, 1e-6);

    TStageSetup pp = se;
    pp.Kind = TLoadKind::PushPull;
    pp.BPlus = 450;
    pp.LoadOhm = 3400;
    pp.Bias = TBiasKind::Fixed;
    pp.FixedVg1 = -38;
    pp.Vg2 = 400;
    pp.ClassAB = true;
    const auto ab = SolveOperatingPoint(El34, pp, limits);
    ASSERT_TRUE(ab.Found) << ab.Problem;
    EXPECT_DOUBLE_EQ(ab.Va, 450);
    EXPECT_DOUBLE_EQ(ab.Vg1, -38);
    EXPECT_EQ(ab.Thd2Pct, 0); // the halves' even harmonics cancel
    pp.ClassAB = false;
    const auto a = SolveOperatingPoint(El34, pp, limits);
    // Class A stops where a tube would cut off; AB drives on to Vg1 = 0.
    EXPECT_LT(a.SwingV, ab.SwingV);
    EXPECT_LT(a.PoutW, ab.PoutW);
    EXPECT_GT(ab.PoutW, 20);
    // The class-B line (Raa / 4 from the quiescent point) and the path of
    // one tube, which meets it where the other is cut off.
    const auto lines = LoadLines(El34, pp, ab, 900, 600);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].Va[0], 450, 1e-9);
    EXPECT_NEAR((lines[0].IaMa[1] - lines[0].IaMa[0]) / (lines[0].Va[0] - lines[0].Va[1]), 4 / 3.4, 1e-9);
    EXPECT_GT(lines[1].Va.size(), 10u);
}

TEST(Curves, StagesThatCannotWorkSayWhy)
{
    TCurveLimits limits;
    struct TCase {
        const char* Name;
        TStageSetup Setup;
        const char* Problem;
    };
    TStageSetup cut;
    cut.Bias = TBiasKind::Fixed;
    cut.FixedVg1 = -20;
    TStageSetup noSupply;
    noSupply.BPlus = 0;
    TStageSetup noLoad;
    noLoad.LoadOhm = -5;
    TStageSetup noRk;
    noRk.RkOhm = 0;
    TStageSetup positive;
    positive.Bias = TBiasKind::Fixed;
    positive.FixedVg1 = 2;
    const TCase cases[] = {
        {"cut off", cut, "At Vg1 = -20 V the tube is cut off"},
        {"no supply", noSupply, "The supply must be above 0 V"},
        {"no load", noLoad, "The load must be above 0 ohms"},
        {"no cathode resistor", noRk, "The cathode resistor must be above 0 ohms"},
        {"positive grid", positive, "A fixed bias above 0 V draws grid current"},
    };
    for (const auto& c : cases) {
        const auto p = SolveOperatingPoint(Ax7, c.Setup, limits);
        EXPECT_FALSE(p.Found) << c.Name;
        EXPECT_EQ(p.Problem, c.Problem) << c.Name;
        EXPECT_TRUE(LoadLines(Ax7, c.Setup, p, 400, 4).empty());
    }
}

TEST(Curves, FamilyStepsRoundlyToCutOff)
{
    // 12AX7 at 500 V cuts off near -6.2 V (python3): 0.5 V steps would
    // need 13 curves, so 1 V steps, the last at -6 V.
    const auto f = CurveFamily(Ax7, 500);
    ASSERT_EQ(f.Curves.size(), 7u);
    EXPECT_EQ(f.Curves[0].Vg1, 0);
    EXPECT_DOUBLE_EQ(f.Curves[1].Vg1, -1);
    EXPECT_DOUBLE_EQ(f.Curves[6].Vg1, -6);
    // At 300 V it cuts off near -3.7 V: 11 curves in 0.25 V steps... or
    // fewer, never more.
    EXPECT_LE(CurveFamily(Ax7, 300).Curves.size(), 11u);
    for (const auto& c : f.Curves) {
        ASSERT_EQ(c.Va.size(), 200u);
        ASSERT_EQ(c.IaMa.size(), 200u);
        EXPECT_EQ(c.Va.front(), 0);
        EXPECT_EQ(c.Va.back(), 500);
        for (double ia : c.IaMa)
            EXPECT_LE(ia, f.IaEnd);
    }
    const auto pentode = CurveFamily(El34, 800, 250, 6, 50);
    // EL34 with 250 V on the screen cuts off near -29.5 V at 800 V.
    ASSERT_EQ(pentode.Curves.size(), 6u);
    EXPECT_EQ(pentode.Vg2, 250);
    EXPECT_EQ(pentode.Curves[1].Vg1, -5);
    EXPECT_EQ(pentode.Curves[5].Vg1, -25);
    const std::string csv = CurvesCsv(CurveFamily(Ax7, 300, 0, 2, 2));
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "va,vg1,ia_ma");
    EXPECT_NE(csv.find("\n300,0,"), std::string::npos) << csv;
}

TEST(Curves, APackTypesModelsLimitsAndPoints)
{
    const auto db = fixtures::Load(packwriter::WritePack(fixtures::CurvesSource()));
    const auto ecc83 = ModelsOf(*db, "ECC83");
    ASSERT_EQ(ecc83.size(), 1u);
    EXPECT_EQ(ecc83[0]->Kg1, 1060);
    // Letter case aside, the type's own model only: the data carries an
    // identical type's copy where it wants one.
    EXPECT_EQ(ModelsOf(*db, "ecc83"), ecc83);
    EXPECT_TRUE(ModelsOf(*db, "12AX7").empty());
    EXPECT_TRUE(ModelsOf(*db, "0A2").empty());
    EXPECT_TRUE(ModelsOf(*db, "no such tube").empty());

    const auto limits = LimitsOf(*db, "ECC83", *ecc83[0]);
    EXPECT_EQ(limits.VaMax, 300);
    EXPECT_EQ(limits.PaMax, 1);
    const auto l6 = ModelsOf(*db, "6L6-GT");
    ASSERT_EQ(l6.size(), 1u);
    EXPECT_EQ(LimitsOf(*db, "6L6-GT", *l6[0]).Vg2, 250);

    const auto points = PublishedPoints(*db, "ECC83", *ecc83[0]);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].ModelIaMa, 0.9518032099, 1e-8);
    EXPECT_NEAR(points[0].ErrorPct, (0.9518032099 - 1.2) / 1.2 * 100, 1e-6);
    EXPECT_EQ(points[0].Text, "model 21 % below the data sheet at 250 V, -2 V");

    EXPECT_EQ(ModelQualityText(*ecc83[0]),
              "Published Koren parameters (test library, 12AX7); within 8 % of its published point");
    const auto v6 = ModelsOf(*db, "6V6-G");
    ASSERT_EQ(v6.size(), 1u);
    EXPECT_EQ(ModelQualityText(*v6[0]),
              "Through the data sheet's point and its S; misses its published point by up to 34 %: approximate");
    TStageSetup setup;
    setup.Kind = TLoadKind::Transformer;
    setup.BPlus = 250;
    setup.LoadOhm = 5000;
    setup.RkOhm = 250;
    EXPECT_TRUE(SolveOperatingPoint(*v6[0], setup, LimitsOf(*db, "6V6-G", *v6[0])).Approximate);
}

// ---- the SPICE export in ngspice --------------------------------------------

namespace {

// The anode current ngspice finds at each point, in mA; empty when
// ngspice is not there.
std::vector<double> SpiceCurrents(const TTubeModel& m, const std::vector<std::array<double, 3>>& points,
                                  const fixtures::TTempDir& dir)
{
    std::string net = "* test\n" + SpiceSubcircuit(m);
    std::string name;
    for (auto line = net.find(".SUBCKT "); line != std::string::npos;) {
        const auto end = net.find(' ', line + 8);
        name = net.substr(line + 8, end - line - 8);
        break;
    }
    std::string control = ".control\nop\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [va, vg1, vg2] = points[i];
        const std::string n = std::to_string(i);
        net += "VA" + n + " a" + n + " 0 " + std::to_string(va) + "\n";
        net += "VG" + n + " g" + n + " 0 " + std::to_string(vg1) + "\n";
        if (m.Pentode)
            net += "VS" + n + " s" + n + " 0 " + std::to_string(vg2) + "\nX" + n + " a" + n + " s" + n + " g" + n +
                   " 0 " + name + "\n";
        else
            net += "X" + n + " a" + n + " g" + n + " 0 " + name + "\n";
        control += "print i(VA" + n + ")\n";
    }
    net += control + ".endc\n.end\n";
    const std::string file = dir.File("tube.cir");
    std::ofstream(file) << net;
    const std::string command = "ngspice -b '" + file + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ::pclose(pipe);
    std::vector<double> currents(points.size(), std::nan(""));
    const std::regex line(R"(i\(va(\d+)\) = (\S+))");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        currents[std::stoul((*it)[1])] = -std::stod((*it)[2]) * 1000;
    for (double c : currents)
        if (std::isnan(c))
            ADD_FAILURE() << "ngspice gave no current:\n" << net << "\n" << output;
    return currents;
}

} // namespace

TEST(Curves, SpiceExportAgreesWithTheModelInNgspice)
{
    if (std::system("command -v ngspice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ngspice is not installed";
    fixtures::TTempDir dir("curves-spice");
    struct TCase {
        const TTubeModel* Model;
        std::vector<std::array<double, 3>> Points;
    };
    const TCase cases[] = {
        {&Ax7, {{250, -2, 0}, {100, 0, 0}, {300, -1, 0}}},
        {&Au7, {{250, -8.5, 0}, {150, -3, 0}, {300, -12, 0}}},
        {&El34, {{250, -13.5, 250}, {400, -30, 300}, {20, -10, 250}}},
        {&Triode300, {{350, -74, 0}, {300, -60, 0}, {400, -100, 0}}},
        {&Pentode32, {{250, -3, 100}, {50, -2, 100}, {150, -1, 150}}},
    };
    for (const auto& c : cases) {
        const auto currents = SpiceCurrents(*c.Model, c.Points, dir);
        ASSERT_EQ(currents.size(), c.Points.size());
        for (std::size_t i = 0; i < c.Points.size(); ++i) {
            const auto& [va, vg1, vg2] = c.Points[i];
            const double own = PlateCurrentMa(*c.Model, va, vg1, vg2);
            EXPECT_NEAR(currents[i], own, 0.01 * own) << SpiceSubcircuit(*c.Model) << " at " << va << ", " << vg1;
        }
    }
    // The origin is a comment of the file.
    TTubeModel named = Ax7;
    named.Designator = "12AX7";
    named.OriginText = "Koren triode parameters published in a test library";
    const std::string text = SpiceSubcircuit(named);
    EXPECT_EQ(text.rfind("* 12AX7: Koren triode parameters published in a test library;", 0), 0u) << text;
    EXPECT_NE(text.find(".SUBCKT 12AX7 A G K\n"), std::string::npos);
    EXPECT_NE(text.find(".ENDS 12AX7\n"), std::string::npos);
}
