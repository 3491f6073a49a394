// SPDX-License-Identifier: GPL-3.0-or-later
#include "AviClip.h"

#include <algorithm>
#include <cstring>

namespace aviclip {

namespace {

// The bitmap compression code of 8-bit RLE, the main-header flag saying an idx1 index follows, and
// the index flag marking a key frame.
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t AvifHasIndex = 0x10;
constexpr std::uint32_t AviifKeyframe = 0x10;

// Packs the four characters little-endian, so the result equals U32 read at a chunk id: 'R' of
// "RIFF" is the low byte. The array size of 5 admits only four-character literals with their
// terminator.
std::uint32_t FourCC(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// Used only in error messages; a byte outside printable ASCII shows as '?'.
std::string FourCCText(std::uint32_t c)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char ch = char((c >> (8 * i)) & 0xFF);
        s.push_back(ch >= 32 && ch < 127 ? ch : '?');
    }
    return s;
}

// A view of bytes in which every read is checked.
class TBytes {
public:
    // The view does not own the bytes, so the caller's buffer must outlive it and every Sub taken
    // from it.
    TBytes(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
    std::size_t size() const { return Size; }
    std::uint32_t U32(std::size_t at) const
    {
        Need(at, 4);
        return std::uint32_t(Data[at]) | std::uint32_t(Data[at + 1]) << 8 | std::uint32_t(Data[at + 2]) << 16 |
               std::uint32_t(Data[at + 3]) << 24;
    }
    std::uint16_t U16(std::size_t at) const
    {
        Need(at, 2);
        return std::uint16_t(Data[at] | Data[at + 1] << 8);
    }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    TBytes Sub(std::size_t at, std::size_t n) const
    {
        Need(at, n);
        return TBytes(Data + at, n);
    }
    const std::uint8_t* Ptr(std::size_t at) const { return Data + at; }
    void Need(std::size_t at, std::size_t n) const
    {
        // at is tested first so that Size - at cannot wrap. For Size 10, at 8 and n 4, 4 > 2
        // throws.
        if (at > Size || n > Size - at)
            throw EClipError("the clip ends inside a chunk");
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
};

// Calls visit(id, body, listType) for each chunk of a RIFF or LIST body;
// listType is 0 for plain chunks.
template <typename F>
void ForEachChunk(const TBytes& body, F&& visit)
{
    std::size_t at = 0;
    // Fewer than 8 remaining bytes cannot hold a chunk header and are ignored. The guard keeps
    // body.size() - at - 8 from wrapping.
    while (at + 8 <= body.size()) {
        const std::uint32_t id = body.U32(at);
        const std::uint32_t size = body.U32(at + 4);
        if (size > body.size() - at - 8)
            throw EClipError("the chunk \"" + FourCCText(id) + "\" runs past the end of the clip");
        const TBytes chunk = body.Sub(at + 8, size);
        if (id == FourCC("LIST")) {
            if (size < 4)
                throw EClipError("a LIST chunk has no type");
            // A LIST's first four bytes are its type. The visitor gets that type and the body
            // after it.
            visit(id, chunk.Sub(4, size - 4), chunk.U32(0));
        } else {
            visit(id, chunk, 0u);
        }
        // Chunk bodies are padded to even length: a chunk of size 5 at 0 puts the next at 14. A
        // missing final pad byte just ends the loop.
        at += 8 + std::size_t(size) + (size & 1);
    }
}

} // namespace

TClip ParseAvi(const std::uint8_t* data, std::size_t size)
{
    const TBytes file(data, size);
    // The size test comes first, so a short file gets this message rather than the chunk-end error
    // from U32.
    if (size < 12 || file.U32(0) != FourCC("RIFF") || file.U32(8) != FourCC("AVI "))
        throw EClipError("not a RIFF AVI clip");
    const std::uint32_t riffSize = file.U32(4);
    // The RIFF size counts the "AVI " type and everything after it, so the body is riffSize - 4
    // bytes from offset 12.
    if (riffSize < 4 || riffSize > size - 8)
        throw EClipError("the RIFF chunk runs past the end of the clip");

    TClip clip;
    bool haveAvih = false, haveVideo = false;
    std::uint32_t scale = 0, rate = 0;
    // streamNo numbers each strl in order. videoStream is the number of the first video stream,
    // matched against the two digits of frame chunk ids.
    int videoStream = -1, streamNo = 0;

    auto readStreamList = [&](const TBytes& strl) {
        bool video = false;
        ForEachChunk(strl, [&](std::uint32_t id, const TBytes& chunk, std::uint32_t) {
            if (id == FourCC("strh")) {
                // A strh sets whether the following strf belongs to a video stream. Scale (offset
                // 20) and rate (offset 24) are kept only until the first video stream is taken.
                video = chunk.U32(0) == FourCC("vids");
                if (video && videoStream < 0) {
                    scale = chunk.U32(20);
                    rate = chunk.U32(24);
                }
            } else if (id == FourCC("strf") && video && videoStream < 0) {
                // Bitmap header fields: header size, width, height, bit count at 14, compression
                // at 16 and colours used at 32. A negative (top-down) height is rejected here.
                const std::uint32_t headerSize = chunk.U32(0);
                const std::int32_t width = chunk.I32(4);
                const std::int32_t height = chunk.I32(8);
                const std::uint16_t bits = chunk.U16(14);
                const std::uint32_t compression = chunk.U32(16);
                std::uint32_t colours = chunk.U32(32);
                if (bits != 8 || compression != BiRle8)
                    throw EClipError("the video stream is not 8-bit RLE");
                if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
                    throw EClipError("the frame size " + std::to_string(width) + " x " + std::to_string(height) +
                                     " is not usable");
                if (headerSize < 40)
                    throw EClipError("the bitmap header is too short");
                // Zero colours used means a full 256-colour palette.
                if (colours == 0 || colours > 256)
                    colours = 256;
                const std::size_t paletteAt = headerSize;
                const std::size_t available = chunk.size() > paletteAt ? (chunk.size() - paletteAt) / 4 : 0;
                // The palette starts right after the header and is cut to the whole entries
                // present, so a short strf leaves the later entries unset here.
                colours = std::uint32_t(std::min<std::size_t>(colours, available));
                for (std::uint32_t i = 0; i < colours; ++i) {
                    const std::uint32_t quad = chunk.U32(paletteAt + 4 * i); // blue, green, red, reserved
                    // Bytes 10 20 30 FF give 0x302010: red in bits 16 to 23, and the reserved byte
                    // dropped.
                    clip.Palette[i] = quad & 0x00FFFFFFu;
                }
                clip.Width = width;
                clip.Height = height;
                videoStream = streamNo;
                haveVideo = true;
            }
        });
        ++streamNo;
    };

    // The lambda takes itself as a parameter, since it cannot name itself, to descend into "rec "
    // lists. Other lists inside movi are skipped.
    auto readMovi = [&](auto& self, const TBytes& movi) -> void {
        ForEachChunk(movi, [&](std::uint32_t id, const TBytes& chunk, std::uint32_t listType) {
            if (id == FourCC("LIST")) {
                if (listType == FourCC("rec "))
                    self(self, chunk);
                return;
            }
            // An id like "01dc" holds the stream number in its first two characters and the kind
            // of data in the last two.
            const char c0 = char(id & 0xFF), c1 = char((id >> 8) & 0xFF);
            const char c2 = char((id >> 16) & 0xFF), c3 = char((id >> 24) & 0xFF);
            if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9')
                return;
            if ((c0 - '0') * 10 + (c1 - '0') != videoStream)
                return;
            // Compressed ("dc") and uncompressed ("db") frames of the video stream are both copied
            // out in file order.
            if (c2 == 'd' && (c3 == 'c' || c3 == 'b'))
                clip.Frames.emplace_back(chunk.Ptr(0), chunk.Ptr(0) + chunk.size());
            // "pc" (palette changes) and anything else: not used by our clip.
        });
    };

    // Only LIST chunks matter at the top level. hdrl must come before movi, since frames are
    // matched against the video stream already found.
    ForEachChunk(file.Sub(12, riffSize - 4), [&](std::uint32_t id, const TBytes& chunk, std::uint32_t listType) {
        if (id != FourCC("LIST"))
            return;
        if (listType == FourCC("hdrl")) {
            ForEachChunk(chunk, [&](std::uint32_t hid, const TBytes& h, std::uint32_t hType) {
                if (hid == FourCC("avih")) {
                    clip.MicroSecPerFrame = h.U32(0);
                    haveAvih = true;
                } else if (hid == FourCC("LIST") && hType == FourCC("strl")) {
                    readStreamList(h);
                }
            });
        } else if (listType == FourCC("movi")) {
            if (!haveVideo)
                throw EClipError("the clip has no video stream before its frames");
            readMovi(readMovi, chunk);
        }
    });
    if (!haveAvih)
        throw EClipError("the clip has no main header");
    if (!haveVideo)
        throw EClipError("the clip has no video stream");
    if (clip.Frames.empty())
        throw EClipError("the clip has no frames");
    // The stream's own timing overrides the main header: scale 1 over rate 15 gives 1000000 / 15 =
    // 66666 us. The 64-bit product cannot overflow, and a zero or oversized result keeps the avih
    // value.
    if (rate != 0 && scale != 0) {
        const std::uint64_t us = std::uint64_t(scale) * 1000000u / rate;
        if (us > 0 && us <= 0xFFFFFFFFu)
            clip.MicroSecPerFrame = std::uint32_t(us);
    }
    return clip;
}

void DecodeRle8(const std::vector<std::uint8_t>& code, int width, int height, std::vector<std::uint8_t>& pixels)
{
    // Pixels the code skips with a delta, or never reaches before the data ends, keep their
    // earlier values, so a frame can be decoded over the previous one.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        throw EClipError("the frame buffer does not fit the frame size");
    // Rows are coded bottom-up: y counts from the bottom row.
    int x = 0, y = 0;
    std::size_t at = 0;
    auto put = [&](std::uint8_t index) {
        if (x >= width || y >= height)
            throw EClipError("a frame codes pixels outside the picture");
        // Flips to top-down storage: y 0, the first coded row, lands in the last row of pixels.
        pixels[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)] = index;
        ++x;
    };
    auto next = [&]() -> std::uint8_t {
        if (at >= code.size())
            throw EClipError("a frame ends in the middle of a code");
        return code[at++];
    };
    // The data may end without an end-of-picture code; the loop then simply stops.
    while (at < code.size()) {
        const std::uint8_t count = next();
        const std::uint8_t value = next();
        // A nonzero first byte is a run: 05 07 puts five pixels of index 7.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return;
        case 2: { // delta: skip right and up
            const std::uint8_t dx = next();
            const std::uint8_t dy = next();
            x += dx;
            y += dy;
            // Landing exactly on the right or top edge is allowed; the next pixel put there throws
            // instead.
            if (x > width || y > height)
                throw EClipError("a frame moves outside the picture");
            break;
        }
        // The second byte is the count of literal bytes. An odd count is followed by one pad byte:
        // 00 03 a b c 00.
        default: // absolute run, padded to a 16-bit boundary
            for (int i = 0; i < value; ++i)
                put(next());
            if (value & 1)
                next();
            break;
        }
    }
}

std::vector<std::uint8_t> EncodeRle8(const std::vector<std::uint8_t>& pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        throw EClipError("the frame buffer does not fit the frame size");
    std::vector<std::uint8_t> code;
    // Rows go out from the bottom up, the order DecodeRle8 reads them, and each ends with 00 00.
    // The encoder never emits deltas, so every frame is complete on its own.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(width);
        int x = 0;
        while (x < width) {
            int run = 1;
            // A run is capped at 255, since its count is one byte.
            while (x + run < width && run < 255 && row[x + run] == row[x])
                ++run;
            if (run >= 3) {
                code.push_back(std::uint8_t(run));
                code.push_back(row[x]);
                x += run;
                continue;
            }
            // Literal pixels up to the next run of three.
            int literal = 0;
            // The scan stops where three equal pixels begin, leaving them for a run. For the row 5
            // 6 7 7 7: literal is 2 at x 0, coded as 01 05 01 06, then 03 07.
            while (x + literal < width && literal < 255) {
                const int p = x + literal;
                if (p + 2 < width && row[p] == row[p + 1] && row[p] == row[p + 2])
                    break;
                ++literal;
            }
            // Absolute mode cannot hold one or two bytes: 00 01 and 00 02 are the end-of-picture
            // and delta escapes. Shorter stretches become runs of one.
            if (literal < 3) {
                for (int i = 0; i < literal; ++i) {
                    code.push_back(1);
                    code.push_back(row[x + i]);
                }
            } else {
                code.push_back(0);
                code.push_back(std::uint8_t(literal));
                code.insert(code.end(), row + x, row + x + literal);
                // An odd literal count gets one pad byte, which DecodeRle8 skips.
                if (literal & 1)
                    code.push_back(0);
            }
            x += literal;
        }
        code.push_back(0);
        code.push_back(y == 0 ? 1 : 0); // end of line, or of the picture after the top row
    }
    return code;
}

namespace {

// Builds the file little-endian in memory. Begin leaves room for a size that End patches in, so
// Begin and End calls must nest like the chunks.
class TWriter {
public:
    std::vector<std::uint8_t> Bytes;

    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void U16(std::uint16_t v)
    {
        Bytes.push_back(std::uint8_t(v));
        Bytes.push_back(std::uint8_t(v >> 8));
    }
    void Id(const char (&s)[5]) { U32(FourCC(s)); }
    // Starts a chunk and returns where its size goes.
    std::size_t Begin(const char (&id)[5])
    {
        Id(id);
        const std::size_t at = Bytes.size();
        U32(0);
        return at;
    }
    void End(std::size_t sizeAt)
    {
        // The size counts the bytes after the size field. The pad byte for an odd size comes after
        // it and is not counted, but an enclosing chunk ended later does include it.
        const std::uint32_t size = std::uint32_t(Bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            Bytes[sizeAt + std::size_t(i)] = std::uint8_t(size >> (8 * i));
        if (size & 1)
            Bytes.push_back(0);
    }
};

} // namespace

std::vector<std::uint8_t> WriteAvi(int width, int height, std::uint32_t microSecPerFrame,
                                   const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::vector<std::uint8_t>>& framePixels)
{
    // The palette needs 1 to 256 entries, the range of one index byte.
    if (palette.empty() || palette.size() > 256)
        throw EClipError("a palette has 1 to 256 colours");
    std::vector<std::vector<std::uint8_t>> frames;
    // The largest coded frame supplies the buffer-size fields of both headers.
    std::size_t largest = 0;
    for (const auto& pixels : framePixels) {
        frames.push_back(EncodeRle8(pixels, width, height));
        largest = std::max(largest, frames.back().size());
    }
    const auto count = std::uint32_t(frames.size());

    TWriter w;
    const std::size_t riff = w.Begin("RIFF");
    w.Id("AVI ");
    const std::size_t hdrl = w.Begin("LIST");
    w.Id("hdrl");
    const std::size_t avih = w.Begin("avih");
    w.U32(microSecPerFrame);
    // Bytes per second from the largest frame: 3000 bytes at 66666 us gives 45000. The floor of 1
    // keeps a zero frame time from dividing by zero.
    w.U32(std::uint32_t(largest * 1000000u / std::max<std::uint32_t>(microSecPerFrame, 1)));
    w.U32(0);            // padding granularity
    w.U32(AvifHasIndex); // flags
    w.U32(count);
    w.U32(0); // initial frames
    w.U32(1); // streams
    w.U32(std::uint32_t(largest));
    w.U32(std::uint32_t(width));
    w.U32(std::uint32_t(height));
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.End(avih);

    const std::size_t strl = w.Begin("LIST");
    w.Id("strl");
    const std::size_t strh = w.Begin("strh");
    w.Id("vids");
    w.Id("mrle");
    w.U32(0);                 // flags
    w.U16(0);                 // priority
    w.U16(0);                 // language
    w.U32(0);                 // initial frames
    // With rate 1000000, ParseAvi's scale * 1000000 / rate gives back microSecPerFrame exactly.
    w.U32(microSecPerFrame);  // scale ...
    w.U32(1000000);           // ... over rate: seconds per frame
    w.U32(0);                 // start
    w.U32(count);             // length
    w.U32(std::uint32_t(largest));
    w.U32(0xFFFFFFFFu); // quality: default
    w.U32(0);           // sample size: varies
    // Frame rectangle: left, top, right and bottom as 16-bit values.
    w.U16(0);
    w.U16(0);
    w.U16(std::uint16_t(width));
    w.U16(std::uint16_t(height));
    w.End(strh);
    const std::size_t strf = w.Begin("strf");
    // A 40-byte bitmap header: a positive height marks rows stored bottom-up. Planes are 1 and
    // bits 8, with the largest frame as image size and both resolutions 0. The palette size is
    // written as colours used and as colours important.
    w.U32(40);
    w.U32(std::uint32_t(width));
    w.U32(std::uint32_t(height));
    w.U16(1);
    w.U16(8);
    w.U32(BiRle8);
    w.U32(std::uint32_t(largest));
    w.U32(0);
    w.U32(0);
    w.U32(std::uint32_t(palette.size()));
    w.U32(std::uint32_t(palette.size()));
    for (auto rgb : palette)
        w.U32(rgb & 0x00FFFFFFu);
    w.End(strf);
    w.End(strl);
    w.End(hdrl);

    const std::size_t movi = w.Begin("LIST");
    // Index offsets are measured from the "movi" type word, so the first frame chunk is at offset
    // 4.
    const std::size_t moviId = w.Bytes.size();
    w.Id("movi");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index; // offset from "movi", size
    for (const auto& f : frames) {
        // The index holds each frame's coded size, without the chunk header or pad byte.
        index.emplace_back(std::uint32_t(w.Bytes.size() - moviId), std::uint32_t(f.size()));
        const std::size_t chunk = w.Begin("00dc");
        w.Bytes.insert(w.Bytes.end(), f.begin(), f.end());
        w.End(chunk);
    }
    w.End(movi);

    const std::size_t idx1 = w.Begin("idx1");
    for (const auto& [offset, size] : index) {
        w.Id("00dc");
        // Each frame is marked a key frame.
        w.U32(AviifKeyframe);
        w.U32(offset);
        w.U32(size);
    }
    w.End(idx1);
    // RIFF is ended last, so its size covers the hdrl list, the frames and the index.
    w.End(riff);
    return w.Bytes;
}

} // namespace aviclip
