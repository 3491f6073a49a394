// SPDX-License-Identifier: GPL-3.0-or-later
// A small strict RFC 4180 reader of our own rather than libcsv: every error
// has to name the line a record starts on and the field, a quote left open
// has to be an error rather than a field that swallows the rest of the
// file, and the fuzz target calls it on bytes without any callback state.
#include "stock/StockCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace stock {
namespace {

[[noreturn]] void Fail(std::size_t line, const std::string& what)
{
    throw TStockError("line " + std::to_string(line) + ", " + what);
}

// Folds only ASCII A to Z. Every other byte, including those of UTF-8 letters, passes through
// unchanged. This is enough to match a heading such as "Count" against the lower-case column
// names.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Strips only spaces and tabs, so a stray CR or other whitespace stays in the field. The result
// views the caller's text and must not outlive it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A short quotation of a bad value for a message.
std::string Quoted(std::string_view text)
{
    // A value of 50 characters shows its first 40 followed by "...". Control characters become
    // spaces, so a line break in the value cannot split the message.
    constexpr std::size_t Most = 40;
    std::string shown(text.substr(0, Most));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return "\"" + shown + (text.size() > Most ? "...\"" : "\"");
}

// A number of the whole field (spaces around and a leading "+" aside);
// nothing for an empty field, ok false for anything else.
template <typename Number>
std::optional<Number> ReadNumber(std::string_view text, bool& ok)
{
    // ok starts true, so an empty or blank field returns nothing with ok true: the value is
    // absent, which is not an error.
    ok = true;
    text = Trim(text);
    if (text.empty())
        return std::nullopt;
    // One sign at most: "+-5" is a typing error, not -5.
    if (text.front() == '+') {
        // from_chars rejects a leading '+', so it is taken off here by hand, as in "+250" -> 250.
        // A '-' is left for from_chars to read.
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            ok = false;
            return std::nullopt;
        }
    }
    Number value = 0;
    // from_chars ignores the locale. "5,8" stops at the comma and "2 5 0" stops at the first
    // space, so both fail the end check below. For integer types "1.5" stops at the point, and a
    // value too large for Number returns an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    bool finite = true;
    if constexpr (std::is_floating_point_v<Number>)
        finite = std::isfinite(value);
    // The whole trimmed field must be used up. The finite test rejects "inf" and "nan", which
    // from_chars accepts for floating types.
    if (ec != std::errc() || end != text.data() + text.size() || !finite) {
        ok = false;
        return std::nullopt;
    }
    return value;
}

// The heading line -> the column of each known name, or -1.
class TColumns {
public:
    // Maps each heading field to its slot in known, and At keeps -1 for each known column the file
    // lacks. An unknown name, a repeated name or a missing required name throws, naming the
    // heading line. Count keeps the heading's width for CheckWidth. Known is held by reference, so
    // the vector passed in must outlive this object, as the global column lists do.
    TColumns(const TCsvRecord& heading, const std::vector<std::string>& known,
             const std::vector<std::string>& required)
        : Known(known), At(known.size(), -1), Count(heading.Fields.size())
    {
        for (std::size_t f = 0; f < heading.Fields.size(); ++f) {
            // Heading names are trimmed and lower-cased before the lookup, so " ID " matches "id".
            const std::string name = Lower(Trim(heading.Fields[f]));
            const auto it = std::find(known.begin(), known.end(), name);
            if (it == known.end())
                Fail(heading.Line, "field " + std::to_string(f + 1) + ": " + Quoted(heading.Fields[f]) +
                                       " is not a column of this file (the columns are " + List() + ")");
            auto& at = At[std::size_t(it - known.begin())];
            // A slot that is already set means the name came before, so "id,ID" fails on its
            // second field.
            if (at >= 0)
                Fail(heading.Line, name + ": the column is there twice");
            at = int(f);
        }
        // In both callers each required name is one of known, so Index finds its slot.
        for (const auto& name : required)
            if (At[Index(name)] < 0)
                Fail(heading.Line, name + ": the column is missing (the heading line needs " + name + ")");
    }

    void CheckWidth(const TCsvRecord& record) const
    {
        // The field number named is the first field missing or the first field extra. With a
        // heading of 9 fields, a record of 7 gives "field 8: 7 fields ...", and a record of 10
        // gives "field 10".
        if (record.Fields.size() != Count)
            Fail(record.Line, "field " + std::to_string(std::min(record.Fields.size(), Count) + 1) + ": " +
                                  std::to_string(record.Fields.size()) + " fields where the heading line has " +
                                  std::to_string(Count));
    }

    // The field of column name in record, empty when the file lacks the column.
    std::string_view Field(const TCsvRecord& record, const std::string& name) const
    {
        // The view points into the record's string, which ParseRows keeps alive while the row is
        // read.
        const int at = At[Index(name)];
        return at < 0 ? std::string_view() : std::string_view(record.Fields[std::size_t(at)]);
    }

private:
    std::size_t Index(const std::string& name) const
    {
        // A linear search; a name missing from Known yields Known.size().
        return std::size_t(std::find(Known.begin(), Known.end(), name) - Known.begin());
    }
    std::string List() const
    {
        // Joins the names as "id, designator, type, ..." for the unknown-column message.
        std::string list;
        for (const auto& k : Known)
            list += (list.empty() ? "" : ", ") + k;
        return list;
    }

    const std::vector<std::string>& Known;
    std::vector<int> At;
    std::size_t Count;
};

// Reads typed fields of one record; the first bad one fails naming its column.
struct TFieldReader {
    const TColumns& Columns;
    const TCsvRecord& Record;

    // Removes one guarding apostrophe, so "'=A1" written by the export reads back as "=A1". Text
    // fields are otherwise kept as written, untrimmed.
    std::string Text(const std::string& name) const { return UnguardedText(Columns.Field(Record, name)); }
    std::optional<double> Figure(const std::string& name) const
    {
        bool ok = true;
        const auto field = Columns.Field(Record, name);
        // An empty field returns nothing; a field that cannot be read throws, for example "va:
        // \"5,8\" is not a number".
        auto value = ReadNumber<double>(field, ok);
        if (!ok)
            Fail(Record.Line, name + ": " + Quoted(field) + " is not a number");
        return value;
    }
    template <typename Int>
    std::optional<Int> Integer(const std::string& name, const char* what) const
    {
        bool ok = true;
        const auto field = Columns.Field(Record, name);
        // what names the expected kind in the message. A number outside Int's range fails too, so
        // "99999999999" as an int count gives "count: ... is not a count".
        auto value = ReadNumber<Int>(field, ok);
        if (!ok)
            Fail(Record.Line, name + ": " + Quoted(field) + " is not " + what);
        return value;
    }
    std::int64_t Id(const std::string& name) const
    {
        // An empty field returns 0, which here means no id. A written "0", a negative value or a
        // value above MaxId throws.
        const auto id = Integer<std::int64_t>(name, "an id");
        if (id && (*id < 1 || *id > MaxId))
            Fail(Record.Line, name + ": " + std::to_string(*id) + " is not an id (1 to " + std::to_string(MaxId) +
                                  ")");
        return id.value_or(0);
    }
};

template <typename Row, typename Read>
std::vector<Row> ParseRows(std::string_view text, const std::vector<std::string>& known,
                           const std::vector<std::string>& required, std::vector<std::size_t>* lines, Read read)
{
    // The text is parsed whole, and the first record is the heading. Each later record is
    // width-checked, read by read, checked by the matching fault function, and has its line noted.
    // Any problem throws, so a caller never gets a partial result.
    const auto records = ParseCsv(text);
    if (records.empty())
        throw TStockError("line 1: the heading line is missing (the file is empty)");
    const TColumns columns(records.front(), known, required);
    std::vector<Row> rows;
    // records is not empty here, so size() - 1 cannot wrap.
    rows.reserve(records.size() - 1);
    if (lines)
        lines->clear();
    std::vector<std::int64_t> ids;
    ids.reserve(records.size());
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& record = records[r];
        columns.CheckWidth(record);
        rows.push_back(read(TFieldReader{columns, record}));
        // The lambda picks the check by Row at compile time. The discarded branch is not
        // instantiated, so each Row needs only its own fault function.
        if (const auto fault = [&] {
                if constexpr (std::is_same_v<Row, TItem>)
                    return ItemFault(rows.back());
                else
                    return MeasurementFault(rows.back());
            }())
            Fail(record.Line, *fault);
        // Rows without an id (0) may repeat freely, so only nonzero ids go to the duplicate check.
        if (rows.back().Id)
            ids.push_back(rows.back().Id);
        if (lines)
            lines->push_back(record.Line);
    }
    // A repeated id would have one row overwrite the other.
    std::sort(ids.begin(), ids.end());
    // After sorting, adjacent_find finds the smallest repeated id, and the loop reports the row
    // where it appears a second time. Index r + 1 skips the heading. Example: ids 5, 3, 5 sort to
    // 3, 5, 5; the id is 5, and row 2 is its second use, so the error names records[3].Line.
    if (const auto twice = std::adjacent_find(ids.begin(), ids.end()); twice != ids.end())
        for (std::size_t r = 0, seen = 0; r < rows.size(); ++r)
            if (rows[r].Id == *twice && ++seen == 2)
                Fail(records[r + 1].Line, "id: " + std::to_string(*twice) + " is the id of an earlier row too");
    return rows;
}

std::string IdText(std::int64_t id)
{
    // Writes 0 as an empty cell, which Id reads back as 0.
    return id ? std::to_string(id) : std::string();
}

std::string OptionalFigure(const std::optional<double>& value)
{
    // Writes an absent figure as an empty cell, which Figure reads back as absent.
    return value ? FigureText(*value) : std::string();
}

} // namespace

std::vector<TCsvRecord> ParseCsv(std::string_view text)
{
    std::vector<TCsvRecord> records;
    std::size_t line = 1;
    std::size_t i = 0;
    // The byte order mark is skipped only at the very start; anywhere else its bytes stay in a
    // field.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    const std::size_t n = text.size();
    while (i < n) {
        // An empty line, LF or CRLF, holds no record.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        TCsvRecord record;
        record.Line = line;
        // Each pass reads one field and then its delimiter. A comma continues the record, while a
        // line end or the end of the text finishes it, so "a,b," gives three fields, the last one
        // empty.
        for (;;) {
            std::string field;
            const std::size_t number = record.Fields.size() + 1;
            auto where = [&] { return "field " + std::to_string(number) + ": "; };
            if (i < n && text[i] == '"') {
                // The line where the quote opened is kept, so an unclosed quote is reported there
                // and not at the end of the file.
                const std::size_t opened = line;
                ++i;
                for (;;) {
                    if (i >= n)
                        Fail(opened, where() + "a quote left open (the field runs to the end of the file)");
                    const char c = text[i];
                    if (c == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // A line feed inside quotes is kept in the field and still counted. A CR
                    // inside quotes is kept as a plain character.
                    if (c == '\n')
                        ++line;
                    field += c;
                    ++i;
                }
                // After the closing quote, only a comma, a line end or the end of the text may
                // follow, so "\"a\"b" fails.
                if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                    Fail(line, where() + "text after the closing quote (a quote inside a field is written twice)");
            } else {
                const std::size_t start = i;
                while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    // A bare quote in an unquoted field is an error under strict RFC 4180, and it
                    // is never taken literally.
                    if (text[i] == '"')
                        Fail(line, where() + "a quote inside a field that does not begin with one (quote the "
                                             "whole field and write the quote twice)");
                    ++i;
                }
                field.assign(text.substr(start, i - start));
            }
            record.Fields.push_back(std::move(field));
            // The last record needs no line end after it.
            if (i >= n)
                break;
            if (text[i] == ',') {
                ++i;
                continue;
            }
            if (text[i] == '\r') {
                // A CR outside quotes must start a CRLF pair.
                if (i + 1 >= n || text[i + 1] != '\n')
                    Fail(line, where() + "a carriage return without a line feed");
                ++i;
            }
            ++i; // the line feed
            ++line;
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::string CsvField(std::string_view text)
{
    // Tabs at either end also cause quoting. Inside the quotes, each quote is doubled: 5,8 becomes
    // "5,8", and say "hi" becomes "say ""hi""".
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                          text.back() == '\t'));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

// What a spreadsheet may take for the start of a formula, and the mark
// itself, so that a text that begins with the mark comes back too.
bool Guarded(char c)
{
    // The apostrophe is guarded too. A stored "'=x" exports as "''=x", and the import takes one
    // apostrophe off, giving back "'=x" instead of "=x".
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r' || c == '\'';
}

} // namespace

std::string GuardedText(std::string_view text)
{
    // Adds exactly one apostrophe, so "-5" is written as "'-5".
    return (!text.empty() && Guarded(text.front()) ? "'" : "") + std::string(text);
}

std::string UnguardedText(std::string_view text)
{
    // Removes an apostrophe only when a guarded character follows it, and only one, so "'hello"
    // stays as it is.
    if (text.size() >= 2 && text.front() == '\'' && Guarded(text[1]))
        text.remove_prefix(1);
    return std::string(text);
}

std::optional<double> ReadFigure(std::string_view text)
{
    bool ok = true;
    const auto value = ReadNumber<double>(text, ok);
    // Both an empty text and a bad one come back as nothing, so callers cannot tell them apart.
    return ok ? value : std::nullopt;
}

std::string QuotedValue(std::string_view text)
{
    return Quoted(text);
}

std::string FigureText(double value)
{
    // This branch returns "0" for negative zero as well.
    if (value == 0)
        return "0";
    char buffer[400];
    // With no precision given, to_chars returns the shortest fixed text that reads back exactly. A
    // finite double needs a little over 300 characters at most, so 400 is enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// These names are lower case, as Lower makes the heading names. The heading is written in this
// order.
const std::vector<std::string> ItemColumns = {"id",        "designator", "type",   "maker", "count",
                                              "condition", "location",   "bought", "notes"};
const std::vector<std::string> MeasurementColumns = {"id", "item", "tube", "date", "method", "va",
                                                     "vg2", "vg1", "ia",  "s",    "notes"};

// The first failing check returns its message without a line number; ParseRows adds the line.
std::optional<std::string> ItemFault(const TItem& item)
{
    // A designator of only spaces or tabs counts as empty.
    if (Trim(item.Designator).empty())
        return std::string("designator: empty; an item needs the tube's designator");
    // A name is one line of text: a line break or a NUL would cut it short
    // in every list and message that shows it.
    if (std::any_of(item.Designator.begin(), item.Designator.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "designator: " + Quoted(item.Designator) + " holds a control character (a line break, a tab or a NUL)";
    if (item.Count < 1 || item.Count > MaxCount)
        return "count: " + std::to_string(item.Count) + " is not a count (1 to " + std::to_string(MaxCount) + ")";
    // An id of 0 means the row has no id yet and passes. Only negative ids or ids above MaxId
    // fail.
    if (item.Id < 0 || item.Id > MaxId)
        return "id: " + std::to_string(item.Id) + " is not an id (1 to " + std::to_string(MaxId) + ")";
    return std::nullopt;
}

std::optional<std::string> MeasurementFault(const TMeasurement& m)
{
    // An absent figure is acceptable; only a present non-finite one is bad.
    auto bad = [](const std::optional<double>& v) { return v && !std::isfinite(*v); };
    // The import reads an empty va as 0, so 0 is reported as "empty". A negative va is shown as
    // its value.
    if (!std::isfinite(m.Point.Va) || m.Point.Va <= 0)
        return "va: " + (m.Point.Va == 0 ? std::string("empty") : FigureText(m.Point.Va)) +
               "; a measurement needs the anode voltage of its test point (more than 0 V)";
    if (bad(m.Point.Vg2) || (m.Point.Vg2 && *m.Point.Vg2 < 0))
        return "vg2: " + FigureText(*m.Point.Vg2) + " is not a screen voltage (0 V or more)";
    // Vg1 may be negative or 0, since an empty field reads as 0 V; it only has to be finite.
    if (!std::isfinite(m.Point.Vg1))
        return std::string("vg1: not a number");
    if (!m.Ia && !m.S)
        return std::string("ia: empty, and s too; a measurement needs Ia or S");
    if (bad(m.Ia) || (m.Ia && *m.Ia < 0))
        return "ia: " + FigureText(*m.Ia) + " is not a current (0 mA or more)";
    if (bad(m.S) || (m.S && *m.S < 0))
        return "s: " + FigureText(*m.S) + " is not a transconductance (0 mA/V or more)";
    // The message names id when Id is out of range, and otherwise item. An ItemId of 0 passes this
    // check.
    if (m.ItemId < 0 || m.Id < 0 || m.ItemId > MaxId || m.Id > MaxId)
        return std::string(m.Id < 0 || m.Id > MaxId ? "id" : "item") + ": not an id (1 to " +
               std::to_string(MaxId) + ")";
    return std::nullopt;
}

std::vector<TItem> ParseItemsCsv(std::string_view text, std::vector<std::size_t>* lines)
{
    return ParseRows<TItem>(text, ItemColumns, {"designator"}, lines, [](const TFieldReader& f) {
        TItem item;
        item.Id = f.Id("id");
        item.Designator = f.Text("designator");
        item.Type = f.Text("type");
        item.Maker = f.Text("maker");
        const auto count = f.Integer<int>("count", "a count");
        // An empty count means one tube.
        item.Count = count.value_or(1);
        item.Condition = f.Text("condition");
        item.Location = f.Text("location");
        item.Bought = f.Text("bought");
        item.Notes = f.Text("notes");
        return item;
    });
}

std::vector<TMeasurement> ParseMeasurementsCsv(std::string_view text, std::vector<std::size_t>* lines)
{
    return ParseRows<TMeasurement>(text, MeasurementColumns, {"item", "va"}, lines, [](const TFieldReader& f) {
        TMeasurement m;
        m.Id = f.Id("id");
        m.ItemId = f.Id("item");
        // The item column is required, but its field may still be empty; Id returns 0 for it,
        // which is caught here with its own message.
        if (m.ItemId == 0)
            Fail(f.Record.Line, "item: empty; a measurement names the id of its item");
        m.Tube = f.Text("tube");
        m.Date = f.Text("date");
        m.Method = f.Text("method");
        // An empty va becomes 0, which MeasurementFault reports as empty.
        m.Point.Va = f.Figure("va").value_or(0);
        m.Point.Vg2 = f.Figure("vg2");
        m.Point.Vg1 = f.Figure("vg1").value_or(0);
        m.Ia = f.Figure("ia");
        m.S = f.Figure("s");
        m.Notes = f.Text("notes");
        return m;
    });
}

namespace {

// The heading line and one line per row, CRLF as RFC 4180 has it.
template <typename Row, typename Fields>
std::string WriteCsv(const std::vector<std::string>& columns, const std::vector<Row>& rows, Fields fields)
{
    std::string out;
    // Column names go out unquoted; row cells go through CsvField. Every line ends in CRLF, the
    // last one included.
    auto line = [&](const std::vector<std::string>& cells, bool quote) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += (i ? "," : "") + (quote ? CsvField(cells[i]) : cells[i]);
        out += "\r\n";
    };
    line(columns, false);
    for (const auto& row : rows)
        line(fields(row), true);
    return out;
}

} // namespace

std::string ItemsCsv(const std::vector<TItem>& items)
{
    // Text cells are guarded first and then quoted. Ids and the count are digits and are written
    // as they are.
    return WriteCsv(ItemColumns, items, [](const TItem& item) {
        const auto g = GuardedText;
        return std::vector<std::string>{IdText(item.Id),  g(item.Designator), g(item.Type),
                                        g(item.Maker),    std::to_string(item.Count), g(item.Condition),
                                        g(item.Location), g(item.Bought),     g(item.Notes)};
    });
}

std::string MeasurementsCsv(const std::vector<TMeasurement>& measurements)
{
    // Figures are not guarded, so a Vg1 of -14 is written as -14 and read back through Figure,
    // which ignores apostrophes.
    return WriteCsv(MeasurementColumns, measurements, [](const TMeasurement& m) {
        const auto g = GuardedText;
        return std::vector<std::string>{IdText(m.Id),          IdText(m.ItemId),           g(m.Tube),
                                        g(m.Date),             g(m.Method),                FigureText(m.Point.Va),
                                        OptionalFigure(m.Point.Vg2), FigureText(m.Point.Vg1), OptionalFigure(m.Ia),
                                        OptionalFigure(m.S),   g(m.Notes)};
    });
}

} // namespace stock
