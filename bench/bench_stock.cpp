// SPDX-License-Identifier: GPL-3.0-or-later
// The stock with 10,000 items. Goals: open the file and list its items
// under 50 ms; one refilter of the list as a designator is typed under
// 5 ms; the import of a 10,000-row CSV under 1 s. And the proposals of
// pairs and quads from 300 measurements of one type.
#include "stock/Stock.h"
#include "stock/StockCsv.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Times the stock's everyday operations: opening a 10,000-item stock file and listing it,
// refiltering that list per keystroke, importing and parsing a 10,000-row CSV, and proposing
// matched sets from 300 measurements. The CSV text is generated once and kept for the process.
// FullStock imports it once into a file in a per-process temporary folder, and OpenAndList and
// FilterKeystroke reopen that file. Import files also go into that folder, and main deletes it
// after every benchmark has run.
const char* const Types[] = {"12AX7", "ECC83", "EL34", "6L6GC", "6V6GT", "EF86", "KT88", "6SN7GT", "EL84", "ECC82",
                             "5AR4",  "GZ34",  "6550", "12AU7", "12AT7", "6CA7", "EZ81", "6BQ5",   "300B", "2A3"};
const char* const Makers[] = {"Mullard", "Telefunken", "RCA", "Sylvania", "GE", "Tung-Sol", "Brimar", "Philips"};

// 10,000 items as a spreadsheet would bring them in.
const std::string& ItemsCsv10k()
{
    static const std::string csv = [] {
        // The fixed seed gives the same CSV on every run, so item and hit counts can be compared
        // across runs.
        std::mt19937 random(10000);
        std::string text = "designator,type,maker,count,condition,location,bought,notes\r\n";
        for (int i = 0; i < 10000; ++i) {
            const std::string type = Types[random() % std::size(Types)];
            // When random() % 3 is nonzero the designator is the bare type; otherwise " WA" or
            // "-STR" is appended. So the designator column differs from the type column on roughly
            // a third of rows.
            const std::string written = random() % 3 ? type : type + (random() % 2 ? " WA" : "-STR");
            // The quoted condition and notes fields contain commas and lines end in CRLF, so the
            // import goes through quote handling. Months run 1 to 9 and days 10 to 19.
            text += written + "," + type + "," + Makers[random() % std::size(Makers)] + "," +
                    std::to_string(1 + random() % 4) + ",\"used, tests good\",drawer " +
                    std::to_string(random() % 40) + ",2024-0" + std::to_string(1 + random() % 9) +
                    "-1" + std::to_string(random() % 10) + ",\"box " + std::to_string(i) + ", label faded\"\r\n";
        }
        return text;
    }();
    return csv;
}

fs::path BenchFolder()
{
    static const fs::path folder = [] {
        // The process id keeps concurrent runs apart, and remove_all clears anything a previous
        // run with the same id left behind.
        auto f = fs::temp_directory_path() / ("ruzedo-stock-bench-" + std::to_string(::getpid()));
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

const std::string& FullStock()
{
    // The import runs on the first call only, so its cost never lands inside a timed loop.
    static const std::string path = [] {
        const std::string p = (BenchFolder() / "full.sqlite").string();
        auto stock = stock::TStock::Open(p);
        std::istringstream in(ItemsCsv10k());
        stock->ImportItemsCsv(in);
        return p;
    }();
    return path;
}

void OpenAndList(benchmark::State& state)
{
    const auto& path = FullStock();
    std::size_t items = 0;
    for (auto _ : state) {
        auto stock = stock::TStock::Open(path);
        items = stock->Items().size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(OpenAndList)->Unit(benchmark::kMillisecond);

// Each keystroke of "12ax7 wa" refilters the whole list.
void FilterKeystroke(benchmark::State& state)
{
    // The items are loaded once, outside the loop, so only FilterItems is timed.
    const auto items = stock::TStock::Open(FullStock())->Items();
    const std::string typed = "12ax7 wa";
    // Ranges 1 to 8 cut "12ax7 wa" to "1", "12", and so on up to the whole text, one benchmark per
    // keystroke.
    const std::string text = typed.substr(0, std::size_t(state.range(0)));
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = stock::FilterItems(items, text).size();
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel("\"" + text + "\"");
    state.counters["hits"] = double(hits);
}
BENCHMARK(FilterKeystroke)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

void ImportCsv10k(benchmark::State& state)
{
    const auto& csv = ItemsCsv10k();
    int n = 0;
    for (auto _ : state) {
        // Each iteration imports into a fresh file (import0, import1, and so on) so it starts from
        // an empty stock. Creating and opening that file is left out of the timing.
        state.PauseTiming();
        const std::string path = (BenchFolder() / ("import" + std::to_string(n++) + ".sqlite")).string();
        auto stock = stock::TStock::Open(path);
        std::istringstream in(csv);
        state.ResumeTiming();
        benchmark::DoNotOptimize(stock->ImportItemsCsv(in).Rows);
    }
}
BENCHMARK(ImportCsv10k)->Unit(benchmark::kMillisecond);

void ParseCsv10k(benchmark::State& state)
{
    const auto& csv = ItemsCsv10k();
    for (auto _ : state)
        benchmark::DoNotOptimize(stock::ParseItemsCsv(csv).size());
}
BENCHMARK(ParseCsv10k)->Unit(benchmark::kMillisecond);

// 300 measurements of one type: pairs and quads within 5 %.
void ProposeSets300(benchmark::State& state)
{
    std::mt19937 random(300);
    // The anode current has mean 50 and spread 3, and S has mean 11 and spread 0.6. All
    // measurements share Va 250, so every one is at the same operating point.
    std::normal_distribution<double> ia(50, 3), s(11, 0.6);
    std::vector<stock::TMeasurement> ms;
    for (int i = 0; i < 300; ++i) {
        stock::TMeasurement m;
        m.Id = i + 1;
        m.ItemId = i + 1;
        m.Point.Va = 250;
        m.Ia = ia(random);
        m.S = s(random);
        ms.push_back(m);
    }
    std::size_t found = 0;
    for (auto _ : state) {
        // The range is the set size (2 for pairs, 4 for quads), and 0.05 is the 5 % tolerance.
        found = stock::ProposeSets(ms, int(state.range(0)), 0.05).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["sets"] = double(found);
}
BENCHMARK(ProposeSets300)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The error_code overload keeps a failed removal from throwing at exit.
    std::error_code ec;
    fs::remove_all(BenchFolder(), ec);
    return 0;
}
