// find, pinout and show: what the tube data frame would list and show,
// from the same headless core.
#include "Verbs.h"

#include "datapack/TextHelpers.h"
#include "tubeview/core/TubedataCore.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tubepack {

using nlohmann::json;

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
    PrintLines(core.FilterByPrefix(datapack::SearchKey(typed)), out);
    return 0;
}

int Pinout(const std::string& path, const std::string& designator, std::ostream& out, std::ostream& err)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    const auto pinout = core.Pinout(core.FindDesignator(designator));
    // Tubes without basing data share no pinout: the frame offers no
    // pinout search for them either.
    if (!pinout.HasBasing) {
        err << "tubepack: " << designator << ": " << tubeview::NoBasingText << "\n";
        return 1;
    }
    PrintLines(core.PinoutSearch(pinout.BasingName), out);
    return 0;
}

json ValueListJson(const tubeview::TValueList& list)
{
    json hidden = json::array();
    for (std::size_t c = 0; c < list.Headings.size(); ++c)
        if (!list.ColumnUsed[c])
            hidden.push_back(list.Headings[c]);
    return {{"headings", list.Headings}, {"hidden", hidden}, {"rows", list.Rows}};
}

int Show(const std::string& path, const std::string& designator, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    tubeview::TTubedataCore core(db);
    const auto d = core.Show(designator);

    json basing = nullptr;
    if (d.Pinout.HasBasing)
        basing = {{"name", d.Pinout.BasingName},
                  {"base", d.Pinout.BaseName},
                  {"description", d.Pinout.Description},
                  {"pins", d.Pinout.PinLines}};
    json subs = json::array();
    for (const auto& s : d.Substitutes)
        subs.push_back({{"tube", s.Tube}, {"category", s.Category}});
    json sheets = json::array();
    for (const auto& s : d.Sheets)
        sheets.push_back({{"relation", s.Relation}, {"tube", s.Tube}, {"site", s.Site}, {"format", s.Format}, {"url", s.Url}});
    const json j = {{"designator", d.Designator},
                    {"basing", basing},
                    {"substitutes", subs},
                    {"ratings", ValueListJson(d.Ratings)},
                    {"shortdata", ValueListJson(d.ShortData)},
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

} // namespace

void AddViewVerbs(TVerbTable& verbs)
{
    verbs["find"] = {"find PACK TEXT", "the designators the find command lists for TEXT",
                     [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
                         // TEXT is taken as typed, even when it starts with a dash.
                         if (args.size() != 2)
                             throw EUsage("find takes 2 arguments");
                         return Find(args[0], args[1], out, err);
                     }};
    verbs["find"].HelpFirstOnly = true;
    verbs["pinout"] = {"pinout PACK DESIGNATOR", "the designators with the same basing",
                       [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
                           const auto a = ParseArgs(args, {});
                           a.Expect(2, "pinout");
                           return Pinout(a.Positional[0], a.Positional[1], out, err);
                       }};
    verbs["show"] = {"show PACK DESIGNATOR", "what the five tabs show, as JSON",
                     [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                         const auto a = ParseArgs(args, {});
                         a.Expect(2, "show");
                         return Show(a.Positional[0], a.Positional[1], out);
                     }};
}

} // namespace tubepack
