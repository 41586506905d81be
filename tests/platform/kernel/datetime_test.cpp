/*
 * Checks FILETIME and SYSTEMTIME conversions in both directions, the refusal of out-of-range
 * input, and the shift between UTC and local time. FILETIME values are built from, and read back
 * as, single 64-bit tick counts, so expected values can be written as plain numbers. The zone test
 * runs under a fixture that pins TZ and restores the process's own setting afterwards.
 */
#include "platform/kernel/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/kernel/errors.h"

namespace {

// Splits a 64-bit count into the low and high DWORD halves that FILETIME stores; TicksOf joins
// them again, so the pair round-trips any value.
FILETIME Ticks(uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

uint64_t TicksOf(const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

TEST(DateTime, FileTimesAndCalendarDatesConvertBothWays) {
  struct Case {
    uint64_t ticks;
    SYSTEMTIME date;  // year, month, day of week, day, hour, minute, second, ms
  };
  // Ticks are 100 ns units since 1601-01-01. For example, 116444736000000000 / 10^7 = 11644473600
  // s, which is 1970-01-01; the added 370567890000 ticks are 37056.789 s, which is 10:17:36.789.
  // The cases include a leap day and the last millisecond of a year.
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {125969472000000000ull + 370567890000ull, {2000, 3, 3, 8, 10, 17, 36, 789}},
      {125962560000000000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},
      {133801631999990000ull, {2024, 12, 2, 31, 23, 59, 59, 999}},
  };
  for (const Case& c : cases) {
    SYSTEMTIME s{};
    FILETIME f = Ticks(c.ticks);
    ASSERT_TRUE(FileTimeToSystemTime(&f, &s)) << c.ticks;
    EXPECT_EQ(s.wYear, c.date.wYear);
    EXPECT_EQ(s.wMonth, c.date.wMonth);
    EXPECT_EQ(s.wDay, c.date.wDay);
    EXPECT_EQ(s.wDayOfWeek, c.date.wDayOfWeek) << c.ticks;
    EXPECT_EQ(s.wHour, c.date.wHour);
    EXPECT_EQ(s.wMinute, c.date.wMinute);
    EXPECT_EQ(s.wSecond, c.date.wSecond);
    EXPECT_EQ(s.wMilliseconds, c.date.wMilliseconds);
    FILETIME back;
    // The exact tick count must come back, so no field, not even milliseconds, may be rounded or
    // dropped.
    ASSERT_TRUE(SystemTimeToFileTime(&s, &back));
    EXPECT_EQ(TicksOf(back), c.ticks);
  }
}

TEST(DateTime, ImpossibleDatesAreRefused) {
  // Each date is wrong in one way: before 1601, 29 February of a non-leap year, month 13, 31
  // April, hour 24, or 1000 ms.
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0}, {2000, 13, 0, 1, 0, 0, 0, 0},
      {2000, 4, 0, 31, 0, 0, 0, 0},  {2000, 1, 0, 1, 24, 0, 0, 0}, {2000, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& s : bad) {
    FILETIME f;
    // Clearing the error first shows that the refusal itself sets ERROR_INVALID_PARAMETER.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&s, &f)) << s.wYear << "-" << s.wMonth << "-" << s.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // A count with the top bit set is out of range and is refused.
  FILETIME negative = Ticks(0x8000000000000000ull);
  SYSTEMTIME s;
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &s));
}

// Runs with a fixed time zone and restores the process's own afterwards.
class FixedZone : public ::testing::Test {
 protected:
  // In POSIX notation, JST-9 means nine hours ahead of UTC; tzset makes the C library read the
  // changed variable again.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) oldZone_ = old;
    setenv("TZ", "JST-9", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_F(FixedZone, LocalTimeIsShiftedByTheZoneOffset) {
  const uint64_t nineHours = 9ull * 3600 * 10'000'000;
  FILETIME utc = Ticks(133801631999990000ull), local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(TicksOf(local) - TicksOf(utc), nineHours);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(TicksOf(back), TicksOf(utc));

  SYSTEMTIME u, l;
  GetSystemTime(&u);
  GetLocalTime(&l);
  FILETIME fu, fl;
  // The two clocks are read at slightly different moments, so the signed difference only has to
  // fall within two seconds (2 * 10^7 ticks) of nine hours.
  SystemTimeToFileTime(&u, &fu);
  SystemTimeToFileTime(&l, &fl);
  int64_t difference = static_cast<int64_t>(TicksOf(fl) - TicksOf(fu));
  EXPECT_NEAR(static_cast<double>(difference), static_cast<double>(nineHours), 2 * 10'000'000.0);
  EXPECT_GE(u.wYear, 2024);
  // local is nine hours later than utc, so the comparison gives -1 one way, 1 the other way, and 0
  // against itself.
  EXPECT_EQ(CompareFileTime(&utc, &local), -1);
  EXPECT_EQ(CompareFileTime(&local, &utc), 1);
  EXPECT_EQ(CompareFileTime(&utc, &utc), 0);
}

}  // namespace
