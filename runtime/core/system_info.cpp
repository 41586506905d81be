// The system-information report of start-up, and the facts it gathers.
#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "runtime/core/log.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"

// Filled in by LogSystemInfo with the processor count, the OS code, the counter rate and the
// instruction-set flags.
SYSTEMINFODATA SystemInfo;

namespace {

constexpr const char* kRuntimeVersion = "3.09 ";
constexpr int kTscMeasureMilliseconds = 100;

// Processor levels: 0 no CPUID, 1 CPUID without MMX, 3 MMX, 4 MMX and SSE,
// 5 MMX, SSE and SSE2.
struct ProcessorFacts {
  // Stays 0 when CPUID is absent or the target is not x86, so every later check on the level falls
  // through.
  int level = 0;
  char vendor[13] = {};
  char brand[49] = {};
  bool hasBrand = false;
  bool hasTsc = false;
};

ProcessorFacts ReadProcessor() {
  ProcessorFacts facts;
#if defined(__i386__) || defined(__x86_64__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return facts;
  facts.level = 1;
  // The vendor string is laid out from EBX, EDX and ECX in that order; the thirteenth byte stays
  // zero as its terminator.
  std::memcpy(facts.vendor + 0, &ebx, 4);
  std::memcpy(facts.vendor + 4, &edx, 4);
  std::memcpy(facts.vendor + 8, &ecx, 4);
  unsigned int features = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) features = edx;
  // Leaf 1 EDX bit 4 reports the time-stamp counter; when leaf 1 fails the feature word stays 0
  // and no feature is reported.
  facts.hasTsc = (features & (1u << 4)) != 0;
  unsigned int extended = __get_cpuid_max(0x80000000u, nullptr);
  // The brand string needs leaves 0x80000002 to 0x80000004, 16 bytes each, 48 in all, with the
  // 49th byte kept zero.
  if (extended >= 0x80000004u) {
    for (unsigned int i = 0; i < 3; ++i) {
      __get_cpuid(0x80000002u + i, &eax, &ebx, &ecx, &edx);
      std::memcpy(facts.brand + i * 16 + 0, &eax, 4);
      std::memcpy(facts.brand + i * 16 + 4, &ebx, 4);
      std::memcpy(facts.brand + i * 16 + 8, &ecx, 4);
      std::memcpy(facts.brand + i * 16 + 12, &edx, 4);
    }
    facts.hasBrand = true;
  }
  // Bits 23, 25 and 26 are MMX, SSE and SSE2; each level is granted only when the ones before it
  // are present, so level 2 never occurs.
  if (features & (1u << 23)) {
    facts.level = 3;
    if (features & (1u << 25)) {
      facts.level = 4;
      if (features & (1u << 26)) facts.level = 5;
    }
  }
#endif
  return facts;
}

unsigned long long ReadTimeStampCounter() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

void LogOperatingSystem() {
  ErrorLogAdd(SJIS("ＯＳ  "));
  OSVERSIONINFOA version;
  std::memset(&version, 0, sizeof(version));
  version.dwOSVersionInfoSize = sizeof(version);
  // On failure the platform id matches no case, so the name logs as a bare "Windows" and the OS
  // code stays 0.
  if (!GetVersionExA(&version)) version.dwPlatformId = 0xFFFFFFFFu;
  const char* suffix = "";
  int osCode = 0;
  const char* servicePack = version.szCSDVersion;
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      suffix = "3.1";
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (version.dwMinorVersion == 0) {
        suffix = servicePack[0] == 'C' ? "95OSR2" : "95";
        osCode = kOsCodeWindows95;
      } else if (version.dwMinorVersion == 10) {
        suffix = servicePack[0] == 'A' ? "98SE" : "98";
        osCode = kOsCodeWindows98;
      } else if (version.dwMinorVersion == 90) {
        suffix = "Me";
        osCode = kOsCodeWindowsMe;
      }
      break;
    case VER_PLATFORM_WIN32_NT:
      if (version.dwMajorVersion == 3) {
        suffix = "NT 3.51";
        osCode = kOsCodeWindowsNT351;
      } else if (version.dwMajorVersion == 4) {
        suffix = "4.0";
        osCode = kOsCodeWindowsNT40;
      } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 0) {
        suffix = "2000";
        osCode = kOsCodeWindows2000;
      } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) {
        suffix = "XP";
        osCode = kOsCodeWindowsXP;
      } else if (version.dwMajorVersion == 6 && version.dwMinorVersion == 0) {
        suffix = "Vista";
        osCode = kOsCodeWindowsVista;
      } else if (version.dwMajorVersion == 6 && version.dwMinorVersion == 1) {
        suffix = "7";
        osCode = kOsCodeWindows7;
      }
      break;
    default:
      break;
  }
  SystemInfo.osCode = osCode;
  char name[64];
  std::snprintf(name, sizeof(name), "Windows%s", suffix);
  // szCSDVersion is copied into a buffer one byte longer and terminated, so the log reads a string
  // that always ends.
  char csd[sizeof(version.szCSDVersion) + 1];
  std::memcpy(csd, version.szCSDVersion, sizeof(version.szCSDVersion));
  csd[sizeof(version.szCSDVersion)] = '\0';
  ErrorLogFmtAdd("%s ( Build %d %s )", name, static_cast<int>(version.dwBuildNumber), csd);
}

void RaiseTimerResolution() {
  DLLFUNCTIONS& d = DllFunctionTable;
  if (d.timeGetDevCapsFunc == nullptr || d.timeBeginPeriodFunc == nullptr) return;
  TIMECAPS caps;
  // The finest period the timer reports is requested; the request is skipped when either function
  // is not loaded.
  if (d.timeGetDevCapsFunc(&caps, sizeof(caps)) == TIMERR_NOERROR) d.timeBeginPeriodFunc(caps.wPeriodMin);
}

void MeasureTimeStampCounter() {
  unsigned long long first = ReadTimeStampCounter();
  int start = GetNowCount();
  if (start < 0) return;
  // The mask keeps the elapsed count right when the millisecond counter wraps between the two
  // reads.
  while (((static_cast<unsigned>(GetNowCount()) - static_cast<unsigned>(start)) & 0x7FFFFFFFu) <
         static_cast<unsigned>(kTscMeasureMilliseconds)) {
    SleepWrap(1);
  }
  unsigned long long difference = ReadTimeStampCounter() - first;
  // Counted over about 100 ms, dividing by 100000 gives MHz. Example: 240,000,000 ticks give 2400
  // MHz, logged as 2.40 GHz, and 2,400,000,000 ticks per second below.
  int megahertz = static_cast<int>(difference / 100000ull);
  SystemInfo.timeStampTicksPerSecond = static_cast<LONGLONG>(difference * 10ull);
  ErrorLogFmtAdd(SJIS("ＣＰＵ動作速度：大体%.2fGHz"), megahertz / 1000.0);
}

}  // namespace

int LogSystemInfo() {
  char line[128];
  ErrorLogAdd(SJIS("システムの情報を出力します\n"));
  ErrorLogTabAdd();
  std::snprintf(line, sizeof(line), SJIS("ケルボ Ver%s\n"), kRuntimeVersion);
  ErrorLogAdd(line);

  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof(info));
  GetSystemInfo(&info);
  SystemInfo.logicalProcessors = static_cast<int>(info.dwNumberOfProcessors);
  ErrorLogFmtAdd(SJIS("論理プロセッサの数 : %d"), SystemInfo.logicalProcessors);

  LogOperatingSystem();
  RaiseTimerResolution();

  ProcessorFacts processor = ReadProcessor();
  // The counter is measured only when CPUID reports it; otherwise the rate in SystemInfo is left
  // as it was.
  SystemInfo.hasTimeStampCounter = processor.hasTsc ? 1 : 0;
  if (processor.hasTsc) MeasureTimeStampCounter();

  switch (processor.level) {
    case 0:
      ErrorLogAdd(SJIS("ＣＰＵＩＤ命令は使えません\n"));
      break;
    case 1:
      ErrorLogAdd(SJIS("ＭＭＸは使えません\n"));
      break;
    default:
      ErrorLogAdd(SJIS("ＭＭＸ命令を使用します\n"));
      if (processor.level >= 4) ErrorLogAdd(SJIS("ＳＳＥ命令が使用可能です\n"));
      if (processor.level >= 5) ErrorLogAdd(SJIS("ＳＳＥ２命令が使用可能です\n"));
      break;
  }
  // These flags follow the same level as the log lines above, so the log and SystemInfo always
  // agree.
  SystemInfo.mmx = processor.level >= 3 ? 1 : 0;
  SystemInfo.sse = processor.level >= 4 ? 1 : 0;
  SystemInfo.sse2 = processor.level >= 5 ? 1 : 0;

  if (processor.level > 0) {
    ErrorLogAdd(SJIS("ＣＰＵベンダ："));
    for (int piece = 0; piece < 3; ++piece) {
      // %.4s prints each four-byte piece of the vendor string, which is logged in three parts.
      std::snprintf(line, sizeof(line), "%.4s", processor.vendor + piece * 4);
      ErrorLogAdd(line);
    }
    ErrorLogAdd("\n");
    if (processor.hasBrand) ErrorLogFmtAdd(SJIS("ＣＰＵ名：%s"), processor.brand);
  }
  ErrorLogTabSub();
  return 0;
}
