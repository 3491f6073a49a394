// SPDX-License-Identifier: GPL-3.0-or-later
#include "paramsearch/core/ResultCsv.h"

namespace paramsearch {

// Written here rather than with libcsv, whose writer quotes every field
// and so would turn an empty cell into "".
std::string CsvField(std::string_view text)
{
    // A field with no comma, quote, CR or LF goes out unchanged, so an empty cell stays an empty
    // field rather than "", and a plain text such as 12AX7 needs no quotes.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    // From here the whole field is wrapped in quotes, and each quote inside it is written twice:
    // a"b becomes "a""b".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvRecord(const std::vector<std::string>& fields)
{
    std::string record;
    // Commas go only between fields, so one field gives no comma and an empty vector gives a
    // record of CR LF alone.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += ',';
        record += CsvField(fields[i]);
    }
    record += "\r\n";
    return record;
}

std::vector<std::size_t> ShownColumns(const std::vector<std::string>& captions,
                                      const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> shown;
    for (std::size_t c = 0; c < captions.size(); ++c) {
        // "Match" is recognised by its caption text, so it is skipped wherever it stands among the
        // columns.
        if (captions[c] == "Match")
            continue;
        // A column is shown as soon as one row has a non-empty cell in it; a row too short to
        // reach the column counts as empty there.
        for (const auto& row : rows)
            if (c < row.size() && !row[c].empty()) {
                shown.push_back(c);
                break;
            }
    }
    return shown;
}

std::string ResultsCsv(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& rows)
{
    const auto shown = ShownColumns(captions, rows);
    // With no rows, or with every cell empty, not even the heading record is written.
    if (shown.empty())
        return {};
    auto pick = [&](const std::vector<std::string>& cells) {
        std::vector<std::string> fields;
        fields.reserve(shown.size());
        for (const std::size_t c : shown)
            fields.push_back(c < cells.size() ? cells[c] : std::string());
        return CsvRecord(fields);
    };
    // The heading goes through the same picker as the rows, so its fields line up with theirs.
    std::string csv = pick(captions);
    for (const auto& row : rows)
        csv += pick(row);
    return csv;
}

} // namespace paramsearch
