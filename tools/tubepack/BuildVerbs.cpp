// SPDX-License-Identifier: GPL-3.0-or-later
// tubepack build and lint: from the sources in a data folder to a pack.
#include "packwriter/Sources.h"
#include "packwriter/qtpictures/Pictures.h"
#include "Verbs.h"

#include "datapack/Database.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>

namespace tubepack {

using namespace packwriter;

namespace {

// "--created" as seconds since 1970 or as YYYY-MM-DD[THH:MM:SS] (UTC).
std::int64_t ParseCreated(const std::string& text)
{
    // A text that is all digits, with an optional sign, is taken as seconds.
    char* end = nullptr;
    const long long seconds = std::strtoll(text.c_str(), &end, 10);
    // Without the emptiness check, "" would pass as 0 seconds: strtoll stops at once and leaves
    // end on the terminator.
    if (!text.empty() && end && *end == '\0')
        return seconds;
    std::tm tm{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // n is 3 for a date alone and 6 for a date with a time; a partial match such as a date without
    // its day gives another count and is refused.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    if (n != 3 && n != 6)
        throw EUsage("--created takes seconds since 1970 or a date YYYY-MM-DD[THH:MM:SS], not \"" + text + "\"");
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, so the result does not depend on the machine's time zone.
    return std::int64_t(timegm(&tm));
}

// An explicit --created wins, then a non-empty SOURCE_DATE_EPOCH, then the clock. The variable
// goes through the same parser, so a bad value in it is also a usage error.
std::int64_t CreatedTime(const TParsedArgs& args)
{
    if (args.Has("--created"))
        return ParseCreated(args.Value("--created"));
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
        return ParseCreated(epoch);
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Prints every problem, then a summary only when there is one. It returns only the error count, so
// warnings alone never stop a build or fail a lint.
int Report(const std::vector<TProblem>& problems, std::ostream& err)
{
    int errors = 0, warnings = 0;
    for (const auto& p : problems) {
        err << p.Describe() << "\n";
        (p.Warning ? warnings : errors)++;
    }
    if (errors || warnings)
        err << errors << " error" << (errors == 1 ? "" : "s") << ", " << warnings << " warning"
            << (warnings == 1 ? "" : "s") << "\n";
    return errors;
}

int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto a = ParseArgs(args, {{"-o", 1}, {"--created", 1}});
    a.Expect(1, "build");
    // A build with no -o is refused before any sources are read.
    if (a.Value("-o").empty())
        throw EUsage("build needs -o PACK");
    // Reading the time first means a bad --created fails before the sources are parsed or pictures
    // are drawn.
    const std::int64_t created = CreatedTime(a);
    auto sources = ReadDatabaseSources(a.Positional[0]);
    auto problems = sources.Problems;
    // Pictures are drawn only from sources without errors; their problems join the same list and
    // are reported together.
    if (!sources.HasErrors())
        {
        // Draws on its own offscreen application, set up so that every
        // machine draws the same pixels.
        packwriter::TQtPictureMaker maker;
        packwriter::AddPictures(sources, problems, maker);
    }
    // Nothing is written if there is any error, including one from drawing; warnings alone let the
    // pack through.
    if (Report(problems, err) > 0) {
        err << "tubepack: no pack written\n";
        return 1;
    }
    // The creation time and the notice go into the pack only after all checks pass.
    sources.Pack.Created = datapack::CreatedFromUnixTime(created);
    sources.Pack.Notice = "Tube data: see data/SOURCES.md for origins and licences";
    const auto pack = WritePack(sources.Pack);
    WriteFileBytes(a.Value("-o"), pack);
    out << "wrote " << a.Value("-o") << ": " << pack.size() << " bytes, " << sources.Pack.Designators.size()
        << " tubes, " << sources.Pack.Basings.size() << " basings, " << sources.Pack.Pictures.size() << " pictures\n";
    return 0;
}

// Lint adds its warnings to the problems from reading. It fails only on errors, and its OK line
// counts only the lint warnings, not the warnings in sources.Problems.
int Lint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto a = ParseArgs(args, {});
    a.Expect(1, "lint");
    const auto sources = ReadDatabaseSources(a.Positional[0]);
    auto problems = sources.Problems;
    const auto warnings = LintWarnings(a.Positional[0], sources);
    problems.insert(problems.end(), warnings.begin(), warnings.end());
    const int errors = Report(problems, err);
    if (errors == 0)
        out << "OK: " << sources.Pack.Designators.size() << " tubes, " << warnings.size() << " warning"
            << (warnings.size() == 1 ? "" : "s") << "\n";
    return errors > 0 ? 1 : 0;
}

} // namespace

// Registers both verbs with their usage line, one-line summary, handler and, for build, the option
// help.
void AddBuildVerbs(TVerbTable& verbs)
{
    verbs["build"] = {"build DATA_DIR -o PACK [--created TIME]", "check the sources and write the pack", Build,
                      "  -o PACK         the pack file to write\n"
                      "  --created TIME  its creation time: seconds since 1970 or YYYY-MM-DD[THH:MM:SS] (UTC);\n"
                      "                  by default SOURCE_DATE_EPOCH, else now\n"};
    verbs["lint"] = {"lint DATA_DIR", "check the sources and warn of values that look wrong", Lint};
}

} // namespace tubepack
