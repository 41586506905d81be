// Runs whole games of the rules headless: every seat played by the CPU (or
// as the caller sets the seats), the generator seeded, the frame loop's
// once-a-frame stir of the generator kept, one line per finished turn and a
// final line with a hash of the state. Used by the whole-game tests and the
// CPU-game runner.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "application/rules/game_session.h"

struct CpuGameOptions {
  uint32_t seed = 1;
  long frameLimit = 400000;
};

// For drawn games: the back buffer of every Nth frame saved as
// <prefix><frame>.png (every 0: none).
struct CpuGameScreenshots {
  long every = 0;
  std::string prefix;
};

struct CpuGameResult {
  bool reachedResult = false;
  int winner = kNoSeat;
  int turns = 0;
  long frames = 0;
  uint64_t hash = 0;
  int cpuRefusals = 0;
  int refusedCommands = 0;
};

// The standard board, the default rule switches, characters 1 to 4 and the
// default deck of 25 cards shuffled by the setting scene's draw.
GameRulesSetup DefaultCpuGameSetup();

// A hash of everything that decides the game's further course.
uint64_t HashGameState(const GameState& game);

// One line for a finished turn and the final line.
std::string TurnLine(const GameState& game, int turn, int seat, int die1, int die2);
std::string FinalLine(const CpuGameResult& result);

// Plays four CPU seats from the set-up until the first result screen or the
// frame limit; `line` receives each output line.
CpuGameResult RunCpuGame(const CpuGameOptions& options, const std::function<void(const std::string&)>& line);

// The result and the final line of a game played so far.
CpuGameResult FinishCpuGame(const GameSession& session, long frames,
                            const std::function<void(const std::string&)>& line);

// The same game through the game scene in the game's own frame loop, drawn
// every frame, run by the game driver (which must have started). The same
// seed plays the same game: drawing draws no random numbers.
class GameDriver;
CpuGameResult RunDrawnCpuGame(GameDriver& driver, const CpuGameOptions& options,
                              const std::function<void(const std::string&)>& line,
                              const CpuGameScreenshots& screenshots = {});

// Follows a game frame by frame and writes its turn lines (shared by both runs).
class TurnLog {
 public:
  explicit TurnLog(const GameSession& session);
  void AfterFrame(const std::function<void(const std::string&)>& line);

 private:
  const GameSession& session_;
  int lastTurn_;
  int seat_;
  int die1_ = 0;
  int die2_ = 0;
};
