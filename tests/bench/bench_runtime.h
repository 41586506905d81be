// The runtime started for a benchmark that draws through it: windowed, no
// log file, no wait for the vertical blank.
#pragma once

#include <benchmark/benchmark.h>

#include "runtime/core/core_api.h"
#include "runtime/graphics/graphics_api.h"

// Starts the runtime on a screen of this size and colour depth; when it does
// not start the benchmark is marked skipped and false comes back.
inline bool StartBenchRuntime(benchmark::State& state, int width, int height, int colorBits) {
  SetOutputLogFileFlag(0);
  ChangeWindowMode(1);
  SetGraphMode(width, height, colorBits, 60);
  SetWaitVSyncFlag(0);
  if (LibraryInit() != 0) {
    state.SkipWithError("the runtime did not start");
    return false;
  }
  return true;
}
