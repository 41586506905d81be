// A whole game of four CPU seats run headless without frame pacing, the
// rules' updates only (no drawing): frames per second and how many times
// real time (60 frames a second) that is. Goal: at least 100 times real
// time.
#include <benchmark/benchmark.h>

#include "tests/driver/cpu_game.h"

namespace {

void BM_CpuGameUpdatesOnly(benchmark::State& state) {
  long frames = 0;
  for (auto _ : state) {
    const CpuGameResult result = RunCpuGame({1, 400000}, [](const std::string&) {});
    frames += result.frames;
    benchmark::DoNotOptimize(result.hash);
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["times_real_time"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuGameUpdatesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
