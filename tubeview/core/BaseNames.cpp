// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/BaseNames.h"

#include "datapack/TextHelpers.h"

#include <algorithm>

namespace tubeview {

namespace {

// A base as the pack names it, together with the other names users know it by.
struct TKnownBase {
    const char* Base;
    std::vector<const char*> Names; // the usual name first
};

// The function-local static is built once, on the first call, and then shared.
const std::vector<TKnownBase>& KnownBases()
{
    static const std::vector<TKnownBase> bases{
        {"B9A", {"Noval", "9-pin miniature"}},
        {"B7G", {"Miniature 7-pin", "7-pin miniature", "Button 7"}},
        {"Rimlock", {"B8A"}},
        {"Loctal", {"Loktal", "Lock-in"}},
        {"B8G", {"Loktal (European)"}},
        {"Octal", {"International octal", "IO", "K8A"}},
        {"Magnoval", {"B9D"}},
        {"Duodecar", {"Compactron"}},
        {"Decal", {"B10B"}},
        {"Side contact", {"P8A"}},
        {"UX4", {"American 4-pin"}},
        {"UX5", {"American 5-pin"}},
        {"UX6", {"American 6-pin"}},
        {"UX7", {"American 7-pin"}},
    };
    return bases;
}

bool SameName(std::string_view a, std::string_view b)
{
    return datapack::LowerAscii(a) == datapack::LowerAscii(b);
}

} // namespace

// The base must match exactly, case included. Its other names are joined with ", " in table order,
// so "Octal" gives "International octal, IO, K8A".
std::string KnownBaseNames(std::string_view base)
{
    for (const auto& known : KnownBases())
        if (base == known.Base) {
            std::string names;
            for (const char* name : known.Names)
                names += (names.empty() ? "" : ", ") + std::string(name);
            return names;
        }
    return {};
}

// Three passes run in turn: an exact pack name, then a pack name in any case, then a known other
// name. For example, "loktal" gives "Loctal" only when bases contains "Loctal".
std::string BaseOfName(std::string_view name, const std::vector<std::string>& bases)
{
    if (std::find(bases.begin(), bases.end(), name) != bases.end())
        return std::string(name);
    for (const auto& base : bases)
        if (SameName(base, name))
            return base;
    // A known name is accepted only when its base is in bases, so the result is always one of the
    // pack's bases or empty.
    for (const auto& known : KnownBases())
        for (const char* other : known.Names)
            if (SameName(other, name) && std::find(bases.begin(), bases.end(), known.Base) != bases.end())
                return known.Base;
    return {};
}

} // namespace tubeview
