// The game scene through the game's own frame loop (the game driver, no
// pacing) on the software GL:
// - one frame of a game in progress (board, 49 panels, pieces, four status
//   panels, phase text): frame time and device draw calls per frame. Goal:
//   under 20 draw calls, and a frame time within 1.5 times that of the
//   runtime's game-frame benchmark in the same run;
// - a four-CPU game drawn every frame: frames per second and times real
//   time. Goal: at least 3 times real time (180 frames a second).
// Both report wall time and the process's CPU time (every thread of the
// software GL included) per frame: "cpu ms/frame" measures the work apart
// from the machine's load. Run with LP_NUM_THREADS=0 the software GL fills
// in the calling thread, so wall and CPU time meet on a quiet machine; the
// load average is in the benchmark's context lines. The game-scene frame
// also reports the 10th percentile and the median of its frames' CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "application/scenes/scene_game.h"
#include "application/netplay/player_record.h"
#include "platform/d3d9/fault_hooks.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/runtime.h"
#include "tests/driver/cpu_game.h"
#include "tests/driver/game_driver.h"

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_GameSceneFrame(benchmark::State& state) {
  GameDriver driver;
  if (!driver.Start(kDriverLoadingScene)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  driver.Step(2);
  for (int& seat : SeatState) seat = kSeatLocalCpu;
  SeedRandom(1);
  auto* scene = new CScene_DiceTest(DefaultCpuGameSetup());
  driver.Switch(scene);
  // A game in progress: the opening placed, some turns played (undrawn, to
  // get there sooner: drawing draws no random numbers).
  driver.loop()->testOptions.drawing = false;
  driver.StepUntil([&] { return scene->session.game.turnCount >= 6; }, 20000);
  driver.loop()->testOptions.drawing = true;
  driver.Step(2);
  int64_t drawCalls = 0;
  std::vector<double> frameCpu;
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    ClearVertexBatchDrawCount();
    const double before = ProcessCpuSeconds();
    driver.Step(1);
    frameCpu.push_back(ProcessCpuSeconds() - before);
    drawCalls += GetVertexBatchDrawCount();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["draw calls/frame"] = static_cast<double>(drawCalls) / frames;
  state.counters["cpu ms/frame"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 / frames;
  // A loaded machine stretches some frames' processor time too (shared
  // cores and caches); the lower quantiles of the single frames move least.
  std::sort(frameCpu.begin(), frameCpu.end());
  if (!frameCpu.empty()) {
    state.counters["cpu ms/frame p10"] = frameCpu[frameCpu.size() / 10] * 1000.0;
    state.counters["cpu ms/frame p50"] = frameCpu[frameCpu.size() / 2] * 1000.0;
  }
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Argument 1: the device redraws only what changed since the last frame;
// 0: every frame whole.
void BM_CpuGameDrawn(benchmark::State& state) {
  PlatformD3d9SetFrameRecordingForTests(state.range(0) != 0);
  GameDriver driver;
  if (!driver.Start(kDriverLoadingScene)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  driver.Step(2);
  long frames = 0;
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    const CpuGameResult result = RunDrawnCpuGame(driver, {1, static_cast<long>(state.range(1))}, [](const std::string&) {});
    frames += result.frames;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["times real time"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
  state.counters["cpu ms/frame"] = (ProcessCpuSeconds() - cpuStart) * 1000.0 / static_cast<double>(frames);
  PlatformD3d9SetFrameRecordingForTests(true);
}
BENCHMARK(BM_CpuGameDrawn)->Args({1, 6000})->Args({0, 6000})->Args({1, 600})->Args({0, 600})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
