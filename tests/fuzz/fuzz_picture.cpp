// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer: the picture decoder alone (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::PictureDecoder(data, size);
    return 0;
}
