/*
 * Starts the runtime's log in a scratch directory and strips its time stamps for comparison:
 * MaskStamps swaps each leading digits-and-colon stamp for "T:", and LogLinesWithoutStamps splits
 * at CR LF and drops the stamp.
 */
#include "tests/support/runtime_log.h"

#include "runtime/core/core_api.h"
#include "runtime/core/log.h"
#include "runtime/core/platform_functions.h"

void StartLogIn(const ScratchDirectory& directory) {
  LoadPlatformFunctions();
  SetOutputLogFileFlag(1);
  SetLogDirectory(directory.DosPath().c_str());
  StartLog();
}

std::string MaskStamps(const std::string& log, std::vector<int>* stamps) {
  std::string masked;
  size_t i = 0;
  while (i < log.size()) {
    // Only digits at the text's start or just after a newline form a stamp, so "5:a\n7:b" gives
    // "T:a\nT:b" with stamps 5 and 7.
    bool lineStart = i == 0 || log[i - 1] == '\n';
    size_t digits = i;
    while (lineStart && digits < log.size() && log[digits] >= '0' && log[digits] <= '9') ++digits;
    if (digits > i && digits < log.size() && log[digits] == ':') {
      if (stamps != nullptr) stamps->push_back(std::stoi(log.substr(i, digits - i)));
      masked += "T:";
      i = digits + 1;
    } else {
      masked += log[i++];
    }
  }
  return masked;
}

std::vector<std::string> LogLinesWithoutStamps(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t colon = line.find(':');
    // A line counts as stamped only when its first non-digit is the colon and at least one digit
    // comes before it, so "12a:b" stays whole.
    bool stamped = colon != std::string::npos && colon > 0 &&
                   line.find_first_not_of("0123456789") == colon;
    lines.push_back(stamped ? line.substr(colon + 1) : line);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}
