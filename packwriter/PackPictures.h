// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures a pack carries: a base picture for every base type a basing
// uses and a diagram for every basing, or a hand-made picture in their place.
//
// The writer only decides which pictures a pack needs; drawing them (fonts,
// a painter) is the job of a TPictureMaker, so that this library needs no
// GUI toolkit. The one the tool uses lives in packwriter/qtpictures.

#include "packwriter/Sources.h"

#include "datapack/Bitmaps.h"
#include "datapack/PackExtension.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace packwriter {

// A row of bases.csv. Layout is one of gap, key, ux, circle, inline, other
// (letter case ignored); any other layout is drawn as "other". The same
// type the pack carries the picture sources in, so a screen can draw them.
using TBaseInfo = datapack::TPictureBase;

// A row of basings.csv: Pins holds the functions of TC1, TC2 and pins 1 to
// 12 by name, "" for an unused position.
using TBasingInfo = datapack::TPictureBasing;

class TPictureMaker {
public:
    virtual ~TPictureMaker() = default;
    virtual datapack::TMonoPicture BasePicture(const TBaseInfo& base) = 0;
    virtual datapack::TMonoPicture BasingDiagram(const TBasingInfo& basing, const TBaseInfo& base,
                                                 const std::map<std::string, std::string>& abbreviations) = 0;
    // A hand-made picture file as one bit per pixel; throws
    // std::runtime_error naming the file and the reason.
    virtual datapack::TMonoPicture LoadFile(const std::string& path) = 0;
};

// Adds the pictures of the sources to sources.Pack, base pictures first,
// and what the drawn ones were drawn from to sources.Pack.PictureSources.
// A hand-made picture that cannot be read or is too large is a problem
// (an error) and no picture is added in its place.
void AddPictures(TDatabaseSources& sources, std::vector<TProblem>& problems, TPictureMaker& maker);

} // namespace packwriter
