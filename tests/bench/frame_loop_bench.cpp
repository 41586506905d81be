// The game paces its frames on ProcessMessage and the microsecond counter:
// one call of the pump, the frame's work, then a spin until 16,666 us have
// passed since the frame began. The pump must leave room for that, so the
// loop holds 60 frames per second ("fps" should read 60). The second case
// shows what one pump call costs on its own with a busy queue.
#include <benchmark/benchmark.h>

#include "platform/user/user.h"
#include "runtime/core/core_api.h"

namespace {

constexpr int64_t kFrameMicroseconds = 16666;

class RuntimeSession {
 public:
  RuntimeSession() {
    SetOutputLogFileFlag(0);
    ChangeWindowMode(1);
    ok_ = LibraryInit() == 0;
  }
  ~RuntimeSession() { LibraryEnd(); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

void BM_FrameLoopAt60(benchmark::State& state) {
  RuntimeSession session;
  if (!session.ok()) {
    state.SkipWithError("the runtime did not start");
    return;
  }
  // What the window's creation queued is not part of a steady frame.
  for (int i = 0; i < 10; ++i) ProcessMessage();
  for (auto _ : state) {
    int64_t start = GetNowHiPerformanceCount();
    if (ProcessMessage() != 0) {
      state.SkipWithError("the program was asked to end");
      break;
    }
    while (GetNowHiPerformanceCount() - start < kFrameMicroseconds) {
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoopAt60)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PumpWithFiveQueuedMessages(benchmark::State& state) {
  RuntimeSession session;
  if (!session.ok()) {
    state.SkipWithError("the runtime did not start");
    return;
  }
  HWND window = GetMainWindowHandle();
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) PostMessageA(window, WM_NULL, 0, 0);
    benchmark::DoNotOptimize(ProcessMessage());
  }
}
BENCHMARK(BM_PumpWithFiveQueuedMessages)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
