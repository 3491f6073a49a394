// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plate curves and load lines from a tube's model, without widgets: the
// "Curves and load line" window draws what this computes and `tubepack
// curves` / `tubepack loadline` print it, so the two cannot disagree.
//
// Units throughout: volts, milliamperes, ohms, watts.

#include "datapack/Database.h"
#include "datapack/TubeModels.h"

#include <optional>
#include <string>
#include <vector>

namespace tubeview {

using datapack::TTubeModel;

// The models the pack holds for a designator (the whole tube first, then
// its sections), empty when it has none.
std::vector<const TTubeModel*> ModelsOf(const datapack::TDatabase& db, const std::string& designator);

// The model's anode current in mA (0 at and beyond cut-off). vg2 is read
// only for a pentode.
double PlateCurrentMa(const TTubeModel& model, double va, double vg1, double vg2 = 0);
// dIa/dVg1 in mA/V and the anode resistance dVa/dIa in ohms at a point
// (central differences).
double Transconductance(const TTubeModel& model, double va, double vg1, double vg2 = 0);
double PlateResistance(const TTubeModel& model, double va, double vg1, double vg2 = 0);

// What the type's data says around the curves: limits read from its
// ratings and the point its data sheet (or tester) gives.
struct TCurveLimits {
    double VaMax = 0;  // 0: not known (the plot then reaches 2x the highest published Va)
    double PaMax = 0;  // W; 0: not known (no hyperbola)
    double Vg2 = 0;    // the data sheet's screen voltage, for a pentode
};
TCurveLimits LimitsOf(const datapack::TDatabase& db, const std::string& designator, const TTubeModel& model);

// A published operating point beside the model.
struct TPublishedPoint {
    double Va = 0, Vg1 = 0, Vg2 = 0, IaMa = 0;
    std::string What;          // "data sheet" or "tester"
    double ModelIaMa = 0;
    double ErrorPct = 0;       // (model - published) / published x 100
    std::string Text;          // "model 12 % above the data sheet at 250 V, -2 V"
};
std::vector<TPublishedPoint> PublishedPoints(const datapack::TDatabase& db, const std::string& designator,
                                             const TTubeModel& model);

struct TCurve {
    double Vg1 = 0;
    std::vector<double> Va, IaMa; // the same length
};
struct TCurveFamily {
    double Vg2 = 0;
    double VaEnd = 0;          // the plot's right edge
    double IaEnd = 0;          // the plot's top edge, mA
    std::vector<TCurve> Curves; // Vg1 from 0 down to near cut-off, in round steps
};
// `count` curves at most, `points` points each, from Va 0 to vaEnd.
TCurveFamily CurveFamily(const TTubeModel& model, double vaEnd, double vg2 = 0, int count = 11, int points = 200);
// Round grid steps (0, -0.5, -1, ...; 0, -5, -10, ...) from 0 V to near
// cut-off at vaEnd.
std::vector<double> GridSteps(const TTubeModel& model, double vaEnd, double vg2, int count = 11);

// The model's origin and quality in words, above the plot: "Koren triode
// parameters published in tube-amp-cad (...); within 1 % of its published
// point" or "...; misses its published points by up to 34 %: approximate".
std::string ModelQualityText(const TTubeModel& model);

enum class TLoadKind { Resistive, Transformer, PushPull };
enum class TBiasKind { Cathode, Fixed };

struct TStageSetup {
    TLoadKind Kind = TLoadKind::Resistive;
    double BPlus = 250;      // V: the supply (resistive); the quiescent anode voltage (transformer, push-pull)
    double LoadOhm = 100e3;  // resistive: the anode resistor; transformer: the primary; push-pull: plate to plate
    TBiasKind Bias = TBiasKind::Cathode;
    double RkOhm = 1500;     // cathode resistor (push-pull: shared by the pair)
    double FixedVg1 = -2;    // fixed bias
    bool ClassAB = false;    // push-pull: class AB (else A)
    double Vg2 = 0;          // pentode screen; 0: the data sheet's
};

struct TOperatingPoint {
    bool Found = false;      // false: no point (the bias line misses the curves); Problem says why
    std::string Problem;
    double Va = 0, IaMa = 0, Vg1 = 0;
    double Vg2 = 0;                 // the screen voltage the point was worked out at (pentode)
    double PaW = 0, PaPercent = 0;  // dissipation and its share of Pa max (0 when not known)
    double Gain = 0;                // cathode bypassed
    double GainUnbypassed = 0;
    double SwingV = 0;              // peak output swing before cut-off or grid current
    double PoutW = 0;               // into the load at that swing
    double Thd2Pct = 0;             // second harmonic, from the swing's asymmetry
    bool Approximate = false;       // the model misses its published points by more than 20 %
};

// The quiescent point of a stage: where the load line meets the bias line
// (cathode resistor) or the curve of the fixed bias.
TOperatingPoint SolveOperatingPoint(const TTubeModel& model, const TStageSetup& setup, const TCurveLimits& limits);
// The same figures at a point the user chose (typed or dragged): Va and Vg1
// given, the load line through it.
TOperatingPoint EvaluateAt(const TTubeModel& model, const TStageSetup& setup, const TCurveLimits& limits, double va,
                           double vg1);

// The load line (and for push-pull the composite line) as points to draw,
// from the Va axis to the Ia axis within the plot.
struct TLine {
    std::vector<double> Va, IaMa;
};
std::vector<TLine> LoadLines(const TTubeModel& model, const TStageSetup& setup, const TOperatingPoint& point,
                             double vaEnd, double iaEnd);
// The cathode resistor's bias line Ia = -Vg1 / Rk, as (Va, Ia) points on the
// curves, for the plot (push-pull: the pair's current through the shared
// resistor). A pentode's screen voltage is setup.Vg2: set it (to the limits'
// Vg2 where the user gave none) before asking.
TLine BiasLine(const TTubeModel& model, const TStageSetup& setup, double vaEnd);

// Exports.
std::string SpiceSubcircuit(const TTubeModel& model); // .SUBCKT with A G K (pentode: A G2 G1 K); origin in a comment
std::string CurvesCsv(const TCurveFamily& family);    // va,vg1,ia_ma rows

} // namespace tubeview
