// SPDX-License-Identifier: GPL-3.0-or-later
// find, pinout, show and compare: what the tube data frame would list and
// show, and the comparison window's table, from the same headless cores.
#include "Verbs.h"

#include "datapack/PackError.h"
#include "datapack/TextHelpers.h"
#include "tubeview/core/Compare.h"
#include "tubeview/core/Designation.h"
#include "tubeview/core/NameAudit.h"
#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubedataCore.h"
#include "tubeview/core/TypedName.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <sstream>

namespace tubepack {

using nlohmann::json;

// Implements the view verbs find, pinout, show, compare, explain and audit, and the lookup that
// turns a typed name into a pack designator. Each verb loads the pack with OpenPack, wraps it in a
// TTubedataCore, resolves typed names through LookUpDesignator, which throws with suggestions, and
// formats what the core returns as plain lines, aligned text or single-line JSON. Explain and
// audit read names through the naming rules, the first for one tube and the second across the
// whole pack. AddViewVerbs registers every verb; find reads its words itself instead of through
// ParseArgs, so that its TEXT may start with a dash.
std::string LookUpDesignator(tubeview::TTubedataCore& core, const std::string& typed, const std::string& pack)
{
    // A hit returns the pack's own spelling of the designator, not the text as typed.
    if (auto found = tubeview::ResolveTyped(core, typed))
        return *found;
    std::string message = "no tube named " + tubeview::NameForMessage(typed) + " in " + pack;
    const auto suggestions = tubeview::SuggestTyped(core, typed);
    // The "did you mean" part is added only when SuggestTyped offers at least one name.
    if (!suggestions.empty())
        message += "; did you mean " + tubeview::SuggestionList(suggestions) + "?";
    // A runtime_error, not EUsage, so an unknown tube is not reported as a bad command line.
    throw std::runtime_error(message);
}

namespace {

void PrintLines(const std::vector<std::string>& lines, std::ostream& out)
{
    for (const auto& line : lines)
        out << line << "\n";
}

int Find(const std::string& path, const std::string& typed, std::ostream& out, std::ostream& err)
{
    // The find dialog's test looks at the typed text, not at its key.
    if (typed.empty()) {
        err << "tubepack: To find by designator, you must type in at least one character\n";
        return 1;
    }
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    // Each name FindTyped lists goes on its own line, in the order returned.
    PrintLines(tubeview::FindTyped(core, typed), out);
    return 0;
}

// The filter as you type: no refusal of an empty text, which lists every
// designator, as the emptied filter box does.
int FindContaining(const std::string& path, const std::string& typed, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    const auto hits = tubeview::FilterTyped(core, typed);
    // Names beginning with the text come first, then those holding it elsewhere.
    PrintLines(hits.Beginning, out);
    PrintLines(hits.Containing, out);
    return 0;
}

int Pinout(const std::string& path, const std::string& designator, std::ostream& out, std::ostream& err)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    // The typed name is resolved first, so an unknown tube throws before any pinout is read; the
    // designator is then turned into the core's index for Pinout.
    const auto pinout = core.Pinout(core.FindDesignator(LookUpDesignator(core, designator, path)));
    // Tubes without basing data share no pinout: the frame offers no
    // pinout search for them either.
    if (!pinout.HasBasing) {
        err << "tubepack: " << designator << ": " << tubeview::NoBasingText << "\n";
        return 1;
    }
    // The search runs on the basing name, so it lists every designator that shares it.
    PrintLines(core.PinoutSearch(pinout.BasingName), out);
    // Where the pins come from, as the Pinout tab says it.
    if (!pinout.PinOrigin.empty())
        out << tubeview::PinOriginText(pinout.PinOrigin) << "\n";
    return 0;
}

json ValueListJson(const tubeview::TValueList& list)
{
    // A column no row uses is named in "hidden" but stays in every row, so a consumer drops it by
    // heading. With headings A, B, C and ColumnUsed true, false, true, hidden is ["B"].
    json hidden = json::array();
    for (std::size_t c = 0; c < list.Headings.size(); ++c)
        if (!list.ColumnUsed[c])
            hidden.push_back(list.Headings[c]);
    return {{"headings", list.Headings}, {"hidden", hidden}, {"rows", list.Rows}};
}

// The five tabs as text: a heading line per tab, its rows below it.
std::string ShowText(const tubeview::TDesignatorData& d)
{
    std::ostringstream text;
    // The designator is the first line, and each tab's heading is preceded by an empty line.
    text << d.Designator << "\n";
    text << "\nPinout\n";
    if (d.Pinout.HasBasing) {
        text << "  basing " << d.Pinout.BasingName << ", base " << d.Pinout.BaseName << "\n";
        if (!d.Pinout.Description.empty())
            text << "  " << d.Pinout.Description << "\n";
        for (const auto& pin : d.Pinout.PinLines)
            text << " " << pin << "\n"; // " TC1 = Anode" brings its own space
    } else {
        text << "  " << tubeview::NoBasingText << "\n";
    }
    text << "\nSubstitutes\n";
    for (const auto& s : d.Substitutes)
        text << "  " << s.Tube << " (" << s.Category << ")\n";
    auto list = [&](const char* caption, const tubeview::TValueList& l) {
        text << "\n" << caption << "\n";
        for (const auto& row : l.Rows) {
            std::string line;
            // The loop stops at the shorter of row and headings. With headings A, B, C, all used,
            // row ["1", "", "3"] gives "  A 1, C 3"; a row with no used, non-empty cell prints two
            // blanks.
            for (std::size_t c = 0; c < row.size() && c < l.Headings.size(); ++c)
                if (l.ColumnUsed[c] && !row[c].empty())
                    line += (line.empty() ? "" : ", ") + l.Headings[c] + " " + row[c];
            text << "  " << line << "\n";
        }
    };
    list("Ratings", d.Ratings);
    list("Short data", d.ShortData);
    text << "\nData sheets\n";
    for (const auto& s : d.Sheets)
        text << "  " << s.Relation << ": " << s.Tube << ", " << s.Site << (s.Format.empty() ? "" : " (" + s.Format + ")")
             << ": " << s.Url << "\n";
    return text.str();
}

int Show(const std::string& path, const std::string& designator, const std::string& format, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    const auto d = core.Show(LookUpDesignator(core, designator, path));
    // Text returns before any JSON is built, so the origins lookup below runs only for JSON.
    if (format == "text") {
        out << ShowText(d);
        return 0;
    }

    json basing = nullptr;
    if (d.Pinout.HasBasing)
        basing = {{"name", d.Pinout.BasingName},
                  {"base", d.Pinout.BaseName},
                  {"description", d.Pinout.Description},
                  {"pins", d.Pinout.PinLines}};
    // The HasBasing test is needed: operator[] on the JSON null would turn it into an object
    // holding only "origin".
    if (d.Pinout.HasBasing && !d.Pinout.PinOrigin.empty())
        basing["origin"] = d.Pinout.PinOrigin;
    json subs = json::array();
    for (const auto& s : d.Substitutes)
        subs.push_back({{"tube", s.Tube}, {"category", s.Category}});
    json sheets = json::array();
    for (const auto& s : d.Sheets)
        sheets.push_back({{"relation", s.Relation}, {"tube", s.Tube}, {"site", s.Site}, {"format", s.Format}, {"url", s.Url}});
    json ratings = ValueListJson(d.Ratings), shortData = ValueListJson(d.ShortData);
    // Where each row comes from, only from a pack that tells it.
    if (db.Extension.HasOrigins()) {
        // Origins are looked up by the designator's key and added as an "origins" member beside
        // the headings, hidden and rows.
        const std::int32_t key = core.DesignatorKey(d.Designator);
        ratings["origins"] = core.RatingOrigins(key);
        shortData["origins"] = core.ShortDataOrigins(key);
    }
    // The lamps say for each tab whether it has data, the pinout one being HasBasing.
    const json j = {{"designator", d.Designator},
                    {"basing", basing},
                    {"substitutes", subs},
                    {"ratings", ratings},
                    {"shortdata", shortData},
                    {"sheets", sheets},
                    {"lamps",
                     {{"pinout", d.Pinout.HasBasing},
                      {"subs", d.HasSubs()},
                      {"ratings", d.HasRatings()},
                      {"short", d.HasShort()},
                      {"sheets", d.HasSheets()}}}};
    out << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

json ComparisonJson(const tubeview::TComparison& c)
{
    json rows = json::array();
    // Every row is written, including those no tube has, each with its "used" flag, so a consumer
    // can filter rows itself.
    for (const auto& r : c.Rows)
        rows.push_back(
            {{"group", r.Group}, {"figure", r.Figure}, {"cells", r.Cells}, {"differs", r.Differs}, {"used", r.Used()}});
    return {{"tubes", c.Tubes}, {"rows", rows}};
}

// The aligned table: the rows some tube has, under their groups, a column
// per tube; "-" is a figure the tube lacks, "*" marks a cell that differs
// from the first tube's.
std::string ComparisonText(const tubeview::TComparison& c)
{
    // lines and groupLine are kept parallel: groupLine[l] tells whether lines[l] is a group
    // heading of a single cell.
    std::vector<std::vector<std::string>> lines; // each: figure column, then a cell per tube
    std::vector<bool> groupLine;
    auto add = [&](std::vector<std::string> line, bool group) {
        lines.push_back(std::move(line));
        groupLine.push_back(group);
    };
    {
        // The header row leaves the figure column blank and names the tubes above their columns.
        std::vector<std::string> head{""};
        head.insert(head.end(), c.Tubes.begin(), c.Tubes.end());
        add(head, false);
    }
    std::string group;
    bool anyDiffers = false;
    for (const auto& r : c.Rows) {
        if (!r.Used())
            continue;
        // A heading is written whenever the group changes, so c.Rows must keep each group's rows
        // together or its heading would repeat.
        if (r.Group != group) {
            group = r.Group;
            add({group}, true);
        }
        std::vector<std::string> line{"  " + r.Figure};
        for (std::size_t t = 0; t < r.Cells.size(); ++t)
            line.push_back((r.Cells[t].empty() ? "-" : r.Cells[t]) + (r.Differs[t] ? " *" : ""));
        anyDiffers = anyDiffers || r.AnyDiffers();
        add(line, false);
    }
    std::vector<std::size_t> widths(c.Tubes.size() + 1, 0);
    // Group headings are left out of the widths, so a long group name does not widen the figure
    // column. widths has one slot per tube plus one for the figures.
    for (std::size_t l = 0; l < lines.size(); ++l)
        if (!groupLine[l])
            for (std::size_t i = 0; i < lines[l].size(); ++i)
                widths[i] = std::max(widths[i], lines[l][i].size());
    std::ostringstream text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i) {
            out += line[i];
            if (i + 1 < line.size())
                out += std::string(widths[i] - line[i].size() + 2, ' ');
        }
        // Trailing blanks are cut; on a line of only blanks npos + 1 wraps to 0, so the line
        // becomes empty.
        out.erase(out.find_last_not_of(' ') + 1);
        text << out << "\n";
    }
    // The footnote appears only when some used row has a differing cell.
    if (anyDiffers)
        text << "* differs from " << c.Tubes.front() << "\n";
    return text.str();
}

int CompareTubes(const std::vector<std::string>& args, std::ostream& out)
{
    const auto a = ParseArgs(args, {{"--format", 1}, {"--output", 1}});
    // The first positional is the pack and the rest are tubes; with no positional at all there are
    // 0 tubes, and the range check fails before anything is read.
    const std::size_t tubes = a.Positional.empty() ? 0 : a.Positional.size() - 1;
    if (tubes < tubeview::MinCompared || tubes > tubeview::MaxCompared)
        throw EUsage("compare takes a pack and " + std::to_string(tubeview::MinCompared) + " to " +
                     std::to_string(tubeview::MaxCompared) + " designators");
    // Format and output file are checked before the pack is opened, so a bad option fails without
    // reading the file.
    const std::string format = ParseFormat(a, {"json", "text"});
    const std::string file = OutputFile(a);
    datapack::TDatabase db;
    OpenPack(db, a.Positional[0]);
    tubeview::TTubedataCore core(db);
    std::vector<std::string> designators;
    // The first unknown name throws, so nothing is delivered unless every tube resolves.
    for (auto typed = a.Positional.begin() + 1; typed != a.Positional.end(); ++typed)
        designators.push_back(LookUpDesignator(core, *typed, a.Positional[0]));
    const auto comparison = tubeview::Compare(core, designators);
    // The whole result is built in memory and then handed to Deliver; the JSON form gets its
    // newline here.
    Deliver(file,
            format == "text" ? ComparisonText(comparison)
                             : ComparisonJson(comparison).dump(-1, ' ', false, json::error_handler_t::replace) + "\n",
            out);
    return 0;
}

// The name is decoded whether or not the pack holds the tube; a tube the
// pack lacks fails as show fails, after the facts are printed.
int Explain(const std::string& path, const std::string& typed, std::ostream& out, std::ostream& err)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    const auto found = tubeview::ResolveTyped(core, typed);
    const bool inPack = found.has_value();
    // A Cyrillic name the pack lacks is decoded as transliterated, the
    // spelling the naming rules read.
    const std::string designator = found.value_or(tubeview::LatinReadings(typed).back());
    const auto d = tubeview::Decode(designator);
    json system = nullptr;
    // system stays null unless Decode recognised the naming system.
    if (d.Recognised())
        system = tubeview::NameSystemText(d.System);
    // Empty strings become null, as an element count of 0 or less does below, so a missing fact is
    // null rather than "" or 0.
    auto orNull = [](const std::string& text) -> json { return text.empty() ? json(nullptr) : json(text); };
    const json j = {{"designator", designator},
                    {"inPack", inPack},
                    {"recognised", d.Recognised()},
                    {"system", system},
                    {"heater", orNull(d.Heater)},
                    {"systems", d.Systems},
                    {"serial", orNull(d.Serial)},
                    {"elements", d.Elements > 0 ? json(d.Elements) : json(nullptr)},
                    {"base", orNull(d.Base)},
                    {"envelope", orNull(d.Envelope)},
                    {"specialQuality", d.SpecialQuality},
                    {"notes", d.Notes},
                    {"text", tubeview::DescribeDesignation(d)}};
    out << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    // The JSON is printed first, so a tube the pack lacks still gets its decoded facts on out; the
    // notice and any suggestions go to err, and the status is 1.
    if (!inPack) {
        err << "tubepack: " << tubeview::NameForMessage(designator)
            << " is not in the pack; the facts come from the name alone\n";
        const auto suggestions = tubeview::SuggestTyped(core, typed);
        if (!suggestions.empty())
            err << "tubepack: did you mean " << tubeview::SuggestionList(suggestions) << "?\n";
        return 1;
    }
    return 0;
}

// The findings are facts about the data, not failures of the tool: the
// status is 0 whatever the count.
int Audit(const std::string& path, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    const auto findings = tubeview::AuditNames(db);
    // One line per disagreement, then a total with the noun made singular for exactly one: "1
    // disagreement between names and data".
    for (const auto& f : findings)
        out << f.Designator << ": " << f.Aspect << ": the name says " << f.NameSays << ", the data says " << f.DataSays
            << "\n";
    out << findings.size() << (findings.size() == 1 ? " disagreement" : " disagreements") << " between names and data\n";
    return 0;
}

} // namespace

void AddViewVerbs(TVerbTable& verbs)
{
    verbs["compare"] = {"compare PACK A B [C ...] [--format json|text] [--output FILE]",
                        "2 to 6 tubes side by side, as JSON or a text table",
                        [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                            // CompareTubes parses its own words, since the number of tubes varies.
                            return CompareTubes(args, out);
                        },
                        "  --format json|text  JSON (the default): every figure with its cells, which of them\n"
                        "                      differ from the first tube's, and whether any tube has it;\n"
                        "                      text: an aligned table of the figures some tube has, * marking\n"
                        "                      a cell that differs from the first tube's\n"
                        "  --output FILE       write FILE (whole) instead of standard output\n"};
    verbs["find"] = {"find PACK TEXT [--contains]",
                     "the designators the find command lists for TEXT; with --contains, the filter as you "
                     "type: those beginning with TEXT, then those holding it",
                     [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
                         // TEXT is taken as typed, even when it starts with a dash; so
                         // --contains is only an option as a third word.
                         if (args.size() == 3) {
                             // "find P a b" is refused here; only --contains may be the third
                             // word.
                             if (args[2] != "--contains")
                                 throw EUsage("find takes PACK TEXT and only --contains after them");
                             // An empty TEXT is passed on unchecked, since the filter lists every
                             // designator for it.
                             return FindContaining(args[0], args[1], out);
                         }
                         if (args.size() != 2)
                             throw EUsage("find takes 2 arguments");
                         return Find(args[0], args[1], out, err);
                     },
                     "  --contains          after TEXT: the designators beginning with TEXT, then those\n"
                     "                      holding it elsewhere (an empty TEXT lists every designator)\n"};
    // With this flag only a first --help asks for help, so "find PACK --help" searches for the
    // text "--help".
    verbs["find"].HelpFirstOnly = true;
    verbs["pinout"] = {"pinout PACK DESIGNATOR", "the designators with the same basing",
                       [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
                           const auto a = ParseArgs(args, {});
                           a.Expect(2, "pinout");
                           return Pinout(a.Positional[0], a.Positional[1], out, err);
                       }};
    verbs["show"] = {"show PACK DESIGNATOR [--format json|text]", "what the five tabs show, as JSON or text",
                     [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                         // Unlike find's TEXT, a DESIGNATOR that starts with a dash and a letter
                         // is read as an option and refused as unknown.
                         const auto a = ParseArgs(args, {{"--format", 1}});
                         a.Expect(2, "show");
                         // The format is checked only after Expect, so a wrong argument count is
                         // reported before a bad --format.
                         return Show(a.Positional[0], a.Positional[1], ParseFormat(a, {"json", "text"}), out);
                     },
                     "  --format json|text  JSON (the default): every tab's rows and lamps; text: a heading\n"
                     "                      per tab with its rows below it\n"};
    verbs["explain"] = {"explain PACK DESIGNATOR", "what the name says (heater, systems, base), as JSON",
                        [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
                            const auto a = ParseArgs(args, {});
                            a.Expect(2, "explain");
                            // Explain sets the status itself, and it is 1 when the name is not in
                            // the pack.
                            return Explain(a.Positional[0], a.Positional[1], out, err);
                        }};
    verbs["audit"] = {"audit PACK", "where a name's heater or base disagrees with the data",
                      [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                          const auto a = ParseArgs(args, {});
                          a.Expect(1, "audit");
                          // Audit returns 0 whatever the number of findings.
                          return Audit(a.Positional[0], out);
                      }};
}

} // namespace tubepack
