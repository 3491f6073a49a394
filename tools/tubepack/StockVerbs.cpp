// SPDX-License-Identifier: GPL-3.0-or-later
// stock: the user's own tubes from the command line, through the same
// stock library as the "My tubes" window. One verb with subverbs (list,
// add, measure, match, export, import, delete), each with its own usage;
// every subverb takes --db FILE, the default being the user's own file.
#include "Verbs.h"

#include "stock/PackLink.h"
#include "stock/Stock.h"
#include "stock/StockCsv.h"

#include "datapack/TextHelpers.h"
#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubedataCore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace tubepack {

using nlohmann::json;

namespace {

// Runs the stock verb: Stock picks a subverb from the static table Subverbs builds and parses the
// rest of the arguments against that subverb's accepted options, each list with --db added by
// With. It then calls the handler and turns any EUsage into the subverb's usage text with status
// 2. Handlers open the stock themselves: list, match, export and delete go through OpenToRead,
// which needs an existing file, while add, measure and import go through OpenToWrite. An optional
// TPack, from --pack or the program's own database, links written designators to pack types.
// Output is compact JSON through Dump, or text with tables laid out by Columns.
struct TSubverb {
    std::string Usage;   // "add DESIGNATOR [--maker NAME] ..."
    std::string Help;    // one line
    std::string Options; // its option lines, after the common --db line
    // The options ParseArgs accepts for this subverb, each with its value count; With adds
    // {"--db", 1} to every list.
    std::vector<TOption> Accepts;
    // Called with arguments already parsed against Accepts; its return value is the process
    // status.
    std::function<int(const TParsedArgs&, std::ostream& out, std::ostream& err)> Run;
};
using TSubverbs = std::map<std::string, TSubverb>;

// Printed under the stock usage and under each subverb's usage, and also given as the verb table's
// option text.
const char* const DbOption = "  --db FILE           the stock file (default ~/.local/share/ruzedo/stock.sqlite,\n"
                             "                      under $XDG_DATA_HOME when that is set)\n";
// Appended to the option text of list, add, measure, match and import, the subverbs that accept
// --pack.
const char* const PackOption = "  --pack PACK         the data pack that links a written name to its type (the\n"
                               "                      program's own database when left out, where it is there)\n";

std::string Dump(const json& j)
{
    // One compact line; invalid UTF-8 is replaced rather than thrown on.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json OrNull(const std::string& text)
{
    // Empty text becomes null, so a reader can tell an absent field from a value.
    return text.empty() ? json(nullptr) : json(text);
}

json OrNull(const std::optional<double>& value)
{
    // An absent figure becomes null and a present one a number, never a string.
    return value ? json(*value) : json(nullptr);
}

// A figure as the user would write it: "6.3", "1.35", "72".
std::string Figure(double value)
{
    return datapack::FormatGeneral(value);
}

// A number as the stock's CSV import reads one: the whole text, a decimal
// point, one sign. A comma is refused rather than dropped ("5,8" would be
// 58), and so are spaces inside ("2 5 0").
double ParseNumber(const std::string& option, const std::string& text)
{
    // ReadFigure decides what counts as a number, so a value typed here and one imported from CSV
    // are read alike.
    if (const auto value = stock::ReadFigure(text))
        return *value;
    std::string hint;
    // Only a single comma is taken for a decimal mark: "5,8" is retried with a point just to build
    // the hint, while "1,250,000" gets none. Either way the text is refused.
    if (std::string point = text; std::count(point.begin(), point.end(), ',') == 1) {
        std::replace(point.begin(), point.end(), ',', '.');
        if (const auto value = stock::ReadFigure(point))
            hint = " (the decimal mark is a point: " + Figure(*value) + ")";
    }
    throw EUsage(option + ": " + stock::QuotedValue(text) + " is not a number" + hint);
}

// An absent option gives nullopt, and a present one must parse or the command stops.
std::optional<double> NumberOption(const TParsedArgs& a, const std::string& option)
{
    if (!a.Has(option))
        return std::nullopt;
    return ParseNumber(option, a.Value(option));
}

std::int64_t ParseId(const std::string& what, const std::string& text)
{
    std::int64_t id = 0;
    // The whole text must be read as a number: "12a" and "" fail here, and "0" and "-3" fail the
    // id < 1 test.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id < 1)
        throw EUsage(what + ": \"" + text + "\" is not " + (what == "ITEM" ? "an item" : "a") + " number");
    return id;
}

// "5%", "5" or "2.5 %": a share of at most 100 %, as a fraction.
double ParseLimit(const std::string& text)
{
    std::string number = text;
    // Trailing percent signs and spaces are stripped, so "2.5 %" is read as 2.5 and returns 0.025,
    // and "5%" returns 0.05.
    while (!number.empty() && (number.back() == '%' || number.back() == ' '))
        number.pop_back();
    // Unreadable text becomes -1, which the range test then refuses.
    const double percent = stock::ReadFigure(number).value_or(-1);
    // Written as !(...) so NaN also fails: 0 is refused and 100 allowed.
    if (!(percent > 0 && percent <= 100))
        throw EUsage("--limit: " + stock::QuotedValue(text) + " is not a percentage above 0 and at most 100");
    return percent / 100;
}

std::string DbPath(const TParsedArgs& a)
{
    // An empty --db value is refused rather than falling back to the default path.
    if (a.Has("--db") && a.Value("--db").empty())
        throw EUsage("--db needs a file name");
    return a.Has("--db") ? a.Value("--db") : stock::DefaultStockPath();
}

// The verbs that only read never create the file: a mistyped --db would
// otherwise show an empty stock, and leave an empty database behind. They
// open it read-only, so a stock the user may not change can still be
// listed and exported; change is for delete and match --save, which
// change a stock that is there already.
std::unique_ptr<stock::TStock> OpenToRead(const TParsedArgs& a, bool change = false)
{
    const std::string path = DbPath(a);
    std::error_code ec;
    // The error_code overload does not throw, and an error counts as no file.
    if (!std::filesystem::exists(path, ec))
        throw std::runtime_error(path + ": no stock file there (stock add or stock import makes one)");
    // change picks ReadWrite for delete and match --save; every other caller gets ReadOnly.
    return stock::TStock::Open(path, change ? stock::TOpenMode::ReadWrite : stock::TOpenMode::ReadOnly);
}

std::unique_ptr<stock::TStock> OpenToWrite(const TParsedArgs& a)
{
    // Opens with Open's default mode and, unlike OpenToRead, does not first require the file to be
    // there.
    return stock::TStock::Open(DbPath(a));
}

// The pack of --pack, else the program's own database where it is there;
// loaded once per run, with its headless core.
struct TPack {
    TPack(const std::string& path, bool named) : Path(path), Named(named)
    {
        // Db is opened before the core is made from it; Db is declared before Core, so it is
        // constructed first and destroyed last.
        OpenPack(Db, path);
        Core = std::make_unique<tubeview::TTubedataCore>(Db);
    }
    std::string Path;
    // When false, a name the pack lacks falls back to the stock's own types instead of failing.
    bool Named; // given with --pack, not the program's own
    datapack::TDatabase Db;
    std::unique_ptr<tubeview::TTubedataCore> Core;
};

std::unique_ptr<TPack> PackOf(const TParsedArgs& a)
{
    if (!a.Has("--pack")) {
        const std::string own = ProgramPack();
        // With no --pack and no program database, callers get nullptr and skip linking and
        // comparing.
        return own.empty() ? nullptr : std::make_unique<TPack>(own, false);
    }
    if (a.Value("--pack").empty())
        throw EUsage("--pack needs a file name");
    return std::make_unique<TPack>(a.Value("--pack"), true);
}

stock::TItem ItemOf(const stock::TStock& s, std::int64_t id)
{
    // Throws with the stock's path, so callers use the returned item without checking it.
    auto item = s.Item(id);
    if (!item)
        throw std::runtime_error(s.Path() + ": no item " + std::to_string(id));
    return *item;
}

json ItemJson(const stock::TItem& i)
{
    // Only the type becomes null when empty; the other text fields stay strings, "" included.
    return {{"id", i.Id},
            {"designator", i.Designator},
            {"type", OrNull(i.Type)},
            {"maker", i.Maker},
            {"count", i.Count},
            {"condition", i.Condition},
            {"location", i.Location},
            {"bought", i.Bought},
            {"notes", i.Notes}};
}

json MeasurementJson(const stock::TMeasurement& m)
{
    return {{"id", m.Id},
            {"item", m.ItemId},
            {"tube", m.Tube},
            {"date", m.Date},
            {"method", m.Method},
            {"va", m.Point.Va},
            {"vg2", OrNull(m.Point.Vg2)},
            {"vg1", m.Point.Vg1},
            {"ia", OrNull(m.Ia)},
            {"s", OrNull(m.S)},
            {"notes", m.Notes}};
}

json SpreadJson(const stock::TSpread& s)
{
    return {{"ia", OrNull(s.Ia)}, {"s", OrNull(s.S)}};
}

json SetJson(const stock::TMatchedSet& s)
{
    return {{"id", s.Id}, {"name", s.Name}, {"members", s.Members}, {"spread", SpreadJson(s.Spread)}};
}

// How many characters wide a UTF-8 cell shows: its bytes but the
// continuation bytes ("6Н2П" is 4, not 6).
std::size_t Width(const std::string& cell)
{
    // Example "6Н2П": 6 bytes, where each Cyrillic letter is a lead byte plus one continuation
    // byte, so 4 are counted.
    return std::size_t(std::count_if(cell.begin(), cell.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Rows of cells in columns as wide as their widest cell, two spaces apart.
std::string Columns(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // widths grows to the longest row, so rows of different lengths still share columns.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += row[c] + (c + 1 < row.size() ? std::string(widths[c] - Width(row[c]) + 2, ' ') : "");
        // Trims padding left by empty trailing cells; on an all-space line find_last_not_of gives
        // npos, npos + 1 wraps to 0, and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

std::string OrDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

std::string OrDash(const std::optional<double>& value)
{
    return value ? Figure(*value) : "-";
}

std::string Percent(const std::optional<double>& share)
{
    if (!share)
        return "-";
    char text[32];
    // share is a fraction, so 0.034 prints "3.4 %"; "%%" writes a literal percent sign.
    std::snprintf(text, sizeof text, "%.1f %%", *share * 100);
    return text;
}

std::string PointText(const stock::TTestPoint& p)
{
    // Vg2 appears only when given, so a triode's point reads "Va …, Vg1 …" with no screen voltage.
    return "Va " + Figure(p.Va) + " V" + (p.Vg2 ? ", Vg2 " + Figure(*p.Vg2) + " V" : "") + ", Vg1 " + Figure(p.Vg1) +
           " V";
}

// The types the --type option and match name: the pack's designator with
// --pack, else the stock's own type whose key the name has (6l6gc finds
// 6L6GC), else the name as written.
std::string ResolveType(const stock::TStock& s, TPack* pack, const std::string& written)
{
    if (pack) {
        // With a pack, its designator takes precedence over any stock type.
        std::string type = stock::LinkType(*pack->Core, written);
        if (!type.empty())
            return type;
        // A type of the user's own the program's database lacks is still theirs.
        if (pack->Named)
            throw std::runtime_error("no tube named " + tubeview::NameForMessage(written) + " in " + pack->Path);
    }
    // Both sides are compared by search key, and the first stock type with the same key is
    // returned.
    const std::string key = datapack::SearchKey(written);
    for (const auto& type : s.Types())
        if (datapack::SearchKey(type) == key)
            return type;
    // A name found nowhere is used as written, so a type of the user's own still works.
    return written;
}

// list --------------------------------------------------------------------

int List(const TParsedArgs& a, std::ostream& out, std::ostream&)
{
    // list takes no positional arguments.
    a.Expect(0, "stock list");
    const std::string what = a.Has("--what") ? a.Value("--what") : "items";
    if (what != "items" && what != "measurements" && what != "sets")
        throw EUsage("--what takes items, measurements or sets, not \"" + what + "\"");
    // Measurements and sets have no filter of their own, so --filter is refused for them.
    if (a.Has("--filter") && what != "items")
        throw EUsage("--filter lists items only");
    const std::string format = ParseFormat(a, {"json", "text"});
    const auto s = OpenToRead(a);
    const auto pack = PackOf(a);
    // The type is resolved once, then used both to narrow items and to pick sets.
    const std::optional<std::string> type =
        a.Has("--type") ? std::optional(ResolveType(*s, pack.get(), a.Value("--type"))) : std::nullopt;

    std::vector<stock::TItem> items = s->Items();
    // Items are narrowed to those whose stored Type equals the resolved one, so items with no type
    // never match.
    if (type)
        items.erase(std::remove_if(items.begin(), items.end(), [&](const stock::TItem& i) { return i.Type != *type; }),
                    items.end());
    json list = json::array();
    std::vector<std::vector<std::string>> rows;
    if (what == "items") {
        std::vector<stock::TItem> shown;
        // FilterItems gives indices into items, the list already narrowed by --type.
        for (const auto index : stock::FilterItems(items, a.Value("--filter")))
            shown.push_back(items[index]);
        // The heading is the first row, so the text table has one even when nothing matches, and
        // its widths take part in Columns.
        rows.push_back({"id", "designator", "type", "count", "maker", "condition", "location"});
        for (const auto& i : shown) {
            list.push_back(ItemJson(i));
            rows.push_back({std::to_string(i.Id), i.Designator, OrDash(i.Type), std::to_string(i.Count),
                            OrDash(i.Maker), OrDash(i.Condition), OrDash(i.Location)});
        }
    } else if (what == "measurements") {
        rows.push_back({"id", "item", "tube", "date", "method", "Va", "Vg2", "Vg1", "Ia", "S"});
        // Measurements are gathered item by item, so --type narrows them through their items.
        for (const auto& i : items)
            for (const auto& m : s->Measurements(i.Id)) {
                list.push_back(MeasurementJson(m));
                rows.push_back({std::to_string(m.Id), std::to_string(m.ItemId), OrDash(m.Tube), OrDash(m.Date),
                                OrDash(m.Method), Figure(m.Point.Va), OrDash(m.Point.Vg2), Figure(m.Point.Vg1),
                                OrDash(m.Ia), OrDash(m.S)});
            }
    } else {
        rows.push_back({"id", "name", "members", "Ia spread", "S spread"});
        // With --type the stock's own sets of that type are used, not a filter on the narrowed
        // items.
        for (const auto& set : type ? s->SetsOfType(*type) : s->Sets()) {
            list.push_back(SetJson(set));
            std::string members;
            for (const auto m : set.Members)
                members += (members.empty() ? "" : ",") + std::to_string(m);
            rows.push_back({std::to_string(set.Id), OrDash(set.Name), members, Percent(set.Spread.Ia),
                            Percent(set.Spread.S)});
        }
    }
    // JSON is one array on one line; text is the aligned table.
    out << (format == "json" ? Dump(list) + "\n" : Columns(rows));
    return 0;
}

// add ---------------------------------------------------------------------

int Add(const TParsedArgs& a, std::ostream& out, std::ostream& err)
{
    // Positional[0] is the designator as written, stored unchanged.
    a.Expect(1, "stock add");
    const std::string format = ParseFormat(a, {"text", "json"});
    stock::TItem item;
    item.Designator = a.Positional[0];
    item.Maker = a.Value("--maker");
    // Without --count the item keeps TItem's own count.
    if (a.Has("--count"))
        item.Count = ParseWholeNumber(a.Value("--count"), "--count", 1, 1000000);
    item.Condition = a.Value("--condition");
    item.Location = a.Value("--location");
    item.Bought = a.Value("--bought");
    item.Notes = a.Value("--notes");
    const auto pack = PackOf(a);
    // LinkType leaves the type empty when the designator is not in the pack, and the item is still
    // stored.
    if (pack)
        item.Type = stock::LinkType(*pack->Core, item.Designator);
    // Options and the pack are checked first, so a rejected command never reaches the open that
    // may make the file.
    const auto s = OpenToWrite(a);
    // The new id is kept on item so both outputs can show it.
    item.Id = s->AddItem(item);
    if (format == "json")
        out << Dump(ItemJson(item)) << "\n";
    else
        out << "item " << item.Id << ": " << item.Designator
            << (item.Type.empty() ? "" : " (" + item.Type + " in the pack)") << ", " << item.Count
            << (item.Count == 1 ? " tube" : " tubes") << "\n";
    // The warning goes to err after the item is stored, and the status stays 0.
    if (pack && item.Type.empty())
        err << "tubepack: " << item.Designator << " is not in " << pack->Path << "; stored without a type\n";
    return 0;
}

// measure -----------------------------------------------------------------

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form: it fills local without touching shared state.
    localtime_r(&now, &local);
    char text[16];
    // "YYYY-MM-DD" is 10 characters plus the terminator, within the 16-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

int Measure(const TParsedArgs& a, std::ostream& out, std::ostream&)
{
    a.Expect(1, "stock measure");
    const std::string format = ParseFormat(a, {"text", "json"});
    stock::TMeasurement m;
    // Parsed before the stock is opened, so "abc" is a usage error.
    m.ItemId = ParseId("ITEM", a.Positional[0]);
    // A measurement without its test point cannot be compared or matched.
    if (!a.Has("--va") || !a.Has("--vg1"))
        throw EUsage("a measurement needs its test point: --va and --vg1 (and --vg2 for a tetrode or pentode)");
    // --va was checked as present above, and NumberOption throws on unreadable text, so the
    // optional holds a value here.
    m.Point.Va = *NumberOption(a, "--va");
    // The library's check reads 0 as "not given"; here it was given.
    if (!(m.Point.Va > 0))
        throw EUsage("--va: " + stock::QuotedValue(a.Value("--va")) +
                     " is not an anode voltage (more than 0 V)");
    // Vg1 may have any sign, since a negative bias is the usual case.
    m.Point.Vg1 = *NumberOption(a, "--vg1");
    m.Point.Vg2 = NumberOption(a, "--vg2");
    m.Ia = NumberOption(a, "--ia");
    m.S = NumberOption(a, "--s");
    // At least one measured figure is required, and either one alone is stored.
    if (!m.Ia && !m.S)
        throw EUsage("a measurement needs --ia or --s (or both)");
    m.Tube = a.Value("--tube");
    // Without --date, the local date from Today is stored.
    m.Date = a.Has("--date") ? a.Value("--date") : Today();
    m.Method = a.Value("--method");
    m.Notes = a.Value("--notes");
    const auto pack = PackOf(a);
    // The stock is opened only after all options are checked and the pack is loaded.
    const auto s = OpenToWrite(a);
    // The item must exist: ItemOf throws before anything is stored.
    const auto item = ItemOf(*s, m.ItemId);
    // A tube numbered past the item's count is none of its tubes.
    if (!m.Tube.empty() && m.Tube.find_first_not_of("0123456789") == std::string::npos) {
        // Leading zeros are skipped. For an item of 4 tubes, "03" is tube 3 and allowed and "05"
        // is refused, while "0" or "00" leave digits at npos and are refused.
        const auto digits = m.Tube.find_first_not_of('0');
        // More than 9 significant digits is refused before std::stol, so the conversion stays in
        // range even where long is 32 bits.
        if (digits == std::string::npos || m.Tube.size() - digits > 9 || std::stol(m.Tube.substr(digits)) > item.Count)
            throw std::runtime_error("item " + std::to_string(item.Id) + " (" + item.Designator + ") has " +
                                     std::to_string(item.Count) + (item.Count == 1 ? " tube" : " tubes") +
                                     ": there is no tube " + m.Tube + "; nothing stored");
    }
    // The measurement is stored before the comparison, which only reads.
    m.Id = s->AddMeasurement(m);

    std::optional<stock::TReference> reference;
    // A reference is sought only when a pack is loaded and the item has a type.
    if (pack && !item.Type.empty())
        reference = stock::ReferenceOf(*pack->Core, item.Type);
    const auto comparison = reference ? stock::CompareWithReference(m, *reference) : std::vector<std::string>{};
    if (format == "json") {
        json ref = nullptr;
        if (reference)
            ref = {{"origin", reference->Origin},
                   {"va", reference->Point.Va},
                   {"vg2", OrNull(reference->Point.Vg2)},
                   {"vg1", reference->Point.Vg1},
                   {"ia", OrNull(reference->Ia)},
                   {"s", OrNull(reference->S)}};
        out << Dump({{"measurement", MeasurementJson(m)}, {"reference", ref}, {"comparison", comparison}}) << "\n";
        return 0;
    }
    out << "measurement " << m.Id << " of item " << item.Id << " (" << item.Designator << "): " << PointText(m.Point)
        << (m.Ia ? ", Ia " + Figure(*m.Ia) + " mA" : "") << (m.S ? ", S " + Figure(*m.S) + " mA/V" : "") << "\n";
    for (const auto& line : comparison)
        out << line << "\n";
    // Says why there is no comparison; in JSON the same case shows as a null reference with an
    // empty comparison.
    if (pack && !reference)
        out << (item.Type.empty() ? item.Designator + " is not linked to a type of the pack"
                                  : "the pack has no test point of " + item.Type)
            << ": nothing to compare with\n";
    return 0;
}

// match -------------------------------------------------------------------

int Match(const TParsedArgs& a, std::ostream& out, std::ostream&)
{
    a.Expect(1, "stock match");
    const std::string format = ParseFormat(a, {"json", "text"});
    // The range 2 to 4 is read and then 3 is refused, leaving 2 or 4.
    const int size = a.Has("--size") ? ParseWholeNumber(a.Value("--size"), "--size", 2, 4) : 2;
    if (size == 3)
        throw EUsage("--size takes 2 (pairs) or 4 (quads)");
    // The default 0.05 is 5 %; ParseLimit also returns a fraction.
    const double limit = a.Has("--limit") ? ParseLimit(a.Value("--limit")) : 0.05;
    if (a.Has("--save") && a.Value("--save").empty())
        throw EUsage("--save needs a name for the set");
    const auto pack = PackOf(a);
    // Read-write only with --save, the one case that changes the stock, so a read-only stock can
    // still be matched.
    const auto s = OpenToRead(a, a.Has("--save"));
    const std::string type = ResolveType(*s, pack.get(), a.Positional[0]);
    const auto measurements = s->MeasurementsOfType(type);
    // Having no measurements of the type stops with an error naming the stock file.
    if (measurements.empty())
        throw std::runtime_error(s->Path() + ": no measurements of " + type);
    // A tube already in a stored set is not proposed again, as in the window.
    const auto proposals = stock::ProposeSets(stock::OutsideSets(measurements, s->SetsOfType(type)), size, limit);

    std::optional<std::int64_t> saved;
    if (a.Has("--save")) {
        // --save with no proposals throws before the stock is changed.
        if (proposals.empty())
            throw std::runtime_error("nothing to save: no " + std::string(size == 2 ? "pair" : "quad") + " of " +
                                     type + " within " + Figure(limit * 100) + " %");
        // Only the first proposal is saved, the one printed as number 1.
        saved = s->AddSet(a.Value("--save"), proposals.front().Members);
    }

    // Pointers into measurements, which lives until the function returns; proposal members are
    // measurement ids and are looked up here.
    std::map<std::int64_t, const stock::TMeasurement*> byId;
    for (const auto& m : measurements)
        byId[m.Id] = &m;
    std::map<std::int64_t, stock::TItem> items;
    // Caches items by id, so several measurements of one item cost a single ItemOf.
    auto itemOf = [&](std::int64_t id) -> const stock::TItem& {
        auto found = items.find(id);
        if (found == items.end())
            found = items.emplace(id, ItemOf(*s, id)).first;
        return found->second;
    };

    const char* noun = size == 2 ? "pair" : "quad";
    // A limit of 0.05 gives "5 %".
    const std::string within = Figure(limit * 100) + " %";
    if (format == "json") {
        json list = json::array();
        for (const auto& p : proposals) {
            json members = json::array();
            for (const auto id : p.Members) {
                const auto& m = *byId.at(id);
                const auto& item = itemOf(m.ItemId);
                members.push_back({{"measurement", id},
                                   {"item", m.ItemId},
                                   {"designator", item.Designator},
                                   {"maker", item.Maker},
                                   {"tube", m.Tube},
                                   {"ia", OrNull(m.Ia)},
                                   {"s", OrNull(m.S)}});
            }
            list.push_back({{"members", members}, {"spread", SpreadJson(p.Spread)}});
        }
        // "measurements" counts all of the type, set members included; "saved" is the new set's
        // id, or null.
        out << Dump({{"type", type},
                     {"size", size},
                     {"limit", limit},
                     {"measurements", measurements.size()},
                     {"proposals", list},
                     {"saved", saved ? json(*saved) : json(nullptr)}})
            << "\n";
        return 0;
    }
    out << type << ": " << proposals.size() << " " << noun << (proposals.size() == 1 ? "" : "s") << " within "
        << within << " from " << measurements.size() << " measurement" << (measurements.size() == 1 ? "" : "s")
        << "\n";
    // Numbered from 1, so "saved pair 1" names the first one printed.
    for (std::size_t n = 0; n < proposals.size(); ++n) {
        const auto& p = proposals[n];
        out << noun << " " << n + 1 << ": Ia spread " << Percent(p.Spread.Ia) << ", S spread " << Percent(p.Spread.S)
            << "\n";
        for (const auto id : p.Members) {
            const auto& m = *byId.at(id);
            const auto& item = itemOf(m.ItemId);
            out << "  measurement " << id << ": item " << item.Id << " (" << item.Designator
                << (item.Maker.empty() ? "" : ", " + item.Maker) << ")" << (m.Tube.empty() ? "" : ", tube " + m.Tube)
                << (m.Ia ? ", Ia " + Figure(*m.Ia) + " mA" : "") << (m.S ? ", S " + Figure(*m.S) + " mA/V" : "")
                << "\n";
        }
    }
    if (saved)
        out << "saved " << noun << " 1 as set " << *saved << "\n";
    return 0;
}

// export, import ----------------------------------------------------------

std::string WhatOf(const TParsedArgs& a)
{
    // Sets have no CSV form here, so --what takes only items or measurements.
    const std::string what = a.Has("--what") ? a.Value("--what") : "items";
    if (what != "items" && what != "measurements")
        throw EUsage("--what takes items or measurements, not \"" + what + "\"");
    return what;
}

int Export(const TParsedArgs& a, std::ostream& out, std::ostream&)
{
    a.Expect(0, "stock export");
    const std::string what = WhatOf(a);
    const std::string file = OutputFile(a);
    // Export never creates the stock, and a missing file is an error.
    const auto s = OpenToRead(a);
    // The CSV is built whole in memory and then handed to Deliver with the --output file and out.
    std::ostringstream csv;
    if (what == "items")
        s->ExportItemsCsv(csv);
    else
        s->ExportMeasurementsCsv(csv);
    Deliver(file, csv.str(), out);
    return 0;
}

int Import(const TParsedArgs& a, std::ostream& out, std::ostream&)
{
    a.Expect(1, "stock import");
    const std::string what = WhatOf(a);
    const std::string& file = a.Positional[0];
    const auto pack = PackOf(a);
    std::error_code ec;
    // A folder is refused by name before anything is read.
    if (std::filesystem::is_directory(file, ec))
        throw std::runtime_error("cannot open " + file + ": it is a folder");
    const auto bytes = ReadFileBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    // A file that fails leaves no new, empty stock behind either: its rows
    // are checked before the file is made, and a stock made for them is
    // removed again when they cannot be stored (measurements of items it
    // does not have).
    const std::string db = DbPath(a);
    // Whether the stock already existed decides both the pre-parse and the cleanup below.
    const bool existed = std::filesystem::exists(db, ec);
    std::unique_ptr<stock::TStock> s;
    try {
        if (!existed)
            what == "items" ? (void)stock::ParseItemsCsv(text) : (void)stock::ParseMeasurementsCsv(text);
        s = OpenToWrite(a);
        std::istringstream rows(text);
        // The file's rows with no type of their own get the pack's, as add
        // gives it, in the import's own transaction.
        std::size_t linked = 0;
        // Called for rows without a type of their own; it counts how many the pack could link.
        const auto link = [&](std::string_view designator) {
            auto type = stock::LinkType(*pack->Core, designator);
            // Adding the bool counts 1 for a found type and 0 otherwise.
            linked += !type.empty();
            return type;
        };
        // link dereferences pack, so it is passed only when a pack is loaded; measurements get no
        // linking.
        const auto result = what == "items" ? (pack ? s->ImportItemsCsv(rows, link) : s->ImportItemsCsv(rows))
                                            : s->ImportMeasurementsCsv(rows);
        out << "imported " << result.Rows << " " << (what == "items" ? "item" : "measurement")
            << (result.Rows == 1 ? "" : "s") << " from " << file;
        if (pack)
            out << ", " << linked << " linked to the pack's types";
        out << "\n";
    } catch (const stock::TStockError& e) {
        // Unless another process has stored something in it meanwhile.
        bool empty = false;
        try {
            // s is null when the pre-parse failed and nothing was made, so nothing is removed; an
            // error during this check leaves empty false and the file in place.
            empty = s && !existed && s->Items().empty();
        } catch (const stock::TStockError&) {
        }
        if (empty) {
            // The stock is closed before its files are removed.
            s.reset();
            // Removes the stock file and the SQLite side files that may sit beside it; failures
            // are ignored through ec.
            for (const char* tail : {"", "-wal", "-shm", "-journal"})
                std::filesystem::remove(db + tail, ec);
        }
        const std::string message = e.what();
        // A row's fault names its line; the file is named here.
        if (message.rfind("line ", 0) == 0)
            throw std::runtime_error(file + ": " + message + "; nothing imported");
        // Other stock errors pass on unchanged, and exceptions of other types are not caught here
        // at all.
        throw;
    }
    return 0;
}

// delete ------------------------------------------------------------------

int Delete(const TParsedArgs& a, std::ostream& out, std::ostream&)
{
    // Counts which of the three targets were given, and exactly one is needed.
    const int kinds = int(!a.Positional.empty()) + int(a.Has("--measurement")) + int(a.Has("--set"));
    // Also refuses more than one positional ITEM.
    if (kinds != 1 || a.Positional.size() > 1)
        throw EUsage("stock delete takes one ITEM, --measurement ID or --set ID");
    const std::string what = a.Has("--measurement") ? "--measurement" : a.Has("--set") ? "--set" : "ITEM";
    const auto id = ParseId(what, what == "ITEM" ? a.Positional[0] : a.Value(what));
    // Opened read-write but never created, so deleting from a missing stock is an error.
    const auto s = OpenToRead(a, true);
    if (what == "--measurement") {
        s->DeleteMeasurement(id);
        out << "deleted measurement " << id << "\n";
    } else if (what == "--set") {
        s->DeleteSet(id);
        out << "deleted set " << id << "\n";
    } else {
        // Looked up first, so a missing item fails with the stock's path and "no item N".
        ItemOf(*s, id);
        // DeleteItem returns what went with the item, and the message counts those measurements
        // and sets.
        const auto gone = s->DeleteItem(id);
        out << "deleted item " << id << " (" << gone.Item.Designator << ") with " << gone.Measurements.size()
            << (gone.Measurements.size() == 1 ? " measurement" : " measurements") << " and " << gone.Sets.size()
            << (gone.Sets.size() == 1 ? " set" : " sets") << "\n";
    }
    return 0;
}

// The table ---------------------------------------------------------------

std::vector<TOption> With(std::vector<TOption> own)
{
    // Every subverb accepts --db with one value.
    own.push_back({"--db", 1});
    return own;
}

const TSubverbs& Subverbs()
{
    // Built once, on the first call; as a std::map it iterates in name order, which is the order
    // the usage lists.
    static const TSubverbs subverbs = {
        {"list",
         {"list [--what items|measurements|sets] [--filter TEXT] [--type NAME] [--pack PACK] [--format json|text]",
          "the items (or measurements, or matched sets), as JSON or a text table",
          "  --what WHAT         items (the default), measurements or sets\n"
          "  --filter TEXT       only items whose designator, type, maker, location, condition or\n"
          "                      notes hold TEXT, as the window's filter\n"
          "  --type NAME         only those of one type\n" +
              std::string(PackOption) +
              "  --format json|text  a JSON array (the default), or a table with a heading line\n",
          With({{"--what", 1}, {"--filter", 1}, {"--type", 1}, {"--pack", 1}, {"--format", 1}}),
          List}},
        {"add",
         {"add DESIGNATOR [--maker NAME] [--count N] [--condition TEXT] [--location TEXT] [--bought DATE] "
          "[--notes TEXT] [--pack PACK] [--format text|json]",
          "add an item: one or more tubes of the designator as written",
          "  --maker NAME        who made them\n"
          "  --count N           how many tubes the item holds (default 1)\n"
          "  --condition TEXT    \"new\", \"NOS\", \"used, tests good\"...\n"
          "  --location TEXT     where they are: \"drawer 3\"\n"
          "  --bought DATE       when they were bought\n"
          "  --notes TEXT        anything else\n" +
              std::string(PackOption) +
              "  --format text|json  a line naming the new item's id (the default), or the item as JSON\n",
          With({{"--maker", 1},
                {"--count", 1},
                {"--condition", 1},
                {"--location", 1},
                {"--bought", 1},
                {"--notes", 1},
                {"--pack", 1},
                {"--format", 1}}),
          Add}},
        {"measure",
         {"measure ITEM --va V [--vg2 V] --vg1 V [--ia MA] [--s MAV] [--tube TUBE] [--date DATE] "
          "[--method TEXT] [--notes TEXT] [--pack PACK] [--format text|json]",
          "add a measurement to the item numbered ITEM; with --pack, compared with the type's test point",
          "  --va V              the anode voltage of the test point\n"
          "  --vg2 V             the screen grid voltage (not for a triode)\n"
          "  --vg1 V             the control grid voltage (-14)\n"
          "  --ia MA             the anode current measured, in mA\n"
          "  --s MAV             the transconductance measured, in mA/V\n"
          "  --tube TUBE         which tube of the item: \"1\", \"A\", a serial\n"
          "  --date DATE         when (default today)\n"
          "  --method TEXT       the tester or the method: \"tester\", \"curve tracer\"\n"
          "  --notes TEXT        anything else\n" +
              std::string(PackOption) +
              "  --format text|json  the measurement and a line per figure compared with the tester's or\n"
              "                      the data sheet's (the default), or the same as JSON\n",
          With({{"--va", 1},
                {"--vg2", 1},
                {"--vg1", 1},
                {"--ia", 1},
                {"--s", 1},
                {"--tube", 1},
                {"--date", 1},
                {"--method", 1},
                {"--notes", 1},
                {"--pack", 1},
                {"--format", 1}}),
          Measure}},
        {"match",
         {"match TYPE [--size 2|4] [--limit PERCENT] [--save NAME] [--pack PACK] [--format json|text]",
          "the pairs or quads of the measured tubes of one type with the least spread of Ia and S",
          "  --size 2|4          pairs (the default) or quads\n"
          "  --limit PERCENT     the largest spread of Ia and of S: (max - min) / mean (default 5%)\n"
          "  --save NAME         keep the best proposal as a matched set named NAME\n" +
              std::string(PackOption) +
              "  --format json|text  JSON (the default), or a proposal a line with its members below\n",
          With({{"--size", 1}, {"--limit", 1}, {"--save", 1}, {"--pack", 1}, {"--format", 1}}),
          Match}},
        {"export",
         {"export [--what items|measurements] [--output FILE]",
          "the items or the measurements as CSV with a heading line, for a spreadsheet or stock import",
          "  --what WHAT         items (the default) or measurements\n"
          "  --output FILE       write FILE (whole) instead of standard output\n",
          With({{"--what", 1}, {"--output", 1}}), Export}},
        {"import",
         {"import FILE [--what items|measurements] [--pack PACK]",
          "add the rows of a CSV file: all of them, or none when a row is wrong",
          "  --what WHAT         items (the default) or measurements\n" + std::string(PackOption), With({{"--what", 1}, {"--pack", 1}}),
          Import}},
        {"delete",
         {"delete ITEM | --measurement ID | --set ID",
          "delete an item with its measurements (and the sets they were in), a measurement or a set",
          "  --measurement ID    delete this measurement instead\n"
          "  --set ID            delete this matched set instead (its tubes stay)\n",
          With({{"--measurement", 1}, {"--set", 1}}), Delete}},
    };
    return subverbs;
}

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

void PrintStockUsage(std::ostream& to)
{
    to << "usage: tubepack stock SUBVERB [ARGUMENTS] [--db FILE]\n"
          "       tubepack stock SUBVERB --help\n"
          "the user's own tubes: items, their measurements and matched sets\n"
          "subverbs:\n";
    for (const auto& [name, sub] : Subverbs())
        to << "  " << name << std::string(10 - name.size(), ' ') << sub.Help << "\n";
    to << "options:\n" << DbOption;
}

void PrintSubverbUsage(const TSubverb& sub, std::ostream& to)
{
    // The common --db line comes before the subverb's own options.
    to << "usage: tubepack stock " << sub.Usage << "\n" << sub.Help << "\noptions:\n" << DbOption << sub.Options;
}

int Stock(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Usage errors exit with status 2 and print the usage on err.
    if (args.empty()) {
        err << "tubepack: stock needs a subverb\n";
        PrintStockUsage(err);
        return 2;
    }
    // Help is recognised here only as the first argument; after a subverb it is checked below.
    if (IsHelp(args[0])) {
        PrintStockUsage(out);
        return 0;
    }
    const auto found = Subverbs().find(args[0]);
    if (found == Subverbs().end()) {
        err << "tubepack: unknown subverb \"" << args[0] << "\" of stock\n";
        PrintStockUsage(err);
        return 2;
    }
    const TSubverb& sub = found->second;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Any --help or -h after the subverb wins before parsing, even in the place of an option's
    // value.
    if (std::any_of(rest.begin(), rest.end(), IsHelp)) {
        PrintSubverbUsage(sub, out);
        return 0;
    }
    try {
        // Usage errors from both parsing and the handler land in the catch, while other exceptions
        // go to the caller.
        return sub.Run(ParseArgs(rest, sub.Accepts), out, err);
    } catch (const EUsage& e) {
        err << "tubepack: " << e.what() << "\n";
        PrintSubverbUsage(sub, err);
        return 2;
    }
}

} // namespace

void AddStockVerbs(TVerbTable& verbs)
{
    // The options text given for the whole verb is only the --db line; each subverb's own options
    // are printed by Stock.
    verbs["stock"] = {"stock SUBVERB [ARGUMENTS] [--db FILE]",
                      "the user's own tubes: list, add, measure, match, export, import, delete "
                      "(tubepack stock --help)",
                      Stock, DbOption};
    verbs["stock"].OwnHelp = true;
}

} // namespace tubepack
