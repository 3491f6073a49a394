// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/PackPictures.h"

#include <memory>

namespace packwriter {

void AddPictures(TDatabaseSources& sources, std::vector<TProblem>& problems, TPictureMaker& maker)
{
    auto& pack = sources.Pack;
    std::map<std::string, TBaseInfo> bases;
    for (const auto& b : sources.Bases)
        bases[b.Name] = TBaseInfo{b.Name, b.Layout, b.Pins};
    auto handMade = [&](const std::string& name) -> std::unique_ptr<datapack::TMonoPicture> {
        auto found = sources.HandMadePictures.find(name);
        if (found == sources.HandMadePictures.end())
            return nullptr;
        try {
            auto picture = std::make_unique<datapack::TMonoPicture>(maker.LoadFile(found->second));
            if (picture->Width > datapack::MaxBitmapSide || picture->Height > datapack::MaxBitmapSide) {
                problems.push_back({found->second, 0,
                                    "the picture is " + std::to_string(picture->Width) + " x " +
                                        std::to_string(picture->Height) + " pixels; at most 500 x 500 fit",
                                    false});
                return nullptr;
            }
            return picture;
        } catch (const std::exception& e) {
            problems.push_back({found->second, 0, e.what(), false});
            return nullptr;
        }
    };
    std::map<std::string, bool> baseUsed;
    for (const auto& b : pack.Basings)
        baseUsed[b.Base] = true;
    auto& drawn = pack.PictureSources;
    for (const auto& base : sources.Bases) {
        if (!baseUsed[base.Name])
            continue;
        auto picture = handMade(base.Name);
        if (!picture) {
            drawn.Bases[base.Name] = bases[base.Name];
            drawn.DrawnBases.insert(base.Name);
        }
        pack.Pictures.push_back({base.Name, picture ? *picture : maker.BasePicture(bases[base.Name])});
    }
    for (const auto& b : pack.Basings) {
        auto picture = handMade(b.Name);
        if (picture) {
            pack.Pictures.push_back({b.Name, *picture});
            continue;
        }
        TBasingInfo info{b.Name, b.Base, b.Pins};
        const auto base = bases.count(b.Base) ? bases[b.Base] : TBaseInfo{b.Base, "other", 0};
        drawn.Bases[base.Name] = base;
        drawn.Basings[b.Name] = info;
        pack.Pictures.push_back({b.Name, maker.BasingDiagram(info, base, sources.Abbreviations)});
    }
    if (!drawn.Empty())
        drawn.Abbreviations = sources.Abbreviations;
}

} // namespace packwriter
