// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verbs.h"

#include "packwriter/PackWriter.h"
#include "packwriter/Synth.h"

#include "datapack/Declares.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

namespace tubepack {

using namespace packwriter;

using nlohmann::json;

namespace {

// Implements the pack verbs (verify, stats, dump, picture, synth) and the command-line helpers the
// other verb groups share. Each pack verb loads the file into a TDatabase with OpenPack, then
// writes counts, statistics, one JSON object per line, or a picture file. The extension block is
// always printed last, by PrintExtension or DumpExtension. ParseArgs splits the words into
// positional arguments and options by a table of TOption, and a verb then checks them through
// TParsedArgs, ParseWholeNumber, ParseFormat and OutputFile, each of which throws EUsage on a bad
// command line. AddPackVerbs puts lambdas into the verb table; each one parses and checks its
// words before it opens any pack.
std::string Line(const json& j)
{
    // Indent -1 gives one compact line and ensure_ascii false keeps UTF-8 text as it is. The
    // replace handler puts U+FFFD in place of invalid UTF-8 bytes instead of throwing.
    // nlohmann::json keeps object keys in a std::map, so they print in alphabetical order, not in
    // the order the initializer lists them.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The extension's lines of verify: its version, then each section by name
// (a number when this tool does not know it) and length.
void PrintExtension(const datapack::TPackExtension& ext, std::ostream& out)
{
    // A pack without the block adds no lines, so verify's output then ends at the pictures count.
    if (!ext.Present)
        return;
    out << "extension version " << ext.Version << "\n";
    for (const auto& s : ext.Sections) {
        // An id this tool does not know gets an empty name and prints as a number: id 9 with 40
        // bytes gives "extension section unknown 9 40 bytes".
        const auto name = datapack::ExtensionSectionName(s.Id);
        out << "extension section " << (name.empty() ? "unknown " + std::to_string(s.Id) : std::string(name)) << " "
            << s.Length << " bytes\n";
    }
    if (ext.HasOrigins())
        out << "origins " << ext.OriginTexts.size() << " texts\n";
    if (!ext.PictureSources.Empty())
        out << "picture sources " << ext.PictureSources.DrawnBases.size() << " bases, "
            << ext.PictureSources.Basings.size() << " basings drawn\n";
    if (!ext.Models.empty()) {
        // The count is of distinct designators, not of models: three models for designators A, A
        // and B print "models 2 types".
        std::set<std::string> types;
        for (const auto& m : ext.Models)
            types.insert(m.Designator);
        out << "models " << types.size() << " types\n";
    }
    if (ext.HasPinOrigins()) {
        // Origin texts are numbered from 1, so an index of 0 means no origin is told; only the
        // nonzero entries are counted as designators.
        const auto told = std::count_if(ext.PinOriginIndex.begin(), ext.PinOriginIndex.end(),
                                        [](std::uint16_t i) { return i != 0; });
        out << "pin origins " << ext.PinOriginTexts.size() << " texts, " << told << " designators\n";
    }
}

// The extension's lines of dump: the block and its table, the origin texts,
// then each row's origin by its index, then the models.
void DumpExtension(const datapack::TPackExtension& ext, std::ostream& out)
{
    if (!ext.Present)
        return;
    // Unlike verify, an unknown id keeps an empty "name" here, and its number stays in "id".
    json sections = json::array();
    for (const auto& s : ext.Sections)
        sections.push_back({{"id", s.Id},
                            {"name", std::string(datapack::ExtensionSectionName(s.Id))},
                            {"offset", s.Offset},
                            {"length", s.Length},
                            {"checksum", s.Checksum}});
    out << Line({{"table", "extension"}, {"start", ext.Start}, {"version", ext.Version}, {"sections", sections}})
        << "\n";
    // Indexes start at 1 to match the row indexes below, where 0 means no origin.
    for (std::size_t i = 0; i < ext.OriginTexts.size(); ++i)
        out << Line({{"table", "origin-texts"}, {"index", i + 1}, {"text", ext.OriginTexts[i]}}) << "\n";
    // Only rows with an origin produce a line; "row" is the zero-based position in the index
    // vector, and "origin" is the 1-based text number.
    auto rows = [&](const char* table, const std::vector<std::uint16_t>& index) {
        for (std::size_t r = 0; r < index.size(); ++r)
            if (index[r] != 0)
                out << Line({{"table", table}, {"row", r}, {"origin", index[r]}}) << "\n";
    };
    rows("ratings-origins", ext.RatingOriginIndex);
    rows("shortdata-origins", ext.ShortDataOriginIndex);
    for (std::size_t i = 0; i < ext.PinOriginTexts.size(); ++i)
        out << Line({{"table", "pin-origin-texts"}, {"index", i + 1}, {"text", ext.PinOriginTexts[i]}}) << "\n";
    rows("designator-pin-origins", ext.PinOriginIndex);
    // Indexed by the integer value of m.Family and m.Origin, so each value must be 0 to 2, in the
    // order these names are listed.
    static const char* const families[] = {"koren-triode", "koren-pentode", "power32"};
    static const char* const kinds[] = {"published", "fit", "one-point"};
    for (const auto& m : ext.Models) {
        json parameters = json::object();
        const std::pair<const char*, double> all[] = {{"mu", m.Mu},   {"ex", m.Ex},   {"kg1", m.Kg1},
                                                      {"kg2", m.Kg2}, {"kp", m.Kp},   {"kvb", m.Kvb},
                                                      {"vct", m.Vct}, {"k", m.K}};
        // A parameter equal to 0 is left out: mu 100, ex 1.4 and all others 0 give
        // {"ex":1.4,"mu":100}.
        for (const auto& [name, value] : all)
            if (value != 0)
                parameters[name] = value;
        out << Line({{"table", "models"},
                     {"designator", m.Designator},
                     {"section", m.Section},
                     {"family", families[int(m.Family)]},
                     {"origin_kind", kinds[int(m.Origin)]},
                     {"pentode", m.Pentode},
                     {"parameters", parameters},
                     {"worst_error_pct", m.WorstErrorPct},
                     {"points", m.Points},
                     {"origin", m.OriginText}})
            << "\n";
    }
}

// "OK" is written only after OpenPack has returned, so the line means the pack loaded.
int Verify(const std::string& path, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    // Tables is a pointer that OpenPack must have filled; every count below reads through it.
    const auto& t = *db.Tables;
    out << "OK\n"
        << "designators " << t.Designators.Count << "\n"
        << "basings " << t.Basings.Count << "\n"
        << "substitutes " << t.Substitutes.Count << "\n"
        << "ratings " << t.Ratings.Count << "\n"
        << "shortdata " << t.ShortData.Count << "\n"
        << "sites " << t.Sites.Count << "\n"
        << "sheets " << t.Sheets.Count << "\n"
        << "pictures " << datapack::ListPictures(db.BitmapData).size() << "\n";
    PrintExtension(db.Extension, out);
    return 0;
}

int Stats(const std::string& path, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    const auto s = datapack::ComputeStatistics(db);
    // Each share line shows a count and its share of all designators, as ShareText renders it
    // against s.Designators.
    auto share = [&](const char* caption, std::int32_t n) {
        out << "  " << caption << n << " " << datapack::ShareText(n, s.Designators) << "\n";
    };
    out << "Database created: " << FormatCreated(s.Created) << "\n"
        << "Number of tube types: " << s.Designators << "\n";
    share("With pinout info: ", s.WithPinout);
    share("With sub info: ", s.WithSubs);
    share("With rating info: ", s.WithRatings);
    share("With short data: ", s.WithShort);
    share("With data sheet URLs: ", s.WithSheets);
    out << "Number of pinout types: " << s.Pinouts << "\n"
        << "Number of substitute records: " << s.SubstituteRecords << "\n"
        << "Number of rating records: " << s.RatingRecords << "\n"
        << "Number of short data records: " << s.ShortRecords << "\n"
        << "Number of data sheet URLs: " << s.SheetRecords << "\n";
    return 0;
}

int Dump(const std::string& path, std::ostream& out)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    // The header line gives the checksum, the offset of every region and the creation value. The
    // checksum is cast to uint32_t so it prints as an unsigned number.
    const auto& h = db.PackHeader;
    auto& t = *db.Tables;
    out << Line({{"table", "header"},
                 {"checksum", std::uint32_t(h.Checksum)},
                 {"basingStrings", h.BasingStringsOfs},
                 {"dataStrings", h.DataStringsOfs},
                 {"designatorStrings", h.DesignatorStringsOfs},
                 {"miscStrings", h.MiscStringsOfs},
                 {"designators", h.DesignatorsOfs},
                 {"substitutes", h.SubstitutesOfs},
                 {"basings", h.BasingsOfs},
                 {"ratings", h.RatingsOfs},
                 {"shortdata", h.ShortDataOfs},
                 {"sites", h.SitesOfs},
                 {"sheets", h.SheetsOfs},
                 {"bitmapIndex", h.BitmapIndexOfs},
                 {"bitmapData", h.BitmapDataOfs},
                 {"created", h.Created}})
        << "\n";
    for (std::int32_t r = 0; r < t.Designators.Count; ++r) {
        // Count is a signed 32-bit number, so the row index is cast for the vector; the loops
        // below do the same.
        const auto& row = t.Designators.Items[std::size_t(r)];
        json basing = nullptr;
        // The table's NoBasing value marks a designator without basing; it prints as JSON null,
        // not as that number.
        if (row.Basing != std::uint32_t(t.Designators.NoBasing))
            basing = row.Basing;
        out << Line({{"table", "designators"},
                     {"row", r},
                     {"key", row.DesString},
                     {"text", t.Designators.DesignatorText(r)},
                     {"basing", basing}})
            << "\n";
    }
    for (std::int32_t i = 0; i < t.Basings.Count; ++i)
        out << Line({{"table", "basings"},
                     {"index", i},
                     {"name", t.Basings.Name(i)},
                     {"base", t.Basings.BaseName(i)},
                     {"description", t.Basings.Description(i)},
                     {"pins", t.Basings.Pins(i)}})
            << "\n";
    for (std::int32_t r = 0; r < t.Substitutes.Count; ++r) {
        const auto& row = t.Substitutes.Items[std::size_t(r)];
        out << Line({{"table", "substitutes"}, {"row", r}, {"first", row.First}, {"second", row.Second}, {"kind", row.Kind}})
            << "\n";
    }
    // Generic over both tables' row types. It writes one headings line, then one line per row.
    // Column 0 of a row is its key, and cell c is in column c + 1, so a row needs headings.size()
    // + 1 entries. With 3 headings, columns 1 to 3 are read.
    auto values = [&](const char* table, const auto& rows, const std::vector<std::string>& headings) {
        out << Line({{"table", std::string(table) + "-headings"}, {"headings", headings}}) << "\n";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            json cells = json::array();
            for (std::size_t c = 0; c < headings.size(); ++c) {
                const auto v = rows[r][c + 1];
                // A string reference of 0 means an empty cell; any other value is expanded from
                // the data strings.
                cells.push_back(v == 0 ? std::string() : db.DataStrings.ExpandString(v));
            }
            out << Line({{"table", table}, {"row", r}, {"key", rows[r][0]}, {"values", cells}}) << "\n";
        }
    };
    values("ratings", t.Ratings.Rows, t.Ratings.Headings);
    values("shortdata", t.ShortData.Rows, t.ShortData.Headings);
    for (std::int32_t r = 0; r < t.Sites.Count; ++r) {
        const auto& row = t.Sites.Items[std::size_t(r)];
        // The name is always expanded; an address reference of 0 gives an empty string.
        out << Line({{"table", "sites"},
                     {"row", r},
                     {"value", row.Value},
                     {"name", db.MiscStrings.ExpandString(row.NameStr)},
                     {"address", row.AddressStr == 0 ? std::string() : db.MiscStrings.ExpandString(row.AddressStr)}})
            << "\n";
    }
    for (std::int32_t r = 0; r < t.Sheets.Count; ++r) {
        const auto& row = t.Sheets.Items[std::size_t(r)];
        out << Line({{"table", "sheets"},
                     {"row", r},
                     {"key", row.DesString},
                     {"site", row.Site},
                     {"format", db.MiscStrings.ExpandString(row.FormatStr)},
                     {"url", db.MiscStrings.ExpandString(row.UrlStr)}})
            << "\n";
    }
    for (const auto& e : datapack::ListPictures(db.BitmapData))
        out << Line({{"table", "pictures"}, {"name", e.Name}, {"width", e.Width}, {"height", e.Height}}) << "\n";
    // The extension's tables follow the base tables, so a consumer reading the lines in order sees
    // the base tables first.
    DumpExtension(db.Extension, out);
    return 0;
}

int Picture(const std::string& path, const std::string& name, const std::string& file, std::ostream& err)
{
    datapack::TDatabase db;
    OpenPack(db, path);
    // An empty result means the name was not found: a message goes to err and the status is 1,
    // with no file written.
    const auto picture = db.DecodeBitmap(name);
    if (!picture) {
        err << "tubepack: the pack holds no picture named \"" << name << "\"\n";
        return 1;
    }
    // The PBM comes back as a string and is copied into bytes for WriteFileBytes.
    const std::string pbm = ToPbm(*picture);
    WriteFileBytes(file, std::vector<std::uint8_t>(pbm.begin(), pbm.end()));
    return 0;
}

} // namespace

std::string FormatCreated(double created)
{
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // DayOfWeek indexes days from 0 for Sunday; Month counts from 1, hence the - 1.
    const auto p = datapack::DecodeCreated(created);
    char text[96];
    // The longest day and month names plus four numbers fit well within 96 characters, and
    // snprintf truncates rather than overrun.
    std::snprintf(text, sizeof text, "%s %d %s %d %02d:%02d:%02d", days[p.DayOfWeek], p.Day, months[p.Month - 1],
                  p.Year, p.Hour, p.Minute, p.Second);
    return text;
}

bool TParsedArgs::Has(const std::string& name) const
{
    // True for any occurrence, including a flag that takes no words.
    for (const auto& o : Options)
        if (o.first == name)
            return true;
    return false;
}

std::string TParsedArgs::Value(const std::string& name) const
{
    std::string value;
    // There is no break, so a later occurrence overwrites an earlier one. An occurrence with no
    // words is passed over, so Value of a flag is always empty; Has is the test for a flag.
    for (const auto& o : Options)
        if (o.first == name && !o.second.empty())
            value = o.second[0];
    return value;
}

std::vector<std::vector<std::string>> TParsedArgs::All(const std::string& name) const
{
    std::vector<std::vector<std::string>> all;
    // One entry per occurrence, in command-line order, for an option that may be repeated.
    for (const auto& o : Options)
        if (o.first == name)
            all.push_back(o.second);
    return all;
}

void TParsedArgs::Expect(std::size_t n, const std::string& verb) const
{
    // With n 2 and verb "show", the message reads "show takes 2 arguments"; with n 1 the "s" is
    // dropped.
    if (Positional.size() != n)
        throw EUsage(verb + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
}

TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<TOption>& options)
{
    TParsedArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A word is an option only if it has a dash and then a non-digit, so "-" alone and
        // negative numbers such as "-3" stay positional.
        if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            auto option = std::find_if(options.begin(), options.end(), [&](const TOption& o) { return o.Name == a; });
            // Only names in the table are accepted, so an empty table turns any dashed word into a
            // usage error.
            if (option == options.end())
                throw EUsage("unknown option " + a);
            // The option's words must all be present: for args {"-o"}, 0 + 1 >= 1 throws. The
            // following words are taken as values even if they start with a dash, so "-o -x" gives
            // "-x".
            if (option->Values > 0 && i + std::size_t(option->Values) >= args.size())
                throw EUsage("the option " + a + " needs " + std::to_string(option->Values) + " value" +
                             (option->Values == 1 ? "" : "s"));
            std::vector<std::string> values(args.begin() + std::ptrdiff_t(i + 1),
                                            args.begin() + std::ptrdiff_t(i + 1 + std::size_t(option->Values)));
            parsed.Options.emplace_back(a, std::move(values));
            // Skips the consumed values so the loop's ++i lands on the next unread word.
            i += std::size_t(option->Values);
        } else {
            parsed.Positional.push_back(a);
        }
    }
    return parsed;
}

int ParseWholeNumber(const std::string& text, const std::string& option, int low, int high)
{
    int value = 0;
    // from_chars takes a leading minus but no plus sign or blanks; a value beyond int's range
    // reports an error code. The check also requires the whole text to be read, so "12x" fails,
    // and "0" fails for low 1.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw EUsage(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

std::string ParseFormat(const TParsedArgs& args, const std::vector<std::string>& choices)
{
    // With no --format given, the first choice is the default.
    if (!args.Has("--format"))
        return choices.front();
    const std::string format = args.Value("--format");
    if (std::find(choices.begin(), choices.end(), format) != choices.end())
        return format;
    std::string list;
    // Builds "json or text" for two choices and "a, b or c" for three.
    for (std::size_t i = 0; i < choices.size(); ++i)
        list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    throw EUsage("--format takes " + list + ", not \"" + format + "\"");
}

std::string OutputFile(const TParsedArgs& args)
{
    // An empty value such as --output "" is refused, so an empty result means only that the option
    // was absent, which Deliver takes as standard output.
    if (args.Has("--output") && args.Value("--output").empty())
        throw EUsage("--output needs a file name");
    return args.Value("--output");
}

void Deliver(const std::string& file, const std::string& text, std::ostream& out)
{
    if (file.empty())
        out << text;
    else
        WriteFileText(file, text);
}

void AddPackVerbs(TVerbTable& verbs)
{
    // Wraps a function that takes only PACK: no options are accepted, exactly one positional
    // argument is required, and err goes unused. The verb name is captured for Expect's message.
    auto packOnly = [](const std::string& verb, int (*run)(const std::string&, std::ostream&)) {
        return [verb, run](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
            const auto a = ParseArgs(args, {});
            a.Expect(1, verb);
            return run(a.Positional[0], out);
        };
    };
    verbs["verify"] = {"verify PACK", "load the pack as the program does", packOnly("verify", Verify)};
    verbs["stats"] = {"stats PACK", "the figures of the database information window", packOnly("stats", Stats)};
    verbs["dump"] = {"dump PACK", "every table as JSON Lines", packOnly("dump", Dump)};
    verbs["picture"] = {"picture PACK NAME -o FILE", "a picture as a binary PBM",
                        [](const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
                            const auto a = ParseArgs(args, {{"-o", 1}});
                            a.Expect(2, "picture");
                            // An empty value means -o was absent or given as an empty word; either
                            // way nothing could be written.
                            if (a.Value("-o").empty())
                                throw EUsage("picture needs -o FILE");
                            return Picture(a.Positional[0], a.Positional[1], a.Value("-o"), err);
                        },
                        "  -o FILE  the PBM file to write\n"};
    verbs["synth"] = {"synth --scale N -o PACK", "write a synthetic pack",
                      [](const std::vector<std::string>& args, std::ostream&, std::ostream&) {
                          const auto a = ParseArgs(args, {{"-o", 1}, {"--scale", 1}});
                          a.Expect(0, "synth");
                          if (a.Value("-o").empty())
                              throw EUsage("synth needs -o PACK");
                          // Without --scale the size is 1; any given value must be 1 to 100.
                          const int scale = a.Has("--scale") ? ParseWholeNumber(a.Value("--scale"), "--scale", 1, 100) : 1;
                          // The synthetic source is built, turned into pack bytes, and only then
                          // written to the file.
                          WriteFileBytes(a.Value("-o"), WritePack(SynthesizeSource(scale)));
                          return 0;
                      },
                      "  --scale N  its size, 1 to 100 times the real database's (default 1)\n"
                      "  -o PACK    the pack file to write\n"};
}

} // namespace tubepack
