#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"

namespace {

using TimeGetTimeFn = DWORD (*)();

TEST(KernelModules, WinmmCarriesTheTimersAndCanGoMissing) {
  HMODULE winmm = LoadLibraryA("WINMM.DLL");
  ASSERT_NE(winmm, nullptr);
  for (const char* name :
       {"timeSetEvent", "timeKillEvent", "timeBeginPeriod", "timeEndPeriod", "timeGetTime", "timeGetDevCaps"}) {
    EXPECT_NE(GetProcAddress(winmm, name), nullptr) << name;
  }
  auto get = reinterpret_cast<TimeGetTimeFn>(GetProcAddress(winmm, "timeGetTime"));
  // The two clocks are one: read in turn, each reading is at or after the
  // one before it (wrapping arithmetic, as the timer itself wraps).
  const DWORD before = timeGetTime();
  const DWORD through = get();
  const DWORD after = timeGetTime();
  EXPECT_LE(through - before, after - before);
  FreeLibrary(winmm);

  PlatformHideModule("winmm", true);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("winmm.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  PlatformResetHiddenModules();
  EXPECT_EQ(LoadLibraryA("no_such.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
