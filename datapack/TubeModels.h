// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tube's model for its plate curves: the parameters of one of three
// families, where they come from, and how well they meet the type's own
// published operating points. The pack carries them in the extension's
// "models" section; tubeview/core/Curves evaluates them.

#include <string>
#include <vector>

namespace datapack {

enum class TModelFamily {
    KorenTriode,  // Mu, Ex, Kg1, Kp, Kvb (Vct optional)
    KorenPentode, // Mu, Ex, Kg1, Kg2, Kp, Kvb
    Power32,      // Ia = K (Vg1 + Vx / Mu)^1.5, Vx = Va (triode) or Vg2 (pentode, times (2/pi) atan(Va / Kvb))
};

// Where a model comes from.
enum class TModelOrigin {
    Published, // a published parameter set (its library and model named in OriginText)
    Fit,       // our own fit to the type's published points
    OnePoint,  // a 3/2-power model through one published point and its S
};

struct TTubeModel {
    std::string Designator; // the pack's display text of the type
    std::string Section;    // "" for the whole tube; "triode" or "pentode" for a section of a compound tube
    TModelFamily Family = TModelFamily::KorenTriode;
    TModelOrigin Origin = TModelOrigin::Published;
    // Koren: Ia in amperes from volts. Power32: K in A/V^1.5.
    double Mu = 0, Ex = 0, Kg1 = 0, Kg2 = 0, Kp = 0, Kvb = 0, Vct = 0, K = 0;
    // The worst relative error of the model's Ia at the type's published
    // points in per cent (for our fits, each point left out of the fit that
    // predicts it); negative when the type has no point to check against.
    double WorstErrorPct = -1;
    int Points = 0;         // published points it was measured at
    std::string OriginText; // in words, as the user reads it

    bool Pentode = false;   // a screen grid: Koren pentode, or Power32 driven by Vg2
    bool Approximate() const { return WorstErrorPct > 20; }
};

} // namespace datapack
