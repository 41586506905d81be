// How much of the screen a drawn four-CPU game changes from one frame to
// the next, which bounds what redrawing only the changed region can gain:
// per frame, the share of pixels that differ from the last frame (both read
// back), the share the union of the changed operations' bounds covers, and
// the share the device redrew. Reports the median and 90th percentile of
// each over the game's first frames, and the frames the device drew whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "application/scenes/scene_game.h"
#include "platform/d3d9/fault_hooks.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/runtime.h"
#include "tests/driver/cpu_game.h"
#include "tests/driver/game_driver.h"

namespace {

// Pixels of the union of the rectangles, on a coarse grid of their edges.
int64_t UnionArea(const std::vector<RECT>& rects) {
  std::vector<LONG> xs, ys;
  for (const RECT& r : rects) {
    xs.insert(xs.end(), {r.left, r.right});
    ys.insert(ys.end(), {r.top, r.bottom});
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  int64_t area = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      for (const RECT& r : rects) {
        if (r.left <= xs[i] && xs[i + 1] <= r.right && r.top <= ys[j] && ys[j + 1] <= r.bottom) {
          area += int64_t{xs[i + 1] - xs[i]} * (ys[j + 1] - ys[j]);
          break;
        }
      }
    }
  }
  return area;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void BM_CpuGameChangedShare(benchmark::State& state) {
  GameDriver driver;
  if (!driver.Start(kDriverLoadingScene)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  driver.Step(2);
  std::vector<double> pixelShare, boundsShare, redrawnShare;
  int whole = 0;
  for (auto _ : state) {
    for (int& seat : SeatState) seat = kSeatLocalCpu;
    MySeat = 0;
    SeedRandom(1);
    auto* scene = new CScene_DiceTest(DefaultCpuGameSetup());
    driver.Switch(scene);
    std::vector<uint32_t> last;
    for (int frame = 0; frame < state.range(0); ++frame) {
      if (driver.Step(1) != 1) break;
      std::vector<uint32_t> now = ReadDrawScreen(kScreenWidth, kScreenHeight);
      D3D9_FRAME_STATS stats;
      PlatformD3d9FrameStatsForTests(GetD3DDevice(), &stats);
      if (!last.empty() && now.size() == last.size()) {
        int64_t differ = 0;
        for (size_t i = 0; i < now.size(); ++i) differ += now[i] != last[i];
        const double screen = static_cast<double>(now.size());
        pixelShare.push_back(static_cast<double>(differ) / screen);
        if (stats.partial) {
          boundsShare.push_back(static_cast<double>(UnionArea(stats.changed)) / screen);
          redrawnShare.push_back(static_cast<double>(UnionArea(stats.redrawn)) / screen);
        } else {
          ++whole;
          boundsShare.push_back(1.0);
          redrawnShare.push_back(1.0);
        }
        if (std::getenv("REDRAW_SHARE_LOG") != nullptr) {
          std::printf("frame %d ops %zu partial %d differ %.4f changed %zu:", frame, stats.operations,
                      stats.partial ? 1 : 0, pixelShare.back(), stats.changed.size());
          for (const RECT& r : stats.changed) std::printf(" [%d,%d-%d,%d]", r.left, r.top, r.right, r.bottom);
          std::printf("\n");
        }
      }
      last = std::move(now);
    }
  }
  state.counters["pixels p50 %"] = Quantile(pixelShare, 0.5) * 100.0;
  state.counters["pixels p90 %"] = Quantile(pixelShare, 0.9) * 100.0;
  state.counters["bounds p50 %"] = Quantile(boundsShare, 0.5) * 100.0;
  state.counters["bounds p90 %"] = Quantile(boundsShare, 0.9) * 100.0;
  state.counters["redrawn p50 %"] = Quantile(redrawnShare, 0.5) * 100.0;
  state.counters["redrawn p90 %"] = Quantile(redrawnShare, 0.9) * 100.0;
  state.counters["whole frames"] = whole;
}
BENCHMARK(BM_CpuGameChangedShare)->Arg(3000)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
