/*
 * Tests the timer functions and the system report: scaling counter values to microseconds,
 * readings that never go backwards or below zero, the millisecond fallback when no performance
 * counter is reported, and turning a file time into a local date. The system report is checked
 * against versions and processor counts forced through the platform layer. TimerTest loads the
 * platform functions before each test and frees them after, and clears any frequency a test forced
 * before that.
 */
#include "runtime/core/timer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "tests/support/runtime_log.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadPlatformFunctions(); }
  void TearDown() override {
    PlatformSetPerformanceFrequency(-1);
    UpdatePerformanceCounterState();
    FreePlatformFunctions();
  }
};

TEST_F(TimerTest, ConvertsCounterValuesWithoutOverflow) {
  // 3579545 counts at 3579545 per second is exactly one second, 1,000,000 microseconds; 25,000,000
  // counts at 10 MHz is 2.5 s.
  EXPECT_EQ(1000000, CounterToMicroseconds(3579545, 3579545));
  EXPECT_EQ(2500000, CounterToMicroseconds(25000000, 10000000));
  // Ten years at 10 MHz: the count times 1,000,000 is beyond 64 bits.
  const int64_t tenYears = int64_t{10} * 365 * 24 * 3600 * 10000000;
  EXPECT_EQ(tenYears / 10, CounterToMicroseconds(tenYears, 10000000));
}

TEST_F(TimerTest, CountersAreMonotonicAndNeverNegative) {
  UpdatePerformanceCounterState();
  ASSERT_EQ(1, GetPerformanceCounterAvailable());
  int64_t previousMicro = GetNowHiPerformanceCount();
  int previousMilli = GetNowCount();
  for (int i = 0; i < 10000; ++i) {
    int64_t micro = GetNowHiPerformanceCount();
    int milli = GetNowCount();
    // Over 10,000 readings the microsecond value never decreases and the millisecond value is
    // never negative.
    ASSERT_GE(micro, previousMicro);
    ASSERT_GE(milli, 0);
    previousMicro = micro;
    previousMilli = milli;
  }
  EXPECT_GE(previousMilli, 0);
}

TEST_F(TimerTest, FallsBackToTheMultimediaTimerWithoutACounter) {
  // A frequency of 0 makes the counter unavailable, so microseconds come from the millisecond
  // timer.
  PlatformSetPerformanceFrequency(0);
  UpdatePerformanceCounterState();
  EXPECT_EQ(0, GetPerformanceCounterAvailable());
  int64_t micro = GetNowHiPerformanceCount();
  EXPECT_GT(micro, 0);
  EXPECT_EQ(0, micro % 1000);  // whole milliseconds
  // Once the platform functions are freed both readings give -1.
  FreePlatformFunctions();
  EXPECT_EQ(-1, GetNowHiPerformanceCount());
  EXPECT_EQ(-1, GetNowCount());
}

TEST_F(TimerTest, FileTimesBecomeLocalDates) {
  // With the time zone set to UTC, the local date equals the UTC date.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2001-02-03 04:05:06 UTC in 100 ns units since 1601.
  const uint64_t seconds = 981173106ull + 11644473600ull;
  const uint64_t ticks = seconds * 10000000ull;
  // The low 32 bits of the tick count go first in FILETIME, then the high 32 bits.
  FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  DATEDATA date = {};
  ASSERT_EQ(0, FileTimeToDateData(&fileTime, &date));
  EXPECT_EQ(2001, date.Year);
  EXPECT_EQ(2, date.Mon);
  EXPECT_EQ(3, date.Day);
  EXPECT_EQ(4, date.Hour);
  EXPECT_EQ(5, date.Min);
  EXPECT_EQ(6, date.Sec);
}

TEST(SystemInfoTest, ReportsTheSystemAndKeepsItsFacts) {
  const struct {
    DWORD platform, major, minor;
    const char* servicePack;
    const char* name;
    int osCode;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 6, 1, "Service Pack 1", "Windows7 ( Build 7601 Service Pack 1 )", 0x109},
      {VER_PLATFORM_WIN32_NT, 5, 1, "", "WindowsXP ( Build 7601  )", 0x107},
      {VER_PLATFORM_WIN32_NT, 5, 0, "", "Windows2000 ( Build 7601  )", 0x106},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "A", "Windows98SE ( Build 7601 A )", 2},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "C", "Windows95OSR2 ( Build 7601 C )", 1},
      {VER_PLATFORM_WIN32_NT, 10, 0, "", "Windows ( Build 7601  )", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes to its own scratch log and starts from an empty SystemInfo, so the expected
    // text must begin at offset 0.
    ScratchDirectory directory;
    StartLogIn(directory);
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    version.dwBuildNumber = 7601;
    std::strcpy(version.szCSDVersion, c.servicePack);
    PlatformSetVersionInfo(&version);
    PlatformSetProcessorCount(3);
    SystemInfo = SYSTEMINFODATA{};

    LogSystemInfo();
    std::string log = MaskStamps(directory.ReadLog());
    // The name joins the version name, build 7601 and the service pack text, so an empty service
    // pack leaves two spaces before the closing parenthesis.
    EXPECT_EQ(0u, log.find(std::string("T:") + SJIS("システムの情報を出力します") + "\r\nT:\t" +
                           SJIS("ケルボ Ver3.09 ") + "\r\nT:\t" + SJIS("論理プロセッサの数 : 3") + "\r\nT:\t" +
                           SJIS("ＯＳ  ") + c.name + "\r\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find(SJIS("ＭＭＸ命令を使用します")));  // every x86-64 processor has it
    EXPECT_EQ(3, SystemInfo.logicalProcessors);
    // Among the Windows 9x cases, 4.10 with "A" is reported as the second edition and 4.0 with "C"
    // as the OSR2 release; version 10.0 is not in the table, so it gets code 0 and the plain name.
    EXPECT_EQ(c.osCode, SystemInfo.osCode);
    EXPECT_EQ(1, SystemInfo.mmx);
    EXPECT_EQ(1, SystemInfo.sse2);
    // The forced version and processor count are cleared after every case so that later tests see
    // the real system.
    PlatformSetVersionInfo(nullptr);
    PlatformSetProcessorCount(0);
    FreePlatformFunctions();
  }
}

}  // namespace
