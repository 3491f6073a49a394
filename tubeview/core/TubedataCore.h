// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tube data frame shows, computed without widgets.
//
// Typed text -> search key -> the designator rows of the filter list.
// Display text -> its designator row (FindDesignator) and its key, the index
// of its string in DesignatorStrings -> the substitute, rating, short-data
// and data sheet rows that carry that key -> the texts of the five tabs, in
// the order their lists show them. The frame renders these texts; the
// tubepack tool prints them.
//
// Two ways to find the rows give the same answers in the same order:
// TLookup::Scan walks the tables at every call, as the program always did;
// TLookup::Indexed builds, on first use, display texts and search keys per
// designator row, a text -> string entry tree, key -> row lists and a basing
// name -> rows list, and then only reads those. The tables never change
// after the load, so an index built once stays right.

#include "datapack/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tubeview {

// The Pinout tab of one designator.
struct TPinoutData {
    bool HasBasing = false;
    std::string BasingName;  // also the name of the basing diagram
    std::string BaseName;    // the name of the base picture
    std::string Description;
    std::vector<std::string> PinLines; // " TC1 = Anode", one per slot with a function
    std::string PinOrigin;             // where the pins come from; empty: the pack does not say
};

struct TSubstituteRow {
    std::string Tube;
    std::string Category;
};

// A list with one column per heading (ratings; short data with "Mu").
struct TValueList {
    std::vector<std::string> Headings;
    std::vector<std::vector<std::string>> Rows; // the last row may be short when a fill failed
    std::vector<bool> ColumnUsed;               // a column without a non-empty cell is hidden
};

struct TSheetRow {
    std::string Relation, Tube, Site, Format, Url;
};

// Everything the five tabs and their lamps show for one designator.
struct TDesignatorData {
    std::string Designator;
    TPinoutData Pinout;
    std::vector<TSubstituteRow> Substitutes;
    TValueList Ratings;
    TValueList ShortData;
    std::vector<TSheetRow> Sheets;

    bool HasSubs() const { return !Substitutes.empty(); }
    bool HasRatings() const { return !Ratings.Rows.empty(); }
    bool HasShort() const { return !ShortData.Rows.empty(); }
    bool HasSheets() const { return !Sheets.empty(); }
};

inline constexpr const char* MuHeading = "Mu";
inline constexpr const char* NoBasingText = "No basing data available";
// The line under the pin list that says where the pins come from.
inline std::string PinOriginText(std::string_view origin)
{
    return "Pins: " + std::string(origin);
}
inline constexpr const char* ThisTubeRelation = "This tube";
inline constexpr const char* SubstituteRelation = "Substitute";
inline constexpr const char* DifferentRatingRelation = "Different rating/performance";

// The category text of a substitute kind; kinds above 3 have none of their
// own and get "Other difference".
std::string CategoryText(std::uint8_t kind);

// " TC1 = Anode": the memo line of a pin slot.
std::string PinLine(int slot, const std::string& function);

// The order in which the substitute and rating lists sort their captions,
// the same on every machine: hyphens and apostrophes count only when all
// else is equal, then digits before letters, letters without regard to
// case; ties go to lower case first, then to the bytes. Returns <0, 0, >0.
int CompareCaptions(std::string_view a, std::string_view b);

enum class TLookup { Indexed, Scan };

// What the filter as you type lists for a typed key: the designators whose
// search key begins with it, then below them those whose key holds it
// further in ("AX7" finds 12AX7); each group in display order, no
// designator in both.
struct TFilterHits {
    std::vector<std::string> Beginning;
    std::vector<std::string> Containing;

    // Beginning, then Containing: the list as shown.
    std::vector<std::string> All() const;
};

class TTubedataCore {
public:
    // db must be loaded and outlive the core.
    explicit TTubedataCore(const datapack::TDatabase& db, TLookup lookup = TLookup::Indexed);

    TLookup Lookup() const { return Mode; }

    // The display texts of every designator whose search key begins with
    // prefix (itself a search key), in table order.
    std::vector<std::string> FilterByPrefix(std::string_view prefix);
    // The filter as you type for key (itself a search key); the empty key
    // lists every designator in Beginning. A key with a character no search
    // key holds finds nothing.
    TFilterHits FilterByText(std::string_view key);
    // The display texts of every designator whose basing name is exactly
    // basingName (designators without basing have the empty name).
    std::vector<std::string> PinoutSearch(std::string_view basingName);

    // The steps of showing a designator, in the order the frame takes them;
    // each fails with the program's message, and a Fill leaves in out what
    // it had added before the failure, in display order.
    std::int32_t FindDesignator(const std::string& designator);
    TPinoutData Pinout(std::int32_t row) const;
    // Fails with "<designator> not in string table".
    std::int32_t DesignatorKey(const std::string& designator);
    void FillSubstitutes(std::int32_t key, std::vector<TSubstituteRow>& out);
    void FillRatings(std::int32_t key, TValueList& out);
    // Fails with "Column Ra not found" / "Column S not found" at the first row.
    void FillShortData(std::int32_t key, TValueList& out);
    void FillSheets(std::int32_t key, std::vector<TSheetRow>& out);

    // Each rating heading's first text over the key's rating rows in table
    // order (the heater and limits of the data sheet's row, the
    // capacitances of a later row that alone gives them), the notes of the
    // first row only; empty when it has no row. The comparison reads its
    // ratings here.
    std::vector<std::string> RatingCells(std::int32_t key);

    // All steps at once (for the tool and the tests).
    TDesignatorData Show(const std::string& designator);

    // Where the rows of the key's rating and short-data lists come from: one
    // text per row, in the order FillRatings / FillShortData list the rows
    // (empty for a row without one); no texts at all when the pack carries
    // no origins.
    std::vector<std::string> RatingOrigins(std::int32_t key);
    std::vector<std::string> ShortDataOrigins(std::int32_t key);

    // A picture of the store by name; nothing when the store lacks it.
    std::optional<datapack::TMonoPicture> Picture(const std::string& name) const;

    // Builds every index now rather than on first use.
    void BuildIndexes();

private:
    // Sorted (key, row) pairs: the rows of one key, ascending, in one run.
    using TKeyIndex = std::vector<std::pair<std::int32_t, std::int32_t>>;

    template <typename F>
    void ForSubstituteRows(std::int32_t key, F&& visit);
    template <typename F>
    void ForRatingRows(std::int32_t key, F&& visit);
    template <typename F>
    void ForShortRows(std::int32_t key, F&& visit);
    template <typename F>
    void ForSheetRows(std::int32_t key, F&& visit);

    std::string DataText(std::int32_t index) const;
    std::string DesignatorTextOfKey(std::int32_t key) const;
    void AddSheetRows(const char* relation, std::int32_t key, std::vector<TSheetRow>& out);
    void AddSubstituteSheets(const char* relation, std::uint8_t kind, std::int32_t key, std::vector<TSheetRow>& out);
    bool FindDesString(const std::string& encoded, std::int32_t& index);

    void BuildRowTexts();
    void BuildKeyText();
    void BuildStringTree();
    void BuildKeyIndexes();
    void BuildBasingIndex();

    const datapack::TDatabase& Db;
    TLookup Mode;

    // Indexes (built on first use in TLookup::Indexed).
    bool HaveRowTexts = false, HaveStringTree = false, HaveKeyIndexes = false, HaveBasingIndex = false,
         HaveKeyText = false;
    std::vector<std::string> RowTexts;
    std::vector<std::string> RowKeys;
    // The search keys of all rows in display order, each followed by a
    // newline (no key holds one), so that one pass of a substring search
    // over KeyText finds every row holding a key; KeyStarts[r] is where row
    // r's key begins, with one more entry for the end.
    std::string KeyText;
    std::vector<std::size_t> KeyStarts;
    // Children of string entries: (parent, character, entry), sorted; roots
    // by character.
    struct TChild {
        std::int32_t Parent;
        std::uint8_t Ch;
        std::int32_t Entry;
    };
    std::vector<TChild> Children;
    std::vector<std::vector<std::int32_t>> Roots; // 128 lists of root entries
    TKeyIndex SubsByKey, RatingsByKey, ShortByKey, SheetsByKey;
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> RowsByBasingName; // sorted by name
};

} // namespace tubeview
