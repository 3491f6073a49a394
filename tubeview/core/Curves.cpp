// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/Curves.h"

#include "datapack/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace tubeview {

namespace {

constexpr double Pi = 3.14159265358979323846;

// ln(1 + e^x) without overflow for large x.
double SoftPlus(double x)
{
    return x > 30 ? x : std::log1p(std::exp(x));
}

// The shortest text that reads back as the same double (70.4, not
// 70.40000000000001): what the SPICE export writes, so that SPICE computes
// with the values computed with here. With digits, rounded to that many.
std::string Number(double v, int digits = 0)
{
    char buffer[40];
    if (digits > 0) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        return buffer;
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The first value of a heading in the rows of a designator's key, or 0.
template <typename TTable>
double FirstValue(const datapack::TDatabase& db, const TTable& table, std::int32_t key, const char* heading)
{
    const int column = table.HeadingIndex(heading);
    if (column < 0)
        return 0;
    for (const auto& row : table.Rows)
        if (row[0] == key) {
            const std::int32_t cell = row[std::size_t(column) + 1];
            if (cell != 0) {
                const double v = datapack::ParseValue(db.DataStrings.ExpandString(cell));
                if (v != 0)
                    return v;
            }
        }
    return 0;
}

std::int32_t KeyOf(const datapack::TDatabase& db, const std::string& designator)
{
    if (!db.Tables)
        return -1;
    std::int32_t row = -1;
    try {
        row = db.Designators().FindDesignator(designator);
    } catch (const std::exception&) {
        return -1; // not in the pack
    }
    if (row < 0 || row >= db.Designators().Count)
        return -1;
    return db.Designators().Items[std::size_t(row)].DesString;
}

// The largest x in [lo, hi] for which f(x) holds, f true at lo and
// turning false once: bisection to a relative 1e-12.
double Bisect(double lo, double hi, const std::function<bool(double)>& holds)
{
    for (int i = 0; i < 200 && hi - lo > 1e-12 * std::max(1.0, std::abs(hi)); ++i) {
        const double mid = (lo + hi) / 2;
        (holds(mid) ? lo : hi) = mid;
    }
    return lo;
}

double Vg2Of(const TTubeModel& model, const TStageSetup& setup, const TCurveLimits& limits)
{
    if (!model.Pentode)
        return 0;
    return setup.Vg2 > 0 ? setup.Vg2 : limits.Vg2;
}

// A round number at or above x: 1, 2, 2.5 or 5 times a power of ten.
double RoundUp(double x)
{
    if (!(x > 0))
        return 1;
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= x * (1 - 1e-12))
            return m * p;
    return 10 * p;
}

// The anode current on a load line Va = v0 - Ia R at grid voltage vg1.
double CurrentOnLine(const TTubeModel& model, double v0, double rOhm, double vg1, double vg2)
{
    const double iMax = v0 / rOhm * 1000; // mA where the line meets Va = 0
    if (iMax <= 0)
        return 0;
    return Bisect(0, iMax, [&](double ia) { return PlateCurrentMa(model, v0 - ia * rOhm / 1000, vg1, vg2) >= ia; });
}

// Push-pull: the excursion d of the first tube's anode below the quiescent
// va at a drive v, where the two tubes' current difference meets the
// composite load line (Raa / 4).
double PushPullExcursion(const TTubeModel& model, double va, double vg1, double vg2, double raa, double v)
{
    return Bisect(0, va, [&](double d) {
        return PlateCurrentMa(model, va - d, vg1 + v, vg2) - PlateCurrentMa(model, va + d, vg1 - v, vg2) >=
               4 * d / raa * 1000;
    });
}

// The figures of a stage at a quiescent point (va, ia, vg1).
TOperatingPoint Figures(const TTubeModel& model, const TStageSetup& setup, const TCurveLimits& limits, double va,
                        double ia, double vg1)
{
    TOperatingPoint p;
    p.Found = true;
    p.Va = va;
    p.IaMa = ia;
    p.Vg1 = vg1;
    p.Approximate = model.Approximate();
    const double vg2 = Vg2Of(model, setup, limits);
    p.Vg2 = vg2;
    p.PaW = va * ia / 1000;
    p.PaPercent = limits.PaMax > 0 ? p.PaW / limits.PaMax * 100 : 0;

    const bool pushPull = setup.Kind == TLoadKind::PushPull;
    // The load one tube sees around its quiescent point: in push-pull both
    // tubes share the plate-to-plate impedance, so each sees half of it.
    const double rl = pushPull ? setup.LoadOhm / 2 : setup.LoadOhm;
    const double ra = PlateResistance(model, va, vg1, vg2);
    const double gm = Transconductance(model, va, vg1, vg2);
    const double mu = std::isfinite(ra) ? gm * ra / 1000 : 0;
    if (std::isfinite(ra) && ra > 0) {
        p.Gain = mu * rl / (ra + rl);
        // A pair's shared cathode resistor carries no signal: the two
        // tubes' currents change in opposite directions.
        const double rk = setup.Bias == TBiasKind::Cathode && !pushPull ? setup.RkOhm : 0;
        p.GainUnbypassed = mu * rl / (ra + rl + (mu + 1) * rk);
    } else {
        // Beyond cut-off nothing is amplified.
        p.Gain = p.GainUnbypassed = 0;
    }

    // The drive from the quiescent grid voltage: grid current starts at
    // Vg1 = 0, cut-off where the current falls to 1 % of the quiescent one.
    const double toGridCurrent = std::max(0.0, -vg1);
    const double cutoffCurrent = std::max(0.01 * ia, 1e-6);
    if (!pushPull) {
        const double v0 = va + ia * setup.LoadOhm / 1000; // the line meets Ia = 0 here
        auto at = [&](double v) { return CurrentOnLine(model, v0, setup.LoadOhm, vg1 + v, vg2); };
        const double maxDown = std::max(0.0, -vg1) + 1000;
        const double toCutoff = at(-maxDown) > cutoffCurrent
                                    ? maxDown
                                    : Bisect(0, maxDown, [&](double v) { return at(-v) > cutoffCurrent; });
        const double v = std::min(toGridCurrent, toCutoff);
        const double iPlus = at(v), iMinus = at(-v);
        const double vLow = v0 - iPlus * setup.LoadOhm / 1000, vHigh = v0 - iMinus * setup.LoadOhm / 1000;
        p.SwingV = (vHigh - vLow) / 2;
        p.PoutW = (vHigh - vLow) * (iPlus - iMinus) / 1000 / 8;
        p.Thd2Pct = iPlus > iMinus ? std::abs((iPlus + iMinus - 2 * ia) / (2 * (iPlus - iMinus))) * 100 : 0;
    } else {
        const double raa = setup.LoadOhm;
        double v = toGridCurrent;
        if (!setup.ClassAB) {
            // Class A: neither tube may cut off. A model's current fades
            // out slowly towards cut-off, so the other tube counts as cut
            // off once it carries less than a tenth of its quiescent current.
            auto bothConduct = [&](double drive) {
                const double d = PushPullExcursion(model, va, vg1, vg2, raa, drive);
                return PlateCurrentMa(model, va + d, vg1 - drive, vg2) > 0.1 * ia;
            };
            if (!bothConduct(v))
                v = Bisect(0, v, bothConduct);
        }
        const double d = PushPullExcursion(model, va, vg1, vg2, raa, v);
        p.SwingV = d;
        const double peak = 4 * d / raa; // A: the composite current
        p.PoutW = peak * peak * raa / 8;
        // The halves' even harmonics cancel in the transformer.
        p.Thd2Pct = 0;
    }
    return p;
}

} // namespace

std::vector<const TTubeModel*> ModelsOf(const datapack::TDatabase& db, const std::string& designator)
{
    // No borrowing from an identical type here: the data file carries
    // such copies itself, each with its origin saying whose it is.
    std::vector<const TTubeModel*> out;
    const std::string lower = datapack::LowerAscii(designator);
    for (const auto& m : db.Extension.Models)
        if (datapack::LowerAscii(m.Designator) == lower)
            out.push_back(&m);
    std::stable_sort(out.begin(), out.end(),
                     [](const TTubeModel* a, const TTubeModel* b) { return a->Section.empty() && !b->Section.empty(); });
    return out;
}

double PlateCurrentMa(const TTubeModel& m, double va, double vg1, double vg2)
{
    if (!(va > 0))
        return 0;
    double ia = 0; // A
    switch (m.Family) {
    case datapack::TModelFamily::KorenTriode: {
        const double e1 = va / m.Kp * SoftPlus(m.Kp * (1 / m.Mu + (vg1 + m.Vct) / std::sqrt(m.Kvb + va * va)));
        ia = e1 > 0 ? 2 * std::pow(e1, m.Ex) / m.Kg1 : 0;
        break;
    }
    case datapack::TModelFamily::KorenPentode: {
        if (!(vg2 > 0))
            return 0;
        const double e1 = vg2 / m.Kp * SoftPlus(m.Kp * (1 / m.Mu + vg1 / vg2));
        ia = e1 > 0 ? 2 * std::pow(e1, m.Ex) / m.Kg1 * std::atan(va / m.Kvb) : 0;
        break;
    }
    case datapack::TModelFamily::Power32: {
        const double vx = m.Pentode ? vg2 * (2 / Pi) * std::atan(va / m.Kvb) : va;
        const double base = vg1 + vx / m.Mu;
        ia = base > 0 ? m.K * std::pow(base, 1.5) : 0;
        break;
    }
    }
    return std::isfinite(ia) && ia > 0 ? ia * 1000 : 0;
}

double Transconductance(const TTubeModel& model, double va, double vg1, double vg2)
{
    const double h = 1e-3;
    return (PlateCurrentMa(model, va, vg1 + h, vg2) - PlateCurrentMa(model, va, vg1 - h, vg2)) / (2 * h);
}

double PlateResistance(const TTubeModel& model, double va, double vg1, double vg2)
{
    const double h = std::max(1e-3, va * 1e-5);
    const double dia = PlateCurrentMa(model, va + h, vg1, vg2) - PlateCurrentMa(model, std::max(0.0, va - h), vg1, vg2);
    const double dva = va + h - std::max(0.0, va - h);
    if (!(dia > 0))
        return std::numeric_limits<double>::infinity();
    return dva / dia * 1000;
}

TCurveLimits LimitsOf(const datapack::TDatabase& db, const std::string& designator, const TTubeModel& model)
{
    TCurveLimits limits;
    // The type's own figures first; where it lacks one, those of the type
    // whose model it borrows (an identical type).
    std::vector<std::int32_t> keys;
    for (const std::string* name : {&designator, &model.Designator})
        if (const std::int32_t key = KeyOf(db, *name); key >= 0)
            keys.push_back(key);
    auto first = [&](const auto& table, const char* heading) {
        for (std::int32_t key : keys)
            if (const double v = FirstValue(db, table, key, heading); v != 0)
                return v;
        return 0.0;
    };
    if (keys.empty())
        return limits;
    limits.VaMax = first(db.Ratings(), "VaMax");
    limits.PaMax = first(db.Ratings(), "PaMax");
    if (model.Pentode) {
        limits.Vg2 = first(db.ShortData(), "Vg2");
        if (limits.Vg2 <= 0)
            limits.Vg2 = first(db.ShortData(), "Va");
        if (limits.Vg2 <= 0)
            limits.Vg2 = 250; // a common screen voltage, where the data has none
    }
    return limits;
}

std::vector<TPublishedPoint> PublishedPoints(const datapack::TDatabase& db, const std::string& designator,
                                             const TTubeModel& model)
{
    std::vector<TPublishedPoint> out;
    const std::int32_t key = KeyOf(db, designator);
    if (key < 0)
        return out;
    const auto& shorts = db.ShortData();
    const int va = shorts.HeadingIndex("Va"), vg1 = shorts.HeadingIndex("Vg1"), vg2 = shorts.HeadingIndex("Vg2"),
              ia = shorts.HeadingIndex("Ia"), rk = shorts.HeadingIndex("Rk");
    auto value = [&](const auto& row, int column) {
        if (column < 0 || row[std::size_t(column) + 1] == 0)
            return 0.0;
        return datapack::ParseValue(db.DataStrings.ExpandString(row[std::size_t(column) + 1]));
    };
    for (const auto& row : shorts.Rows) {
        if (row[0] != key)
            continue;
        TPublishedPoint p;
        p.Va = value(row, va);
        p.IaMa = value(row, ia);
        p.Vg1 = value(row, vg1);
        p.Vg2 = value(row, vg2);
        if (p.Vg1 == 0 && value(row, rk) > 0)
            p.Vg1 = -p.IaMa * value(row, rk) / 1000; // the cathode resistor's drop
        if (!(p.Va > 0) || !(p.IaMa > 0))
            continue;
        if (model.Pentode && !(p.Vg2 > 0))
            p.Vg2 = p.Va;
        p.What = "data sheet";
        p.ModelIaMa = PlateCurrentMa(model, p.Va, p.Vg1, p.Vg2);
        p.ErrorPct = (p.ModelIaMa - p.IaMa) / p.IaMa * 100;
        const long rounded = std::lround(std::abs(p.ErrorPct));
        const std::string where = " at " + Number(p.Va, 6) + " V, " + Number(p.Vg1, 6) + " V";
        p.Text = rounded == 0 ? "model within 0.5 % of the " + p.What + where
                              : "model " + std::to_string(rounded) + " % " + (p.ErrorPct >= 0 ? "above" : "below") +
                                    " the " + p.What + where;
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<double> GridSteps(const TTubeModel& model, double vaEnd, double vg2, int count)
{
    std::vector<double> steps{0};
    if (count < 2 || !(vaEnd > 0))
        return steps;
    const double top = PlateCurrentMa(model, vaEnd, 0, vg2);
    if (!(top > 0))
        return steps;
    // Cut-off at the plot's right edge: the current 1 % of that at Vg1 = 0.
    double reach = 1;
    while (reach < 1e4 && PlateCurrentMa(model, vaEnd, -reach, vg2) > 0.01 * top)
        reach *= 2;
    const double cutoff = Bisect(0, reach, [&](double v) { return PlateCurrentMa(model, vaEnd, -v, vg2) > 0.01 * top; });
    // The finest round step that reaches cut-off within count curves.
    double step = RoundUp(cutoff / count);
    while (std::floor(cutoff / step * (1 + 1e-9)) > count - 1)
        step = RoundUp(step * 1.0001);
    for (int i = 1; i < count && i * step <= cutoff * (1 + 1e-9); ++i)
        steps.push_back(-i * step);
    return steps;
}

TCurveFamily CurveFamily(const TTubeModel& model, double vaEnd, double vg2, int count, int points)
{
    TCurveFamily family;
    family.Vg2 = model.Pentode ? vg2 : 0;
    family.VaEnd = vaEnd;
    points = std::max(points, 2);
    double top = 0;
    for (double vg1 : GridSteps(model, vaEnd, family.Vg2, count)) {
        TCurve curve;
        curve.Vg1 = vg1;
        curve.Va.resize(std::size_t(points));
        curve.IaMa.resize(std::size_t(points));
        for (int i = 0; i < points; ++i) {
            const double va = vaEnd * i / (points - 1);
            curve.Va[std::size_t(i)] = va;
            curve.IaMa[std::size_t(i)] = PlateCurrentMa(model, va, vg1, family.Vg2);
            top = std::max(top, curve.IaMa[std::size_t(i)]);
        }
        family.Curves.push_back(std::move(curve));
    }
    family.IaEnd = RoundUp(top * 1.05);
    return family;
}

std::string ModelQualityText(const TTubeModel& model)
{
    // The data's origin already names the family and where the parameters
    // come from ("Koren triode parameters published in ..."); the words
    // below only stand in for an origin the pack does not give.
    std::string text = model.OriginText;
    if (!text.empty()) {
        text[0] = datapack::UpperAscii(text[0]);
    } else {
        switch (model.Family) {
        case datapack::TModelFamily::KorenTriode:
            text = "Koren triode";
            break;
        case datapack::TModelFamily::KorenPentode:
            text = "Koren pentode";
            break;
        case datapack::TModelFamily::Power32:
            text = model.Pentode ? "3/2-power pentode" : "3/2-power triode";
            break;
        }
        switch (model.Origin) {
        case datapack::TModelOrigin::Published:
            text += ", published parameters";
            break;
        case datapack::TModelOrigin::Fit:
            text += ", fitted to the published points";
            break;
        case datapack::TModelOrigin::OnePoint:
            text += ", through one published point";
            break;
        }
    }
    // The points may be the data sheet's, a handbook's or the tester's.
    const std::string points = model.Points == 1 ? "point" : "points";
    if (model.WorstErrorPct < 0)
        text += "; no published point to check it against";
    else if (model.Approximate())
        text += "; misses its published " + points + " by up to " +
                std::to_string(std::lround(model.WorstErrorPct)) + " %: approximate";
    else
        text += "; within " + std::to_string(std::lround(std::ceil(model.WorstErrorPct))) + " % of its published " +
                points;
    return text;
}

TOperatingPoint SolveOperatingPoint(const TTubeModel& model, const TStageSetup& setup, const TCurveLimits& limits)
{
    TOperatingPoint fail;
    fail.Approximate = model.Approximate();
    auto problem = [&](const std::string& text) {
        fail.Problem = text;
        return fail;
    };
    if (!(setup.BPlus > 0))
        return problem("The supply must be above 0 V");
    if (!(setup.LoadOhm > 0))
        return problem("The load must be above 0 ohms");
    if (setup.Bias == TBiasKind::Cathode && !(setup.RkOhm > 0))
        return problem("The cathode resistor must be above 0 ohms");
    if (setup.Bias == TBiasKind::Fixed && setup.FixedVg1 > 0)
        return problem("A fixed bias above 0 V draws grid current");
    const double vg2 = Vg2Of(model, setup, limits);
    if (model.Pentode && !(vg2 > 0))
        return problem("The screen voltage must be above 0 V");

    // Resistive: the line from (B+, 0); transformer and push-pull: the
    // anode sits at B+ (the winding's resistance neglected).
    const bool resistive = setup.Kind == TLoadKind::Resistive;
    // Push-pull: the pair shares the cathode resistor, so it carries twice
    // one tube's current.
    const double rk = setup.Kind == TLoadKind::PushPull ? 2 * setup.RkOhm : setup.RkOhm;
    auto vaAt = [&](double ia) { return resistive ? setup.BPlus - ia * setup.LoadOhm / 1000 : setup.BPlus; };
    auto vg1At = [&](double ia) { return setup.Bias == TBiasKind::Cathode ? -ia * rk / 1000 : setup.FixedVg1; };
    const double iMax = resistive ? setup.BPlus / setup.LoadOhm * 1000 : PlateCurrentMa(model, setup.BPlus, vg1At(0), vg2);
    // Below a nanoampere the tube is as good as cut off.
    if (!(iMax > 1e-6) || !(PlateCurrentMa(model, vaAt(0), vg1At(0), vg2) > 1e-6))
        return problem(setup.Bias == TBiasKind::Fixed
                           ? "At Vg1 = " + Number(setup.FixedVg1, 6) + " V the tube is cut off"
                           : "At this supply the tube draws no current");
    // The current meets itself: the tube's current at the point it sets.
    const double ia = Bisect(0, iMax, [&](double i) { return PlateCurrentMa(model, vaAt(i), vg1At(i), vg2) >= i; });
    if (!(ia > 1e-6))
        return problem("The bias line misses the curves");
    return Figures(model, setup, limits, vaAt(ia), ia, vg1At(ia));
}

TOperatingPoint EvaluateAt(const TTubeModel& model, const TStageSetup& setup, const TCurveLimits& limits, double va,
                           double vg1)
{
    const double ia = PlateCurrentMa(model, va, vg1, Vg2Of(model, setup, limits));
    if (!(ia > 0) || !(setup.LoadOhm > 0)) {
        TOperatingPoint p;
        p.Approximate = model.Approximate();
        p.Problem = !(setup.LoadOhm > 0) ? "The load must be above 0 ohms" : "At this point the tube is cut off";
        return p;
    }
    return Figures(model, setup, limits, va, ia, vg1);
}

std::vector<TLine> LoadLines(const TTubeModel& model, const TStageSetup& setup, const TOperatingPoint& point,
                             double vaEnd, double iaEnd)
{
    std::vector<TLine> lines;
    if (!point.Found || !(setup.LoadOhm > 0))
        return lines;
    // A straight line from (v0, 0) with slope -1/r, clipped to the plot.
    auto straight = [&](double v0, double r) {
        TLine line;
        const double start = std::min(v0, vaEnd);
        const double end = std::max(0.0, v0 - iaEnd * r / 1000);
        for (double va : {start, end}) {
            line.Va.push_back(va);
            line.IaMa.push_back((v0 - va) / r * 1000);
        }
        return line;
    };
    if (setup.Kind != TLoadKind::PushPull) {
        lines.push_back(straight(point.Va + point.IaMa * setup.LoadOhm / 1000, setup.LoadOhm));
        return lines;
    }
    // Push-pull: the line one tube follows while the other is cut off
    // (Raa / 4 from the quiescent anode voltage), then the path it follows
    // with both conducting, from the composite characteristic.
    lines.push_back(straight(point.Va, setup.LoadOhm / 4));
    const double vg2 = point.Vg2;
    TLine path;
    const double reach = std::max(1.0, -point.Vg1) * 2;
    const int steps = 60;
    for (int i = -steps; i <= steps; ++i) {
        const double v = reach * i / steps;
        const double d = v >= 0 ? PushPullExcursion(model, point.Va, point.Vg1, vg2, setup.LoadOhm, v)
                                : -PushPullExcursion(model, point.Va, point.Vg1, vg2, setup.LoadOhm, -v);
        const double va = point.Va - d;
        const double ia = PlateCurrentMa(model, va, point.Vg1 + v, vg2);
        if (va < 0 || va > vaEnd || ia > iaEnd)
            continue;
        path.Va.push_back(va);
        path.IaMa.push_back(ia);
    }
    lines.push_back(std::move(path));
    return lines;
}

TLine BiasLine(const TTubeModel& model, const TStageSetup& setup, double vaEnd)
{
    TLine line;
    if (setup.Bias != TBiasKind::Cathode || !(setup.RkOhm > 0) || !(vaEnd > 0))
        return line;
    const double rk = setup.Kind == TLoadKind::PushPull ? 2 * setup.RkOhm : setup.RkOhm;
    const double vg2 = model.Pentode ? setup.Vg2 : 0;
    const double top = PlateCurrentMa(model, vaEnd, 0, vg2);
    const int steps = 100;
    // Each grid voltage's current on the resistor, and where its curve
    // carries that current.
    for (int i = 1; i <= steps; ++i) {
        const double ia = top * i / steps;
        const double vg1 = -ia * rk / 1000;
        if (PlateCurrentMa(model, vaEnd, vg1, vg2) < ia)
            break;
        const double va = vaEnd - Bisect(0, vaEnd, [&](double x) { return PlateCurrentMa(model, vaEnd - x, vg1, vg2) >= ia; });
        line.Va.push_back(va);
        line.IaMa.push_back(ia);
    }
    return line;
}

std::string SpiceSubcircuit(const TTubeModel& m)
{
    std::string name;
    for (char c : m.Designator + (m.Section.empty() ? "" : "_" + m.Section))
        name += std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(static_cast<unsigned char>(c))) : '_';
    std::ostringstream out;
    out << "* " << m.Designator << (m.Section.empty() ? "" : " (" + m.Section + ")") << ": "
        << ModelQualityText(m) << "\n";
    const std::string va = "V(A,K)";
    const std::string ua = "uramp(V(A,K))"; // a reversed anode conducts nothing
    switch (m.Family) {
    case datapack::TModelFamily::KorenTriode:
        out << "* Koren triode: MU=" << Number(m.Mu) << " EX=" << Number(m.Ex) << " KG1=" << Number(m.Kg1)
            << " KP=" << Number(m.Kp) << " KVB=" << Number(m.Kvb) << " VCT=" << Number(m.Vct) << "\n"
            << ".SUBCKT " << name << " A G K\n"
            << "BE1 E1 0 V={" << ua << "/" << Number(m.Kp) << "*ln(1+exp(" << Number(m.Kp) << "*(1/" << Number(m.Mu)
            << "+(V(G,K)+" << Number(m.Vct) << ")/sqrt(" << Number(m.Kvb) << "+" << va << "*" << va << "))))}\n"
            << "RE1 E1 0 1G\n"
            << "BA A K I={2*pow(uramp(V(E1)), " << Number(m.Ex) << ")/" << Number(m.Kg1) << "}\n";
        break;
    case datapack::TModelFamily::KorenPentode:
        out << "* Koren pentode: MU=" << Number(m.Mu) << " EX=" << Number(m.Ex) << " KG1=" << Number(m.Kg1)
            << " KG2=" << Number(m.Kg2) << " KP=" << Number(m.Kp) << " KVB=" << Number(m.Kvb) << "\n"
            << ".SUBCKT " << name << " A G2 G1 K\n"
            << "BE1 E1 0 V={uramp(V(G2,K))/" << Number(m.Kp) << "*ln(1+exp(" << Number(m.Kp) << "*(1/"
            << Number(m.Mu) << "+V(G1,K)/(uramp(V(G2,K))+1e-9))))}\n"
            << "RE1 E1 0 1G\n"
            << "BA A K I={2*pow(uramp(V(E1)), " << Number(m.Ex) << ")/" << Number(m.Kg1) << "*atan(" << ua << "/"
            << Number(m.Kvb) << ")}\n";
        if (m.Kg2 > 0)
            out << "BG2 G2 K I={pow(uramp(V(G2,K)/" << Number(m.Mu) << "+V(G1,K)), " << Number(m.Ex) << ")/"
                << Number(m.Kg2) << "}\n";
        break;
    case datapack::TModelFamily::Power32:
        if (m.Pentode)
            out << "* 3/2-power pentode: Ia = K (Vg1 + Vg2 (2/pi) atan(Va/KVB) / MU)^1.5, K=" << Number(m.K)
                << " MU=" << Number(m.Mu) << " KVB=" << Number(m.Kvb) << "\n"
                << ".SUBCKT " << name << " A G2 G1 K\n"
                << "BA A K I={" << Number(m.K) << "*pow(uramp(V(G1,K)+V(G2,K)*" << Number(2 / Pi) << "*atan(" << ua
                << "/" << Number(m.Kvb) << ")/" << Number(m.Mu) << "), 1.5)}\n";
        else
            out << "* 3/2-power triode: Ia = K (Vg1 + Va / MU)^1.5, K=" << Number(m.K) << " MU=" << Number(m.Mu)
                << "\n"
                << ".SUBCKT " << name << " A G K\n"
                << "BA A K I={" << Number(m.K) << "*pow(uramp(V(G,K)+" << ua << "/" << Number(m.Mu)
                << "), 1.5)*(" << va << ">0)}\n";
        break;
    }
    out << ".ENDS " << name << "\n";
    return out.str();
}

std::string CurvesCsv(const TCurveFamily& family)
{
    std::string out = "va,vg1,ia_ma\n";
    for (const auto& curve : family.Curves)
        for (std::size_t i = 0; i < curve.Va.size(); ++i)
            out += Number(curve.Va[i], 10) + "," + Number(curve.Vg1, 10) + "," + Number(curve.IaMa[i], 10) + "\n";
    return out;
}

} // namespace tubeview
