// "setting.txt" from outside: whatever the bytes, the setting read keeps a
// name of at most 255 characters, a port in 100..50000 and an address that
// prints back as the four octets it came from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/netplay/matching_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MatchingSetting setting = ParseMatchingSetting(reinterpret_cast<const char*>(data), size);
  if (setting.name.empty() || setting.name.size() > static_cast<size_t>(kSettingLineLimit)) std::abort();
  if (setting.port < kMinUdpPort || setting.port > kMaxUdpPort) std::abort();
  if (setting.serverRead) {
    char dotted[32];
    std::snprintf(dotted, sizeof(dotted), "%d.%d.%d.%d", setting.server.octet[0], setting.server.octet[1],
                  setting.server.octet[2], setting.server.octet[3]);
    IPV4ADDRESS again = {};
    if (!ParseSettingAddress(dotted, &again) || !SameAddress(again, setting.server)) std::abort();
  } else if (!IsNoAddress(setting.server)) {
    std::abort();
  }
  return 0;
}
