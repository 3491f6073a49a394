#pragma once
// The tubepack command line: each verb reads or writes one pack.

#include "datapack/Database.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tubepack {

int RunTubepack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Loads a pack as the program does. Returns the failure message, or empty.
std::string LoadPack(datapack::TDatabase& db, const std::vector<std::uint8_t>& bytes);

std::string FormatCreated(double created);

// A picture as a binary PBM (P4), 1 = black.
std::string ToPbm(const datapack::TMonoPicture& picture);

} // namespace tubepack
