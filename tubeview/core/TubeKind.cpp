// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/core/TubeKind.h"

#include "datapack/TextHelpers.h"
#include "tubeview/core/Designation.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

namespace tubeview {

// Built once, on the first call, as a function-local static; Named and TubeKindByName walk it in
// this order. Unknown has no entry, so a lookup of Unknown finds nothing and TubeKindKey and
// TubeKindText give "".
const std::vector<TKindName>& TubeKinds()
{
    static const std::vector<TKindName> kinds{
        {TTubeKind::Triode, "triode", "Triode"},
        {TTubeKind::DoubleTriode, "double-triode", "Double triode"},
        {TTubeKind::TripleTriode, "triple-triode", "Triple triode"},
        {TTubeKind::Tetrode, "tetrode", "Tetrode"},
        {TTubeKind::BeamTetrode, "beam-tetrode", "Beam tetrode"},
        {TTubeKind::Pentode, "pentode", "Pentode"},
        {TTubeKind::DoublePentode, "double-pentode", "Double pentode"},
        {TTubeKind::TriodePentode, "triode-pentode", "Triode-pentode"},
        {TTubeKind::DiodeTriode, "diode-triode", "Diode-triode"},
        {TTubeKind::DiodePentode, "diode-pentode", "Diode-pentode"},
        {TTubeKind::Multigrid, "multigrid", "Hexode, heptode, octode"},
        {TTubeKind::Rectifier, "rectifier", "Rectifier"},
        {TTubeKind::Diode, "diode", "Diode"},
        {TTubeKind::Indicator, "indicator", "Tuning indicator"},
        {TTubeKind::Regulator, "regulator", "Voltage regulator"},
        {TTubeKind::Thyratron, "thyratron", "Thyratron"},
    };
    return kinds;
}

namespace {

// A linear walk over the list; nullptr for Unknown and for any kind the list lacks.
const TKindName* Named(TTubeKind kind)
{
    for (const auto& k : TubeKinds())
        if (k.Kind == kind)
            return &k;
    return nullptr;
}

} // namespace

TTubeKind TubeKindByName(std::string_view name)
{
    // Both the wanted name and each listed text are lowered and their spaces made hyphens, so
    // "Double Triode", "double triode" and "double-triode" all match the key "double-triode".
    std::string wanted = datapack::LowerAscii(name);
    std::replace(wanted.begin(), wanted.end(), ' ', '-');
    for (const auto& k : TubeKinds()) {
        std::string text = datapack::LowerAscii(k.Text);
        std::replace(text.begin(), text.end(), ' ', '-');
        if (wanted == k.Key || wanted == text)
            return k.Kind;
    }
    return TTubeKind::Unknown;
}

bool KindTakes(TTubeKind wanted, TTubeKind kind)
{
    // Only Triode, Pentode and Tetrode widen: Triode takes DoubleTriode and TripleTriode but not
    // DiodeTriode or TriodePentode. Every other kind takes only itself, so a search for
    // DoubleTriode leaves out a plain Triode.
    switch (wanted) {
    case TTubeKind::Unknown:
        return true;
    case TTubeKind::Triode:
        return kind == TTubeKind::Triode || kind == TTubeKind::DoubleTriode || kind == TTubeKind::TripleTriode;
    case TTubeKind::Pentode:
        return kind == TTubeKind::Pentode || kind == TTubeKind::DoublePentode;
    case TTubeKind::Tetrode:
        return kind == TTubeKind::Tetrode || kind == TTubeKind::BeamTetrode;
    default:
        return kind == wanted;
    }
}

const char* TubeKindKey(TTubeKind kind)
{
    const auto* k = Named(kind);
    return k ? k->Key : "";
}

const char* TubeKindText(TTubeKind kind)
{
    const auto* k = Named(kind);
    return k ? k->Text : "";
}

TTubeKind KindOfText(std::string_view text)
{
    // The first clause names the tube; the rest says how it is wired.
    const std::string clause = datapack::LowerAscii(text.substr(0, text.find_first_of(";:,")));
    // Any slash in the clause gives Unknown, so "Triode / Pentode" picks neither kind.
    if (clause.find('/') != std::string::npos)
        return TTubeKind::Unknown; // a basing several kinds share
    // Words only: no brackets' asides ("(common cathode)", but "(thyratron)"
    // is kept as a word), hyphens as spaces.
    std::string head;
    // Hyphens and brackets become spaces, so "triode-pentode" yields the two words "triode" and
    // "pentode", and "(thyratron)" yields "thyratron".
    for (const char ch : clause)
        head += ch == '-' || ch == '(' || ch == ')' ? ' ' : ch;
    // Either of two: output tubes are read as pentodes, mixers as multigrid.
    for (const auto& [either, one] : {std::pair{"tetrode or pentode", "pentode"},
                                     std::pair{"pentode or beam tetrode", "pentode"}})
        for (auto at = head.find(either); at != std::string::npos; at = head.find(either))
            head.replace(at, std::string(either).size(), one);
    // The clause is split on spaces; runs of several spaces give no empty words.
    std::vector<std::string> words;
    for (std::size_t at = 0; at < head.size();) {
        const auto end = std::min(head.find(' ', at), head.size());
        if (end > at)
            words.push_back(head.substr(at, end - at));
        at = end + 1;
    }
    // A substring test on the whole clause, not on words: "stabili" matches both "stabiliser" and
    // "stabilizer".
    auto has = [&](const char* word) { return head.find(word) != std::string::npos; };
    // How many systems of one kind: "double triode" and "triode triode" are two.
    auto count = [&](const char* word) {
        // Counts whole words only, the plural included, so "diode" never counts inside "triode". A
        // word after "double" counts 2 and after "triple" 3: "triode triode" gives 2, "double
        // triode" 2, "triple triode" 3.
        int n = 0;
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i] == word || words[i] == std::string(word) + "s")
                n += i > 0 && words[i - 1] == "double" ? 2 : i > 0 && words[i - 1] == "triple" ? 3 : 1;
        return n;
    };
    // These tests come before the systems are counted, so "triode heptode" is Multigrid and a
    // triode named beside "indicator" is an Indicator.
    if (has("indicator"))
        return TTubeKind::Indicator;
    if (has("regulator") || has("stabili"))
        return TTubeKind::Regulator;
    if (has("thyratron"))
        return TTubeKind::Thyratron;
    if (has("hexode") || has("heptode") || has("octode") || has("nonode") || has("pentagrid") ||
        has("frequency changer") || has("converter"))
        return TTubeKind::Multigrid;
    const int triodes = count("triode"), pentodes = count("pentode"), tetrodes = count("tetrode");
    // A rectifier named beside a triode or pentode counts as one diode section: "rectifier
    // pentode" gives DiodePentode.
    const int diodes = count("diode") + (has("rectifier") && (triodes || pentodes) ? 1 : 0);
    // A triode with either a pentode or a tetrode is TriodePentode.
    if (triodes && (pentodes || tetrodes))
        return TTubeKind::TriodePentode;
    if (pentodes) {
        if (diodes)
            return TTubeKind::DiodePentode;
        return pentodes >= 2 ? TTubeKind::DoublePentode : TTubeKind::Pentode;
    }
    if (triodes) {
        if (diodes)
            return TTubeKind::DiodeTriode;
        return triodes >= 3 ? TTubeKind::TripleTriode : triodes == 2 ? TTubeKind::DoubleTriode : TTubeKind::Triode;
    }
    if (tetrodes)
        return has("beam") ? TTubeKind::BeamTetrode : TTubeKind::Tetrode;
    // Reached only when no triode, pentode or tetrode was counted.
    if (has("rectifier") || has("kenotron"))
        return TTubeKind::Rectifier;
    if (diodes)
        return TTubeKind::Diode;
    return TTubeKind::Unknown;
}

namespace {

// The kind the electrodes on the pins give, section by section: a section
// with grid 2 is a pentode's, one with grid 1 alone a triode's, an anode
// without grids a diode's (two such anodes: a full-wave rectifier).
TTubeKind KindOfPins(const std::vector<std::string>& functions)
{
    // What one section's pins show; a section is the text in a pin function's trailing brackets.
    struct TSection {
        bool Anode = false, Grid1 = false, Grid2 = false, DiodeAnode = false;
    };
    // Keyed by section name; a function without a trailing " (...)" goes to the section "".
    std::map<std::string, TSection> sections;
    bool heater = false;
    int diodeAnodes = 0;
    for (const auto& name : functions) {
        std::string electrode = name, section;
        // "Anode (triode 1)" splits into the electrode "Anode" and the section "triode 1"; only a
        // name that ends in ')' is split.
        if (const auto open = name.rfind(" ("); open != std::string::npos && name.back() == ')') {
            electrode = name.substr(0, open);
            section = name.substr(open + 2, name.size() - open - 3);
        }
        // Every function opens its section, even one whose electrode is not among those tested
        // below.
        auto& s = sections[section];
        if (electrode == "Heater" || electrode == "Filament")
            heater = true;
        else if (electrode == "Anode")
            s.Anode = true;
        else if (electrode == "Grid 1" || electrode == "Grid 1 on shell")
            s.Grid1 = true;
        else if (electrode == "Grid 2")
            s.Grid2 = true;
        else if (electrode == "Diode anode") {
            s.DiodeAnode = true;
            ++diodeAnodes;
        }
    }
    int triodes = 0, pentodes = 0, anodesAlone = 0;
    // A section with grid 2 counts as a pentode whatever else it has; grid 1 needs an anode as
    // well to count as a triode.
    for (const auto& [name, s] : sections) {
        if (s.Grid2)
            ++pentodes;
        else if (s.Grid1 && s.Anode)
            ++triodes;
        else if (s.Anode)
            ++anodesAlone;
    }
    // Without a heater or filament pin, only bare anodes with no triode or pentode section give a
    // kind: Regulator.
    if (!heater)
        return triodes + pentodes == 0 && anodesAlone ? TTubeKind::Regulator : TTubeKind::Unknown;
    // Bare anodes count as diodes only beside a triode or pentode section; on their own they
    // decide between Rectifier (two or more) and Diode below.
    const int diodes = diodeAnodes + (triodes + pentodes ? anodesAlone : 0);
    if (triodes && pentodes)
        return TTubeKind::TriodePentode;
    if (pentodes)
        return diodes ? TTubeKind::DiodePentode : pentodes >= 2 ? TTubeKind::DoublePentode : TTubeKind::Pentode;
    if (triodes)
        return diodes ? TTubeKind::DiodeTriode
                      : triodes >= 3 ? TTubeKind::TripleTriode
                                     : triodes == 2 ? TTubeKind::DoubleTriode : TTubeKind::Triode;
    if (anodesAlone >= 2)
        return TTubeKind::Rectifier;
    if (anodesAlone || diodeAnodes)
        return TTubeKind::Diode;
    return TTubeKind::Unknown;
}

} // namespace

std::vector<TTubeKind> DesignatorKinds(const datapack::TDatabase& db)
{
    const auto& des = db.Designators();
    const auto& basings = db.Basings();
    // A basing's kind is worked out once for all the tubes on it.
    std::vector<TTubeKind> byDescription(basings.Items.size(), TTubeKind::Unknown),
        byPins(basings.Items.size(), TTubeKind::Unknown);
    for (std::size_t b = 0; b < basings.Items.size(); ++b) {
        // A throw leaves both of this basing's kinds Unknown; the loop goes on with the next
        // basing.
        try {
            byDescription[b] = KindOfText(basings.Description(std::int32_t(b)));
            std::vector<std::string> functions;
            // Pin value 0 and any value past the function table are skipped.
            for (const auto pin : basings.Items[b].Pins)
                if (pin > 0 && std::size_t(pin) < basings.PinFunctions.size())
                    functions.push_back(basings.PinFunctions[std::size_t(pin)]);
            byPins[b] = KindOfPins(functions);
        } catch (const std::exception&) {
            // A damaged text: the tubes on it are placed by their names.
        }
    }
    // A negative Count gives an empty result.
    std::vector<TTubeKind> kinds(std::size_t(std::max(0, des.Count)), TTubeKind::Unknown);
    for (std::int32_t r = 0; r < des.Count; ++r) {
        const std::uint32_t b = des.Items[std::size_t(r)].Basing;
        // A row marked NoBasing, or whose basing number lies past the table, uses neither of the
        // basing's kinds.
        const bool based = b != std::uint32_t(des.NoBasing) && b < basings.Items.size();
        // The order sets precedence: the basing's description, then the systems the name decodes
        // to, and only then the pins.
        TTubeKind kind = based ? byDescription[b] : TTubeKind::Unknown;
        if (kind == TTubeKind::Unknown) {
            try {
                std::string systems;
                // The decoded systems are joined by spaces, so two "triode" systems read as
                // "triode triode" and give DoubleTriode.
                for (const auto& s : Decode(des.DesignatorText(r)).Systems)
                    systems += (systems.empty() ? "" : " ") + s;
                kind = KindOfText(systems);
            } catch (const std::exception&) {
            }
        }
        if (kind == TTubeKind::Unknown && based)
            kind = byPins[b];
        kinds[std::size_t(r)] = kind;
    }
    return kinds;
}

} // namespace tubeview
