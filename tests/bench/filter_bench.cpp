// The Gaussian blur of a 1024 x 600 graphic at strength 16 (kernel 16):
// the shader road against the software road, in the same run. Each
// iteration filters the graphic into another and reads one pixel of the
// result back, so that the device has finished its passes; the two roads
// take turns. Reported per call and road: the wall-clock milliseconds and
// the process's CPU milliseconds (every thread, the software rasterizer's
// workers too), and the two ratios.
//
// With the software rasterizer of the GL stand-in, the shader road's wall
// time depends on how many of its worker threads find a free core, so the
// wall ratio follows the machine's load; its CPU ratio does not. Fix the
// worker count to compare runs: LP_NUM_THREADS=0 draws on the calling
// thread alone. A busy machine also moves each road's CPU time (the
// software road's more, through the caches its neighbours share), so the
// least CPU time of one call per road is reported too, with the load
// average at the end of the run.
//
// Goal: the shader road at least 5 times faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "runtime/core/core_api.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/image/image_api.h"
#include "runtime/shader/filter.h"
#include "tests/bench/bench_runtime.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kPixelWidth = 16;
constexpr int kStrength = 1600;  // strength 16, times 100

using Clock = std::chrono::steady_clock;

// CPU time of the whole process so far, in milliseconds.
double ProcessCpuMs() {
  timespec t = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

int MakeDrawable() {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.drawable = 1;
  settings.drawableAlpha = 1;
  settings.alphaChannel = 1;
  return MakeGraph(&settings, kWidth, kHeight, 0, 0, 0);
}

// One pixel read back: the device's work on the graphic is done.
void Finish(int graph) {
  const RECT one = {0, 0, 1, 1};
  BASEIMAGE image = {};
  if (CreateBackBufferLockSurfaces(&one, &image, graph, 1, 0) == 0) {
    benchmark::DoNotOptimize(image.Pixels);
    ReleaseBackBufferLockSurface();
  }
}

void BM_GaussShaderAgainstSoftware(benchmark::State& state) {
  if (!StartBenchRuntime(state, kWidth, kHeight, 32)) return;
  const int source = MakeDrawable();
  const int dest = MakeDrawable();
  if (source < 0 || dest < 0) {
    LibraryEnd();
    state.SkipWithError("no drawable graphics");
    return;
  }
  SetDrawScreen(source);
  for (int i = 0; i < 200; ++i) {
    DrawBox((i * 97) % kWidth, (i * 53) % kHeight, (i * 97) % kWidth + 40, (i * 53) % kHeight + 30,
            GetColor(i * 7 % 256, i * 13 % 256, i * 29 % 256), 1);
  }
  SetDrawScreen(-2);
  SetFilterSoftwareRoadForTest(0);
  if (!IsFilterShaderRoad()) {
    LibraryEnd();
    state.SkipWithError("no programmable shaders");
    return;
  }
  // One untimed call of each road first: the software rasterizer compiles
  // the pass's program on its first draw, a cost of the first call alone.
  for (int road = 0; road < 2; ++road) {
    SetFilterSoftwareRoadForTest(road);
    GraphFilterRectBlt(source, dest, 0, 0, kWidth, kHeight, 0, 0, kFilterGauss, kPixelWidth, kStrength);
    Finish(dest);
  }
  Clock::duration wall[2] = {};
  double cpuMs[2] = {};
  double leastCpuMs[2] = {1.0e9, 1.0e9};
  for (auto _ : state) {
    for (int road = 0; road < 2; ++road) {
      SetFilterSoftwareRoadForTest(road);
      const Clock::time_point start = Clock::now();
      const double cpuStart = ProcessCpuMs();
      GraphFilterRectBlt(source, dest, 0, 0, kWidth, kHeight, 0, 0, kFilterGauss, kPixelWidth, kStrength);
      Finish(dest);
      const double spent = ProcessCpuMs() - cpuStart;
      cpuMs[road] += spent;
      leastCpuMs[road] = std::min(leastCpuMs[road], spent);
      wall[road] += Clock::now() - start;
    }
    ProcessMessage();
  }
  SetFilterSoftwareRoadForTest(0);
  const double n = static_cast<double>(state.iterations());
  const double shaderMs = std::chrono::duration<double, std::milli>(wall[0]).count() / n;
  const double softwareMs = std::chrono::duration<double, std::milli>(wall[1]).count() / n;
  state.counters["shader ms"] = shaderMs;
  state.counters["software ms"] = softwareMs;
  state.counters["software / shader"] = shaderMs > 0.0 ? softwareMs / shaderMs : 0.0;
  state.counters["shader cpu ms"] = cpuMs[0] / n;
  state.counters["software cpu ms"] = cpuMs[1] / n;
  state.counters["cpu software / shader"] = cpuMs[0] > 0.0 ? cpuMs[1] / cpuMs[0] : 0.0;
  state.counters["least shader cpu ms"] = leastCpuMs[0];
  state.counters["least software cpu ms"] = leastCpuMs[1];
  double average[1] = {};
  if (getloadavg(average, 1) == 1) state.counters["load average"] = average[0];
  DeleteGraph(source);
  DeleteGraph(dest);
  LibraryEnd();
}

BENCHMARK(BM_GaussShaderAgainstSoftware)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
