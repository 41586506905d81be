#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/kernel/path_namespace.h"

namespace {

// Set by the first directory of a run and handed down to the processes it
// starts (the children of death tests).
constexpr const char* kRunVariable = "MORVANE_TEST_RUN_PID";

// The running test's full name; the whole program's outside a test.
std::string TestName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return "(program)";
  return std::string(test->test_suite_name()) + "." + test->name();
}

// FNV-1a: a test's name in eight characters.
uint32_t NameHash(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// How many directories the running test has made, this one included: a
// test may hold several, and a death test's child makes them in the same
// order as its parent.
int OrdinalInTest(const std::string& test) {
  static std::string current;
  static int made = 0;
  if (test != current) {
    current = test;
    made = 0;
  }
  return ++made;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  setenv(kRunVariable, std::to_string(getpid()).c_str(), 0);
  const std::string run = getenv(kRunVariable);
  const std::string test = TestName();
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", NameHash(test));
  std::string name = "morvane_" + run + "_" + hash;
  const int ordinal = OrdinalInTest(test);
  if (ordinal > 1) name.append("_").append(std::to_string(ordinal));
  path_ = std::filesystem::path(::testing::TempDir()) / name;
  std::error_code ignored;
  // What an earlier process of the same id left is cleared; a child of the
  // run finds its parent's directory and keeps what is in it.
  if (run == std::to_string(getpid())) std::filesystem::remove_all(path_, ignored);
  std::filesystem::create_directories(path_, ignored);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::DosPath() const { return PlatformDosPathFromLinux(path_.string()); }

std::filesystem::path ScratchDirectory::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  return Write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::filesystem::path ScratchDirectory::Write(const std::string& relative, std::string_view text) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  return file;
}

bool ScratchDirectory::HasLog() const { return std::filesystem::exists(LogPath()); }

std::string ScratchDirectory::ReadLog() const {
  std::ifstream in(LogPath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
