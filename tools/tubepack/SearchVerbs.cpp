// SPDX-License-Identifier: GPL-3.0-or-later
// The search verb: the parametric search of the program's search window,
// driven from the command line through the same query model.
#include "Verbs.h"

#include "paramsearch/core/QueryModel.h"
#include "paramsearch/core/ResultCsv.h"
#include "tubeview/core/BaseNames.h"
#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubeKind.h"

#include "datapack/TextHelpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <set>
#include <sstream>

namespace tubepack {

namespace {

using nlohmann::json;
using namespace paramsearch;

// Runs the search verb by checking every criterion and filter against what the pack knows, then
// running TParamSearch. A mistyped heading, style, number, base, basing or kind therefore stops
// with a usage error instead of an empty result. The filled TFixedQuery goes to TParamSearch::Run
// with an observer that receives each result row. TPrintRows writes the rows as JSON Lines as they
// come, and TKeepRows holds them for a CSV. Line is the single compact JSON formatter that both
// the header and the rows go through.
std::string Line(const json& j)
{
    // No indentation, non-ASCII kept, invalid UTF-8 replaced, so a cell with bad bytes never
    // aborts the output.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string KindList()
{
    std::string list;
    // The separator goes only before the second and later keys, giving "a, b, c".
    for (const auto& k : tubeview::TubeKinds())
        list += (list.empty() ? "" : ", ") + std::string(k.Key);
    return list;
}

std::string HeadingList()
{
    std::string list;
    // Used both in the unknown-heading error and in the usage text, so the two always list the
    // same headings.
    for (const auto& p : QueryParms)
        list += (list.empty() ? "" : ", ") + std::string(p.Heading);
    return list;
}

double ParseTolerance(const std::string& text)
{
    double value = 0;
    // from_chars skips no spaces and takes no "+" or "%": "12%" stops at "%", fails the end check
    // and is refused, while "12.5" gives 12.5.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // NaN and infinities are refused too, since from_chars can read "nan" and "inf".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        throw EUsage("--tolerance takes a percentage, a number of 0 or more");
    return value;
}

// A criterion's value must be a number as a whole, as the program reads
// one: "abc", "" or "1e9x" would otherwise count as 0 or 1 and find rows
// the user never asked for.
void CheckNumber(const std::string& heading, const std::string& text)
{
    if (!datapack::IsWholeValue(text))
        throw EUsage("--where " + heading + ": \"" + text + "\" is not a number");
}

// A base or basing name the pack lacks finds nothing: name the nearest.
void CheckName(const char* option, const char* what, const std::string& name, const std::vector<std::string>& names)
{
    // An exact match needs no suggestion.
    if (std::find(names.begin(), names.end(), name) != names.end())
        return;
    std::string nearest;
    for (const auto& n : tubeview::NearestNames(names, name))
        nearest += (nearest.empty() ? "" : ", ") + n;
    // The "nearest are" clause is dropped when NearestNames returns nothing.
    throw EUsage(std::string(option) + ": no " + what +
                 " named \"" + name + "\" in the pack" + (nearest.empty() ? "" : "; the nearest are " + nearest));
}

// Rows as JSON arrays of every column's text, as soon as they are found.
class TPrintRows : public TRunObserver {
public:
    TPrintRows(std::ostream& out, std::size_t columns) : Out(out), Columns(columns) {}
    void AddResult(const TQueryResult& result) override
    {
        json row = json::array();
        // Only the first Columns cells are written, one per entry of search.Columns(), so Cells
        // must hold at least that many.
        for (std::size_t c = 0; c < Columns; ++c)
            row.push_back(result.Cells[c]);
        Out << Line(row) << "\n";
    }

private:
    std::ostream& Out;
    std::size_t Columns;
};

// Every row's cells, kept for the CSV, whose columns depend on all rows.
class TKeepRows : public TRunObserver {
public:
    explicit TKeepRows(std::size_t columns) : Columns(columns) {}
    void AddResult(const TQueryResult& result) override
    {
        // Same column cut as TPrintRows; the cells are copied because the CSV is built only after
        // the run has ended.
        Rows.emplace_back(result.Cells.begin(), result.Cells.begin() + std::ptrdiff_t(Columns));
    }
    std::vector<std::vector<std::string>> Rows;

private:
    std::size_t Columns;
};

int Search(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Each number is how many values the option takes: --where takes heading, style and value, and
    // --blank-ok takes none.
    const auto a = ParseArgs(args, {{"--where", 3},
                                    {"--tolerance", 1},
                                    {"--blank-ok", 0},
                                    {"--base", 1},
                                    {"--basing", 1},
                                    {"--kind", 1},
                                    {"--format", 1},
                                    {"--output", 1}});
    // Positional[0], the pack, is read below.
    a.Expect(1, "search");
    const std::string format = ParseFormat(a, {"json", "csv"});
    const std::string file = OutputFile(a);

    TFixedQuery query;
    std::set<std::string> given;
    // Each --where occurrence is one criterion, and every one must pass the checks before the pack
    // is even opened.
    for (const auto& where : a.All("--where")) {
        const std::string& heading = where[0];
        const std::string& style = where[1];
        if (QueryParmIndex(heading) < 0)
            throw EUsage("--where: unknown heading \"" + heading + "\"; the headings are " + HeadingList());
        if (style != "=" && style != "~" && style != "<" && style != ">")
            throw EUsage("--where: the style \"" + style + "\" is none of = ~ < >");
        // insert returns false for a heading already seen, so a second criterion on the same
        // heading is refused.
        if (!given.insert(heading).second)
            throw EUsage("--where: the heading " + heading + " is given twice");
        // The value is checked after the heading and style, so the error names the first thing
        // wrong.
        CheckNumber(heading, where[2]);
        query.Where(heading, style, where[2]);
    }
    // Without --tolerance the query keeps its own default.
    if (a.Has("--tolerance"))
        query.TolerancePercent = ParseTolerance(a.Value("--tolerance"));
    query.Blanks = a.Has("--blank-ok");
    // Both options set query.Pinout, so only one pinout choice can hold.
    if (a.Has("--base") && a.Has("--basing"))
        throw EUsage("give --base or --basing, not both");
    if (a.Has("--base")) {
        // --base fills the Basing fields of the query and --basing the Pinout fields.
        query.Pinout = TPinoutChoice::Basing;
        query.Basing = a.Value("--base");
    } else if (a.Has("--basing")) {
        query.Pinout = TPinoutChoice::Pinout;
        query.PinoutName = a.Value("--basing");
    }
    if (a.Has("--kind")) {
        query.Kind = a.Value("--kind");
        // Unknown from TubeKindByName means the name matched no kind.
        if (tubeview::TubeKindByName(query.Kind) == tubeview::TTubeKind::Unknown)
            throw EUsage("--kind: no kind of tube named \"" + query.Kind + "\"; the kinds are " + KindList());
    }

    datapack::TDatabase db;
    OpenPack(db, a.Positional[0]);
    // Base and basing names can only be checked once the pack is open.
    const auto& basings = db.Basings();
    if (query.Pinout == TPinoutChoice::Basing) {
        // The name a user knows the base by stands for the pack's own.
        if (const auto base = tubeview::BaseOfName(query.Basing, basings.BaseTypes.Lines); !base.empty())
            query.Basing = base;
        // Checked after the alias is replaced, so a user's name for a base passes as the pack's
        // own.
        CheckName("--base", "base", query.Basing, basings.BaseTypes.Lines);
    }
    if (query.Pinout == TPinoutChoice::Pinout) {
        std::vector<std::string> names;
        // Basing names are taken by index from 0 to Count - 1.
        for (std::int32_t b = 0; b < basings.Count; ++b)
            names.push_back(basings.Name(b));
        CheckName("--basing", "basing", query.PinoutName, names);
    }
    // A query with nothing to narrow it is refused with status 1 before anything is searched.
    if (TParamSearch::NoFilters(query)) {
        err << NoFiltersWarning << "\n";
        return 1;
    }
    TParamSearch search(db);
    if (format == "csv") {
        // The column count comes from the search, so each kept row lines up with the CSV's
        // columns.
        TKeepRows rows(search.Columns().size());
        search.Run(query, rows);
        Deliver(file, ResultsCsv(search.Columns(), rows.Rows), out);
        return 0;
    }
    // JSON Lines go out as they are found, unless they go to a file, which
    // is written only once the run has ended well.
    std::ostringstream buffer;
    // With no --output the rows stream to out as they are found; with one they gather in buffer,
    // so a run that throws writes no partial file.
    std::ostream& to = file.empty() ? out : buffer;
    // The first line is an object naming the columns, and each later line is an array in the same
    // order.
    to << Line({{"columns", search.Columns()}}) << "\n";
    TPrintRows rows(to, search.Columns().size());
    search.Run(query, rows);
    // When file is empty, every line has already gone to out and buffer is empty.
    Deliver(file, buffer.str(), out);
    return 0;
}

} // namespace

void AddSearchVerbs(TVerbTable& verbs)
{
    // The help text embeds HeadingList and KindList as they stand when the verb is registered.
    verbs["search"] = {"search PACK [--where HEADING STYLE VALUE]... [--tolerance N] [--blank-ok] "
                       "[--base NAME | --basing NAME] [--kind KIND] [--format json|csv] [--output FILE]",
                       "the parametric search, results as JSON Lines", Search,
                       "  --where HEADING STYLE VALUE  a criterion: STYLE is = ~ < or >; the headings are\n"
                       "                               " + HeadingList() + "\n"
                       "  --tolerance N                the percentage ~ allows (default 10)\n"
                       "  --blank-ok                   an empty cell passes\n"
                       "  --base NAME                  only tubes on this base: the pack's name (B9A) or the\n"
                       "                               one users know it by (Noval)\n"
                       "  --basing NAME                only tubes with this basing (pinout)\n"
                       "  --kind KIND                  only tubes of this kind: " + KindList() + "\n"
                       "  --format json|csv            JSON Lines of every column (the default), or CSV of\n"
                       "                               the columns the search window shows\n"
                       "  --output FILE                write FILE (whole, once the search has ended) instead\n"
                       "                               of standard output\n"};
}

} // namespace tubepack
