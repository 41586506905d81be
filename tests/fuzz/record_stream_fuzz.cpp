// Records from other machines during a game: a run of datagrams, from the
// peers or from strangers, taken in by the record exchange's intake between
// the frames of a game session that plays seat 0 with the CPU and follows
// seats 1 to 3 through their records. Whatever the bytes, the intake keeps
// what it may and the session follows only what it can: no read or write
// out of bounds, and the turn stays with a seat.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "application/framework/scene.h"
#include "application/rules/game_session.h"
#include "application/rules/game_setup.h"
#include "application/rules/spell_card_deck.h"
#include "application/netplay/record_exchange.h"
#include "runtime/core/core_api.h"

namespace {

// Per datagram: a control byte (bits 0-1: frames run before it comes in;
// bits 2-3: the sending seat, 0 a stranger; bit 4: from another port; bit
// 5: one byte short) and the record's 26 bytes.
constexpr size_t kDatagramBytes = 1 + kPlayerRecordSize;
constexpr int kFramesAfter = 30;

IPV4ADDRESS SeatAddress(int seat) { return IPV4ADDRESS{{127, 0, 0, static_cast<uint8_t>(seat + 1)}}; }

class FuzzTransport : public RecordTransport {
 public:
  struct Datagram {
    IPV4ADDRESS from;
    int port;
    std::vector<uint8_t> bytes;
  };

  int Send(const IPV4ADDRESS&, int, const void*, int size) override { return size; }
  bool Waiting() override { return !waiting.empty(); }
  int Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) override {
    const Datagram datagram = waiting.front();
    waiting.pop_front();
    *from = datagram.from;
    *fromPort = datagram.port;
    const int length = std::min(size, static_cast<int>(datagram.bytes.size()));
    std::memcpy(buffer, datagram.bytes.data(), static_cast<size_t>(length));
    return length;
  }

  std::deque<Datagram> waiting;
};

GameRulesSetup StandardSetup() {
  ResetGameSetupToStandard();
  GameSetupData setup = GameSetup;
  for (int s = 0; s < kSeatCount; ++s) setup.seatCharacters[s] = s + 1;
  return GameRulesSetup::FromGameSetup(setup, BuildDefaultSpellCardDeck());
}

// A fixed seed, so that the dice and the CPU's choices of an input do not
// depend on the inputs run before it.
constexpr uint32_t kSeed = 1;

FuzzTransport gTransport;
RecordExchange gExchange(&gTransport);
GameSession gSession;

// The exchange and the session as they stand once the game has started.
// Laying the board out is most of the work of a start, so they are started
// once and each input begins with a copy of them. The copies go back into
// the same objects, so the pointers the session keeps into the exchange's
// arrays and into itself point where they did.
struct StartedTable {
  RecordExchange exchange;
  GameSession session;
};

const StartedTable& Started() {
  static const StartedTable started = [] {
    for (int s = 0; s < kSeatCount; ++s) {
      gExchange.seatStates[s] = s == 0 ? kSeatLocalCpu : kSeatRemoteCpu;
      gExchange.peers[s] = SeatAddress(s);
    }
    gSession.cpuStepFrames = 1;
    gSession.Start(StandardSetup(), 0, gExchange.seatStates, gExchange.records, gExchange.trails, gExchange.echoes);
    return StartedTable{gExchange, gSession};
  }();
  return started;
}

void Frame(RecordExchange& exchange, GameSession& session) {
  if (exchange.Receive(kSceneGame, [](int, const IPV4ADDRESS&) {})) session.NoteFullIntake();
  session.Update(nullptr);
  session.game.sounds.clear();
  exchange.Send(kSceneGame, session.game.phase);
  if (!IsSeat(session.game.currentSeat)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const StartedTable& started = Started();
  gTransport.waiting.clear();
  gExchange = started.exchange;
  gSession = started.session;
  SeedRandom(kSeed);
  for (size_t at = 0; at + kDatagramBytes <= size; at += kDatagramBytes) {
    const uint8_t control = data[at];
    for (int f = 0; f < (control & 3); ++f) Frame(gExchange, gSession);
    const int sender = (control >> 2) & 3;
    FuzzTransport::Datagram datagram;
    datagram.from = sender == 0 ? IPV4ADDRESS{{127, 0, 0, 99}} : SeatAddress(sender);
    datagram.port = (control & 0x10) != 0 ? kDefaultUdpPort + 1 : kDefaultUdpPort;
    const size_t length = (control & 0x20) != 0 ? kPlayerRecordSize - 1 : kPlayerRecordSize;
    datagram.bytes.assign(data + at + 1, data + at + 1 + length);
    gTransport.waiting.push_back(std::move(datagram));
  }
  for (int f = 0; f < kFramesAfter; ++f) Frame(gExchange, gSession);
  return 0;
}
