// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer: the stock's CSV import without a database (see FuzzTargets.h).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::StockCsv(data, size);
    return 0;
}
