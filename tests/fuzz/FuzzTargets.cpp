// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzTargets.h"

#include "datapack/Declares.h"
#include "datapack/PackError.h"
#include "packwriter/PackPictures.h"
#include "packwriter/PackWriter.h"
#include "packwriter/Sources.h"
#include "paramsearch/core/QueryModel.h"
#include "stock/StockCsv.h"
#include "tubeview/core/Curves.h"
#include "tubeview/core/TubedataCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fuzzing {

void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

// A step that may fail with the program's message: the message, or "" when
// it did not fail. Anything but a std::exception is a fault.
std::string MessageOf(const std::function<void()>& step)
{
    // std::bad_alloc is caught before std::exception, from which it derives, so running out of
    // memory stops the run instead of passing as the program's refusal. An empty what() becomes
    // "(empty message)" because "" is the success value and a failure must never compare equal to
    // it.
    try {
        step();
    } catch (const std::bad_alloc&) {
        Fault("out of memory");
    } catch (const std::exception& e) {
        const std::string what = e.what();
        return what.empty() ? std::string("(empty message)") : what;
    }
    return {};
}

// Keeps one input's work bounded: the scans walk every table per
// designator, so a pack of many small rows would time out without limits.
constexpr std::int32_t MaxShown = 64;
// Compared with designators × (ratings + short data rows + 1). For example, 1000 designators with
// 999 rating rows and 1000 short rows give 1000 × 2000 = 2,000,000, which is still searched
// plainly; one more row skips the plain scan for that input.
constexpr std::int64_t MaxPlainWork = 2'000'000;

// Flattens one designator's shown data into text, fields separated by '|' and ',', so the two
// look-ups can be compared with a single string equality. Rows are written in the order held, so a
// difference in row order also shows. A bool streams as 1 or 0.
std::string Describe(const tubeview::TDesignatorData& d)
{
    std::ostringstream o;
    const auto& p = d.Pinout;
    o << p.HasBasing << '|' << p.BasingName << '|' << p.BaseName << '|' << p.Description << '\n';
    for (const auto& l : p.PinLines)
        o << l << '\n';
    for (const auto& s : d.Substitutes)
        o << "S " << s.Tube << '|' << s.Category << '\n';
    // Ratings and ShortData share one table shape (Headings, Rows, ColumnUsed), so both are
    // written by the same loop.
    for (const auto* list : {&d.Ratings, &d.ShortData}) {
        for (const auto& h : list->Headings)
            o << h << ',';
        o << '\n';
        for (const auto& row : list->Rows) {
            for (const auto& c : row)
                o << c << ',';
            o << '\n';
        }
        for (bool used : list->ColumnUsed)
            o << used;
        o << '\n';
    }
    for (const auto& s : d.Sheets)
        o << "D " << s.Relation << '|' << s.Tube << '|' << s.Site << '|' << s.Format << '|' << s.Url << '\n';
    return o.str();
}

// Everything the frame would show for the listed designators, by one look-up.
std::string ShowAll(const datapack::TDatabase& db, tubeview::TLookup lookup)
{
    // Each step's failure message goes into the output, so the indexed and scanning look-ups must
    // fail on the same designators with the same text, not merely succeed alike.
    tubeview::TTubedataCore core(db, lookup);
    std::ostringstream o;
    std::vector<std::string> listed;
    // The empty prefix lists every designator; MaxShown caps how many of them are then shown.
    o << MessageOf([&] { listed = core.FilterByPrefix(""); }) << '\n';
    for (std::size_t i = 0; i < listed.size() && i < std::size_t(MaxShown); ++i) {
        const auto& text = listed[i];
        tubeview::TDesignatorData data;
        // When Show throws, data stays default-built and only the message is written.
        const std::string failure = MessageOf([&] { data = core.Show(text); });
        o << text << ": " << failure << '\n';
        if (failure.empty())
            o << Describe(data);
        if (failure.empty() && db.Extension.HasOrigins()) {
            // One origin beside every row the tabs list.
            std::vector<std::string> ratings, shorts;
            o << MessageOf([&] {
                const std::int32_t key = core.DesignatorKey(text);
                ratings = core.RatingOrigins(key);
                shorts = core.ShortDataOrigins(key);
            });
            // A throw in the look-ups above can leave a list empty or partly filled, so that case
            // also ends here whenever the designator has rows. For example, three rating rows need
            // exactly three rating origins.
            if (ratings.size() != data.Ratings.Rows.size() || shorts.size() != data.ShortData.Rows.size())
                Fault("the origins listed do not match the rows of " + text);
            for (const auto* list : {&ratings, &shorts})
                for (const auto& origin : *list)
                    o << origin << '|';
            o << '\n';
        }
        std::vector<std::string> same;
        // Runs even when Show failed, and then searches for an empty basing name. Only the count
        // of hits is written, not the names.
        o << MessageOf([&] { same = core.PinoutSearch(data.Pinout.BasingName); });
        o << same.size() << '\n';
    }
    // Fixed prefixes, compared only by the number of hits.
    for (const char* prefix : {"0", "6", "E", "12"}) {
        std::vector<std::string> hits;
        o << MessageOf([&] { hits = core.FilterByPrefix(prefix); }) << hits.size() << '\n';
    }
    return o.str();
}

// Turns each result into one line: Match, then every cell after a '|'. This text is the only thing
// the two scans are compared by.
class TCollect : public paramsearch::TRunObserver {
public:
    void AddResult(const paramsearch::TQueryResult& result) override
    {
        Text << result.Match;
        for (const auto& c : result.Cells)
            Text << '|' << c;
        Text << '\n';
    }
    std::ostringstream Text;
};

// Two nested catches. The inner one keeps the rows collected before Run threw and writes its
// message after "end:". The outer one catches a failure to build the search, in which case out
// stays empty and only "setup:" carries the message.
std::string Search(const datapack::TDatabase& db, const paramsearch::TFixedQuery& query, paramsearch::TScan scan)
{
    std::string out;
    const std::string failure = MessageOf([&] {
        paramsearch::TParamSearch search(db);
        TCollect rows;
        std::string runFailure = MessageOf([&] { search.Run(query, rows, scan); });
        out = rows.Text.str() + "end: " + runFailure;
    });
    return out + "\nsetup: " + failure;
}

void SearchBothWays(const datapack::TDatabase& db)
{
    using paramsearch::TFixedQuery;
    using paramsearch::TPinoutChoice;
    // Four queries: two comparisons; an approximate match with blanks and a 20 percent tolerance;
    // a basing choice; and a pinout choice with one condition.
    std::vector<TFixedQuery> queries(4);
    queries[0].Where("VaMax", "<", "300").Where("Mu", ">", "1");
    queries[1].Where("Ra", "~", "10000").Where("Vh", "=", "6.3");
    queries[1].Blanks = true;
    queries[1].TolerancePercent = 20;
    queries[2].Pinout = TPinoutChoice::Basing;
    queries[3].Pinout = TPinoutChoice::Pinout;
    queries[3].Where("S", ">", "0.5");
    // Both names are taken from the first basing, and only when there is one. A throw here is
    // dropped, and the query keeps its default name.
    if (db.Basings().Count > 0) {
        MessageOf([&] { queries[2].Basing = db.Basings().BaseName(0); });
        MessageOf([&] { queries[3].PinoutName = db.Basings().Name(0); });
    }
    // The product is taken in 64 bits. The +1 keeps a pack with designators but no value rows from
    // estimating zero work.
    const std::int64_t work = std::int64_t(db.Designators().Count) *
                              (std::int64_t(db.Ratings().Count) + std::int64_t(db.ShortData().Count) + 1);
    for (const auto& q : queries) {
        const std::string indexed = Search(db, q, paramsearch::TScan::Indexed);
        // The indexed scan always runs; the plain scan runs only under the limit and must then
        // give the same text.
        if (work <= MaxPlainWork) {
            const std::string plain = Search(db, q, paramsearch::TScan::Plain);
            if (indexed != plain)
                Fault("the indexed and plain searches disagree:\n--- indexed\n" + indexed + "\n--- plain\n" + plain);
        }
    }
}

} // namespace

namespace {

// Little-endian read: the bytes 01 02 03 04 give 0x04030201. Callers must make sure that at + 4
// does not pass the end.
std::uint32_t GetUInt32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t(bytes[at + i]) << (8 * i);
    return v;
}

// Puts the right checksum into every entry of the extension's table that
// lies inside the pack, and the table's own after it, as the pack's own
// checksum is put right: otherwise
// nearly every change inside a section would only reach its checksum test.
void ResealExtension(std::vector<std::uint8_t>& pack)
{
    // Too short to hold the header, and so the offset table read next: the pack is left as it is.
    if (pack.size() < sizeof(datapack::TPackHeader))
        return;
    // Copied with memcpy rather than through a cast, so alignment does not matter. Only the last
    // of the 13 offsets is used, and then only to locate the extension.
    std::int32_t offsets[13];
    std::memcpy(offsets, pack.data() + 4, sizeof offsets);
    const std::int64_t bitmapData = offsets[12];
    // The +6 keeps the 32-bit value read at bitmapData + 2 inside the pack.
    if (bitmapData < 0 || std::uint64_t(bitmapData) + 6 > pack.size())
        return;
    const std::size_t start = datapack::ExtensionStart(pack, offsets, GetUInt32(pack, std::size_t(bitmapData) + 2));
    const std::size_t tableAt = start + datapack::ExtensionHeaderSize;
    if (tableAt > pack.size())
        return;
    // block counts the bytes from the extension's start to the end of the pack. An entry pointing
    // outside it is skipped. The test is written as length > block - offset so that the two are
    // never added: offset 0xFFFFFFF0 with length 0x20 would wrap around.
    const std::size_t block = pack.size() - start;
    // The entry count is a 16-bit little-endian value at bytes 10 and 11 of the extension header.
    const std::size_t count = pack[start + 10] | std::size_t(pack[start + 11]) << 8;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = tableAt + i * datapack::ExtensionEntrySize;
        // A table cut short stops here, and its own checksum is left as it is.
        if (entry + datapack::ExtensionEntrySize > pack.size())
            return;
        const std::uint32_t offset = GetUInt32(pack, entry + 4), length = GetUInt32(pack, entry + 8);
        if (offset > block || length > block - offset)
            continue;
        // Each entry's checksum is stored little-endian in its last four bytes, from entry + 12.
        const std::uint32_t sum =
            datapack::ExtensionChecksum(datapack::TPackBytes(pack.data() + start + offset, length));
        for (std::size_t k = 0; k < 4; ++k)
            pack[entry + 12 + k] = std::uint8_t(sum >> (8 * k));
    }
    // Then the table's own checksum, over the header and the table.
    const std::size_t sealAt = tableAt + count * datapack::ExtensionEntrySize;
    // This must come after the loop: the table's checksum covers the entries, and so the checksums
    // just written into them.
    if (sealAt + datapack::ExtensionTableChecksumSize > pack.size())
        return;
    const std::uint32_t seal = datapack::ExtensionChecksum(datapack::TPackBytes(pack.data() + start, sealAt - start));
    for (std::size_t k = 0; k < 4; ++k)
        pack[sealAt + k] = std::uint8_t(seal >> (8 * k));
}

// Every figure of a few of the pack's models: whatever the parameters, the
// core ends and gives finite currents, never negative.
void ModelsOfThePack(const datapack::TDatabase& db)
{
    // Only the first eight models are worked, to bound the time per input.
    const auto& models = db.Extension.Models;
    for (std::size_t i = 0; i < models.size() && i < 8; ++i) {
        const auto& m = models[i];
        // Each model must be found again under its own designator.
        if (tubeview::ModelsOf(db, m.Designator).empty())
            Fault("a model of the pack is not found by its designator");
        // The limits and published points are read from the pack's figures,
        // where a damaged string is reported like anywhere else; the model's
        // own figures below must hold whatever the limits.
        tubeview::TCurveLimits limits;
        // If LimitsOf throws, limits keep their defaults. PublishedPoints is called only to prove
        // that it ends; its result is dropped.
        MessageOf([&] {
            limits = tubeview::LimitsOf(db, m.Designator, m);
            tubeview::PublishedPoints(db, m.Designator, m);
        });
        // Every current of every curve is checked, and NaN fails the isfinite test as well.
        const auto family = tubeview::CurveFamily(m, 500, limits.Vg2, 11, 20);
        for (const auto& curve : family.Curves)
            for (double ia : curve.IaMa)
                if (!std::isfinite(ia) || ia < 0)
                    Fault("a curve's current is not a finite number at or above 0");
        for (auto kind : {tubeview::TLoadKind::Resistive, tubeview::TLoadKind::Transformer,
                          tubeview::TLoadKind::PushPull}) {
            tubeview::TStageSetup setup;
            setup.Kind = kind;
            // 100e3 ohms for the resistive load and 5000 for the two transformer kinds.
            setup.LoadOhm = kind == tubeview::TLoadKind::Resistive ? 100e3 : 5000;
            const auto point = tubeview::SolveOperatingPoint(m, setup, limits);
            // An operating point is either found or comes with a non-empty problem text.
            if (!point.Found && point.Problem.empty())
                Fault("an operating point that is not found does not say why");
            // These lines and texts only have to end without a fault; their results are dropped.
            tubeview::LoadLines(m, setup, point, 500, family.IaEnd);
            tubeview::BiasLine(m, setup, 500);
        }
        tubeview::SpiceSubcircuit(m);
        tubeview::ModelQualityText(m);
        tubeview::CurvesCsv(family);
    }
}

} // namespace

// The input is copied because the checksums are rewritten. The extension is resealed first, so
// that the pack checksum, taken next, covers the final bytes.
void LoadPath(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> pack(data, data + size);
    ResealExtension(pack);
    // The pack checksum occupies the first four bytes, little-endian. An input under four bytes is
    // loaded as given.
    if (pack.size() >= 4) {
        const std::uint32_t sum = datapack::PackChecksum(pack);
        for (int i = 0; i < 4; ++i)
            pack[std::size_t(i)] = std::uint8_t(sum >> (8 * i));
    }
    auto db = std::make_unique<datapack::TDatabase>();
    db->CreateTables();
    bool failed = false;
    int failures = 0;
    std::string message;
    // Messages from the first callback are dropped. The second callback counts failures and keeps
    // the last message.
    datapack::LoadDatabase(
        *db, pack, [](const std::string&) {},
        [&](const std::string& m) {
            ++failures;
            message = m;
        },
        failed);
    // A failed load with zero or two messages is a fault, and so is a successful load that sent
    // one.
    if (failed != (failures == 1) || failures > 1)
        Fault("a load must report exactly one failure when it fails, and none otherwise");
    if (failed) {
        if (message.empty())
            Fault("a failed load gave no message");
        return;
    }

    const std::string indexed = ShowAll(*db, tubeview::TLookup::Indexed);
    const std::string scan = ShowAll(*db, tubeview::TLookup::Scan);
    if (indexed != scan)
        Fault("the indexed and scanning look-ups disagree:\n--- indexed\n" + indexed + "\n--- scan\n" + scan);

    // Every listed picture is decoded. A null result is skipped, and any other must have exactly
    // stride × height bytes: stride 2 and height 4 need 8.
    std::vector<datapack::TPictureEntry> pictures;
    MessageOf([&] { pictures = datapack::ListPictures(db->BitmapData); });
    for (const auto& entry : pictures)
        MessageOf([&] {
            const auto picture = db->DecodeBitmap(entry.Name);
            if (picture && picture->Bits.size() != std::size_t(picture->Stride()) * std::size_t(picture->Height))
                Fault("a decoded picture's bits do not match its size");
        });

    // Statistics only have to end; the searches and the models follow on the same database.
    MessageOf([&] { datapack::ComputeStatistics(*db); });
    SearchBothWays(*db);
    ModelsOfThePack(*db);
}

// Each record is 7 bytes, so a count byte of 2 needs at least 15 bytes of input, and at most 255
// records fit. The 7 bytes are copied straight into TBitmapCode.
void PictureDecoder(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return;
    const std::size_t count = data[0];
    if (size < 1 + 7 * count)
        return;
    std::vector<datapack::TBitmapCode> index(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&index[i], data + 1 + 7 * i, 7);
        // The load refuses other lengths before the decoder sees them.
        if (index[i].CodeLength < 1 || index[i].CodeLength > datapack::MaxCodeLength)
            return;
    }
    // The records are sorted before any decoding, since the input may give them in any order.
    datapack::SortBitmapCodes(index);
    const std::vector<std::uint8_t> store(data + 1 + 7 * count, data + size);
    std::vector<datapack::TPictureEntry> entries;
    // If the store cannot be listed, there is nothing to decode.
    if (!MessageOf([&] { entries = datapack::ListPictures(store); }).empty())
        return;
    for (const auto& entry : entries) {
        // Each entry is decoded twice: by its entry, where the size must match the entry's, and by
        // its name, which only has to end. A name not in the store is tried last.
        MessageOf([&] {
            const auto picture = datapack::DecodeEntry(index, store, entry);
            if (picture.Width != entry.Width || picture.Height != entry.Height ||
                picture.Bits.size() != std::size_t(picture.Stride()) * std::size_t(picture.Height))
                Fault("a decoded picture does not have its entry's size");
        });
        MessageOf([&] { datapack::DecodeBitmapPixels(index, store, entry.Name); });
    }
    MessageOf([&] { datapack::DecodeBitmapPixels(index, store, "no such picture"); });
}

namespace {

// Blank pictures in place of drawing: the reader and writer need no Qt.
class TBlankPictures : public packwriter::TPictureMaker {
public:
    // Every picture is 16 × 4 with all bits clear, sized stride × height like a decoded picture.
    datapack::TMonoPicture BasePicture(const packwriter::TBaseInfo&) override { return Blank(); }
    datapack::TMonoPicture BasingDiagram(const packwriter::TBasingInfo&, const packwriter::TBaseInfo&,
                                         const std::map<std::string, std::string>&) override
    {
        return Blank();
    }
    datapack::TMonoPicture LoadFile(const std::string&) override { return Blank(); }

private:
    static datapack::TMonoPicture Blank()
    {
        datapack::TMonoPicture p;
        p.Width = 16;
        p.Height = 4;
        p.Bits.assign(std::size_t(p.Stride() * p.Height), 0);
        return p;
    }
};

// The folder is created once, on the first call, and named by process id. Every later input reuses
// it and overwrites its files; nothing removes it.
const std::filesystem::path& SourceDir()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("ruzedo-fuzz-sources-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

} // namespace

// Splits at each separator byte, so n separators give n + 1 parts and a part can never contain
// that byte. For example, "a", 0, "b" writes tubes.csv and basings.csv, and the other eight files
// are deleted so nothing from an earlier input is read. Parts beyond the tenth are ignored.
void SourceReader(const std::uint8_t* data, std::size_t size)
{
    const auto& dir = SourceDir();
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == SourceSeparator)
            parts.emplace_back();
        else
            parts.back().push_back(char(data[i]));
    }
    std::size_t f = 0;
    for (const char* name : SourceFiles) {
        const auto path = dir / name;
        if (f < parts.size()) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before it is read.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << parts[f];
        } else {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        ++f;
    }

    packwriter::TDatabaseSources sources;
    // The reader must report problems in its result, never by throwing.
    const std::string readFailure = MessageOf([&] { sources = packwriter::ReadDatabaseSources(dir.string()); });
    if (!readFailure.empty())
        Fault("the source reader threw instead of reporting a problem: " + readFailure);
    for (const auto& p : sources.Problems)
        if (p.Text.empty())
            Fault("a problem without a text");
    if (sources.HasErrors())
        return;
    // AddPictures adds its problems to a copy; any problem that is not a warning ends the run
    // quietly.
    auto problems = sources.Problems;
    TBlankPictures maker;
    packwriter::AddPictures(sources, problems, maker);
    for (const auto& p : problems)
        if (!p.Warning)
            return;

    std::vector<std::uint8_t> pack;
    // Sources accepted without an error must write, load back, and keep their designator count;
    // only the count is compared.
    const std::string writeFailure = MessageOf([&] { pack = packwriter::WritePack(sources.Pack); });
    if (!writeFailure.empty())
        Fault("sources read without an error could not be written: " + writeFailure);
    auto db = std::make_unique<datapack::TDatabase>();
    const std::string message = datapack::LoadPack(*db, pack);
    if (!message.empty())
        Fault("a pack written from accepted sources does not load: " + message);
    if (db->Designators().Count != std::int32_t(sources.Pack.Designators.size()))
        Fault("the loaded pack does not hold every designator of the sources");
}

namespace {

// A step of the stock's CSV reader: its message, "" when it did not fail.
// The library's own error is the only exception it may raise, and it names
// the line.
std::string StockMessage(const std::function<void()>& step)
{
    // A stock error's text must start with "line ": rfind at position 0 tests a prefix. bad_alloc
    // is caught before std::exception, which it derives from.
    try {
        step();
    } catch (const stock::TStockError& e) {
        const std::string what = e.what();
        if (what.rfind("line ", 0) != 0)
            Fault("a CSV error that names no line: " + what);
        return what;
    } catch (const std::bad_alloc&) {
        Fault("out of memory");
    } catch (const std::exception& e) {
        Fault(std::string("the stock's CSV reader raised something other than its error: ") + e.what());
    }
    return {};
}

// The fields joined by '|', so that two rows compare as text.
std::string Text(const stock::TItem& i)
{
    std::ostringstream o;
    o << i.Id << '|' << i.Designator << '|' << i.Type << '|' << i.Maker << '|' << i.Count << '|' << i.Condition
      << '|' << i.Location << '|' << i.Bought << '|' << i.Notes;
    return o.str();
}

std::string Text(const stock::TMeasurement& m)
{
    // Figures by their bits: the export must give back the very double
    // (-0 as 0: a voltage of minus nothing is nothing).
    auto figure = [](const std::optional<double>& v) {
        // A figure is written as its raw bits, so any change to the double shows. -0 compares
        // equal to 0 and keeps bits 0, so -0 and 0 both come out "0"; an absent figure is "-".
        std::uint64_t bits = 0;
        if (v && *v != 0)
            std::memcpy(&bits, &*v, sizeof bits);
        return v ? std::to_string(bits) : std::string("-");
    };
    std::ostringstream o;
    o << m.Id << '|' << m.ItemId << '|' << m.Tube << '|' << m.Date << '|' << m.Method << '|' << figure(m.Point.Va)
      << '|' << figure(m.Point.Vg2) << '|' << figure(m.Point.Vg1) << '|' << figure(m.Ia) << '|' << figure(m.S) << '|'
      << m.Notes;
    return o.str();
}

// Rows the reader took pass the checks a stored row passes, and come back
// the same through the export's text and a second read.
template <typename TRow>
void RoundTrip(const char* what, std::string_view input,
               std::vector<TRow> (*parse)(std::string_view, std::vector<std::size_t>*),
               std::string (*write)(const std::vector<TRow>&), std::optional<std::string> (*fault)(const TRow&))
{
    // Input the parser refuses ends the check. Input it takes must give one line number per row,
    // rows that pass the stored-row check, and an export that reads back to the same rows.
    // Re-exporting those rows must then give the same text again.
    std::vector<TRow> rows;
    std::vector<std::size_t> lines;
    if (!StockMessage([&] { rows = parse(input, &lines); }).empty())
        return;
    if (lines.size() != rows.size())
        Fault(std::string(what) + ": a line number for each row expected");
    for (const auto& row : rows)
        if (const auto f = fault(row))
            Fault(std::string(what) + ": a row taken that may not be stored: " + *f);
    const std::string text = write(rows);
    std::vector<TRow> again;
    // The second read passes no line list, so only the rows are compared.
    const std::string failure = StockMessage([&] { again = parse(text, nullptr); });
    if (!failure.empty())
        Fault(std::string(what) + ": the export of rows read does not read back: " + failure);
    if (again.size() != rows.size())
        Fault(std::string(what) + ": the export read back holds another number of rows");
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (Text(again[r]) != Text(rows[r]))
            Fault(std::string(what) + ": a row changed through the export: " + Text(rows[r]) + " became " +
                  Text(again[r]));
    if (write(again) != text)
        Fault(std::string(what) + ": a second export differs from the first");
}

} // namespace

// Each line of the input as the value of a figure's option (tubepack stock
// measure --va ...): a value taken is finite, holds neither a comma nor a
// space inside, and its figure reads back to the same number.
void FigureValues(std::string_view input)
{
    // Using <= reads the piece after the last newline even when it is empty: "a\n" gives "a" and
    // then "". find returns npos when no newline is left, so min cuts the piece at the end of the
    // input.
    for (std::size_t from = 0; from <= input.size();) {
        const std::size_t end = std::min(input.find('\n', from), input.size());
        const std::string_view value = input.substr(from, end - from);
        from = end + 1;
        const auto figure = stock::ReadFigure(value);
        if (!figure)
            continue;
        if (!std::isfinite(*figure))
            Fault("a figure taken that is not finite: " + std::string(value));
        // Leading and trailing spaces and tabs are trimmed, so " +250 " is checked as "+250". An
        // all-blank value stays whole, then find_last_not_of gives npos, and npos + 1 wraps to 0,
        // leaving an empty body.
        const auto inner = value.substr(value.find_first_not_of(" \t") == std::string_view::npos
                                            ? 0
                                            : value.find_first_not_of(" \t"));
        const auto body = inner.substr(0, inner.find_last_not_of(" \t") + 1);
        if (body.find_first_of(", \t") != std::string_view::npos)
            Fault("a figure taken with a comma or a space inside: " + std::string(value));
        // The optional is compared as a whole, so a figure that fails to read back also ends here.
        if (stock::ReadFigure(stock::FigureText(*figure)) != figure)
            Fault("a figure does not read back: " + std::string(value) + " as " + stock::FigureText(*figure));
    }
}

// The same bytes go to three checks: one figure per line, then the whole input as items and as
// measurements.
void StockCsv(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FigureValues(input);
    RoundTrip<stock::TItem>("items", input, stock::ParseItemsCsv, stock::ItemsCsv, stock::ItemFault);
    RoundTrip<stock::TMeasurement>("measurements", input, stock::ParseMeasurementsCsv, stock::MeasurementsCsv,
                                   stock::MeasurementFault);
}

} // namespace fuzzing
