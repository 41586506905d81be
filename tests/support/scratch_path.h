// Scratch files and folders of a test in the temporary directory. Their names
// carry the process id: the same test may run at the same time in another
// test program (another build on the machine), which would otherwise clear or
// overwrite the files of this one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// The temporary directory's path for `name`, kept to this process.
inline std::string ScratchPath(const std::string& name) {
  return ::testing::TempDir() + "morvane_" + std::to_string(getpid()) + "_" + name;
}
