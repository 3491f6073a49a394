// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder bodies: the library is being written; every call fails plainly.
#include "stock/Stock.h"
#include "stock/PackLink.h"

namespace stock {
namespace {
[[noreturn]] void NotYet() { throw TStockError("the stock library is not built yet"); }
} // namespace

std::vector<std::string> CompareWithReference(const TMeasurement&, const TReference&) { NotYet(); }
std::vector<TProposal> ProposeSets(const std::vector<TMeasurement>&, int, double) { NotYet(); }
std::string SummaryText(const TStockSummary&) { NotYet(); }
std::vector<std::size_t> FilterItems(const std::vector<TItem>&, std::string_view) { NotYet(); }
std::string DefaultStockPath() { NotYet(); }

struct TStock::TData {
    std::string Path;
};
TStock::TStock() : D(std::make_unique<TData>()) {}
TStock::~TStock() = default;
std::unique_ptr<TStock> TStock::Open(const std::string&) { NotYet(); }
const std::string& TStock::Path() const { return D->Path; }
int TStock::SchemaVersion() { return 1; }
std::vector<TItem> TStock::Items() const { NotYet(); }
std::optional<TItem> TStock::Item(std::int64_t) const { NotYet(); }
std::int64_t TStock::AddItem(const TItem&) { NotYet(); }
void TStock::UpdateItem(const TItem&) { NotYet(); }
TDeleted TStock::DeleteItem(std::int64_t) { NotYet(); }
void TStock::Restore(const TDeleted&) { NotYet(); }
std::vector<TMeasurement> TStock::Measurements(std::int64_t) const { NotYet(); }
std::vector<TMeasurement> TStock::MeasurementsOfType(const std::string&) const { NotYet(); }
std::int64_t TStock::AddMeasurement(const TMeasurement&) { NotYet(); }
void TStock::UpdateMeasurement(const TMeasurement&) { NotYet(); }
void TStock::DeleteMeasurement(std::int64_t) { NotYet(); }
std::vector<TMatchedSet> TStock::Sets() const { NotYet(); }
std::vector<TMatchedSet> TStock::SetsOfType(const std::string&) const { NotYet(); }
std::int64_t TStock::AddSet(const std::string&, const std::vector<std::int64_t>&) { NotYet(); }
void TStock::DeleteSet(std::int64_t) { NotYet(); }
TStockSummary TStock::Summary(const std::string&) const { NotYet(); }
std::vector<std::string> TStock::Types() const { NotYet(); }
void TStock::ExportItemsCsv(std::ostream&) const { NotYet(); }
TImportResult TStock::ImportItemsCsv(std::istream&) { NotYet(); }
void TStock::ExportMeasurementsCsv(std::ostream&) const { NotYet(); }
TImportResult TStock::ImportMeasurementsCsv(std::istream&) { NotYet(); }

std::string LinkType(tubeview::TTubedataCore&, std::string_view) { NotYet(); }
std::optional<TReference> ReferenceOf(tubeview::TTubedataCore&, const std::string&) { NotYet(); }

} // namespace stock
