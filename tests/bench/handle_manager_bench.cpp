// Handle validation runs on every call that takes a handle, so it must stay a
// few integer tests and one table read; creation must not scan the table
// while either end of the used range has room.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/core/handle_manager.h"

namespace {

void BM_ValidateHandle(benchmark::State& state) {
  HANDLEMANAGE manager{};
  InitHandleManager(&manager, kHandleKindGraphic, sizeof(HANDLEINFO), 32768, nullptr, nullptr, "bench");
  std::vector<int> handles;
  for (int i = 0; i < 1024; ++i) handles.push_back(NewHandle(&manager, -1));
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetHandleInfo(&manager, handles[next]));
    next = (next + 1) & 1023;
  }
  TermHandleManager(&manager);
}
BENCHMARK(BM_ValidateHandle);

void BM_CreateAndDeleteInAFullishTable(benchmark::State& state) {
  HANDLEMANAGE manager{};
  InitHandleManager(&manager, kHandleKindGraphic, sizeof(HANDLEINFO), 32768, nullptr, nullptr, "bench");
  for (int i = 0; i < state.range(0); ++i) NewHandle(&manager, -1);
  for (auto _ : state) {
    int handle = NewHandle(&manager, -1);
    DeleteHandle(&manager, handle);
  }
  TermHandleManager(&manager);
}
BENCHMARK(BM_CreateAndDeleteInAFullishTable)->Arg(16)->Arg(30000);

}  // namespace
