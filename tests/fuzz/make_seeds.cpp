// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed inputs of the fuzz targets (tests/fuzz/corpus/): small
// packs from the test fixtures, the picture store of one of them as a
// decoder input, and the test data folder as one source input. Run by hand
// after a change of the pack's layout: fuzz_seeds tests/fuzz/corpus
#include "FuzzTargets.h"
#include "PackFixtures.h"

#include "datapack/Declares.h"
#include "packwriter/PackWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds CORPUS_DIR TEST_DATA_DIR\n";
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path testData = argv[2];

    const auto small = packwriter::WritePack(fixtures::SmallSource());
    Write(out / "load" / "small.pack", small);
    packwriter::TPackSource empty;
    empty.Notice = "Empty";
    Write(out / "load" / "empty.pack", packwriter::WritePack(empty));

    // The decoder's input: the code records, then the picture store.
    const auto db = fixtures::Load(small);
    if (db->BitmapIndex.size() > 255) {
        std::cerr << "too many code records for one seed\n";
        return 1;
    }
    std::vector<std::uint8_t> picture{std::uint8_t(db->BitmapIndex.size())};
    for (const auto& code : db->BitmapIndex) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&code);
        picture.insert(picture.end(), p, p + 7);
    }
    picture.insert(picture.end(), db->BitmapData.begin(), db->BitmapData.end());
    Write(out / "picture" / "small.bin", picture);

    std::vector<std::uint8_t> sources;
    bool first = true;
    for (const char* name : fuzzing::SourceFiles) {
        if (!first)
            sources.push_back(fuzzing::SourceSeparator);
        first = false;
        const auto bytes = ReadAll(testData / name);
        sources.insert(sources.end(), bytes.begin(), bytes.end());
    }
    Write(out / "sources" / "testdata.csvs", sources);
    return 0;
}
