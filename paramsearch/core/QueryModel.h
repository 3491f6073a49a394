// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parametric query model, free of widgets.
//
// Criteria (13 fixed entries, read through TQueryControls while a run goes
// on) -> for each designator in table order: the pinout choice, then the
// first rating row and the first short-data row whose cells pass every
// active criterion of their source -> one TQueryResult per accepted
// designator, handed to a TRunObserver.
//
// Two ways to run the same scan: Plain walks every rating and short-data
// row per designator and fills the cells of each row it tests, as a first
// version would; Indexed (the default) goes straight to each designator's
// own rows, tests numbers parsed once per database a stretch of rows at a
// time, and copies the result cells from texts expanded once. Both give the
// same rows, the same cells, the same observer calls and the same errors at
// the same designator.

#include "datapack/Database.h"
#include "tubeview/core/TubeKind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace paramsearch {

// A failure that ends a run; the window shows the message as it stands.
class EQueryError : public std::runtime_error {
public:
    explicit EQueryError(const std::string& message) : std::runtime_error(message) {}
};

// The table a criterion tests.
enum class TSource : std::uint8_t { Ratings = 0, ShortData = 1 };

struct TQueryParm {
    const char* Label;   // in the window: "Va max"
    const char* Name;    // the controls' stem: comVaMaxStyle, edtVaMax
    TSource Source;
    const char* Heading; // the result column tested: "VaMax"
};

inline constexpr int QueryParmCount = 13;
// In the order in which the criteria are tested.
extern const std::array<TQueryParm, QueryParmCount> QueryParms;

// The index of a criterion by its heading, or -1.
int QueryParmIndex(const std::string& heading);

// Result columns: Match, Designator, Type, Basing, Pinout, the rating
// headings, the short-data headings, Mu. A rating row holds at most 14
// values and a short-data row 20, so 5 + 14 + 20 + 1 cells always suffice.
inline constexpr int MaxCells = 40;
inline constexpr int FirstRatingColumn = 5;

struct TQueryResult {
    double Match = 1.0;
    std::array<std::string, MaxCells> Cells;

    void Reset();
};

enum class TPinoutChoice { DontCare, Basing, Pinout };

inline constexpr const char* NoFiltersWarning = "You did not specify any filters before pressing \"Find\"";

// What a run reads from whoever holds the criteria (the window's controls,
// the tool's command line, a test). Everything but the tolerance is read
// again while the run goes on, so a change made while pending events run
// applies from the next designator.
class TQueryControls {
public:
    virtual ~TQueryControls() = default;
    // The style list's text: "", "=", "~", "<" or ">"; empty = inactive.
    virtual std::string StyleText(int parm) const = 0;
    // The value as typed; read with ParseValue.
    virtual std::string ValueText(int parm) const = 0;
    virtual bool BlanksOK() const = 0;
    virtual TPinoutChoice PinoutChoice() const = 0;
    virtual std::string BasingText() const = 0; // a base type name
    virtual std::string PinoutText() const = 0; // a basing name
    // A kind of tube (tubeview::TubeKinds, its key or text); empty: any kind.
    virtual std::string KindText() const { return {}; }
    // In percent; read once when a run starts.
    virtual double Tolerance() const = 0;
};

// Plain values, for the tool, the tests and the benchmarks.
struct TFixedQuery : TQueryControls {
    std::array<std::string, QueryParmCount> Style{};
    std::array<std::string, QueryParmCount> Value{};
    bool Blanks = false;
    TPinoutChoice Pinout = TPinoutChoice::DontCare;
    std::string Basing, PinoutName;
    std::string Kind;
    double TolerancePercent = 10;

    // Sets the criterion with that heading; throws std::invalid_argument
    // for a heading that names none.
    TFixedQuery& Where(const std::string& heading, const std::string& style, const std::string& value);

    std::string StyleText(int parm) const override { return Style[std::size_t(parm)]; }
    std::string ValueText(int parm) const override { return Value[std::size_t(parm)]; }
    bool BlanksOK() const override { return Blanks; }
    TPinoutChoice PinoutChoice() const override { return Pinout; }
    std::string BasingText() const override { return Basing; }
    std::string PinoutText() const override { return PinoutName; }
    std::string KindText() const override { return Kind; }
    double Tolerance() const override { return TolerancePercent; }
};

// What a run tells whoever started it.
class TRunObserver {
public:
    virtual ~TRunObserver() = default;
    // Once, before the first designator: the window lets pending events
    // run (so Stop can already be pressed) and empties its list.
    virtual void Started(std::int32_t designatorCount) { (void)designatorCount; }
    // An accepted designator; the cells are valid for the call only.
    virtual void AddResult(const TQueryResult& result) = 0;
    // After designators 0, 100, 200, ...: pending events may run now.
    virtual void ProcessEvents() {}
    // At designators 0, 250, 500, ...
    virtual void SetProgress(std::int32_t position) { (void)position; }
};

enum class TScan { Indexed, Plain };

struct TActiveSources {
    bool Ratings = false;
    bool Short = false;
};

struct TQueryIndex;

class TParamSearch {
public:
    // The tables must be loaded; they never change afterwards.
    explicit TParamSearch(const datapack::TDatabase& db);
    ~TParamSearch();
    TParamSearch(const TParamSearch&) = delete;
    TParamSearch& operator=(const TParamSearch&) = delete;

    // The captions of the result columns, 5 + R + S + 1 of them.
    const std::vector<std::string>& Columns() const { return ColumnCaptions; }
    int ShortColumn() const { return FirstShortColumn; } // 5 + R
    int MuColumn() const { return MuCell; }              // 5 + R + S

    static TActiveSources ActiveSources(const TQueryControls& controls);
    // The kind the controls ask for; Unknown for any kind. Throws
    // EQueryError for a name that is no kind.
    static tubeview::TTubeKind WantedKind(const TQueryControls& controls);
    // No active criterion, no pinout choice and any kind: the run must not start.
    static bool NoFilters(const TQueryControls& controls);

    // The scan's steps over one result.
    void FillDesignatorCells(std::int32_t designator, TQueryResult& result) const;
    void FillRatingCells(std::int32_t row, TQueryResult& result) const;
    void FillShortCells(std::int32_t row, TQueryResult& result) const;
    bool MatchRatings(const TQueryResult& result, const TQueryControls& controls, double tolerance) const;
    bool MatchShort(const TQueryResult& result, const TQueryControls& controls, double tolerance) const;

    // The run. Clears StopSearch first and tests it before each
    // designator. An error ends the run with the rows found so far
    // already handed over.
    void Run(const TQueryControls& controls, TRunObserver& observer, TScan scan = TScan::Indexed);

    // Builds what the indexed run reads (it is built on the first run
    // otherwise); for benchmarks that time runs alone.
    void Prepare() const;

    bool StopSearch = false;

private:
    bool MatchSource(TSource source, const TQueryResult& result, const TQueryControls& controls,
                     double tolerance) const;
    void RunPlain(const TQueryControls& controls, TRunObserver& observer, TActiveSources active, double tolerance);
    void RunIndexed(const TQueryControls& controls, TRunObserver& observer, TActiveSources active,
                    double tolerance);
    std::string DataText(std::int32_t index) const;
    // The kind of every designator, worked out when a run first asks for one.
    const std::vector<tubeview::TTubeKind>& Kinds() const;
    mutable std::vector<tubeview::TTubeKind> KindsOf;
    mutable bool KindsMade = false;
    // The numbers a criterion tests, one per position of its source's row
    // lists; made on first use, after Prepare.
    const std::vector<double>& CriterionValues(int parm) const;

    const datapack::TDatabase& Db;
    std::vector<std::string> ColumnCaptions;
    int FirstShortColumn = 0;
    int MuCell = 0;
    mutable std::unique_ptr<TQueryIndex> Index;
};

// The tests of one criterion: v is the cell's number, e the typed one.
// "~" passes when |(v / e - 1) x 100|, worked out in extended precision and
// then rounded to a double, is at most the tolerance; e = 0 is an error.
bool Passes(char style, double v, double e, double tolerance);
double Deviation(double v, double e);
// The numbers v that "~" e passes form one interval, [lowest, highest]
// (empty when lowest > highest); false for an e of 0 or not finite, where
// the interval is not worked out.
bool ApproxBounds(double e, double tolerance, double& lowest, double& highest);

} // namespace paramsearch
