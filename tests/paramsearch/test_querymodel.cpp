// SPDX-License-Identifier: GPL-3.0-or-later
// The query model: matching, blanks, the first matching row, Mu, the
// pinout choice, the run's errors, Stop and changes while a run goes on.
// Every case runs through both scans, which must agree.
#include "SearchFixtures.h"

#include "../PackFixtures.h"

#include "datapack/PackError.h"
#include "paramsearch/core/QueryModel.h"
#include "packwriter/PackWriter.h"
#include "packwriter/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace paramsearch;
using namespace searchfixtures;

namespace {

// Tests that run TParamSearch::Run through a collecting observer, TCollect, which records every
// result row, progress position and event round into a TOutcome. RunQuery turns query and pack
// errors into the outcome's Error text, so a failed run can still be compared row by row.
// MatchPack and Numbered load one pack per suite, and every parameterized suite is instantiated
// for both TScan::Plain and TScan::Indexed. The event hook lets a test set StopSearch or edit the
// query mid-run, which shows which settings are read once and which are read per designator.
// Standalone tests cover Passes, ApproxBounds, NoFilters and the indexed scan's agreement with the
// plain one on damaged and synthetic packs.
struct TRow {
    std::vector<std::string> Cells;
    bool operator==(const TRow&) const = default;
};

// Everything one run reported, in the order the observer received it; Progress holds each position
// passed to SetProgress and EventRounds counts the ProcessEvents calls.
struct TOutcome {
    std::vector<TRow> Rows;
    std::string Error; // empty when the run ended normally
    std::vector<std::int32_t> Progress;
    int EventRounds = 0;

    // Column 1 of each row holds the designator, so this is the list of listed tubes in result
    // order; it needs every row to have at least two cells.
    std::vector<std::string> Designators() const
    {
        std::vector<std::string> d;
        for (const auto& r : Rows)
            d.push_back(r.Cells[1]);
        return d;
    }
};

// Keeps only the first Columns cells of each result and fails the test if a result's Match is not
// exactly 1.0.
class TCollect : public TRunObserver {
public:
    TCollect(int columns, TOutcome& outcome) : Columns(columns), Outcome(outcome) {}
    void AddResult(const TQueryResult& result) override
    {
        EXPECT_EQ(result.Match, 1.0);
        TRow row;
        for (int c = 0; c < Columns; ++c)
            row.Cells.push_back(result.Cells[std::size_t(c)]);
        // Cells past the search's column count up to MaxCells must be blank, so a stray write
        // beyond the visible columns shows up as a failure naming its index.
        for (int c = Columns; c < MaxCells; ++c)
            EXPECT_TRUE(result.Cells[std::size_t(c)].empty()) << c;
        Outcome.Rows.push_back(std::move(row));
    }
    // Rounds are numbered from 1 before the hook is called, so the hook's first call sees round 1;
    // tests pick the moment to act by this number.
    void ProcessEvents() override
    {
        ++Outcome.EventRounds;
        if (OnEvents)
            OnEvents(Outcome.EventRounds);
    }
    void SetProgress(std::int32_t position) override { Outcome.Progress.push_back(position); }

    std::function<void(int round)> OnEvents;

private:
    int Columns;
    // Held by reference: the outcome must outlive the collector, and RunQuery keeps both on its
    // own stack.
    TOutcome& Outcome;
};

// Only EQueryError and datapack::EPackError are caught; rows and progress gathered before the
// throw stay in the outcome, and any other exception leaves the test. onEvents may be empty, in
// which case ProcessEvents only counts rounds.
TOutcome RunQuery(TParamSearch& search, const TQueryControls& query, TScan scan,
                  std::function<void(int round)> onEvents = {})
{
    TOutcome outcome;
    // The column count comes from the same search that runs, so the collector copies exactly the
    // visible columns.
    TCollect collect(int(search.Columns().size()), outcome);
    collect.OnEvents = std::move(onEvents);
    try {
        search.Run(query, collect, scan);
    } catch (const EQueryError& e) {
        outcome.Error = e.what();
    } catch (const datapack::EPackError& e) { // a damaged pack
        outcome.Error = e.what();
    }
    return outcome;
}

class MatchPack : public ::testing::TestWithParam<TScan> {
protected:
    // Load hands back an owning pointer whose ownership passes to the static here;
    // TearDownTestSuite deletes it. Every test and both scan parameters share this one pack.
    static void SetUpTestSuite() { Db = fixtures::Load(packwriter::WritePack(MatchSource())).release(); }
    static void TearDownTestSuite()
    {
        delete Db;
        Db = nullptr;
    }
    static datapack::TDatabase* Db;

    // A fresh TParamSearch per run, so nothing set by one run, such as StopSearch, carries into
    // the next.
    TOutcome Run(const TQueryControls& query)
    {
        TParamSearch search(*Db);
        return RunQuery(search, query, GetParam());
    }
    // Gives Columns().size(), an index past the end, when the caption is absent, so callers that
    // index with it must be sure the caption exists.
    int Column(const std::string& caption) const
    {
        TParamSearch search(*Db);
        const auto& c = search.Columns();
        return int(std::find(c.begin(), c.end(), caption) - c.begin());
    }
};
datapack::TDatabase* MatchPack::Db = nullptr;

// Names the instances so each parameterized test name ends in Plain or Indexed.
std::string ScanName(const ::testing::TestParamInfo<TScan>& info)
{
    return info.param == TScan::Plain ? "Plain" : "Indexed";
}

} // namespace

TEST(QueryParms, TheThirteenCriteriaInTheirOrder)
{
    const char* headings[] = {"Vh",    "Ih",  "VaMax", "Vg2Max", "PaMax", "Pg2Max", "IkMax",
                              "Cgk",   "Cak", "Cga",   "Ra",     "S",     "Mu"};
    ASSERT_EQ(QueryParmCount, 13);
    for (int i = 0; i < QueryParmCount; ++i) {
        EXPECT_STREQ(QueryParms[std::size_t(i)].Heading, headings[i]);
        // The first ten criteria read the ratings table and the last three, indices 10 to 12, read
        // the short data.
        EXPECT_EQ(QueryParms[std::size_t(i)].Source, i < 10 ? TSource::Ratings : TSource::ShortData);
    }
    EXPECT_STREQ(QueryParms[2].Label, "Va max");
    EXPECT_STREQ(QueryParms[6].Label, "Ik max");
}

TEST(Passes, EachStyleAtItsBoundary)
{
    struct TCase {
        char Style;
        double V, E, Tolerance;
        bool Pass;
    };
    // '<' and '>' are strict, '=' exact, and '~' passes within Tolerance percent of E inclusive:
    // with e=100 and tol=10, 90 and 110 pass while 89 and 111 fail. At tol=100, v=0 lies exactly
    // 100 percent away and passes, but at 50 it fails.
    const TCase cases[] = {
        {'<', 299, 300, 10, true},  {'<', 300, 300, 10, false}, {'>', 301, 300, 10, true},
        {'>', 300, 300, 10, false}, {'=', 6.3, 6.3, 10, true},  {'=', 6.3000001, 6.3, 10, false},
        // With the deviation worked out in extended precision and then
        // rounded, the bounds are inclusive; in plain doubles 110, 99 and
        // 101 would fail.
        {'~', 90, 100, 10, true},   {'~', 110, 100, 10, true},  {'~', 89, 100, 10, false},
        {'~', 111, 100, 10, false}, {'~', 99, 100, 1, true},    {'~', 101, 100, 1, true},
        {'~', 98.9, 100, 1, false}, {'~', -100, -100, 1, true}, {'~', 0, 100, 50, false},
        {'~', 0, 100, 100, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Passes(c.Style, c.V, c.E, c.Tolerance), c.Pass)
            << c.Style << " v=" << c.V << " e=" << c.E << " tol=" << c.Tolerance;
}

TEST(Passes, ApproximatelyZeroIsAnErrorNeverInfinity)
{
    // '~' against an expected 0 throws instead of returning: a nonzero value gives the
    // division-by-zero text and a zero value the invalid-operation text.
    try {
        Passes('~', 5, 0, 10);
        FAIL() << "no error";
    } catch (const EQueryError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    try {
        Passes('~', 0, 0, 10);
        FAIL() << "no error";
    } catch (const EQueryError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    // The other styles compare with 0 as usual.
    EXPECT_TRUE(Passes('>', 5, 0, 10));
    EXPECT_TRUE(Passes('=', 0, 0, 10));
}

// The indexed run tests "~" as an interval; its ends must be exactly where
// Passes changes its mind, down to the last bit.
TEST(ApproxBounds, EndsAreWherePassesChanges)
{
    struct TCase {
        double E, Tolerance;
    };
    // The cases take in huge and tiny magnitudes, negative expectations and tolerances of 0, 100
    // and 1000 percent, where the lower end can reach or pass zero.
    const TCase cases[] = {{100, 10}, {100, 1},  {250, 20},   {30, 20},     {-100, 1},  {6.3, 5},
                           {0.001, 50}, {1e300, 50}, {-2.5e-300, 2}, {12.6, 100}, {7, 1000}, {1e-5, 0}};
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "e=" << c.E << " tol=" << c.Tolerance);
        double lowest = 0, highest = 0;
        ASSERT_TRUE(ApproxBounds(c.E, c.Tolerance, lowest, highest));
        ASSERT_LE(lowest, highest);
        EXPECT_TRUE(Passes('~', lowest, c.E, c.Tolerance));
        EXPECT_TRUE(Passes('~', highest, c.E, c.Tolerance));
        EXPECT_TRUE(Passes('~', c.E, c.E, c.Tolerance));
        // An end may be infinite; stepping past an infinite end is meaningless, so only finite
        // ends get the one-step-outside check.
        if (lowest > -inf) {
            EXPECT_FALSE(Passes('~', std::nextafter(lowest, -inf), c.E, c.Tolerance));
        }
        if (highest < inf) {
            EXPECT_FALSE(Passes('~', std::nextafter(highest, inf), c.E, c.Tolerance));
        }
        // And in between, a spread of values on both sides.
        for (int k = -20; k <= 20; ++k) {
            // v = e + e*tol/100*k/10 steps across twice the tolerance on each side; for e=100 and
            // tol=10 that is 80 to 120 in steps of 1.
            const double v = c.E + c.E * c.Tolerance / 100 * k / 10.0;
            // Each sample must pass exactly when it lies inside [lowest, highest], so the indexed
            // run's interval test gives the same answer as Passes.
            EXPECT_EQ(Passes('~', v, c.E, c.Tolerance), lowest <= v && v <= highest) << v;
        }
    }
    // The documented bounds, which plain doubles would miss.
    double lowest = 0, highest = 0;
    ASSERT_TRUE(ApproxBounds(100, 10, lowest, highest));
    EXPECT_LE(lowest, 90);
    EXPECT_GE(highest, 110);
    // Nothing passes a tolerance below 0; 0 and non-finite values are not worked out.
    ASSERT_TRUE(ApproxBounds(100, -1, lowest, highest));
    // A negative tolerance still returns true but yields an empty interval, lowest above highest,
    // so an interval test lets nothing through.
    EXPECT_GT(lowest, highest);
    EXPECT_FALSE(ApproxBounds(0, 10, lowest, highest));
    EXPECT_FALSE(ApproxBounds(inf, 10, lowest, highest));
}

TEST(NoFilters, OnlyWithoutCriteriaAndWithoutPinoutChoice)
{
    // A default query has no styles, Pinout DontCare and an empty Kind, so it filters nothing.
    TFixedQuery q;
    EXPECT_TRUE(TParamSearch::NoFilters(q));
    q.Value[0] = "6.3"; // a value without a style is no criterion
    q.Blanks = true;
    EXPECT_TRUE(TParamSearch::NoFilters(q));
    q.Pinout = TPinoutChoice::Basing;
    EXPECT_FALSE(TParamSearch::NoFilters(q));
    q.Pinout = TPinoutChoice::DontCare;
    q.Kind = "triode"; // a kind alone is a filter
    EXPECT_FALSE(TParamSearch::NoFilters(q));
    q.Kind.clear();
    q.Where("Mu", "~", "20");
    EXPECT_FALSE(TParamSearch::NoFilters(q));
    // ActiveSources reports which tables the criteria need; Mu is a short-data criterion, so only
    // Short is set.
    const auto active = TParamSearch::ActiveSources(q);
    EXPECT_FALSE(active.Ratings);
    EXPECT_TRUE(active.Short);
}

// One case of the matching table: criteria as heading, style and value triples, the Blank OK flag,
// the tolerance percent and the designators expected, in the order the run lists them.
struct TMatchCase {
    const char* Name;
    std::vector<std::array<const char*, 3>> Where;
    bool Blanks;
    double Tolerance;
    std::vector<std::string> Expected;
};

TEST_P(MatchPack, TableOfMatchingCases)
{
    // Every designator that has a ratings row, in result order; with Blank OK, a criterion whose
    // heading is blank everywhere lists exactly these.
    const std::vector<std::string> everyRated = {"A299", "A300", "A301", "ABLANK", "ATWO", "P0",  "P100", "P101",
                                                 "P110", "P111", "P89",  "P90",    "P99",  "V63"};
    const TMatchCase cases[] = {
        {"less is strict", {{"VaMax", "<", "300"}}, false, 10, {"A299", "ATWO"}},
        {"greater is strict", {{"VaMax", ">", "300"}}, false, 10, {"A301", "ATWO"}},
        {"equal", {{"VaMax", "=", "300"}}, false, 10, {"A300"}},
        {"a blank fails without Blank OK", {{"Vh", ">", "0"}}, false, 10, {"A299", "A300", "ABLANK", "V63"}},
        {"a blank passes over with Blank OK", {{"Vh", ">", "1000"}}, true, 10,
         {"A301", "ATWO", "P0", "P100", "P101", "P110", "P111", "P89", "P90", "P99"}},
        {"Blank OK never lists a tube without a rating row", {{"Cga", "=", "1"}}, true, 10, everyRated},
        {"a unit after the number", {{"Vh", "=", "6.3"}}, false, 10, {"A300"}},
        {"a typed comma is a thousands separator", {{"Vh", "=", "6,3"}}, false, 10, {"V63"}},
        {"a typed text that is no number is 0", {{"PaMax", "=", "n/a"}}, false, 10, {"P0"}},
        {"about, 10 percent", {{"PaMax", "~", "100"}}, false, 10, {"P100", "P101", "P110", "P90", "P99"}},
        {"about, 1 percent", {{"PaMax", "~", "100"}}, false, 1, {"P100", "P101", "P99"}},
        {"two criteria of one source on one row", {{"Vh", ">", "1"}, {"VaMax", "<", "300"}}, false, 10, {"A299"}},
        {"Mu on the computed column", {{"Mu", ">", "20"}}, false, 10, {"A300", "C1"}},
        {"Mu equal to its text", {{"Mu", "=", "16.94"}}, false, 10, {"C4"}},
        {"a blank Mu fails", {{"Mu", "<", "1000"}}, false, 10, {"A300", "C1", "C4"}},
        {"a blank Mu passes with Blank OK", {{"Mu", "<", "1000"}}, true, 10, {"A300", "ANONE", "C1", "C2", "C3", "C4"}},
        {"both sources", {{"VaMax", "=", "300"}, {"Ra", ">", "0"}}, false, 10, {"A300"}},
        {"both sources, the second fails", {{"VaMax", "<", "1000"}, {"S", ">", "0"}}, false, 10, {"A300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixedQuery q;
        for (const auto& w : c.Where)
            q.Where(w[0], w[1], w[2]);
        q.Blanks = c.Blanks;
        q.TolerancePercent = c.Tolerance;
        // Run builds a new search for every case, so cases cannot affect one another.
        const auto outcome = Run(q);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(outcome.Designators(), c.Expected);
    }
}

// ATWO has two rating rows; the listed cells are those of the first row that passes, which is its
// second row (VaMax 250) for "<300" and its first for ">300".
TEST_P(MatchPack, TheFirstMatchingRowIsShown)
{
    // Notes sits nine columns after VaMax; the assertion pins that offset so a change in the
    // pack's headings fails here and not in the checks below.
    const int notes = Column("VaMax") + 9; // the rating "Notes"
    ASSERT_EQ(TParamSearch(*Db).Columns()[std::size_t(notes)], "Notes");
    TFixedQuery less;
    less.Where("VaMax", "<", "300");
    auto outcome = Run(less);
    ASSERT_EQ(outcome.Rows.size(), 2u);
    EXPECT_EQ(outcome.Rows[1].Cells[1], "ATWO");
    EXPECT_EQ(outcome.Rows[1].Cells[std::size_t(Column("VaMax"))], "250");
    EXPECT_EQ(outcome.Rows[1].Cells[std::size_t(notes)], "second row");

    TFixedQuery more;
    more.Where("VaMax", ">", "300");
    outcome = Run(more);
    ASSERT_EQ(outcome.Rows.size(), 2u);
    EXPECT_EQ(outcome.Rows[1].Cells[std::size_t(notes)], "first row");
}

TEST_P(MatchPack, CellsOfASourceNotTestedStayBlank)
{
    TFixedQuery q;
    q.Where("VaMax", "=", "300");
    const auto outcome = Run(q);
    ASSERT_EQ(outcome.Rows.size(), 1u);
    const auto& cells = outcome.Rows[0].Cells;
    TParamSearch search(*Db);
    // This pack gives 35 columns: 0 blank, 1 the designator, 2 the kind description, 3 the basing,
    // 4 the pinout name, and the ratings from 5 on.
    ASSERT_EQ(cells.size(), 35u);
    EXPECT_EQ(cells[0], "");
    EXPECT_EQ(cells[1], "A300");
    EXPECT_EQ(cells[2], "Double triode");
    EXPECT_EQ(cells[3], "B9A");
    EXPECT_EQ(cells[4], "9A");
    EXPECT_EQ(cells[5], "6.3V");
    // Only ratings were tested, so every short-data column from ShortColumn through MuColumn stays
    // blank.
    for (int c = search.ShortColumn(); c <= search.MuColumn(); ++c)
        EXPECT_EQ(cells[std::size_t(c)], "") << c;

    TFixedQuery mu;
    mu.Where("Mu", ">", "20");
    const auto withMu = Run(mu);
    ASSERT_EQ(withMu.Designators(), (std::vector<std::string>{"A300", "C1"}));
    // With only a Mu criterion, the short-data and Mu cells are filled while the rating cells stay
    // blank.
    EXPECT_EQ(withMu.Rows[0].Cells[5], ""); // ratings untested
    EXPECT_EQ(withMu.Rows[0].Cells[std::size_t(search.MuColumn())], "100");
    EXPECT_EQ(withMu.Rows[1].Cells[std::size_t(search.MuColumn())], "25");
    EXPECT_EQ(withMu.Rows[1].Cells[std::size_t(Column("Ra"))], "10000");
}

TEST_P(MatchPack, PinoutChoices)
{
    struct TCase {
        TPinoutChoice Choice;
        std::string Text;
        std::vector<std::string> Expected;
    };
    // Basing compares with the basing text and Pinout with the pinout name, both exactly and
    // case-sensitively; with no criterion, only columns 1 to 4 are filled.
    const TCase cases[] = {
        {TPinoutChoice::Basing, "B9A", {"A299", "A300", "ABLANK", "V63"}},
        {TPinoutChoice::Basing, "Octal", {"A301", "ATWO"}},
        {TPinoutChoice::Basing, "octal", {}}, // exact, case-sensitive
        {TPinoutChoice::Pinout, "9A", {"A299", "A300", "V63"}},
        {TPinoutChoice::Pinout, "9AJ", {"ABLANK"}},
        {TPinoutChoice::Pinout, "9a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFixedQuery q;
        q.Pinout = c.Choice;
        (c.Choice == TPinoutChoice::Basing ? q.Basing : q.PinoutName) = c.Text;
        const auto outcome = Run(q);
        EXPECT_EQ(outcome.Designators(), c.Expected);
        for (const auto& row : outcome.Rows)
            for (std::size_t col = 5; col < row.Cells.size(); ++col)
                EXPECT_EQ(row.Cells[col], "") << col; // only columns 1 to 4
    }
    // With a criterion the choice narrows the result.
    TFixedQuery q;
    q.Pinout = TPinoutChoice::Basing;
    q.Basing = "B9A";
    q.Where("VaMax", "<", "300");
    EXPECT_EQ(Run(q).Designators(), std::vector<std::string>{"A299"});
}

TEST_P(MatchPack, KindsOfTube)
{
    struct TCase {
        const char* Kind;
        TPinoutChoice Choice;
        const char* Base;
        std::vector<std::array<const char*, 3>> Where;
        std::vector<std::string> Expected;
        std::string Error = {};
    };
    // "triode", "double-triode" and "Double triode" all give the same tubes, and "triode" does not
    // take in the triode pentode; an unknown kind ends the run with an error and no rows.
    const TCase cases[] = {
        // 9A is described as a double triode, 9AJ as a triode pentode; the
        // rest have no pinout the kind can be read from.
        {"triode", TPinoutChoice::DontCare, "", {}, {"A299", "A300", "V63"}},
        {"double-triode", TPinoutChoice::DontCare, "", {}, {"A299", "A300", "V63"}},
        {"Double triode", TPinoutChoice::DontCare, "", {}, {"A299", "A300", "V63"}},
        {"triple-triode", TPinoutChoice::DontCare, "", {}, {}},
        {"triode-pentode", TPinoutChoice::DontCare, "", {}, {"ABLANK"}},
        {"pentode", TPinoutChoice::DontCare, "", {}, {}},
        {"triode", TPinoutChoice::Basing, "Octal", {}, {}},
        {"triode", TPinoutChoice::Basing, "B9A", {{"VaMax", "<", "300"}}, {"A299"}},
        {"triode", TPinoutChoice::DontCare, "", {{"Vh", ">", "1"}}, {"A299", "A300", "V63"}},
        {"", TPinoutChoice::DontCare, "", {{"Vh", ">", "1"}}, {"A299", "A300", "ABLANK", "V63"}},
        {"valve", TPinoutChoice::DontCare, "", {}, {}, "There is no kind of tube \"valve\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Base);
        TFixedQuery q;
        q.Kind = c.Kind;
        q.Pinout = c.Choice;
        q.Basing = c.Base;
        for (const auto& [heading, style, value] : c.Where)
            q.Where(heading, style, value);
        const auto outcome = Run(q);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Designators(), c.Expected);
    }
}

TEST_P(MatchPack, ApproximatelyZeroEndsTheRunKeepingEarlierRows)
{
    // A299, first in table order, has a Vh: the very first test fails.
    TFixedQuery q;
    // The error is raised from inside the run, so the outcome shows how far the scan got before
    // it.
    q.Where("Vh", "~", "0");
    auto outcome = Run(q);
    EXPECT_EQ(outcome.Error, "Floating point division by zero");
    EXPECT_TRUE(outcome.Rows.empty());

    // P0 is the first tube with a PaMax; the tubes before it have blank
    // PaMax cells, listed under Blank OK.
    TFixedQuery zero;
    // A typed comma is read as a thousands separator, so "0,0" is 0; the blank-PaMax tubes pass
    // under Blank OK before P0 reaches the zero test and ends the run.
    zero.Where("PaMax", "~", "0,0");
    zero.Blanks = true;
    outcome = Run(zero);
    EXPECT_EQ(outcome.Error, "Invalid floating point operation");
    EXPECT_EQ(outcome.Designators(), (std::vector<std::string>{"A299", "A300", "A301", "ABLANK", "ATWO"}));
}

// Every MatchPack test runs once per scan, and both instances must give the same results.
INSTANTIATE_TEST_SUITE_P(BothScans, MatchPack, ::testing::Values(TScan::Plain, TScan::Indexed), ScanName);

// ---- Packs whose headings lack what a criterion expects ------------------

class Headings : public ::testing::TestWithParam<TScan> {};

TEST_P(Headings, MissingColumnsAreErrorsWhenTheyAreNeeded)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> RatingHeadings, ShortHeadings;
        std::array<const char*, 3> Where;
        std::string Error;
    };
    // Whenever a short-data criterion is active, both Ra and S must be found, in any case; a
    // criterion's own heading is needed only when it is active, and short-data headings are
    // matched case-sensitively.
    const TCase cases[] = {
        {"no Ra", {"Vh"}, {"Class", "S"}, {"S", ">", "0"}, "Column Ra not found"},
        {"no S", {"Vh"}, {"Ra", "Class"}, {"Ra", ">", "0"}, "Column S not found"},
        {"Ra and S found without regard to case", {"Vh"}, {"ra", "s"}, {"Mu", ">", "0"}, ""},
        {"no heading for an active criterion", {"Vh", "Ih"}, {"Ra", "S"}, {"Cga", ">", "0"}, "Heading \"Cga\" not found"},
        {"no heading, but not tested", {"Vh", "Ih"}, {"Ra", "S"}, {"Vh", ">", "0"}, ""},
        {"a short-data criterion is found case-sensitively", {"Vh"}, {"ra", "S"}, {"Ra", ">", "0"},
         "Heading \"Ra\" not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        packwriter::TPackSource s;
        // X1 has only a ratings row and X2 only a short-data row, so a criterion on either source
        // can list at most one tube.
        s.Basings = {{"9A", "B9A", "", {}}};
        s.Designators = {{"X1", 0}, {"X2", 0}};
        s.RatingHeadings = c.RatingHeadings;
        s.ShortHeadings = c.ShortHeadings;
        s.Ratings = {{"X1", {"6.3"}}};
        s.ShortData = {{"X2", {"1000", "2"}}};
        const auto db = fixtures::Load(packwriter::WritePack(s));
        TParamSearch search(*db);
        TFixedQuery q;
        q.Where(c.Where[0], c.Where[1], c.Where[2]);
        const auto outcome = RunQuery(search, q, GetParam());
        EXPECT_EQ(outcome.Error, c.Error);
        // A run that succeeds lists exactly one tube: X1 for a ratings criterion or X2 for a
        // short-data or Mu criterion.
        if (c.Error.empty()) {
            EXPECT_EQ(outcome.Rows.size(), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothScans, Headings, ::testing::Values(TScan::Plain, TScan::Indexed), ScanName);

// ---- The run's pace: events, progress, Stop, changes on the way ------------

class Numbered : public ::testing::TestWithParam<TScan> {
protected:
    // 600 designators named D0000 to D0599, each with VaMax equal to its number, as the expected
    // lists below rely on.
    static void SetUpTestSuite() { Db = fixtures::Load(packwriter::WritePack(NumberedSource(600))).release(); }
    static void TearDownTestSuite()
    {
        delete Db;
        Db = nullptr;
    }
    static datapack::TDatabase* Db;
};
datapack::TDatabase* Numbered::Db = nullptr;

TEST_P(Numbered, EventsEveryHundredthAndProgressEvery250th)
{
    TParamSearch search(*Db);
    TFixedQuery q;
    q.Where("VaMax", ">", "-1");
    const auto outcome = RunQuery(search, q, GetParam());
    EXPECT_EQ(outcome.Rows.size(), 600u);
    // ProcessEvents runs after designators 0, 100, ..., 500 and SetProgress at 0, 250 and 500,
    // with the same pace for both scans.
    EXPECT_EQ(outcome.EventRounds, 6); // 0, 100, ... 500
    EXPECT_EQ(outcome.Progress, (std::vector<std::int32_t>{0, 250, 500}));
}

TEST_P(Numbered, StopKeepsTheRowsFoundSoFar)
{
    TParamSearch search(*Db);
    TFixedQuery q;
    q.Where("VaMax", ">", "-1");
    // Stop pressed while events run after designator 200.
    const auto outcome = RunQuery(search, q, GetParam(), [&](int round) {
        // Rounds start at 1, so round 3 follows designator 200.
        if (round == 3)
            search.StopSearch = true;
    });
    EXPECT_EQ(outcome.Error, "");
    // Designator 200's row is already listed when Stop is set; the run then ends before designator
    // 201 without an error.
    EXPECT_EQ(outcome.Rows.size(), 201u);
    EXPECT_EQ(outcome.Rows.back().Cells[1], "D0200");

    // The next run starts afresh.
    EXPECT_EQ(RunQuery(search, q, GetParam()).Rows.size(), 600u);
}

TEST_P(Numbered, AChangeWhileEventsRunAppliesFromTheNextDesignator)
{
    TParamSearch search(*Db);
    TFixedQuery q;
    q.Where("VaMax", "<", "50");
    const auto outcome = RunQuery(search, q, GetParam(), [&](int round) {
        if (round == 2) { // after designator 100
            q.Where("VaMax", ">", "549");
            // Criteria are read again for each designator, while the tolerance is read only when
            // the run starts.
            q.TolerancePercent = 99; // read once at the start: no effect
        }
    });
    // D0000 to D0049 pass the first criterion and D0550 to D0599 the second; designators 100 to
    // 549 pass neither.
    std::vector<std::string> expected;
    char name[16];
    for (int i = 0; i < 50; ++i) {
        std::snprintf(name, sizeof name, "D%04d", i);
        expected.push_back(name);
    }
    for (int i = 550; i < 600; ++i) {
        std::snprintf(name, sizeof name, "D%04d", i);
        expected.push_back(name);
    }
    EXPECT_EQ(outcome.Designators(), expected);
}

TEST_P(Numbered, ASourceNotActiveAtTheStartStaysIgnored)
{
    TParamSearch search(*Db);
    TFixedQuery q;
    q.Pinout = TPinoutChoice::Basing;
    q.Basing = "B9A";
    const auto outcome = RunQuery(search, q, GetParam(), [&](int round) {
        if (round == 1)
            q.Where("VaMax", "<", "10"); // ratings were not active at the start
    });
    EXPECT_EQ(outcome.Rows.size(), 600u);
}

INSTANTIATE_TEST_SUITE_P(BothScans, Numbered, ::testing::Values(TScan::Plain, TScan::Indexed), ScanName);

// The indexed run evaluates stretches ahead and stops a stretch before a
// designator whose evaluation fails; the rows, calls and error must still be
// those of the plain scan.
TEST(IndexedScan, ADamagedRowOrDesignatorFailsWhereThePlainScanFails)
{
    struct TCase {
        const char* Name;
        int DamagedRating;     // rating row given a value index past the data strings, or -1
        int DamagedDesignator; // designator given a basing past the records, or -1
        const char* Style;
        const char* Value;
    };
    const TCase cases[] = {
        {"a rating row in the middle", 377, -1, ">", "-1"},
        {"a rating row whose values fail", 377, -1, "<", "300"},
        {"a designator's basing", -1, 451, ">", "-1"},
        {"a designator not listed", -1, 451, "<", "100"},
        {"the first designator", -1, 0, ">", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto db = fixtures::Load(packwriter::WritePack(NumberedSource(600)));
        if (c.DamagedRating >= 0)
            db->Ratings().Rows[std::size_t(c.DamagedRating)][1] = db->DataStrings.Count + 5;
        if (c.DamagedDesignator >= 0)
            db->Designators().Items[std::size_t(c.DamagedDesignator)].Basing = std::uint16_t(db->Basings().Count + 3);
        TParamSearch search(*db);
        TFixedQuery q;
        q.Where("VaMax", c.Style, c.Value);
        // Both scans use one search and one damaged pack; they must agree on the error, rows,
        // progress and event rounds.
        const auto plain = RunQuery(search, q, TScan::Plain);
        const auto indexed = RunQuery(search, q, TScan::Indexed);
        EXPECT_NE(plain.Error, "");
        EXPECT_EQ(indexed.Error, plain.Error);
        EXPECT_TRUE(indexed.Rows == plain.Rows);
        EXPECT_EQ(indexed.Progress, plain.Progress);
        EXPECT_EQ(indexed.EventRounds, plain.EventRounds);
    }
}

// ---- The indexed scan against the plain one on a full-size pack -----------

TEST(IndexedScan, AgreesWithThePlainScanOnASyntheticPack)
{
    const auto db = fixtures::Load(packwriter::WritePack(packwriter::SynthesizeSource(1)));
    TParamSearch search(*db);
    // A fixed seed makes the 40 rounds the same on every run.
    std::mt19937 random(12345);
    const char* styles[] = {"=", "~", "<", ">"};
    const char* values[] = {"0", "6.3", "12.6", "100", "300", "2.5", "250", "1,000", "50", "n/a", "0.5", "20"};
    const auto& bases = db->Basings().BaseTypes.Lines;
    int withRows = 0, withErrors = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TFixedQuery q;
        const int criteria = 1 + int(random() % 3);
        for (int k = 0; k < criteria; ++k) {
            // A heading may be drawn twice, in which case the later draw overwrites the earlier.
            const int parm = int(random() % QueryParmCount);
            q.Style[std::size_t(parm)] = styles[random() % 4];
            q.Value[std::size_t(parm)] = values[random() % std::size(values)];
        }
        q.Blanks = random() % 3 == 0;
        static const double tolerances[] = {1, 2, 5, 10, 20, 50};
        q.TolerancePercent = tolerances[random() % 6];
        // A quarter of the rounds choose a basing, and a fifth of the others a pinout name.
        if (random() % 4 == 0) {
            q.Pinout = TPinoutChoice::Basing;
            q.Basing = bases[random() % bases.size()];
        } else if (random() % 5 == 0) {
            q.Pinout = TPinoutChoice::Pinout;
            q.PinoutName = db->Basings().Name(std::int32_t(random() % std::uint32_t(db->Basings().Count)));
        }
        static const char* kinds[] = {"triode", "pentode", "double-triode", "rectifier", "tetrode"};
        if (random() % 3 == 0)
            q.Kind = kinds[random() % std::size(kinds)];
        // Half the rounds change a criterion half-way through.
        const bool change = round % 2 == 1;
        // changeAt runs from 1 to 160; when it exceeds the rounds the run reaches, no change
        // happens.
        const int changeAt = 1 + int(random() % 160);
        const int changed = int(random() % QueryParmCount);
        auto onEvents = [&](int r) {
            if (change && r == changeAt) {
                q.Style[std::size_t(changed)] = ">";
                q.Value[std::size_t(changed)] = "1";
            }
        };
        // onEvents edits q by reference during the plain run, so q is restored before the indexed
        // run to give both scans the same start and the same mid-run change.
        const TFixedQuery start = q;
        const auto plain = RunQuery(search, q, TScan::Plain, onEvents);
        q = start;
        const auto indexed = RunQuery(search, q, TScan::Indexed, onEvents);
        EXPECT_EQ(indexed.Error, plain.Error);
        EXPECT_EQ(indexed.Rows.size(), plain.Rows.size());
        EXPECT_TRUE(indexed.Rows == plain.Rows);
        EXPECT_EQ(indexed.EventRounds, plain.EventRounds);
        withRows += !plain.Rows.empty();
        withErrors += !plain.Error.empty();
    }
    // The rounds must exercise both outcomes to mean anything.
    EXPECT_GT(withRows, 10);
    EXPECT_GT(withErrors, 0);
}
