/*
 * Converts seat decisions to and from the command bytes of a seat's record and applies them.
 * Reading takes the command verbatim from the record; SeatCommandInDomain then checks the
 * arguments each code uses. ApplySeatCommand runs the placement, seven, exchange and card rules
 * with force or with their legality tests. A command out of its domain, or whose effect fails,
 * increments refusedCommands; codes it does not handle are returned to the caller untouched.
 */
#include "application/rules/seat_commands.h"

#include "application/rules/dice.h"
#include "application/rules/exchange.h"
#include "application/rules/placement.h"
#include "application/rules/seven.h"
#include "application/rules/spell_cards.h"

namespace {

bool PositionInDomain(const SeatCommand& c) {
  // The high bytes need no test of their own: the bound on X and Y limits them.
  return c.args[1] < 255 && c.args[3] < 255 && c.X() <= kMaxRecordX && c.Y() <= kMaxRecordY;
}

// A zero face means the die is kept as it is.
bool FaceOrKeep(int value) { return value == 0 || IsDieFace(value); }

// The stored length is the one the awards read, so it must follow every change to the seat's
// edges.
void UpdateBypassLength(GameState& game, int seat) { game.players[seat].bypassLength = LongestBypass(game, seat); }

}  // namespace

SeatCommand SeatCommand::Make(int code, std::initializer_list<int> arguments) {
  SeatCommand command;
  command.code = code;
  size_t k = 0;
  for (int value : arguments) {
    // Arguments past the fourth are dropped and each value is cut to a byte; extra stays 0.
    if (k < command.args.size()) command.args[k++] = static_cast<uint8_t>(value);
  }
  return command;
}

SeatCommand SeatCommand::AtPosition(int code, int x, int y) {
  // Example: x = 1034 gives bytes 4 and 14, and X() gives 4 * 255 + 14 = 1034 again.
  return Make(code, {x / 255, x % 255, y / 255, y % 255});
}

SeatCommand ReadSeatCommand(const uint8_t* record) {
  SeatCommand command;
  command.code = record[kRecordCommand];
  for (size_t k = 0; k < command.args.size(); ++k) command.args[k] = record[kRecordArgs + k];
  command.extra = record[kRecordExtra];
  return command;
}

void WriteSeatCommand(uint8_t* record, const SeatCommand& command) {
  record[kRecordCommand] = static_cast<uint8_t>(command.code);
  for (size_t k = 0; k < command.args.size(); ++k) record[kRecordArgs + k] = command.args[k];
  record[kRecordExtra] = command.extra;
}

// Clearing writes code 0 with zero arguments and a zero extra byte.
void ClearSeatCommand(uint8_t* record) { WriteSeatCommand(record, SeatCommand{}); }

bool SeatCommandInDomain(const SeatCommand& c) {
  const auto& a = c.args;
  switch (c.code) {
    case kCmdPowerSpot:
    case kCmdHighPowerSpot:
    case kCmdBypass:
    case kCmdProtagonist:
    case kCmdRoadBuildingBypass:
    case kCmdPortBroken:
    case kCmdBypassBroken:
      return PositionInDomain(c);
    case kCmdPanelElement:
      return PositionInDomain(c) && IsElement(c.extra);
    case kCmdDice:
      return FaceOrKeep(a[0]) && FaceOrKeep(a[1]);
    case kCmdDiscardUnit:
      return a[0] <= kCurseItem;
    case kCmdTheft:
      return (IsSeat(a[0]) || a[0] == kNobody) && (IsElement(a[1]) || a[1] == kNoneByte);
    case kCmdCardUsed:
      return IsCardKind(a[0]);
    case kCmdSkillUsed:
      // A skill is accepted only with a character of 1 to 6 and the skill kind of that character.
      return a[1] >= 1 && a[1] <= 6 && a[0] == SkillKindForCharacter(a[1]);
    case kCmdExchangeDone:
      // An element above 4 in the first byte stands for "nothing exchanged".
      return !IsElement(a[0]) || (a[1] >= 1 && a[1] <= 4 && IsElement(a[2]) && a[0] != a[2]);
    case kCmdTradeButton:
      return a[0] < kTradeButtonCount;
    case kCmdTradeDone:
      return IsSeat(a[0]);
    case kCmdFortune:
      return a[0] <= kFortuneGreatBad;
    case kCmdPlentyPick:
    case kCmdMonopoly:
    case kCmdEnergyGift:
    case kCmdChangeEnergyPick:
      return IsElement(a[0]);
    case kCmdCoverUp:
      return IsDieFace(a[0]) && IsDieFace(a[1]);
    case kCmdPresetDice:
      for (uint8_t face : a) {
        if (!FaceOrKeep(face)) return false;
      }
      return true;
    case kCmdMiracle:
      return IsDieFace(a[0]);
    default:
      // A code read from the record is a single byte, so any code without its own case passes.
      return c.code >= 0 && c.code < 256;
  }
}

CommandResult ApplySeatCommand(GameState& game, int seat, const SeatCommand& c, bool force) {
  if (!IsSeat(seat) || !SeatCommandInDomain(c)) {
    ++game.refusedCommands;
    return CommandResult::kRefused;
  }
  const auto& a = c.args;
  // done starts true, so commands whose effect cannot fail are applied as they are.
  bool done = true;
  switch (c.code) {
    case kCmdPowerSpot:
      done = PlacePowerSpot(game, seat, c.X(), c.Y(), force);
      break;
    case kCmdHighPowerSpot:
      done = UpgradePowerSpot(game, seat, c.X(), c.Y(), force);
      break;
    case kCmdBypass:
    case kCmdRoadBuildingBypass:
      done = PlaceBypass(game, seat, c.X(), c.Y(), force);
      // Only the placing seat's length is recomputed here.
      if (done) UpdateBypassLength(game, seat);
      break;
    case kCmdProtagonist:
      done = MoveProtagonist(game, c.X(), c.Y(), force);
      if (done) ClearCellCandidates(game);
      break;
    case kCmdPanelElement:
      done = SetPanelElement(game, c.X(), c.Y(), force, c.extra);
      if (done) ClearCellCandidates(game);
      break;
    case kCmdPortBroken:
      done = BreakPort(game, seat, c.X(), c.Y(), force);
      if (done) game.sounds.push_back(kSoundBreak);
      break;
    case kCmdBypassBroken:
      done = RemoveBypass(game, seat, c.X(), c.Y(), force);
      if (done) {
        game.sounds.push_back(kSoundBreak);
        ClearEdgeCandidates(game);
        // A removed edge can shorten any seat's chain, so every seat's length is recomputed.
        for (int s = 0; s < game.playerCount; ++s) UpdateBypassLength(game, s);
      }
      break;
    case kCmdCurse:
      Curse(game);
      break;
    case kCmdDiscardUnit:
      done = DiscardUnit(game, seat, a[0]);
      break;
    case kCmdTheft:
      // Victim "nobody" or no element: nothing moves, and that is no fault.
      if (IsSeat(a[0]) && IsElement(a[1])) done = StealUnit(game, seat, a[0], a[1]) >= 0;
      break;
    case kCmdExchangeDone:
      // With no element in the first byte, nothing is exchanged and the command still counts as
      // applied.
      if (IsElement(a[0])) done = ApplyExchange(game.players[seat], a[0], a[1], a[2]);
      break;
    case kCmdPlentyPick:
    case kCmdChangeEnergyPick:
      GainChosenEnergy(game, a[0]);
      break;
    case kCmdMonopoly:
      Monopoly(game, a[0]);
      break;
    case kCmdCoverUp:
      AppendPresetDie(game.presetDice, a[0]);
      AppendPresetDie(game.presetDice, a[1]);
      break;
    case kCmdPresetDice:
      // Each face is appended twice, for at most four seats and no more than playerCountCopy.
      for (int k = 0; k < game.playerCountCopy && k < 4; ++k) {
        AppendPresetDie(game.presetDice, a[k]);
        AppendPresetDie(game.presetDice, a[k]);
      }
      break;
    case kCmdEnergyGift:
      EnergyGift(game, a[0]);
      break;
    case kCmdMiracle:
      Miracle(game, a[0]);
      break;
    case kCmdVictoryPoint:
      ++game.players[seat].victoryPoints;
      break;
    case kCmdFortune:
      game.fortuneResult = a[0];
      break;
    default:
      // Codes that only step the phase are left to the caller and are not counted as refused.
      return CommandResult::kNotABoardCommand;
  }
  if (!done) {
    ++game.refusedCommands;
    return CommandResult::kRefused;
  }
  return CommandResult::kApplied;
}
