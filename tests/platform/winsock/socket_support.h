// Helpers shared by the socket tests: start-up for the test's lifetime and
// loopback addresses on ports the system picks.
#pragma once

#include <gtest/gtest.h>

#include "platform/winsock/winsock.h"

class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override {
    PlatformResetSocketFaults();
    EXPECT_EQ(WSACleanup(), 0);
  }
};

inline sockaddr_in Loopback(u_short port) {
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

inline const sockaddr* Generic(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }
inline sockaddr* Generic(sockaddr_in& a) { return reinterpret_cast<sockaddr*>(&a); }

// A socket bound to 127.0.0.1 on a port of the system's choosing, and that
// port in host order.
inline SOCKET BoundSocket(int type, u_short* port) {
  SOCKET s = socket(AF_INET, type, type == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in a = Loopback(0);
  if (bind(s, Generic(a), sizeof(a)) != 0) return INVALID_SOCKET;
  int length = sizeof(a);
  if (getsockname(s, Generic(a), &length) != 0) return INVALID_SOCKET;
  *port = ntohs(a.sin_port);
  return s;
}

// A connected pair over loopback TCP (blocking sockets).
struct TcpPair {
  SOCKET listener = INVALID_SOCKET;
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
};

inline TcpPair ConnectedPair() {
  TcpPair p;
  u_short port = 0;
  p.listener = BoundSocket(SOCK_STREAM, &port);
  if (p.listener == INVALID_SOCKET || listen(p.listener, SOMAXCONN) != 0) return p;
  p.client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = Loopback(port);
  if (connect(p.client, Generic(to), sizeof(to)) != 0) return p;
  p.server = accept(p.listener, nullptr, nullptr);
  return p;
}
