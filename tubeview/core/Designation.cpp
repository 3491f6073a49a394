// SPDX-License-Identifier: GPL-3.0-or-later
#include "Designation.h"

#include "datapack/TextHelpers.h"

#include <algorithm>
#include <optional>

namespace tubeview {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// A name as runs of capitals and of digits: "E88CC" -> E, 88, CC.
struct TRun {
    bool Digits;
    std::string Text;
};

std::vector<TRun> Runs(std::string_view name)
{
    std::vector<TRun> runs;
    for (char c : name) {
        const bool digit = IsDigit(c);
        if (runs.empty() || runs.back().Digits != digit)
            runs.push_back({digit, {}});
        runs.back().Text.push_back(c);
    }
    return runs;
}

bool Shape(const std::vector<TRun>& runs, std::string_view shape)
{
    if (runs.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].Digits != (shape[i] == 'D'))
            return false;
    return true;
}

// A number without a leading zero (a lone zero is a number), at most
// `digits` long.
std::optional<int> Number(const std::string& text, std::size_t digits)
{
    if (text.empty() || text.size() > digits || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    return std::stoi(text);
}

void SetVolts(TDesignation& d, std::string text, double low, double high)
{
    d.Heater = std::move(text);
    d.HeaterMeasure = THeaterMeasure::Volts;
    d.HeaterLow = low;
    d.HeaterHigh = high;
}

void SetAmps(TDesignation& d, std::string text, double amps)
{
    d.Heater = std::move(text);
    d.HeaterMeasure = THeaterMeasure::Amps;
    d.HeaterLow = amps * 0.97;
    d.HeaterHigh = amps * 1.03;
}

void SetBase(TDesignation& d, TBaseFamily family)
{
    d.BaseFamily = family;
    d.Base = family == TBaseFamily::Unknown ? std::string() : BaseFamilyText(family);
}

// ---- European ------------------------------------------------------------------

bool EuropeanHeater(char letter, TDesignation& d)
{
    switch (letter) {
    case 'A': SetVolts(d, "4 V", 3.8, 4.2); return true;
    case 'B': SetAmps(d, "180 mA series", 0.18); return true;
    case 'C': SetAmps(d, "200 mA series", 0.2); return true;
    case 'D': SetVolts(d, "1.4 V or less (battery)", 0.5, 1.5); return true;
    case 'E': SetVolts(d, "6.3 V", 6.0, 6.6); return true;
    case 'G': SetVolts(d, "5 V", 4.75, 5.25); return true;
    case 'H': SetAmps(d, "150 mA series", 0.15); return true;
    case 'K': SetVolts(d, "2 V (battery)", 1.9, 2.1); return true;
    case 'P': SetAmps(d, "300 mA series", 0.3); return true;
    case 'U': SetAmps(d, "100 mA series", 0.1); return true;
    case 'X': SetAmps(d, "600 mA series", 0.6); return true;
    case 'Y': SetAmps(d, "450 mA series", 0.45); return true;
    default: return false;
    }
}

const char* EuropeanSystem(char letter)
{
    switch (letter) {
    case 'A': return "diode";
    case 'B': return "double diode (common cathode)";
    case 'C': return "triode";
    case 'D': return "power triode";
    case 'E': return "tetrode";
    case 'F': return "pentode";
    case 'H': return "hexode or heptode";
    case 'K': return "octode";
    case 'L': return "power tetrode or pentode";
    case 'M': return "tuning indicator";
    case 'N': return "gas-filled triode (thyratron)";
    case 'Q': return "nonode";
    case 'X': return "gas-filled full-wave rectifier";
    case 'Y': return "half-wave rectifier";
    case 'Z': return "full-wave rectifier";
    default: return nullptr;
    }
}

// The base family of the number; only the ranges whose base is the same
// for every type in them.
TBaseFamily EuropeanBase(const std::string& number)
{
    if (number.size() == 2) {
        switch (number[0]) {
        case '2': return TBaseFamily::Loktal;
        case '3': return TBaseFamily::Octal;
        case '4': return TBaseFamily::Rimlock;
        case '8': return TBaseFamily::Noval;
        case '9': return TBaseFamily::Miniature7;
        default: return TBaseFamily::Unknown;
        }
    }
    if (number.size() == 3) {
        if (number.compare(0, 2, "18") == 0 || number.compare(0, 2, "80") == 0)
            return TBaseFamily::Noval;
        if (number.compare(0, 2, "50") == 0)
            return TBaseFamily::Magnoval;
    }
    return TBaseFamily::Unknown;
}

bool DecodeEuropean(const std::vector<TRun>& runs, TDesignation& d)
{
    std::string heater, systems, number;
    if (Shape(runs, "LD") && runs[0].Text.size() >= 2) {
        heater = runs[0].Text.substr(0, 1);
        systems = runs[0].Text.substr(1);
        number = runs[1].Text;
    } else if (Shape(runs, "LDL") && runs[0].Text == "E" &&
               (runs[1].Text.size() == 2 ||
                (runs[1].Text.size() == 3 && std::string_view("128").find(runs[1].Text[0]) != std::string_view::npos)) &&
               runs[2].Text.find_first_not_of("CDFHKL") == std::string::npos) {
        // Special quality: the number moves in between, E88CC, E180F. Only
        // 6.3 V amplifying types were so named; the older Philips names
        // of the same shape (E424N, A2030N) follow another system.
        heater = runs[0].Text;
        number = runs[1].Text;
        systems = runs[2].Text;
        d.SpecialQuality = true;
    } else {
        return false;
    }
    if (number[0] == '0' || systems.size() > 4)
        return false;
    TDesignation facts;
    facts.SpecialQuality = d.SpecialQuality;
    if (!EuropeanHeater(heater[0], facts))
        return false;
    for (char letter : systems) {
        const char* system = EuropeanSystem(letter);
        if (!system)
            return false;
        facts.Systems.emplace_back(system);
    }
    facts.Designator = d.Designator;
    facts.System = TNameSystem::European;
    facts.Serial = number;
    // The 1.4 V battery types of the 2x range (DK21, DAC21) are octal.
    if (!(heater[0] == 'D' && number.size() == 2 && number[0] == '2'))
        SetBase(facts, EuropeanBase(number));
    if (facts.SpecialQuality)
        facts.Notes.push_back("special-quality version of " + heater + systems + number);
    d = std::move(facts);
    return true;
}

// ---- American ------------------------------------------------------------------

// The suffix after the element count: G, GT, revisions A, B, C, W, Y, in
// any order the registrations used (GTB, GC, WA, GTY).
bool AmericanSuffix(const std::string& suffix, TDesignation& d)
{
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = suffix[i];
        if (c == 'G' && i + 1 < suffix.size() && suffix[i + 1] == 'T') {
            d.Envelope = "glass tubular (GT)";
            ++i;
        } else if (c == 'G') {
            d.Envelope = "glass (G)";
        } else if (c == 'A' || c == 'B' || c == 'C') {
            d.Notes.push_back(std::string("revised type (") + c + ")");
        } else if (c == 'W') {
            d.Notes.push_back("ruggedised (W)");
        } else if (c == 'Y') {
            d.Notes.push_back("low-loss base (Y)");
        } else {
            return false;
        }
    }
    // The G and GT envelopes are the glass forms of the octal metal types.
    if (!d.Envelope.empty())
        SetBase(d, TBaseFamily::Octal);
    return true;
}

bool DecodeAmerican(const std::vector<TRun>& runs, TDesignation& d)
{
    if (!Shape(runs, "DLD") && !Shape(runs, "DLDL"))
        return false;
    const auto volts = Number(runs[0].Text, 3);
    const auto elements = Number(runs[2].Text, 2);
    // An element count above 12 or a heater number above 117 is some other
    // numbering (2C21, 2E26 and the like are transmitting types whose first
    // figure is no heater voltage); a count of 1 is no tube at all (the
    // least is a filament and an anode), but the British 10C1, 20P1 ...
    if (!volts || *volts > 117 || !elements || *elements < 2 || *elements > 12 || runs[1].Text.size() > 3)
        return false;
    TDesignation facts;
    facts.Designator = d.Designator;
    if (runs.size() == 4 && !AmericanSuffix(runs[3].Text, facts))
        return false;
    facts.System = TNameSystem::American;
    facts.HeaterMayBeHalved = true;
    facts.Serial = runs[1].Text;
    facts.Elements = *elements;
    const int v = *volts;
    if (v == 0) {
        facts.Heater = "none (cold cathode)";
        facts.HeaterMeasure = THeaterMeasure::NoHeater;
    } else if (v == 1) {
        SetVolts(facts, "1.25 to 2 V (battery)", 1.0, 2.0);
    } else if (v == 2) {
        SetVolts(facts, "2.5 V", 2.0, 2.8);
    } else if (v == 3) {
        SetVolts(facts, "about 3 V", 2.6, 4.0);
    } else if (v == 5) {
        SetVolts(facts, "5 V", 4.2, 6.0);
    } else if (v == 6) {
        SetVolts(facts, "6.3 V", 5.5, 7.0);
    } else if (v == 7 && facts.Serial.size() == 1) {
        // The first 7-series, one serial letter, are the loktal forms of
        // 6.3 V types; later two-letter ones are 7 V series-string types.
        SetVolts(facts, "6.3 V", 6.0, 6.6);
        SetBase(facts, TBaseFamily::Loktal);
    } else if (v == 12) {
        SetVolts(facts, "12.6 V", 12.0, 13.2);
    } else {
        // The number is the volts rounded down, roughly: 5.6 V types are 5s.
        SetVolts(facts, "about " + std::to_string(v) + " V", v * 0.85, v + 1.0);
    }
    d = std::move(facts);
    return true;
}

// ---- Soviet --------------------------------------------------------------------

const char* SovietKind(const std::string& letters)
{
    static const std::pair<const char*, const char*> kinds[] = {
        {"N", "double triode"},
        {"S", "triode"},
        {"P", "output pentode or beam tetrode"},
        {"ZH", "RF pentode"},
        {"K", "remote cut-off RF pentode"},
        {"E", "tuning indicator"},
        {"TS", "rectifier (kenotron)"},
        {"D", "diode"},
        {"KH", "double diode"},
        {"F", "triode-pentode"},
        {"I", "triode-heptode or triode-hexode"},
        {"A", "frequency changer"},
        {"B", "diode-pentode"},
        {"G", "diode-triode"},
    };
    for (const auto& [code, text] : kinds)
        if (letters == code)
            return text;
    return nullptr;
}

const char* SovietEnvelope(const std::string& letter)
{
    if (letter == "P")
        return "miniature glass";
    if (letter == "S")
        return "glass, larger (mostly octal-type)";
    if (letter == "B")
        return "subminiature";
    return nullptr;
}

// mark: the grade after a hyphen (6N2P-EV), or empty.
bool DecodeSoviet(const std::vector<TRun>& runs, const std::string& mark, TDesignation& d)
{
    if (!Shape(runs, "DLDL"))
        return false;
    const auto volts = Number(runs[0].Text, 2);
    const auto serial = Number(runs[2].Text, 2);
    const char* kind = SovietKind(runs[1].Text);
    const char* envelope = SovietEnvelope(runs[3].Text);
    if (!volts || *volts == 0 || !serial || *serial == 0 || !kind || !envelope)
        return false;
    TDesignation facts;
    facts.Designator = d.Designator;
    facts.System = TNameSystem::Soviet;
    facts.HeaterMayBeHalved = true;
    facts.Systems.emplace_back(kind);
    facts.Serial = runs[2].Text;
    facts.Envelope = envelope;
    const int v = *volts;
    if (v == 1)
        SetVolts(facts, "1.2 V", 1.0, 1.5);
    else if (v == 5)
        SetVolts(facts, "5 V", 4.5, 5.5);
    else if (v == 6)
        SetVolts(facts, "6.3 V", 5.7, 6.9);
    else if (v == 12)
        SetVolts(facts, "12.6 V", 12.0, 13.2);
    else
        SetVolts(facts, "about " + std::to_string(v) + " V", v * 0.85, v * 1.2);
    if (mark == "E" || mark == "V" || mark == "EV") {
        facts.SpecialQuality = true;
        facts.Notes.push_back("-" + mark + ": a long-life or high-reliability grade");
    } else if (mark == "I") {
        facts.Notes.push_back("-I: for pulse service");
    } else if (!mark.empty()) {
        return false;
    }
    d = std::move(facts);
    return true;
}

} // namespace

const char* NameSystemText(TNameSystem system)
{
    switch (system) {
    case TNameSystem::European: return "European (Mullard-Philips)";
    case TNameSystem::American: return "American (RETMA)";
    case TNameSystem::Soviet: return "Soviet";
    case TNameSystem::None: break;
    }
    return "";
}

const char* BaseFamilyText(TBaseFamily family)
{
    switch (family) {
    case TBaseFamily::Loktal: return "loktal (B8G)";
    case TBaseFamily::Octal: return "octal";
    case TBaseFamily::Rimlock: return "Rimlock (B8A)";
    case TBaseFamily::Noval: return "noval (B9A)";
    case TBaseFamily::Miniature7: return "miniature 7-pin (B7G)";
    case TBaseFamily::Magnoval: return "Magnoval (B9D)";
    case TBaseFamily::Unknown: break;
    }
    return "";
}

TDesignation Decode(std::string_view designator)
{
    TDesignation d;
    d.Designator = std::string(designator);
    // Capitals and digits; hyphens and spaces only join parts. Anything
    // else (a slash, a point, brackets) belongs to no system decoded here.
    std::string name, mark;
    bool afterHyphen = false;
    const bool capitals = designator.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
    const bool small = designator.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
    if (capitals && small)
        return d;
    for (char c : designator) {
        c = datapack::UpperAscii(c);
        if (c == '-') {
            afterHyphen = true;
            mark.clear();
            continue;
        }
        if (c == ' ')
            continue;
        if (!IsDigit(c) && !IsLetter(c))
            return d;
        name.push_back(c);
        mark.push_back(c);
    }
    if (!afterHyphen)
        mark.clear();
    if (name.empty())
        return d;

    const auto runs = Runs(name);
    if (!runs[0].Digits) {
        DecodeEuropean(runs, d);
        return d;
    }
    // A Soviet grade mark stands after a hyphen; the rest of the name
    // decides alone.
    if (!mark.empty()) {
        const auto body = Runs(name.substr(0, name.size() - mark.size()));
        if (DecodeSoviet(body, mark, d))
            return d;
    }
    // P and S are no American suffixes; a final B is read as American
    // (a revision) wherever the American rule fits.
    if (Shape(runs, "DLDL") && (runs[3].Text == "P" || runs[3].Text == "S") && DecodeSoviet(runs, "", d))
        return d;
    if (DecodeAmerican(runs, d))
        return d;
    DecodeSoviet(runs, "", d);
    return d;
}

std::string DescribeDesignation(const TDesignation& d)
{
    if (!d.Recognised())
        return "The name " + d.Designator +
               " follows none of the naming systems read here (European, American, Soviet).\n";
    std::string text = "Naming system: " + std::string(NameSystemText(d.System)) + "\n";
    if (!d.Heater.empty())
        text += "Heater: " + d.Heater + "\n";
    if (!d.Systems.empty()) {
        text += "Electrode systems: ";
        for (std::size_t i = 0; i < d.Systems.size(); ++i)
            text += (i ? ", " : "") + d.Systems[i];
        text += "\n";
    }
    if (d.Elements > 0)
        text += "Useful elements: " + std::to_string(d.Elements) + "\n";
    if (!d.Base.empty())
        text += "Base: " + d.Base + "\n";
    if (!d.Envelope.empty())
        text += "Envelope: " + d.Envelope + "\n";
    if (d.SpecialQuality)
        text += "Special quality: yes\n";
    for (const auto& note : d.Notes)
        text += "Note: " + note + "\n";
    return text;
}

} // namespace tubeview
