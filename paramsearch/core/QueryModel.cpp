// SPDX-License-Identifier: GPL-3.0-or-later
#include "QueryModel.h"

#include "datapack/PackError.h"
#include "datapack/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace paramsearch {

using datapack::ParseValue;

const std::array<TQueryParm, QueryParmCount> QueryParms = {{
    {"Vh", "Vh", TSource::Ratings, "Vh"},
    {"Ih", "Ih", TSource::Ratings, "Ih"},
    {"Va max", "VaMax", TSource::Ratings, "VaMax"},
    {"Vg2 max", "Vg2Max", TSource::Ratings, "Vg2Max"},
    {"Pa max", "PaMax", TSource::Ratings, "PaMax"},
    {"Pg2 max", "Pg2Max", TSource::Ratings, "Pg2Max"},
    {"Ik max", "IkMax", TSource::Ratings, "IkMax"},
    {"Cgk", "Cgk", TSource::Ratings, "Cgk"},
    {"Cak", "Cak", TSource::Ratings, "Cak"},
    {"Cga", "Cga", TSource::Ratings, "Cga"},
    {"Ra", "Ra", TSource::ShortData, "Ra"},
    {"S", "S", TSource::ShortData, "S"},
    {"Mu", "Mu", TSource::ShortData, "Mu"},
}};

int QueryParmIndex(const std::string& heading)
{
    for (int i = 0; i < QueryParmCount; ++i)
        if (heading == QueryParms[std::size_t(i)].Heading)
            return i;
    return -1;
}

void TQueryResult::Reset()
{
    Match = 1.0;
    for (auto& cell : Cells)
        cell.clear();
}

TFixedQuery& TFixedQuery::Where(const std::string& heading, const std::string& style, const std::string& value)
{
    const int i = QueryParmIndex(heading);
    if (i < 0)
        throw std::invalid_argument("no criterion has the heading \"" + heading + "\"");
    Style[std::size_t(i)] = style;
    Value[std::size_t(i)] = value;
    return *this;
}

double Deviation(double v, double e)
{
    // The FPU would raise these for x / 0 and 0 / 0; a result of inf or NaN
    // would quietly pass or fail every row instead.
    if (e == 0)
        throw EQueryError(v == 0 ? "Invalid floating point operation" : "Floating point division by zero");
    const long double deviation = (static_cast<long double>(v) / static_cast<long double>(e) - 1.0L) * 100.0L;
    return static_cast<double>(std::fabs(deviation));
}

bool Passes(char style, double v, double e, double tolerance)
{
    switch (style) {
    case '<':
        return v < e;
    case '=':
        return v == e;
    case '>':
        return v > e;
    case '~':
        return Deviation(v, e) <= tolerance;
    default:
        throw EQueryError(std::string("Unknown match style \"") + style + "\"");
    }
}

namespace {

// The first heading equal to name without regard to ASCII case, or -1.
std::string HeadingNotFound(const std::string& heading)
{
    return "Heading \"" + heading + "\" not found";
}

} // namespace

// ---- The columns and the scan's steps ------------------------------------

TParamSearch::TParamSearch(const datapack::TDatabase& db) : Db(db)
{
    ColumnCaptions = {"Match", "Designator", "Type", "Basing", "Pinout"};
    for (const auto& h : db.Ratings().Headings)
        ColumnCaptions.push_back(h);
    FirstShortColumn = int(ColumnCaptions.size());
    for (const auto& h : db.ShortData().Headings)
        ColumnCaptions.push_back(h);
    MuCell = int(ColumnCaptions.size());
    ColumnCaptions.push_back("Mu");
}

TParamSearch::~TParamSearch() = default;

std::string TParamSearch::DataText(std::int32_t index) const
{
    return index <= 0 ? std::string() : Db.DataStrings.ExpandString(index);
}

TActiveSources TParamSearch::ActiveSources(const TQueryControls& controls)
{
    TActiveSources active;
    for (int i = 0; i < QueryParmCount; ++i) {
        if (controls.StyleText(i).empty())
            continue;
        if (QueryParms[std::size_t(i)].Source == TSource::Ratings)
            active.Ratings = true;
        else
            active.Short = true;
    }
    return active;
}

bool TParamSearch::NoFilters(const TQueryControls& controls)
{
    const auto active = ActiveSources(controls);
    return !active.Ratings && !active.Short && controls.PinoutChoice() == TPinoutChoice::DontCare;
}

void TParamSearch::FillDesignatorCells(std::int32_t d, TQueryResult& result) const
{
    const auto& des = Db.Designators();
    result.Cells[1] = des.DesignatorText(d);
    result.Cells[2] = des.BasingDescription(d);
    result.Cells[3] = des.BaseName(d);
    result.Cells[4] = des.BasingName(d);
}

void TParamSearch::FillRatingCells(std::int32_t row, TQueryResult& result) const
{
    const auto& ratings = Db.Ratings();
    const auto& cells = ratings.Rows[std::size_t(row)];
    for (int h = 0; h < ratings.HeadingCount(); ++h)
        result.Cells[std::size_t(FirstRatingColumn + h)] = DataText(cells[std::size_t(h + 1)]);
}

void TParamSearch::FillShortCells(std::int32_t row, TQueryResult& result) const
{
    const auto& shortData = Db.ShortData();
    const auto& cells = shortData.Rows[std::size_t(row)];
    for (int h = 0; h < shortData.HeadingCount(); ++h)
        result.Cells[std::size_t(FirstShortColumn + h)] = DataText(cells[std::size_t(h + 1)]);
    const int ra = datapack::FindHeading(shortData.Headings, "Ra");
    if (ra < 0)
        throw EQueryError("Column Ra not found");
    const int s = datapack::FindHeading(shortData.Headings, "S");
    if (s < 0)
        throw EQueryError("Column S not found");
    // Mu reads "." whatever the locale, like every data text, so that a Mu
    // criterion and the numeric sort read it back unchanged.
    result.Cells[std::size_t(MuCell)] =
        datapack::MuText(DataText(cells[std::size_t(ra + 1)]), DataText(cells[std::size_t(s + 1)]));
}

bool TParamSearch::MatchSource(TSource source, const TQueryResult& result, const TQueryControls& controls,
                               double tolerance) const
{
    const int first = source == TSource::Ratings ? FirstRatingColumn : FirstShortColumn;
    const int last = source == TSource::Ratings ? FirstShortColumn - 1 : int(ColumnCaptions.size()) - 1;
    for (int i = 0; i < QueryParmCount; ++i) {
        const auto& parm = QueryParms[std::size_t(i)];
        if (parm.Source != source)
            continue;
        const std::string style = controls.StyleText(i);
        if (style.empty())
            continue;
        int column = -1;
        for (int c = first; c <= last && column < 0; ++c)
            if (ColumnCaptions[std::size_t(c)] == parm.Heading)
                column = c;
        if (column < 0)
            throw EQueryError(HeadingNotFound(parm.Heading));
        const std::string& cell = result.Cells[std::size_t(column)];
        if (cell.empty()) {
            if (controls.BlanksOK())
                continue;
            return false;
        }
        if (!Passes(style[0], ParseValue(cell), ParseValue(controls.ValueText(i)), tolerance))
            return false;
    }
    return true;
}

bool TParamSearch::MatchRatings(const TQueryResult& result, const TQueryControls& controls, double tolerance) const
{
    return MatchSource(TSource::Ratings, result, controls, tolerance);
}

bool TParamSearch::MatchShort(const TQueryResult& result, const TQueryControls& controls, double tolerance) const
{
    return MatchSource(TSource::ShortData, result, controls, tolerance);
}

// ---- The run ---------------------------------------------------------------

void TParamSearch::Run(const TQueryControls& controls, TRunObserver& observer, TScan scan)
{
    const auto active = ActiveSources(controls);
    const double tolerance = controls.Tolerance();
    StopSearch = false;
    observer.Started(Db.Designators().Count);
    if (scan == TScan::Plain)
        RunPlain(controls, observer, active, tolerance);
    else
        RunIndexed(controls, observer, active, tolerance);
}

void TParamSearch::RunPlain(const TQueryControls& controls, TRunObserver& observer, TActiveSources active,
                            double tolerance)
{
    const auto& des = Db.Designators();
    const auto& ratings = Db.Ratings();
    const auto& shortData = Db.ShortData();
    TQueryResult result;
    for (std::int32_t d = 0; d < des.Count && !StopSearch; ++d) {
        result.Reset();
        FillDesignatorCells(d, result);
        const std::int32_t key = des.Items[std::size_t(d)].DesString;

        bool rejected = false;
        const auto choice = controls.PinoutChoice();
        if (choice == TPinoutChoice::Basing && controls.BasingText() != result.Cells[3])
            rejected = true;
        if (choice == TPinoutChoice::Pinout && controls.PinoutText() != result.Cells[4])
            rejected = true;

        if (active.Ratings && !rejected) {
            rejected = true;
            for (std::int32_t r = 0; r < ratings.Count; ++r)
                if (ratings.Rows[std::size_t(r)][0] == key) {
                    FillRatingCells(r, result);
                    if (MatchRatings(result, controls, tolerance)) {
                        rejected = false;
                        break;
                    }
                }
        }
        if (active.Short && !rejected) {
            rejected = true;
            for (std::int32_t r = 0; r < shortData.Count; ++r)
                if (shortData.Rows[std::size_t(r)][0] == key) {
                    FillShortCells(r, result);
                    if (MatchShort(result, controls, tolerance)) {
                        rejected = false;
                        break;
                    }
                }
        }
        if (!rejected)
            observer.AddResult(result);
        if (d % 100 == 0)
            observer.ProcessEvents();
        if (d % 250 == 0)
            observer.SetProgress(d);
    }
}

// ---- The indexed run -------------------------------------------------------
//
// Per database, once: each designator's rating and short-data rows (in
// table order), the number behind every cell a criterion can test (NaN for
// a blank cell), and where a row or designator would fail to expand. Per
// run: the criteria are read again after each ProcessEvents, the only
// moment at which the controls can change.

namespace {

constexpr double Blank = std::numeric_limits<double>::quiet_NaN();
constexpr double Unparsed = std::numeric_limits<double>::infinity();

// Row lists per designator: rows of designator d are Rows[Start[d] .. Start[d+1]).
struct TRowLists {
    std::vector<std::int32_t> Start;
    std::vector<std::int32_t> Rows;
};

template <typename TTable>
TRowLists ListRows(const datapack::TDes& des, const TTable& table)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> byKey; // key, row
    byKey.reserve(std::size_t(table.Count));
    for (std::int32_t r = 0; r < table.Count; ++r)
        byKey.emplace_back(table.Rows[std::size_t(r)][0], r);
    if (!std::is_sorted(byKey.begin(), byKey.end()))
        std::sort(byKey.begin(), byKey.end()); // keeps table order within a key
    TRowLists lists;
    lists.Start.reserve(std::size_t(des.Count) + 1);
    lists.Rows.reserve(byKey.size());
    // The designators' keys never fall (they are stored as steps up), so
    // the first pair of each key is found by walking on from the last one;
    // a key below the one before it is searched for.
    auto at = byKey.begin();
    std::int32_t previous = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t d = 0; d < des.Count; ++d) {
        lists.Start.push_back(std::int32_t(lists.Rows.size()));
        const std::int32_t key = des.Items[std::size_t(d)].DesString;
        if (key < previous)
            at = std::lower_bound(byKey.begin(), byKey.end(), std::make_pair(key, std::int32_t(-1)));
        else
            while (at != byKey.end() && at->first < key)
                ++at;
        previous = key;
        for (auto it = at; it != byKey.end() && it->first == key; ++it)
            lists.Rows.push_back(it->second);
    }
    lists.Start.push_back(std::int32_t(lists.Rows.size()));
    return lists;
}

} // namespace

struct TQueryIndex {
    TRowLists RatingRows, ShortRows;
    // Column of each criterion in the result, or -1 (a heading error when tested).
    std::array<int, QueryParmCount> Column{};
    // Per criterion, the number of each row of its source (NaN = blank),
    // made when a run first tests the criterion.
    std::array<std::vector<double>, QueryParmCount> Values;
    std::array<bool, QueryParmCount> HaveValues{};
    // The number of each data string, +inf until it is parsed.
    std::vector<double> Parsed;
    int RaColumn = -1, SColumn = -1;
    // Per row, the first value index that does not expand (0: none).
    std::vector<std::int32_t> RatingBad, ShortBad;
    bool RaMissing = false, SMissing = false;
    // Per designator: its basing record or -1, and whether its own cells
    // fail to expand.
    std::vector<std::int32_t> BasingOf;
    std::vector<std::uint8_t> DesignatorBad;
    // Per basing record: the texts of the Basing and Pinout columns.
    std::vector<std::string> BaseNames, BasingNames;
};

void TParamSearch::Prepare() const
{
    if (Index)
        return;
    auto index = std::make_unique<TQueryIndex>();
    auto& ix = *index;
    const auto& des = Db.Designators();
    const auto& basings = Db.Basings();
    const auto& ratings = Db.Ratings();
    const auto& shortData = Db.ShortData();
    const std::int32_t dataCount = Db.DataStrings.Count;

    ix.RatingRows = ListRows(des, ratings);
    ix.ShortRows = ListRows(des, shortData);

    // Texts of the basing records; a record whose texts do not expand makes
    // every designator on it fail, as filling its cells would.
    std::vector<std::uint8_t> basingBad(std::size_t(basings.Count), 0);
    ix.BaseNames.resize(std::size_t(basings.Count));
    ix.BasingNames.resize(std::size_t(basings.Count));
    for (std::int32_t b = 0; b < basings.Count; ++b) {
        try {
            ix.BaseNames[std::size_t(b)] = basings.BaseName(b);
            ix.BasingNames[std::size_t(b)] = basings.Name(b);
            basings.Description(b);
        } catch (const std::exception&) {
            basingBad[std::size_t(b)] = 1;
        }
    }
    ix.BasingOf.resize(std::size_t(des.Count));
    ix.DesignatorBad.resize(std::size_t(des.Count));
    const bool linked = des.Basing != nullptr;
    for (std::int32_t d = 0; d < des.Count; ++d) {
        const auto& item = des.Items[std::size_t(d)];
        const bool none = item.Basing == std::uint32_t(des.NoBasing);
        ix.BasingOf[std::size_t(d)] = none ? -1 : item.Basing;
        const bool textBad = item.DesString < 0 || item.DesString >= Db.DesignatorStrings.Count;
        const bool recordBad = !linked || (!none && (item.Basing >= basings.Count || basingBad[item.Basing]));
        ix.DesignatorBad[std::size_t(d)] = textBad || recordBad;
    }

    auto firstBad = [&](const auto& row, int headings) {
        for (int h = 0; h < headings; ++h) {
            const std::int32_t v = row[std::size_t(h + 1)];
            if (v > 0 && v >= dataCount)
                return v;
        }
        return std::int32_t(0);
    };
    ix.RatingBad.resize(std::size_t(ratings.Count));
    for (std::int32_t r = 0; r < ratings.Count; ++r)
        ix.RatingBad[std::size_t(r)] = firstBad(ratings.Rows[std::size_t(r)], ratings.HeadingCount());
    ix.ShortBad.resize(std::size_t(shortData.Count));
    for (std::int32_t r = 0; r < shortData.Count; ++r)
        ix.ShortBad[std::size_t(r)] = firstBad(shortData.Rows[std::size_t(r)], shortData.HeadingCount());

    ix.RaColumn = datapack::FindHeading(shortData.Headings, "Ra");
    ix.SColumn = datapack::FindHeading(shortData.Headings, "S");
    ix.RaMissing = ix.RaColumn < 0;
    ix.SMissing = ix.SColumn < 0;

    for (int i = 0; i < QueryParmCount; ++i) {
        const auto& parm = QueryParms[std::size_t(i)];
        const bool rating = parm.Source == TSource::Ratings;
        const int first = rating ? FirstRatingColumn : FirstShortColumn;
        const int last = rating ? FirstShortColumn - 1 : int(ColumnCaptions.size()) - 1;
        int column = -1;
        for (int c = first; c <= last && column < 0; ++c)
            if (ColumnCaptions[std::size_t(c)] == parm.Heading)
                column = c;
        ix.Column[std::size_t(i)] = column;
    }
    ix.Parsed.assign(std::size_t(std::max(dataCount, 0)), Unparsed);
    Index = std::move(index);
}

const std::vector<double>& TParamSearch::CriterionValues(int parm) const
{
    auto& ix = *Index;
    auto& values = ix.Values[std::size_t(parm)];
    if (ix.HaveValues[std::size_t(parm)])
        return values;
    const int column = ix.Column[std::size_t(parm)];
    const std::int32_t dataCount = Db.DataStrings.Count;
    // Many rows share a value text, so each data string is parsed once.
    auto number = [&](std::int32_t v) {
        if (v <= 0 || v >= dataCount)
            return Blank; // a bad index never gets this far: its row fails first
        double& n = ix.Parsed[std::size_t(v)];
        if (std::isinf(n))
            n = ParseValue(Db.DataStrings.ExpandString(v));
        return n;
    };
    const auto& ratings = Db.Ratings();
    const auto& shortData = Db.ShortData();
    if (column < 0) {
        values.clear(); // tested only to raise the heading error
    } else if (QueryParms[std::size_t(parm)].Source == TSource::Ratings) {
        values.resize(std::size_t(ratings.Count));
        const auto cell = std::size_t(column - FirstRatingColumn + 1);
        for (std::int32_t r = 0; r < ratings.Count; ++r)
            values[std::size_t(r)] = number(ratings.Rows[std::size_t(r)][cell]);
    } else if (column == MuCell) {
        // The number the Mu cell's text reads back as, as the plain scan
        // would read it.
        values.assign(std::size_t(shortData.Count), Blank);
        if (!ix.RaMissing && !ix.SMissing)
            for (std::int32_t r = 0; r < shortData.Count; ++r) {
                const auto& row = shortData.Rows[std::size_t(r)];
                const std::int32_t ra = row[std::size_t(ix.RaColumn + 1)];
                const std::int32_t s = row[std::size_t(ix.SColumn + 1)];
                // A blank or zero Ra or S gives a blank Mu: no text needed.
                if (ra <= 0 || s <= 0 || ra >= dataCount || s >= dataCount)
                    continue;
                if (number(ra) == 0 || number(s) == 0)
                    continue;
                const std::string text =
                    datapack::MuText(Db.DataStrings.ExpandString(ra), Db.DataStrings.ExpandString(s));
                values[std::size_t(r)] = text.empty() ? Blank : ParseValue(text);
            }
    } else {
        values.resize(std::size_t(shortData.Count));
        const auto cell = std::size_t(column - FirstShortColumn + 1);
        for (std::int32_t r = 0; r < shortData.Count; ++r)
            values[std::size_t(r)] = number(shortData.Rows[std::size_t(r)][cell]);
    }
    ix.HaveValues[std::size_t(parm)] = true;
    return values;
}

namespace {

// The criteria as the controls say at one moment of a run.
struct TCriteriaSnapshot {
    struct TTest {
        int Parm;
        char Style;
        double Value;
        const std::vector<double>* Cells; // the numbers of its source's rows
    };
    std::vector<TTest> Tests[2]; // per source, in table order
    bool BlanksOK = false;
    TPinoutChoice Choice = TPinoutChoice::DontCare;
    std::string ChosenText;
    bool ChosenValid = false;
    // Per basing record: whether the chosen text equals its column text.
    std::vector<std::uint8_t> Accepts;
    bool AcceptsNoBasing = false;

    template <typename TValuesOf>
    void Read(const TQueryControls& controls, const TQueryIndex& ix, TValuesOf&& valuesOf)
    {
        for (auto& t : Tests)
            t.clear();
        for (int i = 0; i < QueryParmCount; ++i) {
            const std::string style = controls.StyleText(i);
            if (style.empty())
                continue;
            Tests[int(QueryParms[std::size_t(i)].Source)].push_back(
                {i, style[0], ParseValue(controls.ValueText(i)), &valuesOf(i)});
        }
        BlanksOK = controls.BlanksOK();
        const auto choice = controls.PinoutChoice();
        std::string text;
        if (choice == TPinoutChoice::Basing)
            text = controls.BasingText();
        else if (choice == TPinoutChoice::Pinout)
            text = controls.PinoutText();
        if (ChosenValid && choice == Choice && text == ChosenText)
            return;
        Choice = choice;
        ChosenText = text;
        ChosenValid = true;
        if (choice == TPinoutChoice::DontCare)
            return;
        const auto& names = choice == TPinoutChoice::Basing ? ix.BaseNames : ix.BasingNames;
        Accepts.assign(names.size(), 0);
        for (std::size_t b = 0; b < names.size(); ++b)
            Accepts[b] = names[b] == text;
        AcceptsNoBasing = text.empty(); // a designator without basing shows blank cells
    }

    bool PinoutAccepts(std::int32_t basing) const
    {
        if (Choice == TPinoutChoice::DontCare)
            return true;
        return basing < 0 ? AcceptsNoBasing : Accepts[std::size_t(basing)] != 0;
    }
};

} // namespace

void TParamSearch::RunIndexed(const TQueryControls& controls, TRunObserver& observer, TActiveSources active,
                              double tolerance)
{
    Prepare();
    const auto& ix = *Index;
    const auto& des = Db.Designators();
    TCriteriaSnapshot now;
    auto valuesOf = [this](int parm) -> const std::vector<double>& { return CriterionValues(parm); };
    now.Read(controls, ix, valuesOf);

    // The first row of the list whose tested cells pass, or -1. A row that
    // fills its cells with errors fails exactly as filling them would.
    auto firstMatch = [&](TSource source, const TRowLists& lists, std::int32_t d) -> std::int32_t {
        const bool rating = source == TSource::Ratings;
        const auto& tests = now.Tests[int(source)];
        for (std::int32_t at = lists.Start[std::size_t(d)]; at < lists.Start[std::size_t(d) + 1]; ++at) {
            const std::int32_t r = lists.Rows[std::size_t(at)];
            const std::int32_t bad = rating ? ix.RatingBad[std::size_t(r)] : ix.ShortBad[std::size_t(r)];
            if (bad != 0)
                Db.DataStrings.ExpandString(bad); // throws the expansion error
            if (!rating && ix.RaMissing)
                throw EQueryError("Column Ra not found");
            if (!rating && ix.SMissing)
                throw EQueryError("Column S not found");
            bool pass = true;
            for (const auto& t : tests) {
                if (ix.Column[std::size_t(t.Parm)] < 0)
                    throw EQueryError(HeadingNotFound(QueryParms[std::size_t(t.Parm)].Heading));
                const double v = (*t.Cells)[std::size_t(r)];
                if (std::isnan(v)) {
                    if (now.BlanksOK)
                        continue;
                    pass = false;
                    break;
                }
                if (!Passes(t.Style, v, t.Value, tolerance)) {
                    pass = false;
                    break;
                }
            }
            if (pass)
                return r;
        }
        return -1;
    };

    TQueryResult result;
    for (std::int32_t d = 0; d < des.Count && !StopSearch; ++d) {
        if (ix.DesignatorBad[std::size_t(d)])
            FillDesignatorCells(d, result); // throws what the scan would

        bool rejected = !now.PinoutAccepts(ix.BasingOf[std::size_t(d)]);
        std::int32_t ratingRow = -1, shortRow = -1;
        if (active.Ratings && !rejected) {
            ratingRow = firstMatch(TSource::Ratings, ix.RatingRows, d);
            rejected = ratingRow < 0;
        }
        if (active.Short && !rejected) {
            shortRow = firstMatch(TSource::ShortData, ix.ShortRows, d);
            rejected = shortRow < 0;
        }
        if (!rejected) {
            result.Reset();
            FillDesignatorCells(d, result);
            if (ratingRow >= 0)
                FillRatingCells(ratingRow, result);
            if (shortRow >= 0)
                FillShortCells(shortRow, result);
            observer.AddResult(result);
        }
        if (d % 100 == 0) {
            observer.ProcessEvents();
            now.Read(controls, ix, valuesOf);
        }
        if (d % 250 == 0)
            observer.SetProgress(d);
    }
}

} // namespace paramsearch
