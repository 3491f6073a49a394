// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pack files on disk: reading and writing their bytes, loading one the way
// the program does, and pictures as PBM files.

#include "datapack/Bitmaps.h"
#include "datapack/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace packwriter {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// Writes the whole file or nothing: the bytes go to a temporary file in
// the same folder, which is then renamed over path. A failure throws
// "cannot write PATH: REASON" and leaves neither the temporary file nor a
// changed path behind.
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);

using datapack::LoadPack;
// Loads a pack file or throws with the failure message.
void OpenPack(datapack::TDatabase& db, const std::string& path);

// A picture as a binary PBM (P4), 1 = black.
std::string ToPbm(const datapack::TMonoPicture& picture);

} // namespace packwriter
