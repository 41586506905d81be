#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/messages.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "tests/runtime/network/network_fixture.h"

namespace {

std::vector<unsigned char> Pattern(size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return bytes;
}

std::vector<unsigned char> Header(int32_t length) {
  uint32_t value = static_cast<uint32_t>(length);
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

std::vector<unsigned char> Framed(const std::vector<unsigned char>& body) {
  std::vector<unsigned char> wire = Header(static_cast<int32_t>(body.size()));
  wire.insert(wire.end(), body.begin(), body.end());
  return wire;
}

// A plain blocking socket of the socket service, playing the peer.
class RawPeer {
 public:
  explicit RawPeer(int port) {
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(s_, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
  }
  ~RawPeer() { Close(); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      int n = send(s_, reinterpret_cast<const char*>(bytes.data()) + done, static_cast<int>(bytes.size() - done), 0);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads until `size` bytes came or the stream ended.
  std::vector<unsigned char> Receive(size_t size) {
    std::vector<unsigned char> bytes(size);
    size_t done = 0;
    while (done < size) {
      int n = recv(s_, reinterpret_cast<char*>(bytes.data()) + done, static_cast<int>(size - done), 0);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }
  void Close() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
  bool connected_ = false;
};

class TcpConnectionTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    listener_ = OpenTCPListenNetWork(0);
    ASSERT_GE(listener_, 0);
    port_ = BoundPort(listener_);
    ASSERT_GT(port_, 0);
  }
  // The next connection the listener accepts.
  int Accepted() {
    int handle = -1;
    PumpUntil([&] { return (handle = GetNewAcceptTCPNetWork()) >= 0; });
    return handle;
  }
  // Pumps until the connection holds `size` bytes of whole messages.
  bool Holds(int handle, int size) {
    return PumpUntil([&] { return GetNetWorkRecvTCPSize(handle) >= size; }) && GetNetWorkRecvTCPSize(handle) == size;
  }
  std::vector<unsigned char> Read(int handle, int size) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    int got = NetWorkRecvTCP(handle, bytes.data(), size, 0);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
  }

  int listener_ = -1;
  int port_ = 0;
};

TEST_F(TcpConnectionTest, ConnectionsAcceptAndCarryMessagesBothWays) {
  int client = ConnectTCPNetWork(Loopback(), port_);
  ASSERT_GE(client, 0);
  int server = Accepted();
  ASSERT_GE(server, 0);
  EXPECT_EQ(-1, GetNewAcceptTCPNetWork());  // each connection is handed out once
  EXPECT_TRUE(PumpUntil([&] { return GetTCPNetWorkState(client) == kTCPStateOpen; }));
  EXPECT_EQ(kTCPStateOpen, GetTCPNetWorkState(server));
  IPV4ADDRESS peer = {};
  int peerPort = 0;
  ASSERT_EQ(0, GetTCPNetWorkPeer(client, &peer, &peerPort));
  EXPECT_EQ(0, std::memcmp(peer.octet, Loopback().octet, 4));
  EXPECT_EQ(port_, peerPort);

  std::vector<unsigned char> hello = {'h', 'e', 'l', 'l', 'o'};
  std::vector<unsigned char> big = Pattern(3000, 1);
  ASSERT_EQ(0, NetWorkSendTCP(client, hello.data(), 5));
  ASSERT_EQ(0, NetWorkSendTCP(client, nullptr, 0));
  ASSERT_EQ(0, NetWorkSendTCP(client, big.data(), 3000));
  ASSERT_TRUE(Holds(server, 3005));
  std::vector<unsigned char> peeked(5);
  EXPECT_EQ(5, NetWorkRecvTCP(server, peeked.data(), 5, 1));
  EXPECT_EQ(hello, peeked);
  EXPECT_EQ(hello, Read(server, 5));
  EXPECT_EQ(big, Read(server, 5000));  // no more than has come whole
  EXPECT_EQ(0, GetNetWorkRecvTCPSize(server));

  std::vector<unsigned char> answer = Pattern(70000, 2);
  ASSERT_EQ(0, NetWorkSendTCP(server, answer.data(), 70000));
  ASSERT_TRUE(Holds(client, 70000));
  EXPECT_EQ(answer, Read(client, 70000));

  // The listener is no connection, and only one listens at a time.
  EXPECT_EQ(-1, NetWorkSendTCP(listener_, hello.data(), 5));
  EXPECT_EQ(-1, OpenTCPListenNetWork(0));
  EXPECT_EQ(-1, NetWorkSendTCP(client, hello.data(), -1));
  EXPECT_EQ(0, CloseTCPListenNetWork());
  EXPECT_EQ(-1, CloseTCPListenNetWork());
  EXPECT_EQ(kTCPStateOpen, GetTCPNetWorkState(server));  // accepted connections stay
}

// A message is taken only once its whole header is there, and counted only
// once its whole body is: pieces arriving between pump passes change nothing
// the application sees until then.
TEST_F(TcpConnectionTest, MessagesAssembleAcrossPartialReads) {
  RawPeer peer(port_);
  ASSERT_TRUE(peer.connected());
  int server = Accepted();
  ASSERT_GE(server, 0);

  std::vector<unsigned char> first = Pattern(1000, 3);
  std::vector<unsigned char> second = Pattern(10, 4);
  std::vector<unsigned char> wire = Framed(first);
  std::vector<unsigned char> secondWire = Framed(second);
  wire.insert(wire.end(), secondWire.begin(), secondWire.end());
  // Cut inside the first header, inside the first body, inside the second
  // header, and inside the second body.
  const size_t cuts[] = {2, 3, 400, 1004, 1006, 1010, wire.size()};
  size_t from = 0;
  for (size_t cut : cuts) {
    ASSERT_TRUE(peer.Send(std::vector<unsigned char>(wire.begin() + from, wire.begin() + cut)));
    from = cut;
    if (cut < 1004) {
      for (int i = 0; i < 5; ++i) PumpNetWork();
      EXPECT_EQ(0, GetNetWorkRecvTCPSize(server)) << "after " << cut << " bytes";
    } else if (cut < wire.size()) {
      ASSERT_TRUE(Holds(server, 1000)) << "after " << cut << " bytes";
    }
  }
  ASSERT_TRUE(Holds(server, 1010));
  std::vector<unsigned char> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_EQ(all, Read(server, 2000));
}

// A message that does not fit before the end of the ring's storage is
// stored in two parts and read back whole.
TEST_F(TcpConnectionTest, AMessageWrapsTheRingsEnd) {
  RawPeer peer(port_);
  int server = Accepted();
  ASSERT_GE(server, 0);
  std::vector<unsigned char> first = Pattern(600, 5);
  ASSERT_TRUE(peer.Send(Framed(first)));
  ASSERT_TRUE(Holds(server, 600));
  EXPECT_EQ(first, Read(server, 600));
  // The ring (600 + 1000 bytes of room) now reads from 600 on; 1500 more
  // bytes wrap past its end.
  std::vector<unsigned char> second = Pattern(1500, 6);
  ASSERT_TRUE(peer.Send(Framed(second)));
  ASSERT_TRUE(Holds(server, 1500));
  const RINGBUF& ring = GetNetWorkHandle(server)->recvRing;
  EXPECT_EQ(1600, ring.capacity);
  EXPECT_LT(ring.end, ring.start);
  EXPECT_EQ(second, Read(server, 1500));
}

// A peer's length outside 0..16 MiB breaks only its own connection, and
// never makes the runtime allocate it.
TEST_F(TcpConnectionTest, AHostileLengthIsAnErrorOnThatConnection) {
  RawPeer bystander(port_);
  int kept = Accepted();
  ASSERT_GE(kept, 0);
  struct Case {
    int32_t length;
    bool accepted;
  };
  const Case cases[] = {
      {-1, false}, {INT32_MIN, false}, {kMaxTCPMessageBytes + 1, false}, {INT32_MAX, false},
      {kMaxTCPMessageBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    RawPeer peer(port_);
    int server = Accepted();
    ASSERT_GE(server, 0);
    int64_t before = MemLiveTotalSize();
    ASSERT_TRUE(peer.Send(Header(c.length)));
    ASSERT_TRUE(peer.Send(Pattern(100, 7)));
    if (c.accepted) {
      ASSERT_TRUE(PumpUntil([&] { return GetNetWorkHandle(server)->recvRing.count == 100; }));
      EXPECT_EQ(kTCPStateOpen, GetTCPNetWorkState(server));
      EXPECT_EQ(0, GetNetWorkRecvTCPSize(server));
      // With the peer gone, closing does not wait for the rest of the message.
      peer.Close();
      ASSERT_TRUE(PumpUntil([&] { return GetTCPNetWorkState(server) == kTCPStatePeerClosed; }));
      EXPECT_EQ(0, CloseTCPNetWork(server));
    } else {
      // Dropped by the pump once the transfer has failed.
      EXPECT_TRUE(PumpUntil([&] { return GetNetWorkHandle(server) == nullptr; }));
      EXPECT_EQ(-1, GetTCPNetWorkState(server));
      EXPECT_LT(MemLiveTotalSize() - before, 64 * 1024);
    }
  }
  EXPECT_TRUE(Logged(SJIS("受信データのサイズが不正です(データサイズ -1 byte) in RecvSocket")));
  std::vector<unsigned char> still = Pattern(20, 8);
  ASSERT_TRUE(bystander.Send(Framed(still)));
  ASSERT_TRUE(Holds(kept, 20));
  EXPECT_EQ(still, Read(kept, 20));
}

TEST_F(TcpConnectionTest, APeerThatClosedLeavesItsMessagesReadable) {
  RawPeer peer(port_);
  int server = Accepted();
  ASSERT_GE(server, 0);
  std::vector<unsigned char> last = Pattern(5000, 9);
  ASSERT_TRUE(peer.Send(Framed(last)));
  // Half a message more, which never completes.
  ASSERT_TRUE(peer.Send(Header(100)));
  ASSERT_TRUE(peer.Send(Pattern(50, 10)));
  peer.Close();
  EXPECT_TRUE(PumpUntil([&] { return GetTCPNetWorkState(server) == kTCPStatePeerClosed; }));
  ASSERT_TRUE(Holds(server, 5000));
  EXPECT_EQ(last, Read(server, 5000));
  // Sending to it fails quietly; closing gives up on the half message at once.
  std::vector<unsigned char> more = Pattern(10, 11);
  NetWorkSendTCP(server, more.data(), 10);
  EXPECT_EQ(0, CloseTCPNetWork(server));
  EXPECT_EQ(-1, GetTCPNetWorkState(server));
}

// Closing a connection sends what its send ring still holds first.
TEST_F(TcpConnectionTest, ClosingSendsWhatIsStillQueued) {
  RawPeer peer(port_);
  int server = Accepted();
  ASSERT_GE(server, 0);
  std::vector<unsigned char> body = Pattern(3 * 1024, 12);
  // The socket is full: the message waits in the ring.
  PlatformFailNextSocketCall("send", WSAEWOULDBLOCK);
  ASSERT_EQ(0, NetWorkSendTCP(server, body.data(), static_cast<int>(body.size())));
  ASSERT_EQ(static_cast<int>(body.size()), GetNetWorkHandle(server)->sendRing.count);
  EXPECT_EQ(0, CloseTCPNetWork(server));
  EXPECT_EQ(Framed(body), peer.Receive(body.size() + 4 + 1));  // and then the end
}

// A peer that reads nothing cannot hold a close up: the queued bytes that
// no longer fit into the network are given up after the flush's second.
TEST_F(TcpConnectionTest, ClosingGivesUpOnAPeerThatDoesNotRead) {
  RawPeer peer(port_);
  int server = Accepted();
  ASSERT_GE(server, 0);
  // Far more than the socket buffers on both sides take.
  std::vector<unsigned char> body(32 * 1024 * 1024, 0x5A);
  ASSERT_EQ(0, NetWorkSendTCP(server, body.data(), static_cast<int>(body.size())));
  ASSERT_GT(GetNetWorkHandle(server)->sendRing.count, 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, CloseTCPNetWork(server));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience);
  EXPECT_EQ(-1, GetTCPNetWorkState(server));
}

// A connection whose application does not read stops taking messages once
// its ring holds 16 MiB; the peer waits, and everything arrives once the
// application reads.
TEST_F(TcpConnectionTest, TheReceiveRingStopsGrowingUntilTheApplicationReads) {
  RawPeer peer(port_);
  int server = Accepted();
  ASSERT_GE(server, 0);
  constexpr int kMessages = 6;
  constexpr int kMessageBytes = 4 * 1024 * 1024;
  std::thread writer([&] {
    for (int i = 0; i < kMessages; ++i) peer.Send(Framed(Pattern(kMessageBytes, static_cast<unsigned>(i))));
  });
  NETWORKHANDLEDATA* h = GetNetWorkHandle(server);
  ASSERT_TRUE(PumpUntil([&] { return h->recvHeldFlag == 1; }));
  for (int i = 0; i < 20; ++i) PumpNetWork();
  EXPECT_GE(h->recvRing.count, kTCPRecvHoldBytes);
  EXPECT_LT(h->recvRing.count, kTCPRecvHoldBytes + kMessageBytes + 1);
  EXPECT_LE(h->recvRing.capacity, kTCPRecvHoldBytes * 5 / 2 + 1000);

  for (int i = 0; i < kMessages; ++i) {
    ASSERT_TRUE(PumpUntil([&] { return GetNetWorkRecvTCPSize(server) >= kMessageBytes; })) << i;
    EXPECT_EQ(Pattern(kMessageBytes, static_cast<unsigned>(i)), Read(server, kMessageBytes)) << i;
  }
  writer.join();
}

TEST_F(TcpConnectionTest, AConnectNobodyAnswersIsDropped) {
  int port = port_;
  ASSERT_EQ(0, CloseTCPListenNetWork());
  int client = ConnectTCPNetWork(Loopback(), port);
  ASSERT_GE(client, 0);
  EXPECT_TRUE(PumpUntil([&] { return GetNetWorkHandle(client) == nullptr; }));
  EXPECT_EQ(-1, GetTCPNetWorkState(client));
}

// FD_READ and FD_WRITE are posted once; one that comes while another
// transfer runs is carried out afterwards instead of being lost.
TEST_F(TcpConnectionTest, AnEventDuringAnotherTransferIsNotLost) {
  RawPeer peer(port_);
  int server = Accepted();
  ASSERT_GE(server, 0);
  std::vector<unsigned char> body = Pattern(100, 13);
  ASSERT_TRUE(peer.Send(Framed(body)));
  NETWORKHANDLEDATA* h = GetNetWorkHandle(server);
  // The FD_READ is handed over as inside another connection's receive. The
  // other events (the FD_WRITE of an empty send ring) are left out, since
  // their transfers would pump and take the FD_READ first.
  ASSERT_TRUE(WaitFor([&] {
    MSG message;
    while (PeekMessageA(&message, NetWorkSystem.socketWindow, 0, 0, PM_REMOVE)) {
      if (message.message != kWinSockMessage || message.wParam != h->socket ||
          WSAGETSELECTEVENT(message.lParam) != FD_READ) {
        continue;
      }
      NetWorkSystem.recvBusyFlag = 1;
      DispatchMessageA(&message);
      NetWorkSystem.recvBusyFlag = 0;
      return true;
    }
    return false;
  }));
  EXPECT_EQ(FD_READ, h->deferredEvents & FD_READ);
  EXPECT_EQ(0, GetNetWorkRecvTCPSize(server));
  ASSERT_TRUE(Holds(server, 100));
  EXPECT_EQ(body, Read(server, 100));
}

}  // namespace
