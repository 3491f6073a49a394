// SPDX-License-Identifier: GPL-3.0-or-later
// The plate curves' core: a family of 11 curves of 200 points (goal: under
// 0.5 ms), one operating point of each kind of stage, and the size of the
// pack's models section for 600 models (goal: under 100 kB), reported as
// the counter section_bytes.
#include "packwriter/Synth.h"
#include "tubeview/core/Curves.h"

#include "datapack/Database.h"

#include <benchmark/benchmark.h>

namespace {

using datapack::TModelFamily;
using datapack::TModelOrigin;

datapack::TTubeModel Triode()
{
    datapack::TTubeModel m;
    m.Family = TModelFamily::KorenTriode;
    m.Mu = 100, m.Ex = 1.4, m.Kg1 = 1060, m.Kp = 600, m.Kvb = 300;
    return m;
}

datapack::TTubeModel Pentode()
{
    datapack::TTubeModel m;
    m.Family = TModelFamily::KorenPentode;
    m.Pentode = true;
    m.Mu = 11, m.Ex = 1.35, m.Kg1 = 650, m.Kg2 = 4200, m.Kp = 60, m.Kvb = 24;
    return m;
}

// 11 curves of 200 points: the plot's right edge (a pentode: its screen
// voltage) is chosen where the family's round steps give 11 curves.
void CurveFamily11x200(benchmark::State& state)
{
    const auto m = state.range(0) == 0 ? Triode() : Pentode();
    double vaEnd = m.Pentode ? 600 : 200, vg2 = m.Pentode ? 200 : 0;
    while (tubeview::CurveFamily(m, vaEnd, vg2, 11, 2).Curves.size() != 11 && vaEnd < 2000 && vg2 < 1000)
        (m.Pentode ? vg2 : vaEnd) += 5;
    std::size_t curves = 0;
    for (auto _ : state) {
        const auto family = tubeview::CurveFamily(m, vaEnd, vg2, 11, 200);
        curves = family.Curves.size();
        benchmark::DoNotOptimize(family.Curves.back().IaMa.back());
    }
    state.counters["curves"] = double(curves);
    state.counters["va_end"] = vaEnd;
    state.counters["vg2"] = vg2;
}
BENCHMARK(CurveFamily11x200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One operating point with its swing, gains and output power: resistive,
// single-ended on a transformer, push-pull AB.
void OperatingPoint(benchmark::State& state)
{
    tubeview::TStageSetup setup;
    setup.Kind = tubeview::TLoadKind(state.range(0));
    const auto m = setup.Kind == tubeview::TLoadKind::Resistive ? Triode() : Pentode();
    if (setup.Kind == tubeview::TLoadKind::Resistive) {
        setup.BPlus = 300, setup.LoadOhm = 100e3, setup.RkOhm = 1500;
    } else if (setup.Kind == tubeview::TLoadKind::Transformer) {
        setup.BPlus = 250, setup.LoadOhm = 3000, setup.RkOhm = 160, setup.Vg2 = 250;
    } else {
        setup.BPlus = 450, setup.LoadOhm = 3400, setup.Bias = tubeview::TBiasKind::Fixed, setup.FixedVg1 = -38;
        setup.Vg2 = 400, setup.ClassAB = true;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tubeview::SolveOperatingPoint(m, setup, {}).PoutW);
}
BENCHMARK(OperatingPoint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The models section for 600 synthetic types: a mix like the data's (most
// 3/2-power, the rest Koren), each origin text its own (the worst case).
void ModelsSectionSize(benchmark::State& state)
{
    auto source = packwriter::SynthesizeSource(1);
    const auto plain = packwriter::WritePack(source).size();
    const std::size_t count = std::min<std::size_t>(600, source.Designators.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto m = i % 10 == 0 ? (i % 20 == 0 ? Pentode() : Triode()) : datapack::TTubeModel{};
        if (i % 10 != 0) {
            m.Family = TModelFamily::Power32;
            m.Mu = 10 + double(i) / 7, m.K = 0.0002 + double(i) * 1e-7;
        }
        m.Designator = source.Designators[i].Text;
        m.Origin = TModelOrigin::Fit;
        m.WorstErrorPct = double(i % 40);
        m.Points = 2;
        m.OriginText = "our fit of the model to the data sheet's points, row " + std::to_string(i);
        source.Models.push_back(m);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = packwriter::WritePack(source).size() - plain;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["models"] = double(count);
    state.counters["section_bytes"] = double(bytes);
}
BENCHMARK(ModelsSectionSize)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
