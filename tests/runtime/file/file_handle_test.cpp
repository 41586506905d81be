// File read handles and temporary files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include "runtime/core/async_load.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/thread.h"
#include "runtime/file/file_access.h"
#include "tests/support/file_fixture.h"

namespace {

class FileHandleTest : public file_test::ScratchDirectoryTest {};

TEST_F(FileHandleTest, OpenReadSeekAndRefusals) {
  SetFileAccessFunctions(nullptr);
  std::vector<uint8_t> data = file_test::RandomBytes(1000, 31);
  Write("font/font_title.sff", data);

  // A file that exists nowhere gives 0, and its handle is free again.
  EXPECT_EQ(OpenFileHandle("font\\missing.sff", 0), 0);
  int handle = OpenFileHandle("font\\font_title.sff", 0);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(handle & 0x7C000000, kHandleKindFile);
  int again = OpenFileHandle("FONT/FONT_TITLE.SFF", 0);
  ASSERT_GT(again, 0);
  EXPECT_NE(again, handle);

  std::vector<uint8_t> out(600);
  EXPECT_EQ(ReadFileHandle(out.data(), 600, handle), 600);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  EXPECT_EQ(ReadFileHandle(out.data(), 600, handle), 400);  // what was there
  EXPECT_EQ(ReadFileHandle(out.data(), 600, handle), 0);
  EXPECT_EQ(SeekFileHandle(handle, 990, kSeekSet), 0);
  EXPECT_EQ(ReadFileHandle(out.data(), 20, handle), 10);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 10, data.begin() + 990));

  // Stale, foreign and negative handles are refused.
  EXPECT_EQ(ReadFileHandle(out.data(), 1, -1), -1);
  EXPECT_EQ(ReadFileHandle(out.data(), 1, handle ^ 0x00010000), -1);
  EXPECT_EQ(SeekFileHandle(handle & ~0x7C000000, 0, kSeekSet), -1);
  EXPECT_EQ(TerminateFileHandles(), 0);
  EXPECT_EQ(ReadFileHandle(out.data(), 1, handle), -1);
  EXPECT_EQ(TerminateFileHandles(), -1);
}

// With the asynchronous default on, each call queues a task for the loading
// workers and returns at once; the handle refuses use until its task ran.
class AsyncFileHandleTest : public FileHandleTest {
 protected:
  void SetUp() override {
    FileHandleTest::SetUp();
    LoadPlatformFunctions();
    ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
    ASSERT_EQ(StartAsyncWorkers(2), 0);
    SetFileAccessFunctions(nullptr);
    SetAsyncLoadDefault(1);
  }
  void TearDown() override {
    SetAsyncLoadDefault(0);
    EndAsyncWorkers();
    TerminateFileHandles();
    TermAsyncLoad();
    FileHandleTest::TearDown();
  }
  static void WaitForTasks() {
    for (int i = 0; i < 10000 && GetAsyncTaskCount() > 0; ++i) SleepWrap(1);
    ASSERT_EQ(GetAsyncTaskCount(), 0);
  }
  // What the last task of the handle gave.
  static int LastResult(int handle) {
    HANDLEINFO* info = GetHandleInfoLoading(GetFileHandleManager(), handle);
    return info != nullptr ? info->asyncLoadResult : -99;
  }
};

TEST_F(AsyncFileHandleTest, OpenReadAndSeekRunAsTasks) {
  std::vector<uint8_t> data = file_test::RandomBytes(1000, 7);
  Write("font/async.sff", data);
  int handle = OpenFileHandle("font\\async.sff", 0);
  ASSERT_GT(handle, 0);
  // The directory may change before the task runs: the path was made whole.
  SetCurrentDirectoryA("Z:\\");
  std::vector<uint8_t> out(600);
  WaitForTasks();

  // The one running place is held, so the read waits in the queue. The gate
  // must be running first: tasks queued in the same millisecond may start
  // newest first.
  static std::atomic<bool> gateOpen;
  static std::atomic<bool> gateRunning;
  gateOpen = false;
  gateRunning = false;
  ASYNCLOADDATA* gate = AllocAsyncTask(0);
  gate->Function = [](ASYNCLOADDATA*) {
    gateRunning = true;
    for (int i = 0; i < 10000 && !gateOpen; ++i) SleepWrap(1);
  };
  ASSERT_EQ(QueueAsyncTask(gate), 0);
  for (int i = 0; i < 10000 && !gateRunning; ++i) SleepWrap(1);
  ASSERT_TRUE(gateRunning);
  EXPECT_EQ(ReadFileHandle(out.data(), 600, handle), 0);  // queued
  EXPECT_EQ(ReadFileHandle(out.data(), 600, handle), -1);  // loading until it ran
  gateOpen = true;
  WaitForTasks();
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  EXPECT_EQ(LastResult(handle), 600);

  EXPECT_EQ(SeekFileHandle(handle, 990, kSeekSet), 0);
  WaitForTasks();
  EXPECT_EQ(LastResult(handle), 0);
  EXPECT_EQ(ReadFileHandle(out.data(), 20, handle), 0);
  WaitForTasks();
  EXPECT_EQ(LastResult(handle), 10);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 10, data.begin() + 990));
}

TEST_F(AsyncFileHandleTest, AFileThatIsNowhereLosesItsHandleInTheTask) {
  int handle = OpenFileHandle("font\\missing.sff", 0);
  ASSERT_GT(handle, 0);  // a handle at once, before anyone looked for the file
  WaitForTasks();
  uint8_t byte = 0;
  EXPECT_EQ(ReadFileHandle(&byte, 1, handle), -1);
  EXPECT_EQ(GetHandleInfoLoading(GetFileHandleManager(), handle), nullptr);
}

TEST(TempFile, CreatedNewAndPrivateEachTime) {
  char first[kFilePathMax];
  char second[kFilePathMax];
  HANDLE a = CreateTempFile(first);
  HANDLE b = CreateTempFile(second);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(std::string(first).rfind("Z:\\", 0), 0u) << first;
  EXPECT_NE(std::string(first).find("\\tmp"), std::string::npos) << first;
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(a, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  PLATFORM_PATH resolved = PlatformResolvePath(first);
  struct stat info {};
  ASSERT_EQ(::stat(resolved.linuxPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 3);
  if ((std::filesystem::status(std::filesystem::path(resolved.linuxPath).parent_path()).permissions() &
       std::filesystem::perms::others_write) != std::filesystem::perms::none) {
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_TRUE(DeleteFileA(first));
  EXPECT_TRUE(DeleteFileA(second));
}

}  // namespace
