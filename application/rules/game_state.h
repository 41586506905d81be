// Everything the board game's rules read and write, apart from drawing and
// input: the board, the four players, the turn's fields, the preset dice,
// the deck, the energy gems in flight, and the sounds the rules asked for
// in this frame (the game scene plays them; a headless run drops them).
#pragma once

#include <array>
#include <vector>

#include "application/rules/board.h"
#include "application/rules/energy_missile.h"
#include "application/rules/game_constants.h"
#include "application/rules/player_status.h"

constexpr int kDiceSums = 15;

// The choices of the front end that the rules read.
struct GameRulesSetup {
  // The front end's set-up (the standard board after a mode select) with
  // the deck the setting scene built.
  static GameRulesSetup FromGameSetup(const GameSetupData& setup, const std::vector<int>& deck);

  BoardSetup board;
  std::array<bool, kRuleSwitchCount> rules = {true, true, true, true};
  std::array<int, kSeatCount> characters{};  // 1..6, 0 none
  int firstSeat = 0;
  int specialCardKind = 0;
  std::vector<int> deck;  // spell-card kinds, dealt from the end
};

struct GameState {
  // Lays the board out and resets the players and the turn's fields.
  void Start(const GameRulesSetup& setup, int mySeat);

  // Every element rate and the general rate to 4; then each owned corner
  // with a port lowers its owner's rate.
  void RefreshRates();
  // Power spots and high power spots recounted from the corners.
  void RecountBuildings();

  // The first idle token is launched from (x, y) to the seat's panel with a
  // random delay; with all 50 in flight the token is dropped.
  void LaunchEnergyToken(int seat, int x, int y, int element);
  // Moves the tokens; an arriving token credits one unit of its element
  // (0..4) and one to the player's gained total.
  void UpdateTokens();
  bool TokensLanded() const;

  bool RuleOn(int rule) const { return rules[rule]; }
  int Character(int seat) const { return IsSeat(seat) ? characters[seat] : 0; }

  Board board;
  std::array<PlayerStatus, kSeatCount> players;
  std::array<CMissile, kMissileCount> missiles{};

  std::array<bool, kRuleSwitchCount> rules = {true, true, true, true};
  std::array<int, kSeatCount> characters{};
  int protagonistKind = kProtagonistDouble;
  int specialCardKind = 0;
  int firstSeat = 0;
  std::vector<int> deck;

  int mySeat = 0;
  int currentSeat = 0;
  int playerCount = kSeatCount;
  int phase = 1;
  bool reverseOrder = false;
  // One field that the turn's phases read in turn, each its own way:
  // - a discard (after a 7, or for the samurai): the seat that discards;
  // - the samurai between its discards: the seat after the last discarder,
  //   from which the search for the next goes on (0: from the first seat);
  // - plenty, road building, cover-up and change energy: a count, the
  //   units of the card still to take (picks, bypasses, rolls, energy), and
  //   for the game scene a flag (above 0) to show the element choice;
  // - an element card or change element: the element that the panel the
  //   user picks takes;
  // - 0 again at each action choice.
  int targetPlayer = 0;
  int turnCount = 1;
  bool tradeFlag = false;
  std::vector<int> presetDice;
  int playerCountCopy = kSeatCount;
  int cardInUse = 0;
  int fortuneResult = 1;
  bool protagonistHit = false;
  int specialThreshold = kSpecialAwardStart;
  int longestThreshold = kLongestAwardStart;
  int longestHolder = kNoSeat;
  int winner = 0;
  std::array<std::array<int, kDiceSums>, kSeatCount> diceRecord{};
  int actionMode = 1;
  int highestTotal = 0;
  bool afterMusicStarted = false;

  // Commands from a record that were out of their domain or could not be
  // carried out.
  int refusedCommands = 0;

  std::vector<int> sounds;
};
