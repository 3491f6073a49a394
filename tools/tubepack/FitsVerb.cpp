// SPDX-License-Identifier: GPL-3.0-or-later
// fits: what else plugs into a tube's socket, graded, from the same
// headless finder the tube data frame lists.
#include "Verbs.h"

#include "tubeview/core/Fits.h"
#include "tubeview/core/TubedataCore.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <sstream>

namespace tubepack {

using nlohmann::json;

namespace {

// Answers the fits verb by opening the pack, resolving the designator the user typed, and asking
// the fit finder which candidates plug into the same socket. It then prints the finder's list as
// one line of JSON or as plain text. The count of candidates to show is worked out once from
// --limit and handed to both printers, so they show the same candidates while still reporting the
// full total. A tube without a pinout still gets its list printed, but the verb then ends with
// status 1 and a line on standard error.
json FitsJson(const tubeview::TFitList& list, std::size_t shown)
{
    // Empty strings become JSON null, so a missing written pair, basing or heater reads as absent
    // rather than as "".
    auto orNull = [](const std::string& text) -> json { return text.empty() ? json(nullptr) : json(text); };
    json candidates = json::array();
    // shown never exceeds Candidates.size(), because Fits clamps it with std::min before calling;
    // this loop relies on that to stay in range.
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& fit = list.Candidates[i];
        json pins = json::array();
        for (const auto& p : fit.Pins)
            pins.push_back({{"pin", p.Pin},
                            {"original", orNull(p.Original)},
                            {"candidate", orNull(p.Candidate)},
                            {"change", tubeview::PinChangeKey(p.Change)},
                            {"fits", p.Fits()}});
        candidates.push_back({{"designator", fit.Designator},
                              {"grade", tubeview::FitGradeKey(fit.Grade)},
                              {"dataGrade", tubeview::FitGradeKey(fit.DataGrade)},
                              {"written", orNull(fit.Written)},
                              {"contradicts", fit.Contradicts},
                              {"sectionsSwapped", fit.SectionsSwapped},
                              {"reasons", fit.Reasons},
                              {"pins", pins}});
    }
    // "total" is the whole list's size, not shown: with 12 candidates and --limit 5 the output
    // holds 5 candidates and says 12.
    return {{"designator", list.Designator},
            {"basing", orNull(list.BasingName)},
            {"base", orNull(list.BaseName)},
            {"heater", orNull(list.Heater)},
            {"total", list.Candidates.size()},
            {"note", list.SeriesNote ? json(tubeview::SeriesNoteText()) : json(nullptr)},
            {"candidates", candidates}};
}

// A heading line, then each candidate with its grade and a reason a line.
std::string FitsText(const tubeview::TFitList& list, std::size_t shown)
{
    std::ostringstream text;
    text << list.Designator;
    // Without a basing the base name is left out too, and the heading reads "(no pinout)".
    if (!list.BasingName.empty())
        text << " (basing " << list.BasingName << " on " << list.BaseName << ")";
    else
        text << " (no pinout)";
    if (!list.Heater.empty())
        text << ", heater " << list.Heater;
    // The count is of all candidates, singular only for exactly 1.
    text << ": " << list.Candidates.size() << (list.Candidates.size() == 1 ? " candidate" : " candidates");
    if (shown < list.Candidates.size())
        text << ", the best " << shown << " shown";
    text << "\n";
    if (list.SeriesNote)
        text << tubeview::SeriesNoteText() << "\n";
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& fit = list.Candidates[i];
        // " (!)" flags a candidate whose Contradicts is set, the text form of the JSON field.
        text << fit.Designator << ": " << tubeview::FitGradeText(fit.Grade) << (fit.Contradicts ? " (!)" : "") << "\n";
        for (const auto& reason : fit.Reasons)
            text << "  - " << reason << "\n";
    }
    return text.str();
}

int Fits(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto a = ParseArgs(args, {{"--format", 1}, {"--limit", 1}});
    a.Expect(2, "fits");
    const std::string format = ParseFormat(a, {"json", "text"});
    // 0 stands for no --limit; a given value is read within 1 to 1000000.
    const int limit = a.Has("--limit") ? ParseWholeNumber(a.Value("--limit"), "--limit", 1, 1000000) : 0;
    datapack::TDatabase db;
    OpenPack(db, a.Positional[0]);
    tubeview::TTubedataCore core(db);
    // Positional[0] is the pack and Positional[1] the tube as typed; the finder gets the
    // designator as found in the pack, not the typed text.
    const std::string designator = LookUpDesignator(core, a.Positional[1], a.Positional[0]);
    tubeview::TFitFinder finder(db);
    const auto list = finder.Find(designator);
    // Example: 12 candidates with --limit 5 shows 5; without --limit all 12 are shown.
    const std::size_t shown = limit > 0 ? std::min(list.Candidates.size(), std::size_t(limit)) : list.Candidates.size();
    // dump(-1, ...) writes one compact line, keeps non-ASCII characters as they are, and replaces
    // invalid UTF-8 instead of throwing.
    out << (format == "text" ? FitsText(list, shown)
                             : FitsJson(list, shown).dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
    // Without a pinout the list holds only written pairs the data cannot
    // judge: the question is not answered.
    if (list.BasingName.empty()) {
        // The list has already gone to out; status 1 and this line only tell a script that the
        // answer is incomplete.
        err << "tubepack: " << designator << ": no pinout: only the written substitutes are listed\n";
        return 1;
    }
    return 0;
}

} // namespace

void AddFitsVerb(TVerbTable& verbs)
{
    verbs["fits"] = {"fits PACK DESIGNATOR [--format json|text] [--limit N]",
                     "what else plugs into the tube's socket, graded, with the reasons",
                     Fits,
                     "  --format json|text  JSON (the default): each candidate with its grade, the data's own\n"
                     "                      grade, the written pair, the reasons and the pin differences,\n"
                     "                      and the list's note on series heater strings (or null);\n"
                     "                      text: the note under the heading, a candidate a line, its\n"
                     "                      reasons below it\n"
                     "  --limit N           only the best N candidates (the total is still given)\n"};
}

} // namespace tubepack
