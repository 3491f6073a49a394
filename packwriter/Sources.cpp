// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/Sources.h"

#include "datapack/Bitmaps.h"
#include "datapack/PackExtension.h"
#include "datapack/Tables.h"
#include "datapack/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <unordered_map>

namespace packwriter {

namespace fs = std::filesystem;

std::string TProblem::Describe() const
{
    return File + ":" + std::to_string(Line) + ": " + (Warning ? "warning: " : "error: ") + Text;
}

// Only problems with Warning false count, so the warnings LintWarnings adds never make this true.
// An empty list gives false.
bool TDatabaseSources::HasErrors() const
{
    return std::any_of(Problems.begin(), Problems.end(), [](const TProblem& p) { return !p.Warning; });
}

namespace {

// Reads the tables one by one, keeping every problem.
class TReader {
public:
    // The Read methods must run in the order ReadDatabaseSources calls them: later ones look up
    // names in maps that earlier ones fill (BaseByLower, BasingIndex, DesignatorLine,
    // DesignatorByLower, TubesRead).
    explicit TReader(std::string dir) : Dir(std::move(dir)) {}

    // Kept in the order found, then moved into the result's Problems at the end.
    std::vector<TProblem> Problems;

    void Error(const std::string& file, int line, const std::string& text)
    {
        // Every problem raised inside the reader is an error; warnings come only from
        // LintWarnings.
        Problems.push_back({file, line, text, false});
    }

    // A table file, or nothing (with the problem told) when it cannot be
    // read or lacks a column. `columns` are required; `optional` may be
    // missing. A missing optional file gives an empty table.
    bool Open(const std::string& name, const std::vector<std::string>& columns, TCsvFile& file,
              bool mayBeAbsent = false)
    {
        // With mayBeAbsent set, a missing file becomes an empty table whose header is the
        // requested columns, so the required-column check below is skipped and the caller's loop
        // simply runs over no rows.
        const std::string path = (fs::path(Dir) / name).string();
        if (mayBeAbsent && !fs::exists(path)) {
            file = TCsvFile{path, columns, {}};
            return true;
        }
        try {
            file = ReadCsv(path);
        } catch (const ECsvError& e) {
            // The message already starts with FILE:LINE.
            const std::string what = e.what();
            const auto colon = what.find(": ", path.size());
            Error(path, std::atoi(what.c_str() + path.size() + 1),
                  colon == std::string::npos ? what : what.substr(colon + 2));
            return false;
        }
        // A missing column only makes the result false; the rows are still filtered below, but
        // callers test the result and skip the table.
        bool ok = true;
        for (const auto& c : columns)
            if (file.Column(c) < 0) {
                Error(path, 1, "the header has no column \"" + c + "\"");
                ok = false;
            }
        // Rows must have as many fields as the header.
        std::vector<TCsvRow> good;
        // Rows whose field count differs from the header's are dropped here, so Field and the
        // index-based reads later never go past the end of Fields. With a 3-column header, a
        // 2-field row is reported and removed.
        for (auto& row : file.Rows) {
            if (row.Fields.size() != file.Header.size()) {
                Error(path, row.Line,
                      "the row has " + std::to_string(row.Fields.size()) + " fields, the header " +
                          std::to_string(file.Header.size()));
                continue;
            }
            good.push_back(std::move(row));
        }
        file.Rows = std::move(good);
        // Whether every required column was found; the malformed rows above are errors but do not
        // make this false.
        return ok;
    }

    // A text that will be stored in the pack: 7-bit ASCII, no control
    // characters, at most 255 characters.
    bool CheckText(const TCsvFile& file, const TCsvRow& row, const std::string& what, const std::string& text)
    {
        // Turns datapack's verdict on a pack text into a row error naming `what`. The trailing
        // return false covers any value outside the listed faults.
        switch (datapack::CheckPackText(text).Fault) {
        case datapack::TTextFault::None:
            return true;
        case datapack::TTextFault::TooLong:
            Error(file.Path, row.Line, what + " is " + std::to_string(text.size()) + " characters long; at most 255 fit");
            return false;
        case datapack::TTextFault::NotAscii:
            Error(file.Path, row.Line, what + " \"" + text + "\" holds a character outside 7-bit ASCII");
            return false;
        case datapack::TTextFault::Control:
            Error(file.Path, row.Line, what + " \"" + text + "\" holds a control character");
            return false;
        }
        return false;
    }

    // Expects the column to exist: callers ask only for required columns, which Open has checked,
    // or for "origin" after testing that it is there.
    const std::string& Field(const TCsvFile& file, const TCsvRow& row, const std::string& column)
    {
        return row.Fields[std::size_t(file.Column(column))];
    }

    // How each base type is drawn.
    void ReadBases()
    {
        // Fills BaseByLower, which ReadBasings and FindHandMadePictures use to look bases up
        // without regard to case.
        TCsvFile bases;
        if (Open("bases.csv", {"base", "layout", "pins"}, bases)) {
            for (const auto& row : bases.Rows) {
                // Pins starts at 0 and keeps that value when the count below cannot be parsed.
                TBaseSource b{Field(bases, row, "base"), Field(bases, row, "layout"), 0};
                // The name, layout and pin count also go into the pack, for
                // the pictures drawn for the screen.
                if (!CheckText(bases, row, "The base", b.Name) || !CheckText(bases, row, "The layout", b.Layout))
                    continue;
                if (b.Name.empty()) {
                    Error(bases.Path, row.Line, "the base has no name");
                    continue;
                }
                // A count that is not a number is reported, yet the base is still registered, so
                // basings that name it do not also get a "not in bases.csv" error.
                try {
                    b.Pins = std::stoi(Field(bases, row, "pins"));
                } catch (const std::exception&) {
                    Error(bases.Path, row.Line, "the pin count \"" + Field(bases, row, "pins") + "\" is not a number");
                }
                // The count must fit 16 bits (0 to 65535); an out-of-range count is reported but
                // the base is still kept.
                if (b.Pins < 0 || b.Pins > 0xFFFF)
                    Error(bases.Path, row.Line, "the pin count " + std::to_string(b.Pins) + " is out of range");
                // Keyed by the lower-case name, so "Octal" then "octal" collide: the same spelling
                // is reported as listed twice, a different one as a case difference. Either way
                // the later row is dropped and the first spelling stays.
                const auto [it, fresh] = BaseByLower.emplace(datapack::LowerAscii(b.Name), b.Name);
                if (!fresh) {
                    Error(bases.Path, row.Line,
                            it->second == b.Name ? "the base \"" + b.Name + "\" is listed twice"
                                                 : "the base \"" + b.Name + "\" differs from \"" + it->second +
                                                       "\" only in letter case");
                    continue;
                }
                Out.Bases.push_back(b);
            }
        }
    }

    // The label a diagram writes for each pin function.
    void ReadPinFunctions()
    {
        // Fills Out.Abbreviations, function to abbreviation; on a duplicate emplace keeps the
        // first row's abbreviation.
        TCsvFile functions;
        if (Open("pinfunctions.csv", {"function", "abbreviation"}, functions)) {
            for (const auto& row : functions.Rows) {
                const auto& f = Field(functions, row, "function");
                if (!CheckText(functions, row, "The pin function", f) ||
                    !CheckText(functions, row, "The abbreviation", Field(functions, row, "abbreviation")))
                    continue;
                // Keyed by exact spelling, so functions that differ only in letter case are both
                // kept here.
                if (!Out.Abbreviations.emplace(f, Field(functions, row, "abbreviation")).second)
                    Error(functions.Path, row.Line, "the pin function \"" + f + "\" is listed twice");
            }
        }
    }

    void ReadBasings()
    {
        auto& pack = Out.Pack;
        // Slot s of this array is slot s of TBasingSource::Pins: TC1, TC2, then pins 1 to 12.
        static const char* const slotColumns[14] = {"TC1", "TC2", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
        TCsvFile basings;
        std::map<std::string, std::pair<std::string, int>> functionByLower; // lower -> (spelling, line)
        std::vector<std::string> basingColumns{"basing", "base", "description"};
        basingColumns.insert(basingColumns.end(), std::begin(slotColumns), std::end(slotColumns));
        if (Open("basings.csv", basingColumns, basings)) {
            for (const auto& row : basings.Rows) {
                TBasingSource b;
                b.Name = Field(basings, row, "basing");
                b.Base = Field(basings, row, "base");
                b.Description = Field(basings, row, "description");
                // The && chain stops at the first bad text, so at most one of these three faults
                // is reported per row.
                bool ok = CheckText(basings, row, "The basing name", b.Name) &&
                          CheckText(basings, row, "The base", b.Base) &&
                          CheckText(basings, row, "The description", b.Description);
                if (b.Name.empty()) {
                    Error(basings.Path, row.Line, "the basing has no name");
                    ok = false;
                }
                if (b.Base.empty()) {
                    Error(basings.Path, row.Line, "the basing \"" + b.Name + "\" has no base");
                    ok = false;
                } else if (!BaseByLower.count(datapack::LowerAscii(b.Base))) {
                    Error(basings.Path, row.Line, "the base \"" + b.Base + "\" is not in bases.csv");
                } else if (BaseByLower.at(datapack::LowerAscii(b.Base)) != b.Base) {
                    Error(basings.Path, row.Line, "the base \"" + b.Base + "\" differs from \"" +
                                                        BaseByLower.at(datapack::LowerAscii(b.Base)) + "\" only in letter case");
                }
                for (int s = 0; s < 14; ++s) {
                    b.Pins[std::size_t(s)] = Field(basings, row, slotColumns[s]);
                    const auto& f = b.Pins[std::size_t(s)];
                    if (f.empty())
                        continue;
                    ok = CheckText(basings, row, "The pin function", f) && ok;
                    // The first spelling seen for a lower-case form wins; the same spelling again
                    // is fine.
                    const auto [it, fresh] = functionByLower.emplace(datapack::LowerAscii(f), std::make_pair(f, row.Line));
                    if (!fresh && it->second.first != f) {
                        Error(basings.Path, row.Line, "the pin function \"" + f + "\" differs from \"" +
                                                            it->second.first + "\" (line " +
                                                            std::to_string(it->second.second) + ") only in letter case");
                        ok = false;
                    }
                }
                // A basing whose name matches a base in any case is refused, because pictures of
                // both would be stored under one name.
                if (BaseByLower.count(datapack::LowerAscii(b.Name))) {
                    Error(basings.Path, row.Line, "the basing \"" + b.Name +
                                                        "\" has the name of a base; their pictures would share it");
                    ok = false;
                }
                // Duplicates are tested by exact name before ok, so a second row is skipped even
                // when otherwise fine, and the first keeps its index.
                if (BasingIndex.count(b.Name)) {
                    Error(basings.Path, row.Line, "the basing \"" + b.Name + "\" is listed twice");
                    continue;
                }
                if (!ok)
                    continue;
                // The index is the position in pack.Basings, which is what
                // TDesignatorSource::Basing stores. BasingLines grows in step, so LintWarnings can
                // find the row of basing i.
                BasingIndex.emplace(b.Name, int(pack.Basings.size()));
                pack.Basings.push_back(std::move(b));
                Out.BasingLines.push_back(row.Line);
            }
        }
        // Names are compared without regard to case in the picture store.
        {
            std::map<std::string, std::string> seen;
            for (const auto& b : pack.Basings) {
                const auto [it, fresh] = seen.emplace(datapack::LowerAscii(b.Name), b.Name);
                if (!fresh)
                    Error(basings.Path, 0, "the basings \"" + it->second + "\" and \"" + b.Name +
                                                 "\" differ only in letter case; their pictures would share a name");
            }
        }
    }

    // Without a readable tube list every row elsewhere would be "unknown";
    // its own problem is told once instead (TubesRead).
    void ReadTubes()
    {
        auto& pack = Out.Pack;
        TCsvFile tubes;
        // Without a readable tube list every row elsewhere would be "unknown";
        // its own problem is told once instead.
        TubesRead = Open("tubes.csv", {"designator", "basing"}, tubes);
        // "origin" is optional in tubes.csv and is read only when the table itself opened.
        const bool hasOrigin = TubesRead && tubes.Column("origin") >= 0;
        if (TubesRead) {
            for (const auto& row : tubes.Rows) {
                const auto& d = Field(tubes, row, "designator");
                const auto& basing = Field(tubes, row, "basing");
                if (!CheckText(tubes, row, "The designator", d) || !CheckText(tubes, row, "The basing", basing))
                    continue;
                // A designator whose search key is empty is refused, as the message says it could
                // not be searched for.
                if (datapack::SearchKey(d).empty()) {
                    Error(tubes.Path, row.Line, "the designator \"" + d + "\" has no letter or digit to search it by");
                    continue;
                }
                // DesignatorByLower remembers the first spelling and line of each lower-case form,
                // for the twice-listed and case messages here and the suggestion in KnownTube.
                const auto [it, fresh] = DesignatorByLower.emplace(datapack::LowerAscii(d), std::make_pair(d, row.Line));
                if (!fresh) {
                    Error(tubes.Path, row.Line,
                            it->second.first == d
                                ? "the designator \"" + d + "\" is listed twice (first on line " +
                                      std::to_string(it->second.second) + ")"
                                : "the designator \"" + d + "\" differs from \"" + it->second.first + "\" (line " +
                                      std::to_string(it->second.second) + ") only in letter case");
                    continue;
                }
                // -1 when the basing field is empty or names no stored basing; an unknown basing
                // is an error, but the tube is still kept.
                int b = -1;
                if (!basing.empty()) {
                    auto found = BasingIndex.find(basing);
                    if (found == BasingIndex.end())
                        Error(tubes.Path, row.Line, "the basing \"" + basing + "\" of \"" + d + "\" is not in basings.csv");
                    else
                        b = found->second;
                }
                // Only accepted designators enter DesignatorLine, and KnownTube matches against it
                // by exact spelling.
                DesignatorLine.emplace(d, row.Line);
                // Optional: where the tube's pins come from. A bad text is
                // an error of the row; the tube itself is kept.
                std::string pinOrigin;
                // A bad origin text is an error, but the tube is kept with an empty origin.
                if (hasOrigin && CheckText(tubes, row, "The pin origin", Field(tubes, row, "origin")))
                    pinOrigin = Field(tubes, row, "origin");
                // Designators keep the order of accepted rows in tubes.csv.
                pack.Designators.push_back({d, b, std::move(pinOrigin)});
            }
        }
    }

    // A designator of tubes.csv; an unknown one is a problem of the row.
    bool KnownTube(const TCsvFile& file, const TCsvRow& row, const std::string& d)
    {
        // Exact spelling only. If tubes.csv could not be read, no further error is raised, since
        // that file's own problem is already told; otherwise a spelling that differs only in case
        // is offered as a suggestion.
        if (DesignatorLine.count(d))
            return true;
        if (!TubesRead)
            return false;
        auto lower = DesignatorByLower.find(datapack::LowerAscii(d));
        if (lower != DesignatorByLower.end())
            Error(file.Path, row.Line, "the designator \"" + d + "\" is not in tubes.csv (did you mean \"" +
                                           lower->second.first + "\"?)");
        else
            Error(file.Path, row.Line, "the designator \"" + d + "\" is not in tubes.csv");
        return false;
    }

    // substitutes.csv may be absent (the last argument to Open).
    void ReadSubstitutes()
    {
        auto& pack = Out.Pack;
        TCsvFile subs;
        if (Open("substitutes.csv", {"tube", "substitute", "kind"}, subs, true)) {
            static const std::map<std::string, TSubstituteKind> kinds{{"identical", TSubstituteKind::Identical},
                                                                       {"ratings", TSubstituteKind::Ratings},
                                                                       {"pinout", TSubstituteKind::Pinout},
                                                                       {"heater", TSubstituteKind::Heater}};
            for (const auto& row : subs.Rows) {
                const auto& tube = Field(subs, row, "tube");
                const auto& sub = Field(subs, row, "substitute");
                const auto& kind = Field(subs, row, "kind");
                // The single & evaluates both calls, so when both tubes are unknown each gets its
                // own error.
                const bool known = KnownTube(subs, row, tube) & KnownTube(subs, row, sub);
                auto k = kinds.find(kind);
                // Kinds match only in lower case, so "Identical" is refused. A bad kind is
                // reported even when the tubes are unknown.
                if (k == kinds.end()) {
                    Error(subs.Path, row.Line, "the kind \"" + kind +
                                                     "\" is none of identical, ratings, pinout and heater");
                    continue;
                }
                // Rows with an unknown tube are dropped; their errors were raised in KnownTube.
                // SubstituteLines stays parallel to pack.Substitutes.
                if (known) {
                    pack.Substitutes.push_back({tube, sub, k->second});
                    Out.SubstituteLines.push_back(row.Line);
                }
            }
        }
    }

    // ratings.csv or shortdata.csv: headings from the header, then the rows.
    void ReadValueTable(const std::string& name, std::size_t capacity, std::vector<std::string>& headings,
                        std::vector<TValueRowSource>& rows, std::vector<int>& lines, bool needsMu)
    {
        // The file may be absent; only "designator" is required.
        TCsvFile file;
        if (!Open(name, {"designator"}, file, true))
            return;
        // The rows below read the designator from field 0 and heading c from field c + 1, so
        // "designator" must come first.
        if (file.Header.empty() || file.Header[0] != "designator") {
            Error(file.Path, 1, "the first column must be \"designator\"");
            return;
        }
        // Optional at the end: "source", then "origin" (where the row comes
        // from, in the user's words), which the pack carries in its extension.
        const auto& h = file.Header;
        // The header is non-empty here. "designator,Vh,Ih,source,origin" gives tail 2 and headings
        // Vh, Ih; "designator,Vh,source" gives tail 1. The contents of the "source" column are
        // never read.
        const bool hasOrigin = h.size() >= 3 && h.back() == "origin" && h[h.size() - 2] == "source";
        const bool hasSource = hasOrigin || h.back() == "source";
        const std::size_t tail = hasOrigin ? 2 : hasSource ? 1 : 0;
        // An "origin" anywhere before the tail, as in "designator,origin,Vh", is refused rather
        // than taken for a heading.
        if (std::find(h.begin(), h.end() - std::ptrdiff_t(tail), "origin") != h.end() - std::ptrdiff_t(tail)) {
            Error(file.Path, 1, "the column \"origin\" must be the last one, right after \"source\"");
            return;
        }
        // Overwrites the caller's list, including the defaults ReadValueTables put there, even if
        // the checks below then reject the header.
        headings.assign(h.begin() + 1, h.end() - std::ptrdiff_t(tail));
        bool ok = true;
        // capacity is 14 for ratings and 20 for short data, as passed by ReadValueTables.
        if (headings.size() > capacity) {
            Error(file.Path, 1, "there are " + std::to_string(headings.size()) + " headings; a row holds at most " +
                                      std::to_string(capacity));
            ok = false;
        }
        std::set<std::string> seen;
        for (const auto& h : headings) {
            TCsvRow headerRow{1, {}};
            ok = CheckText(file, headerRow, "The heading", h) && ok;
            if (h.empty()) {
                Error(file.Path, 1, "a heading is empty");
                ok = false;
            }
            // Headings are compared by exact spelling.
            if (!seen.insert(h).second) {
                Error(file.Path, 1, "the heading \"" + h + "\" is there twice");
                ok = false;
            }
        }
        // Mu is not stored but computed as Ra × S / 1000 (see LintWarnings), so short data must
        // carry both headings.
        if (needsMu)
            for (const char* h : {"Ra", "S"})
                if (!seen.count(h)) {
                    Error(file.Path, 1, std::string("the headings lack \"") + h + "\", which Mu is computed from");
                    ok = false;
                }
        // Any header fault drops the whole table's rows.
        if (!ok)
            return;
        for (const auto& row : file.Rows) {
            const auto& d = row.Fields[0];
            bool good = KnownTube(file, row, d);
            TValueRowSource v{d, {}};
            // Open guarantees each row has as many fields as the header, so field c + 1 exists for
            // every heading c.
            for (std::size_t c = 0; c < headings.size(); ++c) {
                const auto& text = row.Fields[c + 1];
                good = CheckText(file, row, "The " + headings[c] + " value", text) && good;
                v.Values.push_back(text);
            }
            // Trailing empty values are trimmed, as TValueRowSource describes: {"6.3", "", ""}
            // becomes {"6.3"}, while an empty value in the middle stays.
            while (!v.Values.empty() && v.Values.back().empty())
                v.Values.pop_back();
            // The origin is the last field; the "source" field before it is skipped.
            if (hasOrigin) {
                v.Origin = row.Fields.back();
                good = CheckText(file, row, "The origin", v.Origin) && good;
            }
            // A row with any fault is dropped whole; lines stays parallel to rows.
            if (good) {
                rows.push_back(std::move(v));
                lines.push_back(row.Line);
            }
        }
    }

    void ReadValueTables()
    {
        auto& pack = Out.Pack;
        // The datapack tables' own headings are the starting lists; ReadValueTable replaces them
        // when the file's header passes its first checks.
        pack.RatingHeadings = datapack::TRatings().Headings;
        pack.ShortHeadings = datapack::TShort().Headings;
        ReadValueTable("ratings.csv", 14, pack.RatingHeadings, pack.Ratings, Out.RatingLines, false);
        ReadValueTable("shortdata.csv", 20, pack.ShortHeadings, pack.ShortData, Out.ShortLines, true);
    }

    void ReadSitesAndSheets()
    {
        auto& pack = Out.Pack;
        TCsvFile sites;
        std::unordered_map<std::string, int> siteIndex;
        // sites.csv may be absent; siteIndex maps an exact name to its position in pack.Sites,
        // which TSheetSource::Site stores.
        if (Open("sites.csv", {"site", "address"}, sites, true)) {
            for (const auto& row : sites.Rows) {
                const auto& name = Field(sites, row, "site");
                const auto& address = Field(sites, row, "address");
                if (!CheckText(sites, row, "The site name", name) || !CheckText(sites, row, "The site address", address))
                    continue;
                if (name.empty()) {
                    Error(sites.Path, row.Line, "the site has no name");
                    continue;
                }
                if (siteIndex.count(name)) {
                    Error(sites.Path, row.Line, "the site \"" + name + "\" is listed twice");
                    continue;
                }
                // The 129th and each later site is reported and skipped; the first 128 are kept.
                if (pack.Sites.size() == std::size_t(MaxSites)) {
                    Error(sites.Path, row.Line, "there are more than 128 sites; the pack holds at most 128");
                    continue;
                }
                siteIndex.emplace(name, int(pack.Sites.size()));
                pack.Sites.push_back({name, address});
            }
        }
        TCsvFile sheets;
        // The "address" column fills Url. Without sites.csv every sheet fails the site lookup
        // below.
        if (Open("sheets.csv", {"designator", "site", "format", "address"}, sheets, true)) {
            for (const auto& row : sheets.Rows) {
                TSheetSource s;
                s.Designator = Field(sheets, row, "designator");
                const auto& site = Field(sheets, row, "site");
                s.Format = Field(sheets, row, "format");
                s.Url = Field(sheets, row, "address");
                bool good = KnownTube(sheets, row, s.Designator);
                good = CheckText(sheets, row, "The format", s.Format) && good;
                good = CheckText(sheets, row, "The address", s.Url) && good;
                // Site names match exactly; an empty name never matches, because sites without a
                // name were refused.
                auto found = siteIndex.find(site);
                if (found == siteIndex.end()) {
                    Error(sheets.Path, row.Line, "the site \"" + site + "\" is not in sites.csv");
                    good = false;
                } else {
                    s.Site = found->second;
                }
                // A sheet needs both a format and an address.
                if (s.Format.empty() || s.Url.empty()) {
                    Error(sheets.Path, row.Line, "the data sheet has no format or no address");
                    good = false;
                }
                if (good) {
                    pack.Sheets.push_back(std::move(s));
                    Out.SheetLines.push_back(row.Line);
                }
            }
        }
    }

    // The tubes' models (optional): one row per tube or section of a
    // compound tube. A row with any fault is refused whole.
    void ReadModels()
    {
        TCsvFile file;
        static const std::vector<std::string> columns{
            "designator", "section", "family", "origin_kind", "pentode", "mu", "ex", "kg1", "kg2",
            "kp", "kvb", "vct", "k", "worst_error_pct", "points", "source", "origin"};
        // When models.csv is present, all 17 columns are required.
        if (!Open("models.csv", columns, file, true))
            return;
        static const std::map<std::string, datapack::TModelFamily> families{
            {"koren-triode", datapack::TModelFamily::KorenTriode},
            {"koren-pentode", datapack::TModelFamily::KorenPentode},
            {"power32", datapack::TModelFamily::Power32}};
        static const std::map<std::string, datapack::TModelOrigin> origins{
            {"published", datapack::TModelOrigin::Published},
            {"fit", datapack::TModelOrigin::Fit},
            {"one-point", datapack::TModelOrigin::OnePoint}};
        // Keyed by exact (designator, section), holding the first line of each.
        std::map<std::pair<std::string, std::string>, int> seen;
        for (const auto& row : file.Rows) {
            datapack::TTubeModel m;
            bool good = true;
            // bad records an error and refuses the row, but reading goes on, so every fault of a
            // row is reported.
            auto bad = [&](const std::string& text) {
                Error(file.Path, row.Line, text);
                good = false;
            };
            m.Designator = Field(file, row, "designator");
            good = KnownTube(file, row, m.Designator) && good;
            m.Section = Field(file, row, "section");
            good = CheckText(file, row, "The section", m.Section) && good;
            // The section must be one of datapack's ModelSections, checked by exact spelling.
            if (std::find(std::begin(datapack::ModelSections), std::end(datapack::ModelSections), m.Section) ==
                std::end(datapack::ModelSections))
                bad("section: \"" + m.Section + "\" is none of empty, triode and pentode");
            const auto& family = Field(file, row, "family");
            if (auto f = families.find(family); f != families.end())
                m.Family = f->second;
            else
                bad("family: \"" + family + "\" is none of koren-triode, koren-pentode and power32");
            const auto& origin = Field(file, row, "origin_kind");
            if (auto o = origins.find(origin); o != origins.end())
                m.Origin = o->second;
            else
                bad("origin_kind: \"" + origin + "\" is none of published, fit and one-point");
            const auto& pentode = Field(file, row, "pentode");
            if (pentode != "yes" && pentode != "no")
                bad("pentode: \"" + pentode + "\" is neither yes nor no");
            // Only "yes" gives true; an invalid text has already refused the row.
            m.Pentode = pentode == "yes";
            // A number or empty (0); set[] says which were given.
            auto number = [&](const char* column, double& to) {
                const auto& text = Field(file, row, column);
                if (text.empty())
                    return false;
                double v = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
                    bad(std::string(column) + ": \"" + text + "\" is not a number");
                    return false;
                }
                to = v;
                return true;
            };
            struct TParam {
                const char* Column;
                double* Value;
                bool Given = false;
            };
            // Ties each column name to its model field, so the check below can tell whether a
            // needed parameter was given and what its value is.
            TParam params[] = {{"mu", &m.Mu}, {"ex", &m.Ex}, {"kg1", &m.Kg1}, {"kg2", &m.Kg2},
                               {"kp", &m.Kp}, {"kvb", &m.Kvb}, {"vct", &m.Vct}, {"k", &m.K}};
            for (auto& p : params)
                p.Given = number(p.Column, *p.Value);
            // A local worst of -1 is overwritten only by a given value; the model's WorstErrorPct
            // is set only when the value passes.
            double worst = -1, points = 0;
            // 655.34 per cent is 65534 hundredths. Values below 0 pass and mean "not measured".
            if (number("worst_error_pct", worst)) {
                // The pack holds it in hundredths of a per cent; below 0 is
                // not measured.
                if (worst > 655.34)
                    bad("worst_error_pct: \"" + Field(file, row, "worst_error_pct") + "\" is above 655.34");
                else
                    m.WorstErrorPct = worst;
            }
            // 12.5, -1 and 256 are refused; 0 to 255 is stored as an int.
            if (number("points", points)) {
                if (points < 0 || points > 0xFF || points != std::floor(points))
                    bad("points: \"" + Field(file, row, "points") + "\" is not a whole number from 0 to 255");
                else
                    m.Points = int(points);
            }
            m.OriginText = Field(file, row, "origin");
            good = CheckText(file, row, "The origin", m.OriginText) && good;
            // Family rules run only on a row without earlier faults, since a bad family text
            // leaves m.Family unset from this row.
            if (good) {
                // What each family's equation divides by or raises to must be
                // there and above 0; the rest may be empty.
                std::vector<const char*> needed;
                // Koren families need mu, ex, kg1, kp and kvb, and their pentode flag must agree
                // with the family. power32 needs mu and k, plus kvb when it is a pentode.
                switch (m.Family) {
                case datapack::TModelFamily::KorenTriode:
                    needed = {"mu", "ex", "kg1", "kp", "kvb"};
                    if (m.Pentode)
                        bad("pentode: a koren-triode model cannot be a pentode");
                    break;
                case datapack::TModelFamily::KorenPentode:
                    needed = {"mu", "ex", "kg1", "kp", "kvb"};
                    if (!m.Pentode)
                        bad("pentode: a koren-pentode model is a pentode");
                    break;
                case datapack::TModelFamily::Power32:
                    needed = {"mu", "k"};
                    if (m.Pentode)
                        needed.push_back("kvb");
                    break;
                }
                // A needed parameter must be given and above 0; a "0" is refused just as an empty
                // one is.
                for (const char* column : needed)
                    for (const auto& p : params)
                        if (std::string(p.Column) == column && (!p.Given || !(*p.Value > 0)))
                            bad(std::string(column) + ": the " + family + " model needs it above 0");
                // kvb and kg2 may be empty (0) but not negative, even when no family rule needs
                // them.
                if (m.Kvb < 0 || m.Kg2 < 0)
                    bad("kvb and kg2 cannot be below 0");
            }
            // Refused rows also claim their key, so a later valid row for the same tube and
            // section is still reported as a duplicate.
            const auto [at, fresh] = seen.emplace(std::make_pair(m.Designator, m.Section), row.Line);
            if (!fresh)
                bad("the model of \"" + m.Designator + (m.Section.empty() ? "" : "\" (" + m.Section + ")") +
                    (m.Section.empty() ? "\"" : "") + " is there twice (first on line " +
                    std::to_string(at->second) + ")");
            // ModelLines stays parallel to Models.
            if (good) {
                Out.Pack.Models.push_back(std::move(m));
                Out.ModelLines.push_back(row.Line);
            }
        }
    }

    // Hand-made pictures: files named after a base or a basing.
    void FindHandMadePictures()
    {
        auto& pack = Out.Pack;
        // The pictures subdirectory is optional; without it there are no hand-made pictures.
        const fs::path pictures = fs::path(Dir) / "pictures";
        if (fs::is_directory(pictures)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(pictures))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Sorting makes the order, and so which of two clashing files is reported, independent
            // of the directory listing.
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                // The extension matches in any case, so ".PNG" counts; files with other extensions
                // are skipped without a problem.
                const std::string ext = datapack::LowerAscii(f.extension().string());
                if (ext != ".png" && ext != ".pbm")
                    continue;
                const std::string name = f.stem().string();
                // The stem may name a base or a basing in any letter case.
                const bool known = BaseByLower.count(datapack::LowerAscii(name)) ||
                                   std::any_of(pack.Basings.begin(), pack.Basings.end(),
                                               [&](const TBasingSource& b) { return datapack::LowerAscii(b.Name) == datapack::LowerAscii(name); });
                if (!known) {
                    Error(f.string(), 0, "the picture is named after no base and no basing");
                    continue;
                }
                // Keyed by the exact stem, so "7A.pbm" and "7A.png" clash; in sorted order the
                // .png is the one reported, and the .pbm path is kept.
                if (!Out.HandMadePictures.emplace(name, f.string()).second)
                    Error(f.string(), 0, "there is another picture named \"" + name + "\"");
            }
        }
    }

    // The result being built; Problems is moved into it at the end.
    TDatabaseSources Out;
    std::string Dir;

private:
    // Shared lookups that earlier readers fill and later readers consult.
    std::map<std::string, std::string> BaseByLower;           // lower -> spelling
    std::unordered_map<std::string, int> BasingIndex;         // name -> position
    std::unordered_map<std::string, int> DesignatorLine;      // designator -> line
    std::map<std::string, std::pair<std::string, int>> DesignatorByLower; // lower -> (spelling, line)
    // Stays false until ReadTubes opens tubes.csv, which keeps KnownTube silent when the tube list
    // itself failed.
    bool TubesRead = false;
};

} // namespace

// Reads every table of the directory; errors and rejected rows are gathered, never thrown, so one
// run reports all of them.
TDatabaseSources ReadDatabaseSources(const std::string& dir)
{
    TReader r(dir);
    // In the order the tables refer to each other, then in the order the
    // pack's reader loads them.
    r.ReadBases();
    r.ReadPinFunctions();
    r.ReadBasings();
    r.ReadTubes();
    r.ReadSubstitutes();
    r.ReadValueTables();
    r.ReadSitesAndSheets();
    r.ReadModels();
    r.FindHandMadePictures();
    // Moved in last, after every reader has added its problems.
    r.Out.Problems = std::move(r.Problems);
    return std::move(r.Out);
}

// Only warnings about data that passed reading: implausible values, doubled substitutes, unused
// basings and addresses the program won't open. Each warning's line comes from the *Lines vectors,
// parallel to the pack's lists.
std::vector<TProblem> LintWarnings(const std::string& dir, const TDatabaseSources& sources)
{
    std::vector<TProblem> warnings;
    auto warn = [&](const std::string& file, int line, const std::string& text) {
        warnings.push_back({(fs::path(dir) / file).string(), line, text, true});
    };
    auto lineOf = [](const std::vector<int>& lines, std::size_t index) {
        return index < lines.size() ? lines[index] : 0;
    };
    const auto& pack = sources.Pack;

    // Empty for a heading that is absent (negative column) or for a value trimmed off the row's
    // end.
    auto valueAt = [](const TValueRowSource& row, int column) {
        return column >= 0 && std::size_t(column) < row.Values.size() ? row.Values[std::size_t(column)] : std::string();
    };
    // A missing "Vh" heading yields an index that valueAt turns into empty text for every row.
    const int vh = datapack::FindHeading(pack.RatingHeadings, "Vh");
    for (std::size_t i = 0; i < pack.Ratings.size(); ++i) {
        // Warns above 120 V.
        const double v = datapack::ParseValue(valueAt(pack.Ratings[i], vh));
        if (v > 120)
            warn("ratings.csv", lineOf(sources.RatingLines, i),
                 "the heater voltage of \"" + pack.Ratings[i].Designator + "\" is " + valueAt(pack.Ratings[i], vh) +
                     " V, above 120 V");
    }
    const int ra = datapack::FindHeading(pack.ShortHeadings, "Ra"), s = datapack::FindHeading(pack.ShortHeadings, "S");
    for (std::size_t i = 0; i < pack.ShortData.size(); ++i) {
        const auto& row = pack.ShortData[i];
        const double gm = datapack::ParseValue(valueAt(row, s));
        if (gm > 100)
            warn("shortdata.csv", lineOf(sources.ShortLines, i),
                 "the transconductance of \"" + row.Designator + "\" is " + valueAt(row, s) + " mA/V, above 100 mA/V");
        // Mu = Ra × S / 1000, with S in mA/V as the message above states: Ra 10000 and S 5 give
        // 50. Warns above 10000.
        const long double mu = (long double)datapack::ParseValue(valueAt(row, ra)) * gm / 1000.0L;
        if (mu > 10000)
            warn("shortdata.csv", lineOf(sources.ShortLines, i),
                 "Ra x S of \"" + row.Designator + "\" gives a Mu of " + datapack::FormatGeneral(mu) + ", above 10000");
    }

    // Keyed by the pair in sorted order, so "A / B" and "B / A" count as the same pair; the kind
    // is not part of the key.
    std::map<std::pair<std::string, std::string>, std::size_t> pairs;
    for (std::size_t i = 0; i < pack.Substitutes.size(); ++i) {
        const auto& p = pack.Substitutes[i];
        if (p.Tube == p.Substitute)
            warn("substitutes.csv", lineOf(sources.SubstituteLines, i), "\"" + p.Tube + "\" is listed as its own substitute");
        const auto key = std::minmax(p.Tube, p.Substitute);
        const auto [it, fresh] = pairs.emplace(std::make_pair(key.first, key.second), i);
        if (!fresh)
            warn("substitutes.csv", lineOf(sources.SubstituteLines, i),
                 "the pair \"" + p.Tube + "\" / \"" + p.Substitute + "\" is listed twice (first on line " +
                     std::to_string(lineOf(sources.SubstituteLines, it->second)) + ")");
    }

    // A basing counts as used when any designator refers to it by index.
    std::vector<bool> used(pack.Basings.size(), false);
    for (const auto& d : pack.Designators)
        if (d.Basing >= 0)
            used[std::size_t(d.Basing)] = true;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            warn("basings.csv", lineOf(sources.BasingLines, i), "no tube uses the basing \"" + pack.Basings[i].Name + "\"");

    for (std::size_t i = 0; i < pack.Sheets.size(); ++i) {
        const auto& url = pack.Sheets[i].Url;
        // Addresses whose scheme is not http, https or ftp are only warned about; they stay in the
        // pack.
        if (!datapack::IsBrowserScheme(datapack::AddressScheme(url)))
            warn("sheets.csv", lineOf(sources.SheetLines, i),
                 "the address \"" + url + "\" is not http, https or ftp; the program will not open it");
    }
    // Returned apart from the sources; the caller decides how to merge them with the errors.
    return warnings;
}

} // namespace packwriter
