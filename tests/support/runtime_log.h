// The runtime's log as the tests read it: started on its own in a scratch
// directory, read back without its time stamps, and the base of the
// fixtures of a started runtime, whose log goes to a scratch directory of
// the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

// Starts the log in a scratch directory without starting the runtime: the
// timer library is loaded, the log is switched on and recreated empty.
void StartLogIn(const ScratchDirectory& directory);

// The log with every time stamp ("123:" at the start of a line) turned into
// "T:", and the stamps themselves in order.
std::string MaskStamps(const std::string& log, std::vector<int>* stamps = nullptr);

// The log lines without their time stamps ("123:" is dropped), split at CR LF.
std::vector<std::string> LogLinesWithoutStamps(const std::string& log);

class RuntimeLogTest : public ::testing::Test {
 protected:
  std::string Log() const { return directory_.ReadLog(); }
  bool Logged(const char* text) const { return Log().find(text) != std::string::npos; }

  ScratchDirectory directory_;
};
