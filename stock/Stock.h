// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's own tubes: items (what is in the drawers), measurements (how
// each tube tested) and matched sets (pairs and quads), kept in one SQLite
// file per user.
//
// The file carries its schema version in PRAGMA user_version; an older file
// is copied aside ("stock.sqlite.v1.bak") before a migration changes it, a
// newer one is refused and left alone. Foreign keys are on, the journal is
// WAL, every change is one transaction, and a second process on the same
// file waits (busy timeout) rather than failing.
//
// No Qt and no pack: the caller links a written name to the pack's type
// (TItem::Type) and supplies the reference test point of a measurement
// (see PackLink.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stock {

// Every failure of the library: what went wrong in words the user reads,
// naming the file, the row or the field.
class TStockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TItem {
    std::int64_t Id = 0;     // 0 until stored
    std::string Designator;  // as the user writes it ("12ax7 wa")
    std::string Type;        // the pack's designator it was found as, empty when not found
    std::string Maker;
    int Count = 1;           // tubes in this item, at least 1
    std::string Condition;   // "new", "NOS", "used, tests good" ...: free text
    std::string Location;    // "drawer 3"
    std::string Bought;      // "2024-05-01" or free text
    std::string Notes;
};

// Volts at the electrodes; Vg2 is empty for a triode.
struct TTestPoint {
    double Va = 0;
    std::optional<double> Vg2;
    double Vg1 = 0;
};

struct TMeasurement {
    std::int64_t Id = 0;     // 0 until stored
    std::int64_t ItemId = 0;
    std::string Tube;        // which tube of the item: "1", "A", a serial; may be empty when Count is 1
    std::string Date;        // "2026-12-16"
    std::string Method;      // the tester or the method: "tester", "curve tracer", "in circuit"
    TTestPoint Point;
    std::optional<double> Ia; // mA
    std::optional<double> S;  // mA/V
    std::string Notes;
};

// The reference a measurement is compared with: the tester's test point or
// the data sheet's typical operation.
struct TReference {
    std::string Origin;       // "tester" or "data sheet": the words of the comparison
    TTestPoint Point;
    std::optional<double> Ia; // mA
    std::optional<double> S;  // mA/V
};

// "S 1.35 mA/V = 84 % of the tester's 1.6", "Ia 48 mA = 96 % of the data
// sheet's 50": one line per figure both have, empty when none. A
// measurement taken at another test point than the reference's says both
// points at the end of its lines, since the fraction then means little.
std::vector<std::string> CompareWithReference(const TMeasurement& m, const TReference& ref);

// The spread of a figure over a set: (max - min) / mean, 0.05 for 5 %.
// Empty when a member lacks the figure.
struct TSpread {
    std::optional<double> Ia;
    std::optional<double> S;
};
// The spread of the members' figures; the same whatever their order.
TSpread SpreadOf(const std::vector<TMeasurement>& members);

struct TMatchedSet {
    std::int64_t Id = 0;                 // 0 until stored
    std::string Name;                    // "quad for the 6L6GC amp"
    std::vector<std::int64_t> Members;   // measurement ids, 2 or 4
    TSpread Spread;                      // computed when read
};

// A proposed set: the measurements of one type whose Ia and S lie within
// the limit, least spread first.
struct TProposal {
    std::vector<std::int64_t> Members; // measurement ids
    TSpread Spread;
};

// From measurements of one type, the pairs (size 2) or quads (size 4) whose
// spread of Ia and of S is at most limit (0.05 = 5 %), least spread first;
// no measurement in two proposals; measurements without Ia and S are left
// out. A measurement's tube belongs to one proposal at most.
std::vector<TProposal> ProposeSets(const std::vector<TMeasurement>& measurements, int size, double limit = 0.05);
// The measurements no stored set holds: a tube already matched is not
// proposed again (the window and stock match alike).
std::vector<TMeasurement> OutsideSets(const std::vector<TMeasurement>& measurements,
                                      const std::vector<TMatchedSet>& sets);

// What the tube view says of one type.
struct TStockSummary {
    int Tubes = 0;  // the sum of the counts of the items of the type
    int Pairs = 0;
    int Quads = 0;
};
// "In your stock: 4 (one matched pair)", "In your stock: 1",
// "In your stock: 8 (two matched quads)"; empty for no tubes.
std::string SummaryText(const TStockSummary& summary);

// Filter as you type over a list already read: the indexes of items whose
// designator or pack type (without regard to case, spaces and hyphens),
// maker, location, condition or notes (without regard to case) hold text,
// in list order. The empty text keeps all.
std::vector<std::size_t> FilterItems(const std::vector<TItem>& items, std::string_view text);

// What a delete removed, to put back with Restore (undo of the last delete).
struct TDeleted {
    TItem Item;
    std::vector<TMeasurement> Measurements;
    std::vector<TMatchedSet> Sets; // sets that lost a member were removed whole
};

// The outcome of an import: all rows or none. Items come first: a
// measurement row names its item by the id the item has in the stock (the
// export's id column). A row's id is kept when given, and refused when the
// stock has it already; a row without one gets a new id.
struct TImportResult {
    std::size_t Rows = 0;
};

// ~/.local/share/ruzedo/stock.sqlite, or under $XDG_DATA_HOME when set.
std::string DefaultStockPath();

// ReadOnly opens an existing file to read it (a file the user may not
// write among them): nothing is created, updated or written, and every
// change throws TStockError.
enum class TOpenMode { ReadWrite, ReadOnly };

class TStock {
public:
    // Opens or creates the file (and its folder). Throws TStockError for a
    // damaged file, a file that is not a stock database, a schema newer than
    // this program's, or a folder it cannot write; the file is left as it
    // was, a WAL beside it too.
    static std::unique_ptr<TStock> Open(const std::string& path, TOpenMode mode = TOpenMode::ReadWrite);
    ~TStock();
    TStock(const TStock&) = delete;
    TStock& operator=(const TStock&) = delete;

    const std::string& Path() const;
    static int SchemaVersion(); // what this program writes

    // Items, by designator then id. Every writer validates first (count at
    // least 1, a designator) and throws TStockError naming the field.
    std::vector<TItem> Items() const;
    std::optional<TItem> Item(std::int64_t id) const;
    std::int64_t AddItem(const TItem& item);
    void UpdateItem(const TItem& item);
    TDeleted DeleteItem(std::int64_t id);
    void Restore(const TDeleted& deleted); // the same ids again

    // Measurements; a test point needs Va, and Ia or S.
    std::vector<TMeasurement> Measurements(std::int64_t itemId) const;
    std::vector<TMeasurement> MeasurementsOfType(const std::string& type) const;
    std::int64_t AddMeasurement(const TMeasurement& m);
    void UpdateMeasurement(const TMeasurement& m);
    void DeleteMeasurement(std::int64_t id);

    // Matched sets, spreads computed from their measurements.
    std::vector<TMatchedSet> Sets() const;
    std::vector<TMatchedSet> SetsOfType(const std::string& type) const;
    std::int64_t AddSet(const std::string& name, const std::vector<std::int64_t>& members);
    void DeleteSet(std::int64_t id);

    TStockSummary Summary(const std::string& type) const;
    // The pack types of every item, sorted, each once: "what I have".
    std::vector<std::string> Types() const;

    // CSV (RFC 4180, a heading line, UTF-8); export then import into an
    // empty file gives the same items and measurements back. An import
    // checks every row first and stores all or nothing; an error names the
    // line and the column ("line 12, count: -1 is not a count").
    void ExportItemsCsv(std::ostream& out) const;
    TImportResult ImportItemsCsv(std::istream& in);
    // The same, with the type of every row that names none found by
    // linkType from its designator (LinkType in PackLink.h, for one):
    // a spreadsheet's rows come in linked to the pack.
    TImportResult ImportItemsCsv(std::istream& in, const std::function<std::string(std::string_view)>& linkType);
    void ExportMeasurementsCsv(std::ostream& out) const;
    TImportResult ImportMeasurementsCsv(std::istream& in);

private:
    TStock();
    struct TData;
    std::unique_ptr<TData> D;
};

} // namespace stock
