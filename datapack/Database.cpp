// SPDX-License-Identifier: GPL-3.0-or-later
#include "Database.h"

#include "PackError.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace datapack {

// LoadSequence passes entry i to the status sink just before step i, so the order of these texts
// must follow the order of the steps there.
const char* const LoadStatusTexts[15] = {
    "Checking database integrity",
    "Reading header",
    "Reading string table: Basing",
    "Reading string table: Data",
    "Reading string table: Designators",
    "Reading string table: Misc",
    "Reading designators",
    "Reading pinout info",
    "Reading substitute info",
    "Reading rating info",
    "Reading short data",
    "Reading site info",
    "Reading data sheet info",
    "Reading bitmap encoding data",
    "Reading compressed bitmaps",
};

TTables::TTables(const TStringTables& strings)
    : Designators(strings.DesignatorStrings), Basings(strings.BasingStrings), Sites(strings.MiscStrings)
{
}

TDatabase::TDatabase() = default;

// Assigning a new object destroys any earlier tables, so references taken through the shortcuts
// before the call no longer hold.
void TDatabase::CreateTables()
{
    Tables = std::make_unique<TTables>(Strings);
}

void TDatabase::FreeTables()
{
    Tables.reset();
}

namespace {

// Runs one step's reading; damage found inside gets the section's name.
template <typename F>
void ReadSection(const char* section, std::int32_t offset, TPackBytes pack, F&& read)
{
    // Only EPackDamage is renamed; EPackError and any other exception pass through unchanged. An
    // offset equal to the pack size counts as outside, since no byte of the section could be read
    // there.
    try {
        if (offset < 0 || std::size_t(offset) >= pack.size())
            throw EPackDamage("it starts at offset " + std::to_string(offset) + ", outside the data pack of " +
                              std::to_string(pack.size()) + " bytes");
        read();
    } catch (const EPackDamage& e) {
        throw EPackError(std::string("Data pack damaged in section \"") + section + "\": " + e.what());
    }
}

template <typename TTable>
void LoadTable(const char* section, std::int32_t offset, TPackBytes pack, TTable& table)
{
    ReadSection(section, offset, pack, [&] {
        TSubReadStream stream(pack);
        stream.SetPosition(offset);
        table.LoadFromStream(stream);
    });
}

void LoadSequence(TDatabase& db, TPackBytes pack, const TStatusSink& setStatus, TExtensionRead extension)
{
    // The checksum is taken before the header is read but compared only after it, so a pack too
    // short for a header fails on its length, not on the checksum.
    setStatus(LoadStatusTexts[0]);
    std::uint32_t checksum = 0;
    {
        TSubReadStream stream(pack);
        checksum = stream.Checksum();
    }

    setStatus(LoadStatusTexts[1]);
    {
        TSubReadStream stream(pack);
        stream.SetPosition(0);
        TPackHeader header{};
        if (stream.Read(&header, sizeof header) != std::int32_t(sizeof header))
            throw EPackError("Data pack damaged: it is shorter than its 152-byte header");
        db.PackHeader = header;
    }
    if (checksum != static_cast<std::uint32_t>(db.PackHeader.Checksum))
        throw EPackError("Database fails integrity check");

    const TPackHeader& h = db.PackHeader;
    // Tables must already exist: LoadPack creates them, and a direct caller of LoadDatabase must
    // call CreateTables first.
    auto& t = *db.Tables;
    setStatus(LoadStatusTexts[2]);
    LoadTable("Basing strings", h.BasingStringsOfs, pack, db.BasingStrings);
    setStatus(LoadStatusTexts[3]);
    LoadTable("Data strings", h.DataStringsOfs, pack, db.DataStrings);
    setStatus(LoadStatusTexts[4]);
    LoadTable("Designator strings", h.DesignatorStringsOfs, pack, db.DesignatorStrings);
    setStatus(LoadStatusTexts[5]);
    LoadTable("Misc strings", h.MiscStringsOfs, pack, db.MiscStrings);
    setStatus(LoadStatusTexts[6]);
    LoadTable("Designators", h.DesignatorsOfs, pack, t.Designators);
    setStatus(LoadStatusTexts[7]);
    // The pinout records go into Basings from BasingsOfs, and they must be loaded before the check
    // below, which compares against Basings.Count.
    LoadTable("Pinout info", h.BasingsOfs, pack, t.Basings);
    // A designator's basing must be a record that exists.
    ReadSection("Designators", h.DesignatorsOfs, pack, [&] {
        for (std::int32_t row = 0; row < t.Designators.Count; ++row) {
            const std::uint16_t b = t.Designators.Items[std::size_t(row)].Basing;
            if (b != std::uint32_t(t.Designators.NoBasing) && b >= t.Basings.Count)
                throw EPackDamage("row " + std::to_string(row) + " names basing " + std::to_string(b) +
                                  ", but there are only " + std::to_string(t.Basings.Count));
        }
    });
    setStatus(LoadStatusTexts[8]);
    LoadTable("Substitutes", h.SubstitutesOfs, pack, t.Substitutes);
    setStatus(LoadStatusTexts[9]);
    LoadTable("Ratings", h.RatingsOfs, pack, t.Ratings);
    setStatus(LoadStatusTexts[10]);
    LoadTable("Short data", h.ShortDataOfs, pack, t.ShortData);
    setStatus(LoadStatusTexts[11]);
    LoadTable("Sites", h.SitesOfs, pack, t.Sites);
    setStatus(LoadStatusTexts[12]);
    LoadTable("Data sheets", h.SheetsOfs, pack, t.Sheets);
    ReadSection("Data sheets", h.SheetsOfs, pack, [&] {
        for (std::int32_t row = 0; row < t.Sheets.Count; ++row) {
            // Only the low byte of the site field, taken modulo 128, names the site: 0x85 gives
            // 133 % 128 = 5, so with 5 sites that row fails.
            const int site = (t.Sheets.Items[std::size_t(row)].Site & 0xFF) % 128;
            if (site >= t.Sites.Count)
                throw EPackDamage("row " + std::to_string(row) + " names site " + std::to_string(site) +
                                  ", but there are only " + std::to_string(t.Sites.Count));
        }
    });

    setStatus(LoadStatusTexts[13]);
    // The index is an int32 record count followed by 7-byte records in the packed TBitmapCode
    // layout. The count is checked in 64 bits so that a huge count cannot overflow the product
    // before the compare.
    ReadSection("Bitmap encoding data", h.BitmapIndexOfs, pack, [&] {
        TResourceStream stream(pack);
        stream.SetPosition(h.BitmapIndexOfs);
        const std::int32_t count = stream.ReadInt32();
        if (count < 0 || std::int64_t(count) * 7 > stream.Remaining())
            throw EPackDamage("the record count " + std::to_string(count) + " does not fit in the data pack");
        db.BitmapIndex.assign(std::size_t(count), TBitmapCode{});
        for (std::int32_t i = 0; i < count; ++i) {
            auto& rec = db.BitmapIndex[std::size_t(i)];
            stream.Read(&rec, 7);
            // Lengths are kept to 1 to 25 because DecodeEntry's refill guarantees at least 25 bits
            // in its buffer only while bytes remain, so a longer code could not be matched whole.
            if (rec.CodeLength < 1 || rec.CodeLength > MaxCodeLength)
                throw EPackDamage("code record " + std::to_string(i) + " has the length " +
                                  std::to_string(rec.CodeLength) + ", outside 1 to 25");
        }
        // DecodeEntry tries codes in table order and recomputes its mask only when the length
        // changes, so the table must be grouped shortest first. The stable sort keeps file order
        // among codes of equal length.
        SortBitmapCodes(db.BitmapIndex);
    });

    setStatus(LoadStatusTexts[14]);
    // The store opens with a uint16 picture count, skipped here, and an int32 size that covers the
    // whole store, including those 6 bytes. The stream is then rewound, so BitmapData starts with
    // that header, as WalkPictures expects.
    ReadSection("Compressed bitmaps", h.BitmapDataOfs, pack, [&] {
        TResourceStream stream(pack);
        stream.SetPosition(h.BitmapDataOfs);
        stream.ReadUInt16();
        const std::int32_t size = stream.ReadInt32();
        // The subtraction cannot wrap, since ReadSection already rejected an offset at or past the
        // pack's end. With the store at 1000 in a 5000-byte pack, the size may be 6 to 4000.
        if (size < 6 || std::size_t(size) > pack.size() - std::size_t(h.BitmapDataOfs))
            throw EPackDamage("its size " + std::to_string(size) + " does not fit in the data pack");
        stream.SetPosition(h.BitmapDataOfs);
        db.BitmapData.assign(std::size_t(size), 0);
        stream.Read(db.BitmapData.data(), size);
        // The list itself is thrown away; the walk runs only for its EPackDamage, which
        // ReadSection then reports under this section's name.
        ListPictures(db.BitmapData); // every entry must lie inside the section
    });

    t.Designators.SetBasing(&t.Basings);

    if (extension == TExtensionRead::Ignore)
        return;
    // BitmapDataOfs must stay last, because ExtensionStart reads entry 12 as the bitmap store.
    const std::int32_t offsets[13] = {h.BasingStringsOfs, h.DataStringsOfs, h.DesignatorStringsOfs, h.MiscStringsOfs,
                                      h.DesignatorsOfs,   h.SubstitutesOfs, h.BasingsOfs,           h.RatingsOfs,
                                      h.ShortDataOfs,     h.SitesOfs,       h.SheetsOfs,            h.BitmapIndexOfs,
                                      h.BitmapDataOfs};
    // This is the pack's size when the bitmap store is not the last section, and ReadPackExtension
    // treats that as a pack with no extension.
    const std::size_t start = ExtensionStart(pack, offsets, db.BitmapData.size());
    // This does not go through ReadSection: a start equal to the pack size is the normal
    // no-extension case, but ReadSection would reject it as outside the pack.
    try {
        db.Extension = ReadPackExtension(pack, start, t.Ratings.Count, t.ShortData.Count, t.Designators.Count,
                                         [&](std::int32_t row) { return t.Designators.DesignatorText(row); });
    } catch (const EPackDamage& e) {
        throw EPackError(std::string("Data pack damaged in section \"Extension\": ") + e.what());
    }
}

} // namespace

// bad_alloc is caught before std::exception because it derives from it; otherwise it would show
// its own what() text instead of "Out of memory". loadFailed is only ever set, never cleared, so a
// caller must reset it between loads.
void LoadDatabase(TDatabase& db, TPackBytes pack, const TStatusSink& setStatus, const TFailureSink& showError,
                  bool& loadFailed, TExtensionRead extension)
{
    try {
        LoadSequence(db, pack, setStatus, extension);
        return;
    } catch (const std::bad_alloc&) {
        showError("Out of memory");
    } catch (const std::exception& e) {
        showError(e.what());
    } catch (...) {
        showError("Unknown error while loading the database");
    }
    loadFailed = true;
}

// Status texts go to a sink that drops them. The failure sink keeps the message, which is returned
// only when the failed flag was set.
std::string LoadPack(TDatabase& db, TPackBytes pack)
{
    db.CreateTables();
    std::string failure;
    bool failed = false;
    LoadDatabase(
        db, pack, [](const std::string&) {}, [&](const std::string& m) { failure = m; }, failed);
    return failed ? failure : std::string();
}

TStatistics ComputeStatistics(const TDatabase& db)
{
    TStatistics s;
    const auto& t = *db.Tables;
    s.Created = db.PackHeader.Created;
    s.Designators = t.Designators.Count;
    for (std::int32_t r = 0; r < t.Designators.Count; ++r)
        if (!t.Designators.BasingName(r).empty())
            ++s.WithPinout;

    // Each With figure counts distinct designator string keys. Keys outside 0 to Count-1 are
    // dropped, and a key seen again is not counted twice, so ratings rows keyed 3, 3 and 7 give 2.
    // A negative Count is treated as 0.
    const std::size_t keys = std::size_t(std::max(db.DesignatorStrings.Count, 0));
    auto countKeys = [keys](auto&& forEachKey) {
        std::vector<std::uint8_t> flags(keys, 0);
        std::int32_t marked = 0;
        forEachKey([&](std::int32_t key) {
            if (key >= 0 && std::size_t(key) < keys && !flags[std::size_t(key)]) {
                flags[std::size_t(key)] = 1;
                ++marked;
            }
        });
        return marked;
    };
    s.WithSubs = countKeys([&](auto mark) {
        for (const auto& row : t.Substitutes.Items) {
            mark(row.First);
            mark(row.Second);
        }
    });
    s.WithRatings = countKeys([&](auto mark) {
        for (const auto& row : t.Ratings.Rows)
            mark(row[0]);
    });
    s.WithShort = countKeys([&](auto mark) {
        for (const auto& row : t.ShortData.Rows)
            mark(row[0]);
    });
    s.WithSheets = countKeys([&](auto mark) {
        for (const auto& row : t.Sheets.Items)
            mark(row.DesString);
    });
    s.Pinouts = t.Basings.Count;
    // Doubled so each pair counts on both sides; it is kept in 64 bits so the doubling cannot
    // overflow.
    s.SubstituteRecords = 2 * std::int64_t(t.Substitutes.Count);
    s.RatingRecords = t.Ratings.Count;
    s.ShortRecords = t.ShortData.Count;
    s.SheetRecords = t.Sheets.Count;
    return s;
}

// For count 1 and total 3 the text is (33.3%), or (33,3%) with ',' as the separator; every '.' in
// the formatted text is replaced.
std::string ShareText(std::int32_t count, std::int32_t total, char decimalSeparator)
{
    if (total <= 0)
        return "(-)";
    char text[64];
    std::snprintf(text, sizeof text, "(%3.1f%%)", double(count) * 100.0 / double(total));
    for (char* c = text; *c; ++c)
        if (*c == '.')
            *c = decimalSeparator;
    return text;
}

TDateTimeParts DecodeCreated(double created)
{
    // Rounds to whole milliseconds, then splits into days and time of day with floor division:
    // created -0.25 gives ms -21600000, then days -1 and rest 64800000, which is 18:00 on the day
    // before day 0.
    const long long ms = std::llround(created * 86400000.0);
    long long days = ms / 86400000;
    long long rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Days since 1899-12-30 to a civil date (Howard Hinnant's algorithm,
    // counted from 1970-01-01, which is day 25569).
    long long z = days - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    TDateTimeParts p{};
    p.Day = int(doy - (153 * mp + 2) / 5 + 1);
    // Months are counted from March, so January and February fall in the following year, hence the
    // +1 to the year for those months.
    p.Month = int(mp < 10 ? mp + 3 : mp - 9);
    p.Year = int(yoe + era * 400 + (p.Month <= 2 ? 1 : 0));
    p.Hour = int(rest / 3600000);
    p.Minute = int(rest / 60000 % 60);
    p.Second = int(rest / 1000 % 60);
    // 30 December 1899 was a Saturday.
    p.DayOfWeek = int(((days % 7) + 7 + 6) % 7);
    return p;
}

double CreatedFromUnixTime(std::int64_t seconds)
{
    // Unix time 0 gives 25569.0, which DecodeCreated turns back into 1 January 1970 at 00:00.
    return 25569.0 + double(seconds) / 86400.0;
}

} // namespace datapack
