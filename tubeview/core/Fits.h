// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What fits this socket: for one designator, every other designator that
// plugs into the same socket, graded, each with the reasons in words.
//
// Pack tables -> one profile per designator row (base, pin functions,
// heater options, limits, operating points; built once per pack) -> the
// rows on the same base (an index by base, built on first use) -> pins,
// heater and figures compared -> a grade and its reasons. The written
// substitute pairs of the designator join the list whatever their base,
// so that a written pair and what the pinouts say never contradict
// silently: a candidate carries both the grade shown and the data's own.
//
// "The same" for a figure is within FitTolerance of the original's; only
// figures both tubes have are compared. A figure is read as the number at
// the start of its text (datapack::ParseValue); 0 counts as not known.

#include "datapack/Database.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tubeview {

inline constexpr double FitTolerance = 0.15;

// Best first; the list is sorted in this order.
enum class TFitGrade {
    Identical,        // a written identical pair, or every pin, the heater and every figure the same,
                      // the gain of every section among them
    Close,            // same socket and heater, every figure within FitTolerance
    DifferentRatings, // same socket and heater, differences named in the reasons
    OtherHeater,      // same socket, another heater
    CannotJudge,      // no pinout, heater or figures to compare
    OtherPinout,      // only a written pair lists it: the pinouts differ
};

// "identical", "close", "different-ratings", "other-heater", "cannot-judge",
// "other-pinout": the keys of the tool's JSON.
const char* FitGradeKey(TFitGrade grade);
// "identical", "same socket and heater, close figures", ...
const char* FitGradeText(TFitGrade grade);

enum class TPinChange {
    // The candidate does not fit without rewiring:
    Different, // both use the pin, for different electrodes (or another section's)
    Missing,   // the original's electrode on the pin; the candidate leaves it free
    Unwired,   // the candidate needs an electrode on a pin free on the original
    // It fits; named all the same:
    TiePoint, // the candidate uses the pin (a shield, grid 3, ...); the original's sockets may use it as a tie point
    Tied,     // the cathode in one, grid 3 or a shield in the other: fits where the socket ties them
    Unused,   // the original's pin needs nothing of the candidate (a shield, grid 3, a repeated electrode)
};

// "different", "missing", "unwired", "tie-point", "tied", "unused".
const char* PinChangeKey(TPinChange change);

struct TPinDifference {
    int Slot = 0;          // 0, 1: top caps; 2..13: pins 1..12
    std::string Pin;       // "TC1", "1"
    std::string Original;  // the original's function, empty when free
    std::string Candidate; // the candidate's function, empty when free
    TPinChange Change = TPinChange::Different;

    bool Fits() const { return Change >= TPinChange::TiePoint; }
};

struct TFit {
    std::string Designator;
    TFitGrade Grade = TFitGrade::CannotJudge;     // as shown: a written identical pair is identical, a
                                                  // written pair of other ratings at best DifferentRatings
    TFitGrade DataGrade = TFitGrade::CannotJudge; // from the pins, heater and figures alone
    std::vector<std::string> Reasons;             // in words, one fact each
    std::vector<TPinDifference> Pins;             // in slot order
    bool SectionsSwapped = false;                 // same pins, sections numbered otherwise: no rewiring
    std::string Written;                          // the category of a written pair (CategoryText), or empty
    bool Contradicts = false;                     // the written pair and the data disagree (said in Reasons)
};

struct TFitList {
    std::string Designator;
    std::string BasingName, BaseName; // empty when the pack has no pinout of it
    std::string Heater;               // "6.3 V 0.3 A or 12.6 V 0.15 A"; empty when not known
    std::vector<TFit> Candidates;     // best first (grade, then the closest class of tube, the same heater,
                                      // fewer differences, then caption order)
    // Some candidate's heater takes another current, and neither tube is a
    // series-heater type: said once, with the list (SeriesNoteText).
    bool SeriesNote = false;
};

// "In a series heater string a tube needs the same heater current as well."
const char* SeriesNoteText();

// Whether a row of typical operation gives the figures of a push-pull pair
// (two tubes together) rather than one tube's: the sources' marker "Two
// tubes" at the start of the notes, and the older wordings of the class
// and notes ("AB1 push-pull", "values for two tubes", "pp"). Such figures
// are never compared with one tube's.
bool PairRow(const std::string& classText, const std::string& notes);

// One finder per loaded pack; it reads the tables only, which never change
// after the load, so what it builds once stays right. Not thread-safe.
class TFitFinder {
public:
    // db must be loaded and outlive the finder.
    explicit TFitFinder(const datapack::TDatabase& db);
    ~TFitFinder();
    TFitFinder(const TFitFinder&) = delete;
    TFitFinder& operator=(const TFitFinder&) = delete;

    // Throws std::runtime_error "the database has no tube "X"" for a
    // designator the pack lacks. A designator without pinout gets only its
    // written pairs, which the data cannot judge.
    TFitList Find(const std::string& designator);

    // Builds the profiles and the index by base now rather than on first use.
    void BuildIndex();

private:
    struct TData;
    std::unique_ptr<TData> D;
};

} // namespace tubeview
