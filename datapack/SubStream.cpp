// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubStream.h"

#include "BitOrder.h"
#include "PackError.h"

#include <algorithm>
#include <cstring>

namespace datapack {


std::int32_t TResourceStream::Read(void* buffer, std::int32_t count)
{
    if (count <= 0 || Position < 0 || Position >= GetSize())
        return 0;
    const std::int32_t n = std::min(count, GetSize() - Position);
    std::memcpy(buffer, Data.data() + Position, static_cast<std::size_t>(n));
    Position += n;
    return n;
}

std::int32_t TResourceStream::Remaining() const
{
    return Position < 0 ? 0 : std::max(0, GetSize() - Position);
}

std::int32_t TResourceStream::ReadInt32()
{
    std::uint8_t b[4];
    if (Read(b, 4) != 4)
        throw EPackDamage("a field runs past the end of the data pack");
    return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24));
}

std::uint16_t TResourceStream::ReadUInt16()
{
    std::uint8_t b[2];
    if (Read(b, 2) != 2)
        throw EPackDamage("a field runs past the end of the data pack");
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint8_t TResourceStream::ReadUInt8()
{
    std::uint8_t b;
    if (Read(&b, 1) != 1)
        throw EPackDamage("a field runs past the end of the data pack");
    return b;
}

TSubStream::TSubStream(TPackBytes pack) : Stream(pack) {}

std::int32_t TSubStream::Read(void* buffer, std::int32_t count)
{
    return Stream.Read(buffer, count);
}

std::int32_t TSubStream::Write(const void*, std::int32_t)
{
    // The pack is read-only, like the resource stream it stands for.
    throw EPackError("Stream write error");
}

void TSubStream::ResetBuffer()
{
    BitPos = 0;
    Buffer.fill(0);
}

std::uint32_t PackChecksumBytewise(TPackBytes pack)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < pack.size(); ++i)
        sum = ((sum << 1) | (sum >> 31)) ^ pack[i];
    return sum;
}

namespace {

std::uint32_t Rotl(std::uint32_t v, unsigned r)
{
    r &= 31u;
    return r == 0 ? v : (v << r) | (v >> (32u - r));
}

} // namespace

// The byte at data position i (counted from offset 4) ends up rotated left
// by (L - 1 - i) mod 32, L being the data length, and the bytes are xored:
// so bytes whose positions agree mod 32 can be xored first, a whole 32-byte
// block at a time, and rotated once at the end.
std::uint32_t PackChecksum(TPackBytes pack)
{
    if (pack.size() <= 4)
        return 0;
    const std::uint8_t* data = pack.data() + 4;
    const std::size_t length = pack.size() - 4;
    constexpr std::size_t Block = 32;

    std::uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    std::size_t i = 0;
    for (; i + Block <= length; i += Block) {
        std::uint64_t w[4];
        std::memcpy(w, data + i, sizeof w);
        a0 ^= w[0];
        a1 ^= w[1];
        a2 ^= w[2];
        a3 ^= w[3];
    }
    const std::uint64_t acc[4] = {a0, a1, a2, a3};
    std::uint8_t lanes[Block];
    std::memcpy(lanes, acc, sizeof lanes); // byte k of lanes = xor of data bytes at positions = k mod 32
    for (std::size_t k = 0; i < length; ++i, ++k)
        lanes[k] ^= data[i];

    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < Block; ++k)
        sum ^= Rotl(lanes[k], unsigned((length - 1 - k) % 32));
    return sum;
}

std::uint32_t TSubStream::Checksum()
{
    const std::uint32_t sum = PackChecksum(Stream.Bytes());
    Stream.SetPosition(std::max(Stream.GetSize(), 4));
    return sum;
}

TSubReadStream::TSubReadStream(TPackBytes pack) : TSubStream(pack)
{
    ResetBuffer();
    Loaded = false;
}

std::int32_t TSubReadStream::Write(const void*, std::int32_t)
{
    throw EPackError("Illegal call of TSubReadStream::Write()");
}

void TSubReadStream::FillBuffer()
{
    // Bytes a short read does not reach keep what an earlier block left.
    const std::int32_t n = Stream.Read(Buffer.data(), BufferSize);
    ValidBytes = static_cast<std::uint32_t>(std::max(n, 0));
    // Eight bytes at a time: swap the halves of each byte, then the pairs,
    // then the neighbouring bits (the same as ReversedBits per byte).
    std::uint32_t i = 0;
    for (; i + 8 <= ValidBytes; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, &Buffer[i], sizeof x);
        x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
        x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
        x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
        std::memcpy(&Reversed[i], &x, sizeof x);
    }
    for (; i < ValidBytes; ++i)
        Reversed[i] = ReversedBits[Buffer[i]];
    BitPos = 0;
    Loaded = true;
}

// Bit by bit, across a block boundary or past the end of the pack; also
// refuses a field wider than 32 bits and fills the first block.
std::uint32_t TSubReadStream::SlowReadBits(unsigned n)
{
    if (n > 32)
        throw EPackDamage("a field is wider than 32 bits");
    std::uint32_t result = 0;
    unsigned shift = 0;
    if (!Loaded)
        FillBuffer();
    while (n > 0) {
        const std::uint32_t byteIndex = BitPos >> 3;
        const unsigned offset = BitPos & 7u;
        const unsigned take = std::min(n, 8u - offset);
        if (byteIndex >= ValidBytes)
            OverrunSeen = true;
        const std::uint32_t chunk = (ReversedBits[Buffer[byteIndex]] >> offset) & ((1u << take) - 1u);
        result |= chunk << shift;
        shift += take;
        n -= take;
        BitPos += take;
        if (BitPos == BufferBits)
            FillBuffer();
    }
    return result;
}

std::int64_t TSubReadStream::BitsLeft() const
{
    const std::int64_t inBuffer = Loaded ? std::int64_t(ValidBytes) * 8 - BitPos : 0;
    return std::max<std::int64_t>(inBuffer, 0) + std::int64_t(Stream.Remaining()) * 8;
}

std::vector<std::string> ReadRawLines(TResourceStream& stream, std::int32_t count)
{
    std::vector<std::string> lines;
    std::string line;
    while (std::int32_t(lines.size()) < count) {
        std::uint8_t byte;
        if (stream.Read(&byte, 1) != 1)
            throw EPackDamage("a block of text lines runs past the end of the data pack");
        if (byte == 10) {
            lines.push_back(std::move(line));
            line.clear();
        } else if (byte != 13) {
            line.push_back(static_cast<char>(byte));
        }
    }
    return lines;
}

void ReadLines(TResourceStream& stream, std::vector<std::string>& list, std::int32_t count)
{
    list = ReadRawLines(stream, count);
}

} // namespace datapack
