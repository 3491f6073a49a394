// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search window's animation clip: a RIFF AVI file with one video
// stream of 8-bit run-length coded frames (RLE8). The generator writes it
// at build time, the animation control reads it back from the resources.
//
// File -> ParseAvi -> TClip (size, timing, palette, coded frames)
//      -> DecodeRle8 per frame onto the previous frame's pixels.
//
// Standard C++ only. Everything read from a file is checked against the
// bytes that are there; a damaged clip is an EClipError, never a read
// outside the data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace aviclip {

class EClipError : public std::runtime_error {
public:
    explicit EClipError(const std::string& message) : std::runtime_error(message) {}
};

// Larger clips are refused: a corrupt header must not ask for gigabytes.
inline constexpr int MaxSide = 4096;

struct TClip {
    int Width = 0;
    int Height = 0;
    std::uint32_t MicroSecPerFrame = 0;
    // 0x00RRGGBB per palette index; indices past the file's palette are black.
    std::array<std::uint32_t, 256> Palette{};
    // The coded data of each frame, in play order.
    std::vector<std::vector<std::uint8_t>> Frames;
};

TClip ParseAvi(const std::uint8_t* data, std::size_t size);
inline TClip ParseAvi(const std::vector<std::uint8_t>& bytes)
{
    return ParseAvi(bytes.data(), bytes.size());
}

// Decodes one RLE8 frame. pixels holds width x height palette indices,
// top row first, and keeps what the code skips (deltas, early line and
// picture ends): pass the previous frame, or zeros for the first.
void DecodeRle8(const std::vector<std::uint8_t>& code, int width, int height, std::vector<std::uint8_t>& pixels);

// The RLE8 code of a whole frame (top row first in pixels).
std::vector<std::uint8_t> EncodeRle8(const std::vector<std::uint8_t>& pixels, int width, int height);

// A complete AVI file: one RLE8 video stream, every frame a key frame.
std::vector<std::uint8_t> WriteAvi(int width, int height, std::uint32_t microSecPerFrame,
                                   const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::vector<std::uint8_t>>& framePixels);

} // namespace aviclip
