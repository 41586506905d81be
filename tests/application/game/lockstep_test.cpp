// Machines of one network game in lockstep over a simulated network: each
// machine runs its own game session, plays its own seats with the CPU and
// follows the others through their records, which travel with a delay of
// their own, in order, and may be lost or repeated on the way; the machines
// run at uneven speeds. Every machine must reach the result, and every
// machine's state must agree with the others' at the start of every turn.
// LOCKSTEP_TRACE=T prints every machine's phase changes (and the records it
// sends again) from tick T on; LOCKSTEP_SEED=S runs only seed S of the
// stalled machines' games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "application/game/game_session.h"
#include "application/netplay/record_intake.h"
#include "runtime/runtime.h"
#include "tests/application/game/cpu_game.h"

namespace {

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

struct Machine {
  std::deque<PlayerRecord> socket;  // arrived, not yet taken
  int states[kSeatCount] = {};
  PlayerRecord records[kSeatCount] = {};
  StepTrail trails[kSeatCount];
  StepEcho echoes[kSeatCount];
  GameSession session;
  int lastTurn = 1;
  int tracedPhase = -1;
  int tracedSeat = -1;
  std::map<int, uint64_t> turnHashes;
  bool intakeDue = false;  // held up before the intake of its last frame
};

// The trace is on from tick LOCKSTEP_TRACE.
bool Tracing(long now) {
  const char* from = std::getenv("LOCKSTEP_TRACE");
  return from != nullptr && now >= std::atol(from);
}

constexpr long kStallTicks = 3600;
long tracedTick = 0;  // the tick being played, for the intake's trace
constexpr long kTakeOverTicks = 721;

struct InFlight {
  long arrival;
  int to;
  PlayerRecord record;
};

// Seats: machine m plays the seats `owners` gives it, the CPU deciding.
struct LockstepGame {
  std::vector<Machine> machines;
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
  struct Held {
    int to;
    int copies;
    PlayerRecord record;
  };
  Held held[kSeatCount] = {};

  std::vector<int> owners;  // the machine of each seat

  LockstepGame(const std::vector<int>& seatOwners, uint32_t seed, Network n, int machineCount)
      : net(seed), network(n), owners(seatOwners) {
    machines.resize(static_cast<size_t>(machineCount));
    SeedRandom(seed);
    const GameRulesSetup setup = DefaultCpuGameSetup();
    for (int m = 0; m < machineCount; ++m) {
      Machine& machine = machines[static_cast<size_t>(m)];
      int mySeat = -1;
      for (int s = 0; s < kSeatCount; ++s) {
        machine.states[s] = seatOwners[static_cast<size_t>(s)] == m ? kSeatLocalCpu : kSeatRemoteCpu;
        if (seatOwners[static_cast<size_t>(s)] == m && mySeat < 0) mySeat = s;
      }
      machine.session.Start(setup, mySeat, machine.states, machine.records, machine.trails, machine.echoes);
    }
  }

  // The CPU seats decide every `frames` frames (the network game tests'
  // option) instead of every 30.
  void QuickCpu(int frames) {
    for (Machine& machine : machines) {
      machine.session.cpuStepFrames = frames;
      machine.session.cpuWait = frames;
    }
  }

  int Roll(int n) { return static_cast<int>(net() % static_cast<unsigned>(n)); }

  void SendTo(long now, int from, int to, const PlayerRecord& record) {
    if (to == from || (to == silent && now >= silentFrom)) return;
    const int fate = Roll(100);
    if (fate < network.lossPercent) return;
    const int copies = fate < network.lossPercent + network.duplicatePercent ? 2 : 1;
    if (network.reorderPercent > 0 && held[from].copies == 0 && Roll(100) < network.reorderPercent) {
      held[from] = {to, copies, record};
      return;
    }
    Put(now, from, to, copies, record);
    if (held[from].copies > 0) {
      const Held late = held[from];
      held[from].copies = 0;
      Put(now, from, late.to, late.copies, late.record);
    }
  }

  void Put(long now, int from, int to, int copies, const PlayerRecord& record) {
    // A link keeps the order of what it carries; its delay varies.
    long& last = lastArrival[from][to];
    last = std::max({last, now + 1 + Roll(network.maxDelay + 1), lateUntil[from][to]});
    for (int c = 0; c < copies; ++c) flight.push_back({last, to, record});
  }

  void Send(long now, int from, const PlayerRecord& record) {
    for (int to = 0; to < static_cast<int>(machines.size()); ++to) SendTo(now, from, to, record);
  }

  // One frame of machine m: the rules, then the exchange of the frame loop.
  void Frame(long now, int m) {
    Machine& machine = machines[static_cast<size_t>(m)];
    if (machine.intakeDue) Intake(machine);
    const int phaseBefore = machine.session.game.phase;
    const int refusedBefore = machine.session.game.refusedCommands;
    machine.session.Update(nullptr);
    if (machine.session.game.refusedCommands != refusedBefore && Tracing(now)) {
      std::printf("%ld m%d refused a command in phase %d\n", now, m, phaseBefore);
    }
    machine.session.game.sounds.clear();
    for (const SendLag& lag : lags) {
      const bool phaseMet = phaseBefore == lag.fromPhase && machine.session.game.phase == lag.toPhase;
      if (lag.machine != m || !(phaseMet || lag.at == now)) continue;
      for (int to : lag.lateTo) lateUntil[m][to] = now + lag.ticks;
      stalls.push_back({m, now + 1, lag.ticks});
      if (lag.beforeIntake) machine.intakeDue = true;
    }
    // As the exchange does: the records asked to go again first.
    for (int p = 0; p < kSeatCount; ++p) {
      if (!IsRemoteSeat(machine.states[p])) continue;
      for (int s = 0; s < kSeatCount; ++s) {
        if (machine.echoes[p].seats.test(static_cast<size_t>(s)) && IsLocalSeat(machine.states[s])) {
          SendTo(now, m, owners[static_cast<size_t>(p)], machine.echoes[p].records[s]);
          if (Tracing(now)) {
            std::printf("%ld m%d echoes step %d of seat %d to seat %d\n", now, m, machine.echoes[p].records[s].syncStep,
                        s, p);
          }
        }
      }
    }
    for (int s = 0; s < kSeatCount; ++s) {
      if (!IsLocalSeat(machine.states[s])) continue;
      PlayerRecord& record = machine.records[s];
      record.seat = static_cast<uint8_t>(s);
      record.sceneId = 4;
      record.syncStep = static_cast<uint8_t>(machine.session.game.phase);
      record.kind = kRecordKind;
      Send(now, m, record);
    }
    if (!machine.intakeDue) Intake(machine);
    const GameState& game = machine.session.game;
    if (Tracing(now) && (game.phase != machine.tracedPhase || game.currentSeat != machine.tracedSeat)) {
      machine.tracedPhase = game.phase;
      machine.tracedSeat = game.currentSeat;
      std::printf("%ld m%d phase %d seat %d target %d records", now, m, game.phase, game.currentSeat,
                  game.targetPlayer);
      for (const PlayerRecord& record : machine.records) {
        std::printf(" %d/%d.%d", record.syncStep, record.command, record.args[0]);
      }
      if (IsSeat(game.targetPlayer)) std::printf(" total %d", game.players[game.targetPlayer].DiscardTotal());
      std::printf("\n");
    }
    if (game.turnCount != machine.lastTurn) {
      machine.lastTurn = game.turnCount;
      machine.turnHashes[game.turnCount] = HashGameState(game);
      if (Tracing(now)) {
        std::printf("%ld m%d %s\n", now, m, TurnLine(game, game.turnCount, game.currentSeat, 0, 0).c_str());
      }
    }
  }

  // The exchange takes at most kMaxRecordsPerFrame datagrams a frame.
  static void Intake(Machine& machine) {
    machine.intakeDue = false;
    if (machine.socket.size() > static_cast<size_t>(kMaxRecordsPerFrame)) machine.session.NoteFullIntake();
    for (int taken = 0; taken < kMaxRecordsPerFrame && !machine.socket.empty(); ++taken) {
      const PlayerRecord record = machine.socket.front();
      machine.socket.pop_front();
      const int seat = record.seat;
      if (IsRemoteSeat(machine.states[seat])) {
        const PlayerRecord& had = machine.records[seat];
        if (std::getenv("LOCKSTEP_INTAKE") != nullptr && tracedTick >= std::atol(std::getenv("LOCKSTEP_INTAKE")) &&
            (had.syncStep != record.syncStep || had.command != record.command || had.args[0] != record.args[0])) {
          std::printf("%ld    m%d takes seat %d: %d/%d.%d\n", tracedTick, machine.session.game.mySeat, seat,
                      record.syncStep, record.command, record.args[0]);
        }
        machine.records[seat] = record;
        machine.trails[seat].Add(record.syncStep);
      }
    }
  }

  // Datagrams due by `now` reach their machine's socket, or are dropped
  // when it is full.
  void Deliver(long now) {
    for (auto it = flight.begin(); it != flight.end();) {
      if (it->arrival > now) {
        ++it;
        continue;
      }
      std::deque<PlayerRecord>& socket = machines[static_cast<size_t>(it->to)].socket;
      if (network.socketHolds == 0 || socket.size() < network.socketHolds) socket.push_back(it->record);
      it = flight.erase(it);
    }
  }

  bool Stalled(int m, long now) const {
    for (const Stall& stall : stalls) {
      if (stall.machine == m && now >= stall.from && now < stall.from + stall.ticks) return true;
    }
    return false;
  }

  bool AllAtResult() const {
    for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
      if (m != silent && machines[static_cast<size_t>(m)].session.game.phase < kPhaseResultWinner) return false;
    }
    return true;
  }

  // What the exchange does once the silent machine's seat has been quiet
  // long enough: the room owner's CPU takes the seat; a silent owner hands
  // the room to the next seat, whose CPU plays the owner's seat.
  void TakeOver() {
    const int owner = silent == 0 ? 1 : 0;
    for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
      if (m == silent) continue;
      Machine& machine = machines[static_cast<size_t>(m)];
      machine.states[silent] = m == owner ? kSeatLocalCpu : kSeatRemoteCpu;
      machine.session.roomOwner = owner;
    }
  }

  // Runs until every machine shows the result; each machine takes a frame
  // in a tick with its own chance, so that the machines drift apart.
  long Play(long limit) {
    long now = 0;
    long lastChange = 0;
    std::vector<int> phases(machines.size(), 0);
    // A game that stands still for a minute of frames has stalled.
    for (; now < limit && now - lastChange < kStallTicks && !AllAtResult(); ++now) {
      GetRandom(0);
      tracedTick = now;
      if (silent >= 0 && now == silentFrom + kTakeOverTicks) TakeOver();
      Deliver(now);
      for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
        if (m == silent && now >= silentFrom) continue;
        if (Roll(100) < 80 && !Stalled(m, now)) Frame(now, m);
        const int phase = machines[static_cast<size_t>(m)].session.game.phase;
        if (phase != phases[static_cast<size_t>(m)]) lastChange = now;
        phases[static_cast<size_t>(m)] = phase;
      }
    }
    return now;
  }
};

void ExpectAgreement(const LockstepGame& game, const std::string& what) {
  const Machine& first = game.machines[game.silent == 0 ? 1 : 0];
  for (size_t m = 0; m < game.machines.size(); ++m) {
    if (static_cast<int>(m) == game.silent) continue;
    const Machine& machine = game.machines[m];
    EXPECT_GE(machine.session.game.phase, kPhaseResultWinner)
        << what << " machine " << m << " phase " << machine.session.game.phase << " seat "
        << machine.session.game.currentSeat << " turn " << machine.session.game.turnCount;
    EXPECT_EQ(machine.session.game.refusedCommands, 0) << what << " machine " << m;
    EXPECT_EQ(machine.session.game.winner, first.session.game.winner) << what << " machine " << m;
    EXPECT_EQ(HashGameState(machine.session.game), HashGameState(first.session.game)) << what << " machine " << m;
    int compared = 0;
    for (const auto& [turn, hash] : machine.turnHashes) {
      auto it = first.turnHashes.find(turn);
      if (it == first.turnHashes.end()) continue;
      EXPECT_EQ(hash, it->second) << what << " machine " << m << " turn " << turn;
      ++compared;
    }
    EXPECT_GT(compared, 8) << what << " machine " << m;
  }
}

TEST(LockstepTest, FourMachinesOverADelayingNetworkPlayOneGame) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    LockstepGame game({0, 1, 2, 3}, seed, {0, 0, 3}, 4);
    const long ticks = game.Play(800000);
    ExpectAgreement(game, "seed " + std::to_string(seed) + " ticks " + std::to_string(ticks));
  }
}

TEST(LockstepTest, FourMachinesOverALossyNetworkPlayOneGame) {
  for (uint32_t seed : {4u, 5u, 6u}) {
    LockstepGame game({0, 1, 2, 3}, seed, {5, 3, 4}, 4);
    const long ticks = game.Play(800000);
    ExpectAgreement(game, "seed " + std::to_string(seed) + " ticks " + std::to_string(ticks));
  }
}

// A machine falls silent in the middle of the game: a client's seat goes to
// the room owner's CPU; a silent server hands the room to the next seat,
// whose CPU plays the server's seat to the result screens. Every other
// machine follows the seat there. Over a slow link a machine's records lag
// behind by many frames: one still showing a step that this machine has
// passed without it must hold this machine at its next barrier (taken for
// a record gone on, it let one machine play on alone while the others
// stood at a discard that the first had made once more).
TEST(LockstepTest, ASilentMachinesSeatGoesToTheOwnersCpuAndTheGameEnds) {
  struct Case {
    int silent;
    uint32_t seed;
    Network network;
  };
  const Case cases[] = {{2, 9, {5, 3, 4}}, {0, 7, {5, 3, 4}}, {2, 2, {0, 0, 30}}, {0, 1, {0, 0, 30}}};
  for (const Case& c : cases) {
    LockstepGame game({0, 1, 2, 3}, c.seed, c.network, 4);
    game.silent = c.silent;
    game.silentFrom = 6000;
    const long ticks = game.Play(800000);
    ExpectAgreement(game, "silent machine " + std::to_string(c.silent) + " seed " + std::to_string(c.seed) +
                              " delay " + std::to_string(c.network.maxDelay) + " ticks " + std::to_string(ticks));
  }
}

// A machine is held up in the middle of its sends just as it comes back to
// the roll after its barrier (the roll goes 8, 9, 8, 9, 8, so phase 9 is
// visited twice in one turn): one machine has its record of the roll at
// once, two others only after a while. Those two, following the roller to
// its second barrier, still had the late machine's record of the first
// visit of phase 9 and took it for the second: they played on, and the
// late machine, never seeing them at the second visit, waited there for
// ever while the roller waited for it at the sum (a real four-machine game
// stood so at turn 71).
TEST(LockstepTest, ARecordOfAnEarlierVisitOfAPhaseDoesNotPassItsLaterBarrier) {
  for (uint32_t seed : {21u, 22u, 23u}) {
    Network network;
    network.maxDelay = 1;
    LockstepGame game({0, 1, 2, 3}, seed, network, 4);
    game.lags.push_back({3, kPhaseRollBarrier, kPhaseRoll, {1, 2}, 100});
    const long ticks = game.Play(800000);
    ExpectAgreement(game, "seed " + std::to_string(seed) + " ticks " + std::to_string(ticks));
  }
}

// A machine following the roll is held up between its sends and its intake
// just as it comes back to the roll from the barrier: the roller sees it
// there and ends its dice, and the late machine takes that end in the frame
// its own dice come to show the roller's faces. It went on with the sum of
// the turn before (a real lossy four-machine game drifted apart so and
// stood later at a discard that only one machine saw).
TEST(LockstepTest, AFollowerHeldUpBeforeItsIntakeTakesTheRollersSum) {
  for (uint32_t seed : {31u, 32u, 33u}) {
    Network network;
    network.maxDelay = 1;
    LockstepGame game({0, 1, 2, 3}, seed, network, 4);
    game.QuickCpu(1);
    game.lags.push_back({2, kPhaseRollBarrier, kPhaseRoll, {}, 12, -1, true});
    const long ticks = game.Play(800000);
    ExpectAgreement(game, "seed " + std::to_string(seed) + " ticks " + std::to_string(ticks));
  }
}

}  // namespace


// A loaded processor stops a machine for a few hundred frames while the
// others send on: its socket fills (256 records, as the kernel's default
// buffer holds) and drops what comes later, so every record another machine
// sent during its short visit of a phase can be lost, and the stalled
// machine, back at work, never sees that machine there. Before the records
// of a phase left were sent again, the machines stood for ever, records
// flowing, one at the barrier of that phase waiting for the others, the
// others at the next phase waiting for it (every seed here did).
TEST(LockstepTest, MachinesStalledWhileTheirSocketsOverflowPlayOneGame) {
  for (uint32_t seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
    if (std::getenv("LOCKSTEP_SEED") != nullptr && std::atol(std::getenv("LOCKSTEP_SEED")) != seed) continue;
    Network network;
    network.maxDelay = 2;
    network.socketHolds = 256;
    LockstepGame game({0, 1, 2, 3}, seed, network, 4);
    std::mt19937 stalls(seed);
    for (long at = 2000; at < 400000; at += 200 + static_cast<long>(stalls() % 600)) {
      game.stalls.push_back({static_cast<int>(stalls() % 4), at, 200 + static_cast<long>(stalls() % 200)});
    }
    const long ticks = game.Play(800000);
    ExpectAgreement(game, "seed " + std::to_string(seed) + " ticks " + std::to_string(ticks));
  }
}

// Games of many seeds at once: over a lossy, repeating and reordering
// network, with machines stalled while their sockets overflow, and with
// machines held up halfway through their sends; the stalls and holds are
// drawn from the seed.
namespace {

struct SearchKind {
  const char* name;
  Network network;
  bool stalls;
  bool lags;
  // The CPU seats decide every frame (as in the network game tests), and
  // some holds fall between a machine's sends and its intake.
  bool quick = false;
};

const SearchKind kSearchKinds[] = {
    {"overflow", {0, 0, 2, 256, 0}, true, false},
    {"lossy", {5, 3, 4, 0, 3}, false, false},
    {"lossy-stalled", {5, 3, 4, 256, 3}, true, true},
    {"held-sends", {0, 0, 2, 256, 0}, true, true},
    {"quick-lossy", {5, 3, 4, 0, 3}, false, true, true},
    {"quick-overflow", {0, 0, 2, 256, 0}, true, true, true},
    {"quick-lossy-stalled", {5, 3, 4, 256, 3}, true, true, true},
};

void ShapeSearchGame(LockstepGame& game, const SearchKind& kind, uint32_t seed) {
  std::mt19937 shape(seed * 7919u);
  std::mt19937 intake(seed * 104729u);
  if (kind.quick) game.QuickCpu(1);
  for (long at = 2000; kind.stalls && at < 400000; at += 200 + static_cast<long>(shape() % 600)) {
    game.stalls.push_back({static_cast<int>(shape() % 4), at, 20 + static_cast<long>(shape() % 380)});
  }
  for (long at = 1500; kind.lags && at < 400000; at += 100 + static_cast<long>(shape() % 400)) {
    const int m = static_cast<int>(shape() % 4);
    std::vector<int> late;
    for (int to = 0; to < 4; ++to) {
      if (to != m && shape() % 2 == 0) late.push_back(to);
    }
    const long ticks = 5 + static_cast<long>(shape() % 150);
    if (kind.quick && intake() % 2 == 0) {
      // Short holds before the intake: all that came in meanwhile fits the
      // frame's intake.
      game.lags.push_back({m, -1, -1, late, 2 + static_cast<long>(intake() % 20), at, true});
    } else {
      game.lags.push_back({m, -1, -1, late, ticks, at});
    }
  }
}

}  // namespace

// Games of the search that went wrong before: machines whose full sockets
// dropped a short visit of another machine to the action choice, to the
// roll or to a discard, and waited there for ever; a game over a lossy
// network that ended with two machines' states apart; and games in which
// a machine, held up while the discarder stood at its next unit, never
// heard of that visit: it waited for that unit for ever, its record the
// last unit's, while every other machine waited for it after the unit; a
// machine whose socket dropped another's short stop after a unit, which
// waited there for it while the others, the discarder too, had gone on to
// the next unit; a late copy of a discarder's record of a unit, come in
// behind its first record of the next unit over a reordering network,
// taken twice (the states ended apart); a held-up machine that took the
// discarder's visit of the next unit and that unit in one intake; and a
// machine that took in one frame the discarder's last records after a unit
// and its first at the next unit, counted the former as shown since the two
// stood together there, and took a late copy of the unit's record as the
// next unit (the states ended apart). Over a reordering network a late
// record of the step a seat stood in before, come in just behind its first
// record of the next one, is no visit of that step: taken for one, a
// machine passed a seat's placement in the opening, one went back from the
// protagonist's move to the discard before it, and a follower at the step
// after a unit took the discarder's late record of its discard step for a
// visit and the unit for a new one (the states ended apart). A machine
// held up while a seat went from the roll to its barrier and back takes
// that visit in one intake: it is a visit, not a late record.
TEST(LockstepTest, StalledAndHeldUpMachinesPlayOneGame) {
  struct Case {
    int kind;
    uint32_t seed;
  };
  const Case cases[] = {{0, 239}, {0, 261}, {3, 202}, {2, 119}, {2, 265}, {3, 183},
                        {5, 156}, {3, 117}, {1, 189}, {2, 290}, {4, 183},
                        {4, 511}, {4, 323}, {4, 343}, {5, 352}, {6, 687}};
  for (const Case& c : cases) {
    const SearchKind& kind = kSearchKinds[c.kind];
    LockstepGame game({0, 1, 2, 3}, c.seed, kind.network, 4);
    ShapeSearchGame(game, kind, c.seed);
    const long ticks = game.Play(800000);
    ExpectAgreement(game, std::string(kind.name) + " seed " + std::to_string(c.seed) + " ticks " + std::to_string(ticks));
  }
}

// The search itself, opt-in: LOCKSTEP_SEARCH=N games of each kind from
// seed LOCKSTEP_FIRST (100) on; LOCKSTEP_KIND=name runs one kind. Prints
// the games that stalled or disagreed.
TEST(LockstepTest, WideSearch) {
  const char* wanted = std::getenv("LOCKSTEP_SEARCH");
  if (wanted == nullptr) GTEST_SKIP() << "set LOCKSTEP_SEARCH=N to run N games of each kind";
  const int games = std::atoi(wanted);
  const char* from = std::getenv("LOCKSTEP_FIRST");
  const uint32_t first = from != nullptr ? static_cast<uint32_t>(std::atol(from)) : 100;
  const char* only = std::getenv("LOCKSTEP_KIND");
  int stalled = 0;
  int disagreed = 0;
  int played = 0;
  for (const SearchKind& kind : kSearchKinds) {
    if (only != nullptr && std::string(only) != kind.name) continue;
    for (int g = 0; g < games; ++g) {
      const uint32_t seed = first + static_cast<uint32_t>(g);
      if (std::getenv("LOCKSTEP_SEED") != nullptr && std::atol(std::getenv("LOCKSTEP_SEED")) != seed) continue;
      LockstepGame game({0, 1, 2, 3}, seed, kind.network, 4);
      ShapeSearchGame(game, kind, seed);
      const long ticks = game.Play(800000);
      ++played;
      bool done = true;
      bool agree = true;
      int apartFrom = 0;  // the first turn whose start two machines saw apart
      const Machine& lead = game.machines[0];
      for (const Machine& machine : game.machines) {
        if (machine.session.game.phase < kPhaseResultWinner) done = false;
        for (const auto& [turn, hash] : machine.turnHashes) {
          auto it = lead.turnHashes.find(turn);
          if (it != lead.turnHashes.end() && it->second != hash) {
            agree = false;
            if (apartFrom == 0 || turn < apartFrom) apartFrom = turn;
          }
        }
        if (machine.session.game.refusedCommands != 0) agree = false;
      }
      if (!done || !agree) {
        std::printf("%s seed %u ticks %ld:%s%s", kind.name, seed, ticks, done ? "" : " stalled",
                    agree ? "" : " disagreed");
        if (apartFrom > 0) std::printf(" from turn %d", apartFrom);
        std::printf(" phases");
        for (const Machine& machine : game.machines) {
          std::printf(" %d(seat %d turn %d)", machine.session.game.phase, machine.session.game.currentSeat,
                      machine.session.game.turnCount);
        }
        std::printf("\n");
      }
      stalled += done ? 0 : 1;
      disagreed += agree ? 0 : 1;
    }
  }
  std::printf("games %d stalled %d disagreed %d\n", played, stalled, disagreed);
  EXPECT_EQ(stalled, 0);
  EXPECT_EQ(disagreed, 0);
}
