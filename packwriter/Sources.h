// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the database sources in data/ to the tables the pack writer takes.
//
// Every table is read and checked; each problem is told as FILE:LINE and a
// plain sentence, all of them in one run. Errors stop a build; warnings
// (from lint) only point at values that look wrong.

#include "packwriter/Csv.h"
#include "packwriter/PackWriter.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace packwriter {

struct TProblem {
    std::string File;
    int Line = 0;
    std::string Text;
    bool Warning = false;

    std::string Describe() const; // "FILE:LINE: error: ..." or "...: warning: ..."
};

// A base type from bases.csv: how its pictures are drawn.
struct TBaseSource {
    std::string Name;
    std::string Layout;
    int Pins = 0;
};

struct TDatabaseSources {
    TPackSource Pack; // everything but the pictures
    std::vector<TBaseSource> Bases;
    std::map<std::string, std::string> Abbreviations; // pin function -> diagram label
    std::map<std::string, std::string> HandMadePictures; // picture name -> file
    std::vector<TProblem> Problems;
    // The source line of every row kept, parallel to the tables of Pack.
    std::vector<int> BasingLines, SubstituteLines, RatingLines, ShortLines, SheetLines, ModelLines;

    bool HasErrors() const;
};

// Reads and checks every table of a source folder.
TDatabaseSources ReadDatabaseSources(const std::string& dir);

// The warnings of lint: values that look wrong but are not errors.
std::vector<TProblem> LintWarnings(const std::string& dir, const TDatabaseSources& sources);

} // namespace packwriter
