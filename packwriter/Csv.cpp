// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/Csv.h"

#include <csv.h>

#include <fstream>
#include <iterator>

namespace packwriter {

namespace {

struct TParseState {
    std::vector<TCsvRow> Rows;
    TCsvRow Current;
    int Line = 1;
    int RowStart = 1; // where the row being read began
};

void OnField(void* data, std::size_t length, void* state)
{
    auto& s = *static_cast<TParseState*>(state);
    s.Current.Fields.emplace_back(data ? static_cast<const char*>(data) : "", data ? length : 0);
}

void OnRow(int, void* state)
{
    auto& s = *static_cast<TParseState*>(state);
    s.Current.Line = s.Line;
    s.Rows.push_back(std::move(s.Current));
    s.Current = TCsvRow{};
    s.RowStart = s.Line + 1;
}

} // namespace

int TCsvFile::Column(const std::string& name) const
{
    for (std::size_t i = 0; i < Header.size(); ++i)
        if (Header[i] == name)
            return int(i);
    return -1;
}

TCsvFile ParseCsv(const std::string& path, const std::string& input)
{
    std::string text = input;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3); // a byte order mark from a spreadsheet

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
        throw ECsvError(path + ": cannot start the CSV parser");
    TParseState state;
    // Fed a line at a time, so a row knows the line it ends on.
    std::size_t at = 0;
    bool failed = false;
    while (at < text.size() && !failed) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (csv_parse(&parser, text.data() + at, end - at, OnField, OnRow, &state) != end - at)
            failed = true;
        else {
            at = end;
            if (text[end - 1] == '\n')
                ++state.Line;
        }
    }
    if (!failed && csv_fini(&parser, OnField, OnRow, &state) != 0)
        failed = true;
    if (failed) {
        const std::string message = csv_strerror(csv_error(&parser));
        csv_free(&parser);
        throw ECsvError(path + ":" + std::to_string(state.RowStart) + ": the CSV is malformed (" + message +
                        "; perhaps an unmatched quote)");
    }
    csv_free(&parser);

    TCsvFile file;
    file.Path = path;
    if (state.Rows.empty())
        throw ECsvError(path + ":1: the file has no header row");
    file.Header = std::move(state.Rows.front().Fields);
    file.Rows.assign(std::make_move_iterator(state.Rows.begin() + 1), std::make_move_iterator(state.Rows.end()));
    return file;
}

TCsvFile ReadCsv(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ECsvError(path + ":0: cannot open the file");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseCsv(path, text);
}

} // namespace packwriter
