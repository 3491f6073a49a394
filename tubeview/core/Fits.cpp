// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/Fits.h"

#include "tubeview/core/Designation.h"
#include "tubeview/core/TubedataCore.h"

#include "datapack/PackError.h"
#include "datapack/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tubeview {

namespace {

struct TGradeNames {
    const char* Key;
    const char* Text;
};

// In the order of TFitGrade.
constexpr TGradeNames GradeNames[] = {
    {"identical", "identical"},
    {"close", "same socket and heater, close figures"},
    {"different-ratings", "same socket and heater, different ratings"},
    {"other-heater", "same socket, other heater"},
    {"cannot-judge", "the data cannot judge"},
    {"other-pinout", "other pinout"},
};

} // namespace

const char* FitGradeKey(TFitGrade grade)
{
    return GradeNames[std::size_t(grade)].Key;
}

const char* FitGradeText(TFitGrade grade)
{
    return GradeNames[std::size_t(grade)].Text;
}

const char* PinChangeKey(TPinChange change)
{
    switch (change) {
    case TPinChange::Different:
        return "different";
    case TPinChange::Missing:
        return "missing";
    case TPinChange::Unwired:
        return "unwired";
    case TPinChange::TiePoint:
        return "tie-point";
    case TPinChange::Tied:
        return "tied";
    case TPinChange::Unused:
        break;
    }
    return "unused";
}

namespace {

// Figures this close count as the very same (printed roundings differ).
constexpr double SameTolerance = 0.02;
// Heater voltages this close are one heater (12.5 V and 12.6 V).
constexpr double HeaterVoltsTolerance = 0.025;
// Heaters are made to run within this much of their voltage: a heater of
// 3.6 V takes 3.8 V, said in the reasons; beyond it is another heater.
constexpr double HeaterRangeTolerance = 0.10;

// A pin function split into the electrode and its section: "Grid 1 (2)" is
// grid 1 of section 2. A filament takes the heater's pins.
struct TFunction {
    std::string Name; // as the pack writes it
    std::string Electrode;
    std::string Section;
    // Without it the tube does not work; a shield, grid 3 tied inside, an
    // internal connection or the heater's centre tap may stay unwired.
    bool Essential = true;
};

TFunction SplitFunction(const std::string& name)
{
    TFunction f{name, name, {}, true};
    const auto open = name.rfind(" (");
    if (open != std::string::npos && name.back() == ')') {
        f.Electrode = name.substr(0, open);
        f.Section = name.substr(open + 2, name.size() - open - 3);
    }
    if (f.Electrode == "Filament")
        f.Electrode = "Heater";
    f.Essential = !(f.Electrode == "Grid 3" || f.Electrode == "Internal shield" ||
                    f.Electrode == "Internal connection" || f.Electrode == "Heater centre tap");
    return f;
}

struct THeater {
    double Volts = 0, Amps = 0; // 0: not known
};

struct TPoint {
    double Va = 0, Vg2 = 0, Vg1 = 0, Ia = 0, Ra = 0, S = 0;
    double Mu = 0;       // Ra x S, else the "mu N" of the notes; 0: not known
    std::string Section; // "1", "2", "triode", ... from the notes; empty: every section alike
    bool Pair = false;   // the figures of a push-pull pair, not of one tube
};

struct TProfile {
    std::int32_t Key = -1;
    std::int32_t Basing = -1; // -1: no pinout
    std::int32_t Base = -1;
    std::array<std::int32_t, datapack::PinSlots> Pins{}; // pin function indices, 0 free
    std::vector<THeater> Heaters;
    double VaMax = 0, PaMax = 0, Pg2Max = 0, IRect = 0;
    std::vector<TPoint> Points; // in table order, the pairs' among them
    bool HeaterPins = false; // a heater or filament on some pin
    bool ScreenGrid = false; // a grid 2 on some pin: Ra x S is then no amplification factor worth comparing
    bool Series = false;     // a type made for a series heater string (SeriesHeaterType)
    bool Grid = false;       // a control grid on some pin: the gain makes the type
};

std::string LowerFirst(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

bool Near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance * std::max(std::fabs(a), std::fabs(b));
}

// Three significant digits, as a data text would write them.
std::string Number(double v)
{
    if (v == 0)
        return "0";
    const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 2);
    return datapack::FormatGeneral(static_cast<long double>(std::round(v / scale) * scale));
}

std::vector<double> SplitValues(const std::string& text)
{
    std::vector<double> values;
    std::size_t from = 0;
    for (;;) {
        const auto slash = text.find('/', from);
        values.push_back(datapack::ParseValue(std::string_view(text).substr(from, slash - from)));
        if (slash == std::string::npos)
            return values;
        from = slash + 1;
    }
}

// Whether `word` stands in `text` as a word of its own (not inside "pair"s or "ppm").
bool HasWord(const std::string& text, std::string_view word)
{
    auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); };
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto end = at + word.size();
        if ((at == 0 || !letter(text[at - 1])) && (end >= text.size() || !letter(text[end])))
            return true;
    }
    return false;
}

// "Section 2 (12AU7 type)" -> "2", "Triode section" -> "triode"; empty
// when the notes name no section, or say "Per section" or "Each section"
// (the row is then every section's).
std::string SectionOfNotes(const std::string& notes)
{
    const std::string lower = datapack::LowerAscii(notes);
    const auto at = lower.find("section");
    if (at == std::string::npos)
        return {};
    std::size_t digit = at + 7;
    while (digit < lower.size() && lower[digit] == ' ')
        ++digit;
    if (digit < lower.size() && lower[digit] >= '1' && lower[digit] <= '9')
        return std::string(1, lower[digit]);
    for (const char* kind : {"triode", "pentode", "power", "preamp", "tetrode", "hexode", "heptode", "diode"}) {
        const std::string before = std::string(kind) + " section";
        if (at >= before.size() - 7 && lower.compare(at - (before.size() - 7), before.size(), before) == 0)
            return kind;
    }
    return {};
}

// The "mu 100" of the notes; 0 when they give none.
double MuOfNotes(const std::string& notes)
{
    const std::string lower = datapack::LowerAscii(notes);
    for (auto at = lower.find("mu "); at != std::string::npos; at = lower.find("mu ", at + 1))
        if (at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ';' || lower[at - 1] == '(')
            return datapack::ParseValue(std::string_view(lower).substr(at + 3));
    return 0;
}

// Types only ever run in a series heater string: the name says so
// (PL84, UY85), or the heater takes more volts than any parallel supply.
bool SeriesHeaterType(const std::string& designator, const std::vector<THeater>& heaters)
{
    if (Decode(designator).HeaterMeasure == THeaterMeasure::Amps)
        return true;
    return std::any_of(heaters.begin(), heaters.end(), [](const THeater& h) { return h.Volts > 13; });
}

std::string HeaterText(const std::vector<THeater>& heaters)
{
    std::string text;
    for (const auto& h : heaters) {
        if (!text.empty())
            text += " or ";
        if (h.Volts > 0)
            text += Number(h.Volts) + " V";
        if (h.Amps > 0)
            text += std::string(h.Volts > 0 ? " " : "") + Number(h.Amps) + " A";
    }
    return text;
}

// What one comparison found, gathered before the grade is set.
struct TFindings {
    std::vector<std::string> PinReasons, Reasons;
    int Differences = 0; // named differences that cost the grade "close"
    int Compared = 0;    // figures (heater current among them) both tubes have
    bool AllSame = true; // every compared figure within SameTolerance
    bool GainSame = false; // the gain of every section of both tubes compared and the same
    bool GainCompared = false;
};

// "<name> <candidate><unit> against <original><unit><at>: <advice>".
void CompareFigure(TFindings& f, const std::string& name, double candidate, double original, const char* unit,
                   const char* lowerAdvice = nullptr, const char* higherAdvice = nullptr, const std::string& at = {})
{
    if (candidate <= 0 || original <= 0)
        return;
    ++f.Compared;
    if (Near(candidate, original, SameTolerance))
        return;
    f.AllSame = false;
    if (Near(candidate, original, FitTolerance))
        return;
    ++f.Differences;
    std::string reason = name + " " + Number(candidate) + unit + " against " + Number(original) + unit + at;
    const char* advice = candidate < original ? lowerAdvice : higherAdvice;
    if (advice)
        reason += std::string(": ") + advice;
    f.Reasons.push_back(std::move(reason));
}

} // namespace

const char* SeriesNoteText()
{
    return "In a series heater string a tube needs the same heater current as well.";
}

bool PairRow(const std::string& classText, const std::string& notes)
{
    for (const std::string& text : {datapack::LowerAscii(classText), datapack::LowerAscii(notes)})
        if (text.find("push-pull") != std::string::npos || text.find("push pull") != std::string::npos ||
            text.find("two tubes") != std::string::npos || HasWord(text, "pair") || HasWord(text, "pp"))
            return true;
    return false;
}

struct TFitFinder::TData {
    explicit TData(const datapack::TDatabase& db) : Db(db), Core(db) {}

    const datapack::TDatabase& Db;
    TTubedataCore Core;
    bool Built = false;
    std::vector<TFunction> Functions;  // by pin function index
    std::vector<TProfile> Profiles;    // by designator row
    std::vector<std::string> RowTexts; // by designator row
    std::vector<std::vector<std::int32_t>> RowsByBase;
    std::vector<std::pair<std::int32_t, std::int32_t>> RowByKey; // sorted
    // Each written pair under both its keys: (key, other key, kind), sorted.
    std::vector<std::tuple<std::int32_t, std::int32_t, std::uint8_t>> Written;

    void Build();
    std::int32_t RowOfKey(std::int32_t key) const;
    TFit Judge(const TProfile& o, const TProfile& c, int written, int& differences) const;
    bool ComparePins(const TProfile& o, const TProfile& c, TFit& fit, TFindings& f) const;
    // Whether c plugs into o's socket as it is, the same for every pair of
    // their basings: worked out once per pair and kept.
    bool PinsFit(const TProfile& o, const TProfile& c);
    std::unordered_map<std::uint64_t, bool> PinVerdicts;
    enum class THeaterVerdict { Same, Exact, Partial, Other, Unknown };
    THeaterVerdict CompareHeaters(const TProfile& o, const TProfile& c, bool centreTaps, TFindings& f) const;
    void CompareFigures(const TProfile& o, const TProfile& c, TFindings& f) const;
};

void TFitFinder::TData::Build()
{
    if (Built)
        return;
    const auto& des = Db.Designators();
    auto& basings = Db.Basings();

    Functions.clear();
    for (std::size_t i = 0; i < basings.PinFunctions.size(); ++i)
        Functions.push_back(SplitFunction(basings.PinFunctions[i]));

    // A data text is read once however many rows share it.
    std::vector<double> values(std::size_t(std::max(0, Db.DataStrings.Count)), std::nan(""));
    auto text = [&](std::int32_t index) { return index == 0 ? std::string() : Db.DataStrings.ExpandString(index); };
    auto value = [&](std::int32_t index) {
        if (index <= 0 || std::size_t(index) >= values.size())
            return index == 0 ? 0.0 : datapack::ParseValue(text(index));
        double& v = values[std::size_t(index)];
        if (std::isnan(v))
            v = datapack::ParseValue(text(index));
        return v;
    };

    Profiles.assign(std::size_t(des.Count), TProfile{});
    RowTexts.resize(std::size_t(des.Count));
    RowByKey.clear();
    RowsByBase.assign(basings.BaseTypes.size(), {});
    for (std::int32_t r = 0; r < des.Count; ++r) {
        auto& p = Profiles[std::size_t(r)];
        p.Key = des.Items[std::size_t(r)].DesString;
        RowTexts[std::size_t(r)] = des.DesignatorText(r);
        RowByKey.emplace_back(p.Key, r);
        const std::uint16_t b = des.Items[std::size_t(r)].Basing;
        if (b == std::uint32_t(des.NoBasing) || b >= basings.Items.size())
            continue;
        const auto& rec = basings.Items[b];
        p.Basing = b;
        p.Base = rec.BaseType;
        for (int s = 0; s < datapack::PinSlots; ++s)
            p.Pins[std::size_t(s)] =
                rec.Pins[s] > 0 && std::size_t(rec.Pins[s]) < Functions.size() ? rec.Pins[s] : 0;
        for (const auto pin : p.Pins) {
            p.HeaterPins = p.HeaterPins || (pin && Functions[std::size_t(pin)].Electrode == "Heater");
            p.ScreenGrid = p.ScreenGrid || (pin && Functions[std::size_t(pin)].Electrode == "Grid 2");
            p.Grid = p.Grid || (pin && Functions[std::size_t(pin)].Electrode.rfind("Grid 1", 0) == 0);
        }
        if (std::size_t(p.Base) < RowsByBase.size())
            RowsByBase[std::size_t(p.Base)].push_back(r);
    }
    std::sort(RowByKey.begin(), RowByKey.end());
    auto profileOf = [&](std::int32_t key) -> TProfile* {
        const std::int32_t r = RowOfKey(key);
        return r < 0 ? nullptr : &Profiles[std::size_t(r)];
    };

    const auto& ratings = Db.Ratings();
    const int vh = ratings.HeadingIndex("Vh"), ih = ratings.HeadingIndex("Ih"), vaMax = ratings.HeadingIndex("VaMax"),
              paMax = ratings.HeadingIndex("PaMax"), pg2Max = ratings.HeadingIndex("Pg2Max");
    auto cell = [](const auto& row, int heading) { return heading < 0 ? 0 : row[std::size_t(heading) + 1]; };
    auto firstKnown = [](double& figure, double v) {
        if (figure <= 0 && v > 0)
            figure = v;
    };
    for (const auto& row : ratings.Rows) {
        TProfile* p = profileOf(row[0]);
        if (!p)
            continue;
        const auto volts = SplitValues(text(cell(row, vh)));
        const auto amps = SplitValues(text(cell(row, ih)));
        for (std::size_t i = 0; i < std::max(volts.size(), amps.size()); ++i) {
            const THeater h{i < volts.size() ? volts[i] : 0, i < amps.size() ? amps[i] : 0};
            if (h.Volts <= 0 && h.Amps <= 0)
                continue;
            auto same = std::find_if(p->Heaters.begin(), p->Heaters.end(), [&](const THeater& x) {
                return x.Volts > 0 ? Near(x.Volts, h.Volts, HeaterVoltsTolerance) : h.Volts <= 0;
            });
            if (same == p->Heaters.end())
                p->Heaters.push_back(h);
            else
                firstKnown(same->Amps, h.Amps);
        }
        firstKnown(p->VaMax, value(cell(row, vaMax)));
        firstKnown(p->PaMax, value(cell(row, paMax)));
        firstKnown(p->Pg2Max, value(cell(row, pg2Max)));
    }
    for (std::size_t r = 0; r < Profiles.size(); ++r)
        Profiles[r].Series = SeriesHeaterType(RowTexts[r], Profiles[r].Heaters);

    const auto& shorts = Db.ShortData();
    const int va = shorts.HeadingIndex("Va"), vg2 = shorts.HeadingIndex("Vg2"), vg1 = shorts.HeadingIndex("Vg1"),
              ia = shorts.HeadingIndex("Ia"), ra = shorts.HeadingIndex("Ra"), s = shorts.HeadingIndex("S"),
              iRect = shorts.HeadingIndex("IRect"), cls = shorts.HeadingIndex("Class"),
              notesAt = shorts.HeadingIndex("Notes");
    for (const auto& row : shorts.Rows) {
        TProfile* p = profileOf(row[0]);
        if (!p)
            continue;
        const std::string notes = text(cell(row, notesAt));
        TPoint point;
        point.Va = value(cell(row, va));
        point.Vg2 = value(cell(row, vg2));
        point.Vg1 = value(cell(row, vg1));
        point.Ia = value(cell(row, ia));
        point.Ra = value(cell(row, ra));
        point.S = value(cell(row, s));
        point.Mu = point.Ra > 0 && point.S > 0 ? point.Ra * point.S / 1000 : MuOfNotes(notes);
        point.Section = SectionOfNotes(notes);
        point.Pair = PairRow(text(cell(row, cls)), notes);
        // A pair's rectified current is not one tube's either.
        if (!point.Pair)
            firstKnown(p->IRect, value(cell(row, iRect)));
        if (point.Va > 0 || point.Mu > 0)
            p->Points.push_back(std::move(point));
    }

    Written.clear();
    for (const auto& pair : Db.Substitutes().Items) {
        if (pair.First == pair.Second)
            continue;
        Written.emplace_back(pair.First, pair.Second, pair.Kind);
        Written.emplace_back(pair.Second, pair.First, pair.Kind);
    }
    std::sort(Written.begin(), Written.end());
    Built = true;
}

std::int32_t TFitFinder::TData::RowOfKey(std::int32_t key) const
{
    const auto at = std::lower_bound(RowByKey.begin(), RowByKey.end(), std::pair{key, std::int32_t(-1)});
    return at != RowByKey.end() && at->first == key ? at->second : -1;
}

bool TFitFinder::TData::ComparePins(const TProfile& o, const TProfile& c, TFit& fit, TFindings& f) const
{
    const auto& oName = RowTexts[std::size_t(RowOfKey(o.Key))];
    const auto& cName = fit.Designator;
    // Whether the electrode of `tube`'s pin `slot` is on another pin of it
    // that the other tube wires to the same electrode: then this pin adds
    // nothing (cathodes on three pins).
    auto repeated = [&](const TProfile& tube, const TProfile& other, int slot) {
        const auto& fn = Functions[std::size_t(tube.Pins[std::size_t(slot)])];
        for (int s = 0; s < datapack::PinSlots; ++s) {
            if (s == slot || tube.Pins[std::size_t(s)] == 0 || other.Pins[std::size_t(s)] == 0)
                continue;
            const auto& here = Functions[std::size_t(tube.Pins[std::size_t(s)])];
            if (here.Electrode == fn.Electrode && here.Section == fn.Section &&
                Functions[std::size_t(other.Pins[std::size_t(s)])].Electrode == fn.Electrode)
                return true;
        }
        return false;
    };
    // The original's sections -> the candidate's, as the pins pair them.
    std::map<std::string, std::string> sections, back;
    bool fits = true;
    for (int slot = 0; slot < datapack::PinSlots; ++slot) {
        const std::int32_t po = o.Pins[std::size_t(slot)], pc = c.Pins[std::size_t(slot)];
        if (po == 0 && pc == 0)
            continue;
        const TFunction* fo = po ? &Functions[std::size_t(po)] : nullptr;
        const TFunction* fc = pc ? &Functions[std::size_t(pc)] : nullptr;
        const std::string pin = datapack::PinLabel(slot);
        TPinDifference d{slot, pin, fo ? fo->Name : std::string(), fc ? fc->Name : std::string(), TPinChange::Different};
        std::string reason;
        if (fo && fc) {
            if (fo->Electrode == fc->Electrode) {
                if (fo->Section.empty() || fc->Section.empty())
                    continue;
                const auto there = sections.find(fo->Section);
                const auto theirs = back.find(fc->Section);
                const bool paired = there != sections.end() || theirs != back.end();
                if (!paired) {
                    sections[fo->Section] = fc->Section;
                    back[fc->Section] = fo->Section;
                    continue;
                }
                if (there != sections.end() && there->second == fc->Section)
                    continue;
                reason = "pin " + pin + ": " + fo->Name + " on " + oName + ", " + fc->Name + " on " + cName +
                         ": an electrode of another section";
            } else {
                reason = "pin " + pin + ": " + fo->Name + " on " + oName + ", " + fc->Name + " on " + cName;
                // A suppressor grid or a shield is mostly tied to the cathode
                // (and some data cannot tell them apart).
                const TFunction* other = fo->Electrode == "Cathode" ? fc : fc->Electrode == "Cathode" ? fo : nullptr;
                if (other && (other->Electrode == "Grid 3" || other->Electrode == "Internal shield")) {
                    d.Change = TPinChange::Tied;
                    reason += ": fits where the socket ties " + LowerFirst(other->Electrode) + " to the cathode";
                }
            }
        } else if (fo) {
            d.Change = !fo->Essential || repeated(o, c, slot) ? TPinChange::Unused : TPinChange::Missing;
            reason = d.Change == TPinChange::Unused
                         ? "leaves pin " + pin + " free (" + fo->Name + " on " + oName + ")"
                         : "pin " + pin + ": " + fo->Name + " on " + oName + ", free on " + cName;
        } else {
            d.Change = !fc->Essential || repeated(c, o, slot) ? TPinChange::TiePoint : TPinChange::Unwired;
            reason = d.Change == TPinChange::TiePoint
                         ? "uses pin " + pin + " (" + fc->Name + "), free on " + oName +
                               " sockets, which may use it as a tie point"
                         : "needs pin " + pin + " (" + fc->Name + "), which " + oName + " sockets leave unwired";
        }
        fits = fits && d.Fits();
        fit.Pins.push_back(std::move(d));
        f.PinReasons.push_back(std::move(reason));
    }
    for (const auto& [mine, theirs] : sections)
        if (mine != theirs && sections.count(theirs))
            fit.SectionsSwapped = true;
    if (fits && fit.SectionsSwapped)
        f.PinReasons.push_back("the sections are numbered the other way round: the same electrodes on the same pins, "
                               "no rewiring");
    return fits;
}

// centreTaps: both heaters have a centre tap on the same pin, so either
// takes both wirings of the other even where the data gives one voltage.
bool TFitFinder::TData::PinsFit(const TProfile& o, const TProfile& c)
{
    if (o.Basing == c.Basing)
        return true;
    const std::uint64_t key = (std::uint64_t(std::uint32_t(o.Basing)) << 32) | std::uint32_t(c.Basing);
    const auto known = PinVerdicts.find(key);
    if (known != PinVerdicts.end())
        return known->second;
    TFit fit;
    TFindings f;
    return PinVerdicts[key] = ComparePins(o, c, fit, f);
}

TFitFinder::TData::THeaterVerdict TFitFinder::TData::CompareHeaters(const TProfile& o, const TProfile& c,
                                                                     bool centreTaps, TFindings& f) const
{
    std::vector<THeater> ov, cv;
    for (const auto& h : o.Heaters)
        if (h.Volts > 0)
            ov.push_back(h);
    for (const auto& h : c.Heaters)
        if (h.Volts > 0)
            cv.push_back(h);
    if (!ov.empty() && !cv.empty()) {
        std::vector<double> missing;
        int matched = 0;
        bool exact = cv.size() == ov.size();
        for (const auto& h : ov) {
            auto nearest = cv.end();
            for (auto x = cv.begin(); x != cv.end(); ++x)
                if (Near(x->Volts, h.Volts, HeaterRangeTolerance) &&
                    (nearest == cv.end() || std::fabs(x->Volts - h.Volts) < std::fabs(nearest->Volts - h.Volts)))
                    nearest = x;
            if (nearest == cv.end()) {
                // Where the socket gives both voltages, the lower one goes
                // from the centre tap to each half and the higher one
                // across the whole heater: a heater of half the lower
                // voltage per half (6.3 V for 3.15 V halves) fits neither.
                const auto listed = [&](double volts) {
                    return std::any_of(ov.begin(), ov.end(),
                                       [&](const THeater& x) { return Near(x.Volts, volts, HeaterVoltsTolerance); });
                };
                const bool perHalf = listed(2 * h.Volts), acrossWhole = listed(h.Volts / 2);
                const bool tapped = centreTaps && std::any_of(cv.begin(), cv.end(), [&](const THeater& x) {
                    return (!perHalf && Near(2 * x.Volts, h.Volts, HeaterRangeTolerance)) ||
                           (!acrossWhole && Near(x.Volts, 2 * h.Volts, HeaterRangeTolerance));
                });
                if (tapped) {
                    ++matched;
                    exact = false;
                    // The halves in series take the whole voltage, in parallel half of it.
                    const bool series = std::any_of(cv.begin(), cv.end(), [&](const THeater& x) {
                        return Near(2 * x.Volts, h.Volts, HeaterRangeTolerance);
                    });
                    f.Reasons.push_back(series ? "takes a " + Number(h.Volts) +
                                                     " V heater supply too: the two heater halves in series, "
                                                     "the centre tap left free"
                                               : "takes a " + Number(h.Volts) +
                                                     " V heater supply too: the two heater halves in parallel, "
                                                     "fed between the centre tap and both ends");
                } else {
                    missing.push_back(h.Volts);
                }
                continue;
            }
            ++matched;
            if (!Near(nearest->Volts, h.Volts, HeaterVoltsTolerance)) {
                exact = false;
                f.AllSame = false;
                f.Reasons.push_back("heater " + Number(nearest->Volts) + " V against " + Number(h.Volts) +
                                    " V: within the usual 10 % of a heater");
            }
            // The current matters to a series string; a parallel supply
            // only needs to give enough.
            const bool series = o.Series || c.Series;
            const int compared = f.Compared;
            CompareFigure(f, "heater", nearest->Amps, h.Amps, " A",
                          series ? "a series string needs the same current" : nullptr,
                          series ? "the heater supply must give more, and a series string needs the same current"
                                 : "the heater supply must give more",
                          ov.size() > 1 ? " at " + Number(h.Volts) + " V" : std::string());
            f.Compared = compared; // the heater alone says nothing of the electrodes
        }
        if (matched == 0) {
            f.Reasons.push_back("heater " + HeaterText(cv) + " against " + HeaterText(ov));
            return THeaterVerdict::Other;
        }
        if (!missing.empty()) {
            std::string volts;
            for (const double v : missing)
                volts += (volts.empty() ? "" : " or ") + Number(v) + " V";
            ++f.Differences;
            f.Reasons.push_back("heater " + HeaterText(cv) + " only: not for a " + volts + " heater wiring");
            return THeaterVerdict::Partial;
        }
        return exact ? THeaterVerdict::Exact : THeaterVerdict::Same;
    }
    // Series types often give the current alone.
    const auto amps = [](const TProfile& p) {
        for (const auto& h : p.Heaters)
            if (h.Amps > 0)
                return h.Amps;
        return 0.0;
    };
    const double oa = amps(o), ca = amps(c);
    if ((ov.empty() || cv.empty()) && oa > 0 && ca > 0) {
        if (!Near(oa, ca, HeaterVoltsTolerance)) {
            f.Reasons.push_back("heater " + Number(ca) + " A against " + Number(oa) + " A, the voltage not known");
            return THeaterVerdict::Other;
        }
        f.Reasons.push_back("heater current " + Number(ca) + " A on both; the voltage not known");
        return THeaterVerdict::Same;
    }
    if (o.Basing >= 0 && c.Basing >= 0 && !o.HeaterPins && !c.HeaterPins && ov.empty() && cv.empty())
        return THeaterVerdict::Exact; // cold-cathode tubes
    f.Reasons.push_back("no heater to compare");
    return THeaterVerdict::Unknown;
}

namespace {

// How one tube's gain figure stands against another's.
enum class TGainMatch { None, Same, Close, Differs };

bool SamePoint(const TPoint& a, const TPoint& b)
{
    auto same = [](double x, double y) { return x == 0 ? y == 0 : y != 0 && Near(x, y, SameTolerance); };
    return a.Va > 0 && Near(a.Va, b.Va, SameTolerance) && same(a.Vg2, b.Vg2) && same(a.Vg1, b.Vg1);
}

TGainMatch Grade(double a, double b)
{
    return Near(a, b, SameTolerance) ? TGainMatch::Same : Near(a, b, FitTolerance) ? TGainMatch::Close : TGainMatch::Differs;
}

// The gain of a against b: Ia and S at one operating point, else the
// amplification factor where neither tube has a screen grid (a pentode's
// Ra x S says little). Never a pair's figure against one tube's.
TGainMatch GainMatch(const TPoint& a, const TPoint& b, bool screenGrids)
{
    if (a.Pair != b.Pair)
        return TGainMatch::None;
    if (SamePoint(a, b) && a.Ia > 0 && b.Ia > 0 && a.S > 0 && b.S > 0)
        return std::max(Grade(a.Ia, b.Ia), Grade(a.S, b.S));
    if (!screenGrids && a.Mu > 0 && b.Mu > 0)
        return Grade(a.Mu, b.Mu);
    return TGainMatch::None;
}

bool SectionsMeet(const std::string& a, const std::string& b)
{
    return a.empty() || b.empty() || a == b;
}

} // namespace

void TFitFinder::TData::CompareFigures(const TProfile& o, const TProfile& c, TFindings& f) const
{
    CompareFigure(f, "Va max", c.VaMax, o.VaMax, " V", "keep the anode voltage down");
    CompareFigure(f, "Pa max", c.PaMax, o.PaMax, " W", "run it cooler");
    CompareFigure(f, "Pg2 max", c.Pg2Max, o.Pg2Max, " W", "keep the screen cooler");
    CompareFigure(f, "rectified current max", c.IRect, o.IRect, " mA", "draw less current");

    // The gain, section by section: each section of either tube (a row
    // naming none stands for every section) is matched with the closest
    // figure the other tube gives for it. Identical needs every section
    // of both the same; a section that differs is named.
    const bool screenGrids = o.ScreenGrid || c.ScreenGrid;
    auto sectionsOf = [](const TProfile& p) {
        std::vector<std::string> sections;
        for (const auto& point : p.Points)
            if (std::find(sections.begin(), sections.end(), point.Section) == sections.end())
                sections.push_back(point.Section);
        return sections;
    };
    struct TBest {
        TGainMatch Match = TGainMatch::None;
        const TPoint* Mine = nullptr;
        const TPoint* Theirs = nullptr;
    };
    auto best = [&](const TProfile& mine, const TProfile& theirs, const std::string& section) {
        TBest b;
        for (const auto& pm : mine.Points) {
            if (pm.Section != section)
                continue;
            for (const auto& pt : theirs.Points) {
                if (!SectionsMeet(pm.Section, pt.Section))
                    continue;
                const auto m = GainMatch(pm, pt, screenGrids);
                if (m != TGainMatch::None && (b.Match == TGainMatch::None || m < b.Match))
                    b = {m, &pm, &pt};
            }
        }
        return b;
    };
    bool allSame = true, any = false;
    std::vector<std::string> named; // the sections whose difference is said
    auto judge = [&](const TProfile& mine, const TProfile& theirs, bool candidateSide) {
        for (const auto& section : sectionsOf(mine)) {
            const TBest b = best(mine, theirs, section);
            if (b.Match == TGainMatch::None) {
                allSame = false;
                continue;
            }
            any = true;
            allSame = allSame && b.Match == TGainMatch::Same;
            // A pentode's gain is said as its currents at the operating point below.
            if (b.Match != TGainMatch::Differs || screenGrids || b.Mine->Mu <= 0 || b.Theirs->Mu <= 0)
                continue;
            const std::string name = section.empty() ? b.Theirs->Section : section;
            if (std::find(named.begin(), named.end(), name) != named.end())
                continue;
            named.push_back(name);
            const double cMu = candidateSide ? b.Mine->Mu : b.Theirs->Mu;
            const double oMu = candidateSide ? b.Theirs->Mu : b.Mine->Mu;
            ++f.Differences;
            f.AllSame = false;
            f.Reasons.push_back("gain " + Number(cMu) + " against " + Number(oMu) +
                                (name.empty() ? std::string()
                                              : name.size() == 1 ? " (section " + name + ")" : " (" + name + " section)"));
        }
    };
    judge(c, o, true);
    judge(o, c, false);
    f.GainCompared = any;
    f.GainSame = any && allSame;
    if (any)
        ++f.Compared;

    // The operating point: the first of the original's points (in table
    // order) that the candidate has at the same anode, screen and grid
    // voltages, one tube's against one tube's or a pair's against a pair's.
    for (const auto& po : o.Points)
        for (const auto& pc : c.Points) {
            if (po.Pair != pc.Pair || !SamePoint(po, pc))
                continue;
            const std::string at = " at Va " + Number(po.Va) + " V" + (po.Pair ? " (a push-pull pair)" : "");
            CompareFigure(f, "anode current" + at, pc.Ia, po.Ia, " mA");
            CompareFigure(f, "transconductance" + at, pc.S, po.S, " mA/V");
            CompareFigure(f, "internal resistance" + at, pc.Ra, po.Ra, " ohm");
            return;
        }
}

TFit TFitFinder::TData::Judge(const TProfile& o, const TProfile& c, int written, int& differences) const
{
    TFit fit;
    fit.Designator = RowTexts[std::size_t(RowOfKey(c.Key))];
    TFindings f;
    const bool pinsKnown = o.Basing >= 0 && c.Basing >= 0;
    bool pinsFit = false;
    if (!pinsKnown) {
        f.PinReasons.push_back("no pinout of " + (o.Basing < 0 ? RowTexts[std::size_t(RowOfKey(o.Key))] : fit.Designator) +
                               " to compare");
    } else if (o.Base != c.Base) {
        const auto& bases = Db.Basings().BaseTypes;
        f.PinReasons.push_back("another base: " + bases[std::size_t(c.Base)] + " against " + bases[std::size_t(o.Base)]);
    } else {
        pinsFit = ComparePins(o, c, fit, f);
    }
    bool centreTaps = false;
    if (pinsFit)
        for (int s = 0; s < datapack::PinSlots; ++s)
            centreTaps = centreTaps || (o.Pins[std::size_t(s)] && c.Pins[std::size_t(s)] &&
                                        Functions[std::size_t(o.Pins[std::size_t(s)])].Electrode == "Heater centre tap" &&
                                        Functions[std::size_t(c.Pins[std::size_t(s)])].Electrode == "Heater centre tap");
    const auto heater = CompareHeaters(o, c, centreTaps, f);
    CompareFigures(o, c, f);

    if (!pinsKnown)
        fit.DataGrade = TFitGrade::CannotJudge;
    else if (!pinsFit)
        fit.DataGrade = TFitGrade::OtherPinout;
    else if (heater == THeaterVerdict::Unknown)
        fit.DataGrade = TFitGrade::CannotJudge;
    else if (heater == THeaterVerdict::Other)
        fit.DataGrade = TFitGrade::OtherHeater;
    else if (f.Differences > 0)
        fit.DataGrade = TFitGrade::DifferentRatings;
    else if (f.Compared == 0) {
        fit.DataGrade = TFitGrade::CannotJudge;
        f.Reasons.push_back("same pins and heater; the data has no figures to compare the electrodes");
    } else if (f.AllSame && (f.GainSame || (!o.Grid && !c.Grid)) && fit.Pins.empty() && !fit.SectionsSwapped &&
               heater == THeaterVerdict::Exact) {
        // The gain makes the type: the heater and the limits alone do not
        // (a tube without a grid has no gain to compare).
        fit.DataGrade = TFitGrade::Identical;
        f.Reasons.push_back("every pin, the heater and " + std::to_string(f.Compared) +
                            (f.Compared == 1 ? " figure" : " figures") + " the same" +
                            (f.GainCompared ? ", the gain among them" : ""));
    } else {
        fit.DataGrade = TFitGrade::Close;
        std::string reason = "the heater and " + std::to_string(f.Compared) + (f.Compared == 1 ? " figure" : " figures") +
                             " within " + std::to_string(int(std::lround(FitTolerance * 100))) + " %";
        if (!f.GainCompared && (o.Grid || c.Grid))
            reason += "; the data has no gain figures of both to compare";
        f.Reasons.push_back(std::move(reason));
    }

    // A written pair is knowledge the figures may lack: identical lifts the
    // grade, other ratings caps it.
    fit.Grade = written == 0 ? TFitGrade::Identical : fit.DataGrade;
    if (written == 1 && fit.Grade < TFitGrade::DifferentRatings)
        fit.Grade = TFitGrade::DifferentRatings;
    if (written >= 0) {
        fit.Written = CategoryText(std::uint8_t(written));
        fit.Reasons.push_back("written: " + fit.Written);
        // Every kind but "Different pinout" claims the same socket.
        const bool claimsPins = written != 2;
        const char* contradiction = nullptr;
        if (claimsPins && fit.DataGrade == TFitGrade::OtherPinout)
            contradiction = "but the pinouts differ: the written pair and the data disagree";
        else if (!claimsPins && pinsKnown && fit.DataGrade != TFitGrade::OtherPinout)
            contradiction = "but the pinouts agree: the written pair and the data disagree";
        else if (written == 0 && fit.DataGrade == TFitGrade::OtherHeater)
            contradiction = "but the heaters differ: the written pair and the data disagree";
        fit.Contradicts = contradiction != nullptr;
        if (contradiction)
            fit.Reasons.push_back(contradiction);
        if (fit.Grade != fit.DataGrade)
            fit.Reasons.push_back(std::string("the data says: ") + FitGradeText(fit.DataGrade));
    }
    fit.Reasons.insert(fit.Reasons.end(), f.PinReasons.begin(), f.PinReasons.end());
    fit.Reasons.insert(fit.Reasons.end(), f.Reasons.begin(), f.Reasons.end());
    differences = f.Differences + int(std::count_if(fit.Pins.begin(), fit.Pins.end(),
                                                    [](const TPinDifference& d) { return !d.Fits(); }));
    return fit;
}

namespace {

// How far c is from o's class of tube: the anode dissipation, and the
// anode current and transconductance of one tube's first operating point,
// each 0 within ClassFactor, 1 where a side lacks it, 2 beyond.
constexpr double ClassFactor = 1.6;

int ClassDistance(const TProfile& o, const TProfile& c)
{
    auto first = [](const TProfile& p, double TPoint::*figure) {
        for (const auto& point : p.Points)
            if (!point.Pair && point.*figure > 0)
                return point.*figure;
        return 0.0;
    };
    auto distance = [](double a, double b) {
        if (a <= 0 || b <= 0)
            return 1;
        return std::max(a, b) <= ClassFactor * std::min(a, b) ? 0 : 2;
    };
    return distance(o.PaMax, c.PaMax) + distance(first(o, &TPoint::Ia), first(c, &TPoint::Ia)) +
           distance(first(o, &TPoint::S), first(c, &TPoint::S));
}

const THeater* FirstHeater(const TProfile& p)
{
    return p.Heaters.empty() ? nullptr : &p.Heaters.front();
}

bool SameHeater(const TProfile& o, const TProfile& c)
{
    const THeater *ho = FirstHeater(o), *hc = FirstHeater(c);
    return ho && hc && Near(ho->Volts, hc->Volts, HeaterVoltsTolerance) && Near(ho->Amps, hc->Amps, SameTolerance);
}

bool HeaterCurrentsDiffer(const TProfile& o, const TProfile& c)
{
    const THeater *ho = FirstHeater(o), *hc = FirstHeater(c);
    return ho && hc && ho->Amps > 0 && hc->Amps > 0 && Near(ho->Volts, hc->Volts, HeaterRangeTolerance) &&
           !Near(ho->Amps, hc->Amps, SameTolerance);
}

} // namespace

TFitFinder::TFitFinder(const datapack::TDatabase& db) : D(std::make_unique<TData>(db)) {}

TFitFinder::~TFitFinder() = default;

void TFitFinder::BuildIndex()
{
    D->Build();
}

TFitList TFitFinder::Find(const std::string& designator)
{
    std::int32_t row = -1;
    try {
        row = D->Core.FindDesignator(designator);
    } catch (const datapack::EPackError&) {
        throw std::runtime_error("the database has no tube \"" + designator + "\"");
    }
    D->Build();
    const TProfile& o = D->Profiles[std::size_t(row)];

    TFitList list;
    list.Designator = designator;
    list.Heater = HeaterText(o.Heaters);
    if (o.Basing >= 0) {
        list.BasingName = D->Db.Basings().Name(o.Basing);
        list.BaseName = D->Db.Basings().BaseTypes[std::size_t(o.Base)];
    }

    // The written pairs of the designator: the other key and the kind (the
    // lowest kind where a pair is written twice).
    std::map<std::int32_t, int> written;
    const auto& all = D->Written;
    for (auto at = std::lower_bound(all.begin(), all.end(), std::tuple{o.Key, std::int32_t(-1), std::uint8_t(0)});
         at != all.end() && std::get<0>(*at) == o.Key; ++at) {
        auto [it, added] = written.emplace(std::get<1>(*at), std::get<2>(*at));
        if (!added)
            it->second = std::min(it->second, int(std::get<2>(*at)));
    }

    struct TRanked {
        TFit Fit;
        int Differences;
        int Distance; // ClassDistance
        bool OtherHeater;
    };
    std::vector<TRanked> ranked;
    std::vector<std::int32_t> done;
    auto consider = [&](std::int32_t r) {
        const TProfile& c = D->Profiles[std::size_t(r)];
        if (c.Key == o.Key)
            return;
        const auto w = written.find(c.Key);
        const int kind = w == written.end() ? -1 : w->second;
        if (kind < 0 && !D->PinsFit(o, c))
            return;
        int differences = 0;
        TFit fit = D->Judge(o, c, kind, differences);
        // A pair written as another pinout that the data agrees with is
        // not in the socket's list; any other written pair is.
        const bool pinsDiffer = fit.DataGrade == TFitGrade::OtherPinout || o.Basing < 0 || c.Basing < 0;
        if (kind < 0 ? fit.DataGrade == TFitGrade::OtherPinout : kind == 2 && pinsDiffer)
            return;
        ranked.push_back({std::move(fit), differences, ClassDistance(o, c), !SameHeater(o, c)});
        list.SeriesNote = list.SeriesNote || (!o.Series && !c.Series && HeaterCurrentsDiffer(o, c));
    };
    if (o.Basing >= 0)
        for (const auto r : D->RowsByBase[std::size_t(o.Base)]) {
            consider(r);
            if (written.count(D->Profiles[std::size_t(r)].Key))
                done.push_back(D->Profiles[std::size_t(r)].Key);
        }
    for (const auto& [key, kind] : written) {
        const std::int32_t r = D->RowOfKey(key);
        if (r >= 0 && std::find(done.begin(), done.end(), key) == done.end())
            consider(r);
    }
    std::sort(ranked.begin(), ranked.end(), [](const TRanked& x, const TRanked& y) {
        if (x.Fit.Grade != y.Fit.Grade)
            return x.Fit.Grade < y.Fit.Grade;
        if (x.Fit.DataGrade != y.Fit.DataGrade)
            return x.Fit.DataGrade < y.Fit.DataGrade;
        if (x.Distance != y.Distance)
            return x.Distance < y.Distance;
        if (x.OtherHeater != y.OtherHeater)
            return y.OtherHeater;
        if (x.Differences != y.Differences)
            return x.Differences < y.Differences;
        return CompareCaptions(x.Fit.Designator, y.Fit.Designator) < 0;
    });
    for (auto& r : ranked)
        list.Candidates.push_back(std::move(r.Fit));
    return list;
}

} // namespace tubeview
