// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the search window's animation, four tubes whose heaters light up
// one after the other, and writes it as an RLE8 AVI clip:
//
//     anitube_gen OUT.avi
//
// 153 x 41 pixels, 4 frames, 300 ms a frame. Palette index 0 is the
// background, which the animation control shows in the window's colour.

#include "AviClip.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int Width = 153;
constexpr int Height = 41;
constexpr int Frames = 4;
constexpr std::uint32_t MicroSecPerFrame = 300000;

enum : std::uint8_t {
    Background,
    Black,
    PlateDark,
    PlateLight,
    Glass,
    GlassShine,
    Getter,
    HeaterDim,
    HeaterWarm,
    HeaterHot,
    Glow,
    PinMetal,
    Bakelite,
};

const std::vector<std::uint32_t> Palette = {
    0xC0C0C0, // background (shown transparent)
    0x000000, 0x505058, 0x8C8C96, 0x7890AA, 0xE6F0FA, 0x4A4A58,
    0x6E2008, 0xFF8C1E, 0xFFE080, 0xF0B070, 0xB4B4B4, 0x3C2A20,
};

class TCanvas {
public:
    std::vector<std::uint8_t> Pixels = std::vector<std::uint8_t>(std::size_t(Width * Height), Background);

    void Set(int x, int y, std::uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < Width && y < Height)
            Pixels[std::size_t(y * Width + x)] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, std::uint8_t c) // inclusive corners
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
};

// heat: 0 cold, 1 warming (afterglow), 2 fully lit.
void DrawTube(TCanvas& c, int cx, int heat)
{
    // Envelope: a dome on straight sides.
    const int top = 1, bottom = 30, half = 10;
    for (int y = top + 4; y <= bottom; ++y) {
        c.Set(cx - half - 1, y, Glass);
        c.Set(cx + half + 1, y, Glass);
    }
    const int dome[4] = {5, 8, 9, 10}; // half widths of the dome rows
    for (int i = 0; i < 4; ++i) {
        const int y = top + i;
        const int w = dome[i];
        if (i == 0)
            c.Fill(cx - w, y, cx + w, y, Glass);
        else {
            const int prev = dome[i - 1];
            c.Fill(cx - w - 1, y, cx - prev - 1, y, Glass);
            c.Fill(cx + prev + 1, y, cx + w + 1, y, Glass);
        }
    }
    c.Fill(cx - 8, 6, cx - 8, 27, GlassShine);
    c.Fill(cx - 7, 5, cx - 7, 8, GlassShine);

    // Getter mirror at the top, micas and the plate with its slot.
    c.Fill(cx - 5, 2, cx + 5, 3, Getter);
    c.Fill(cx - 9, 8, cx + 9, 8, PlateLight);
    c.Fill(cx - 9, 25, cx + 9, 25, PlateLight);
    c.Fill(cx - 7, 9, cx + 7, 24, PlateDark);
    c.Fill(cx - 7, 9, cx - 7, 24, PlateLight);
    c.Fill(cx + 7, 9, cx + 7, 24, Black);

    const std::uint8_t edge = heat == 2 ? HeaterWarm : HeaterDim;
    const std::uint8_t core = heat == 2 ? HeaterHot : heat == 1 ? HeaterWarm : HeaterDim;
    c.Fill(cx - 2, 11, cx + 2, 22, heat == 0 ? std::uint8_t(Black) : edge);
    c.Fill(cx - 1, 12, cx + 1, 21, heat == 0 ? std::uint8_t(HeaterDim) : core);
    if (heat == 2) {
        // The glow spills over the top mica and lights the glass.
        c.Fill(cx - 3, 6, cx + 3, 7, Glow);
        c.Fill(cx - 1, 5, cx + 1, 5, Glow);
        c.Fill(cx - 2, 26, cx + 2, 27, Glow);
    }

    // Stem, base and pins.
    c.Fill(cx - 9, 28, cx + 9, 30, Getter);
    c.Fill(cx - 10, 31, cx + 10, 35, Bakelite);
    c.Fill(cx - 10, 35, cx + 10, 35, Black);
    for (int px : {cx - 7, cx - 3, cx + 2, cx + 6})
        c.Fill(px, 36, px + 1, 39, PinMetal);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: anitube_gen OUT.avi\n");
        return 2;
    }
    const int centres[Frames] = {19, 57, 95, 133};
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f = 0; f < Frames; ++f) {
        TCanvas canvas;
        for (int t = 0; t < Frames; ++t) {
            const int heat = t == f ? 2 : (t + 1) % Frames == f ? 1 : 0;
            DrawTube(canvas, centres[t], heat);
        }
        frames.push_back(canvas.Pixels);
    }
    try {
        const auto bytes = aviclip::WriteAvi(Width, Height, MicroSecPerFrame, Palette, frames);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "anitube_gen: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "anitube_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
