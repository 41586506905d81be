/*
 * Runs several copies of the game's networked session in one process, one Machine each, over a
 * simulated network that loses, duplicates, delays, reorders and drops datagrams by its Network
 * settings. Each machine's SimulatedLink hands its sends to LockstepGame::SendTo, which queues
 * them in `flight` with an arrival tick; Deliver moves due ones into the receiver's socket, where
 * RecordExchange::Receive reads them through SimulatedLink::Receive. Play drives ticks: Deliver,
 * then a Frame for each machine that is not silent or stalled. Every random choice comes from
 * `net`, seeded by the constructor, so a seed replays the same game. JudgeLockstepGame then
 * compares the machines' per-turn state hashes.
 */
#include "tests/driver/lockstep_network.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "application/framework/scene.h"
#include "runtime/runtime.h"
#include "tests/driver/cpu_game.h"

namespace {

// The trace is on from tick LOCKSTEP_TRACE.
bool Tracing(long now) {
  // Reads the environment on every call, so the trace can be switched on from a given tick without
  // rebuilding; unset means no trace.
  const char* from = std::getenv("LOCKSTEP_TRACE");
  return from != nullptr && now >= std::atol(from);
}

// A game that stands still for over three minutes of frames has stalled
// and no machine gave it up: long past the half minute of frames (while
// every machine is heard) after which a machine gives a stalled game up.
constexpr long kStallTicks = 12000;
// Play sets this each tick, because Intake runs from the exchange's callback and has no tick of
// its own.
long tracedTick = 0;  // the tick being played, for the intake's trace
// Play calls TakeOver once, when the tick reaches silentFrom plus this.
constexpr long kTakeOverTicks = 721;

}  // namespace

// Machine m is 127.0.0.(m+1); Send finds the receiving machine by comparing against this same
// mapping.
IPV4ADDRESS MachineAddress(int m) { return IPV4ADDRESS{{127, 0, 0, static_cast<uint8_t>(m + 1)}}; }

// The port is ignored: a machine is found by address alone.
int SimulatedLink::Send(const IPV4ADDRESS& to, int /*port*/, const void* data, int size) {
  // Only whole records travel; any other size, or an address that matches no machine, returns -1
  // as a failed send.
  if (size != kPlayerRecordSize) return -1;
  for (int m = 0; m < static_cast<int>(game->machines.size()); ++m) {
    if (!SameAddress(to, MachineAddress(m))) continue;
    PlayerRecord record;
    std::memcpy(&record, data, sizeof(record));
    // `now` is the tick Frame stored in the link just before the exchange's Send, so the arrival
    // is computed from the sender's current tick.
    game->SendTo(now, machine, m, record);
    return size;
  }
  return -1;
}

int SimulatedLink::Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) {
  // An empty socket answers -1, the same as no datagram waiting.
  if (socket.empty()) return -1;
  const Datagram datagram = socket.front();
  socket.pop_front();
  *from = MachineAddress(datagram.from);
  *fromPort = kDefaultUdpPort;
  // A buffer smaller than a record gets the record's first `size` bytes.
  const int length = std::min(size, kPlayerRecordSize);
  std::memcpy(buffer, &datagram.record, static_cast<size_t>(length));
  return length;
}

// seatOwners needs kSeatCount entries, each naming the machine that plays that seat.
LockstepGame::LockstepGame(const std::vector<int>& seatOwners, uint32_t seed, Network n, int machineCount)
    : net(seed), network(n), owners(seatOwners) {
  // Seeds the game's own generator as well as `net`, so both sequences follow the seed.
  SeedRandom(seed);
  const GameRulesSetup setup = DefaultCpuGameSetup();
  for (int m = 0; m < machineCount; ++m) {
    Machine& machine = machines.emplace_back();
    machine.link.game = this;
    machine.link.machine = m;
    RecordExchange& exchange = machine.exchange;
    int mySeat = -1;
    for (int s = 0; s < kSeatCount; ++s) {
      const int owner = seatOwners[static_cast<size_t>(s)];
      exchange.seatStates[s] = owner == m ? kSeatLocalCpu : kSeatRemoteCpu;
      exchange.peers[s] = MachineAddress(owner);
      // mySeat is the lowest seat the machine owns, or -1 when it owns none.
      if (owner == m && mySeat < 0) mySeat = s;
    }
    exchange.mySeat = mySeat;
    machine.session.Start(setup, mySeat, exchange.seatStates, exchange.records, exchange.trails, exchange.echoes);
  }
}

// Sets the seat to human on every machine; only the owner gets the input source, the others expect
// that seat's records over the network.
void LockstepGame::SeatHuman(int seat, HumanInput* human) {
  const int owner = owners[static_cast<size_t>(seat)];
  for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
    Machine& machine = machines[static_cast<size_t>(m)];
    machine.exchange.seatStates[seat] = m == owner ? kSeatLocalHuman : kSeatRemoteHuman;
    if (m == owner) machine.human = human;
  }
}

void LockstepGame::QuickCpu(int frames) {
  for (Machine& machine : machines) {
    machine.session.cpuStepFrames = frames;
    machine.session.cpuWait = frames;
  }
}

// Uniform in [0, n); n must be positive.
int LockstepGame::Roll(int n) { return static_cast<int>(net() % static_cast<unsigned>(n)); }

void LockstepGame::SendTo(long now, int from, int to, const PlayerRecord& record) {
  // Sends to oneself never travel, and nothing reaches the silent machine once it has gone quiet.
  if (to == from || (to == silent && now >= silentFrom)) return;
  // One roll decides loss and duplication: with loss 5 and duplicate 3, rolls 0 to 4 are lost, 5
  // to 7 arrive twice and 8 to 99 once.
  const int fate = Roll(100);
  if (fate < network.lossPercent) return;
  const int copies = fate < network.lossPercent + network.duplicatePercent ? 2 : 1;
  // At most one record per sender is held back. It is queued right after that sender's next
  // record, so on the same link it arrives no earlier than the later one.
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

void LockstepGame::Put(long now, int from, int to, int copies, const PlayerRecord& record) {
  // A link keeps the order of what it carries; its delay varies.
  long& last = lastArrival[from][to];
  // Arrivals on one link never go backwards, which keeps the link's order. With maxDelay 4, a
  // record sent at tick 10 arrives between 11 and 15, or at the link's last arrival or lateUntil
  // if later. Copies share that arrival.
  last = std::max({last, now + 1 + Roll(network.maxDelay + 1), lateUntil[from][to]});
  for (int c = 0; c < copies; ++c) flight.push_back({last, from, to, record});
}

void LockstepGame::Frame(long now, int m) {
  Machine& machine = machines[static_cast<size_t>(m)];
  // A lag with beforeIntake left an intake due: it runs before Update, so everything held
  // meanwhile is read in one go.
  if (machine.intakeDue) Intake(machine);
  const int phaseBefore = machine.session.game.phase;
  const int refusedBefore = machine.session.game.refusedCommands;
  machine.session.Update(machine.human);
  if (machine.session.game.refusedCommands != refusedBefore && Tracing(now)) {
    std::printf("%ld m%d refused a command in phase %d\n", now, m, phaseBefore);
  }
  machine.session.game.sounds.clear();
  for (const SendLag& lag : lags) {
    const bool phaseMet = phaseBefore == lag.fromPhase && machine.session.game.phase == lag.toPhase;
    // A lag fires at its tick `at`, or when this frame moved the machine from fromPhase to
    // toPhase.
    if (lag.machine != m || !(phaseMet || lag.at == now)) continue;
    // Records from this machine to the listed machines arrive no earlier than the end of the lag,
    // and the machine itself stalls from the next tick for as long.
    for (int to : lag.lateTo) lateUntil[m][to] = now + lag.ticks;
    stalls.push_back({m, now + 1, lag.ticks});
    if (lag.beforeIntake) machine.intakeDue = true;
  }
  RecordExchange& exchange = machine.exchange;
  if (Tracing(now)) {
    for (int p = 0; p < kSeatCount; ++p) {
      if (!IsRemoteSeat(exchange.seatStates[p])) continue;
      for (int s = 0; s < kSeatCount; ++s) {
        if (exchange.echoes[p].seats.test(static_cast<size_t>(s)) && IsLocalSeat(exchange.seatStates[s])) {
          std::printf("%ld m%d echoes step %d of seat %d to seat %d\n", now, m, exchange.echoes[p].records[s].syncStep,
                      s, p);
        }
      }
    }
  }
  // Must precede Send: SimulatedLink::Send uses `now` to compute arrivals.
  machine.link.now = now;
  exchange.Send(kSceneGame, machine.session.game.phase);
  if (!machine.intakeDue) Intake(machine);
  const GameState& game = machine.session.game;
  if (Tracing(now) && (game.phase != machine.tracedPhase || game.currentSeat != machine.tracedSeat)) {
    machine.tracedPhase = game.phase;
    machine.tracedSeat = game.currentSeat;
    std::printf("%ld m%d phase %d seat %d target %d records", now, m, game.phase, game.currentSeat,
                game.targetPlayer);
    for (const PlayerRecord& record : machine.exchange.records) {
      std::printf(" %d/%d.%d", record.syncStep, record.command, record.args[0]);
    }
    if (IsSeat(game.targetPlayer)) std::printf(" total %d", game.players[game.targetPlayer].DiscardTotal());
    std::printf("\n");
  }
  if (game.turnCount != machine.lastTurn) {
    machine.lastTurn = game.turnCount;
    // A hash is kept per turn count, for JudgeLockstepGame to compare against machine 0.
    machine.turnHashes[game.turnCount] = HashGameState(game);
    if (Tracing(now)) {
      std::printf("%ld m%d %s\n", now, m, TurnLine(game, game.turnCount, game.currentSeat, 0, 0).c_str());
    }
  }
}

void LockstepGame::Intake(Machine& machine) {
  machine.intakeDue = false;
  // The callback only traces: it prints a seat's record when it differs from the last one printed
  // for that seat, from the tick in LOCKSTEP_INTAKE.
  const bool full = machine.exchange.Receive(kSceneGame, [&machine](int seat, const IPV4ADDRESS&) {
    const PlayerRecord& record = machine.exchange.records[seat];
    PlayerRecord& had = machine.tracedRecords[seat];
    if (std::getenv("LOCKSTEP_INTAKE") != nullptr && tracedTick >= std::atol(std::getenv("LOCKSTEP_INTAKE")) &&
        (had.syncStep != record.syncStep || had.command != record.command || had.args[0] != record.args[0])) {
      std::printf("%ld    m%d takes seat %d: %d/%d.%d\n", tracedTick, machine.session.game.mySeat, seat,
                  record.syncStep, record.command, record.args[0]);
    }
    had = record;
  });
  if (full) machine.session.NoteFullIntake();
  if (full && Tracing(tracedTick)) std::printf("%ld m%d intake full\n", tracedTick, machine.session.game.mySeat);
}

// Datagrams due by `now` reach their machine's socket, or are dropped when
// it is full.
void LockstepGame::Deliver(long now) {
  // Due datagrams leave `flight` whether they reach the socket or are dropped; later ones keep
  // their place.
  for (auto it = flight.begin(); it != flight.end();) {
    if (it->arrival > now) {
      ++it;
      continue;
    }
    std::deque<SimulatedLink::Datagram>& socket = machines[static_cast<size_t>(it->to)].link.socket;
    // socketHolds of zero means an unbounded socket.
    if (network.socketHolds == 0 || socket.size() < network.socketHolds) {
      socket.push_back({it->from, it->record});
    } else if (std::getenv("LOCKSTEP_DROPS") != nullptr && Tracing(now)) {
      std::printf("%ld m%d drops seat %d: %d/%d.%d\n", now, it->to, it->record.seat, it->record.syncStep,
                  it->record.command, it->record.args[0]);
    }
    it = flight.erase(it);
  }
}

bool LockstepGame::Stalled(int m, long now) const {
  for (const Stall& stall : stalls) {
    // A stall covers ticks from `from` up to, but not including, from + ticks.
    if (stall.machine == m && now >= stall.from && now < stall.from + stall.ticks) return true;
  }
  return false;
}

bool LockstepGame::AllAtResult() const {
  for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
    // The silent machine is left out, since it never advances; silent of -1 matches no machine.
    if (m != silent && machines[static_cast<size_t>(m)].session.game.phase < endPhase) return false;
  }
  return true;
}

// What the exchange does once the silent machine's seat has been quiet long
// enough: the room owner's CPU takes the seat; a silent owner hands the room
// to the next seat, whose CPU plays the owner's seat.
void LockstepGame::TakeOver() {
  // The room owner becomes machine 0, or machine 1 when machine 0 is the silent one.
  const int owner = silent == 0 ? 1 : 0;
  for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
    if (m == silent) continue;
    Machine& machine = machines[static_cast<size_t>(m)];
    machine.exchange.seatStates[silent] = m == owner ? kSeatLocalCpu : kSeatRemoteCpu;
    machine.session.roomOwner = owner;
  }
}

bool LockstepGame::AnyGaveUp() const {
  for (const Machine& machine : machines) {
    if (machine.session.Stalled()) return true;
  }
  return false;
}

long LockstepGame::Play(long limit) {
  long now = 0;
  long lastChange = 0;
  std::vector<int> phases(machines.size(), 0);
  // Play ends at the limit, after kStallTicks ticks with no phase change on any machine, when all
  // machines reach endPhase, or when any session gave up.
  for (; now < limit && now - lastChange < kStallTicks && !AllAtResult() && !AnyGaveUp(); ++now) {
    GetRandom(0);
    tracedTick = now;
    if (silent >= 0 && now == silentFrom + kTakeOverTicks) TakeOver();
    Deliver(now);
    for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
      if (m == silent && now >= silentFrom) continue;
      // Each machine runs a frame on about 80 of 100 ticks, so machines drift apart in pace as
      // real ones would.
      if (Roll(100) < 80 && !Stalled(m, now)) Frame(now, m);
      const int phase = machines[static_cast<size_t>(m)].session.game.phase;
      if (phase != phases[static_cast<size_t>(m)]) lastChange = now;
      phases[static_cast<size_t>(m)] = phase;
    }
    if (watch) watch(now);
  }
  playedToLimit = now >= limit;
  return now;
}

// Seven search kinds, each a name with network settings and flags that pick stalls, lags and quick
// CPU play in ShapeSearchGame.
const SearchKind kSearchKinds[kSearchKindCount] = {
    {"overflow", {0, 0, 2, 256, 0}, true, false},
    {"lossy", {5, 3, 4, 0, 3}, false, false},
    {"lossy-stalled", {5, 3, 4, 256, 3}, true, true},
    {"held-sends", {0, 0, 2, 256, 0}, true, true},
    {"quick-lossy", {5, 3, 4, 0, 3}, false, true, true},
    {"quick-overflow", {0, 0, 2, 256, 0}, true, true, true},
    {"quick-lossy-stalled", {5, 3, 4, 256, 3}, true, true, true},
};

void ShapeSearchGame(LockstepGame& game, const SearchKind& kind, uint32_t seed) {
  // Two generators: `intake` is drawn from only for quick kinds, so a seed gives the same stalls
  // and lags whatever the kind's quick flag.
  std::mt19937 shape(seed * 7919u);
  std::mt19937 intake(seed * 104729u);
  if (kind.quick) game.QuickCpu(1);
  for (long at = 2000; kind.stalls && at < 400000; at += 200 + static_cast<long>(shape() % 600)) {
    // Machine numbers are taken modulo 4, so a searched game needs at least four machines. Stalls
    // last 20 to 399 ticks, one every 200 to 799 ticks from tick 2000.
    game.stalls.push_back({static_cast<int>(shape() % 4), at, 20 + static_cast<long>(shape() % 380)});
  }
  for (long at = 1500; kind.lags && at < 400000; at += 100 + static_cast<long>(shape() % 400)) {
    const int m = static_cast<int>(shape() % 4);
    std::vector<int> late;
    for (int to = 0; to < 4; ++to) {
      if (to != m && shape() % 2 == 0) late.push_back(to);
    }
    // Drawn even when the short hold below replaces it, so later `shape` draws stay in step.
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

LockstepVerdict JudgeLockstepGame(const LockstepGame& game) {
  LockstepVerdict verdict;
  const Machine& lead = game.machines[0];
  for (const Machine& machine : game.machines) {
    if (machine.session.game.phase < kPhaseResultWinner) verdict.done = false;
    for (const auto& [turn, hash] : machine.turnHashes) {
      auto it = lead.turnHashes.find(turn);
      if (it != lead.turnHashes.end() && it->second != hash) {
        verdict.agree = false;
        // apartFrom keeps the earliest turn whose hash differs from machine 0's.
        if (verdict.apartFrom == 0 || turn < verdict.apartFrom) verdict.apartFrom = turn;
      }
    }
    if (machine.session.game.refusedCommands != 0) verdict.agree = false;
  }
  verdict.gaveUp = game.AnyGaveUp();
  if (verdict.gaveUp) verdict.done = false;
  // Unfinished means play reached its tick limit with no result and no machine giving up.
  verdict.unfinished = !verdict.done && !verdict.gaveUp && game.playedToLimit;
  return verdict;
}
