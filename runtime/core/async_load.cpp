#include "runtime/core/async_load.h"

#include "platform/kernel/kernel.h"

namespace {

int gAsyncInitialised = 0;
DWORD gMainThreadId = 0;
int gAsyncLoadDefault = 0;

}  // namespace

int InitAsyncLoad(DWORD mainThreadId) {
  if (gAsyncInitialised) return -1;
  gMainThreadId = mainThreadId;
  gAsyncInitialised = 1;
  return 0;
}

int StartAsyncWorkers(int) { return 0; }

int EndAsyncWorkers() { return 0; }

int TermAsyncLoad() {
  if (!gAsyncInitialised) return -1;
  gAsyncInitialised = 0;
  return 0;
}

int CancelAsyncTask(int, int) { return kCancelResultNotFound; }

int RunMainThreadCalls() { return GetCurrentThreadId() == gMainThreadId ? 0 : -1; }

int SetAsyncLoadDefault(int flag) {
  gAsyncLoadDefault = flag;
  return 0;
}

int GetAsyncLoadDefault() { return gAsyncLoadDefault != 0 ? 1 : 0; }
