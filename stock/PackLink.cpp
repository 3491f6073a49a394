// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/PackLink.h"

#include "datapack/TextHelpers.h"
#include "tubeview/core/Suggest.h"
#include "tubeview/core/TypedName.h"
#include "tubeview/core/TubedataCore.h"

#include <algorithm>

namespace stock {
namespace {

// The words the short-data rows of the tester's settings carry.
constexpr const char* TesterNote = "Tester test point";
// The origin text that ShortDataOrigins reports for a row taken from the tester's settings.
constexpr const char* TesterOrigin = "tester setting";

// A number only when the whole text is one value. An empty cell, or one with words around the
// number, gives nothing rather than a partial figure.
std::optional<double> Figure(const std::string& text)
{
    if (text.empty() || !datapack::IsWholeValue(text))
        return std::nullopt;
    return datapack::ParseValue(text);
}

} // namespace

// Empty when ResolveTyped finds no type for the written name.
std::string LinkType(tubeview::TTubedataCore& core, std::string_view written)
{
    if (auto type = tubeview::ResolveTyped(core, written))
        return *type;
    return std::string();
}

std::optional<TReference> ReferenceOf(tubeview::TTubedataCore& core, const std::string& type)
{
    // Declared outside the try block so the results outlive it. Any error from the lookup or the
    // reads means no reference.
    std::int32_t key = 0;
    tubeview::TValueList list;
    std::vector<std::string> origins;
    try {
        key = core.DesignatorKey(type);
        core.FillShortData(key, list);
        origins = core.ShortDataOrigins(key);
    } catch (const std::exception&) {
        return std::nullopt; // not in the pack, or no short data to read
    }
    // The heading's index in list.Headings, or -1 when the heading is absent. A row shorter than
    // the headings reads as "" through cell below.
    auto column = [&](const char* heading) {
        const auto at = std::find(list.Headings.begin(), list.Headings.end(), heading);
        return at == list.Headings.end() ? -1 : int(at - list.Headings.begin());
    };
    const int va = column("Va"), vg2 = column("Vg2"), vg1 = column("Vg1"), ia = column("Ia"), s = column("S"),
              notes = column("Notes");
    // Without a Va column, no row can give a reference.
    if (va < 0)
        return std::nullopt;
    auto cell = [](const std::vector<std::string>& row, int c) {
        return c >= 0 && std::size_t(c) < row.size() ? row[std::size_t(c)] : std::string();
    };
    // A missing Va reads as 0 and the row is refused. A missing Vg1 reads as 0 V and the row is
    // kept. A row needs Va > 0 and at least one of Ia or S. For example, Va "250", Vg1 "", Ia ""
    // and S "2.2" give Va 250, Vg1 0, no Ia, S 2.2.
    auto reference = [&](const std::vector<std::string>& row, const char* origin) -> std::optional<TReference> {
        TReference ref;
        ref.Origin = origin;
        ref.Point.Va = Figure(cell(row, va)).value_or(0);
        ref.Point.Vg2 = Figure(cell(row, vg2));
        ref.Point.Vg1 = Figure(cell(row, vg1)).value_or(0);
        ref.Ia = Figure(cell(row, ia));
        ref.S = Figure(cell(row, s));
        if (ref.Point.Va <= 0 || (!ref.Ia && !ref.S))
            return std::nullopt;
        return ref;
    };
    // First pass: the first tester row that makes a reference wins. A row is a tester row by its
    // Notes cell or by its origin, and origins are matched to rows by index; rows beyond the
    // origins list count only by their notes.
    for (std::size_t r = 0; r < list.Rows.size(); ++r) {
        const bool tester = cell(list.Rows[r], notes) == TesterNote ||
                            (r < origins.size() && origins[r] == TesterOrigin);
        if (tester)
            if (auto ref = reference(list.Rows[r], "tester"))
                return ref;
    }
    // Second pass, reached only when no tester row gave a reference: the first usable row of any
    // kind wins. The tester rows were already refused above, so they fail again here.
    for (const auto& row : list.Rows)
        if (auto ref = reference(row, "data sheet"))
            return ref;
    return std::nullopt;
}

} // namespace stock
