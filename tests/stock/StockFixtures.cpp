// SPDX-License-Identifier: GPL-3.0-or-later
#include "StockFixtures.h"

#include <fstream>
#include <iterator>

namespace fixtures {

// Reads every byte in binary mode, so no line-end translation changes what the tests compare.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace fixtures
