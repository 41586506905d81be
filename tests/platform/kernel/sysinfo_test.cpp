/*
 * Checks GetSystemInfo and its processor-count override, the memory status calls reached both
 * through GetProcAddress on Kernel32.dll and directly, and GetVersionExA with its version
 * override. The overrides are process-wide, so the tests that set one end by passing a count of 0
 * or a null version.
 */
#include "platform/kernel/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/module.h"

namespace {

using GlobalMemoryStatusExFn = BOOL (*)(LPMEMORYSTATUSEX);

TEST(SystemInfo, ProcessorsAndTheTestOverride) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GE(info.dwPageSize, 4096u);
  // The allocation granularity is fixed at 64 KiB, independent of the page size.
  EXPECT_EQ(info.dwAllocationGranularity, 65536u);
  PlatformSetProcessorCount(1);
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwNumberOfProcessors, 1u);
  // With one processor forced, the active mask has only bit 0 set.
  EXPECT_EQ(info.dwActiveProcessorMask, 1u);
  PlatformSetProcessorCount(0);
}

TEST(SystemInfo, MemoryStatusFromTheKernel32Module) {
  HMODULE kernel32 = LoadLibraryA("Kernel32.dll");
  ASSERT_NE(kernel32, nullptr);
  auto statusEx = reinterpret_cast<GlobalMemoryStatusExFn>(GetProcAddress(kernel32, "GlobalMemoryStatusEx"));
  ASSERT_NE(statusEx, nullptr);
  MEMORYSTATUSEX status{};
  // With dwLength left at 0 the call fails; once it equals sizeof(MEMORYSTATUSEX) it succeeds.
  EXPECT_FALSE(statusEx(&status));  // the length must be filled in
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  status.dwLength = sizeof(status);
  ASSERT_TRUE(statusEx(&status));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  FreeLibrary(kernel32);

  // GlobalMemoryStatus fills dwLength itself, and its total here matches the 64-bit one from the
  // Ex call.
  MEMORYSTATUS plain{};
  GlobalMemoryStatus(&plain);
  EXPECT_EQ(plain.dwLength, sizeof(plain));
  EXPECT_EQ(plain.dwTotalPhys, status.ullTotalPhys);
}

TEST(SystemInfo, VersionReportsWindows7UnlessOverridden) {
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 1");
  EXPECT_EQ(ex.wServicePackMajor, 1);

  OSVERSIONINFOA wrongSize{};
  // 12 is the size of neither version structure, so the call is refused.
  wrongSize.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExA(&wrongSize));

  OSVERSIONINFOA ninetyFive{};
  ninetyFive.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  ninetyFive.dwMajorVersion = 4;
  ninetyFive.dwBuildNumber = 1111;
  std::strcpy(ninetyFive.szCSDVersion, "C");
  // The override's fields are reported as given, including the minor version left at 0; passing
  // nullptr brings back 6.1.
  PlatformSetVersionInfo(&ninetyFive);
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof(v);
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_STREQ(v.szCSDVersion, "C");
  PlatformSetVersionInfo(nullptr);
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
}

}  // namespace
