// SPDX-License-Identifier: GPL-3.0-or-later
#include "FitsFixtures.h"

namespace viewfixtures {

using namespace packwriter;

namespace {

// A noval double triode: (section of pin 1-3, of pin 6-8, pin 9).
TBasingSource Triode(const std::string& name, const std::string& a, const std::string& b, const std::string& pin9)
{
    TBasingSource t{name, "B9A", "", {}};
    t.Pins = {"",           "",          "Anode (" + a + ")", "Grid 1 (" + a + ")", "Cathode (" + a + ")", "Heater",
              "Heater",     "Anode (" + b + ")", "Grid 1 (" + b + ")", "Cathode (" + b + ")", pin9, "",
              "",           ""};
    return t;
}

// An octal output tube; pin1 is grid 3, the cathode or free.
TBasingSource Output(const std::string& name, const std::string& pin1, const std::string& pin6 = "")
{
    TBasingSource t{name, "Octal", "", {}};
    t.Pins = {"", "", pin1, "Heater", "Anode", "Grid 2", "Grid 1", pin6, "Heater", "Cathode", "", "", "", ""};
    return t;
}

} // namespace

TPackSource FitsSource()
{
    TPackSource s;
    s.Notice = "Fits";
    s.Created = 41044.5;
    enum { T9, T9S, T9X, T9M, T9N, T9K, P8, B8, B8K, B8U, D8, C7 };
    s.Basings = {Triode("T9", "2", "1", "Heater centre tap"),
                 Triode("T9S", "2", "1", "Internal shield"),
                 Triode("T9X", "1", "2", "Heater centre tap"), // sections numbered the other way
                 Triode("T9M", "2", "1", "Heater centre tap"),  // grid 1 of the other section on pin 2
                 Triode("T9N", "2", "1", ""),                   // no centre tap
                 Triode("T9K", "2", "1", "Heater centre tap"),  // no cathode on pin 3
                 Output("P8", "Grid 3"),
                 Output("B8", ""),
                 Output("B8K", "Cathode"),
                 Output("B8U", "", "Diode anode"),
                 {"D8", "Octal", "", {"", "", "Grid 1 (2)", "Anode (2)", "Cathode (2)", "Grid 1 (1)", "Anode (1)",
                                      "Cathode (1)", "Heater", "Heater", "", "", "", ""}},
                 {"C7", "B7G", "", {"", "", "Anode", "Cathode", "", "", "Anode", "", "Cathode", "", "", "", "", ""}}};
    s.Basings[T9M].Pins[3] = "Grid 1 (1)";
    s.Basings[T9K].Pins[4] = "";

    s.Designators = {{"AX", T9},          {"AX-TWIN", T9},    {"AX-WRITTEN", T9}, {"AX-CLOSE", T9},
                     {"AT", T9},          {"AX-TAP", T9},     {"AX-SHIELD", T9S}, {"AX-SWAP", T9X},
                     {"AX-MIX", T9M},     {"AX-NOTAP", T9N},  {"AX-5V", T9},      {"AX-NOFIG", T9},
                     {"AX-NOHEAT", T9},   {"AX-AMPS", T9},    {"AX-OCTAL", D8},   {"AX-NOPIN", -1},
                     {"AX-REWIRE", T9},   {"AX-NOK", T9K},    {"EL", P8},         {"L6", B8},
                     {"ELK", B8K},        {"L6-DIODE", B8U},  {"VR", C7},         {"VR2", C7},
                     // A double triode whose second section is another type's.
                     {"AX-AU", T9},
                     // A tester's card: the heater, and a point no data sheet has.
                     {"AX-CARD", T9},     {"L6-CARD", B8},
                     // A smaller output tube: fewer differences, another class.
                     {"L6-SMALL", B8},
                     // Series-heater types: more volts than any parallel supply.
                     {"S25", B8},         {"S25-HI", B8}};
    s.Substitutes = {{"AX", "AX-WRITTEN", TSubstituteKind::Identical},
                     {"AX-OCTAL", "AX", TSubstituteKind::Identical},
                     {"AX", "AX-NOPIN", TSubstituteKind::Ratings},
                     {"AX", "AX-REWIRE", TSubstituteKind::Pinout},
                     {"AX", "AX-NOK", TSubstituteKind::Heater},
                     {"AX-TWIN", "AX-CLOSE", TSubstituteKind::Ratings},
                     {"L6", "L6-DIODE", TSubstituteKind::Ratings}};

    s.RatingHeadings = {"Vh", "Ih", "VaMax", "PaMax", "Pg2Max", "Notes"};
    const std::vector<std::string> axParallel{"6.3", "0.3", "300", "1"}, axSeries{"12.6", "0.15"};
    for (const char* t : {"AX", "AX-TWIN", "AX-WRITTEN", "AX-CLOSE", "AX-SHIELD", "AX-SWAP", "AX-MIX", "AX-REWIRE",
                          "AX-NOK", "AX-OCTAL", "AX-NOPIN"}) {
        s.Ratings.push_back({t, axParallel});
        s.Ratings.push_back({t, axSeries});
    }
    s.Ratings.push_back({"AT", {"6.3/12.6", "0.3/0.15", "300", "2.5"}});
    s.Ratings.push_back({"AX-TAP", {"6.3", "0.3", "300", "1"}}); // the 12.6 V wiring through the centre tap
    s.Ratings.push_back({"AX-NOTAP", {"6.3", "0.3", "300", "1"}});
    s.Ratings.push_back({"AX-5V", {"5", "0.3", "300", "1"}});
    s.Ratings.push_back({"AX-NOFIG", {"6.3/12.6"}});
    s.Ratings.push_back({"AX-AMPS", {"6.3/12.6", "0.45/0.225", "300", "1"}});
    s.Ratings[4].Values[3] = "1.2"; // AX-WRITTEN: Pa max 1.2 W
    s.Ratings[6].Values[3] = "1.1"; // AX-CLOSE: Pa max 1.1 W
    s.Ratings.push_back({"EL", {"6.3", "1.5", "800", "25", "8"}});
    s.Ratings.push_back({"L6", {"6.3", "0.9", "500", "30", "5"}});
    s.Ratings.push_back({"ELK", {"6.3", "1.5", "800", "25", "8"}});
    s.Ratings.push_back({"L6-DIODE", {"6.3", "0.9", "500", "30", "5"}});
    s.Ratings.push_back({"AX-AU", axParallel});
    s.Ratings.push_back({"AX-AU", axSeries});
    s.Ratings.push_back({"AX-CARD", {"6.3/12.6", "0.3/0.15"}});
    s.Ratings.push_back({"L6-CARD", {"6.3", "0.9"}});
    s.Ratings.push_back({"L6-SMALL", {"6.3", "1.5", "800", "12", "8"}});
    s.Ratings.push_back({"S25", {"25", "0.3", "200", "10"}});
    s.Ratings.push_back({"S25-HI", {"25", "0.45", "200", "10"}});

    s.ShortHeadings = {"Class", "Va", "Vg2", "Vg1", "Ia", "Ra", "S", "Notes"};
    const std::vector<std::string> axPoint{"A1", "250", "", "-2", "1.2", "62500", "1.6"};
    for (const char* t : {"AX", "AX-TWIN", "AX-WRITTEN", "AX-CLOSE", "AX-TAP", "AX-SWAP", "AX-NOTAP", "AX-5V",
                          "AX-AMPS", "AX-NOPIN"})
        s.ShortData.push_back({t, axPoint});
    s.ShortData.push_back({"AT", {"A1", "250", "", "-2", "10", "10900", "5.5"}});
    // Another grid voltage: not the same operating point, so not compared.
    s.ShortData.push_back({"AX-NOHEAT", {"A1", "250", "", "-1", "3", "62500", "1.6"}});
    s.ShortData.push_back({"VR", {"", "150", "", "", "30"}});
    s.ShortData.push_back({"VR2", {"", "150", "", "", "30"}});
    s.ShortData.push_back({"AX-AU", {"A1", "250", "", "-2", "1.2", "62500", "1.6", "Section 1 (AX type)"}});
    s.ShortData.push_back({"AX-AU", {"A1", "250", "", "-8.5", "10.5", "7700", "2.2", "Section 2 (AU type)"}});
    s.ShortData.push_back({"AX-CARD", {"", "75", "", "-2", "3.5", "", "2", "Tester test point"}});
    s.ShortData.push_back({"EL", {"A1", "250", "250", "-13.5", "100", "15000", "11"}});
    s.ShortData.push_back({"L6", {"A1", "250", "250", "-14", "72", "22500", "7.5"}});
    // Two tubes' figures at the point the card tests one tube at.
    s.ShortData.push_back({"L6", {"AB1", "250", "250", "-15", "70", "", "", "push-pull, values for two tubes"}});
    s.ShortData.push_back({"L6-CARD", {"", "250", "250", "-15", "85", "", "6.3", "Tester test point"}});
    s.ShortData.push_back({"L6-SMALL", {"A1", "250", "250", "-12.5", "45", "52000", "4.1"}});
    return s;
}

} // namespace viewfixtures
