// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from starting the process to the first designator shown, as
// wall time of a child process (startup_probe, the program's own start-up),
// beside an empty Qt main window (startup_minimal) as the floor, and a
// window with a line of text, which also loads the fonts. The fixed
// 100 ms pause of the main window's first showing is reported apart, as
// pause_ms, and the time without it as without_pause_ms; the steps the
// probe passes (ms since its main) are counters too. Without a display the
// children run on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs the program, reads its "step microseconds" lines; returns the wall
// time from the spawn to its exit in seconds.
double RunChild(const std::string& program, const std::string& argument, std::map<std::string, double>& steps)
{
    int out[2];
    if (pipe(out) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string arg0 = program;
    std::string arg1 = argument;
    char* argv[] = {arg0.data(), argument.empty() ? nullptr : arg1.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        std::abort();
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.find("shown") == std::string::npos) {
        std::fprintf(stderr, "%s did not show its window:\n%s\n", program.c_str(), text.c_str());
        std::abort();
    }
    std::istringstream lines(text);
    std::string step;
    long long us = 0;
    while (lines >> step >> us)
        steps[step] = double(us) / 1000.0;
    return std::chrono::duration<double>(end - start).count();
}

void Start(benchmark::State& state, const std::string& program, const std::string& argument)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::map<std::string, double> sum;
    for (auto _ : state) {
        std::map<std::string, double> steps;
        const double seconds = RunChild(program, argument, steps);
        state.SetIterationTime(seconds);
        for (const auto& [name, ms] : steps)
            sum[name] += ms;
        const double pause = steps.count("painted") ? steps["splash_hidden"] - steps["painted"] : 0.0;
        sum["pause_ms"] += pause;
        sum["without_pause_ms"] += seconds * 1000.0 - pause;
    }
    for (const auto& [name, total] : sum)
        state.counters[name] = total / double(state.iterations());
}

void Options(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Startup/program_to_first_designator",
                                 [](benchmark::State& s) { Start(s, STARTUP_PROBE, RUZEDO_PACK); })
        ->Apply(Options);
    benchmark::RegisterBenchmark("Startup/empty_qt_window", [](benchmark::State& s) { Start(s, STARTUP_MINIMAL, ""); })
        ->Apply(Options);
    benchmark::RegisterBenchmark("Startup/qt_window_with_text",
                                 [](benchmark::State& s) { Start(s, STARTUP_MINIMAL, "--text"); })
        ->Apply(Options);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
