// SPDX-License-Identifier: GPL-3.0-or-later
// The parametric search on synthetic packs of scale 1 and 10: four kinds
// of query, each through the indexed scan (tables parsed once per
// database), the indexed scan including that preparation (the first run
// after start-up), and the plain scan that walks every rating and
// short-data row per designator.
//
//     bench/paramsearch_bench --benchmark_filter=scale1
//
// Medians and minimums over repetitions are reported beside the means.
#include "packwriter/Synth.h"

#include "datapack/Declares.h"
#include "paramsearch/core/QueryModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace paramsearch;

datapack::TDatabase& Loaded(int scale)
{
    static std::map<int, std::unique_ptr<datapack::TDatabase>> loaded;
    auto& db = loaded[scale];
    if (!db) {
        db = std::make_unique<datapack::TDatabase>();
        db->CreateTables();
        bool failed = false;
        datapack::LoadDatabase(*db, packwriter::WritePack(packwriter::SynthesizeSource(scale)),
                               [](const std::string&) {}, [](const std::string&) {}, failed);
        if (failed)
            std::abort();
    }
    return *db;
}

struct TQueryKind {
    const char* Name;
    std::function<void(TFixedQuery&)> Set;
};

const TQueryKind Queries[] = {
    {"ratings", [](TFixedQuery& q) { q.Where("VaMax", "<", "300").Where("PaMax", ">", "10"); }},
    {"short_mu", [](TFixedQuery& q) { q.Where("Ra", ">", "5000").Where("Mu", ">", "20"); }},
    {"both_approx", [](TFixedQuery& q) { q.Where("VaMax", "~", "250").Where("Mu", "~", "30"); q.TolerancePercent = 20; }},
    {"basing_only",
     [](TFixedQuery& q) {
         q.Pinout = TPinoutChoice::Basing;
         q.Basing = "SynBase3";
     }},
};

// Counts the rows and touches their texts, as a window would copy them.
class TCount : public TRunObserver {
public:
    void AddResult(const TQueryResult& result) override
    {
        ++Rows;
        benchmark::DoNotOptimize(result.Cells[1].data());
    }
    std::int64_t Rows = 0;
};

enum class TMode { Indexed, IndexedCold, Plain };

void RunSearch(benchmark::State& state, int scale, const TQueryKind& kind, TMode mode)
{
    auto& db = Loaded(scale);
    TFixedQuery query;
    kind.Set(query);
    auto warm = std::make_unique<TParamSearch>(db);
    warm->Prepare();
    std::int64_t rows = 0;
    for (auto _ : state) {
        TCount count;
        if (mode == TMode::IndexedCold) {
            TParamSearch cold(db);
            cold.Run(query, count, TScan::Indexed);
        } else {
            warm->Run(query, count, mode == TMode::Plain ? TScan::Plain : TScan::Indexed);
        }
        rows = count.Rows;
    }
    state.counters["rows"] = double(rows);
}

// What the indexed scan builds once per database (the first run pays it).
void PrepareIndex(benchmark::State& state, int scale)
{
    auto& db = Loaded(scale);
    for (auto _ : state) {
        TParamSearch search(db);
        search.Prepare();
        benchmark::ClobberMemory();
    }
}

void Register()
{
    for (int scale : {1, 10}) {
        const std::string name = "Prepare/scale" + std::to_string(scale);
        benchmark::RegisterBenchmark(name.c_str(), [scale](benchmark::State& s) { PrepareIndex(s, scale); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    for (int scale : {1, 10})
        for (const auto& kind : Queries)
            for (TMode mode : {TMode::Indexed, TMode::IndexedCold, TMode::Plain}) {
                const char* modeName = mode == TMode::Indexed ? "indexed" : mode == TMode::Plain ? "plain" : "indexed_cold";
                const std::string name =
                    std::string("Search/") + kind.Name + "/" + modeName + "/scale" + std::to_string(scale);
                auto* b = benchmark::RegisterBenchmark(name.c_str(), [scale, &kind, mode](benchmark::State& s) {
                    RunSearch(s, scale, kind, mode);
                });
                b->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
                // On a busy machine the fastest repetition says most.
                b->ComputeStatistics("min", [](const std::vector<double>& v) {
                    return *std::min_element(v.begin(), v.end());
                });
                // The plain scan at scale 10 takes seconds a run.
                if (mode == TMode::Plain)
                    b->Iterations(scale == 1 ? 5 : 1)->Repetitions(scale == 1 ? 5 : 3);
                else
                    b->Repetitions(9);
            }
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
