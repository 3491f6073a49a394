// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verbs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifndef TUBEPACK_VERSION
#error "the build gives the project's version as TUBEPACK_VERSION"
#endif
#ifndef TUBEPACK_INSTALLED_PACK
#error "the build gives the installed pack's place beside the tool as TUBEPACK_INSTALLED_PACK"
#endif

namespace tubepack {

namespace {

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// Words of text in lines of at most width characters (a longer word alone
// on its line), the first after indent, the others after more.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t more, std::size_t width)
{
    std::string out, line;
    std::size_t start = 0, at = indent;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        // Only the first emitted line uses indent; every later line moves to more.
        if (!line.empty() && at + line.size() + 1 + word.size() > width) {
            out += std::string(at, ' ') + line + "\n";
            line.clear();
            at = more;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        out += std::string(at, ' ') + line + "\n";
    return out;
}

// The verbs' usages, each description wrapped in a column of its own; a
// usage too long for its column puts the description on the lines below.
void PrintUsage(const TVerbTable& verbs, std::ostream& to)
{
    constexpr std::size_t column = 46, width = 100;
    to << "usage: tubepack VERB ...\n"
          "       tubepack VERB --help\n"
          "       tubepack --help | --version\n"
          "verbs:\n";
    for (const auto& [name, verb] : verbs) {
        std::string help = Wrap(verb.Help, column, column, width);
        // When the usage plus two leading spaces and a two-space gap fits the column, it
        // overwrites the front of the help's first-line indent. A 20-character usage replaces 22
        // of the 46 spaces, leaving 24 spaces before the description. Otherwise the usage gets
        // lines of its own, indented 2 and then 4.
        if (verb.Usage.size() + 4 <= column)
            help.replace(0, verb.Usage.size() + 2, "  " + verb.Usage);
        else
            to << Wrap(verb.Usage, 2, 4, width);
        to << help;
    }
}

void PrintVerbUsage(const TVerbEntry& verb, std::ostream& to)
{
    to << "usage: tubepack " << verb.Usage << "\n" << verb.Help << "\n";
    if (!verb.Options.empty())
        to << "options:\n" << verb.Options;
}

} // namespace

std::string ProgramPack()
{
    namespace fs = std::filesystem;
    // A non-empty RUZEDO_PACK wins outright and is returned without checking that the file exists.
    if (const char* named = std::getenv("RUZEDO_PACK"); named != nullptr && *named != '\0')
        return named;
    std::error_code ec;
    // The tool's own path is read through /proc/self/exe. If that fails, the result is empty,
    // which callers take as no pack.
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path folder = tool.parent_path();
    std::vector<fs::path> places{folder / TUBEPACK_INSTALLED_PACK};
    // build/tools/tubepack/tubepack: the pack is build/tubedata.pack.
    if (folder.filename() == "tubepack" && folder.parent_path().filename() == "tools")
        places.push_back(folder.parent_path().parent_path() / "tubedata.pack");
    // The installed place is tried before the build-tree place, and the first existing regular
    // file is returned normalised.
    for (const auto& place : places)
        if (fs::is_regular_file(place, ec))
            return place.lexically_normal().string();
    return {};
}

bool NamesPack(const std::string& arg)
{
    std::error_code ec;
    // A name of more than five characters ending in ".pack" counts even if absent, so a mistyped
    // pack is reported by the verb rather than replaced. Any other argument counts only if it is
    // an existing regular file.
    return (arg.size() > 5 && arg.compare(arg.size() - 5, 5, ".pack") == 0) ||
           std::filesystem::is_regular_file(arg, ec);
}

std::string ToolVersion()
{
    return TUBEPACK_VERSION;
}

int RunTubepack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    TVerbTable verbs;
    AddPackVerbs(verbs);
    AddBuildVerbs(verbs);
    AddViewVerbs(verbs);
    AddSearchVerbs(verbs);
    AddFitsVerb(verbs);
    AddStockVerbs(verbs);
    AddCurveVerbs(verbs);
    // The verbs on the data: PACK may be left out for the program's own.
    for (const char* name : {"audit", "compare", "curves", "explain", "find", "fits", "loadline", "pinout", "search",
                             "show", "stats"}) {
        // Each listed name must already be registered by the Add calls above, since at throws on a
        // missing key.
        auto& entry = verbs.at(name);
        entry.PackOptional = true;
        const std::string pack = std::string(name) + " PACK";
        // The usage is rewritten only when it starts with "NAME PACK" exactly; other usages keep
        // their text.
        if (entry.Usage.compare(0, pack.size(), pack) == 0)
            entry.Usage.replace(0, pack.size(), std::string(name) + " [PACK]");
    }
    // Set before the verb runs, so a usage error reprints this verb's usage instead of the whole
    // table.
    const TVerbEntry* verb = nullptr; // once the verb is known, its usage alone
    try {
        if (args.empty())
            throw EUsage("no verb given");
        if (IsHelp(args[0])) {
            PrintUsage(verbs, out);
            return 0;
        }
        if (args[0] == "--version") {
            out << "tubepack " << ToolVersion() << "\n";
            return 0;
        }
        auto found = verbs.find(args[0]);
        if (found == verbs.end())
            throw EUsage("unknown verb \"" + args[0] + "\"");
        verb = &found->second;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        // Verbs with OwnHelp receive --help as an ordinary argument. HelpFirstOnly verbs honour it
        // only in first place, so a later "-h" can be a value.
        const bool help = !verb->OwnHelp && (verb->HelpFirstOnly ? !rest.empty() && IsHelp(rest[0])
                                                                 : std::any_of(rest.begin(), rest.end(), IsHelp));
        if (help) {
            PrintVerbUsage(*verb, out);
            return 0;
        }
        // The program's pack is put in front only when the first argument does not already name a
        // pack.
        if (verb->PackOptional && (rest.empty() || !NamesPack(rest.front()))) {
            const std::string pack = ProgramPack();
            if (!pack.empty()) {
                rest.insert(rest.begin(), pack);
            } else {
                // The verb judges its arguments as they are; where they do
                // not do, the missing database is the likely reason.
                try {
                    // The arguments are run as they are. Only usage errors gain the hint about the
                    // missing database; other exceptions pass through unchanged.
                    return verb->Run(rest, out, err);
                } catch (const EUsage& e) {
                    throw EUsage(std::string(e.what()) + "; no PACK was given, and the program's own database is "
                                                         "not there (set RUZEDO_PACK to a pack file, or name one)");
                }
            }
        }
        return verb->Run(rest, out, err);
    } catch (const EUsage& e) {
        err << "tubepack: " << e.what() << "\n";
        if (verb)
            PrintVerbUsage(*verb, err);
        else
            PrintUsage(verbs, err);
        // Exit codes are 0 for help and version, 2 for usage errors and 1 for any other failure.
        return 2;
    } catch (const std::exception& e) {
        err << "tubepack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace tubepack
