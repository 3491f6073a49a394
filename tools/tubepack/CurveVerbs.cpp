// SPDX-License-Identifier: GPL-3.0-or-later
// curves and loadline: a tube's plate curves and a stage's operating point
// from the model the pack carries, computed by the same core the "Curves
// and load line" window draws.
#include "Verbs.h"

#include "tubeview/core/Curves.h"
#include "tubeview/core/TubedataCore.h"

#include "datapack/TextHelpers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace tubepack {

using nlohmann::json;

namespace {

// A number as typed: "abc", "" or "1e9x" never pass as 0.
double ParseVolts(const std::string& option, const std::string& text)
{
    // The text must hold one whole value, so "", "abc" or "1e9x" become usage errors instead of a
    // silent 0.
    if (!datapack::IsWholeValue(text))
        throw EUsage(option + ": \"" + text + "\" is not a number");
    return datapack::ParseValue(text);
}

// A resistance as typed: "100000", "100k", "1.5k" or "2.2M".
double ParseOhms(const std::string& option, const std::string& text)
{
    // A trailing k or K multiplies by 1e3 and M by 1e6: "1.5k" gives 1500 and "2.2M" gives
    // 2,200,000. A lowercase m is not a suffix, and a bare "k" leaves an empty number, which is
    // refused.
    if (!text.empty() && (text.back() == 'k' || text.back() == 'K' || text.back() == 'M')) {
        const double unit = text.back() == 'M' ? 1e6 : 1e3;
        return ParseVolts(option, text.substr(0, text.size() - 1)) * unit;
    }
    return ParseVolts(option, text);
}

// --load and --rk take unit suffixes, and the other options take plain numbers. The negated test
// also refuses NaN, which fails every comparison.
double PositiveOption(const TParsedArgs& a, const std::string& option)
{
    const bool ohms = option == "--load" || option == "--rk";
    const double v = ohms ? ParseOhms(option, a.Value(option)) : ParseVolts(option, a.Value(option));
    if (!(v > 0))
        throw EUsage(option + " takes a number above 0");
    return v;
}

// Rounded for reading, as the window shows them.
double Round(double v, int digits = 4)
{
    if (v == 0 || !std::isfinite(v))
        return std::isfinite(v) ? 0 : v;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    return std::strtod(buffer, nullptr);
}

// The designator the pack resolved, the model chosen for it, and the limits that go with that
// model.
struct TModelChoice {
    std::string Designator;
    const tubeview::TTubeModel* Model = nullptr;
    tubeview::TCurveLimits Limits;
};

// The pack's type and its model (the whole tube's, else its first
// section's); a type without one fails.
TModelChoice ChooseModel(datapack::TDatabase& db, const std::string& pack, const std::string& typed)
{
    tubeview::TTubedataCore core(db);
    TModelChoice c;
    c.Designator = LookUpDesignator(core, typed, pack);
    const auto models = tubeview::ModelsOf(db, c.Designator);
    if (models.empty())
        throw std::runtime_error(c.Designator + " has no model for its plate curves in " + pack);
    c.Model = models.front();
    c.Limits = tubeview::LimitsOf(db, c.Designator, *c.Model);
    return c;
}

// Stable text keys for the JSON output; a value outside the listed cases gives "".
std::string FamilyKey(datapack::TModelFamily f)
{
    switch (f) {
    case datapack::TModelFamily::KorenTriode:
        return "koren-triode";
    case datapack::TModelFamily::KorenPentode:
        return "koren-pentode";
    case datapack::TModelFamily::Power32:
        return "power32";
    }
    return "";
}

std::string OriginKey(datapack::TModelOrigin o)
{
    switch (o) {
    case datapack::TModelOrigin::Published:
        return "published";
    case datapack::TModelOrigin::Fit:
        return "fit";
    case datapack::TModelOrigin::OnePoint:
        return "one-point";
    }
    return "";
}

// Parameters equal to 0 are left out, so each family shows only the parameters it uses. A negative
// WorstErrorPct means no error is known and prints as null.
json ModelJson(const tubeview::TTubeModel& m)
{
    json params = json::object();
    const std::pair<const char*, double> all[] = {{"mu", m.Mu},   {"ex", m.Ex},   {"kg1", m.Kg1}, {"kg2", m.Kg2},
                                                  {"kp", m.Kp},   {"kvb", m.Kvb}, {"vct", m.Vct}, {"k", m.K}};
    for (const auto& [name, value] : all)
        if (value != 0)
            params[name] = value;
    return {{"family", FamilyKey(m.Family)},
            {"origin_kind", OriginKey(m.Origin)},
            {"section", m.Section},
            {"pentode", m.Pentode},
            {"parameters", params},
            {"worst_error_pct", m.WorstErrorPct < 0 ? json(nullptr) : json(m.WorstErrorPct)},
            {"approximate", m.Approximate()},
            {"origin", m.OriginText},
            {"quality", tubeview::ModelQualityText(m)}};
}

// The plot's right edge: the type's Va max, else twice its highest
// published anode voltage, else 500 V.
double PlotEnd(const datapack::TDatabase& db, const TModelChoice& c)
{
    if (c.Limits.VaMax > 0)
        return c.Limits.VaMax;
    double highest = 0;
    for (const auto& p : tubeview::PublishedPoints(db, c.Designator, *c.Model))
        highest = std::max(highest, p.Va);
    return highest > 0 ? 2 * highest : 500;
}

// Text inside an SVG element.
std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// A plain SVG of the family: axes, each curve, its Vg1 beside it.
std::string CurvesSvg(const std::string& title, const tubeview::TCurveFamily& f)
{
    const double w = 640, h = 480, left = 60, right = 20, top = 40, bottom = 50;
    auto x = [&](double va) { return left + va / f.VaEnd * (w - left - right); };
    auto y = [&](double ia) { return h - bottom - std::min(ia, f.IaEnd) / f.IaEnd * (h - top - bottom); };
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6g", v);
        return std::string(b);
    };
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w
      << " " << h << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << left << "\" y=\"24\" font-family=\"sans-serif\" font-size=\"14\">" << XmlText(title) << "</text>\n"
      << "<g stroke=\"black\" fill=\"none\"><path d=\"M" << num(left) << " " << num(top) << " V" << num(h - bottom)
      << " H" << num(w - right) << "\"/></g>\n"
      << "<g font-family=\"sans-serif\" font-size=\"11\">\n"
      << "<text x=\"" << num(w - right) << "\" y=\"" << num(h - bottom + 30) << "\" text-anchor=\"end\">Va "
      << num(f.VaEnd) << " V</text>\n"
      << "<text x=\"" << num(left - 6) << "\" y=\"" << num(top) << "\" text-anchor=\"end\">" << num(f.IaEnd)
      << " mA</text>\n"
      << "<text x=\"" << num(left - 6) << "\" y=\"" << num(h - bottom) << "\" text-anchor=\"end\">0</text>\n";
    // Each curve is one path that moves to its first point and draws lines through the rest. Its
    // Vg1 label sits 4 units up and to the left of its last point, anchored at its end.
    for (const auto& c : f.Curves) {
        s << "<path fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\" d=\"";
        for (std::size_t i = 0; i < c.Va.size(); ++i)
            s << (i == 0 ? "M" : " L") << num(x(c.Va[i])) << " " << num(y(c.IaMa[i]));
        s << "\"/>\n";
        if (!c.Va.empty())
            s << "<text x=\"" << num(x(c.Va.back()) - 4) << "\" y=\"" << num(y(c.IaMa.back()) - 4)
              << "\" text-anchor=\"end\">" << num(c.Vg1) << " V</text>\n";
    }
    s << "</g>\n</svg>\n";
    return s.str();
}

// "250:-2" or "250:-2:250": Va, Vg1 and, for a pentode, Vg2.
struct TAt {
    double Va = 0, Vg1 = 0;
    std::optional<double> Vg2;
};
// Splits on every colon: "250:-2" gives two parts and "250:-2:250" three. With no further colon,
// substr takes the rest of the text. An empty part, as in "250:", is refused by ParseVolts.
TAt ParseAt(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        throw EUsage("--at takes VA:VG1 or VA:VG1:VG2, not \"" + text + "\"");
    TAt at;
    at.Va = ParseVolts("--at", parts[0]);
    at.Vg1 = ParseVolts("--at", parts[1]);
    if (parts.size() == 3)
        at.Vg2 = ParseVolts("--at", parts[2]);
    return at;
}

// Every option is checked before the pack is opened, so usage errors come first. spice needs only
// the model; csv, svg and json share one computed curve family.
int Curves(const std::vector<std::string>& args, std::ostream& out, std::ostream&)
{
    const auto a = ParseArgs(args, {{"--vg2", 1}, {"--at", 1}, {"--format", 1}});
    a.Expect(2, "curves");
    const std::string format = ParseFormat(a, {"json", "csv", "svg", "spice"});
    const std::optional<TAt> at = a.Has("--at") ? std::optional(ParseAt(a.Value("--at"))) : std::nullopt;
    const std::optional<double> vg2Option =
        a.Has("--vg2") ? std::optional(PositiveOption(a, "--vg2")) : std::nullopt;
    datapack::TDatabase db;
    OpenPack(db, a.Positional[0]);
    const TModelChoice c = ChooseModel(db, a.Positional[0], a.Positional[1]);
    const auto& m = *c.Model;
    // A triode ignores --vg2 and uses 0. A pentode takes --vg2, else the screen voltage from its
    // limits.
    const double vg2 = m.Pentode ? vg2Option.value_or(c.Limits.Vg2) : 0;
    if (format == "spice") {
        out << tubeview::SpiceSubcircuit(m);
        return 0;
    }
    // The family runs from 0 V to PlotEnd, the same edge the window uses.
    const auto family = tubeview::CurveFamily(m, PlotEnd(db, c), vg2);
    if (format == "csv") {
        out << tubeview::CurvesCsv(family);
        return 0;
    }
    if (format == "svg") {
        out << CurvesSvg(c.Designator + ": " + (m.Pentode ? "Vg2 " + datapack::FormatGeneral(vg2) + " V" : "plate curves"),
                         family);
        return 0;
    }
    json curves = json::array();
    for (const auto& curve : family.Curves)
        curves.push_back({{"vg1", curve.Vg1}, {"va", curve.Va}, {"ia_ma", curve.IaMa}});
    json points = json::array();
    for (const auto& p : tubeview::PublishedPoints(db, c.Designator, m))
        points.push_back({{"va", p.Va},
                          {"vg1", p.Vg1},
                          {"vg2", p.Vg2},
                          {"ia_ma", p.IaMa},
                          {"model_ia_ma", Round(p.ModelIaMa)},
                          {"error_pct", Round(p.ErrorPct, 3)},
                          {"what", p.What},
                          {"text", p.Text}});
    json j = {{"designator", c.Designator},
              {"model", ModelJson(m)},
              {"va_max", c.Limits.VaMax},
              {"pa_max_w", c.Limits.PaMax},
              {"vg2", vg2},
              {"va_end", family.VaEnd},
              {"ia_end_ma", family.IaEnd},
              {"published_points", points},
              {"curves", curves}};
    // At the --at point, mu is gm in mA/V times ra in ohms divided by 1000: 1.6 × 62,500 / 1000 =
    // 100. A non-finite ra makes both ra_ohm and mu null.
    if (at) {
        // A pentode takes Vg2 from the third part of --at, else the curves' vg2. A triode uses 0
        // whatever was typed.
        const double atVg2 = m.Pentode ? at->Vg2.value_or(vg2) : 0;
        const double ra = tubeview::PlateResistance(m, at->Va, at->Vg1, atVg2);
        const double gm = tubeview::Transconductance(m, at->Va, at->Vg1, atVg2);
        j["at"] = {{"va", at->Va},
                   {"vg1", at->Vg1},
                   {"vg2", atVg2},
                   {"ia_ma", tubeview::PlateCurrentMa(m, at->Va, at->Vg1, atVg2)},
                   {"gm_ma_per_v", gm},
                   {"ra_ohm", std::isfinite(ra) ? json(ra) : json(nullptr)},
                   {"mu", std::isfinite(ra) ? json(gm * ra / 1000) : json(nullptr)}};
    }
    // The replace handler swaps invalid UTF-8 in any string for U+FFFD instead of letting dump
    // throw.
    out << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

std::string LoadKindKey(tubeview::TLoadKind k)
{
    switch (k) {
    case tubeview::TLoadKind::Resistive:
        return "resistive";
    case tubeview::TLoadKind::Transformer:
        return "transformer";
    case tubeview::TLoadKind::PushPull:
        return "push-pull";
    }
    return "";
}

// Checks every option rule before reading the pack: --bplus and --load are required, --rk and
// --bias exclude each other, as do --push-pull and --output-transformer, and --class needs
// --push-pull.
int LoadLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto a = ParseArgs(args, {{"--bplus", 1},
                                    {"--load", 1},
                                    {"--rk", 1},
                                    {"--bias", 1},
                                    {"--push-pull", 0},
                                    {"--output-transformer", 0},
                                    {"--class", 1},
                                    {"--vg2", 1},
                                    {"--format", 1}});
    a.Expect(2, "loadline");
    const std::string format = ParseFormat(a, {"json", "text"});
    if (!a.Has("--bplus") || !a.Has("--load"))
        throw EUsage("loadline needs --bplus and --load");
    if (a.Has("--rk") && a.Has("--bias"))
        throw EUsage("--rk and --bias exclude each other");
    if (a.Has("--push-pull") && a.Has("--output-transformer"))
        throw EUsage("--push-pull and --output-transformer exclude each other");
    if (a.Has("--class") && !a.Has("--push-pull"))
        throw EUsage("--class is for --push-pull");
    tubeview::TStageSetup setup;
    setup.BPlus = PositiveOption(a, "--bplus");
    setup.LoadOhm = PositiveOption(a, "--load");
    // Push-pull wins over transformer, and with neither the load is a resistor.
    setup.Kind = a.Has("--push-pull")            ? tubeview::TLoadKind::PushPull
                : a.Has("--output-transformer") ? tubeview::TLoadKind::Transformer
                                                : tubeview::TLoadKind::Resistive;
    if (a.Has("--class")) {
        const std::string cls = a.Value("--class");
        if (cls != "a" && cls != "ab")
            throw EUsage("--class takes a or ab, not \"" + cls + "\"");
        // --class only reaches this point with --push-pull; without it the class defaults to AB
        // for a pair and to A otherwise.
        setup.ClassAB = cls == "ab";
    } else {
        setup.ClassAB = setup.Kind == tubeview::TLoadKind::PushPull; // a pair is most often run in AB
    }
    if (a.Has("--bias")) {
        setup.Bias = tubeview::TBiasKind::Fixed;
        // Fixed bias takes the grid voltage as given, and a positive value is refused.
        setup.FixedVg1 = ParseVolts("--bias", a.Value("--bias"));
        if (setup.FixedVg1 > 0)
            throw EUsage("--bias takes a grid voltage at or below 0 V");
    } else {
        setup.Bias = tubeview::TBiasKind::Cathode;
        setup.RkOhm = a.Has("--rk") ? PositiveOption(a, "--rk") : setup.RkOhm;
        // Without --bias, cathode bias is used and --rk must be given.
        if (!a.Has("--rk"))
            throw EUsage("loadline needs --rk OHM (cathode bias) or --bias V (fixed bias)");
    }
    if (a.Has("--vg2"))
        setup.Vg2 = PositiveOption(a, "--vg2");
    datapack::TDatabase db;
    OpenPack(db, a.Positional[0]);
    const TModelChoice c = ChooseModel(db, a.Positional[0], a.Positional[1]);
    // A failed solve prints the solver's reason on stderr and gives status 1 with nothing on
    // stdout.
    const auto p = tubeview::SolveOperatingPoint(*c.Model, setup, c.Limits);
    if (!p.Found) {
        err << "tubepack: " << c.Designator << ": " << p.Problem << "\n";
        return 1;
    }
    // Over 100 % of Pa max is still a result: the output is printed, a warning follows on stderr,
    // and the status stays 0.
    const bool over = p.PaPercent > 100;
    if (format == "text") {
        std::ostringstream t;
        // Text figures are rounded to 3 significant digits before formatting; JSON keeps 4.
        auto f = [](double v) { return datapack::FormatGeneral(Round(v, 3)); };
        t << c.Designator << ", " << LoadKindKey(setup.Kind) << " load " << f(setup.LoadOhm) << " ohm at "
          << f(setup.BPlus) << " V" << (p.Approximate ? " (approximate: the model misses its published points)" : "")
          << "\n"
          << "  Va " << f(p.Va) << " V, Ia " << f(p.IaMa) << " mA, Vg1 " << f(p.Vg1) << " V\n"
          << "  Pa " << f(p.PaW) << " W";
        // The percentage appears only when the tube has a known Pa max; JSON prints null in that
        // case.
        if (c.Limits.PaMax > 0)
            t << " (" << f(p.PaPercent) << " % of " << f(c.Limits.PaMax) << " W" << (over ? ": above Pa max" : "")
              << ")";
        t << "\n  gain " << f(p.Gain) << " (cathode bypassed), " << f(p.GainUnbypassed) << " (unbypassed)\n"
          << "  swing " << f(p.SwingV) << " V peak, " << f(p.PoutW) << " W into the load, second harmonic "
          << f(p.Thd2Pct) << " %\n";
        out << t.str();
    } else {
        json j = {{"designator", c.Designator},
                  {"load", LoadKindKey(setup.Kind)},
                  {"bias", setup.Bias == tubeview::TBiasKind::Cathode ? "cathode" : "fixed"},
                  {"va", Round(p.Va)},
                  {"ia_ma", Round(p.IaMa)},
                  {"vg1", Round(p.Vg1)},
                  {"pa_w", Round(p.PaW)},
                  {"pa_percent", c.Limits.PaMax > 0 ? json(Round(p.PaPercent)) : json(nullptr)},
                  {"pa_over", over},
                  {"gain", Round(p.Gain)},
                  {"gain_unbypassed", Round(p.GainUnbypassed)},
                  {"swing_v", Round(p.SwingV)},
                  {"pout_w", Round(p.PoutW)},
                  {"thd2_pct", Round(p.Thd2Pct, 3)},
                  {"approximate", p.Approximate}};
        // "class" is set only for push-pull and "vg2" only for a pentode, so these keys are
        // missing otherwise.
        if (setup.Kind == tubeview::TLoadKind::PushPull)
            j["class"] = setup.ClassAB ? "ab" : "a";
        if (c.Model->Pentode)
            j["vg2"] = p.Vg2;
        out << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    }
    if (over)
        err << "tubepack: " << c.Designator << ": warning: the anode dissipates " << Round(p.PaPercent, 3)
            << " % of its Pa max\n";
    return 0;
}

} // namespace

// Registers both verbs with their usage line, one-line summary, handler and option help.
void AddCurveVerbs(TVerbTable& verbs)
{
    verbs["curves"] = {"curves PACK DESIGNATOR [--vg2 V] [--at VA:VG1[:VG2]] [--format json|csv|svg|spice]",
                       "the tube's plate curves from its model, or the model as a SPICE subcircuit",
                       Curves,
                       "  --vg2 V             a pentode's screen voltage (default: its data sheet's)\n"
                       "  --at VA:VG1[:VG2]   also the model's current (ia_ma), gm, ra and mu at that point\n"
                       "  --format F          json (the default): the model, its published points and the\n"
                       "                      curves; csv: va,vg1,ia_ma rows; svg: a plain plot; spice: a\n"
                       "                      .SUBCKT (A G K, or A G2 G1 K for a pentode)\n"};
    verbs["loadline"] = {
        "loadline PACK DESIGNATOR --bplus V --load OHM [--rk OHM | --bias V] [--push-pull] [--format json|text]",
        "a stage's operating point, gain, swing and output power from the tube's model",
        LoadLine,
        "  --bplus V             the supply (with a transformer or push-pull: the anode voltage)\n"
        "  --load OHM            the anode resistor, the primary, or push-pull the plate-to-plate load\n"
        "                        (ohms, or with k or M: 100k, 3.4k)\n"
        "  --rk OHM              cathode bias through this resistor (push-pull: shared by the pair)\n"
        "  --bias V              fixed bias at this grid voltage\n"
        "  --push-pull           a push-pull pair on an output transformer\n"
        "  --class a|ab          the pair's class (default ab): the swing stops at cut-off in a\n"
        "  --output-transformer  single-ended on an output transformer\n"
        "  --vg2 V               a pentode's screen voltage (default: its data sheet's)\n"
        "  --format json|text    JSON (the default) or the figures as lines\n"};
}

} // namespace tubepack
