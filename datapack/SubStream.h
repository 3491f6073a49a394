// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte and bit level access to the data pack.
//
// The pack arrives as a span of bytes. A TResourceStream is a position over
// it (the stand-in for a program resource stream); TSubStream/TSubReadStream
// put the 4 KB bit buffer on top of one, and every table section is read
// through ReadBits in the pack's table order (BitOrder.h).

#include "datapack/BitOrder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace datapack {

using TPackBytes = std::span<const std::uint8_t>;

class TResourceStream {
public:
    explicit TResourceStream(TPackBytes data) : Data(data) {}

    // Reads up to count bytes at the position; returns how many were read.
    std::int32_t Read(void* buffer, std::int32_t count);
    std::int32_t GetPosition() const { return Position; }
    void SetPosition(std::int32_t position) { Position = position; }
    std::int32_t GetSize() const { return static_cast<std::int32_t>(Data.size()); }
    TPackBytes Bytes() const { return Data; }
    std::int32_t Remaining() const;

    // Byte-level fields of a section: a short read is a damaged pack.
    std::int32_t ReadInt32();
    std::uint16_t ReadUInt16();
    std::uint8_t ReadUInt8();

private:
    TPackBytes Data;
    std::int32_t Position = 0;
};

// The pack's checksum: rotate left by one and xor, over every byte from
// offset 4 (the checksum's own field) to the end. The writer seals a pack
// with it, the load checks it.
std::uint32_t PackChecksum(TPackBytes pack);
// The same sum a byte at a time, as defined above: the reference the
// word-at-a-time PackChecksum is tested and measured against.
std::uint32_t PackChecksumBytewise(TPackBytes pack);

class TSubStream {
public:
    static constexpr int BufferSize = 4096;
    static constexpr std::uint32_t BufferBits = BufferSize * 8;

    explicit TSubStream(TPackBytes pack);
    virtual ~TSubStream() = default;
    TSubStream(const TSubStream&) = delete;
    TSubStream& operator=(const TSubStream&) = delete;

    virtual std::int32_t Read(void* buffer, std::int32_t count);
    virtual std::int32_t Write(const void* buffer, std::int32_t count);

    std::int32_t GetPosition() const { return Stream.GetPosition(); }
    void SetPosition(std::int32_t position) { Stream.SetPosition(position); }
    std::int32_t GetSize() const { return Stream.GetSize(); }

    void ResetBuffer();
    // PackChecksum of the whole stream; leaves the position at the end.
    std::uint32_t Checksum();

    std::array<std::uint8_t, BufferSize> Buffer{};
    std::uint32_t BitPos = 0;
    TResourceStream Stream;
};

class TSubReadStream : public TSubStream {
public:
    explicit TSubReadStream(TPackBytes pack);

    std::int32_t Write(const void* buffer, std::int32_t count) override;

    void FillBuffer();
    // Inline, since the tables read every field through it; anything but a
    // field wholly inside the filled bytes of the block goes the slow way.
    std::uint32_t ReadBits(unsigned n)
    {
        const std::uint32_t byteIndex = BitPos >> 3;
        const unsigned offset = BitPos & 7u;
        if (n <= 32 && Loaded && BitPos + n < BufferBits && byteIndex + ((offset + n + 7) >> 3) <= ValidBytes) {
            std::uint64_t window;
            std::memcpy(&window, &Reversed[byteIndex], sizeof window);
            BitPos += n;
            return static_cast<std::uint32_t>((window >> offset) & ((std::uint64_t(1) << n) - 1));
        }
        return SlowReadBits(n);
    }
    // One presence-flagged field: a 1 bit followed by the value, or a 0 bit
    // and the default.
    std::uint32_t ReadOptional(unsigned width, std::uint32_t absent)
    {
        // Flag and value from one load when both lie in filled bytes.
        const std::uint32_t byteIndex = BitPos >> 3;
        const unsigned offset = BitPos & 7u;
        const unsigned n = width + 1;
        if (width <= 32 && Loaded && BitPos + n < BufferBits && byteIndex + ((offset + n + 7) >> 3) <= ValidBytes) {
            std::uint64_t window;
            std::memcpy(&window, &Reversed[byteIndex], sizeof window);
            window >>= offset;
            if ((window & 1u) == 0) {
                BitPos += 1;
                return absent;
            }
            BitPos += n;
            return static_cast<std::uint32_t>((window >> 1) & ((std::uint64_t(1) << width) - 1));
        }
        return ReadBits(1) ? ReadBits(width) : absent;
    }

    // The mask of the next bit inside the current byte (0x80 to 0x01).
    std::uint8_t BitMask() const { return datapack::BitMask(TBitOrder::Table, BitPos); }
    // True once a bit was taken from a part of the buffer that no read
    // filled: the section ran past the end of the pack.
    bool Overrun() const { return OverrunSeen; }
    // Bits from the current position to the end of the pack, counting what
    // is still unread in the buffer.
    std::int64_t BitsLeft() const;

    bool Loaded = false;

private:
    std::uint32_t SlowReadBits(unsigned n);

    // Buffer with each byte's bits reversed (plus padding), kept in step
    // with Buffer, so a field is one unaligned load, a shift and a mask.
    std::array<std::uint8_t, BufferSize + 8> Reversed{};
    std::uint32_t ValidBytes = 0;
    bool OverrunSeen = false;
};

// Reads count lines (ended by LF, CR dropped) from the stream into list,
// through add so that a sorted list files each line at its place.
template <typename TList>
void ReadLines(TResourceStream& stream, TList& list, std::int32_t count);

// The plain-vector form used by unsorted lists.
void ReadLines(TResourceStream& stream, std::vector<std::string>& list, std::int32_t count);

// Reads the raw bytes of count lines; shared by both forms above.
std::vector<std::string> ReadRawLines(TResourceStream& stream, std::int32_t count);

template <typename TList>
void ReadLines(TResourceStream& stream, TList& list, std::int32_t count)
{
    list.Clear();
    for (auto& line : ReadRawLines(stream, count))
        list.Add(std::move(line));
}

} // namespace datapack
