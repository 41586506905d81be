// Machines of one network game in lockstep over a simulated network
// (tests/driver/lockstep_network.h): every machine must reach the result,
// and every machine's state must agree with the others' at the start of
// every turn. LOCKSTEP_SEED=S runs only seed S of the stalled machines'
// games.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/driver/cpu_game.h"
#include "tests/driver/lockstep_network.h"

namespace {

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
