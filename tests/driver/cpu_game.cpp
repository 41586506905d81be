/*
 * Plays and records whole headless CPU games. RunCpuGame seeds the generator, starts a session
 * with DefaultCpuGameSetup and updates it frame by frame. After each frame, TurnLog turns a change
 * of the turn count into a TurnLine. FinishCpuGame then gathers the result, hashes the state and
 * prints the FinalLine. The drawn run reuses TurnLog and FinishCpuGame, so both runs print the
 * same kind of lines.
 */
#include "tests/driver/cpu_game.h"

#include <cinttypes>
#include <cstdio>

#include "application/rules/spell_card_deck.h"
#include "runtime/runtime.h"
#include "tests/support/game_fixture.h"

namespace {

// Feeds each value in as eight bytes, low byte first, xoring in the byte and then multiplying. An
// int widened to int64_t sign-extends, so Add(-1) feeds eight 0xFF bytes.
struct Fnv {
  uint64_t value = 1469598103934665603ull;
  void Add(int64_t v) {
    for (int k = 0; k < 8; ++k) {
      value ^= static_cast<uint64_t>(v >> (8 * k)) & 0xFF;
      value *= 1099511628211ull;
    }
  }
};

}  // namespace

GameRulesSetup DefaultCpuGameSetup() {
  GameRulesSetup setup = StandardSetupForTest();
  setup.characters = {1, 2, 3, 4};
  setup.specialCardKind = 1;  // the knight, in the special slot
  setup.deck = BuildDefaultSpellCardDeck();
  return setup;
}

// Fields are hashed in a fixed order, so reordering or adding one changes every hash printed so
// far. The phase, the sounds and the refusal counts are not hashed.
uint64_t HashGameState(const GameState& game) {
  Fnv h;
  for (const PlayerStatus& p : game.players) {
    for (int e : p.energy) h.Add(e);
    for (int v : {p.curseEnergy, p.powerSpots, p.highPowerSpots, p.victoryPoints, p.specialCardPoints,
                  p.longestBypassPoints, p.bypassLength, p.gainedTotal, p.lostTotal, p.specialCount, p.skillGauge}) {
      h.Add(v);
    }
    for (int card : p.HandKinds()) h.Add(card);
  }
  for (const BoardCorner& c : game.board.corners) {
    h.Add(c.owner);
    h.Add(c.level);
    h.Add(c.portKind);
  }
  for (const BoardEdge& e : game.board.edges) h.Add(e.owner);
  for (const BoardCell& c : game.board.cells) {
    h.Add(c.kind);
    h.Add(c.protagonist);
  }
  for (int card : game.deck) h.Add(card);
  for (int face : game.presetDice) h.Add(face);
  for (const auto& seat : game.diceRecord) {
    for (int n : seat) h.Add(n);
  }
  for (int v : {game.turnCount, game.winner, game.currentSeat, game.longestHolder, game.specialThreshold,
                game.longestThreshold}) {
    h.Add(v);
  }
  return h.value;
}

// Each seat's segment is written at the running length n, so the segments follow the dice in seat
// order.
std::string TurnLine(const GameState& game, int turn, int seat, int die1, int die2) {
  char buffer[512];
  int n = std::snprintf(buffer, sizeof(buffer), "turn %d seat %d dice %d+%d", turn, seat, die1, die2);
  for (int s = 0; s < kSeatCount; ++s) {
    const PlayerStatus& p = game.players[s];
    n += std::snprintf(buffer + n, sizeof(buffer) - static_cast<size_t>(n), " | s%d %d,%d,%d,%d,%d c%d p%d", s,
                       p.energy[0], p.energy[1], p.energy[2], p.energy[3], p.energy[4], p.curseEnergy, p.PointTotal());
  }
  return buffer;
}

std::string FinalLine(const CpuGameResult& result) {
  char buffer[160];
  std::snprintf(buffer, sizeof(buffer), "%s winner %d turns %d frames %ld hash %016" PRIx64,
                result.reachedResult ? "result" : "unfinished", result.winner, result.turns, result.frames,
                result.hash);
  return buffer;
}

TurnLog::TurnLog(const GameSession& session)
    : session_(session), lastTurn_(session.game.turnCount), seat_(session.game.currentSeat) {}

void TurnLog::AfterFrame(const std::function<void(const std::string&)>& line) {
  const GameState& game = session_.game;
  // The faces are read while the sum is shown and kept until the turn count changes. The line
  // therefore reports the last roll of the turn that just ended.
  if (game.phase == kPhaseSumShown) {
    die1_ = session_.diceManager.dice[0].face;
    die2_ = session_.diceManager.dice[1].face;
  }
  // The line names the turn and seat captured at the previous change, or at construction. The new
  // ones are captured after it.
  if (game.turnCount != lastTurn_) {
    line(TurnLine(game, lastTurn_, seat_, die1_, die2_));
    lastTurn_ = game.turnCount;
    seat_ = game.currentSeat;
  }
}

CpuGameResult FinishCpuGame(const GameSession& session, long frames, const std::function<void(const std::string&)>& line) {
  CpuGameResult result;
  result.frames = frames;
  // Treats every phase at or after kPhaseResultWinner as a result. Before that, the winner is
  // kNoSeat.
  result.reachedResult = session.game.phase >= kPhaseResultWinner;
  result.winner = result.reachedResult ? session.game.winner : kNoSeat;
  result.turns = session.game.turnCount;
  result.hash = HashGameState(session.game);
  result.cpuRefusals = session.cpuRefusals;
  result.refusedCommands = session.game.refusedCommands;
  line(FinalLine(result));
  return result;
}

CpuGameResult RunCpuGame(const CpuGameOptions& options, const std::function<void(const std::string&)>& line) {
  // Seeding before Start makes the setup's draws come from the seed as well.
  SeedRandom(options.seed);
  int states[kSeatCount] = {kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu};
  PlayerRecord records[kSeatCount] = {};
  GameSession session;
  session.Start(DefaultCpuGameSetup(), 0, states, records);
  TurnLog log(session);
  long frames = 0;
  while (frames < options.frameLimit && session.game.phase < kPhaseResultWinner) {
    // Done before Update, once a frame, as in the drawn run's frame loop. Dropping it shifts every
    // later draw and changes the hash.
    GetRandom(0);  // the frame loop stirs the generator once a frame
    session.Update(nullptr);
    // Cleared every frame, so queued sounds do not pile up over a long run.
    session.game.sounds.clear();
    ++frames;
    log.AfterFrame(line);
  }
  return FinishCpuGame(session, frames, line);
}
