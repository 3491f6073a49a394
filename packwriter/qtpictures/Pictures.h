// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures of the pack: a base picture for every base type and a basing
// diagram for every basing, drawn from bases.csv, basings.csv and
// pinfunctions.csv, or a hand-made picture read from data/pictures/.
//
// Drawing goes through QPainter into a QImage without antialiasing, then to
// one bit per pixel. Every text is set in DejaVu Sans loaded from its file
// (fonts-dejavu-core), with fixed pixel sizes and hinting, so the same
// sources give the same pixels whatever fonts the machine prefers.
//
// Drawing needs a QGuiApplication for the fonts. When the process has no
// application object yet, the first drawing call makes one on the offscreen
// platform and keeps it for the rest of the run, with fontconfig reading an
// empty configuration so that no machine or user setting (an autohinter)
// changes a glyph. Let it do so where the pictures must repeat byte for byte
// (the pack build): an application made by the caller keeps the machine's
// fontconfig setup. A process that made a plain QCoreApplication gets a clear
// error.

#include "packwriter/PackPictures.h"

#include "datapack/Bitmaps.h"

#include <QImage>

#include <array>
#include <map>
#include <string>

namespace packwriter {

inline constexpr int BasePictureSide = 120;   // the base picture box of the Pinout tab
inline constexpr int DiagramWidth = 300;      // the basing diagram control
inline constexpr int DiagramHeight = 280;
inline constexpr char PictureFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The base seen from below, pins at their places for the family and numbered
// clockwise; 120 x 120.
datapack::TMonoPicture DrawBasePicture(const TBaseInfo& base);

// The pin circle seen from below with each pin's number and the label of its
// function (abbreviations: function name -> label), top caps above the
// circle, the basing and base names below; 300 x 280. A pin numbered beyond
// the base's pin count widens the circle rather than being lost.
datapack::TMonoPicture DrawBasingDiagram(const TBasingInfo& basing, const TBaseInfo& base,
                                         const std::map<std::string, std::string>& abbreviations);

// The same two pictures drawn for a screen of device pixel ratio `ratio`:
// the image has ratio times the pixels (rounded up) and says its ratio;
// lines, pins and glyphs are drawn at the finer size, not blown up. At ratio
// 1 its black pixels are exactly those of the functions above, so of the
// pictures in a pack.
QImage DrawBaseImage(const TBaseInfo& base, qreal ratio);
QImage DrawBasingImage(const TBasingInfo& basing, const TBaseInfo& base,
                       const std::map<std::string, std::string>& abbreviations, qreal ratio);

// The label of a function missing from the abbreviations: built from the
// function name ("Grid 4" g4, "Anode (3)" a''', "Beam plates" bp).
std::string FallbackAbbreviation(const std::string& function,
                                 const std::map<std::string, std::string>& abbreviations);

// A hand-made picture (PNG or PBM, black on white; any other format Qt reads
// is taken as well) as one bit per pixel: a pixel is black when it is darker
// than middle grey over white paper. Throws std::runtime_error naming the
// file and the reason when it cannot be read.
datapack::TMonoPicture LoadPictureFile(const std::string& path);

// The pack's pictures drawn with the functions above.
class TQtPictureMaker : public TPictureMaker {
public:
    datapack::TMonoPicture BasePicture(const TBaseInfo& base) override { return DrawBasePicture(base); }
    datapack::TMonoPicture BasingDiagram(const TBasingInfo& basing, const TBaseInfo& base,
                                         const std::map<std::string, std::string>& abbreviations) override
    {
        return DrawBasingDiagram(basing, base, abbreviations);
    }
    datapack::TMonoPicture LoadFile(const std::string& path) override { return LoadPictureFile(path); }
};

} // namespace packwriter
