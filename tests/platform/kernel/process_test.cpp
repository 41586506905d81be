/*
 * Checks the process-level calls. The program's module file name must be a drive-Z DOS path that
 * resolves back to the running executable. Module handle lookups are checked before and after a
 * library is loaded. Debug output must reach stderr only while an environment variable is set, and
 * the parent must see the code passed to ExitProcess. The tests share no state apart from that
 * environment variable, which the debug test unsets again before it ends.
 */
#include "platform/kernel/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path_namespace.h"

namespace {

// readlink does not terminate its result, so the string is built from the returned byte count; a
// failed call returns -1 and yields an empty string.
std::string ExecutablePath() {
  char link[4096];
  ssize_t n = readlink("/proc/self/exe", link, sizeof(link) - 1);
  return std::string(link, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(Process, ModuleFileNameIsTheProgramOnDriveZ) {
  char name[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, name, sizeof(name));
  ASSERT_GT(length, 3u);
  EXPECT_EQ(length, std::strlen(name));
  EXPECT_EQ(std::string(name, 3), "Z:\\");
  EXPECT_EQ(std::strchr(name, '/'), nullptr);
  EXPECT_EQ(PlatformResolvePath(name).linuxPath, ExecutablePath());
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), name, sizeof(name)), length);

  // With a 5-byte buffer the call fills all 5 bytes, reports 5 and ERROR_INSUFFICIENT_BUFFER, and
  // still terminates the text, so only the first 4 characters of the full name remain.
  char small[5];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), sizeof(small));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(name, 4));
}

TEST(Process, ModuleHandlesOfTheProgramAndOfLoadedModules) {
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  // winmm.dll has not been loaded yet, so the lookup fails; after FreeLibrary drops the load it
  // fails again.
  EXPECT_EQ(GetModuleHandleA("winmm.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE winmm = LoadLibraryA("winmm.dll");
  // The lookup ignores case and supplies the absent ".dll", so "WINMM" finds the module loaded as
  // "winmm.dll".
  EXPECT_EQ(GetModuleHandleA("WINMM"), winmm);
  FreeLibrary(winmm);
  EXPECT_EQ(GetModuleHandleA("winmm.dll"), nullptr);
}

TEST(Process, DebugOutputReachesStderrOnlyWhenAsked) {
  unsetenv("MORVANE_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  OutputDebugStringA("quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  setenv("MORVANE_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  // With the variable set, the bytes come out on stderr converted to UTF-8.
  OutputDebugStringA("\x90\xac\x8c\xf7\x82\xb5\x82\xdc\x82\xb5\x82\xbd\n");  // Shift-JIS text
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "成功しました\n");
  unsetenv("MORVANE_DEBUG_OUTPUT");
}

TEST(ProcessDeathTest, ExitProcessEndsWithTheCode) {
  // A POSIX exit status keeps only the low 8 bits, so -1 passed as UINT (0xFFFFFFFF) is seen as
  // 255.
  EXPECT_EXIT(ExitProcess(static_cast<UINT>(-1)), testing::ExitedWithCode(255), "");
  EXPECT_EXIT(ExitProcess(3), testing::ExitedWithCode(3), "");
}

}  // namespace
