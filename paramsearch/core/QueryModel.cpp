// SPDX-License-Identifier: GPL-3.0-or-later
#include "QueryModel.h"

#include "datapack/PackError.h"
#include "datapack/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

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
    return !active.Ratings && !active.Short && controls.PinoutChoice() == TPinoutChoice::DontCare &&
           controls.KindText().empty();
}

tubeview::TTubeKind TParamSearch::WantedKind(const TQueryControls& controls)
{
    const std::string text = controls.KindText();
    if (text.empty())
        return tubeview::TTubeKind::Unknown;
    const auto kind = tubeview::TubeKindByName(text);
    if (kind == tubeview::TTubeKind::Unknown)
        throw EQueryError("There is no kind of tube \"" + text + "\"");
    return kind;
}

const std::vector<tubeview::TTubeKind>& TParamSearch::Kinds() const
{
    if (!KindsMade) {
        KindsOf = tubeview::DesignatorKinds(Db);
        KindsMade = true;
    }
    return KindsOf;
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
        if (const auto kind = WantedKind(controls);
            kind != tubeview::TTubeKind::Unknown && !tubeview::KindTakes(kind, Kinds()[std::size_t(d)]))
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
// Per database, once (at the first run): each designator's rating and
// short-data rows (in table order), the number behind every cell a
// criterion can test (NaN for a blank cell), and where a row or designator
// would fail to expand. Texts of the result cells are expanded on first use
// and kept. Per run: the criteria are read again after each ProcessEvents,
// the only moment at which the controls can change.
//
// Stretches of designators that cannot fail are evaluated ahead, a list
// position at a time over the numbers of one source, and their results are
// handed over with the events and progress calls in between, each at its
// designator; when the criteria change at an event, the stretch is worked
// out again from the next designator. A designator whose evaluation could
// raise an error (damaged rows, a missing heading, "~" with a typed 0) is
// evaluated one at a time as the plain scan would.

namespace {

constexpr double Blank = std::numeric_limits<double>::quiet_NaN();
constexpr double Unparsed = std::numeric_limits<double>::infinity();

// Row lists per designator: rows of designator d are at the positions
// Start[d] .. Start[d+1) of Rows, and Owner says whose each position is.
struct TRowLists {
    std::vector<std::int32_t> Start;
    std::vector<std::int32_t> Rows;
    std::vector<std::int32_t> Owner;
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
    lists.Owner.reserve(byKey.size());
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
        for (auto it = at; it != byKey.end() && it->first == key; ++it) {
            lists.Rows.push_back(it->second);
            lists.Owner.push_back(d);
        }
    }
    lists.Start.push_back(std::int32_t(lists.Rows.size()));
    return lists;
}

// Texts made on first use and kept, one per index, in one pool: a result
// row then copies its cells instead of expanding and formatting them.
class TTextCache {
public:
    void Resize(std::size_t count) { At.assign(count, 0); }

    template <typename TMake>
    std::string_view Get(std::size_t index, TMake&& make)
    {
        std::uint32_t& at = At[index];
        if (at == 0) {
            const std::string text = make();
            const auto length = std::uint32_t(text.size());
            at = std::uint32_t(Pool.size()) + 1;
            Pool.append(reinterpret_cast<const char*>(&length), sizeof length);
            Pool += text;
        }
        std::uint32_t length;
        std::memcpy(&length, Pool.data() + at - 1, sizeof length);
        return {Pool.data() + at - 1 + sizeof length, length};
    }

private:
    std::vector<std::uint32_t> At; // 1 + where its length starts in Pool; 0 = not made
    std::string Pool;
};

// The designators one pinout choice accepts, in table order.
struct TAcceptedList {
    bool Valid = false;
    TPinoutChoice Choice = TPinoutChoice::DontCare;
    std::string Text;
    tubeview::TTubeKind Kind = tubeview::TTubeKind::Unknown;
    std::vector<std::int32_t> Designators;
};

} // namespace

struct TQueryIndex {
    TRowLists RatingRows, ShortRows;
    // Column of each criterion in the result, or -1 (a heading error when tested).
    std::array<int, QueryParmCount> Column{};
    // Per criterion, the number at each position of its source's row
    // lists (NaN = blank), made when a run first tests the criterion.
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
    // The designators whose own cells, or one of whose rating or short-data
    // rows, fail to expand, in table order.
    std::vector<std::int32_t> DesignatorTrouble, RatingTrouble, ShortTrouble;
    // Per basing record: the texts of the Type, Basing and Pinout columns.
    std::vector<std::string> Descriptions, BaseNames, BasingNames;
    // The designator's text; the cell texts of a rating row, and of a
    // short-data row with its Mu text last, each a length byte and the
    // characters (a text has at most 255); the Mu text by short-data row.
    TTextCache DesignatorTexts, RatingTexts, ShortTexts, MuTexts;
    TAcceptedList Accepted;

    double Number(const datapack::TDatabase& db, std::int32_t v)
    {
        if (v <= 0 || v >= db.DataStrings.Count)
            return Blank; // a bad index never gets this far: its row fails first
        double& n = Parsed[std::size_t(v)];
        if (std::isinf(n))
            n = ParseValue(db.DataStrings.ExpandString(v));
        return n;
    }

    // The cells of a row, as a result shows them, in one piece.
    template <typename TTable>
    static void AppendCells(const datapack::TDatabase& db, const TTable& table, std::int32_t r, std::string& cells)
    {
        const auto& row = table.Rows[std::size_t(r)];
        for (int h = 0; h < table.HeadingCount(); ++h) {
            const std::int32_t v = row[std::size_t(h + 1)];
            const std::size_t at = cells.size();
            cells.push_back(0);
            if (v > 0)
                db.DataStrings.ExpandInto(v, cells);
            cells[at] = char(std::uint8_t(cells.size() - at - 1));
        }
    }

    std::string_view RatingCells(const datapack::TDatabase& db, std::int32_t r)
    {
        return RatingTexts.Get(std::size_t(r), [&] {
            std::string cells;
            AppendCells(db, db.Ratings(), r, cells);
            return cells;
        });
    }

    std::string_view ShortCells(const datapack::TDatabase& db, std::int32_t r)
    {
        return ShortTexts.Get(std::size_t(r), [&] {
            std::string cells;
            AppendCells(db, db.ShortData(), r, cells);
            const std::string_view mu = MuText(db, r);
            cells.push_back(char(std::uint8_t(mu.size())));
            cells += mu;
            return cells;
        });
    }

    std::string_view DesignatorText(const datapack::TDatabase& db, std::int32_t d)
    {
        return DesignatorTexts.Get(std::size_t(d), [&] { return db.Designators().DesignatorText(d); });
    }

    // What the Mu cell of a short-data row reads; Ra and S must be found.
    std::string_view MuText(const datapack::TDatabase& db, std::int32_t r)
    {
        return MuTexts.Get(std::size_t(r), [&] {
            const auto& row = db.ShortData().Rows[std::size_t(r)];
            const double ra = Number(db, row[std::size_t(RaColumn + 1)]);
            const double s = Number(db, row[std::size_t(SColumn + 1)]);
            // As datapack::MuText, from the numbers of the two texts (a
            // blank text reads as 0).
            const long double product =
                static_cast<long double>(std::isnan(ra) ? 0 : ra) * static_cast<long double>(std::isnan(s) ? 0 : s);
            return product == 0 ? std::string() : datapack::FormatGeneral(product / 1000.0L);
        });
    }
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
    ix.Descriptions.resize(std::size_t(basings.Count));
    ix.BaseNames.resize(std::size_t(basings.Count));
    ix.BasingNames.resize(std::size_t(basings.Count));
    for (std::int32_t b = 0; b < basings.Count; ++b) {
        try {
            ix.BaseNames[std::size_t(b)] = basings.BaseName(b);
            ix.BasingNames[std::size_t(b)] = basings.Name(b);
            ix.Descriptions[std::size_t(b)] = basings.Description(b);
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
        if (textBad || recordBad)
            ix.DesignatorTrouble.push_back(d);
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
    auto troubleOf = [](const TRowLists& lists, const std::vector<std::int32_t>& bad, std::vector<std::int32_t>& out) {
        for (std::size_t at = 0; at < lists.Rows.size(); ++at)
            if (bad[std::size_t(lists.Rows[at])] != 0 && (out.empty() || out.back() != lists.Owner[at]))
                out.push_back(lists.Owner[at]);
    };
    troubleOf(ix.RatingRows, ix.RatingBad, ix.RatingTrouble);
    troubleOf(ix.ShortRows, ix.ShortBad, ix.ShortTrouble);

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
    ix.DesignatorTexts.Resize(std::size_t(des.Count));
    ix.RatingTexts.Resize(std::size_t(ratings.Count));
    ix.ShortTexts.Resize(std::size_t(shortData.Count));
    ix.MuTexts.Resize(std::size_t(shortData.Count));
    Index = std::move(index);
}

const std::vector<double>& TParamSearch::CriterionValues(int parm) const
{
    auto& ix = *Index;
    auto& values = ix.Values[std::size_t(parm)];
    if (ix.HaveValues[std::size_t(parm)])
        return values;
    const int column = ix.Column[std::size_t(parm)];
    const bool rating = QueryParms[std::size_t(parm)].Source == TSource::Ratings;
    const auto& lists = rating ? ix.RatingRows : ix.ShortRows;
    const auto& ratings = Db.Ratings();
    const auto& shortData = Db.ShortData();
    if (column < 0) {
        values.clear(); // tested only to raise the heading error
    } else if (!rating && column == MuCell) {
        // The number the Mu cell's text reads back as, as the plain scan
        // would read it.
        values.assign(lists.Rows.size(), Blank);
        if (!ix.RaMissing && !ix.SMissing)
            for (std::size_t at = 0; at < lists.Rows.size(); ++at) {
                const std::int32_t r = lists.Rows[at];
                if (ix.ShortBad[std::size_t(r)] != 0)
                    continue; // fails before it is tested
                const std::string_view text = ix.MuText(Db, r);
                values[at] = text.empty() ? Blank : ParseValue(text);
            }
    } else {
        values.resize(lists.Rows.size());
        const auto cell = std::size_t(column - (rating ? FirstRatingColumn : FirstShortColumn) + 1);
        for (std::size_t at = 0; at < lists.Rows.size(); ++at) {
            const auto r = std::size_t(lists.Rows[at]);
            values[at] = ix.Number(Db, rating ? ratings.Rows[r][cell] : shortData.Rows[r][cell]);
        }
    }
    ix.HaveValues[std::size_t(parm)] = true;
    return values;
}

// ---- The numbers "~" accepts -------------------------------------------------

namespace {

// Doubles in the order of their values as unsigned keys (-0 and +0 share one).
std::uint64_t OrderKey(double x)
{
    std::int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::int64_t signedKey = bits >= 0 ? bits : -(bits & std::numeric_limits<std::int64_t>::max());
    return std::uint64_t(signedKey) ^ (std::uint64_t(1) << 63);
}

double KeyValue(std::uint64_t key)
{
    const auto signedKey = std::int64_t(key ^ (std::uint64_t(1) << 63));
    const std::int64_t bits = signedKey >= 0 ? signedKey : (-signedKey | std::numeric_limits<std::int64_t>::min());
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The largest key in [from, to] that passes, given that from passes and
// that no key passes after one that fails; guess is where to look first.
template <typename TPasses>
std::uint64_t LastPassing(std::uint64_t from, std::uint64_t to, std::uint64_t guess, TPasses&& passes)
{
    guess = std::clamp(guess, from, to);
    std::uint64_t good = from, bad = 0; // bad: a failing key above good, or 0 for none
    bool haveBad = false;
    std::uint64_t step = 1;
    if (passes(guess)) {
        good = guess;
        while (to - good >= step) {
            if (!passes(good + step)) {
                bad = good + step;
                haveBad = true;
                break;
            }
            good += step;
            if (step < (std::uint64_t(1) << 62))
                step *= 2;
        }
        if (!haveBad) {
            if (good == to || passes(to))
                return to;
            bad = to;
        }
    } else {
        bad = guess;
        while (bad - good > step && !passes(bad - step)) {
            bad -= step;
            if (step < (std::uint64_t(1) << 62))
                step *= 2;
        }
        if (bad - good > step)
            good = bad - step;
    }
    while (bad - good > 1) {
        const std::uint64_t middle = good + (bad - good) / 2;
        (passes(middle) ? good : bad) = middle;
    }
    return good;
}

} // namespace

bool ApproxBounds(double e, double tolerance, double& lowest, double& highest)
{
    if (e == 0 || !std::isfinite(e))
        return false;
    // |(v / e - 1) x 100|, each step rounded, grows (or stays) as v moves
    // away from e either way, so the values that pass are one interval
    // around e. Its ends are found by stepping through the doubles from
    // where plain arithmetic puts them.
    auto passes = [&](double v) { return Deviation(v, e) <= tolerance; };
    if (!passes(e)) { // a tolerance below 0 (or NaN) lets nothing through
        lowest = 1;
        highest = 0;
        return true;
    }
    const long double spread = std::fabs(static_cast<long double>(e)) * static_cast<long double>(tolerance) / 100.0L;
    const double aboveGuess = static_cast<double>(static_cast<long double>(e) + spread);
    const double belowGuess = static_cast<double>(static_cast<long double>(e) - spread);
    const std::uint64_t top = OrderKey(std::numeric_limits<double>::infinity());
    const std::uint64_t middle = OrderKey(e);
    highest = KeyValue(LastPassing(middle, top, std::isnan(aboveGuess) ? top : OrderKey(aboveGuess),
                                   [&](std::uint64_t k) { return passes(KeyValue(k)); }));
    // Downwards: the same search over the keys mirrored.
    const std::uint64_t mirror = ~std::uint64_t(0);
    const std::uint64_t bottom = OrderKey(-std::numeric_limits<double>::infinity());
    lowest = KeyValue(mirror - LastPassing(mirror - middle, mirror - bottom,
                                           std::isnan(belowGuess) ? mirror - bottom : mirror - OrderKey(belowGuess),
                                           [&](std::uint64_t k) { return passes(KeyValue(mirror - k)); }));
    return true;
}

namespace {

// One active criterion as the controls say at one moment of a run.
struct TTest {
    int Parm = 0;
    char Style = 0;
    double Value = 0;
    // "~": the numbers that pass.
    double Lowest = 0, Highest = 0;
    // Tested without any possible error: its column exists, its style is
    // known and a "~" has a finite typed value other than 0.
    bool Safe = false;
    const std::vector<double>* Cells = nullptr; // the numbers of its source's list positions

    bool Passes(double v) const // v not blank, Safe
    {
        switch (Style) {
        case '<':
            return v < Value;
        case '>':
            return v > Value;
        case '=':
            return v == Value;
        default:
            return Lowest <= v && v <= Highest;
        }
    }
};

// Clears the mask where the numbers fail the test (Safe).
void Sieve(const TTest& t, const double* v, std::uint8_t* mask, std::size_t n, bool blanksOK)
{
    const double e = t.Value, lowest = t.Lowest, highest = t.Highest;
    const std::uint8_t blank = blanksOK ? 1 : 0;
    switch (t.Style) {
    case '<':
        for (std::size_t i = 0; i < n; ++i)
            mask[i] &= std::uint8_t(v[i] < e) | (blank & std::uint8_t(v[i] != v[i]));
        break;
    case '>':
        for (std::size_t i = 0; i < n; ++i)
            mask[i] &= std::uint8_t(v[i] > e) | (blank & std::uint8_t(v[i] != v[i]));
        break;
    case '=':
        for (std::size_t i = 0; i < n; ++i)
            mask[i] &= std::uint8_t(v[i] == e) | (blank & std::uint8_t(v[i] != v[i]));
        break;
    default:
        for (std::size_t i = 0; i < n; ++i)
            mask[i] &= std::uint8_t((lowest <= v[i]) & (v[i] <= highest)) | (blank & std::uint8_t(v[i] != v[i]));
        break;
    }
}

// The controls' texts are a character or a few; comparing them in a loop
// costs less than a call, and they are compared after every event.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The criteria as the controls say at one moment of a run.
struct TCriteriaSnapshot {
    TActiveSources Active;
    double Tolerance = 0;
    std::vector<TTest> Tests[2]; // per source, in table order
    bool Unsafe[2] = {false, false};
    bool BlanksOK = false;
    TPinoutChoice Choice = TPinoutChoice::DontCare;
    std::string ChosenText;
    bool ChosenValid = false;
    // The kind asked for (Unknown: any) and every designator's kind.
    tubeview::TTubeKind Kind = tubeview::TTubeKind::Unknown;
    const std::vector<tubeview::TTubeKind>* Kinds = nullptr;
    // Per basing record: whether the chosen text equals its column text.
    std::vector<std::uint8_t> Accepts;
    bool AcceptsNoBasing = false;
    // What each criterion's controls said when last read, and its test
    // made from that, so that unchanged texts are not parsed again.
    std::array<std::string, QueryParmCount> StyleRead, ValueRead;
    std::array<TTest, QueryParmCount> Made;
    bool ReadBefore = false;

    // Reads the controls; true when they say something else than before.
    // Criteria of a source not active at the start are never read.
    template <typename TValuesOf, typename TKindsOf>
    bool Read(const TQueryControls& controls, const TQueryIndex& ix, TValuesOf&& valuesOf, TKindsOf&& kindsOf)
    {
        bool changed = !ReadBefore;
        const auto kind = TParamSearch::WantedKind(controls);
        if (kind != Kind) {
            changed = true;
            Kind = kind;
        }
        if (Kind != tubeview::TTubeKind::Unknown && !Kinds)
            Kinds = &kindsOf();
        ReadBefore = true;
        for (int s = 0; s < 2; ++s) {
            Tests[s].clear();
            Unsafe[s] = false;
        }
        for (int i = 0; i < QueryParmCount; ++i) {
            const auto source = QueryParms[std::size_t(i)].Source;
            if (!(source == TSource::Ratings ? Active.Ratings : Active.Short))
                continue;
            std::string style = controls.StyleText(i);
            const bool sameStyle = SameText(style, StyleRead[std::size_t(i)]);
            if (!sameStyle) {
                changed = true;
                StyleRead[std::size_t(i)] = std::move(style);
            }
            const std::string& s = StyleRead[std::size_t(i)];
            if (s.empty())
                continue;
            std::string value = controls.ValueText(i);
            TTest& t = Made[std::size_t(i)];
            if (!sameStyle || t.Cells == nullptr || !SameText(value, ValueRead[std::size_t(i)])) {
                changed = true;
                ValueRead[std::size_t(i)] = std::move(value);
                t = TTest{};
                t.Parm = i;
                t.Style = s[0];
                t.Value = ParseValue(ValueRead[std::size_t(i)]);
                t.Cells = &valuesOf(i);
                t.Safe = ix.Column[std::size_t(i)] >= 0;
                if (t.Style == '~')
                    t.Safe = t.Safe && ApproxBounds(t.Value, Tolerance, t.Lowest, t.Highest);
                else
                    t.Safe = t.Safe && (t.Style == '<' || t.Style == '>' || t.Style == '=');
            }
            Tests[int(source)].push_back(t);
            Unsafe[int(source)] = Unsafe[int(source)] || !t.Safe;
        }
        const bool blanks = controls.BlanksOK();
        changed = changed || blanks != BlanksOK;
        BlanksOK = blanks;
        const auto choice = controls.PinoutChoice();
        std::string text;
        if (choice == TPinoutChoice::Basing)
            text = controls.BasingText();
        else if (choice == TPinoutChoice::Pinout)
            text = controls.PinoutText();
        if (ChosenValid && choice == Choice && text == ChosenText)
            return changed;
        Choice = choice;
        ChosenText = text;
        ChosenValid = true;
        if (choice == TPinoutChoice::DontCare)
            return true;
        const auto& names = choice == TPinoutChoice::Basing ? ix.BaseNames : ix.BasingNames;
        Accepts.assign(names.size(), 0);
        for (std::size_t b = 0; b < names.size(); ++b)
            Accepts[b] = names[b] == text;
        AcceptsNoBasing = text.empty(); // a designator without basing shows blank cells
        return true;
    }

    bool PinoutAccepts(std::int32_t basing) const
    {
        if (Choice == TPinoutChoice::DontCare)
            return true;
        return basing < 0 ? AcceptsNoBasing : Accepts[std::size_t(basing)] != 0;
    }

    // The pinout choice and the kind.
    bool DesignatorAccepts(const TQueryIndex& ix, std::int32_t d) const
    {
        return PinoutAccepts(ix.BasingOf[std::size_t(d)]) &&
               (Kind == tubeview::TTubeKind::Unknown || tubeview::KindTakes(Kind, (*Kinds)[std::size_t(d)]));
    }
};

// The next designator from d on whose body calls the observer whatever it
// finds: events after every 100th, progress at every 250th.
std::int32_t NextEventDesignator(std::int32_t d)
{
    std::int32_t e = (d + 49) / 50 * 50;
    while (e % 100 != 0 && e % 250 != 0)
        e += 50;
    return e;
}

// An accepted designator and the rows whose values it shows (-1: none).
struct TFound {
    std::int32_t Designator;
    std::int32_t RatingRow, ShortRow;
};

// How far a stretch evaluated ahead reaches at most, so that a change of
// the criteria wastes little.
constexpr std::int32_t StretchLength = 8192;

} // namespace

void TParamSearch::RunIndexed(const TQueryControls& controls, TRunObserver& observer, TActiveSources active,
                              double tolerance)
{
    Prepare();
    auto& ix = *Index;
    const auto& des = Db.Designators();
    const std::int32_t count = des.Count;
    TCriteriaSnapshot now;
    now.Active = active;
    now.Tolerance = tolerance;
    auto valuesOf = [this](int parm) -> const std::vector<double>& { return CriterionValues(parm); };
    auto kindsOf = [this]() -> const std::vector<tubeview::TTubeKind>& { return Kinds(); };
    now.Read(controls, ix, valuesOf, kindsOf);

    // Designators whose evaluation could fail with this run's sources.
    std::vector<std::int32_t> trouble = ix.DesignatorTrouble;
    if (active.Ratings)
        trouble.insert(trouble.end(), ix.RatingTrouble.begin(), ix.RatingTrouble.end());
    if (active.Short)
        trouble.insert(trouble.end(), ix.ShortTrouble.begin(), ix.ShortTrouble.end());
    std::sort(trouble.begin(), trouble.end());
    const bool shortFails = active.Short && (ix.RaMissing || ix.SMissing);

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
                const double v = (*t.Cells)[std::size_t(at)];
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

    // The same when no test can fail with an error.
    auto firstPass = [&](const TRowLists& lists, const std::vector<TTest>& tests, std::int32_t d) -> std::int32_t {
        for (std::int32_t at = lists.Start[std::size_t(d)]; at < lists.Start[std::size_t(d) + 1]; ++at) {
            bool pass = true;
            for (const auto& t : tests) {
                const double v = (*t.Cells)[std::size_t(at)];
                if (std::isnan(v) ? !now.BlanksOK : !t.Passes(v)) {
                    pass = false;
                    break;
                }
            }
            if (pass)
                return lists.Rows[std::size_t(at)];
        }
        return -1;
    };

    // Every result fills the same cells (those of the active sources), so
    // a result copied from the cache overwrites all that the last one held.
    TQueryResult result;
    auto handOver = [&](const TFound& found) {
        auto& cells = result.Cells;
        const std::int32_t d = found.Designator;
        cells[1].assign(ix.DesignatorText(Db, d));
        const std::int32_t b = ix.BasingOf[std::size_t(d)];
        if (b < 0) {
            cells[2].clear();
            cells[3].clear();
            cells[4].clear();
        } else {
            cells[2].assign(ix.Descriptions[std::size_t(b)]);
            cells[3].assign(ix.BaseNames[std::size_t(b)]);
            cells[4].assign(ix.BasingNames[std::size_t(b)]);
        }
        auto fill = [&](std::string_view texts, int firstColumn) {
            for (int c = firstColumn; !texts.empty(); ++c) {
                const std::size_t length = std::uint8_t(texts[0]);
                auto& cell = cells[std::size_t(c)];
                if (length == 0)
                    cell.clear(); // most cells are blank, and clearing is no call
                else
                    cell.assign(texts.data() + 1, length);
                texts.remove_prefix(length + 1);
            }
        };
        if (found.RatingRow >= 0)
            fill(ix.RatingCells(Db, found.RatingRow), FirstRatingColumn);
        if (found.ShortRow >= 0)
            fill(ix.ShortCells(Db, found.ShortRow), FirstShortColumn); // Mu follows the short data
        result.Match = 1.0;
        observer.AddResult(result);
    };

    // StopSearch is tested before each designator; only the observer's
    // calls can set it, so it is tested before the first call of each
    // designator after another one's.
    std::int32_t begun = -1;
    auto begin = [&](std::int32_t d) {
        if (d > begun) {
            if (StopSearch)
                return false;
            begun = d;
        }
        return true;
    };
    // The calls after designator d; true when the criteria changed.
    auto events = [&](std::int32_t d) {
        bool changed = false;
        if (d % 100 == 0) {
            observer.ProcessEvents();
            changed = now.Read(controls, ix, valuesOf, kindsOf);
        }
        if (d % 250 == 0)
            observer.SetProgress(d);
        return changed;
    };

    // One designator at a time, as the plain scan would.
    auto evaluateOne = [&](std::int32_t d) {
        if (ix.DesignatorBad[std::size_t(d)])
            FillDesignatorCells(d, result); // throws what the scan would
        bool rejected = !now.DesignatorAccepts(ix, d);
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
        events(d);
    };

    // The accepted designators of [first, last], none of which can fail.
    std::vector<TFound> found;
    std::vector<std::uint8_t> mask;
    auto evaluateAhead = [&](std::int32_t first, std::int32_t last) {
        found.clear();
        if (active.Ratings || active.Short) {
            // One source sieves its rows; the other is tested for the
            // designators left.
            const bool byRatings = active.Ratings && (!active.Short || !now.Tests[0].empty() || now.Tests[1].empty());
            const auto& lists = byRatings ? ix.RatingRows : ix.ShortRows;
            const auto& tests = now.Tests[byRatings ? 0 : 1];
            const bool otherActive = byRatings ? active.Short : active.Ratings;
            const auto& otherLists = byRatings ? ix.ShortRows : ix.RatingRows;
            const auto& otherTests = now.Tests[byRatings ? 1 : 0];
            const auto from = std::size_t(lists.Start[std::size_t(first)]);
            const auto to = std::size_t(lists.Start[std::size_t(last) + 1]);
            mask.assign(to - from, 1);
            for (const auto& t : tests)
                Sieve(t, t.Cells->data() + from, mask.data(), to - from, now.BlanksOK);
            std::int32_t previous = -1;
            const std::size_t n = to - from;
            for (std::size_t i = 0; i < n; ++i) {
                // Most positions fail: eight at a time are skipped at once.
                std::uint64_t eight;
                while (i + 8 <= n && (std::memcpy(&eight, mask.data() + i, 8), eight == 0))
                    i += 8;
                if (i >= n)
                    break;
                if (!mask[i])
                    continue;
                const std::int32_t d = lists.Owner[from + i];
                if (d == previous)
                    continue; // its first passing row is taken
                previous = d;
                if (!now.DesignatorAccepts(ix, d))
                    continue;
                const std::int32_t row = lists.Rows[from + i];
                std::int32_t otherRow = -1;
                if (otherActive && (otherRow = firstPass(otherLists, otherTests, d)) < 0)
                    continue;
                found.push_back(byRatings ? TFound{d, row, otherRow} : TFound{d, otherRow, row});
            }
        } else if (now.Choice == TPinoutChoice::DontCare && now.Kind == tubeview::TTubeKind::Unknown) {
            for (std::int32_t d = first; d <= last; ++d)
                found.push_back({d, -1, -1});
        } else {
            auto& list = ix.Accepted;
            if (!list.Valid || list.Choice != now.Choice || list.Text != now.ChosenText || list.Kind != now.Kind) {
                list.Designators.clear();
                for (std::int32_t d = 0; d < count; ++d)
                    if (now.DesignatorAccepts(ix, d))
                        list.Designators.push_back(d);
                list.Valid = true;
                list.Choice = now.Choice;
                list.Text = now.ChosenText;
                list.Kind = now.Kind;
            }
            auto it = std::lower_bound(list.Designators.begin(), list.Designators.end(), first);
            for (; it != list.Designators.end() && *it <= last; ++it)
                found.push_back({*it, -1, -1});
        }
    };

    std::int32_t d = 0;
    while (d < count) {
        const auto next = std::lower_bound(trouble.begin(), trouble.end(), d);
        const std::int32_t nextTrouble = next == trouble.end() ? count : *next;
        const bool careful = nextTrouble == d || shortFails || (active.Ratings && now.Unsafe[0]) ||
                             (active.Short && now.Unsafe[1]);
        if (careful) {
            if (!begin(d))
                return;
            evaluateOne(d);
            ++d;
            continue;
        }
        const std::int32_t last = std::min({count - 1, nextTrouble - 1, d + StretchLength - 1});
        evaluateAhead(d, last);
        // Hands over the results of [d, last] with the observer's calls
        // between them; a change of the criteria ends the stretch.
        std::int32_t at = NextEventDesignator(d);
        std::int32_t resume = last + 1;
        bool stopped = false, changed = false;
        auto eventsUpTo = [&](std::int32_t through) {
            for (; at <= through; at = NextEventDesignator(at + 1)) {
                if (!begin(at)) {
                    stopped = true;
                    return;
                }
                if (events(at)) {
                    changed = true;
                    resume = at + 1;
                    at = NextEventDesignator(at + 1);
                    return;
                }
            }
        };
        for (const auto& f : found) {
            eventsUpTo(f.Designator - 1);
            if (stopped || changed)
                break;
            if (!begin(f.Designator)) {
                stopped = true;
                break;
            }
            handOver(f);
        }
        if (!stopped && !changed)
            eventsUpTo(last);
        if (stopped)
            return;
        d = resume;
    }
}

} // namespace paramsearch
