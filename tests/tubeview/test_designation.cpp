// SPDX-License-Identifier: GPL-3.0-or-later
// What a name says: the three naming systems as tables of names and their
// facts, the names no system covers, the display text, and the audit of
// names against data on a small pack.
#include "ViewFixtures.h"

#include "tubeview/core/Designation.h"
#include "tubeview/core/NameAudit.h"

#include <gtest/gtest.h>

using tubeview::TBaseFamily;
using tubeview::TNameSystem;

namespace {

using TTexts = std::vector<std::string>;

// The fields after Base have defaults, so most European cases give only the name, system, heater,
// electrode systems and base family.
struct TNameCase {
    const char* Name;
    TNameSystem System;
    const char* Heater;
    TTexts Systems;
    TBaseFamily Base;
    const char* Envelope = "";
    bool SpecialQuality = false;
    int Elements = 0;
    TTexts Notes = {};
};

// These short aliases keep each row of the case tables on one line.
constexpr auto Eu = TNameSystem::European;
constexpr auto Us = TNameSystem::American;
constexpr auto Su = TNameSystem::Soviet;
constexpr auto NoBase = TBaseFamily::Unknown;

const char* const Triode = "triode";
const char* const Power = "power tetrode or pentode";

// All three naming-system instantiations below feed their cases to this one test body.
class Names : public ::testing::TestWithParam<TNameCase> {};

TEST_P(Names, DecodeToTheirFacts)
{
    const auto& c = GetParam();
    const auto d = tubeview::Decode(c.Name);
    // Designator echoes the name exactly as given, so "ecc83" stays in lower case while every
    // other fact matches "ECC83".
    EXPECT_EQ(d.Designator, c.Name);
    EXPECT_EQ(d.System, c.System);
    EXPECT_EQ(d.Heater, c.Heater);
    EXPECT_EQ(d.Systems, c.Systems);
    EXPECT_EQ(d.BaseFamily, c.Base);
    // The Base text must always be the display text of BaseFamily, so the two fields cannot drift
    // apart.
    EXPECT_EQ(d.Base, tubeview::BaseFamilyText(c.Base));
    EXPECT_EQ(d.Envelope, c.Envelope);
    EXPECT_EQ(d.SpecialQuality, c.SpecialQuality);
    EXPECT_EQ(d.Elements, c.Elements);
    EXPECT_EQ(d.Notes, c.Notes);
}

// Test names may hold only letters, digits and underscores. Every other character becomes '_' and
// the index is appended, so "6SN7GT" and "6SN7-GT" become "6SN7GT_0" and "6SN7_GT_1", and the
// empty name becomes "_" plus its index. The cast to unsigned char keeps std::isalnum defined for
// bytes above 127.
std::string CaseName(const char* name, std::size_t index)
{
    std::string s;
    for (const char* p = name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s + "_" + std::to_string(index);
}

// European names: the first letter fixes the heater (E is 6.3 V, P is a 300 mA series string),
// each further letter adds one electrode system, and the number picks the base, as in EL41
// (rimlock), EF91 (B7G) and PL504 (magnoval). Names such as KF4 or AZ1 get no base family.
INSTANTIATE_TEST_SUITE_P(
    European, Names,
    ::testing::Values(
        TNameCase{"ECC83", Eu, "6.3 V", {Triode, Triode}, TBaseFamily::Noval},
        TNameCase{"ecc83", Eu, "6.3 V", {Triode, Triode}, TBaseFamily::Noval},
        TNameCase{"EL34", Eu, "6.3 V", {Power}, TBaseFamily::Octal},
        TNameCase{"EF86", Eu, "6.3 V", {"pentode"}, TBaseFamily::Noval},
        TNameCase{"EZ81", Eu, "6.3 V", {"full-wave rectifier"}, TBaseFamily::Noval},
        TNameCase{"GZ34", Eu, "5 V", {"full-wave rectifier"}, TBaseFamily::Octal},
        TNameCase{"EM84", Eu, "6.3 V", {"tuning indicator"}, TBaseFamily::Noval},
        TNameCase{"DY86", Eu, "1.4 V or less (battery)", {"half-wave rectifier"}, TBaseFamily::Noval},
        TNameCase{"PCL86", Eu, "300 mA series", {Triode, Power}, TBaseFamily::Noval},
        TNameCase{"UCH21", Eu, "100 mA series", {Triode, "hexode or heptode"}, TBaseFamily::Loktal},
        TNameCase{"EL41", Eu, "6.3 V", {Power}, TBaseFamily::Rimlock},
        TNameCase{"EF91", Eu, "6.3 V", {"pentode"}, TBaseFamily::Miniature7},
        TNameCase{"PL504", Eu, "300 mA series", {Power}, TBaseFamily::Magnoval},
        TNameCase{"EF183", Eu, "6.3 V", {"pentode"}, TBaseFamily::Noval},
        TNameCase{"PCF802", Eu, "300 mA series", {Triode, "pentode"}, TBaseFamily::Noval},
        TNameCase{"EABC80", Eu, "6.3 V", {"diode", "double diode (common cathode)", Triode}, TBaseFamily::Noval},
        TNameCase{"UY85", Eu, "100 mA series", {"half-wave rectifier"}, TBaseFamily::Noval},
        TNameCase{"XCC82", Eu, "600 mA series", {Triode, Triode}, TBaseFamily::Noval},
        TNameCase{"YL86", Eu, "450 mA series", {Power}, TBaseFamily::Noval},
        TNameCase{"HCH81", Eu, "150 mA series", {Triode, "hexode or heptode"}, TBaseFamily::Noval},
        TNameCase{"KF4", Eu, "2 V (battery)", {"pentode"}, NoBase},
        TNameCase{"AZ1", Eu, "4 V", {"full-wave rectifier"}, NoBase},
        TNameCase{"CBL31", Eu, "200 mA series", {"double diode (common cathode)", Power}, TBaseFamily::Octal},
        TNameCase{"BL2", Eu, "180 mA series", {Power}, NoBase},
        TNameCase{"EK90", Eu, "6.3 V", {"octode"}, TBaseFamily::Miniature7},
        TNameCase{"EQ80", Eu, "6.3 V", {"nonode"}, TBaseFamily::Noval},
        TNameCase{"EN91", Eu, "6.3 V", {"gas-filled triode (thyratron)"}, TBaseFamily::Miniature7},
        TNameCase{"EE50", Eu, "6.3 V", {"tetrode"}, NoBase},
        TNameCase{"EC55", Eu, "6.3 V", {Triode}, NoBase},
        // The 1.4 V battery types numbered 2x are octal, not loktal.
        TNameCase{"DK21", Eu, "1.4 V or less (battery)", {"octode"}, NoBase},
        TNameCase{"ED500", Eu, "6.3 V", {"power triode"}, TBaseFamily::Magnoval},
        // Special quality: the number between heater and systems.
        TNameCase{"E88CC", Eu, "6.3 V", {Triode, Triode}, TBaseFamily::Noval, "", true, 0,
                  {"special-quality version of ECC88"}},
        TNameCase{"E83CC", Eu, "6.3 V", {Triode, Triode}, TBaseFamily::Noval, "", true, 0,
                  {"special-quality version of ECC83"}},
        TNameCase{"E180F", Eu, "6.3 V", {"pentode"}, TBaseFamily::Noval, "", true, 0,
                  {"special-quality version of EF180"}},
        TNameCase{"E91H", Eu, "6.3 V", {"hexode or heptode"}, TBaseFamily::Miniature7, "", true, 0,
                  {"special-quality version of EH91"}}),
    [](const auto& info) { return CaseName(info.param.Name, info.index); });

// American names: the leading number gives the heater and the trailing number the count of useful
// elements, which feeds Elements. The letters after it feed Envelope (G, GT) or a note, and
// several notes keep the order of their letters, as with 12ax7wa giving W and then A.
INSTANTIATE_TEST_SUITE_P(
    American, Names,
    ::testing::Values(
        TNameCase{"6SN7GT", Us, "6.3 V", {}, TBaseFamily::Octal, "glass tubular (GT)", false, 7},
        TNameCase{"6SN7-GT", Us, "6.3 V", {}, TBaseFamily::Octal, "glass tubular (GT)", false, 7},
        TNameCase{"12AX7", Us, "12.6 V", {}, NoBase, "", false, 7},
        TNameCase{"12AX7A", Us, "12.6 V", {}, NoBase, "", false, 7, {"revised type (A)"}},
        TNameCase{"12ax7wa", Us, "12.6 V", {}, NoBase, "", false, 7, {"ruggedised (W)", "revised type (A)"}},
        TNameCase{"6L6GC", Us, "6.3 V", {}, TBaseFamily::Octal, "glass (G)", false, 6, {"revised type (C)"}},
        TNameCase{"5U4GB", Us, "5 V", {}, TBaseFamily::Octal, "glass (G)", false, 4, {"revised type (B)"}},
        TNameCase{"6V6GTY", Us, "6.3 V", {}, TBaseFamily::Octal, "glass tubular (GT)", false, 6,
                  {"low-loss base (Y)"}},
        TNameCase{"0A2", Us, "none (cold cathode)", {}, NoBase, "", false, 2},
        TNameCase{"1R5", Us, "1.25 to 2 V (battery)", {}, NoBase, "", false, 5},
        TNameCase{"2A3", Us, "2.5 V", {}, NoBase, "", false, 3},
        TNameCase{"3Q4", Us, "about 3 V", {}, NoBase, "", false, 4},
        TNameCase{"7N7", Us, "6.3 V", {}, TBaseFamily::Loktal, "", false, 7},
        TNameCase{"7AU7", Us, "about 7 V", {}, NoBase, "", false, 7},
        TNameCase{"35W4", Us, "about 35 V", {}, NoBase, "", false, 4},
        TNameCase{"117Z3", Us, "about 117 V", {}, NoBase, "", false, 3},
        TNameCase{"6AL11", Us, "6.3 V", {}, NoBase, "", false, 11},
        // A final B after a count the American rule allows is a revision.
        TNameCase{"6F7B", Us, "6.3 V", {}, NoBase, "", false, 7, {"revised type (B)"}}),
    [](const auto& info) { return CaseName(info.param.Name, info.index); });

// Soviet names leave Elements at 0. The letter after the heater number gives the electrode systems
// and the final letter the envelope. Of the two suffixes, -EV also sets SpecialQuality, while -I
// adds only a note.
INSTANTIATE_TEST_SUITE_P(
    Soviet, Names,
    ::testing::Values(
        TNameCase{"6N2P", Su, "6.3 V", {"double triode"}, NoBase, "miniature glass"},
        TNameCase{"6P14P", Su, "6.3 V", {"output pentode or beam tetrode"}, NoBase, "miniature glass"},
        TNameCase{"6ZH1P", Su, "6.3 V", {"RF pentode"}, NoBase, "miniature glass"},
        TNameCase{"6K4P", Su, "6.3 V", {"remote cut-off RF pentode"}, NoBase, "miniature glass"},
        TNameCase{"5TS3S", Su, "5 V", {"rectifier (kenotron)"}, NoBase, "glass, larger (mostly octal-type)"},
        TNameCase{"6S33S", Su, "6.3 V", {Triode}, NoBase, "glass, larger (mostly octal-type)"},
        TNameCase{"6E5S", Su, "6.3 V", {"tuning indicator"}, NoBase, "glass, larger (mostly octal-type)"},
        TNameCase{"6KH2P", Su, "6.3 V", {"double diode"}, NoBase, "miniature glass"},
        TNameCase{"6F1P", Su, "6.3 V", {"triode-pentode"}, NoBase, "miniature glass"},
        TNameCase{"6I1P", Su, "6.3 V", {"triode-heptode or triode-hexode"}, NoBase, "miniature glass"},
        TNameCase{"6A2P", Su, "6.3 V", {"frequency changer"}, NoBase, "miniature glass"},
        TNameCase{"6B8S", Su, "6.3 V", {"diode-pentode"}, NoBase, "glass, larger (mostly octal-type)"},
        TNameCase{"6G2P", Su, "6.3 V", {"diode-triode"}, NoBase, "miniature glass"},
        TNameCase{"6D14P", Su, "6.3 V", {"diode"}, NoBase, "miniature glass"},
        TNameCase{"1ZH24B", Su, "1.2 V", {"RF pentode"}, NoBase, "subminiature"},
        TNameCase{"6N16B", Su, "6.3 V", {"double triode"}, NoBase, "subminiature"},
        TNameCase{"12ZH1P", Su, "12.6 V", {"RF pentode"}, NoBase, "miniature glass"},
        TNameCase{"6N2P-EV", Su, "6.3 V", {"double triode"}, NoBase, "miniature glass", true, 0,
                  {"-EV: a long-life or high-reliability grade"}},
        TNameCase{"6P45S-I", Su, "6.3 V", {"output pentode or beam tetrode"}, NoBase,
                  "glass, larger (mostly octal-type)", false, 0, {"-I: for pulse service"}}),
    [](const auto& info) { return CaseName(info.param.Name, info.index); });

// These names must decode to nothing: no system, and every fact empty.
class Undecoded : public ::testing::TestWithParam<const char*> {};

TEST_P(Undecoded, SaysNoSystemAndNothingElse)
{
    const auto d = tubeview::Decode(GetParam());
    EXPECT_FALSE(d.Recognised());
    EXPECT_EQ(d.System, TNameSystem::None);
    EXPECT_EQ(d.Designator, GetParam());
    EXPECT_EQ(d.Heater, "");
    EXPECT_EQ(d.HeaterMeasure, tubeview::THeaterMeasure::None);
    EXPECT_TRUE(d.Systems.empty());
    EXPECT_EQ(d.BaseFamily, TBaseFamily::Unknown);
    EXPECT_EQ(d.Envelope, "");
    EXPECT_TRUE(d.Notes.empty());
    // The description of an unrecognised name is a single line that lists the three systems the
    // decoder reads.
    EXPECT_EQ(tubeview::DescribeDesignation(d), "The name " + std::string(GetParam()) +
                                                     " follows none of the naming systems read here (European, "
                                                     "American, Soviet).\n");
}

// The cases include names close to valid ones, such as "ECC83S" with an unknown suffix and "06F90"
// with a leading zero, and the empty string, to show the decoder rejects the whole name rather
// than a readable prefix.
INSTANTIATE_TEST_SUITE_P(
    Names, Undecoded,
    ::testing::Values(
        // Service, house and industrial numbers.
        "CV4004", "CV4004 (RAF)", "VT231", "KT88", "KT66", "300B", "5751", "6922", "7025", "807", "GU-50",
        "6SN7GT/VT231", "E88CC/01", "Pen20", "PP3521", "QQE03-12",
        // Shapes the rules do not give: a count of 1 or above 12, a letter no
        // system uses, a suffix no system uses, a leading zero.
        "10C1", "2E26", "2C51", "6F32", "6SN7X", "06F90", "EW12", "E424N", "A2030N", "K23A", "ECC83S",
        "6N2P-XX",
        // Nothing to read.
        "", "-", "12", "ECC"),
    [](const auto& info) { return CaseName(info.param, info.index); });

// Each fact is written as one labelled line, and facts that are absent are left out. E88CC has no
// envelope or element count, so neither line appears, and 6N2P has no base line.
TEST(DesignationText, OneFactALine)
{
    EXPECT_EQ(tubeview::DescribeDesignation(tubeview::Decode("E88CC")),
              "Naming system: European (Mullard-Philips)\n"
              "Heater: 6.3 V\n"
              "Electrode systems: triode, triode\n"
              "Base: noval (B9A)\n"
              "Special quality: yes\n"
              "Note: special-quality version of ECC88\n");
    EXPECT_EQ(tubeview::DescribeDesignation(tubeview::Decode("6SN7GTB")),
              "Naming system: American (RETMA)\n"
              "Heater: 6.3 V\n"
              "Useful elements: 7\n"
              "Base: octal\n"
              "Envelope: glass tubular (GT)\n"
              "Note: revised type (B)\n");
    EXPECT_EQ(tubeview::DescribeDesignation(tubeview::Decode("6N2P")),
              "Naming system: Soviet\n"
              "Heater: 6.3 V\n"
              "Electrode systems: double triode\n"
              "Envelope: miniature glass\n");
}

// Inside must fall within [HeaterLow, HeaterHigh] and Outside must not. HeaterMeasure is Amps for
// series-string letters, such as 0.3 A for PCL86.
TEST(DesignationHeater, RangesForTheDataComparison)
{
    struct TCase {
        const char* Name;
        tubeview::THeaterMeasure Measure;
        double Inside, Outside;
        bool Halved;
    };
    using M = tubeview::THeaterMeasure;
    for (const auto& c : std::vector<TCase>{{"ECC83", M::Volts, 6.3, 12.6, false},
                                            {"PCL86", M::Amps, 0.3, 0.45, false},
                                            {"UCH81", M::Amps, 0.1, 0.15, false},
                                            {"12AX7", M::Volts, 12.6, 6.3, true},
                                            {"5BQ7", M::Volts, 5.6, 6.3, true},
                                            {"6N2P", M::Volts, 6.3, 12.6, true},
                                            {"DF91", M::Volts, 1.4, 2.0, false}}) {
        SCOPED_TRACE(c.Name);
        const auto d = tubeview::Decode(c.Name);
        EXPECT_EQ(d.HeaterMeasure, c.Measure);
        EXPECT_TRUE(c.Inside >= d.HeaterLow && c.Inside <= d.HeaterHigh);
        EXPECT_FALSE(c.Outside >= d.HeaterLow && c.Outside <= d.HeaterHigh);
        // HeaterMayBeHalved is checked on its own: 12AX7 reports it, yet its range still excludes
        // 6.3 V.
        EXPECT_EQ(d.HeaterMayBeHalved, c.Halved);
    }
    // A cold-cathode type decodes to NoHeater, which is a different value from the None an
    // unrecognised name gives.
    EXPECT_EQ(tubeview::Decode("0A2").HeaterMeasure, M::NoHeater);
}

// ---- The audit ---------------------------------------------------------------------

TEST(NameAudit, NumbersInAValueText)
{
    struct TCase {
        const char* Text;
        std::vector<double> Numbers;
    };
    // Numbers come out in the order they appear. A second dot starts a new number, so "6.3.1"
    // gives 6.3 and then 0.1, and ".45" reads as 0.45. Text with no digits gives an empty list.
    for (const auto& c : std::vector<TCase>{{"6.3", {6.3}},
                                            {"12.6/6.3", {12.6, 6.3}},
                                            {"2.8 or 1.4 V", {2.8, 1.4}},
                                            {".45", {0.45}},
                                            {"6.3.1", {6.3, 0.1}},
                                            {"n/a", {}},
                                            {"", {}}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(tubeview::NumbersIn(c.Text), c.Numbers);
    }
}

TEST(NameAudit, BaseNamesOfAFamily)
{
    // Both the base code (B9A, B8G) and the common name match, in any letter case, and Loctal
    // matches the Loktal family.
    EXPECT_TRUE(tubeview::BaseInFamily("B9A", TBaseFamily::Noval));
    EXPECT_TRUE(tubeview::BaseInFamily("noval", TBaseFamily::Noval));
    EXPECT_TRUE(tubeview::BaseInFamily("Loctal", TBaseFamily::Loktal));
    EXPECT_TRUE(tubeview::BaseInFamily("B8G", TBaseFamily::Loktal));
    EXPECT_TRUE(tubeview::BaseInFamily("Rimlock", TBaseFamily::Rimlock));
    EXPECT_TRUE(tubeview::BaseInFamily("Magnoval", TBaseFamily::Magnoval));
    EXPECT_TRUE(tubeview::BaseInFamily("octal", TBaseFamily::Octal));
    // The British Mazda octal is another base.
    EXPECT_FALSE(tubeview::BaseInFamily("Mazda octal", TBaseFamily::Octal));
    EXPECT_FALSE(tubeview::BaseInFamily("B9A", TBaseFamily::Miniature7));
    EXPECT_FALSE(tubeview::BaseInFamily("B9D", TBaseFamily::Noval));
}

TEST(NameAudit, ListsEachDisagreementInTableOrder)
{
    const auto db = fixtures::Load(packwriter::WritePack(viewfixtures::AuditSource()));
    // Each finding pairs the fact the name implies with the conflicting value from the data, such
    // as a heater voltage or a base code.
    const auto findings = tubeview::AuditNames(*db);
    std::vector<std::string> lines;
    for (const auto& f : findings)
        lines.push_back(f.Designator + " | " + f.Aspect + " | " + f.NameSays + " | " + f.DataSays);
    // The expected lines also fix the order, so reordering the findings fails the test, and names
    // whose data agree with the name produce no line.
    EXPECT_EQ(lines, (TTexts{
                         "0A3 | heater | none (cold cathode) | Vh 6.3",
                         "6SN7GT | base | octal | base octal-like (basing Cap)",
                         "ECC82 | heater | 6.3 V | Vh 12.6",
                         "EF91 | base | miniature 7-pin (B7G) | base B9A (basing 9A)",
                         "EL84 | base | noval (B9A) | base Octal (basing 7AC)",
                         "PCL82 | heater | 300 mA series | Ih 0.45",
                     }));
}

} // namespace
