/*
 * Tests of the Winsock layer as callers use it: start-up counting and version choice, the loaded
 * module's exports, the error code each bad argument gets, and how loopback datagrams, streams,
 * IPv6 records, name lookups and address conversions behave. The start-up tests use plain TEST
 * because they drive WSAStartup and WSACleanup themselves. Every other test uses the WinsockTest
 * fixture, which starts the layer before the test and, after it, clears injected faults and
 * expects the matching cleanup to succeed. Many cases set a call up to fail and then check both
 * SOCKET_ERROR and the code WSAGetLastError reports.
 */
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/kernel/module.h"
#include "tests/platform/winsock/socket_support.h"

namespace {

// Each case pairs a requested version with the result and granted version: 3.0 and 2.3 both ask
// above the highest, so 2.2 is granted; 0.9 is below every supported version and is refused.
TEST(WinsockStartup, VersionsAndCounting) {
  struct Case {
    WORD requested;
    int result;
    WORD version;
  };
  const Case cases[] = {
      {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
      {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
      {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
      {MAKEWORD(2, 3), 0, MAKEWORD(2, 2)},
      {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
  };
  // A successful case is cleaned up at once, so every case starts with the layer stopped.
  for (const Case& c : cases) {
    WSADATA data = {};
    EXPECT_EQ(WSAStartup(c.requested, &data), c.result) << std::hex << c.requested;
    if (c.result == 0) {
      EXPECT_EQ(data.wVersion, c.version) << std::hex << c.requested;
      EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
      EXPECT_EQ(WSACleanup(), 0);
    }
  }
  // This failed start must not count: the lines below expect calls to fail as not started.
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);

  // Nothing works before start-up, and the last cleanup ends it.
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  // Started twice, so one cleanup still leaves the layer running.
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(WSACleanup(), 0);
  char byte = 0;
  EXPECT_EQ(send(s, &byte, 1, 0), SOCKET_ERROR);  // still started once: the socket lives
  // The error is about the unconnected socket, not about the layer being stopped.
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  EXPECT_EQ(WSACleanup(), 0);
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);  // the last cleanup closed it
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(WSACleanup(), 0);
}

// Loads the module by name and resolves each listed entry point; a missing one fails with its name
// attached.
TEST(WinsockStartup, TheModuleExportsEveryEntryPoint) {
  HMODULE module = LoadLibraryA("WS2_32.DLL");
  ASSERT_NE(module, nullptr);
  for (const char* name : {"WSAGetLastError", "WSAStartup", "WSACleanup", "WSAAsyncSelect", "getaddrinfo",
                           "gethostbyaddr", "gethostbyname", "gethostname", "ntohs", "htons", "connect", "socket",
                           "send", "sendto", "recvfrom", "accept", "closesocket", "shutdown", "listen", "bind",
                           "inet_addr", "recv"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  // Start-up and cleanup are called through the resolved pointers, balanced before the module is
  // freed, so they must be the working functions.
  auto startup = reinterpret_cast<int (*)(WORD, LPWSADATA)>(GetProcAddress(module, "WSAStartup"));
  auto cleanup = reinterpret_cast<int (*)()>(GetProcAddress(module, "WSACleanup"));
  WSADATA data;
  EXPECT_EQ(startup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(cleanup(), 0);
  FreeLibrary(module);
}

using WinsockCalls = WinsockTest;

// Table of calls that must each fail with one specific error; the sockets they use are prepared in
// the states the cases name.
TEST_F(WinsockCalls, BadArgumentsFailWithThePlatformsErrors) {
  u_short port = 0;
  SOCKET udp = BoundSocket(SOCK_DGRAM, &port);
  ASSERT_NE(udp, INVALID_SOCKET);
  SOCKET unboundUdp = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  SOCKET tcp = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Closed right away, so it stands for a handle that was once valid, and closing it again is a
  // case of its own.
  SOCKET closed = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(closesocket(closed), 0);
  const SOCKET kNoSocket = 0x7777;
  sockaddr_in any = Loopback(0);
  // The port udp is bound to, so binding unboundUdp there collides.
  sockaddr_in taken = Loopback(port);
  char buffer[32] = {};
  sockaddr_in from;
  // Eight bytes is less than a sockaddr_in, which is sixteen.
  int tooShort = 8;

  struct Case {
    const char* what;
    std::function<int()> call;
    int error;
  };
  // Order matters: the failing bind to a taken port leaves unboundUdp unbound for the recvfrom
  // case after it.
  const Case cases[] = {
      {"send on no socket", [&] { return send(kNoSocket, buffer, 1, 0); }, WSAENOTSOCK},
      {"recv on a closed socket", [&] { return recv(closed, buffer, 1, 0); }, WSAENOTSOCK},
      {"closesocket twice", [&] { return closesocket(closed); }, WSAENOTSOCK},
      {"bind without address", [&] { return bind(tcp, nullptr, 16); }, WSAEFAULT},
      {"bind with a short address", [&] { return bind(tcp, Generic(any), 8); }, WSAEFAULT},
      {"bind to a port in use", [&] { return bind(unboundUdp, Generic(taken), sizeof(taken)); }, WSAEADDRINUSE},
      {"recvfrom on an unbound datagram socket", [&] { return recvfrom(unboundUdp, buffer, 1, 0, nullptr, nullptr); }, WSAEINVAL},
      {"recvfrom with a short address buffer", [&] { return recvfrom(udp, buffer, 1, 0, Generic(from), &tooShort); }, WSAEFAULT},
      {"recv on an unconnected stream", [&] { return recv(tcp, buffer, 1, 0); }, WSAENOTCONN},
      {"send on an unconnected stream", [&] { return send(tcp, buffer, 1, 0); }, WSAENOTCONN},
      {"listen on an unbound stream", [&] { return listen(tcp, 1); }, WSAEINVAL},
      {"listen on a datagram socket", [&] { return listen(udp, 1); }, WSAEOPNOTSUPP},
      {"accept on a socket that does not listen", [&] { return static_cast<int>(accept(tcp, nullptr, nullptr)); }, WSAEINVAL},
      {"send without data", [&] { return sendto(udp, nullptr, 4, 0, Generic(taken), sizeof(taken)); }, WSAEFAULT},
      {"send with a negative length", [&] { return sendto(udp, buffer, -1, 0, Generic(taken), sizeof(taken)); }, WSAEFAULT},
      {"sendto without a target", [&] { return sendto(udp, buffer, 1, 0, nullptr, 0); }, WSAEDESTADDRREQ},
      {"unknown flags", [&] { return sendto(udp, buffer, 1, 0x4000, Generic(taken), sizeof(taken)); }, WSAEOPNOTSUPP},
      {"shutdown with a bad direction", [&] { return shutdown(udp, 5); }, WSAEINVAL},
      {"shutdown of an unconnected stream", [&] { return shutdown(tcp, SD_BOTH); }, WSAENOTCONN},
      {"getsockname before bind", [&] { return getsockname(tcp, Generic(from), &tooShort); }, WSAEINVAL},
      {"unknown family", [&] { return static_cast<int>(socket(99, SOCK_DGRAM, 0)); }, WSAEAFNOSUPPORT},
      {"unknown type", [&] { return static_cast<int>(socket(AF_INET, 7, 0)); }, WSAESOCKTNOSUPPORT},
      {"protocol of another type", [&] { return static_cast<int>(socket(AF_INET, SOCK_STREAM, IPPROTO_UDP)); },
       WSAEPROTONOSUPPORT},
      {"WSAAsyncSelect on no socket", [&] { return WSAAsyncSelect(kNoSocket, nullptr, 0x505, 0); }, WSAENOTSOCK},
  };
  for (const Case& c : cases) {
    // Clearing the error first keeps a code left by the previous case from passing this one.
    WSASetLastError(0);
    EXPECT_EQ(c.call(), SOCKET_ERROR) << c.what;
    EXPECT_EQ(WSAGetLastError(), c.error) << c.what;
  }
  closesocket(udp);
  closesocket(unboundUdp);
  closesocket(tcp);
}

// Two datagrams are queued, a 26-byte record and then "xyz", and their boundaries must survive.
TEST_F(WinsockCalls, LoopbackDatagramsKeepTheirBoundariesAndSender) {
  u_short receiverPort = 0, senderPort = 0;
  SOCKET receiver = BoundSocket(SOCK_DGRAM, &receiverPort);
  SOCKET sender = BoundSocket(SOCK_DGRAM, &senderPort);
  ASSERT_NE(receiver, INVALID_SOCKET);
  ASSERT_NE(sender, INVALID_SOCKET);
  sockaddr_in to = Loopback(receiverPort);
  char record[26];
  for (int i = 0; i < 26; ++i) record[i] = static_cast<char>('a' + i);
  ASSERT_EQ(sendto(sender, record, 26, 0, Generic(to), sizeof(to)), 26);
  ASSERT_EQ(sendto(sender, "xyz", 3, 0, Generic(to), sizeof(to)), 3);

  // A peek into a buffer too small reports the datagram as too long and
  // leaves it queued; a full receive then takes it whole.
  char small[16] = {};
  // The peek copies the first 16 bytes and reports the rest as too long without taking the
  // datagram.
  EXPECT_EQ(recvfrom(receiver, small, sizeof(small), MSG_PEEK, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::memcmp(small, record, 16), 0);
  char buffer[64] = {};
  sockaddr_in from = {};
  int fromLength = sizeof(from);
  // A second peek still finds all 26 bytes, proving the failed peek left it queued; the plain
  // receive then takes it.
  EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), MSG_PEEK, Generic(from), &fromLength), 26);
  EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, Generic(from), &fromLength), 26);
  EXPECT_EQ(std::memcmp(buffer, record, 26), 0);
  EXPECT_EQ(fromLength, static_cast<int>(sizeof(sockaddr_in)));
  EXPECT_EQ(from.sin_family, AF_INET);
  EXPECT_EQ(ntohs(from.sin_port), senderPort);
  EXPECT_EQ(from.sin_addr.S_un.S_un_b.s_b1, 127);
  EXPECT_EQ(from.sin_addr.S_un.S_un_b.s_b4, 1);

  // Too long without a peek: the buffer is filled and the rest is gone.
  ASSERT_EQ(sendto(sender, record, 26, 0, Generic(to), sizeof(to)), 26);
  // The queue now holds "xyz" and then the new record, so the three bytes come first.
  EXPECT_EQ(recv(receiver, buffer, 3, 0), 3);  // the short datagram first
  // The record is cut to 16 bytes and its remaining 10 are dropped; the next receive returns the
  // 3-byte "end", not those 10.
  EXPECT_EQ(recv(receiver, small, sizeof(small), 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  ASSERT_EQ(sendto(sender, "end", 3, 0, Generic(to), sizeof(to)), 3);
  EXPECT_EQ(recv(receiver, buffer, sizeof(buffer), 0), 3);
  EXPECT_EQ(std::memcmp(buffer, "end", 3), 0);

  // A datagram the network cannot carry.
  std::string huge(70000, 'h');
  // 70000 bytes is more than fits in one IP datagram of at most 65535 bytes, so the send is
  // refused outright.
  EXPECT_EQ(sendto(sender, huge.data(), static_cast<int>(huge.size()), 0, Generic(to), sizeof(to)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
}

// Exercises IPv6 datagrams: addresses come back in the 28-byte sockaddr_in6, not the 16-byte IPv4
// record.
TEST_F(WinsockCalls, Ipv6DatagramsUseTheLongAddressRecord) {
  SOCKET a = socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(a, INVALID_SOCKET);
  sockaddr_in6 here = {};
  here.sin6_family = AF_INET6;
  here.sin6_addr.s6_addr[15] = 1;  // ::1
  // Skips rather than fails where the machine has no IPv6 loopback to bind.
  if (bind(a, reinterpret_cast<sockaddr*>(&here), sizeof(here)) != 0) {
    GTEST_SKIP() << "no IPv6 loopback here (error " << WSAGetLastError() << ")";
  }
  int length = sizeof(here);
  ASSERT_EQ(getsockname(a, reinterpret_cast<sockaddr*>(&here), &length), 0);
  EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));
  EXPECT_EQ(here.sin6_family, AF_INET6);
  // The same port is still free for IPv4.
  SOCKET v4 = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in samePort = Loopback(ntohs(here.sin6_port));
  // Binding the same port number over IPv4 succeeds, so the IPv6 socket does not hold the IPv4
  // port.
  EXPECT_EQ(bind(v4, Generic(samePort), sizeof(samePort)), 0);

  SOCKET b = socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
  // b was never bound; its first send gives it an address, which the receiver reports as the IPv6
  // loopback.
  ASSERT_EQ(sendto(b, "six", 3, 0, reinterpret_cast<sockaddr*>(&here), sizeof(here)), 3);
  char buffer[8];
  sockaddr_in6 from = {};
  int fromLength = sizeof(from);
  ASSERT_EQ(recvfrom(a, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
  EXPECT_EQ(fromLength, static_cast<int>(sizeof(sockaddr_in6)));
  EXPECT_EQ(from.sin6_family, AF_INET6);
  EXPECT_EQ(from.sin6_addr.s6_addr[15], 1);
  // An IPv4 record is too short to hold the sender.
  sockaddr_in tooShort;
  int shortLength = sizeof(tooShort);
  ASSERT_EQ(sendto(b, "six", 3, 0, reinterpret_cast<sockaddr*>(&here), sizeof(here)), 3);
  // A sockaddr_in is too short for the IPv6 sender, so recvfrom fails with WSAEFAULT rather than
  // cutting the address short.
  EXPECT_EQ(recvfrom(a, buffer, sizeof(buffer), 0, Generic(tooShort), &shortLength), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// The sender is never bound; its first sendto must give it a port that the receiver sees and can
// answer.
TEST_F(WinsockCalls, UnboundDatagramSocketGetsAPortFromItsFirstSend) {
  u_short port = 0;
  SOCKET receiver = BoundSocket(SOCK_DGRAM, &port);
  SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  char byte = 'q';
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(sendto(sender, &byte, 1, 0, Generic(to), sizeof(to)), 1);
  sockaddr_in from = {};
  int fromLength = sizeof(from);
  ASSERT_EQ(recvfrom(receiver, &byte, 1, 0, Generic(from), &fromLength), 1);
  // The reply reaches the port the sender was given.
  ASSERT_EQ(sendto(receiver, "r", 1, 0, Generic(from), fromLength), 1);
  EXPECT_EQ(recvfrom(sender, &byte, 1, 0, nullptr, nullptr), 1);
  EXPECT_EQ(byte, 'r');
}

TEST_F(WinsockCalls, LoopbackStreamCarriesBytesAndReportsTheEnd) {
  TcpPair p = ConnectedPair();
  ASSERT_NE(p.server, INVALID_SOCKET);
  ASSERT_EQ(send(p.client, "0123456789", 10, 0), 10);
  char buffer[16] = {};
  // Partial reads take the stream in the caller's pieces.
  int got = 0;
  while (got < 3) got += recv(p.server, buffer + got, 3 - got, 0);
  EXPECT_EQ(std::string(buffer, 3), "012");
  while (got < 10) {
    int n = recv(p.server, buffer + got, 10 - got, 0);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buffer, 10), "0123456789");

  // Shutting the sending side: the peer reads the end, sending is refused.
  ASSERT_EQ(shutdown(p.client, SD_SEND), 0);
  // Zero from recv is how the end of the stream shows after the peer's SD_SEND shutdown.
  EXPECT_EQ(recv(p.server, buffer, sizeof(buffer), 0), 0);
  EXPECT_EQ(send(p.client, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  // The other direction still works.
  ASSERT_EQ(send(p.server, "back", 4, 0), 4);
  EXPECT_EQ(recv(p.client, buffer, 4, MSG_PEEK), 4);
  EXPECT_EQ(recv(p.client, buffer, 4, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "back");

  // A peer that went away: sending fails with an error, not a signal.
  ASSERT_EQ(closesocket(p.client), 0);
  int result = 0;
  // A send can still succeed before the reset from the closed peer arrives, so this retries, up to
  // 100 times, until one fails.
  for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i) result = send(p.server, "data", 4, 0);
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(WinsockCalls, AcceptReportsThePeerAndConnectToAClosedPortIsRefused) {
  u_short port = 0;
  SOCKET listener = BoundSocket(SOCK_STREAM, &port);
  ASSERT_EQ(listen(listener, 4), 0);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(connect(client, Generic(to), sizeof(to)), 0);
  // Connecting a socket that is already connected fails instead of opening a second connection.
  EXPECT_EQ(connect(client, Generic(to), sizeof(to)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
  sockaddr_in peer = {};
  int peerLength = sizeof(peer);
  SOCKET server = accept(listener, Generic(peer), &peerLength);
  ASSERT_NE(server, INVALID_SOCKET);
  sockaddr_in local = {};
  int localLength = sizeof(local);
  ASSERT_EQ(getsockname(client, Generic(local), &localLength), 0);
  // The port accept reports for the peer is the client's own local port.
  EXPECT_EQ(peer.sin_port, local.sin_port);
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

  // With the listener closed nothing listens on the port, so the next connect is refused.
  ASSERT_EQ(closesocket(listener), 0);
  SOCKET refused = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  EXPECT_EQ(connect(refused, Generic(to), sizeof(to)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

// A thread blocks in recv on a datagram socket with nothing queued; only closing the socket can
// end that call.
TEST_F(WinsockCalls, ClosingASocketWakesACallBlockedOnIt) {
  u_short port = 0;
  SOCKET s = BoundSocket(SOCK_DGRAM, &port);
  int result = 0, error = 0;
  std::thread blocked([&] {
    char byte;
    result = recv(s, &byte, 1, 0);
    error = WSAGetLastError();
  });
  // Most likely the thread is blocked by now; if it is slower, its call
  // finds the socket closed. Either way it must come back.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(closesocket(s), 0);
  blocked.join();
  EXPECT_EQ(result, SOCKET_ERROR);
  // WSAEINTR when the close woke a blocked call, WSAENOTSOCK when the call began after the close.
  EXPECT_TRUE(error == WSAEINTR || error == WSAENOTSOCK) << error;
}

TEST_F(WinsockCalls, InjectedFaultsFailTheNamedCallOnce) {
  u_short port = 0;
  SOCKET receiver = BoundSocket(SOCK_DGRAM, &port);
  sockaddr_in to = Loopback(port);
  // The injected fault hits the next sendto only once: the same call right after succeeds.
  PlatformFailNextSocketCall("sendto", WSAENETDOWN);
  EXPECT_EQ(sendto(receiver, "a", 1, 0, Generic(to), sizeof(to)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENETDOWN);
  EXPECT_EQ(sendto(receiver, "a", 1, 0, Generic(to), sizeof(to)), 1);

  // With no name given, the next socket call fails whatever it is, here socket itself.
  PlatformFailNextSocketCall(nullptr, WSAENOBUFS);
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);

  // The fault also reaches WSAStartup, which returns the injected code directly.
  PlatformFailNextSocketCall("WSAStartup", WSASYSNOTREADY);
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), WSASYSNOTREADY);
}

TEST_F(WinsockCalls, NamesAndAddresses) {
  struct Dotted {
    const char* text;
    ULONG hostOrder;
  };
  // Besides the plain dotted form: "10.1" has two parts, so the last part fills the low 24 bits to
  // give 0x0A000001; "0x7f" is read as hex; 256 does not fit in one byte and is refused.
  const Dotted dotted[] = {
      {"127.0.0.1", 0x7F000001}, {"192.168.1.20", 0xC0A80114}, {"10.1", 0x0A000001},
      {"0x7f.0.0.1", 0x7F000001}, {"256.1.1.1", INADDR_NONE},   {"host", INADDR_NONE},
      {"", INADDR_NONE},
  };
  for (const Dotted& d : dotted) EXPECT_EQ(ntohl(inet_addr(d.text)), d.hostOrder) << d.text;
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
  // 10800 is 0x2A30, so the swapped 0x302A holds on a little-endian host.
  EXPECT_EQ(htons(10800), 0x302A);
  EXPECT_EQ(ntohs(htons(10800)), 10800);

  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof(name)), 0);
  EXPECT_GT(std::strlen(name), 0u);
  // A one-byte buffer cannot hold the name and its terminator, so the call fails with WSAEFAULT
  // instead of cutting the name short.
  EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

  hostent* local = gethostbyname("localhost");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->h_addrtype, AF_INET);
  EXPECT_EQ(local->h_length, 4);
  ASSERT_NE(local->h_addr_list[0], nullptr);
  bool loopback = false;
  for (char** a = local->h_addr_list; *a != nullptr; ++a) {
    loopback = loopback || std::memcmp(*a, "\x7f\x00\x00\x01", 4) == 0;
  }
  EXPECT_TRUE(loopback);
  const char loopbackBytes[4] = {127, 0, 0, 1};
  hostent* reverse = gethostbyaddr(loopbackBytes, 4, AF_INET);
  ASSERT_NE(reverse, nullptr);
  EXPECT_GT(std::strlen(reverse->h_name), 0u);

  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  // AI_NUMERICHOST parses the text without a name lookup, and the service string becomes the port.
  ASSERT_EQ(getaddrinfo("192.168.1.20", "10800", &hints, &found), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ai_family, AF_INET);
  ASSERT_EQ(found->ai_addrlen, sizeof(sockaddr_in));
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  EXPECT_EQ(v4->sin_family, AF_INET);
  EXPECT_EQ(ntohs(v4->sin_port), 10800);
  EXPECT_EQ(ntohl(v4->sin_addr.s_addr), 0xC0A80114u);
  freeaddrinfo(found);

  hints.ai_family = AF_INET6;
  ASSERT_EQ(getaddrinfo("::1", "80", &hints, &found), 0);
  ASSERT_EQ(found->ai_addrlen, sizeof(sockaddr_in6));
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
  EXPECT_EQ(v6->sin6_family, AF_INET6);
  EXPECT_EQ(ntohs(v6->sin6_port), 80);
  EXPECT_EQ(v6->sin6_addr.s6_addr[15], 1);
  freeaddrinfo(found);

  // Text that is not a numeric address fails under AI_NUMERICHOST, and the result pointer is set
  // back to null.
  EXPECT_EQ(getaddrinfo("not an address", nullptr, &hints, &found), WSAHOST_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
}

}  // namespace
