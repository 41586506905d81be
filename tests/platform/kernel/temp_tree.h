// A private directory tree for the file tests, removed afterwards. The
// test's current directory is restored too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/path_namespace.h"
#include "tests/support/scratch_directory.h"

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    savedCwd_ = cwd;
  }
  void TearDown() override { ASSERT_EQ(chdir(savedCwd_.c_str()), 0); }

  // Makes a file (and its directories) below the root; path uses "/".
  void MakeFile(const std::string& relative, const std::string& content = "") { directory_.Write(relative, content); }
  void MakeDirectory(const std::string& relative) {
    std::filesystem::create_directories(std::filesystem::path(root_) / relative);
  }
  std::string Linux(const std::string& relative) const { return root_ + "/" + relative; }
  // The root as the runtime writes it: "Z:\tmp\morvane_..."
  std::string Dos(const std::string& relativeWithBackslashes = "") const {
    std::string dos = PlatformDosPathFromLinux(root_);
    return relativeWithBackslashes.empty() ? dos : dos + "\\" + relativeWithBackslashes;
  }
  const std::string& root() const { return root_; }

 private:
  ScratchDirectory directory_;
  const std::string root_ = directory_.path().string();
  std::string savedCwd_;
};
