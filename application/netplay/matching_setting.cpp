/*
 * Reads the matching settings: six lines of label and value giving the player name, UDP port and
 * server IPv4 address. ParseMatchingSetting caps the bytes at the read limit and splits up to six
 * lines. It takes each value only when its line exists and parses, setting a flag per value.
 * Anything not read keeps the MatchingSetting default.
 */
#include "application/netplay/matching_setting.h"

#include <cstdio>
#include <vector>

namespace {

// The lines of the file: 1 label, 2 name, 3 label, 4 port, 5 label, 6
// address.
constexpr int kNameLine = 1;
constexpr int kPortLine = 3;
constexpr int kAddressLine = 5;
constexpr int kSettingLines = 6;
constexpr int kOctetCount = 4;
constexpr int kMaxOctet = 255;
constexpr size_t kMaxOctetDigits = 3;
constexpr size_t kMaxPortDigits = 5;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Trimmed(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// A run of 1..maxDigits decimal digits as a whole: its value, or -1.
int Decimal(const std::string& digits, size_t maxDigits) {
  // Empty, over-long or non-digit runs give -1. The digit limit keeps the value within int range,
  // at most 99999 for a port.
  if (digits.empty() || digits.size() > maxDigits) return -1;
  int value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Splits at LF, each line cut to the limit and its CR/LF end removed.
std::vector<std::string> SplitLines(const char* bytes, size_t size) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < size && static_cast<int>(lines.size()) < kSettingLines) {
    size_t end = at;
    while (end < size && bytes[end] != '\n') ++end;
    std::string line(bytes + at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A line longer than the limit is cut, so a long name is truncated rather than refused.
    if (line.size() > static_cast<size_t>(kSettingLineLimit)) line.resize(kSettingLineLimit);
    lines.push_back(std::move(line));
    // Steps past the LF. A final line without an LF ends at size, which stops the loop.
    at = end + 1;
  }
  return lines;
}

}  // namespace

bool ParseSettingPort(const std::string& text, int* port) {
  const int value = Decimal(Trimmed(text), kMaxPortDigits);
  if (value < kMinUdpPort || value > kMaxUdpPort) return false;
  *port = value;
  return true;
}

bool ParseSettingAddress(const std::string& text, IPV4ADDRESS* address) {
  const std::string dotted = Trimmed(text);
  IPV4ADDRESS parsed = {};
  size_t at = 0;
  for (int k = 0; k < kOctetCount; ++k) {
    size_t end = dotted.find('.', at);
    const bool last = k == kOctetCount - 1;
    // Three dots exactly: the last octet runs to the end.
    if (last != (end == std::string::npos)) return false;
    if (last) end = dotted.size();
    const int value = Decimal(dotted.substr(at, end - at), kMaxOctetDigits);
    // Leading zeros pass, so '010' reads as 10.
    if (value < 0 || value > kMaxOctet) return false;
    parsed.octet[k] = static_cast<unsigned char>(value);
    at = end + 1;
  }
  *address = parsed;
  return true;
}

MatchingSetting ParseMatchingSetting(const char* bytes, size_t size) {
  MatchingSetting setting;
  if (bytes == nullptr) return setting;
  if (size > kSettingReadLimit) size = kSettingReadLimit;
  const std::vector<std::string> lines = SplitLines(bytes, size);
  const int count = static_cast<int>(lines.size());
  // An empty name line counts as not read.
  if (count > kNameLine && !lines[kNameLine].empty()) {
    setting.name = lines[kNameLine];
    setting.nameRead = true;
  }
  if (count > kPortLine) setting.portRead = ParseSettingPort(lines[kPortLine], &setting.port);
  if (count > kAddressLine) setting.serverRead = ParseSettingAddress(lines[kAddressLine], &setting.server);
  return setting;
}

MatchingSetting ReadMatchingSetting(const char* path) {
  std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return MatchingSetting();
  std::vector<char> bytes(kSettingReadLimit);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return ParseMatchingSetting(bytes.data(), got);
}
