// lockstep_search: plays many four-machine network games over each kind of
// simulated network and prints the games that stalled (some machine never
// reached the result, or one gave the game up as stalled) or disagreed (two
// machines saw a turn start apart, or a machine refused a command it
// followed), then a summary line per kind and one for all. A game whose
// machines play on, in step, up to the limit without a winner is printed
// as unfinished, with what each seat holds and could build, and is no
// stall: its CPU seats do not win it.
//
//   lockstep_search [--games N] [--first SEED] [--kind NAME] [--seed SEED] [--jobs J]
//
// N games of each kind (default 100) from seed SEED (default 100) on;
// --kind plays one kind only, --seed one seed only. --jobs plays the games
// in J processes at once and prints what one process would, in the same
// order: each game depends on its seed alone. LOCKSTEP_TRACE and
// LOCKSTEP_INTAKE trace a game as in the lockstep tests. Exits with 1 when
// any game stalled or disagreed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/rules/placement.h"
#include "tests/driver/lockstep_network.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lockstep_search [--games N] [--first SEED] [--kind NAME] [--seed SEED] [--jobs J]\n");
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

// Appends printf-style text to a game's line.
__attribute__((format(printf, 2, 3))) void Append(std::string& line, const char* format, ...) {
  char part[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(part, sizeof part, format, args);
  va_end(args);
  line += part;
}

// Per seat of an unfinished game: power spots and high power spots, and
// where it could build (corners for a power spot, power spots to upgrade,
// edges for a bypass).
void AppendBuildings(std::string& line, const GameState& game) {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    GameState copy = game;
    const PlayerStatus& p = copy.players[seat];
    Append(line, " [seat %d: %d+%d spots, energy %d,%d,%d,%d,%d, could build %d %d %d]", seat, p.powerSpots,
           p.highPowerSpots, p.energy[0], p.energy[1], p.energy[2], p.energy[3], p.energy[4],
           FindPowerSpots(copy, seat), FindHighPowerSpots(copy, seat), FindBypasses(copy, seat));
  }
}

// One game of the search: its kind of network and its seed.
struct PlannedGame {
  int kind = 0;
  uint32_t seed = 0;
};

// How a game ended, and the line printed for it (empty for a game that
// ended well).
struct GameOutcome {
  bool stalled = false;
  bool unfinished = false;
  bool disagreed = false;
  std::string line;
};

GameOutcome PlayOne(const PlannedGame& planned) {
  const SearchKind& kind = kSearchKinds[planned.kind];
  const uint32_t seed = planned.seed;
  LockstepGame game({0, 1, 2, 3}, seed, kind.network, 4);
  ShapeSearchGame(game, kind, seed);
  const long ticks = game.Play(800000);
  const LockstepVerdict verdict = JudgeLockstepGame(game);
  GameOutcome outcome;
  outcome.stalled = !verdict.done && !verdict.unfinished;
  outcome.unfinished = verdict.unfinished;
  outcome.disagreed = !verdict.agree;
  if (verdict.done && verdict.agree) return outcome;
  std::string& line = outcome.line;
  Append(line, "%s seed %u ticks %ld:%s%s%s%s", kind.name, seed, ticks, outcome.stalled ? " stalled" : "",
         verdict.gaveUp ? " (given up)" : "", verdict.unfinished ? " unfinished" : "",
         verdict.agree ? "" : " disagreed");
  if (verdict.apartFrom > 0) Append(line, " from turn %d", verdict.apartFrom);
  line += " phases";
  for (const Machine& machine : game.machines) {
    Append(line, " %d(seat %d turn %d)", machine.session.game.phase, machine.session.game.currentSeat,
           machine.session.game.turnCount);
  }
  if (verdict.unfinished) AppendBuildings(line, game.machines[0].session.game);
  return outcome;
}

// What a worker process hands back: one line a game, its place in the plan
// and its flags, then the game's line.
void WriteOutcome(std::FILE* file, size_t place, const GameOutcome& outcome) {
  std::fprintf(file, "%zu %d%d%d %s\n", place, outcome.stalled ? 1 : 0, outcome.unfinished ? 1 : 0,
               outcome.disagreed ? 1 : 0, outcome.line.c_str());
}

// Puts each outcome a worker handed back at its place; counts them in `read`.
bool ReadOutcomes(std::FILE* file, std::vector<GameOutcome>& outcomes, size_t& read) {
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    size_t place = 0;
    char flags[4] = {};
    int used = 0;
    if (std::sscanf(text.c_str() + at, "%zu %3s %n", &place, flags, &used) != 2 || std::string(flags).size() != 3 ||
        place >= outcomes.size()) {
      return false;
    }
    GameOutcome& outcome = outcomes[place];
    outcome.stalled = flags[0] == '1';
    outcome.unfinished = flags[1] == '1';
    outcome.disagreed = flags[2] == '1';
    if (at + used < end) outcome.line = text.substr(at + used, end - at - used);
    ++read;
    at = end + 1;
  }
  return true;
}

// Plays the games in `jobs` processes, game i in process i % jobs (the slow
// games do not gather in one), and returns every outcome at its game's place.
bool PlayInProcesses(const std::vector<PlannedGame>& plan, int jobs, std::vector<GameOutcome>& outcomes) {
  std::fflush(stdout);
  std::vector<std::FILE*> files;
  std::vector<pid_t> workers;
  outcomes.assign(plan.size(), GameOutcome{});
  size_t read = 0;
  bool ok = true;
  for (int job = 0; job < jobs; ++job) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
      ok = false;
      break;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      for (size_t i = job; i < plan.size(); i += jobs) {
        WriteOutcome(file, i, PlayOne(plan[i]));
      }
      _exit(std::fflush(file) == 0 ? 0 : 1);
    }
    if (pid < 0) {
      std::fclose(file);
      ok = false;
      break;
    }
    files.push_back(file);
    workers.push_back(pid);
  }
  for (size_t job = 0; job < workers.size(); ++job) {
    int status = 0;
    const bool exited = waitpid(workers[job], &status, 0) == workers[job] && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
    ok = ok && exited && ReadOutcomes(files[job], outcomes, read);
    std::fclose(files[job]);
  }
  return ok && read == plan.size();
}

}  // namespace

int main(int argc, char** argv) {
  int games = 100;
  long first = 100;
  std::string only;
  long onlySeed = -1;
  int jobs = 1;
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
    } else if (arg == "--jobs") {
      jobs = std::atoi(value);
    } else {
      return Usage();
    }
  }
  if (games < 0 || first < 0 || jobs < 1) return Usage();
  bool known = only.empty();
  for (const SearchKind& kind : kSearchKinds) known = known || only == kind.name;
  if (!known) {
    std::fprintf(stderr, "lockstep_search: no kind of network named %s\n", only.c_str());
    return 2;
  }
  // The games to play, kind by kind.
  std::vector<PlannedGame> plan;
  for (int k = 0; k < kSearchKindCount; ++k) {
    if (!only.empty() && only != kSearchKinds[k].name) continue;
    for (int g = 0; g < games; ++g) {
      const auto seed = static_cast<uint32_t>(first + g);
      if (onlySeed >= 0 && onlySeed != static_cast<long>(seed)) continue;
      plan.push_back({k, seed});
    }
  }
  std::vector<GameOutcome> outcomes;
  if (jobs > 1 && !PlayInProcesses(plan, jobs, outcomes)) {
    std::fprintf(stderr, "lockstep_search: a worker process failed\n");
    return 2;
  }
  Counts all;
  size_t next = 0;
  for (int k = 0; k < kSearchKindCount; ++k) {
    if (!only.empty() && only != kSearchKinds[k].name) continue;
    Counts counts;
    for (; next < plan.size() && plan[next].kind == k; ++next) {
      const GameOutcome outcome = jobs > 1 ? outcomes[next] : PlayOne(plan[next]);
      ++counts.played;
      if (!outcome.line.empty()) {
        std::printf("%s\n", outcome.line.c_str());
        std::fflush(stdout);
      }
      counts.stalled += outcome.stalled ? 1 : 0;
      counts.unfinished += outcome.unfinished ? 1 : 0;
      counts.disagreed += outcome.disagreed ? 1 : 0;
    }
    PrintCounts(kSearchKinds[k].name, counts);
    std::fflush(stdout);
    all.played += counts.played;
    all.stalled += counts.stalled;
    all.disagreed += counts.disagreed;
    all.unfinished += counts.unfinished;
  }
  PrintCounts("all", all);
  return all.stalled == 0 && all.disagreed == 0 ? 0 : 1;
}
