// SPDX-License-Identifier: GPL-3.0-or-later
// What fits this socket: the grades and their reasons on a small pack, one
// difference per candidate, and the written pairs that disagree with the
// pinouts.
#include "FitsFixtures.h"

#include "tubeview/core/Fits.h"

#include <gtest/gtest.h>

#include <algorithm>

using tubeview::TFitGrade;
using tubeview::TPinChange;

namespace {

class Fits : public ::testing::Test {
public:
    static void SetUpTestSuite() { Db = fixtures::Load(packwriter::WritePack(viewfixtures::FitsSource())).release(); }
    static void TearDownTestSuite()
    {
        delete Db;
        Db = nullptr;
    }
    static datapack::TDatabase* Db;

    static const tubeview::TFit* Candidate(const tubeview::TFitList& list, const std::string& designator)
    {
        const auto at = std::find_if(list.Candidates.begin(), list.Candidates.end(),
                                     [&](const tubeview::TFit& f) { return f.Designator == designator; });
        return at == list.Candidates.end() ? nullptr : &*at;
    }
};
datapack::TDatabase* Fits::Db = nullptr;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    return all;
}

struct TCase {
    std::string Original, Candidate;
    TFitGrade Grade, DataGrade;
    std::vector<std::string> Reasons; // each found in the candidate's reasons, one a line
    bool Contradicts = false;
    std::vector<TPinChange> Changes = {};
};

void ExpectFits(const std::vector<TCase>& cases)
{
    tubeview::TFitFinder finder(*Fits::Db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Original + " -> " + c.Candidate);
        const auto list = finder.Find(c.Original);
        const auto* fit = Fits::Candidate(list, c.Candidate);
        ASSERT_NE(fit, nullptr);
        EXPECT_EQ(fit->Grade, c.Grade);
        EXPECT_EQ(fit->DataGrade, c.DataGrade);
        const std::string reasons = Joined(fit->Reasons);
        for (const auto& r : c.Reasons)
            EXPECT_NE(reasons.find(r), std::string::npos) << "missing \"" << r << "\" in\n" << reasons;
        EXPECT_EQ(fit->Contradicts, c.Contradicts) << reasons;
        std::vector<TPinChange> changes;
        for (const auto& p : fit->Pins)
            changes.push_back(p.Change);
        if (c.Contradicts)
            EXPECT_EQ(changes, c.Changes);
    }
}

} // namespace

TEST_F(Fits, GradesEachCandidateWithItsReasons)
{
    ExpectFits({
        {"AX", "AX-TWIN", TFitGrade::Identical, TFitGrade::Identical,
         {"every pin, the heater and 6 figures the same, the gain among them"}},
        {"AX", "AX-CLOSE", TFitGrade::Close, TFitGrade::Close, {"the heater and 6 figures within 15 %"}},
        // Other ratings as written, though the figures the pack holds are close.
        {"AX-TWIN", "AX-CLOSE", TFitGrade::DifferentRatings, TFitGrade::Close,
         {"written: Different ratings or performance", "the data says: same socket and heater, close figures"}},
        {"AX", "AX-WRITTEN", TFitGrade::Identical, TFitGrade::DifferentRatings,
         {"written: Identical or close", "the data says: same socket and heater, different ratings",
          "Pa max 1.2 W against 1 W"}},
        {"AX", "AT", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"gain 60 against 100", "Pa max 2.5 W against 1 W", "anode current at Va 250 V 10 mA against 1.2 mA",
          "transconductance at Va 250 V 5.5 mA/V against 1.6 mA/V"}},
        // One voltage given, the other reached through the centre tap both have.
        {"AX", "AX-TAP", TFitGrade::Close, TFitGrade::Close,
         {"takes a 12.6 V heater supply too: the two heater halves in series, the centre tap left free"}},
        {"AX", "AX-SWAP", TFitGrade::Close, TFitGrade::Close, {"numbered the other way round", "no rewiring"}},
        {"AX", "AX-NOTAP", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"leaves pin 9 free (Heater centre tap on AX)", "heater 6.3 V 0.3 A only: not for a 12.6 V heater wiring"}},
        // Said once with the list, not on the line, for tubes of a parallel heater.
        {"AX", "AX-AMPS", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"heater 0.45 A against 0.3 A at 6.3 V: the heater supply must give more\n"}},
        {"S25", "S25-HI", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"heater 0.45 A against 0.3 A: the heater supply must give more, and a series string needs the same "
          "current"}},
        {"S25-HI", "S25", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"heater 0.3 A against 0.45 A: a series string needs the same current"}},
        {"AX", "AX-5V", TFitGrade::OtherHeater, TFitGrade::OtherHeater,
         {"heater 5 V 0.3 A against 6.3 V 0.3 A or 12.6 V 0.15 A"}},
        {"AX", "AX-NOFIG", TFitGrade::CannotJudge, TFitGrade::CannotJudge,
         {"same pins and heater; the data has no figures to compare the electrodes"}},
        // The heater alone makes no type: a card's point at a voltage no
        // data sheet gives leaves nothing to compare.
        {"AX", "AX-CARD", TFitGrade::CannotJudge, TFitGrade::CannotJudge,
         {"same pins and heater; the data has no figures to compare the electrodes"}},
        {"AX-CARD", "AX", TFitGrade::CannotJudge, TFitGrade::CannotJudge,
         {"same pins and heater; the data has no figures to compare the electrodes"}},
        // Each section's gain on both sides: the second section is another type.
        {"AX", "AX-AU", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings, {"gain 16.9 against 100 (section 2)"}},
        {"AX-AU", "AX", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings, {"gain 100 against 16.9 (section 2)"}},
        {"AX-AU", "AX-TWIN", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"gain 100 against 16.9 (section 2)"}},
        // A pair's anode current is never set against one tube's.
        {"L6-CARD", "L6", TFitGrade::CannotJudge, TFitGrade::CannotJudge,
         {"same pins and heater; the data has no figures to compare the electrodes"}},
        // Its only point is at another grid voltage: no figure to set against AX's.
        {"AX", "AX-NOHEAT", TFitGrade::CannotJudge, TFitGrade::CannotJudge, {"no heater to compare"}},
        {"AX", "AX-NOPIN", TFitGrade::CannotJudge, TFitGrade::CannotJudge,
         {"written: Different ratings or performance", "no pinout of AX-NOPIN to compare"}},
        {"EL", "L6", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"leaves pin 1 free (Grid 3 on EL)", "heater 0.9 A against 1.5 A\n",
          "Va max 500 V against 800 V: keep the anode voltage down", "Pa max 30 W against 25 W",
          "Pg2 max 5 W against 8 W: keep the screen cooler"}},
        {"L6", "EL", TFitGrade::DifferentRatings, TFitGrade::DifferentRatings,
         {"uses pin 1 (Grid 3), free on L6 sockets, which may use it as a tie point", "Pa max 25 W against 30 W: run it cooler"}},
        {"EL", "ELK", TFitGrade::Close, TFitGrade::Close,
         {"pin 1: Grid 3 on EL, Cathode on ELK: fits where the socket ties grid 3 to the cathode"}},
        // Cold-cathode tubes have no heater to differ in.
        {"VR", "VR2", TFitGrade::Identical, TFitGrade::Identical, {"every pin, the heater and 1 figure the same"}},
    });
}

TEST_F(Fits, LeavesOutWhatNeedsRewiringUnlessAPairIsWritten)
{
    tubeview::TFitFinder finder(*Db);
    const auto ax = finder.Find("AX");
    // A shield where AX has its centre tap, a grid of the other section, no
    // cathode: none plugs in as it is.
    for (const char* other : {"AX-SHIELD", "AX-MIX", "AX", "EL", "VR"})
        EXPECT_EQ(Candidate(ax, other), nullptr) << other;
    const auto el = finder.Find("EL");
    EXPECT_EQ(Candidate(el, "L6-DIODE"), nullptr); // needs pin 6, which EL sockets leave unwired
    EXPECT_EQ(Candidate(el, "AX-OCTAL"), nullptr); // the same base, another pinout
}

TEST_F(Fits, AWrittenPairThatThePinoutsContradictShowsBoth)
{
    // The reasons come in this order: what was written, the disagreement,
    // what the data says, and why.
    ExpectFits({
        {"AX", "AX-OCTAL", TFitGrade::Identical, TFitGrade::OtherPinout,
         {"written: Identical or close\nbut the pinouts differ: the written pair and the data disagree\nthe data says: "
          "other pinout\nanother base: Octal against B9A\n"},
         true},
        {"AX", "AX-NOK", TFitGrade::OtherPinout, TFitGrade::OtherPinout,
         {"but the pinouts differ: the written pair and the data disagree\npin 3: Cathode (2) on AX, free on AX-NOK\n"},
         true, {TPinChange::Missing}},
        // Its limits agree, but it has no gain to compare: close, not identical.
        {"AX", "AX-REWIRE", TFitGrade::Close, TFitGrade::Close,
         {"written: Different pinout\nbut the pinouts agree: the written pair and the data disagree\n",
          "the heater and 2 figures within 15 %; the data has no gain figures of both to compare"},
         true},
        {"L6", "L6-DIODE", TFitGrade::OtherPinout, TFitGrade::OtherPinout,
         {"needs pin 6 (Diode anode), which L6 sockets leave unwired\n"}, true, {TPinChange::Unwired}},
    });
}

TEST_F(Fits, PinDifferencesNameBothSides)
{
    tubeview::TFitFinder finder(*Db);
    const auto el = finder.Find("EL");
    const auto* l6 = Candidate(el, "L6");
    ASSERT_NE(l6, nullptr);
    ASSERT_EQ(l6->Pins.size(), 1u);
    EXPECT_EQ(l6->Pins[0].Pin, "1");
    EXPECT_EQ(l6->Pins[0].Original, "Grid 3");
    EXPECT_EQ(l6->Pins[0].Candidate, "");
    EXPECT_EQ(l6->Pins[0].Change, TPinChange::Unused);
    EXPECT_TRUE(l6->Pins[0].Fits());
    const auto ax = finder.Find("AX");
    const auto* swap = Candidate(ax, "AX-SWAP");
    ASSERT_NE(swap, nullptr);
    EXPECT_TRUE(swap->SectionsSwapped);
    EXPECT_TRUE(swap->Pins.empty());
}

TEST_F(Fits, ListsBestFirstThenTheClosestClassOfTube)
{
    tubeview::TFitFinder finder(*Db);
    const auto list = finder.Find("AX");
    EXPECT_EQ(list.BasingName, "T9");
    EXPECT_EQ(list.BaseName, "B9A");
    EXPECT_EQ(list.Heater, "6.3 V 0.3 A or 12.6 V 0.15 A");
    std::vector<std::string> order;
    for (const auto& f : list.Candidates)
        order.push_back(f.Designator);
    EXPECT_EQ(order, (std::vector<std::string>{"AX-TWIN", "AX-WRITTEN", "AX-OCTAL", "AX-CLOSE", "AX-SWAP", "AX-TAP",
                                                "AX-REWIRE", "AX-AU", "AX-NOTAP", "AX-AMPS", "AT", "AX-5V", "AX-NOPIN",
                                                "AX-CARD", "AX-NOFIG", "AX-NOHEAT", "AX-NOK"}));
    for (std::size_t i = 1; i < list.Candidates.size(); ++i)
        EXPECT_LE(list.Candidates[i - 1].Grade, list.Candidates[i].Grade);
    // Within a grade the output tube of EL's class comes before the smaller
    // one, though the smaller one differs in fewer figures.
    order.clear();
    for (const auto& f : finder.Find("EL").Candidates)
        order.push_back(f.Designator);
    EXPECT_EQ(order, (std::vector<std::string>{"ELK", "L6", "L6-CARD", "L6-SMALL", "S25", "S25-HI"}));
}

TEST_F(Fits, SaysTheSeriesStringOnceWhereNeitherTubeIsASeriesType)
{
    tubeview::TFitFinder finder(*Db);
    EXPECT_TRUE(finder.Find("AX").SeriesNote);  // AX-AMPS takes another current
    EXPECT_FALSE(finder.Find("S25").SeriesNote); // said on the line instead
    EXPECT_FALSE(finder.Find("VR").SeriesNote);  // no heater at all
}

TEST(FitsPairRows, PushPullFiguresAreKnownByTheirClassOrNotes)
{
    const struct {
        const char* Class;
        const char* Notes;
        bool Pair;
    } cases[] = {
        {"AB1", "Two tubes, push-pull", true},
        {"AB1", "push-pull; values for two tubes; Zout anode to anode", true},
        {"AB push-pull", "", true},
        {"AB1", "Two tubes; Ia and Ig2 zero-signal for both", true},
        {"AB1 pp", "", true},
        {"B", "per pair", true},
        {"A1", "single tube", false},
        {"A1", "Section 1 (12AX7 type); mu 100", false},
        {"", "Tester test point", false},
        {"A1", "repair note; ppm drift", false}, // words that merely hold "pair" or "pp"
    };
    for (const auto& c : cases)
        EXPECT_EQ(tubeview::PairRow(c.Class, c.Notes), c.Pair) << c.Class << " / " << c.Notes;
}

TEST_F(Fits, ATubeWithoutPinoutGetsItsWrittenPairsOnly)
{
    tubeview::TFitFinder finder(*Db);
    const auto list = finder.Find("AX-NOPIN");
    EXPECT_EQ(list.BasingName, "");
    ASSERT_EQ(list.Candidates.size(), 1u);
    EXPECT_EQ(list.Candidates[0].Designator, "AX");
    EXPECT_EQ(list.Candidates[0].Grade, TFitGrade::CannotJudge);
}

TEST_F(Fits, RefusesATubeThePackLacks)
{
    tubeview::TFitFinder finder(*Db);
    EXPECT_EQ(fixtures::ErrorOf([&] { finder.Find("NOSUCH"); }), "the database has no tube \"NOSUCH\"");
}

// Where a socket gives two heater voltages, the lower one feeds each half
// from the centre tap and the higher one the whole heater. A tube whose
// halves take half the lower voltage (3.15 V, 6.3 V across both) fits
// neither wiring; one whose halves take the lower voltage does, through
// the centre tap.
TEST(FitsHeaters, TheCentreTapServesOnlyTheWiringThatSuitsEachHalf)
{
    auto source = viewfixtures::FitsSource();
    const auto like = [&](const std::string& name, const std::string& as, const std::vector<std::string>& rating) {
        const auto basing = std::find_if(source.Designators.begin(), source.Designators.end(),
                                         [&](const auto& d) { return d.Text == as; })
                                ->Basing;
        source.Designators.push_back({name, basing});
        source.Ratings.push_back({name, rating});
        const auto point = std::find_if(source.ShortData.begin(), source.ShortData.end(),
                                        [&](const auto& r) { return r.Designator == as; })
                               ->Values;
        source.ShortData.push_back({name, point});
    };
    like("AX-3V", "AX-TAP", {"3.15", "0.6", "300", "1"});
    like("AX-12V", "AX-TAP", {"12.6", "0.15", "300", "1"});
    const auto db = fixtures::Load(packwriter::WritePack(source));
    tubeview::TFitFinder finder(*db);
    const auto list = finder.Find("AX");
    const struct {
        const char* Candidate;
        TFitGrade Grade;
        const char* Reason;
    } cases[] = {
        {"AX-3V", TFitGrade::OtherHeater, "heater 3.15 V 0.6 A against 6.3 V 0.3 A or 12.6 V 0.15 A"},
        {"AX-12V", TFitGrade::Close, "takes a 6.3 V heater supply too: the two heater halves in parallel"},
        {"AX-TAP", TFitGrade::Close, "takes a 12.6 V heater supply too: the two heater halves in series"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Candidate);
        const auto fit = std::find_if(list.Candidates.begin(), list.Candidates.end(),
                                      [&](const tubeview::TFit& f) { return f.Designator == c.Candidate; });
        ASSERT_NE(fit, list.Candidates.end());
        EXPECT_EQ(fit->Grade, c.Grade);
        EXPECT_NE(Joined(fit->Reasons).find(c.Reason), std::string::npos) << Joined(fit->Reasons);
    }
}
