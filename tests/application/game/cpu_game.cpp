/*
 * Plays a whole four-seat CPU game without drawing, so a seed always gives the same game.
 * RunCpuGame seeds the random generator, starts a session with every seat a local CPU and updates
 * it frame by frame until the result phase or the frame limit. It reports each finished turn
 * through TurnLine and ends with FinalLine. The final state is reduced by HashGameState to one
 * number that runs or machines can compare.
 */
#include "tests/application/game/cpu_game.h"

#include <cinttypes>
#include <cstdio>

#include "application/game/spell_card_deck.h"
#include "runtime/runtime.h"
#include "tests/application/game/game_fixture.h"

namespace {

// FNV-1a-style hash: each value is fed as 8 bytes, lowest first, xoring in each byte before
// multiplying. Ints are widened to int64_t first, so negative values are fed sign-extended.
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
  // The deck is built here, so every run starts from the same deck.
  setup.deck = BuildDefaultSpellCardDeck();
  return setup;
}

// Covers the players, board, deck, preset dice, dice record and turn fields. Changing the order or
// the set of fields fed in changes every hash.
uint64_t HashGameState(const GameState& game) {
  Fnv h;
  for (const PlayerStatus& p : game.players) {
    for (int e : p.energy) h.Add(e);
    for (int v : {p.curseEnergy, p.powerSpots, p.highPowerSpots, p.victoryPoints, p.specialCardPoints,
                  p.longestBypassPoints, p.bypassLength, p.gainedTotal, p.lostTotal, p.specialCount, p.skillGauge}) {
      h.Add(v);
    }
    for (int card : p.hand) h.Add(card);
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

std::string TurnLine(const GameState& game, int turn, int seat, int die1, int die2) {
  char buffer[512];
  // Starts "turn T seat S dice a+b"; each seat then appends " | sN" with its five energies, "c"
  // curse energy and "p" point total.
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
  // The hash is printed as 16 zero-padded hex digits.
  std::snprintf(buffer, sizeof(buffer), "%s winner %d turns %d frames %ld hash %016" PRIx64,
                result.reachedResult ? "result" : "unfinished", result.winner, result.turns, result.frames,
                result.hash);
  return buffer;
}

CpuGameResult RunCpuGame(const CpuGameOptions& options, const std::function<void(const std::string&)>& line) {
  SeedRandom(options.seed);
  int states[kSeatCount] = {kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu};
  PlayerRecord records[kSeatCount] = {};
  GameSession session;
  session.Start(DefaultCpuGameSetup(), 0, states, records);
  CpuGameResult result;
  int lastTurn = session.game.turnCount;
  int seat = session.game.currentSeat;
  int die1 = 0;
  int die2 = 0;
  for (result.frames = 0; result.frames < options.frameLimit; ++result.frames) {
    // Drawing one value each frame keeps the random sequence in step with a game whose frame loop
    // does the same.
    GetRandom(0);  // the frame loop stirs the generator once a frame
    session.Update(nullptr);
    // Sounds are cleared each frame so they do not pile up.
    session.game.sounds.clear();
    // The faces are kept from the sum phase so the turn line shows the dice of the turn that just
    // ended.
    if (session.game.phase == kPhaseSumShown) {
      die1 = session.dice.dice[0].face;
      die2 = session.dice.dice[1].face;
    }
    if (session.game.turnCount != lastTurn) {
      // Logs the turn that just ended, with the seat that played it, not the one now current.
      line(TurnLine(session.game, lastTurn, seat, die1, die2));
      lastTurn = session.game.turnCount;
      seat = session.game.currentSeat;
    }
    if (session.game.phase >= kPhaseResultWinner) {
      result.reachedResult = true;
      // The break skips the loop's increment; this counts the frame that reached the result.
      ++result.frames;
      break;
    }
  }
  // A game cut off by the frame limit reports kNoSeat as its winner.
  result.winner = result.reachedResult ? session.game.winner : kNoSeat;
  result.turns = session.game.turnCount;
  result.hash = HashGameState(session.game);
  result.cpuRefusals = session.cpuRefusals;
  result.refusedCommands = session.game.refusedCommands;
  line(FinalLine(result));
  return result;
}
