/*
 * Exercises the runtime's UDP calls on real loopback sockets. The fixture binds a receiver to a
 * system-chosen port and leaves a sender unbound. Tests send records from the sender and read them
 * on the receiver through the readiness check, a peek and a real receive, then cover edge sizes,
 * refused arguments, injected platform errors, a long frame loop and the seeded fault hook.
 * UdpRuntimeTest repeats sending and receiving through the runtime's message pump and its
 * asynchronous loading mode, where results come back through GetNetWorkAsyncResult instead of the
 * call's return value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/text_encoding.h"
#include "tests/runtime/network/network_fixture.h"

namespace {

// 26 bytes is more than both the 16-byte peek of the readiness check and the 12-byte buffer of the
// too-long case, so every record reaches those paths.
constexpr int kRecordSize = 26;

// Every byte holds the same value, so a compare shows that the whole record arrived; Record('r')
// is 26 'r' bytes.
std::vector<char> Record(char fill) { return std::vector<char>(kRecordSize, fill); }

class UdpSocketTest : public NetworkTest {
 protected:
  // A bound receiver and an unbound sender.
  void SetUp() override {
    NetworkTest::SetUp();
    // Port 0 lets the system choose a free port, which BoundPort reads back; the -1 below leaves
    // the sender unbound until its first send gives it a port.
    receiver_ = MakeUDPSocket(0);
    ASSERT_GE(receiver_, 0);
    port_ = BoundPort(receiver_);
    ASSERT_GT(port_, 0);
    sender_ = MakeUDPSocket(-1);
    ASSERT_GE(sender_, 0);
  }
  // Polls until the check reports a waiting datagram; false means none showed before WaitFor gave
  // up.
  bool Waiting() { return WaitFor([&] { return CheckNetWorkRecvUDP(receiver_) == 1; }); }

  // -1 marks no handle until SetUp fills it in.
  int receiver_ = -1;
  int port_ = 0;
  int sender_ = -1;
};

TEST_F(UdpSocketTest, ADatagramArrivesWithItsSenderAndAPeekLeavesIt) {
  char empty[kRecordSize];
  // Before any send, the receiver answers would-block rather than waiting, and the check reports
  // nothing.
  EXPECT_EQ(kNetWorkWouldBlock, NetWorkRecvUDP(receiver_, nullptr, nullptr, empty, sizeof(empty), 0));
  EXPECT_EQ(0, CheckNetWorkRecvUDP(receiver_));

  std::vector<char> record = Record('r');
  ASSERT_EQ(kRecordSize, NetWorkSendUDP(sender_, Loopback(), port_, record.data(), kRecordSize));
  // Longer than the 16-byte peek of the check, which still counts it.
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(1, CheckNetWorkRecvUDP(receiver_));

  std::vector<char> got(64, 0);
  // The last argument 1 peeks: the full 26-byte length comes back into the 64-byte buffer, and the
  // datagram stays queued for the real receive below.
  EXPECT_EQ(kRecordSize, NetWorkRecvUDP(receiver_, nullptr, nullptr, got.data(), 64, 1));
  EXPECT_EQ(0, std::memcmp(got.data(), record.data(), kRecordSize));
  IPV4ADDRESS from = {};
  int fromPort = 0;
  // Clearing the buffer proves that the second compare sees bytes written by the real receive, not
  // those left by the peek.
  std::fill(got.begin(), got.end(), 0);
  EXPECT_EQ(kRecordSize, NetWorkRecvUDP(receiver_, &from, &fromPort, got.data(), 64, 0));
  EXPECT_EQ(0, std::memcmp(got.data(), record.data(), kRecordSize));
  EXPECT_EQ(0, std::memcmp(from.octet, Loopback().octet, 4));
  // The sender's port is known only now, because its send bound it.
  EXPECT_EQ(BoundPort(sender_), fromPort);

  // The real receive removed the only datagram, so the queue is empty again.
  EXPECT_EQ(kNetWorkWouldBlock, NetWorkRecvUDP(receiver_, nullptr, nullptr, got.data(), 64, 0));
  EXPECT_EQ(0, CheckNetWorkRecvUDP(receiver_));
}

TEST_F(UdpSocketTest, DatagramSizesAtTheEdges) {
  // An empty datagram (the ping of network play) is a datagram.
  ASSERT_EQ(0, NetWorkSendUDP(sender_, Loopback(), port_, nullptr, 0));
  ASSERT_TRUE(Waiting());
  char buffer[kRecordSize];
  // An empty datagram reads back as 0, which is distinct from would-block and from -1.
  EXPECT_EQ(0, NetWorkRecvUDP(receiver_, nullptr, nullptr, buffer, sizeof(buffer), 0));

  // Too long for the buffer: peeked it stays, received it is gone.
  std::vector<char> record = Record('x');
  ASSERT_EQ(kRecordSize, NetWorkSendUDP(sender_, Loopback(), port_, record.data(), kRecordSize));
  ASSERT_TRUE(Waiting());
  char small[12] = {};
  // A 26-byte datagram in a 12-byte buffer: the peek reports too-long and keeps it, and the
  // receive reports too-long and drops it. small[11] still shows that the first 12 bytes were
  // copied, and the would-block after it shows the datagram is gone.
  EXPECT_EQ(kNetWorkTooLong, NetWorkRecvUDP(receiver_, nullptr, nullptr, small, sizeof(small), 1));
  EXPECT_EQ(kNetWorkTooLong, NetWorkRecvUDP(receiver_, nullptr, nullptr, small, sizeof(small), 0));
  EXPECT_EQ('x', small[11]);
  EXPECT_EQ(kNetWorkWouldBlock, NetWorkRecvUDP(receiver_, nullptr, nullptr, buffer, sizeof(buffer), 0));

  // Port -1 sends to the socket's own port: here, to itself.
  ASSERT_EQ(0, DeleteUDPSocket(receiver_));
  // Rebinds to the port that the deletion freed, so this socket has its own port and -1 can
  // resolve to it; the sender port it reads back is therefore port_.
  receiver_ = MakeUDPSocket(port_);
  ASSERT_GE(receiver_, 0);
  ASSERT_EQ(kRecordSize, NetWorkSendUDP(receiver_, Loopback(), -1, record.data(), kRecordSize));
  ASSERT_TRUE(Waiting());
  int fromPort = 0;
  EXPECT_EQ(kRecordSize, NetWorkRecvUDP(receiver_, nullptr, &fromPort, buffer, sizeof(buffer), 0));
  EXPECT_EQ(port_, fromPort);
}

TEST_F(UdpSocketTest, RefusedCallsAnswerMinusOne) {
  int ipv6 = MakeUDPSocketBase(1, -1, 0);
  ASSERT_GE(ipv6, 0);
  int deleted = MakeUDPSocket(-1);
  ASSERT_EQ(0, DeleteUDPSocket(deleted));
  char buffer[kRecordSize] = {};
  struct Case {
    const char* what;
    int handle;
    int port;
    int size;
  };
  // Each case must be refused by the send. Receive takes no port, so the cases that differ from a
  // valid call only in the port are sent but not received, since a receive on sender_ would be
  // valid.
  const Case cases[] = {
      {"unbound socket, own port", sender_, -1, kRecordSize},
      {"IPv6 socket through the IPv4 calls", ipv6, port_, kRecordSize},
      {"deleted handle", deleted, port_, kRecordSize},
      {"no handle", -1, port_, kRecordSize},
      {"port past 65535", sender_, 65536, kRecordSize},
      {"port below -1", sender_, -2, kRecordSize},
      {"negative size", sender_, port_, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(-1, NetWorkSendUDP(c.handle, Loopback(), c.port, buffer, c.size));
    if (c.port == port_) {
      EXPECT_EQ(-1, NetWorkRecvUDP(c.handle, nullptr, nullptr, buffer, c.size, 0));
    }
  }
  // A null buffer with a nonzero size is refused.
  EXPECT_EQ(-1, NetWorkRecvUDP(receiver_, nullptr, nullptr, nullptr, kRecordSize, 0));
  EXPECT_EQ(-1, CheckNetWorkRecvUDP(deleted));
  // The check accepts the socket the case list names IPv6 and reports nothing waiting, while send
  // and receive refuse it.
  EXPECT_EQ(0, CheckNetWorkRecvUDP(ipv6));  // the check takes both families
  EXPECT_EQ(-1, MakeUDPSocket(65536));
  // Deleting an already deleted handle fails.
  EXPECT_EQ(-1, DeleteUDPSocket(deleted));
}

TEST_F(UdpSocketTest, DeletingClosesTheSocketAtOnce) {
  // A second socket cannot share the port; once the first is deleted it can.
  EXPECT_EQ(-1, MakeUDPSocket(port_));
  EXPECT_TRUE(Logged(SJIS("bind出来ません")));
  ASSERT_EQ(0, DeleteUDPSocket(receiver_));
  int again = MakeUDPSocket(port_);
  EXPECT_GE(again, 0) << Log();
  // The new socket gets a fresh handle, and the old handle stays dead.
  EXPECT_NE(receiver_, again);
  EXPECT_EQ(-1, CheckNetWorkRecvUDP(receiver_));
}

TEST_F(UdpSocketTest, SocketErrorsBecomeResults) {
  std::vector<char> record = Record('e');
  char buffer[kRecordSize];
  struct Case {
    const char* call;
    int error;
    int expected;
  };
  // Would-block and message-too-long keep their own results, and any other socket error becomes
  // kNetWorkError. Each fault is cleared after its case so that it cannot affect the next one.
  const Case cases[] = {
      {"sendto", WSAEWOULDBLOCK, kNetWorkWouldBlock}, {"sendto", WSAEMSGSIZE, kNetWorkTooLong},
      {"sendto", WSAENETUNREACH, kNetWorkError},      {"recvfrom", WSAEWOULDBLOCK, kNetWorkWouldBlock},
      {"recvfrom", WSAEMSGSIZE, kNetWorkTooLong},     {"recvfrom", WSAECONNRESET, kNetWorkError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
    PlatformFailNextSocketCall(c.call, c.error);
    if (std::string(c.call) == "sendto") {
      EXPECT_EQ(c.expected, NetWorkSendUDP(sender_, Loopback(), port_, record.data(), kRecordSize));
    } else {
      EXPECT_EQ(c.expected, NetWorkRecvUDP(receiver_, nullptr, nullptr, buffer, sizeof(buffer), 0));
    }
    PlatformResetSocketFaults();
  }

  struct MakeCase {
    const char* call;
    const char* logged;
  };
  const MakeCase makeCases[] = {
      {"socket", SJIS("ws2_32.dllが動作していません、ソケットの作成に失敗しました_1")},
      {"WSAAsyncSelect", SJIS("WSAAsyncSelectでエラーが発生しました")},
  };
  // A failure of either socket creation or event selection makes the make call return -1 and log
  // its own message.
  for (const MakeCase& c : makeCases) {
    SCOPED_TRACE(c.call);
    PlatformFailNextSocketCall(c.call, WSAENOBUFS);
    EXPECT_EQ(-1, MakeUDPSocket(-1));
    EXPECT_TRUE(Logged(c.logged));
    PlatformResetSocketFaults();
  }
}

// A frame loop that sends twelve records a frame for ten seconds' worth of
// frames and takes in everything waiting each frame loses none and keeps
// their order.
TEST_F(UdpSocketTest, TwelveRecordsAFrameForSixHundredFramesAllArriveInOrder) {
  // 600 frames of 12 records give 7200 serials. The high byte goes in record[0] and the low byte
  // fills the rest, so got[0] << 8 | got[1] rebuilds the serial; for serial 300, record[0] is 1,
  // the rest are 44, and 1 << 8 | 44 is 300.
  constexpr int kFrames = 600;
  constexpr int kPerFrame = 12;
  int expected = 0;
  std::vector<unsigned char> record(kRecordSize);
  std::vector<unsigned char> got(kRecordSize);
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int i = 0; i < kPerFrame; ++i) {
      int serial = frame * kPerFrame + i;
      std::fill(record.begin(), record.end(), static_cast<unsigned char>(serial));
      record[0] = static_cast<unsigned char>(serial >> 8);
      ASSERT_EQ(kRecordSize, NetWorkSendUDP(sender_, Loopback(), port_, record.data(), kRecordSize));
    }
    // Like a game loop, the test pumps once a frame and then drains everything the check reports
    // as waiting.
    PumpNetWork();
    while (CheckNetWorkRecvUDP(receiver_) == 1) {
      int n = NetWorkRecvUDP(receiver_, nullptr, nullptr, got.data(), kRecordSize, 0);
      if (n == kNetWorkWouldBlock) continue;  // an FD_READ that came after its datagram was taken
      ASSERT_EQ(kRecordSize, n);
      // A lost, repeated or reordered record breaks the count here.
      ASSERT_EQ(expected, got[0] << 8 | got[1]) << "frame " << frame;
      ++expected;
    }
  }
  EXPECT_EQ(kFrames * kPerFrame, expected);
}

// The test hook for lossy networks: with 5 % lost, 3 % sent twice and 3 %
// held back, a seeded run of numbered records arrives with about those
// shares, each record whole, and a second run with the same seed arrives
// the same way.
TEST_F(UdpSocketTest, SeededDatagramFaultsLoseRepeatAndReorderTheSameWayEachRun) {
  // Serials are sent in bytes 0 and 1, and every other byte is 0xA5. take drains after every
  // twelfth send, one frame's worth.
  constexpr int kSends = 2000;
  auto run = [&](unsigned seed) {
    EXPECT_EQ(0, SetNetWorkDatagramFaults(seed, 5, 3, 3));
    std::vector<int> arrived;
    std::vector<unsigned char> record(kRecordSize);
    std::vector<unsigned char> got(kRecordSize);
    auto take = [&] {
      PumpNetWork();
      while (CheckNetWorkRecvUDP(receiver_) == 1) {
        int n = NetWorkRecvUDP(receiver_, nullptr, nullptr, got.data(), kRecordSize, 0);
        if (n == kNetWorkWouldBlock) continue;
        ASSERT_EQ(kRecordSize, n);
        // Repeated and held-back records must still arrive byte for byte.
        for (int b = 2; b < kRecordSize; ++b) ASSERT_EQ(got[b], 0xA5) << "a record arrived damaged";
        arrived.push_back(got[0] << 8 | got[1]);
      }
    };
    for (int i = 0; i < kSends; ++i) {
      std::fill(record.begin(), record.end(), 0xA5);
      record[0] = static_cast<unsigned char>(i >> 8);
      record[1] = static_cast<unsigned char>(i);
      EXPECT_EQ(kRecordSize, NetWorkSendUDP(sender_, Loopback(), port_, record.data(), kRecordSize));
      if (i % 12 == 11) take();
    }
    // Turning the hook off sends what it still holds back.
    EXPECT_EQ(0, SetNetWorkDatagramFaults(0, 0, 0, 0));
    take();
    return arrived;
  };
  const std::vector<int> first = run(7);
  std::vector<int> seen(kSends, 0);
  int reordered = 0;
  // seen counts the arrivals of each serial, and reordered counts each arrival smaller than the
  // one before it, which a held-back record produces when it finally lands.
  for (size_t k = 0; k < first.size(); ++k) {
    ASSERT_LT(first[k], kSends);
    seen[first[k]] += 1;
    if (k > 0 && first[k] < first[k - 1]) ++reordered;
  }
  int lost = 0;
  int twice = 0;
  for (int count : seen) {
    lost += count == 0 ? 1 : 0;
    twice += count == 2 ? 1 : 0;
    // The hook sends a record twice at most, so no serial may arrive three times.
    EXPECT_LE(count, 2);
  }
  // 100 lost, 60 twice and 60 held back are expected; the bounds are wide.
  EXPECT_GT(lost, 50);
  EXPECT_LT(lost, 160);
  EXPECT_GT(twice, 25);
  EXPECT_LT(twice, 110);
  EXPECT_GT(reordered, 25);
  EXPECT_LT(reordered, 110);
  // The same seed must give the identical arrival list, and a different seed a different list.
  EXPECT_EQ(run(7), first);
  EXPECT_NE(run(8), first);
  // A 101 percent loss share is refused.
  EXPECT_EQ(-1, SetNetWorkDatagramFaults(1, 101, 0, 0));
}

class UdpRuntimeTest : public RuntimeNetworkTest {};

// The socket window's events reach it through the main thread's pump, and
// a datagram that arrived sets the handle's readable flag.
TEST_F(UdpRuntimeTest, TheMessagePumpDeliversSocketEvents) {
  int receiver = MakeUDPSocket(0);
  ASSERT_GE(receiver, 0);
  int sender = MakeUDPSocket(-1);
  std::vector<char> record = Record('p');
  ASSERT_EQ(kRecordSize, NetWorkSendUDP(sender, Loopback(), BoundPort(receiver), record.data(), kRecordSize));
  // The pumped socket event sets the readable flag. The check then reports the datagram and clears
  // the flag back to 0.
  EXPECT_TRUE(PumpUntil([&] { return GetNetWorkHandle(receiver)->readableFlag == 1; }));
  EXPECT_EQ(1, CheckNetWorkRecvUDP(receiver));
  EXPECT_EQ(0, GetNetWorkHandle(receiver)->readableFlag);
  char buffer[kRecordSize];
  EXPECT_EQ(kRecordSize, NetWorkRecvUDP(receiver, nullptr, nullptr, buffer, sizeof(buffer), 0));
}

// With the asynchronous default set, making, sending and receiving run as
// loading tasks and leave their results in the handle.
TEST_F(UdpRuntimeTest, AsynchronousCallsLeaveTheirResultsInTheHandle) {
  // In this mode each call returns at once, and its real result arrives later.
  // GetNetWorkAsyncResult answers 0 once the task is done and writes that result.
  SetAsyncLoadDefault(1);
  int receiver = MakeUDPSocket(0);
  int sender = MakeUDPSocket(-1);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  int result = -99;
  ASSERT_TRUE(WaitFor([&] { return GetNetWorkAsyncResult(receiver, &result) == 0; }));
  EXPECT_EQ(0, result);
  ASSERT_TRUE(WaitFor([&] { return GetNetWorkAsyncResult(sender, &result) == 0; }));
  int port = BoundPort(receiver);

  std::vector<char> record = Record('a');
  // The send itself answers 0, and the byte count arrives only as the asynchronous result.
  ASSERT_EQ(0, NetWorkSendUDP(sender, Loopback(), port, record.data(), kRecordSize));
  ASSERT_TRUE(WaitFor([&] { return GetNetWorkAsyncResult(sender, &result) == 0; }));
  EXPECT_EQ(kRecordSize, result);

  ASSERT_TRUE(WaitFor([&] { return CheckNetWorkRecvUDP(receiver) == 1; }));
  std::vector<char> got(kRecordSize, 0);
  int fromPort = 0;
  // The data and sender port land in the buffers given here only once the task completes, which is
  // why the compares come after the wait.
  ASSERT_EQ(0, NetWorkRecvUDP(receiver, nullptr, &fromPort, got.data(), kRecordSize, 0));
  ASSERT_TRUE(WaitFor([&] { return GetNetWorkAsyncResult(receiver, &result) == 0; }));
  EXPECT_EQ(kRecordSize, result);
  EXPECT_EQ(record, got);
  EXPECT_EQ(BoundPort(sender), fromPort);

  // A set-up that fails deletes its handle.
  PlatformFailNextSocketCall("socket", WSAENOBUFS);
  int failed = MakeUDPSocket(-1);
  ASSERT_GE(failed, 0);
  EXPECT_TRUE(WaitFor([&] { return GetAsyncTaskCount() == 0; }));
  EXPECT_EQ(-1, GetNetWorkAsyncResult(failed, &result));
}

}  // namespace
