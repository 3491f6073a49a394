// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synthetic packs for benchmarks and tests: the shape and size of a real
// database (scale 1 is about the size of a full one), with plainly made-up
// texts and a fixed seed, so every run gives the same bytes.

#include "packwriter/PackWriter.h"

namespace packwriter {

TPackSource SynthesizeSource(int scale);

} // namespace packwriter
