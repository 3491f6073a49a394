// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the stock tests share: a stock file in a fresh folder, and rows to
// fill it with.

#include "TempFiles.h"
#include "stock/Stock.h"

#include <memory>
#include <string>

namespace fixtures {

// A new stock file in its own temporary folder.
struct TStockFile {
    explicit TStockFile(const std::string& tag) : Dir(tag), Path(Dir.File("stock.sqlite")) {}
    std::unique_ptr<stock::TStock> Open() const { return stock::TStock::Open(Path); }

    TTempDir Dir;
    std::string Path;
};

inline stock::TItem Item(const std::string& designator, int count = 1, const std::string& type = std::string())
{
    stock::TItem item;
    item.Designator = designator;
    item.Type = type.empty() ? designator : type;
    item.Count = count;
    return item;
}

inline stock::TMeasurement Measurement(std::int64_t item, std::optional<double> ia, std::optional<double> s,
                                       const std::string& tube = std::string())
{
    stock::TMeasurement m;
    m.ItemId = item;
    m.Tube = tube;
    m.Date = "2026-12-16";
    m.Method = "tester";
    m.Point = {250, std::nullopt, -2};
    m.Ia = ia;
    m.S = s;
    return m;
}

// The bytes of a file, to show it was left alone.
std::string FileBytes(const std::string& path);

} // namespace fixtures
