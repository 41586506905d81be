// The game's UDP socket for tests on the loopback.
#pragma once

#include <unistd.h>

#include "application/netplay/player_record.h"
#include "runtime/runtime.h"

// Opens the game's socket on a free port among the hundred from `first` on
// and puts its handle and port into the network globals; false when none
// was free. Each process starts its search elsewhere: the same test may run
// at the same time in another test program.
inline bool OpenGameSocket(int first) {
  const int start = static_cast<int>(getpid() % 100);
  for (int step = 0; step < 100 && UdpHandle < 0; ++step) {
    UdpPort = first + (start + step) % 100;
    UdpHandle = MakeUDPSocket(UdpPort);
  }
  return UdpHandle >= 0;
}
