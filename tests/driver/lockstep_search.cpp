// lockstep_search: plays many four-machine network games over each kind of
// simulated network and prints the games that stalled (some machine never
// reached the result, or one gave the game up as stalled) or disagreed (two
// machines saw a turn start apart, or a machine refused a command it
// followed), then a summary line per kind and one for all. A game whose
// machines play on, in step, up to the limit without a winner is printed
// as unfinished, with what each seat holds and could build, and is no
// stall: its CPU seats do not win it.
//
//   lockstep_search [--games N] [--first SEED] [--kind NAME] [--seed SEED]
//
// N games of each kind (default 100) from seed SEED (default 100) on;
// --kind plays one kind only, --seed one seed only. LOCKSTEP_TRACE and
// LOCKSTEP_INTAKE trace a game as in the lockstep tests. Exits with 1 when
// any game stalled or disagreed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/rules/placement.h"
#include "tests/driver/lockstep_network.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lockstep_search [--games N] [--first SEED] [--kind NAME] [--seed SEED]\n");
  return 2;
}

struct Counts {
  int played = 0;
  int stalled = 0;
  int disagreed = 0;
  int unfinished = 0;
};

void PrintCounts(const char* what, const Counts& counts) {
  std::printf("%s: games %d stalled %d disagreed %d", what, counts.played, counts.stalled, counts.disagreed);
  if (counts.unfinished > 0) std::printf(" unfinished %d", counts.unfinished);
  std::printf("\n");
}

// Per seat of an unfinished game: power spots and high power spots, and
// where it could build (corners for a power spot, power spots to upgrade,
// edges for a bypass).
void PrintBuildings(const GameState& game) {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    GameState copy = game;
    const PlayerStatus& p = copy.players[seat];
    std::printf(" [seat %d: %d+%d spots, energy %d,%d,%d,%d,%d, could build %d %d %d]", seat, p.powerSpots,
                p.highPowerSpots, p.energy[0], p.energy[1], p.energy[2], p.energy[3], p.energy[4],
                FindPowerSpots(copy, seat), FindHighPowerSpots(copy, seat), FindBypasses(copy, seat));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int games = 100;
  long first = 100;
  std::string only;
  long onlySeed = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--games") {
      games = std::atoi(value);
    } else if (arg == "--first") {
      first = std::atol(value);
    } else if (arg == "--kind") {
      only = value;
    } else if (arg == "--seed") {
      onlySeed = std::atol(value);
    } else {
      return Usage();
    }
  }
  if (games < 0 || first < 0) return Usage();
  bool known = only.empty();
  for (const SearchKind& kind : kSearchKinds) known = known || only == kind.name;
  if (!known) {
    std::fprintf(stderr, "lockstep_search: no kind of network named %s\n", only.c_str());
    return 2;
  }
  Counts all;
  for (const SearchKind& kind : kSearchKinds) {
    if (!only.empty() && only != kind.name) continue;
    Counts counts;
    for (int g = 0; g < games; ++g) {
      const auto seed = static_cast<uint32_t>(first + g);
      if (onlySeed >= 0 && onlySeed != static_cast<long>(seed)) continue;
      LockstepGame game({0, 1, 2, 3}, seed, kind.network, 4);
      ShapeSearchGame(game, kind, seed);
      const long ticks = game.Play(800000);
      const LockstepVerdict verdict = JudgeLockstepGame(game);
      ++counts.played;
      const bool stalled = !verdict.done && !verdict.unfinished;
      if (!verdict.done || !verdict.agree) {
        std::printf("%s seed %u ticks %ld:%s%s%s%s", kind.name, seed, ticks, stalled ? " stalled" : "",
                    verdict.gaveUp ? " (given up)" : "", verdict.unfinished ? " unfinished" : "",
                    verdict.agree ? "" : " disagreed");
        if (verdict.apartFrom > 0) std::printf(" from turn %d", verdict.apartFrom);
        std::printf(" phases");
        for (const Machine& machine : game.machines) {
          std::printf(" %d(seat %d turn %d)", machine.session.game.phase, machine.session.game.currentSeat,
                      machine.session.game.turnCount);
        }
        if (verdict.unfinished) PrintBuildings(game.machines[0].session.game);
        std::printf("\n");
        std::fflush(stdout);
      }
      counts.stalled += stalled ? 1 : 0;
      counts.unfinished += verdict.unfinished ? 1 : 0;
      counts.disagreed += verdict.agree ? 0 : 1;
    }
    PrintCounts(kind.name, counts);
    std::fflush(stdout);
    all.played += counts.played;
    all.stalled += counts.stalled;
    all.disagreed += counts.disagreed;
    all.unfinished += counts.unfinished;
  }
  PrintCounts("all", all);
  return all.stalled == 0 && all.disagreed == 0 ? 0 : 1;
}
