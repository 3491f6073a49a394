// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loaded database: pack bytes -> header and sections -> the table
// objects every window reads.
//
// LoadDatabase verifies the checksum, reads the 152-byte header, then each
// section through its own short-lived stream, in a fixed order, reporting a
// status text before each step. A failure stops the sequence, is reported
// once, and leaves the tables of the earlier steps filled.

#include "Bitmaps.h"
#include "PackExtension.h"
#include "StringTab.h"
#include "SubStream.h"
#include "Tables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datapack {

#pragma pack(push, 1)
struct TPackHeader {
    std::int32_t Checksum;
    std::int32_t BasingStringsOfs;
    std::int32_t DataStringsOfs;
    std::int32_t DesignatorStringsOfs;
    std::int32_t MiscStringsOfs;
    std::int32_t DesignatorsOfs;
    std::int32_t SubstitutesOfs;
    std::int32_t BasingsOfs;
    std::int32_t RatingsOfs;
    std::int32_t ShortDataOfs;
    std::int32_t SitesOfs;
    std::int32_t SheetsOfs;
    std::int32_t BitmapIndexOfs;
    std::int32_t BitmapDataOfs;
    double Created;
    std::uint8_t Reserved[8];
    char Notice[80];
};
#pragma pack(pop)
static_assert(sizeof(TPackHeader) == 152);

// The status texts of the load sequence, steps 1 to 15 in order.
extern const char* const LoadStatusTexts[15];

// The string tables live for the whole program; the seven table objects
// are made empty by the splash window and live until it goes.
struct TStringTables {
    TStringTab BasingStrings;
    TStringTab DataStrings;
    TStringTab DesignatorStrings;
    TStringTab MiscStrings;
};

struct TTables {
    explicit TTables(const TStringTables& strings);

    TDes Designators;
    TBasing Basings;
    TSubs Substitutes;
    TRatings Ratings;
    TShort ShortData;
    TSites Sites;
    TSheets Sheets;
};

class TDatabase {
public:
    TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Makes the seven table objects, empty (the splash window's creation).
    void CreateTables();
    void FreeTables();

    TStringTables Strings;
    TStringTab& BasingStrings = Strings.BasingStrings;
    TStringTab& DataStrings = Strings.DataStrings;
    TStringTab& DesignatorStrings = Strings.DesignatorStrings;
    TStringTab& MiscStrings = Strings.MiscStrings;
    std::unique_ptr<TTables> Tables;
    TPackHeader PackHeader{};
    std::vector<TBitmapCode> BitmapIndex;
    std::vector<std::uint8_t> BitmapData;
    // The block after the last section (PackExtension.h); not Present in a
    // pack without one.
    TPackExtension Extension;

    // Shortcuts to the table objects; valid while Tables exists.
    TDes& Designators() const { return Tables->Designators; }
    TBasing& Basings() const { return Tables->Basings; }
    TSubs& Substitutes() const { return Tables->Substitutes; }
    TRatings& Ratings() const { return Tables->Ratings; }
    TShort& ShortData() const { return Tables->ShortData; }
    TSites& Sites() const { return Tables->Sites; }
    TSheets& Sheets() const { return Tables->Sheets; }

    std::optional<TMonoPicture> DecodeBitmap(const std::string& name) const
    {
        return DecodeBitmapPixels(BitmapIndex, BitmapData, name);
    }
};

using TStatusSink = std::function<void(const std::string&)>;
using TFailureSink = std::function<void(const std::string&)>;

// Whether the load reads the pack's extension, after every section of the
// header and the basing link, without a status text of its own; Ignore
// loads as a reader of the header's sections alone does.
enum class TExtensionRead { Read, Ignore };

// Never throws: a failure is shown through showError once and loadFailed is
// set. Tables must exist (CreateTables) before the call.
void LoadDatabase(TDatabase& db, TPackBytes pack, const TStatusSink& setStatus, const TFailureSink& showError,
                  bool& loadFailed, TExtensionRead extension = TExtensionRead::Read);

// Creates the tables and loads the pack without status texts, as the tool,
// the program's own check and the tests do. Returns the failure message, or
// empty when the pack loaded.
std::string LoadPack(TDatabase& db, TPackBytes pack);

// The figures of the database information window.
struct TStatistics {
    double Created = 0;
    std::int32_t Designators = 0;
    std::int32_t WithPinout = 0, WithSubs = 0, WithRatings = 0, WithShort = 0, WithSheets = 0;
    std::int32_t Pinouts = 0;
    std::int64_t SubstituteRecords = 0; // each pair counted on both sides
    std::int32_t RatingRecords = 0, ShortRecords = 0, SheetRecords = 0;
};

TStatistics ComputeStatistics(const TDatabase& db);

// The share text "(%3.1f%%)" with the given decimal separator; a dash in
// place of the figure when there are no designators to share among.
std::string ShareText(std::int32_t count, std::int32_t total, char decimalSeparator = '.');

// Days since 30 December 1899 (time of day as the fraction), split up.
struct TDateTimeParts {
    int Year, Month, Day, Hour, Minute, Second, DayOfWeek; // DayOfWeek 0 = Sunday
};
TDateTimeParts DecodeCreated(double created);
// For the pack writer: the inverse of DecodeCreated for a Unix time.
double CreatedFromUnixTime(std::int64_t seconds);

} // namespace datapack
