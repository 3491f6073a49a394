// SPDX-License-Identifier: GPL-3.0-or-later
// The "My tubes" window on a stock of 10,000 items: opening the file and
// listing it in the window, and one keystroke of the filter as you type
// (the list refilled), on the offscreen platform.
#include "datapack/Database.h"
#include "mytubes/fMyTubes.h"
#include "packwriter/PackWriter.h"
#include "packwriter/Synth.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

constexpr int Items = 10000;

struct TBench {
    std::unique_ptr<datapack::TDatabase> Db;
    QTemporaryDir Dir;
    QString Path;
};

TBench& Bench()
{
    static TBench b;
    if (b.Db)
        return b;
    const auto bytes = packwriter::WritePack(packwriter::SynthesizeSource(1));
    b.Db = std::make_unique<datapack::TDatabase>();
    b.Db->CreateTables();
    bool failed = false;
    datapack::LoadDatabase(*b.Db, bytes, [](const std::string&) {}, [](const std::string&) {}, failed);
    if (failed)
        std::abort();
    // Designators of a few hundred types, makers, places and notes, as a
    // collector's list would have them.
    const char* makers[] = {"Mullard", "RCA", "Telefunken", "Sylvania", "GE", "Brimar", "Tesla", "Svetlana"};
    std::ostringstream csv;
    csv << "designator,maker,count,condition,location,notes\r\n";
    for (int i = 0; i < Items; ++i)
        csv << (i % 3 == 0 ? "EL" : i % 3 == 1 ? "ECC" : "6L6-") << (i % 400) << ',' << makers[i % 8] << ','
            << 1 + i % 4 << ',' << (i % 2 ? "NOS" : "used") << ",drawer " << i % 50 << ",box " << i << "\r\n";
    b.Path = b.Dir.filePath(QStringLiteral("stock.sqlite"));
    auto stock = stock::TStock::Open(b.Path.toStdString());
    std::istringstream in(csv.str());
    stock->ImportItemsCsv(in);
    return b;
}

void BM_OpenAndList(benchmark::State& state)
{
    TBench& b = Bench();
    for (auto _ : state) {
        TfrmMyTubes window(*b.Db, b.Path);
        benchmark::DoNotOptimize(window.Stock());
    }
}
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMillisecond);

// Typing "el3", then taking it back: six keystrokes, each a refilter.
void BM_FilterKeystroke(benchmark::State& state)
{
    TBench& b = Bench();
    TfrmMyTubes window(*b.Db, b.Path);
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("edtFilter"));
    const char* typed[] = {"e", "el", "el3", "el", "e", ""};
    std::size_t k = 0;
    for (auto _ : state)
        filter->setText(QString::fromLatin1(typed[k++ % 6]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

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
