/*
 * Looks for the archive key in order: the environment variable, then the settings file's entry,
 * then the built-in default. An environment variable that is set but empty still wins.
 */
#include "application/framework/game_settings.h"

#include <cstdlib>
#include <fstream>

#include "application/framework/archive_key_default.h"

namespace {

constexpr const char* kArchiveKeyEntry = "archive_key=";

bool ReadSettingsEntry(const char* file, const std::string& entry, std::string* value) {
  std::ifstream in(file);
  std::string line;
  while (in && std::getline(in, line)) {
    // A trailing carriage return is stripped so CRLF files match; the first matching line wins and
    // its value runs to the line's end untrimmed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, entry.size(), entry) == 0) {
      *value = line.substr(entry.size());
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ArchiveKeySetting() {
  if (const char* fromEnvironment = std::getenv(kArchiveKeyVariable); fromEnvironment != nullptr) {
    return fromEnvironment;
  }
  std::string fromFile;
  if (ReadSettingsEntry(kSettingsFile, kArchiveKeyEntry, &fromFile)) return fromFile;
  return kDefaultArchiveKey;
}
