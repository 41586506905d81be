#include "tests/driver/lockstep_network.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "application/netplay/record_intake.h"
#include "runtime/runtime.h"
#include "tests/application/game/cpu_game.h"

namespace {

// The trace is on from tick LOCKSTEP_TRACE.
bool Tracing(long now) {
  const char* from = std::getenv("LOCKSTEP_TRACE");
  return from != nullptr && now >= std::atol(from);
}

// A game that stands still for a minute of frames has stalled.
constexpr long kStallTicks = 3600;
long tracedTick = 0;  // the tick being played, for the intake's trace
constexpr long kTakeOverTicks = 721;

}  // namespace

LockstepGame::LockstepGame(const std::vector<int>& seatOwners, uint32_t seed, Network n, int machineCount)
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

void LockstepGame::QuickCpu(int frames) {
  for (Machine& machine : machines) {
    machine.session.cpuStepFrames = frames;
    machine.session.cpuWait = frames;
  }
}

int LockstepGame::Roll(int n) { return static_cast<int>(net() % static_cast<unsigned>(n)); }

void LockstepGame::SendTo(long now, int from, int to, const PlayerRecord& record) {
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

void LockstepGame::Put(long now, int from, int to, int copies, const PlayerRecord& record) {
  // A link keeps the order of what it carries; its delay varies.
  long& last = lastArrival[from][to];
  last = std::max({last, now + 1 + Roll(network.maxDelay + 1), lateUntil[from][to]});
  for (int c = 0; c < copies; ++c) flight.push_back({last, to, record});
}

void LockstepGame::Send(long now, int from, const PlayerRecord& record) {
  for (int to = 0; to < static_cast<int>(machines.size()); ++to) SendTo(now, from, to, record);
}

void LockstepGame::Frame(long now, int m) {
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
void LockstepGame::Intake(Machine& machine) {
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

// Datagrams due by `now` reach their machine's socket, or are dropped when
// it is full.
void LockstepGame::Deliver(long now) {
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

bool LockstepGame::Stalled(int m, long now) const {
  for (const Stall& stall : stalls) {
    if (stall.machine == m && now >= stall.from && now < stall.from + stall.ticks) return true;
  }
  return false;
}

bool LockstepGame::AllAtResult() const {
  for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
    if (m != silent && machines[static_cast<size_t>(m)].session.game.phase < kPhaseResultWinner) return false;
  }
  return true;
}

// What the exchange does once the silent machine's seat has been quiet long
// enough: the room owner's CPU takes the seat; a silent owner hands the room
// to the next seat, whose CPU plays the owner's seat.
void LockstepGame::TakeOver() {
  const int owner = silent == 0 ? 1 : 0;
  for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
    if (m == silent) continue;
    Machine& machine = machines[static_cast<size_t>(m)];
    machine.states[silent] = m == owner ? kSeatLocalCpu : kSeatRemoteCpu;
    machine.session.roomOwner = owner;
  }
}

long LockstepGame::Play(long limit) {
  long now = 0;
  long lastChange = 0;
  std::vector<int> phases(machines.size(), 0);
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

LockstepVerdict JudgeLockstepGame(const LockstepGame& game) {
  LockstepVerdict verdict;
  const Machine& lead = game.machines[0];
  for (const Machine& machine : game.machines) {
    if (machine.session.game.phase < kPhaseResultWinner) verdict.done = false;
    for (const auto& [turn, hash] : machine.turnHashes) {
      auto it = lead.turnHashes.find(turn);
      if (it != lead.turnHashes.end() && it->second != hash) {
        verdict.agree = false;
        if (verdict.apartFrom == 0 || turn < verdict.apartFrom) verdict.apartFrom = turn;
      }
    }
    if (machine.session.game.refusedCommands != 0) verdict.agree = false;
  }
  return verdict;
}
