// SPDX-License-Identifier: GPL-3.0-or-later
// The tube data view's searches and its presentation of one designator, on
// synthetic packs of scale 1 and 10: through the indexes (built once, timed
// apart as BuildIndexes) and as plain table scans, the way the program
// always walked the tables. Second argument: 0 indexed, 1 scan.
// FilterAsYouType's goal: one refilter under 2 ms at scale 1 and 20 ms at
// scale 10, indexed. FitsOneTube's: under 2 ms and 20 ms for a tube on the
// most crowded base; FitsEveryTube's: the list of every designator under
// 5 s at scale 1.
#include "packwriter/Synth.h"
#include "tubeview/core/Fits.h"
#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubedataCore.h"

#include "datapack/Declares.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

struct TLoaded {
    std::unique_ptr<datapack::TDatabase> Db;
    std::string Busiest;    // the designator with the most substitutes and data sheets
    std::string BasingName; // the pinout search's name: the busiest tube's basing
    std::string Crowded;    // a tube on the base most designators share
};

const TLoaded& Loaded(int scale)
{
    static std::map<int, TLoaded> packs;
    auto& p = packs[scale];
    if (p.Db)
        return p;
    const auto bytes = packwriter::WritePack(packwriter::SynthesizeSource(scale));
    p.Db = std::make_unique<datapack::TDatabase>();
    p.Db->CreateTables();
    bool failed = false;
    datapack::LoadDatabase(*p.Db, bytes, [](const std::string&) {}, [](const std::string&) {}, failed);
    if (failed)
        std::abort();

    std::map<std::int32_t, int> count;
    for (const auto& s : p.Db->Substitutes().Items) {
        ++count[s.First];
        if (s.Second != s.First)
            ++count[s.Second];
    }
    for (const auto& s : p.Db->Sheets().Items)
        ++count[s.DesString];
    const auto& des = p.Db->Designators();
    std::int32_t best = 0;
    for (std::int32_t r = 0; r < des.Count; ++r)
        if (count[des.Items[std::size_t(r)].DesString] > count[des.Items[std::size_t(best)].DesString] &&
            des.HasBasing(r))
            best = r;
    p.Busiest = des.DesignatorText(best);
    p.BasingName = des.BasingName(best);

    std::map<std::string, std::vector<std::int32_t>> byBase;
    for (std::int32_t r = 0; r < des.Count; ++r)
        if (des.HasBasing(r))
            byBase[des.BaseName(r)].push_back(r);
    const std::vector<std::int32_t>* crowded = nullptr;
    for (const auto& [base, rows] : byBase)
        if (!crowded || rows.size() > crowded->size())
            crowded = &rows;
    p.Crowded = des.DesignatorText(crowded->front());
    return p;
}

tubeview::TLookup Mode(const benchmark::State& state)
{
    return state.range(1) == 0 ? tubeview::TLookup::Indexed : tubeview::TLookup::Scan;
}

template <typename F>
void Run(benchmark::State& state, F&& work)
{
    const auto& p = Loaded(int(state.range(0)));
    tubeview::TTubedataCore core(*p.Db, Mode(state));
    if (Mode(state) == tubeview::TLookup::Indexed)
        core.BuildIndexes();
    for (auto _ : state)
        work(core, p);
}

void FilterEverything(benchmark::State& state)
{
    Run(state, [&](auto& core, const TLoaded&) {
        const auto hits = core.FilterByPrefix("");
        benchmark::DoNotOptimize(hits.data());
        state.counters["hits"] = double(hits.size());
    });
}

void FilterSix(benchmark::State& state)
{
    Run(state, [&](auto& core, const TLoaded&) {
        const auto hits = core.FilterByPrefix("6");
        benchmark::DoNotOptimize(hits.data());
        state.counters["hits"] = double(hits.size());
    });
}

// One refilter of the filter as you type, for each step of typing "AX7"
// (third argument: how many letters typed), then for "6", the text with
// the most tubes beginning with it.
void FilterAsYouType(benchmark::State& state)
{
    static const char* const typed[] = {"A", "AX", "AX7", "6"};
    const std::string key = typed[state.range(2)];
    Run(state, [&](auto& core, const TLoaded&) {
        const auto hits = core.FilterByText(key);
        benchmark::DoNotOptimize(hits.Containing.data());
        state.counters["beginning"] = double(hits.Beginning.size());
        state.counters["containing"] = double(hits.Containing.size());
    });
}

void PinoutSearch(benchmark::State& state)
{
    Run(state, [&](auto& core, const TLoaded& p) {
        const auto hits = core.PinoutSearch(p.BasingName);
        benchmark::DoNotOptimize(hits.data());
        state.counters["hits"] = double(hits.size());
    });
}

void ShowBusiest(benchmark::State& state)
{
    Run(state, [&](auto& core, const TLoaded& p) {
        const auto d = core.Show(p.Busiest);
        benchmark::DoNotOptimize(d.Sheets.data());
        state.counters["subs"] = double(d.Substitutes.size());
        state.counters["sheets"] = double(d.Sheets.size());
    });
}

// A name of 100 kB the pack lacks, as a paste into the filter field or a
// command line gives it: the look-up the tool makes and the suggestions
// (third argument: 0 letters and digits after the busiest tube's name, a
// place to cut at every character; 1 a maker's word of dashes before it;
// 2 a note of spaces after it). Goal: under 50 ms at scale 1.
void SuggestLongName(benchmark::State& state)
{
    const std::string& tube = Loaded(int(state.range(0))).Busiest;
    std::string cuts = tube;
    while (cuts.size() < 100000)
        cuts += "Q7";
    const std::string names[] = {cuts, "Brand" + std::string(100000, '-') + tube,
                                 tube + std::string(100000, ' ') + "x"};
    const std::string& typed = names[state.range(2)];
    Run(state, [&](auto& core, const TLoaded&) {
        const auto found = tubeview::ResolveDesignator(core, typed);
        const auto suggestions = tubeview::SuggestNames(core, typed);
        benchmark::DoNotOptimize(found);
        state.counters["suggestions"] = double(suggestions.size());
    });
}

void BuildIndexes(benchmark::State& state)
{
    const auto& p = Loaded(int(state.range(0)));
    for (auto _ : state) {
        tubeview::TTubedataCore core(*p.Db);
        core.BuildIndexes();
        benchmark::ClobberMemory();
    }
}

// The finder's profiles and index by base are built once per pack, apart.
void FitsOneTube(benchmark::State& state)
{
    const auto& p = Loaded(int(state.range(0)));
    tubeview::TFitFinder finder(*p.Db);
    finder.BuildIndex();
    for (auto _ : state) {
        const auto list = finder.Find(p.Crowded);
        benchmark::DoNotOptimize(list.Candidates.data());
        state.counters["candidates"] = double(list.Candidates.size());
    }
}

void FitsEveryTube(benchmark::State& state)
{
    const auto& p = Loaded(int(state.range(0)));
    const auto& des = p.Db->Designators();
    std::vector<std::string> all;
    for (std::int32_t r = 0; r < des.Count; ++r)
        all.push_back(des.DesignatorText(r));
    for (auto _ : state) {
        tubeview::TFitFinder finder(*p.Db);
        std::size_t candidates = 0;
        for (const auto& d : all)
            candidates += finder.Find(d).Candidates.size();
        state.counters["candidates"] = double(candidates);
    }
}

void FitsBuildIndex(benchmark::State& state)
{
    const auto& p = Loaded(int(state.range(0)));
    for (auto _ : state) {
        tubeview::TFitFinder finder(*p.Db);
        finder.BuildIndex();
        benchmark::ClobberMemory();
    }
}

void BothModes(benchmark::internal::Benchmark* b)
{
    for (int scale : {1, 10})
        for (int mode : {0, 1})
            b->Args({scale, mode});
    b->ArgNames({"scale", "scan"})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(FilterEverything)->Apply(BothModes);
BENCHMARK(FilterSix)->Apply(BothModes);
BENCHMARK(PinoutSearch)->Apply(BothModes);
BENCHMARK(FilterAsYouType)->Apply([](benchmark::internal::Benchmark* b) {
    for (int scale : {1, 10})
        for (int mode : {0, 1})
            for (int text = 0; text < 4; ++text)
                b->Args({scale, mode, text});
    b->ArgNames({"scale", "scan", "text"})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
});
BENCHMARK(ShowBusiest)->Apply(BothModes);
BENCHMARK(SuggestLongName)
    ->ArgsProduct({{1}, {0}, {0, 1, 2}})
    ->ArgNames({"scale", "scan", "name"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FitsOneTube)->Arg(1)->Arg(10)->ArgName("scale")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FitsBuildIndex)->Arg(1)->Arg(10)->ArgName("scale")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FitsEveryTube)->Arg(1)->ArgName("scale")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BuildIndexes)->Arg(1)->Arg(10)->ArgName("scale")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
