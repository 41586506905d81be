// A scratch directory that is the process's current directory for one test,
// reached by the runtime through the drive "Z:". Its name carries the process
// id: other test programs (other builds on the same machine) run the same
// test at the same time and clear their own directory as they start and end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "runtime/file/file_api.h"
#include "tests/runtime/file/archive_fixture.h"
#include "tests/support/scratch_path.h"

namespace file_test {

class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = ScratchPath(std::string("file_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    char previous[kFilePathMax];
    GetCurrentDirectoryA(kFilePathMax, previous);
    previous_ = previous;
    dosRoot_ = PlatformDosPathFromLinux(root_.string());
    ASSERT_TRUE(SetCurrentDirectoryA(dosRoot_.c_str()));
  }

  void TearDown() override {
    SetCurrentDirectoryA(previous_.c_str());
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path root_;
  std::string dosRoot_;
  std::string previous_;
};

inline std::vector<uint8_t> ReadAll(STREAMHANDLE file, size_t piece) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(piece);
  for (;;) {
    size_t n = FileFuncRead(buffer.data(), 1, buffer.size(), file);
    while (FileFuncIdleCheck(file) == 0) {
    }
    if (n == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

}  // namespace file_test
