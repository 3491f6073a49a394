// SPDX-License-Identifier: GPL-3.0-or-later
// The "Curves and load line" window at 1920 x 1200 on the offscreen
// platform: one step of dragging the operating point (the point worked out
// again at the cursor's Va on the load line, its figures and lines, and the
// plot repainted), for a triode with a resistor and for a pentode pair,
// whose composite line is worked out at every step. Run with
// QT_SCALE_FACTOR=2 for a screen of twice the pixels.
#include "datapack/Database.h"
#include "packwriter/PackWriter.h"
#include "tubeview/CurvePlot.h"
#include "tubeview/fCurves.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

datapack::TTubeModel Model(const char* designator, bool pentode)
{
    datapack::TTubeModel m;
    m.Designator = designator;
    m.Family = pentode ? datapack::TModelFamily::KorenPentode : datapack::TModelFamily::KorenTriode;
    m.Pentode = pentode;
    m.WorstErrorPct = 5;
    m.Points = 1;
    if (pentode) {
        m.Mu = 11.52, m.Ex = 1.35, m.Kg1 = 608.9, m.Kg2 = 4500, m.Kp = 41.16, m.Kvb = 30.1;
    } else {
        m.Mu = 100, m.Ex = 1.4, m.Kg1 = 1060, m.Kp = 600, m.Kvb = 300;
    }
    return m;
}

datapack::TDatabase& Db()
{
    static std::unique_ptr<datapack::TDatabase> db;
    if (db)
        return *db;
    packwriter::TPackSource s;
    s.Designators = {{"12AX7", -1}, {"EL34", -1}};
    s.RatingHeadings = {"VaMax", "PaMax"};
    s.Ratings = {{"12AX7", {"330", "1"}}, {"EL34", {"800", "25"}}};
    s.ShortHeadings = {"Va", "Vg1", "Vg2", "Ia", "Ra", "S"};
    s.ShortData = {{"12AX7", {"250", "-2", "", "1.2"}}, {"EL34", {"250", "-13.5", "250", "100"}}};
    s.Models = {Model("12AX7", false), Model("EL34", true)};
    static const auto bytes = packwriter::WritePack(s);
    db = std::make_unique<datapack::TDatabase>();
    db->CreateTables();
    bool failed = false;
    datapack::LoadDatabase(*db, bytes, [](const std::string&) {}, [](const std::string&) {}, failed);
    if (failed)
        std::abort();
    return *db;
}

void DragStep(benchmark::State& state, const char* tube, const tubeview::TStageSetup& setup)
{
    TfrmCurves window(Db());
    window.resize(1920, 1200);
    window.show();
    window.ShowDesignator(QString::fromLatin1(tube));
    window.SetStageSetup(setup);
    QApplication::processEvents();
    TCurvePlot* plot = window.Plot();
    const auto start = window.OperatingPoint();
    if (!start.Found || !plot->BeginDrag(plot->ToPixel(start.Va, start.IaMa)))
        std::abort();
    // Back and forth over a stretch of the line, a few pixels a step.
    const double from = start.Va * 0.8, to = start.Va * 1.2;
    int k = 0;
    for (auto _ : state) {
        const double t = double(k % 40) / 40;
        const double va = (k / 40) % 2 ? to - (to - from) * t : from + (to - from) * t;
        ++k;
        plot->DragTo(plot->ToPixel(va, start.IaMa));
        // What the step changed, painted as the event loop would: the plot,
        // then the figures and fields that follow it.
        plot->repaint();
        QApplication::processEvents();
    }
    plot->EndDrag();
    state.counters["plot_px"] = double(plot->width() * plot->height()) * plot->devicePixelRatioF() *
                                plot->devicePixelRatioF();
}

void BM_DragTriodeResistor(benchmark::State& state)
{
    tubeview::TStageSetup setup;
    setup.BPlus = 300;
    setup.LoadOhm = 100e3;
    setup.RkOhm = 1500;
    DragStep(state, "12AX7", setup);
}
BENCHMARK(BM_DragTriodeResistor)->Unit(benchmark::kMillisecond);

void BM_DragPentodePushPull(benchmark::State& state)
{
    tubeview::TStageSetup setup;
    setup.Kind = tubeview::TLoadKind::PushPull;
    setup.BPlus = 450;
    setup.LoadOhm = 3400;
    setup.RkOhm = 250;
    setup.ClassAB = true;
    DragStep(state, "EL34", setup);
}
BENCHMARK(BM_DragPentodePushPull)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
