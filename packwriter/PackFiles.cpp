// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/PackFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packwriter {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

[[noreturn]] void CannotWrite(const std::string& path, int error)
{
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

void WriteAll(const std::string& path, const char* data, std::size_t size)
{
    if (path.empty())
        CannotWrite(path, ENOENT);
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        CannotWrite(path, errno);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        CannotWrite(path, error);
    };
    // mkstemp makes the file private; the file gets the mode a plain
    // create would give it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0)
        fail(errno);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        data += n;
        size -= std::size_t(n);
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        CannotWrite(path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        CannotWrite(path, error);
    }
}

} // namespace

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteAll(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteFileText(const std::string& path, const std::string& text)
{
    WriteAll(path, text.data(), text.size());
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
    const std::string failure = datapack::LoadPack(db, bytes);
    if (!failure.empty())
        throw std::runtime_error(failure);
}

} // namespace packwriter
