// SPDX-License-Identifier: GPL-3.0-or-later
// Files written whole or not at all: WriteFileBytes goes through a
// temporary file in the same folder and a rename.
#include "PackFixtures.h"
#include "TempFiles.h"

#include "packwriter/PackFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace packwriter;
namespace fs = std::filesystem;

namespace {

// Collects the name of every file and folder under dir, relative to it, by walking down
// recursively. A test can then compare a folder's whole contents before and after a write, and so
// catch a leftover temporary file whose name it never knew.
std::set<std::string> Entries(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

// Reads the file back through ReadFileBytes. Building the string from the byte range keeps
// embedded zero bytes, which the first check below relies on.
std::string Text(const std::string& path)
{
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(WriteFile, WritesAndReplacesWithTheModeOfAPlainCreate)
{
    fixtures::TTempDir dir("writefile");
    const std::string path = dir.File("out.bin");
    // The zero byte in the middle checks that all four bytes are written as given, not cut off at
    // the first zero.
    WriteFileBytes(path, {'a', 'b', 0, 'c'});
    EXPECT_EQ(Text(path), std::string("ab\0c", 4));
    // The second, longer text must replace the file whole, so none of the earlier content may
    // remain.
    WriteFileText(path, "shorter");
    EXPECT_EQ(Text(path), "shorter");
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"out.bin"}) << "no temporary file stays";

    // A file made by a plain stream create gets the permissions the process's default mode gives.
    // The written file must carry exactly those.
    std::ofstream(dir.File("plain.bin")) << "x";
    EXPECT_EQ(fs::status(path).permissions(), fs::status(dir.File("plain.bin")).permissions());
}

TEST(WriteFile, AFailedWriteSaysWhyAndLeavesNothingBehind)
{
    struct TCase {
        const char* What;
        std::string Path;   // under the folder
        std::string Reason; // after "cannot write PATH: "
    };
    fixtures::TTempDir dir("writefile-fails");
    fs::create_directory(dir.Path() / "taken");
    std::ofstream(dir.File("keep.txt")) << "old";
    // Taken after the folder and keep.txt exist, so each failing case must leave this exact set:
    // no partial file and no temporary file.
    const auto before = Entries(dir.Path());
    for (const auto& c : std::vector<TCase>{
             {"a folder that does not exist", dir.File("missing/out.csv"), "No such file or directory"},
             // The temporary file is made and written; the rename fails.
             {"a name taken by a folder", dir.File("taken"), "Is a directory"},
             {"an empty name", "", "No such file or directory"}}) {
        SCOPED_TRACE(c.What);
        // For the empty path this expects "cannot write : No such file or directory".
        EXPECT_EQ(fixtures::ErrorOf([&] { WriteFileText(c.Path, "a,b\r\n"); }),
                  "cannot write " + c.Path + ": " + c.Reason);
        EXPECT_EQ(Entries(dir.Path()), before);
    }
    EXPECT_EQ(Text(dir.File("keep.txt")), "old");
}
