#include "Verbs.h"

#include <iostream>

namespace tubepack {

int RunTubepack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    TVerbTable verbs;
    AddPackVerbs(verbs);
    AddBuildVerbs(verbs);
    AddViewVerbs(verbs);
    AddSearchVerbs(verbs);
    auto usage = [&] {
        err << "usage: tubepack VERB ...\n";
        for (const auto& [name, verb] : verbs)
            err << "  " << verb.Usage << std::string(verb.Usage.size() < 44 ? 44 - verb.Usage.size() : 1, ' ')
                << verb.Help << "\n";
    };
    try {
        if (args.empty())
            throw EUsage("no verb given");
        auto verb = verbs.find(args[0]);
        if (verb == verbs.end())
            throw EUsage("unknown verb \"" + args[0] + "\"");
        return verb->second.Run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    } catch (const EUsage& e) {
        err << "tubepack: " << e.what() << "\n";
        usage();
        return 2;
    } catch (const std::exception& e) {
        err << "tubepack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace tubepack
