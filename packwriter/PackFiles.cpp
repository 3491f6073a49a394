#include "packwriter/PackFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace packwriter {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string LoadPack(datapack::TDatabase& db, const std::vector<std::uint8_t>& bytes)
{
    db.CreateTables();
    std::string failure;
    bool failed = false;
    datapack::LoadDatabase(
        db, bytes, [](const std::string&) {}, [&](const std::string& m) { failure = m; }, failed);
    return failed ? failure : std::string();
}

std::string ToPbm(const datapack::TMonoPicture& picture)
{
    std::string pbm = "P4\n" + std::to_string(picture.Width) + " " + std::to_string(picture.Height) + "\n";
    pbm.append(picture.Bits.begin(), picture.Bits.end());
    return pbm;
}

void OpenPack(datapack::TDatabase& db, const std::string& path)
{
    const auto bytes = ReadFileBytes(path);
    const std::string failure = LoadPack(db, bytes);
    if (!failure.empty())
        throw std::runtime_error(failure);
}

} // namespace packwriter
