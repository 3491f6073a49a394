// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verbs.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Drops argv[0], so only the user's arguments reach the verbs.
    std::vector<std::string> args(argv + 1, argv + argc);
    return tubepack::RunTubepack(args, std::cout, std::cerr);
}
