// The game scene through the game's own frame loop (the game driver, no
// pacing) on the software GL:
// - one frame of a game in progress (board, 49 panels, pieces, four status
//   panels, phase text): frame time and device draw calls per frame. Goal:
//   under 20 draw calls, and a frame time within 1.5 times that of the
//   runtime's game-frame benchmark in the same run;
// - a four-CPU game drawn every frame: frames per second and times real
//   time. Goal: at least 3 times real time (180 frames a second).
#include <benchmark/benchmark.h>

#include "application/game/scene_dice_test.h"
#include "application/netplay/player_record.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/runtime.h"
#include "tests/application/game/cpu_game.h"
#include "tests/driver/game_driver.h"

namespace {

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
  // A game in progress: the opening placed, some turns played.
  driver.StepUntil([&] { return scene->session.game.turnCount >= 6; }, 20000);
  int64_t drawCalls = 0;
  for (auto _ : state) {
    ClearVertexBatchDrawCount();
    driver.Step(1);
    drawCalls += GetVertexBatchDrawCount();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["draw calls/frame"] = static_cast<double>(drawCalls) / frames;
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CpuGameDrawn(benchmark::State& state) {
  GameDriver driver;
  if (!driver.Start(kDriverLoadingScene)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  driver.Step(2);
  long frames = 0;
  for (auto _ : state) {
    const CpuGameResult result = RunDrawnCpuGame(driver, {1, 6000}, [](const std::string&) {});
    frames += result.frames;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["times real time"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuGameDrawn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
