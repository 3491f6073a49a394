// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stock as CSV text, and the checks every stored row passes, without a
// database: the import reads a file whole into rows here, checks them all,
// and only then stores them; the fuzz target calls the same parsers.
//
// Text -> records (RFC 4180: fields in double quotes may hold commas,
// line breaks and doubled quotes; CRLF or LF) -> the heading line names the
// columns -> one TItem or TMeasurement per record, each checked. Every
// error names the line the record starts on and the column.

#include "stock/Stock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stock {

// One record of a CSV text and the line it starts on (1 for the first).
struct TCsvRecord {
    std::size_t Line = 0;
    std::vector<std::string> Fields;
};

// The records of text; empty lines are skipped, a byte order mark at the
// start is ignored. Throws TStockError ("line 4, field 2: a quote left
// open") for text that is not strict RFC 4180.
std::vector<TCsvRecord> ParseCsv(std::string_view text);

// One field as CSV writes it: quoted when it holds a comma, a quote, a line
// break or spaces at either end.
std::string CsvField(std::string_view text);

// The columns of the two files, in the order the export writes them.
extern const std::vector<std::string> ItemColumns;        // id, designator, type, maker, count, ...
extern const std::vector<std::string> MeasurementColumns; // id, item, tube, date, method, va, ...

// The items or measurements of a CSV text with a heading line, every row
// checked; columns may come in any order, only designator (items) and
// item and va (measurements) must be there, and an unknown column is an
// error rather than lost. Throws TStockError naming the line and column
// ("line 12, count: -1 is not a count"). lines, when given, receives the
// line each row starts on.
std::vector<TItem> ParseItemsCsv(std::string_view text, std::vector<std::size_t>* lines = nullptr);
std::vector<TMeasurement> ParseMeasurementsCsv(std::string_view text, std::vector<std::size_t>* lines = nullptr);

// The export: the heading line, then one line per row, CRLF; numbers in
// the shortest form that reads back to the same value. A text cell that
// begins with =, +, -, @ (which a spreadsheet may run as a formula), a tab,
// a carriage return or an apostrophe gets an apostrophe before it, the
// spreadsheets' mark of text; the import takes one such apostrophe off,
// so an export imports as it was.
std::string GuardedText(std::string_view text);
std::string UnguardedText(std::string_view text);
std::string ItemsCsv(const std::vector<TItem>& items);
std::string MeasurementsCsv(const std::vector<TMeasurement>& measurements);

// What is wrong with a row before it is stored, naming the column:
// "count: 0 is not a count (1 or more)"; nothing when it may be stored.
std::optional<std::string> ItemFault(const TItem& item);
std::optional<std::string> MeasurementFault(const TMeasurement& m);

// A figure as the stock reads one: the whole text is one decimal number
// with a point ("5.8", "-14", "+250", "1e3"; spaces around aside), finite;
// nothing for anything else, "5,8", "2 5 0" and "+-5" among them. The
// CSV import and the tool's options read their figures through it.
std::optional<double> ReadFigure(std::string_view text);

// "\"5,8\"": a value quoted for a message, cut after 40 characters, its
// control characters shown as spaces.
std::string QuotedValue(std::string_view text);

// A figure as the stock writes it: the shortest fixed-point text that reads
// back to the same double ("1.35", "250", "-1.5").
std::string FigureText(double value);

// The largest id a row may bring along (an import keeps its ids): far
// more than a stock ever holds, and far enough below SQLite's largest that
// the rows added after it still get ids of their own.
inline constexpr std::int64_t MaxId = 999999999999;

// The most tubes one item may hold; a larger count is a typing error.
inline constexpr int MaxCount = 1000000;

} // namespace stock
