// Seat commands: every decision of a seat travels as a command code with up
// to five argument bytes in that seat's record, which network play sends to
// every machine each frame. The deciding machine applies the command with
// the legality tests; every other machine replays it with force. Arguments
// are checked against their domain here, where they enter from the record,
// and a command outside its domain is refused and counted, never used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "application/rules/game_state.h"
#include "application/rules/trade.h"

// Offsets of the command in a seat's 26-byte record.
constexpr int kRecordSize = kPlayerRecordSize;
constexpr int kRecordCommand = 15;
constexpr int kRecordArgs = 16;
constexpr int kRecordExtra = 20;
static_assert(offsetof(PlayerRecord, command) == kRecordCommand && offsetof(PlayerRecord, args) == kRecordArgs &&
                  offsetof(PlayerRecord, arg5) == kRecordExtra,
              "the command bytes of a seat's record");
// The largest position a record carries (the mouse is clamped to it).
constexpr int kMaxRecordX = 1034;
constexpr int kMaxRecordY = 610;

constexpr int kCmdNone = 0;
constexpr int kCmdPowerSpot = 1;
constexpr int kCmdHighPowerSpot = 2;
constexpr int kCmdBypass = 3;
constexpr int kCmdDice = 4;
constexpr int kCmdDiceFinished = 6;
constexpr int kCmdSumSeen = 7;
constexpr int kCmdEndTurn = 9;
constexpr int kCmdProtagonist = 10;
constexpr int kCmdDiscardUnit = 12;
constexpr int kCmdDiscardDone = 13;
constexpr int kCmdTheft = 14;
constexpr int kCmdCardUsed = 17;
constexpr int kCmdSkillDone = 19;
constexpr int kCmdSkillUsed = 20;
constexpr int kCmdBuyBypass = 21;
constexpr int kCmdBuyPowerSpot = 22;
constexpr int kCmdBuyHighPowerSpot = 23;
constexpr int kCmdBuyCard = 24;
constexpr int kCmdExchangeChosen = 25;
constexpr int kCmdExchangeDone = 26;
constexpr int kCmdTradeClosed = 27;
constexpr int kCmdTradeButton = 28;
constexpr int kCmdTradeWish = 29;
constexpr int kCmdTradeDone = 30;
constexpr int kCmdFortune = 31;
constexpr int kCmdPlentyPick = 32;
constexpr int kCmdPlentyStep = 33;
constexpr int kCmdRoadBuildingBypass = 34;
constexpr int kCmdRoadBuildingStep = 35;
constexpr int kCmdMonopoly = 36;
constexpr int kCmdVictoryPoint = 37;
constexpr int kCmdCoverUp = 38;
constexpr int kCmdCoverUpStep = 39;
constexpr int kCmdPresetDice = 40;
constexpr int kCmdEnergyGift = 41;
constexpr int kCmdMiracle = 42;
constexpr int kCmdPanelElement = 44;
constexpr int kCmdPortBroken = 45;
constexpr int kCmdBypassBroken = 46;
constexpr int kCmdCurse = 47;
constexpr int kCmdChangeEnergyPick = 48;
constexpr int kCmdChangeEnergyStep = 49;
constexpr int kCmdChangeEnergyDone = 50;

// The byte that stands for "none" in an element argument.
constexpr uint8_t kNoneByte = 255;

struct SeatCommand {
  int code = kCmdNone;
  std::array<uint8_t, 4> args{};
  uint8_t extra = 0;

  static SeatCommand Make(int code, std::initializer_list<int> arguments = {});
  // A position as four bytes: x / 255, x % 255, y / 255, y % 255.
  static SeatCommand AtPosition(int code, int x, int y);
  int X() const { return args[0] * 255 + args[1]; }
  int Y() const { return args[2] * 255 + args[3]; }
};

SeatCommand ReadSeatCommand(const uint8_t* record);
void WriteSeatCommand(uint8_t* record, const SeatCommand& command);
void ClearSeatCommand(uint8_t* record);

// True when every argument the code uses lies in its domain: a position
// within the record's range (low bytes below 255), a seat, an element, a
// die face, a card or skill kind, a fortune, a trade button.
bool SeatCommandInDomain(const SeatCommand& command);

enum class CommandResult { kApplied, kRefused, kNotABoardCommand };

// Applies the state change a command carries, for the seat that wrote it:
// placements, moves and removals (with force, or with the legality tests),
// discards, theft, exchange, the card and skill effects that carry their
// own arguments, fortunes. A command out of its domain, or one whose
// effect cannot be made, is refused and counted in the game. Commands that
// only step the phase or drive the dice, dialogs and cut-ins are left to
// the game scene.
CommandResult ApplySeatCommand(GameState& game, int seat, const SeatCommand& command, bool force);
