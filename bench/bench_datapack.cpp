// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and reading the pack, on synthetic packs of scale 1 and 10.
#include "packwriter/Synth.h"

#include "datapack/Declares.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

namespace {

// One pack per scale is built on the first call and cached in the static map. Every benchmark
// fetches its pack before its timed loop, so writing the pack is never timed.
const std::vector<std::uint8_t>& Pack(int scale)
{
    static std::map<int, std::vector<std::uint8_t>> packs;
    auto& p = packs[scale];
    if (p.empty())
        p = packwriter::WritePack(packwriter::SynthesizeSource(scale));
    return p;
}

// Aborts on a failed load, so the reading benchmarks never run on a database that only partly
// loaded.
std::unique_ptr<datapack::TDatabase> Loaded(int scale)
{
    auto db = std::make_unique<datapack::TDatabase>();
    db->CreateTables();
    bool failed = false;
    datapack::LoadDatabase(*db, Pack(scale), [](const std::string&) {}, [](const std::string&) {}, failed);
    if (failed)
        std::abort();
    return db;
}

void LoadWhole(benchmark::State& state)
{
    const auto& pack = Pack(int(state.range(0)));
    for (auto _ : state) {
        // Each iteration builds a new database, creates its tables, loads the pack and destroys
        // the database, and all of that is timed.
        datapack::TDatabase db;
        db.CreateTables();
        bool failed = false;
        datapack::LoadDatabase(db, pack, [](const std::string&) {}, [](const std::string&) {}, failed);
        // Keeps the load's outcome live, so the compiler cannot drop the call.
        benchmark::DoNotOptimize(failed);
    }
    // Bytes are counted as iterations times the pack size, so the reported rate is in pack bytes
    // per second.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pack.size()));
    state.counters["pack_bytes"] = double(pack.size());
}
BENCHMARK(LoadWhole)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void ChecksumOnly(benchmark::State& state)
{
    const auto& pack = Pack(int(state.range(0)));
    for (auto _ : state) {
        // A stream over the whole pack, whose Checksum covers every byte of it.
        datapack::TSubStream s(pack);
        benchmark::DoNotOptimize(s.Checksum());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pack.size()));
}
BENCHMARK(ChecksumOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The checksum's definition, a byte at a time: what the word form replaced.
void ChecksumBytewise(benchmark::State& state)
{
    const auto& pack = Pack(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(datapack::PackChecksumBytewise(pack));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pack.size()));
}
BENCHMARK(ChecksumBytewise)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The yardstick: a plain copy of the same bytes.
void CopyPack(benchmark::State& state)
{
    const auto& pack = Pack(int(state.range(0)));
    // The destination is allocated outside the loop so only the memcpy is timed. ClobberMemory
    // stops the compiler from dropping the copy as unused.
    std::vector<std::uint8_t> copy(pack.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pack.data(), pack.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pack.size()));
}
BENCHMARK(CopyPack)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void ExpandEveryDesignator(benchmark::State& state)
{
    const auto db = Loaded(int(state.range(0)));
    // Count is re-read from Designators() on every row, and every row from 0 to Count - 1 is
    // expanded on each iteration.
    for (auto _ : state)
        for (std::int32_t r = 0; r < db->Designators().Count; ++r)
            benchmark::DoNotOptimize(db->Designators().DesignatorText(r));
}
BENCHMARK(ExpandEveryDesignator)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void FindLateDesignator(benchmark::State& state)
{
    const auto db = Loaded(int(state.range(0)));
    const auto& des = db->Designators();
    // The search text is the last designator row's string, expanded once before the timed loop.
    const std::string late = db->DesignatorStrings.ExpandString(des.Items[std::size_t(des.Count - 1)].DesString);
    for (auto _ : state) {
        // FindDesString writes its result into index, which is reset to 0 before each search.
        std::int32_t index = 0;
        benchmark::DoNotOptimize(db->DesignatorStrings.FindDesString(late, index));
    }
}
BENCHMARK(FindLateDesignator)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void DecodeLargestPicture(benchmark::State& state)
{
    const auto db = Loaded(int(state.range(0)));
    std::string largest;
    std::size_t most = 0;
    // Picks the picture with the largest DataLength. Because the comparison is strict, the first
    // of several pictures of equal length wins.
    for (const auto& e : datapack::ListPictures(db->BitmapData))
        if (e.DataLength > most) {
            most = e.DataLength;
            largest = e.Name;
        }
    for (auto _ : state)
        benchmark::DoNotOptimize(db->DecodeBitmap(largest));
}
BENCHMARK(DecodeLargestPicture)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs every registered benchmark with each of its arguments.
BENCHMARK_MAIN();
