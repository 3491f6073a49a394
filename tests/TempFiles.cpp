// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempFiles.h"

#include "packwriter/PackFiles.h"

#include <unistd.h>

namespace fixtures {

// The name is tag plus the process id. Anything already there is removed first, so each run starts
// from an empty folder; both filesystem calls throw if they fail.
TTempDir::TTempDir(const std::string& tag)
    : Dir(std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid())))
{
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
}

// Uses the error_code overload, so a failed removal never throws from the destructor.
TTempDir::~TTempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

std::string WritePackFile(const TTempDir& dir, const std::string& name, const packwriter::TPackSource& source)
{
    const std::string path = dir.File(name);
    packwriter::WriteFileBytes(path, packwriter::WritePack(source));
    return path;
}

} // namespace fixtures
