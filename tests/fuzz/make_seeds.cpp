// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed inputs of the fuzz targets (tests/fuzz/corpus/): small
// packs from the test fixtures, the picture store of one of them as a
// decoder input, and the test data folder as one source input. Run by hand
// after a change of the pack's layout: fuzz_seeds tests/fuzz/corpus
#include "FuzzTargets.h"
#include "PackFixtures.h"

#include "datapack/Declares.h"
#include "datapack/PackExtension.h"
#include "packwriter/PackWriter.h"

#include <algorithm>
#include <filesystem>
#include <functional>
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

// One input of the source reader: the files of a data folder, each as
// edit(name, text) gives it, between separators.
std::vector<std::uint8_t> SourceInput(const fs::path& testData,
                                      const std::function<std::string(const std::string&, const std::string&)>& edit)
{
    std::vector<std::uint8_t> input;
    bool first = true;
    for (const char* name : fuzzing::SourceFiles) {
        if (!first)
            input.push_back(fuzzing::SourceSeparator);
        first = false;
        const auto bytes = ReadAll(testData / name);
        const std::string text = edit(name, std::string(bytes.begin(), bytes.end()));
        input.insert(input.end(), text.begin(), text.end());
    }
    return input;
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
    // A pack with an extension: the small one with origins on its rows.
    auto withOrigins = fixtures::SmallSource();
    withOrigins.Ratings[0].Origin = "maker's data sheet, keyed twice";
    withOrigins.Ratings[1].Origin = "1981 handbook, p. 140";
    withOrigins.ShortData[1].Origin = "tester setting";
    const auto origins = packwriter::WritePack(withOrigins);
    Write(out / "load" / "origins.pack", origins);
    // The same with a second, unknown section after the origins: a table
    // of two entries, the new one pointing at four bytes appended, and the
    // table's checksum put right.
    auto unknown = origins;
    const std::size_t start = small.size();
    const std::vector<std::uint8_t> later{'n', 'e', 'x', 't'};
    unknown[start + 10] = 2;
    const std::size_t tableEnd = start + datapack::ExtensionHeaderSize + datapack::ExtensionEntrySize;
    std::vector<std::uint8_t> entry(16, 0);
    entry[0] = 99;
    const auto laterAt = std::uint32_t(unknown.size() + 16 - start);
    const auto laterSum = datapack::ExtensionChecksum(later);
    for (int i = 0; i < 4; ++i) {
        entry[std::size_t(4 + i)] = std::uint8_t(laterAt >> (8 * i));
        entry[std::size_t(12 + i)] = std::uint8_t(laterSum >> (8 * i));
    }
    entry[8] = std::uint8_t(later.size());
    unknown.insert(unknown.begin() + std::ptrdiff_t(tableEnd), entry.begin(), entry.end());
    // The origins section moved 16 bytes on.
    unknown[start + 12 + 4] = std::uint8_t(unknown[start + 12 + 4] + 16);
    unknown.insert(unknown.end(), later.begin(), later.end());
    const std::size_t sealAt = tableEnd + datapack::ExtensionEntrySize;
    const auto seal = datapack::ExtensionChecksum(datapack::TPackBytes(unknown.data() + start, sealAt - start));
    for (int i = 0; i < 4; ++i)
        unknown[sealAt + std::size_t(i)] = std::uint8_t(seal >> (8 * i));
    fixtures::Reseal(unknown);
    Write(out / "load" / "origins-unknown-section.pack", unknown);
    // Damaged: the origins section's first text changed, so that its
    // checksum no longer fits (the load target puts it right, as it does
    // the pack's, and then reads the changed text), and the block cut
    // inside its table.
    auto damaged = origins;
    damaged[start + datapack::ExtensionSectionsStart(1) + 3] ^= 0x20;
    fixtures::Reseal(damaged);
    Write(out / "load" / "origins-changed-text.pack", damaged);
    std::vector<std::uint8_t> cut(origins.begin(), origins.begin() + std::ptrdiff_t(start + 20));
    fixtures::Reseal(cut);
    Write(out / "load" / "origins-cut-table.pack", cut);

    // A pack with models of the three families, for the figures worked
    // out of them.
    Write(out / "load" / "models.pack", packwriter::WritePack(fixtures::CurvesSource()));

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

    Write(out / "sources" / "testdata.csvs", SourceInput(testData, [](const std::string&, const std::string& text) {
              return text;
          }));
    // The same sources with an origin column in the value tables, on every
    // other row.
    Write(out / "sources" / "testdata-origins.csvs",
          SourceInput(testData, [](const std::string& name, const std::string& text) {
              if (name != "ratings.csv" && name != "shortdata.csv")
                  return text;
              std::string added;
              std::size_t line = 0;
              for (std::size_t at = 0, end; at < text.size(); at = end + 1, ++line) {
                  end = std::min(text.find('\n', at), text.size());
                  added += text.substr(at, end - at);
                  added += line == 0 ? ",origin\n" : line % 2 ? ",\"keyed twice, p. 140\"\n" : ",\n";
              }
              return added;
          }));
    // The stock's CSV: items and measurements as the export writes them,
    // quotes, line breaks and all.
    auto text = [](const std::string& t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
    Write(out / "stockcsv" / "items.csv",
          text("id,designator,type,maker,count,condition,location,bought,notes\r\n"
               "1,12ax7 wa,12AX7,\"Sylvania, \"\"gold\"\"\",2,NOS,\"drawer 3\r\nback\",2024-05-01,\r\n"
               "4,EL34,EL34,Mullard,4,used,shelf,,matched quad\r\n"));
    Write(out / "stockcsv" / "measurements.csv",
          text("id,item,tube,date,method,va,vg2,vg1,ia,s,notes\r\n"
               "1,1,A,2026-12-16,tester,250,,-2,1.2,1.35,\r\n"
               "2,4,1,2026-12-16,curve tracer,250,250,-13.5,48,10.5,\"hum, a little\"\r\n"));
    Write(out / "stockcsv" / "spreadsheet.csv", text("Location,Designator,Count\ndrawer 1,6V6GT,2\n\ndrawer 2,EF86,1"));
    // Option values, a line each, taken and refused; and text cells a
    // spreadsheet would run, marked.
    Write(out / "stockcsv" / "figures.txt", text("5.8\n5,8\n2 5 0\n +250 \n+-5\n-0\n1e3\ninf\n0x10\n-14\n.5\n"));
    Write(out / "stockcsv" / "formulas.csv",
          text("designator,maker,notes\r\nEL34,'=SUM(A1),'-- cracked\r\n\"'@x\",'',+1\r\n"));
    return 0;
}
