// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the database sources: RFC 4180 CSV through libcsv, each row with
// the line it ends on, so every problem can be told as FILE:LINE.

#include <stdexcept>
#include <string>
#include <vector>

namespace packwriter {

struct TCsvRow {
    int Line = 0;
    std::vector<std::string> Fields;
};

struct TCsvFile {
    std::string Path;
    std::vector<std::string> Header;
    std::vector<TCsvRow> Rows;

    // The position of a header column, or -1.
    int Column(const std::string& name) const;
};

// A file that cannot be read or parsed; the message starts "FILE:LINE: ".
class ECsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file; the first row is the header. Empty lines are skipped.
TCsvFile ReadCsv(const std::string& path);
TCsvFile ParseCsv(const std::string& path, const std::string& text);

} // namespace packwriter
