#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/kernel.h"

namespace {

// Unique to this test run; the child of a death test, which runs the test
// again from its start, inherits it through the environment.
std::string RunName(const char* what) {
  setenv("MORVANE_MUTEX_TEST_PARENT", std::to_string(getpid()).c_str(), 0);
  return std::string("morvane-test-") + getenv("MORVANE_MUTEX_TEST_PARENT") + "-" + what;
}

bool InChildProcess() { return std::to_string(getpid()) != getenv("MORVANE_MUTEX_TEST_PARENT"); }

TEST(NamedMutex, ANameIsTakenUntilItsLastHandleCloses) {
  std::string name = RunName("same-process");
  HANDLE first = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(first);
  HANDLE third = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the second still holds it
  CloseHandle(second);
  CloseHandle(third);
  HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(again);

  // Names differ by every byte, Shift-JIS and separators included.
  HANDLE a = CreateMutexA(nullptr, FALSE, (name + "\x95\x5C/a").c_str());
  HANDLE b = CreateMutexA(nullptr, FALSE, (name + "\x95\x5C/b").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(a);
  CloseHandle(b);
  // Unnamed mutexes share nothing; initial ownership is not offered.
  HANDLE unnamed = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_NE(unnamed, nullptr);
  CloseHandle(unnamed);
  EXPECT_EQ(CreateMutexA(nullptr, TRUE, name.c_str()), nullptr);
}

TEST(NamedMutex, AnotherProcessOfTheUserSeesTheNameTaken) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child is a fresh process
  unsetenv("MORVANE_NAMED_MUTEX_SCOPE");  // the test programs' process scope, off here
  std::string name = RunName("other-process");
  HANDLE held = nullptr;
  if (!InChildProcess()) held = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EXIT(
      {
        HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
        _exit(mine != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  CloseHandle(held);
  // Released: a new process now gets the name.
  EXPECT_EXIT(
      {
        CreateMutexA(nullptr, FALSE, name.c_str());
        _exit(GetLastError() == ERROR_SUCCESS ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
