// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verbs.h"

#include <algorithm>
#include <iostream>

#ifndef TUBEPACK_VERSION
#error "the build gives the project's version as TUBEPACK_VERSION"
#endif

namespace tubepack {

namespace {

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

void PrintUsage(const TVerbTable& verbs, std::ostream& to)
{
    to << "usage: tubepack VERB ...\n"
          "       tubepack VERB --help\n"
          "       tubepack --help | --version\n"
          "verbs:\n";
    for (const auto& [name, verb] : verbs)
        to << "  " << verb.Usage << std::string(verb.Usage.size() < 44 ? 44 - verb.Usage.size() : 1, ' ')
           << verb.Help << "\n";
}

void PrintVerbUsage(const TVerbEntry& verb, std::ostream& to)
{
    to << "usage: tubepack " << verb.Usage << "\n" << verb.Help << "\n";
    if (!verb.Options.empty())
        to << "options:\n" << verb.Options;
}

} // namespace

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
        const TVerbEntry* verb = &found->second;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        const bool help = verb->HelpFirstOnly ? !rest.empty() && IsHelp(rest[0])
                                              : std::any_of(rest.begin(), rest.end(), IsHelp);
        if (help) {
            PrintVerbUsage(*verb, out);
            return 0;
        }
        return verb->Run(rest, out, err);
    } catch (const EUsage& e) {
        err << "tubepack: " << e.what() << "\n";
        PrintUsage(verbs, err);
        return 2;
    } catch (const std::exception& e) {
        err << "tubepack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace tubepack
