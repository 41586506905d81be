// "setting.txt": the player's name, the game port and the server's address
// for network play, as six text lines (label, name, label, port, label,
// address). The file is read only, and only its first six lines.
//
// Each line loses its CR and LF line end (a file written with either line
// end works, and a last line without one keeps its last character); a line
// longer than kSettingLineLimit characters keeps its first
// kSettingLineLimit. A value that is missing or out of its domain keeps the
// default of its line: the name "NO NAME" (an empty line too), the port
// 10800 unless the line is a decimal in 100..50000, the address 0.0.0.0
// unless the line is four decimal octets 0..255 joined by dots. Blanks
// around a port or an address are allowed. At most kSettingReadLimit bytes
// of the file are looked at.
#pragma once

#include <cstddef>
#include <string>

#include "application/netplay/player_record.h"
#include "runtime/runtime.h"

constexpr const char* kSettingFileName = "setting.txt";
constexpr int kSettingLineLimit = 255;
constexpr size_t kSettingReadLimit = 64 * 1024;
constexpr int kMinUdpPort = 100;
constexpr int kMaxUdpPort = 50000;
constexpr const char* kDefaultPlayerName = "NO NAME";

struct MatchingSetting {
  std::string name = kDefaultPlayerName;
  int port = kDefaultUdpPort;
  IPV4ADDRESS server = {};
  // Which lines held a value that was taken (the others kept the default).
  bool nameRead = false;
  bool portRead = false;
  bool serverRead = false;
};

// The setting of a file's bytes.
MatchingSetting ParseMatchingSetting(const char* bytes, size_t size);
// The setting of the file at `path`; every default when it cannot be read.
MatchingSetting ReadMatchingSetting(const char* path);

// The value checks on their own, for one line's text without its line end:
// true with the value stored when the text is in the domain.
bool ParseSettingPort(const std::string& text, int* port);
bool ParseSettingAddress(const std::string& text, IPV4ADDRESS* address);
