// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search results as CSV (RFC 4180): the tool's "search --format csv"
// and the search window's export write the same bytes.
//
// Only the columns the window shows are written, in its order: a column
// without a non-empty cell in any row is hidden there, and "Match" is
// left out always. Records end with CR LF; a field is quoted (with its
// quotes doubled) only when it holds a comma, a quote, a CR or an LF; an
// empty cell is an empty field. Texts go out byte for byte: the pack's
// texts are 7-bit ASCII, so the file is also valid UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace paramsearch {

// One field, quoted when it must be.
std::string CsvField(std::string_view text);
// One record, with its CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// The indexes of the columns the window shows: not "Match", and with a
// non-empty cell in at least one row. Rows may be shorter than captions.
std::vector<std::size_t> ShownColumns(const std::vector<std::string>& captions,
                                      const std::vector<std::vector<std::string>>& rows);

// The heading record of the shown columns, then one record per row, in
// the order given. No rows: no column is shown, so the text is empty.
std::string ResultsCsv(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& rows);

} // namespace paramsearch
