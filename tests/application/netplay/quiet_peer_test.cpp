// A peer that has sent nothing for a while is stalled and not reading its
// socket either: it is sent each record only in the first frames after the
// record changed and now and then, so that its socket keeps every step it
// missed instead of dropping the last of them; once it is heard again it
// is sent every record every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "application/framework/scene.h"
#include "application/netplay/record_exchange.h"

namespace {

const IPV4ADDRESS kPeer = {{10, 0, 0, 2}};

// Counts what goes out by step, and hands in what a test puts in.
class CountingTransport : public RecordTransport {
 public:
  int Send(const IPV4ADDRESS& /*to*/, int /*port*/, const void* data, int size) override {
    PlayerRecord record;
    std::memcpy(&record, data, sizeof(record));
    sent.push_back(record.syncStep);
    return size;
  }
  bool Waiting() override { return !incoming.empty(); }
  int Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) override {
    *from = kPeer;
    *fromPort = kDefaultUdpPort;
    std::memcpy(buffer, &incoming.front(), static_cast<size_t>(std::min(size, kPlayerRecordSize)));
    incoming.pop_front();
    return kPlayerRecordSize;
  }

  std::vector<int> sent;
  std::deque<PlayerRecord> incoming;
};

struct QuietPeer {
  CountingTransport transport;
  RecordExchange exchange{&transport};

  QuietPeer() {
    exchange.seatStates[0] = kSeatLocalCpu;
    exchange.seatStates[1] = kSeatRemoteHuman;
    exchange.peers[1] = kPeer;
  }
  // Frames of this machine at `step`: what went out in them.
  std::vector<int> Frames(int count, int step) {
    transport.sent.clear();
    for (int f = 0; f < count; ++f) {
      exchange.Send(kSceneGame, step);
      exchange.Receive(kSceneGame, [](int, const IPV4ADDRESS&) {});
    }
    return transport.sent;
  }
  void Hear() {
    PlayerRecord record{};
    record.seat = 1;
    record.sceneId = kSceneGame;
    record.kind = kRecordKind;
    transport.incoming.push_back(record);
  }
};

TEST(QuietPeerTest, AStalledPeerIsSentEachChangeAndNowAndThenUntilItIsHeardAgain) {
  QuietPeer machine;
  // Heard in the first frame, then silent: every frame until it has been
  // quiet for ten.
  machine.Hear();
  EXPECT_EQ(machine.Frames(10, 14).size(), 10u);
  // Quiet: the record, unchanged, goes once in thirty frames.
  EXPECT_EQ(machine.Frames(60, 14), (std::vector<int>{14, 14}));
  // A new step goes out in the first four frames that show it, then again
  // only now and then; a change of the command does the same.
  EXPECT_EQ(machine.Frames(20, 13), (std::vector<int>{13, 13, 13, 13}));
  machine.exchange.records[0].command = 9;
  EXPECT_EQ(machine.Frames(4, 13), (std::vector<int>{13, 13, 13, 13}));
  // The mouse alone is no change.
  machine.exchange.records[0].mouseXLow = 7;
  EXPECT_TRUE(machine.Frames(5, 13).empty());
  // Heard again: every frame from the next one.
  machine.Hear();
  EXPECT_EQ(machine.Frames(1, 13).size(), 0u);
  EXPECT_EQ(machine.Frames(5, 13).size(), 5u);
}

}  // namespace
