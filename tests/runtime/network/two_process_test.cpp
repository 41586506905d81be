#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/core/text_encoding.h"

#include "tests/runtime/network/network_fixture.h"
#include "tests/runtime/network/peer_process.h"

namespace {

using Clock = std::chrono::steady_clock;

class TwoProcessTest : public NetworkTest {};

// Another process sends twelve records a frame for 600 frames; every one
// arrives, in order, is seen first by a peek, and the acknowledgements reach
// it back.
TEST_F(TwoProcessTest, EveryUdpRecordOfAFrameLoopArrivesInOrder) {
  int s = MakeUDPSocket(0);
  ASSERT_GE(s, 0);
  pid_t peer = SpawnPeer("udp", BoundPort(s));
  ASSERT_GT(peer, 0);
  int expected = 0;
  auto lastProgress = Clock::now();
  std::vector<unsigned char> got(kUdpRecordSize);
  while (expected < kUdpFrames * kUdpPerFrame && Clock::now() - lastProgress < kPatience) {
    PumpNetWork();
    while (CheckNetWorkRecvUDP(s) == 1) {
      int frame = expected / kUdpPerFrame;
      int index = expected % kUdpPerFrame;
      int n = NetWorkRecvUDP(s, nullptr, nullptr, got.data(), kUdpRecordSize, 1);
      if (n == kNetWorkWouldBlock) continue;
      ASSERT_EQ(kUdpRecordSize, n);
      ASSERT_EQ(UdpRecord(kUdpData, frame, index), got) << "peeked record " << expected;
      IPV4ADDRESS from = {};
      int fromPort = 0;
      std::fill(got.begin(), got.end(), 0);
      ASSERT_EQ(kUdpRecordSize, NetWorkRecvUDP(s, &from, &fromPort, got.data(), kUdpRecordSize, 0));
      ASSERT_EQ(UdpRecord(kUdpData, frame, index), got) << "record " << expected;
      ++expected;
      lastProgress = Clock::now();
      if (index == kUdpPerFrame - 1) {
        std::vector<unsigned char> ack = UdpRecord(kUdpAck, frame, 0);
        ASSERT_EQ(kUdpRecordSize, NetWorkSendUDP(s, from, fromPort, ack.data(), kUdpRecordSize));
      }
    }
  }
  EXPECT_EQ(kUdpFrames * kUdpPerFrame, expected);
  EXPECT_EQ(0, WaitPeer(peer));
}

// Another process connects, sends messages of many sizes (the large ones
// arrive in many pieces), gets every byte echoed and closes.
TEST_F(TwoProcessTest, TcpMessagesTravelBothWaysAndTheCloseIsSeen) {
  int listener = OpenTCPListenNetWork(0);
  ASSERT_GE(listener, 0) << Log();
  pid_t peer = SpawnPeer("tcp", BoundPort(listener));
  ASSERT_GT(peer, 0);
  int c = -1;
  ASSERT_TRUE(PumpUntil([&] { return (c = GetNewAcceptTCPNetWork()) >= 0; }));

  std::vector<unsigned char> expected = TcpPeerStream();
  std::vector<unsigned char> received;
  std::vector<unsigned char> buffer(1 << 16);
  auto lastProgress = Clock::now();
  while (Clock::now() - lastProgress < kPatience) {
    PumpNetWork();
    int n = NetWorkRecvTCP(c, buffer.data(), static_cast<int>(buffer.size()), 0);
    ASSERT_GE(n, 0);
    if (n > 0) {
      received.insert(received.end(), buffer.begin(), buffer.begin() + n);
      ASSERT_EQ(0, NetWorkSendTCP(c, buffer.data(), n));
      lastProgress = Clock::now();
    } else if (received.size() == expected.size() && GetTCPNetWorkState(c) == kTCPStatePeerClosed) {
      break;
    }
  }
  EXPECT_EQ(expected.size(), received.size());
  EXPECT_TRUE(expected == received);
  EXPECT_EQ(kTCPStatePeerClosed, GetTCPNetWorkState(c));
  EXPECT_EQ(0, WaitPeer(peer));
  EXPECT_EQ(0, CloseTCPNetWork(c));
}

// Another process announces a message of a negative length on one
// connection and, once that connection is dropped, sends a message and a
// half on the other and ends without closing. Only the bad connection is
// lost; the whole message of the other stays readable after its end.
TEST_F(TwoProcessTest, ARudePeerLosesOnlyItsBadConnection) {
  int listener = OpenTCPListenNetWork(0);
  ASSERT_GE(listener, 0) << Log();
  pid_t peer = SpawnPeer("rude", BoundPort(listener));
  ASSERT_GT(peer, 0);
  std::vector<int> taken;
  int kept = -1;
  ASSERT_TRUE(PumpUntil([&] {
    for (int c; (c = GetNewAcceptTCPNetWork()) >= 0;) taken.push_back(c);
    for (int c : taken) {
      if (GetTCPNetWorkState(c) == kTCPStatePeerClosed) kept = c;
    }
    return kept >= 0;
  }));
  EXPECT_TRUE(Logged(SJIS("受信データのサイズが不正です(データサイズ -5 byte) in RecvSocket")));
  for (int c : taken) {
    if (c != kept) {
      EXPECT_EQ(-1, GetTCPNetWorkState(c));
    }
  }

  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkRecvTCPSize(kept) >= kRudeMessageBytes; }));
  for (int i = 0; i < 5; ++i) PumpNetWork();
  ASSERT_EQ(kRudeMessageBytes, GetNetWorkRecvTCPSize(kept));  // not the half message
  std::vector<unsigned char> got(kRudeMessageBytes * 2);
  ASSERT_EQ(kRudeMessageBytes, NetWorkRecvTCP(kept, got.data(), static_cast<int>(got.size()), 0));
  std::vector<unsigned char> stream = RudePeerStream();
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + kRudeMessageBytes, stream.begin() + 4));
  EXPECT_EQ(0, WaitPeer(peer));
  EXPECT_EQ(0, CloseTCPNetWork(kept));
}

}  // namespace
