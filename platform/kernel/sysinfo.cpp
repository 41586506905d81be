/*
 * Fills the platform's system, memory and version structures from Linux sources: sched_getaffinity
 * or sysconf for processors, sysconf for the page size, and /proc/meminfo for memory. Two test
 * hooks replace figures. One is an atomic processor count in which 0 means the real count; the
 * other is a version record guarded by gVersionLock, which GetVersionExA copies out under that
 * lock. GlobalMemoryStatus is derived from GlobalMemoryStatusEx by narrowing each figure to
 * SIZE_T.
 */
#include "platform/kernel/sysinfo.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/kernel/errors.h"

namespace {

// Used both as the lowest application address and as the amount taken off the address space in
// GlobalMemoryStatusEx.
constexpr DWORD kAllocationGranularity = 65536;
constexpr ULONGLONG kUserAddressSpace = 0x00007FFFFFFEFFFFull;  // what a 64-bit process may map
constexpr ULONGLONG kKilobyte = 1024;

// 0 means no override; GetSystemInfo reads it once per call.
std::atomic<DWORD> gProcessorCountOverride{0};

std::mutex gVersionLock;
bool gVersionOverridden = false;
OSVERSIONINFOA gVersionOverride;

// Affinity comes first, so a process pinned to 2 of 8 CPUs reports 2; the fallback is the online
// count, then 1 if both calls fail.
DWORD RealProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<DWORD>(count);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<DWORD>(online) : 1;
}

struct MemoryFigures {
  ULONGLONG totalPhys = 0;
  ULONGLONG availPhys = 0;
  ULONGLONG totalSwap = 0;
  ULONGLONG freeSwap = 0;
};

// If the file cannot be opened, every figure stays 0, which GlobalMemoryStatusEx turns into a
// memory load of 0.
MemoryFigures ReadMemoryFigures() {
  MemoryFigures m;
  FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr) return m;
  char name[64];
  unsigned long long kilobytes;
  bool haveAvailable = false;
  ULONGLONG freeKb = 0;
  // Reading goes on while fscanf fills both the name and the number; names not listed below are
  // read and ignored. Values are in kB and are multiplied by 1024.
  while (std::fscanf(meminfo, "%63s %llu kB\n", name, &kilobytes) == 2) {
    if (std::strcmp(name, "MemTotal:") == 0) m.totalPhys = kilobytes * kKilobyte;
    if (std::strcmp(name, "MemAvailable:") == 0) m.availPhys = kilobytes * kKilobyte, haveAvailable = true;
    if (std::strcmp(name, "MemFree:") == 0) freeKb = kilobytes;
    if (std::strcmp(name, "SwapTotal:") == 0) m.totalSwap = kilobytes * kKilobyte;
    if (std::strcmp(name, "SwapFree:") == 0) m.freeSwap = kilobytes * kKilobyte;
  }
  std::fclose(meminfo);
  // Kernels without a MemAvailable line fall back to MemFree.
  if (!haveAvailable) m.availPhys = freeKb * kKilobyte;
  return m;
}

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  // Zeroing first leaves wReserved and wProcessorRevision at 0.
  std::memset(info, 0, sizeof(*info));
  DWORD processors = gProcessorCountOverride.load();
  if (processors == 0) processors = RealProcessorCount();
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#endif
  long page = sysconf(_SC_PAGESIZE);
  // Falls back to 4096 if sysconf fails.
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{kAllocationGranularity});
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(kUserAddressSpace));
  info->dwNumberOfProcessors = processors;
  // Sets one bit per processor, so 4 processors give 0xF. A count that reaches the mask width
  // gives all ones, which avoids a shift by the full width of the type.
  info->dwActiveProcessorMask =
      processors >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << processors) - 1);
  info->dwAllocationGranularity = kAllocationGranularity;
  info->wProcessorLevel = 6;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  // The caller must set dwLength first; any other value fails with ERROR_INVALID_PARAMETER.
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MemoryFigures m = ReadMemoryFigures();
  // The load is the used share in whole percent. Integer division floors the available share, so
  // the load rounds up: 16 GiB total with 4 GiB available gives 100 - 25 = 75.
  status->dwMemoryLoad =
      m.totalPhys == 0 ? 0 : static_cast<DWORD>(100 - (m.availPhys * 100 / m.totalPhys));
  status->ullTotalPhys = m.totalPhys;
  status->ullAvailPhys = m.availPhys;
  // The page-file figures are physical memory plus swap.
  status->ullTotalPageFile = m.totalPhys + m.totalSwap;
  status->ullAvailPageFile = m.availPhys + m.freeSwap;
  // The virtual size runs from kAllocationGranularity up to kUserAddressSpace inclusive, and all
  // of it is reported as available.
  status->ullTotalVirtual = kUserAddressSpace + 1 - kAllocationGranularity;
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (status == nullptr) return;
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof(ex);
  // The result is not checked: dwLength is set correctly above, so the only failing case of
  // GlobalMemoryStatusEx cannot occur.
  GlobalMemoryStatusEx(&ex);
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = static_cast<SIZE_T>(ex.ullTotalPhys);
  status->dwAvailPhys = static_cast<SIZE_T>(ex.ullAvailPhys);
  status->dwTotalPageFile = static_cast<SIZE_T>(ex.ullTotalPageFile);
  status->dwAvailPageFile = static_cast<SIZE_T>(ex.ullAvailPageFile);
  status->dwTotalVirtual = static_cast<SIZE_T>(ex.ullTotalVirtual);
  status->dwAvailVirtual = static_cast<SIZE_T>(ex.ullAvailVirtual);
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  // Only the two exact structure sizes are accepted; any other size fails with
  // ERROR_INSUFFICIENT_BUFFER.
  if (info == nullptr ||
      (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  OSVERSIONINFOA v{};
  {
    // The override is copied under the lock, so a concurrent PlatformSetVersionInfo cannot be seen
    // half-written; the caller's structure is filled after the lock is released.
    std::lock_guard<std::mutex> guard(gVersionLock);
    if (gVersionOverridden) {
      v = gVersionOverride;
    } else {
      v.dwMajorVersion = 6;
      v.dwMinorVersion = 1;
      v.dwBuildNumber = 7601;
      v.dwPlatformId = VER_PLATFORM_WIN32_NT;
      std::strcpy(v.szCSDVersion, "Service Pack 1");
    }
  }
  info->dwMajorVersion = v.dwMajorVersion;
  info->dwMinorVersion = v.dwMinorVersion;
  info->dwBuildNumber = v.dwBuildNumber;
  info->dwPlatformId = v.dwPlatformId;
  // The whole array is copied and its last byte forced to 0, so an override without a terminator
  // still yields a terminated string.
  std::memcpy(info->szCSDVersion, v.szCSDVersion, sizeof(v.szCSDVersion));
  info->szCSDVersion[sizeof(info->szCSDVersion) - 1] = 0;
  // The extra fields are written only for the larger structure, whose leading fields match
  // OSVERSIONINFOA.
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    // The service pack number is the single digit after "Service Pack ": the default gives 1,
    // "Service Pack 12" also gives 1, and any other text gives 0.
    char digit = std::strncmp(v.szCSDVersion, "Service Pack ", 13) == 0 ? v.szCSDVersion[13] : 0;
    ex->wServicePackMajor = digit >= '0' && digit <= '9' ? static_cast<WORD>(digit - '0') : 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

void PlatformSetProcessorCount(DWORD count) { gProcessorCountOverride = count; }

void PlatformSetVersionInfo(const OSVERSIONINFOA* info) {
  std::lock_guard<std::mutex> guard(gVersionLock);
  // A null info clears the override and restores the default; otherwise the whole record is
  // copied, szCSDVersion included.
  gVersionOverridden = info != nullptr;
  if (info != nullptr) gVersionOverride = *info;
}
