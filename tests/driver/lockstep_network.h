// Machines of one network game in lockstep over a simulated network: each
// machine runs its own game session, plays its own seats with the CPU (or a
// seat with a human the test gives it) and follows the others through their
// records, which its record exchange sends and takes in as in the game;
// they travel with a delay of their own, in order, and may be lost or
// repeated on the way; the machines run at uneven speeds. Used by the
// lockstep tests and by lockstep_search, which plays many seeds of each
// kind of network. LOCKSTEP_TRACE=T prints every machine's phase changes
// (and the records it sends again, and its full intakes) from tick T on;
// LOCKSTEP_INTAKE=T the records each machine takes from tick T on; with
// LOCKSTEP_DROPS set, the trace also names each record a full socket drops.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "application/netplay/record_exchange.h"
#include "application/rules/game_session.h"

struct Network {
  int lossPercent = 0;
  int duplicatePercent = 0;
  int maxDelay = 0;  // ticks
  // Datagrams a machine's socket holds unread: what arrives while it is
  // full is dropped, as the kernel does (0: no limit).
  size_t socketHolds = 0;
  // Datagrams held back by the sender until its next datagram has gone
  // out (as the test machines' fault hook does).
  int reorderPercent = 0;
};

// A machine that takes no frame for a while (a loaded processor).
struct Stall {
  int machine;
  long from;
  long ticks;
};

// A machine held up halfway through its sends (a loaded processor took it
// away between two datagrams of one frame): in the frame it goes from one
// phase to another, what it sends to some machines arrives `ticks` late
// while the others have it at once, and it takes no frame for as long.
struct SendLag {
  int machine;
  int fromPhase;
  int toPhase;
  std::vector<int> lateTo;
  long ticks;
  long at = -1;  // or at this tick, whatever the phase
  // Held up after its sends and before its intake: what came in meanwhile
  // is taken only when it runs again, just before its next frame's rules.
  bool beforeIntake = false;
};

struct LockstepGame;

// A machine's side of the simulated network: what it sends goes to the
// network of the game, what reached it waits in its socket.
class SimulatedLink : public RecordTransport {
 public:
  struct Datagram {
    int from;
    PlayerRecord record;
  };

  int Send(const IPV4ADDRESS& to, int port, const void* data, int size) override;
  bool Waiting() override { return !socket.empty(); }
  int Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) override;

  LockstepGame* game = nullptr;
  int machine = 0;
  long now = 0;
  std::deque<Datagram> socket;  // arrived, not yet taken
};

// The simulated address of machine m.
IPV4ADDRESS MachineAddress(int m);

struct Machine {
  SimulatedLink link;
  RecordExchange exchange{&link};
  GameSession session;
  int lastTurn = 1;
  int tracedPhase = -1;
  int tracedSeat = -1;
  PlayerRecord tracedRecords[kSeatCount] = {};
  std::map<int, uint64_t> turnHashes;
  bool intakeDue = false;  // held up before the intake of its last frame
  // Answers for the machine's human seat, where it has one.
  HumanInput* human = nullptr;
};

// Seats: machine m plays the seats `owners` gives it, the CPU deciding.
struct LockstepGame {
  struct InFlight {
    long arrival;
    int from;
    int to;
    PlayerRecord record;
  };
  struct Held {
    int to;
    int copies;
    PlayerRecord record;
  };

  std::deque<Machine> machines;
  std::deque<InFlight> flight;
  std::mt19937 net;
  Network network;
  // A machine that falls silent from a tick on (one seat each).
  int silent = -1;
  long silentFrom = -1;
  long lastArrival[kSeatCount][kSeatCount] = {};
  std::vector<Stall> stalls;
  std::vector<SendLag> lags;
  long lateUntil[kSeatCount][kSeatCount] = {};
  Held held[kSeatCount] = {};
  std::vector<int> owners;  // the machine of each seat
  // Play ends once every machine still running shows this phase.
  int endPhase = kPhaseResultWinner;
  // Looks at the game after every tick (a test may make a machine fall
  // silent from there on).
  std::function<void(long now)> watch;

  LockstepGame(const std::vector<int>& seatOwners, uint32_t seed, Network n, int machineCount);

  // The seat is a human on its machine, answered by `human`; the other
  // machines see a human played elsewhere.
  void SeatHuman(int seat, HumanInput* human);

  // The CPU seats decide every `frames` frames (the network game tests'
  // option) instead of every 30.
  void QuickCpu(int frames);
  // Sends one datagram over the network from machine `from` to `to`.
  void SendTo(long now, int from, int to, const PlayerRecord& record);
  // Runs until every machine shows the end phase; each machine takes a frame
  // in a tick with its own chance, so that the machines drift apart.
  // Returns the ticks played.
  long Play(long limit);
  bool AllAtResult() const;
  // A machine gave the game up as stalled (GameSession::Stalled).
  bool AnyGaveUp() const;
  // The last Play went on, the machines moving, up to its limit.
  bool playedToLimit = false;

 private:
  int Roll(int n);
  void Put(long now, int from, int to, int copies, const PlayerRecord& record);
  // One frame of machine m: the rules, then the exchange of the frame loop.
  void Frame(long now, int m);
  static void Intake(Machine& machine);
  void Deliver(long now);
  bool Stalled(int m, long now) const;
  void TakeOver();
};

// The kinds of network the search plays: lossy, repeating and reordering
// links, machines stalled while their sockets overflow, machines held up
// halfway through their sends; the stalls and holds are drawn from the seed.
struct SearchKind {
  const char* name;
  Network network;
  bool stalls;
  bool lags;
  // The CPU seats decide every frame (as in the network game tests), and
  // some holds fall between a machine's sends and its intake.
  bool quick = false;
};

constexpr int kSearchKindCount = 7;
extern const SearchKind kSearchKinds[kSearchKindCount];

void ShapeSearchGame(LockstepGame& game, const SearchKind& kind, uint32_t seed);

// How a played game ended: every machine at the result, and every machine's
// state at the start of every turn the same as machine 0's.
struct LockstepVerdict {
  bool done = true;
  bool agree = true;
  bool gaveUp = false;  // not done because a machine gave the game up
  // Not done, but played on up to the limit, every machine still moving:
  // a game its CPU seats do not win (a CPU with five power spots never
  // trades for the energy an upgrade lacks), no stall.
  bool unfinished = false;
  int apartFrom = 0;  // the first turn whose start two machines saw apart
};
LockstepVerdict JudgeLockstepGame(const LockstepGame& game);
