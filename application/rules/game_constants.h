// Numbers the board game's rules share: seats, elements, panel and port
// kinds, the sound effects the rules ask for and the phases of the turn.
#pragma once

#include "application/framework/game_globals.h"
#include "application/rules/game_setup.h"
#include "application/netplay/player_record.h"

constexpr int kNoSeat = -1;

// The five elements in the order 土 木 火 金 水 everywhere: energies, panel
// kinds, port kinds, pictures, buttons and command arguments.
constexpr int kEarth = 0;
constexpr int kWood = 1;
constexpr int kFire = 2;
constexpr int kMetal = 3;
constexpr int kWater = 4;
constexpr int kElementCount = 5;
// The sixth discardable kind; it never comes from a panel.
constexpr int kCurseItem = 5;

inline bool IsElement(int value) { return value >= 0 && value < kElementCount; }
inline bool IsSeat(int value) { return value >= 0 && value < kSeatCount; }

// Panel kinds besides the five elements.
constexpr int kPanelNoElement = 7;  // the protagonist's start panel
constexpr int kPanelInert = 8;      // active, but opens no sites
constexpr int kPanelBorder = 9;     // inactive

// Building levels of a corner.
constexpr int kLevelNone = 0;
constexpr int kLevelPowerSpot = 1;
constexpr int kLevelHighPowerSpot = 2;

// Protagonist kinds (the set-up chooses one).
constexpr int kProtagonistDouble = 1;   // its panel yields double
constexpr int kProtagonistThief = 2;    // its panel yields nothing; steals after a move
constexpr int kProtagonistFortune = 3;  // its panel's yield is decided by a fortune

// Sound effects by their index in the sound table.
constexpr int kSoundDiceShow = 3;
constexpr int kSoundTurnBell = 4;
constexpr int kSoundCardUse = 5;
constexpr int kSoundSkillGaugeFull = 6;
constexpr int kSoundSkillUse = 7;
constexpr int kSoundSkillGain = 8;
constexpr int kSoundSkillYdris = 9;
constexpr int kSoundSkillVarda = 10;
constexpr int kSoundClap = 12;
constexpr int kSoundGetEnergy = 13;
constexpr int kSoundVictoryPoint = 14;
constexpr int kSoundBounce = 15;
constexpr int kSoundPanelMove = 16;
constexpr int kSoundMagicCircle = 17;
constexpr int kSoundFortunePaper = 18;
constexpr int kSoundFortuneGreatGood = 19;
constexpr int kSoundFortuneGood = 20;
constexpr int kSoundFortuneBad = 21;
constexpr int kSoundFortuneGreatBad = 22;
constexpr int kSoundDice7 = 23;
constexpr int kSoundDiscard = 24;
constexpr int kSoundBuy = 25;
constexpr int kSoundBreak = 26;

// Fortunes drawn for the third protagonist kind.
constexpr int kFortuneGreatGood = 0;
constexpr int kFortuneGood = 1;
constexpr int kFortuneBad = 2;
constexpr int kFortuneGreatBad = 3;

// Spell-card kinds (0 is the empty card).
constexpr int kCardNone = 0;
constexpr int kCardKnight = 1;
constexpr int kCardPlenty = 2;
constexpr int kCardRoadBuilding = 3;
constexpr int kCardMonopoly = 4;
constexpr int kCardVictory = 5;
constexpr int kCardMiracle = 6;
constexpr int kCardCurse = 7;
constexpr int kCardElementEarth = 8;  // 8..12: one per element
constexpr int kCardElementWater = 12;
constexpr int kCardRoadBreak = 13;
constexpr int kCardCoverUp = 14;
constexpr int kCardSamurai = 15;
constexpr int kCardChangeElement = 16;
constexpr int kCardPortBreak = 17;
constexpr int kCardChangeEnergy = 18;
constexpr int kCardKindCount = 19;
inline bool IsCardKind(int value) { return value >= 0 && value < kCardKindCount; }

// The points that win, the total that starts the second music, and the
// thresholds the two awards start with.
constexpr int kWinningTotal = 10;
constexpr int kLateGameTotal = 8;
constexpr int kSpecialAwardStart = 3;
constexpr int kLongestAwardStart = 5;
constexpr int kAwardPoints = 2;
