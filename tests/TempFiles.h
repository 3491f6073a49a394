// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Temporary folders and pack files for the tests that go through files.

#include "packwriter/PackWriter.h"

#include <filesystem>
#include <string>

namespace fixtures {

// A fresh folder under the system's temporary folder, named after tag and
// the process; removed with everything in it when the object goes.
class TTempDir {
public:
    explicit TTempDir(const std::string& tag);
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return Dir; }
    std::string File(const std::string& name) const { return (Dir / name).string(); }

private:
    std::filesystem::path Dir;
};

// Writes the pack of source as dir/name and returns its path.
std::string WritePackFile(const TTempDir& dir, const std::string& name, const packwriter::TPackSource& source);

} // namespace fixtures
