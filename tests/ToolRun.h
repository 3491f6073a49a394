// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the tubepack command line, with what it printed.

#include "tools/tubepack/Verbs.h"

#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

struct TRun {
    int Status;
    std::string Out, Err;
};

inline TRun Invoke(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = tubepack::RunTubepack(args, out, err);
    return {status, out.str(), err.str()};
}

} // namespace fixtures
