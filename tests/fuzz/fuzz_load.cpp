// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer: the whole load path (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::LoadPath(data, size);
    return 0;
}
