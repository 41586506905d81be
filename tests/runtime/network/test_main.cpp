// The network tests' program, which also serves as the peer process of the
// tests between two processes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/runtime/network/peer_process.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], kPeerFlag) == 0) return RunNetworkPeer(argc - 2, argv + 2);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
