// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two bit orders of the data pack, in one place for the reader and the
// writer.
//
// A section is a run of bytes read as one stream of bits; bit k of the
// stream sits in byte k / 8. The pack uses two conventions for where in
// that byte it sits, and both write a field of n bits lowest bit first:
//
//   Table order (every table section and string table, read by
//   TSubReadStream::ReadBits): a byte is used from its most significant bit
//   down, so stream bit k is the bit with mask 0x80 >> (k % 8). The 5-bit
//   field 22 (10110b) followed by the 3-bit field 5 (101b) are the stream
//   0,1,1,0,1 then 1,0,1 (each lowest bit first) and fill one byte as
//       bit 7 6 5 4 3 2 1 0
//           0 1 1 0 1 1 0 1   = 0x6D
//
//   Picture order (the Huffman-coded runs of a picture in the bitmap data
//   section, read by the picture decoder): a byte is used from its least
//   significant bit up, so stream bit k is the bit with mask 1 << (k % 8),
//   and the next bits of the stream are the low bits of the bytes loaded
//   as one little-endian number. Codes are stored with their first bit in
//   bit 0. The same two fields as above fill one byte as
//       bit 7 6 5 4 3 2 1 0
//           1 0 1 1 0 1 1 0   = 0xB6
//
// Table order is picture order with each byte's bits reversed; the reader
// keeps a reversed copy of its buffer so that both decode with a shift and
// a mask.

#include <array>
#include <cstdint>
#include <vector>

namespace datapack {

enum class TBitOrder {
    Table,   // bytes from their top bit down
    Picture, // bytes from their lowest bit up
};

// The mask of stream bit k inside its byte.
constexpr std::uint8_t BitMask(TBitOrder order, std::uint64_t k)
{
    return order == TBitOrder::Table ? static_cast<std::uint8_t>(0x80u >> (k & 7u))
                                     : static_cast<std::uint8_t>(1u << (k & 7u));
}

// Every byte with its bits reversed: table order into picture order.
inline constexpr std::array<std::uint8_t, 256> ReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (b & (1u << i))
                r |= 0x80u >> i;
        table[b] = static_cast<std::uint8_t>(r);
    }
    return table;
}();

// Appends fields to a byte vector in one of the two orders, starting at a
// byte boundary. The last byte is padded with zero bits.
class TBitAppender {
public:
    TBitAppender(std::vector<std::uint8_t>& out, TBitOrder order) : Out(out), Order(order) {}

    // The low n bits of value, lowest first.
    void Append(std::uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            if (Used == 0)
                Out.push_back(0);
            if ((value >> i) & 1u)
                Out.back() |= BitMask(Order, Used);
            Used = (Used + 1) & 7u;
        }
    }
    // A presence flag, then the value only when present (table sections).
    void AppendOptional(bool present, std::uint32_t value, unsigned n)
    {
        Append(present ? 1 : 0, 1);
        if (present)
            Append(value, n);
    }

private:
    std::vector<std::uint8_t>& Out;
    TBitOrder Order;
    unsigned Used = 0;
};

} // namespace datapack
