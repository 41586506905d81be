// Settings read at start-up: the key string of the game's archives comes
// from the environment variable MORVANE_ARCHIVE_KEY, else from a line
// "archive_key=..." of "morvane.ini" in the game's directory, else the
// built-in key the archives are made with. The key is a secret: it is
// never logged or shown.
#pragma once

#include <string>

constexpr const char* kSettingsFile = "morvane.ini";
constexpr const char* kArchiveKeyVariable = "MORVANE_ARCHIVE_KEY";

std::string ArchiveKeySetting();
