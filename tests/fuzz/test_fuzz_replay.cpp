// SPDX-License-Identifier: GPL-3.0-or-later
// Every stored fuzz input (the seeds in corpus/ and the inputs that once
// found a fault, in regressions/) run through its target's body: a fault
// aborts the test program, so ctest fails.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TTarget {
    const char* Name;
    void (*Body)(const std::uint8_t*, std::size_t);
};

const TTarget Targets[] = {
    {"load", fuzzing::LoadPath},
    {"picture", fuzzing::PictureDecoder},
    {"sources", fuzzing::SourceReader},
    {"stockcsv", fuzzing::StockCsv},
};

std::vector<fs::path> Inputs(const char* target)
{
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(FUZZ_INPUT_DIR) / kind / target;
        if (fs::is_directory(dir))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file())
                    files.push_back(e.path());
    }
    return files;
}

std::vector<std::uint8_t> ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(FuzzReplay, EveryStoredInputRunsThroughItsTarget)
{
    for (const auto& target : Targets) {
        const auto files = Inputs(target.Name);
        EXPECT_FALSE(files.empty()) << "no seed for " << target.Name;
        for (const auto& file : files) {
            SCOPED_TRACE(file.string());
            const auto bytes = ReadAll(file);
            target.Body(bytes.data(), bytes.size());
        }
    }
}
