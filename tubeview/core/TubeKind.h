// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of a tube (triode, double triode, pentode, rectifier, ...), so
// that a search can be aimed at one kind: "Mu > 50 on B9A" among triodes
// leaves out an output pentode whose Ra x S is large.
//
// Worked out from what the pack says of a designator, the surest first:
// the description of its basing where it names one kind (a basing shared by
// a triode and a pentode says "Triode / Pentode" and names none); else what
// the name says by its naming system (ECC83: two triodes; 6N2P: a double
// triode); else the electrodes on the pins, section by section. A tube none
// of them places is of no known kind, and a search for a kind leaves it out.

#include "datapack/Database.h"

#include <string>
#include <string_view>
#include <vector>

namespace tubeview {

enum class TTubeKind {
    Unknown,
    Triode,
    DoubleTriode,
    TripleTriode,
    Tetrode,
    BeamTetrode,
    Pentode,
    DoublePentode,
    TriodePentode,
    DiodeTriode,
    DiodePentode,
    Multigrid, // hexodes, heptodes, octodes and the frequency changers built of them
    Rectifier,
    Diode,
    Indicator,
    Regulator,
    Thyratron,
};

struct TKindName {
    TTubeKind Kind;
    const char* Key;  // "double-triode": the tool's --kind
    const char* Text; // "Double triode": the search window's list
};

// Every kind but Unknown, in the order the search window lists them.
const std::vector<TKindName>& TubeKinds();

// Whether a search for `wanted` takes a tube of `kind`: the kind itself,
// and for a triode the double and triple triodes, for a pentode the double
// pentodes, for a tetrode the beam tetrodes (a tube all of whose systems
// are of the kind). Any kind (Unknown) takes every tube.
bool KindTakes(TTubeKind wanted, TTubeKind kind);

// The kind of a key or text (either case; "double triode" for
// "double-triode" too); Unknown for a name that is none.
TTubeKind TubeKindByName(std::string_view name);
const char* TubeKindKey(TTubeKind kind); // "" for Unknown
const char* TubeKindText(TTubeKind kind); // "" for Unknown

// The kind a description or a name's systems give ("Beam power tetrode;
// ...", "triode triode"); Unknown where it names none or several.
TTubeKind KindOfText(std::string_view text);

// The kind of every designator row of a loaded pack, in row order. Rows
// whose texts cannot be read are of no known kind.
std::vector<TTubeKind> DesignatorKinds(const datapack::TDatabase& db);

} // namespace tubeview
