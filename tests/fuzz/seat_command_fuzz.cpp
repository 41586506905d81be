// Seat commands from other machines: a run of commands, each for any seat,
// replayed with force (as a follower does) or with the legality tests, on a
// game in play on the standard board. Whatever the bytes, a command is
// applied or refused, nothing outside the board or a player is touched, and
// the energies never go below zero.
#include <cstdint>
#include <cstdlib>

#include "application/rules/game_setup.h"
#include "application/rules/game_state.h"
#include "application/rules/seat_commands.h"
#include "application/rules/spell_card_deck.h"
#include "runtime/core/core_api.h"

namespace {

// Per command: the seat byte (its low two bits a seat, bit 7 force), the
// command code, the four argument bytes and the fifth.
constexpr size_t kCommandBytes = 7;

GameRulesSetup StandardSetup() {
  ResetGameSetupToStandard();
  GameSetupData setup = GameSetup;
  for (int s = 0; s < kSeatCount; ++s) setup.seatCharacters[s] = s + 1;
  return GameRulesSetup::FromGameSetup(setup, BuildDefaultSpellCardDeck());
}

// A fixed seed, so that what a command draws does not depend on the inputs
// run before it.
constexpr uint32_t kSeed = 1;

// The game every input starts from. Laying the board out is most of the
// work of a start, so it is done once and each input plays on a copy.
const GameState& StartedGame() {
  static const GameState started = [] {
    GameState game;
    game.Start(StandardSetup(), 0);
    for (PlayerStatus& p : game.players) {
      for (int& e : p.energy) e = 3;
    }
    return game;
  }();
  return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameState game = StartedGame();
  SeedRandom(kSeed);
  for (size_t at = 0; at + kCommandBytes <= size; at += kCommandBytes) {
    const uint8_t* bytes = data + at;
    const int seat = bytes[0] & 3;
    const bool force = (bytes[0] & 0x80) != 0;
    SeatCommand command;
    command.code = bytes[1];
    for (int k = 0; k < 4; ++k) command.args[static_cast<size_t>(k)] = bytes[2 + k];
    command.extra = bytes[6];
    game.currentSeat = seat;
    ApplySeatCommand(game, seat, command, force);
    game.RecountBuildings();
    for (const PlayerStatus& p : game.players) {
      for (int e : p.energy) {
        if (e < 0) std::abort();
      }
    }
  }
  return 0;
}
