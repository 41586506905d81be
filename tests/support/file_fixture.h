// A scratch directory that is the process's current directory for one test,
// reached by the runtime through the drive "Z:".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "runtime/file/archive_layer.h"
#include "runtime/file/file_api.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/scratch_directory.h"

namespace file_test {

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char previous[kFilePathMax];
    GetCurrentDirectoryA(kFilePathMax, previous);
    previous_ = previous;
    ASSERT_TRUE(SetCurrentDirectoryA(dosRoot_.c_str()));
  }

  void TearDown() override { SetCurrentDirectoryA(previous_.c_str()); }

  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) { scratch_.Write(relative, bytes); }

  ScratchDirectory scratch_;
  const std::filesystem::path root_ = scratch_.path();
  const std::string dosRoot_ = scratch_.DosPath();
  std::string previous_;
};

// The scratch working directory with the runtime's archive layer on: a
// folder may be read from its archive "<folder>.dat", opened with the key
// the test gives.
class ArchiveDirectoryTest : public ScratchDirectoryTest {
 protected:
  explicit ArchiveDirectoryTest(const char* key) : key_(key) {}

  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    SetFileAccessFunctions(nullptr);
    SetUseArchiveFlag(1);
    SetArchiveExtension("dat");
    SetArchiveKey(key_);
  }
  void TearDown() override {
    CloseUnusedArchives();
    SetArchiveKey(nullptr);
    SetArchiveExtension(nullptr);
    ScratchDirectoryTest::TearDown();
  }

 private:
  const char* key_;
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
