/*
 * Checks seat commands, which carry one seat's decisions in a record: writing one into a record's
 * bytes and reading it back, refusing arguments outside their domain, and applying commands with
 * or without force. An unforced apply runs the placement legality tests, so the matching Find call
 * must mark candidates first; a forced apply skips them, which lets a replay on a second game
 * reach the same state. Each refusal is counted in refusedCommands and leaves energy unchanged.
 */
#include "application/rules/seat_commands.h"

#include <gtest/gtest.h>

#include "application/rules/placement.h"
#include "tests/support/game_fixture.h"

namespace {

TEST(SeatCommandsTest, RecordBytesAndPositions) {
  std::array<uint8_t, kRecordSize> record{};
  // The pairs sit at and around the 255 byte boundary and beyond a single byte, where splitting a
  // coordinate can go wrong.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {254, 255}, {255, 254}, {1034, 610}}) {
    SeatCommand command = SeatCommand::AtPosition(kCmdPowerSpot, x, y);
    command.extra = 3;
    // The same record is reused, so each write must overwrite the previous command's bytes.
    WriteSeatCommand(record.data(), command);
    const SeatCommand back = ReadSeatCommand(record.data());
    EXPECT_EQ(back.code, kCmdPowerSpot);
    EXPECT_EQ(back.X(), x);
    EXPECT_EQ(back.Y(), y);
    EXPECT_EQ(back.extra, 3);
    EXPECT_TRUE(SeatCommandInDomain(back));
  }
  EXPECT_EQ(record[16], 4);  // 1034 = 4 x 255 + 14
  EXPECT_EQ(record[17], 14);
  ClearSeatCommand(record.data());
  EXPECT_EQ(ReadSeatCommand(record.data()).code, kCmdNone);
}

TEST(SeatCommandsTest, OutOfDomainArgumentsAreRefusedAndCounted) {
  const std::vector<SeatCommand> bad = {
      SeatCommand::Make(kCmdPowerSpot, {5, 0, 0, 0}),          // x beyond the screen
      SeatCommand::Make(kCmdBypass, {0, 255, 0, 0}),           // a low byte of 255
      SeatCommand::Make(kCmdDiscardUnit, {6}),                 // no such item
      SeatCommand::Make(kCmdTheft, {5, 0}),                    // no such seat
      SeatCommand::Make(kCmdTheft, {1, 9}),                    // no such element
      SeatCommand::Make(kCmdMonopoly, {5}),                    //
      SeatCommand::Make(kCmdPlentyPick, {200}),                //
      SeatCommand::Make(kCmdCoverUp, {0, 3}),                  // no face 0
      SeatCommand::Make(kCmdMiracle, {7}),                     // no face 7
      SeatCommand::Make(kCmdPresetDice, {1, 2, 9, 1}),         //
      SeatCommand::Make(kCmdFortune, {4}),                     //
      SeatCommand::Make(kCmdExchangeDone, {0, 9, 2}),          // amount beyond any rate
      SeatCommand::Make(kCmdExchangeDone, {1, 4, 1}),          // an element for itself
      SeatCommand::Make(kCmdCardUsed, {19}),                   //
      SeatCommand::Make(kCmdSkillUsed, {5, 2}),                // not that character's skill
      SeatCommand::Make(kCmdTradeDone, {4}),                   //
      SeatCommand::Make(kCmdTradeButton, {37}),                //
      SeatCommand::Make(kCmdDice, {7, 1}),                     //
  };
  // A panel element of 5 is out of domain, so this position command joins the refused list.
  SeatCommand element = SeatCommand::AtPosition(kCmdPanelElement, 500, 300);
  element.extra = 5;
  std::vector<SeatCommand> all = bad;
  all.push_back(element);
  GameState game = StandardGameForTest();
  // Seat 1 is given energy so that a refused theft or monopoly which slipped through would show as
  // a change below.
  game.players[1].energy = {9, 9, 9, 9, 9};
  const GameState before = game;
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_FALSE(SeatCommandInDomain(all[k])) << k;
    // Forced applying still refuses: the domain check holds even when legality tests are skipped.
    EXPECT_EQ(ApplySeatCommand(game, 0, all[k], true), CommandResult::kRefused) << k;
  }
  // One count per refused command in the list; the two refusals below are not part of this check.
  EXPECT_EQ(game.refusedCommands, static_cast<int>(all.size()));
  EXPECT_EQ(game.players[1].energy, before.players[1].energy);
  // A seat outside 0..3 is refused too.
  EXPECT_EQ(ApplySeatCommand(game, 4, SeatCommand::Make(kCmdCurse), true), CommandResult::kRefused);
  // Nothing to apply where the effect cannot be made: a replayed discard of
  // an energy the seat does not hold.
  EXPECT_EQ(ApplySeatCommand(game, 2, SeatCommand::Make(kCmdDiscardUnit, {0}), true), CommandResult::kRefused);
  EXPECT_EQ(game.players[2].energy[0], 0);
}

// A decision made on one game, with the legality tests, and replayed with
// force on another game gives the same state.
TEST(SeatCommandsTest, DecisionsReplayToTheSameState) {
  GameState deciding = StandardGameForTest(kProtagonistThief);
  GameState replaying = deciding;
  std::vector<std::pair<int, SeatCommand>> log;
  // An unforced apply must succeed; each accepted command is logged with its seat for the replay.
  auto decide = [&](int seat, const SeatCommand& command) {
    ASSERT_EQ(ApplySeatCommand(deciding, seat, command, false), CommandResult::kApplied) << command.code;
    log.push_back({seat, command});
  };
  const Board& b = deciding.board;
  // Each Find call before a decision marks the candidates the unforced apply checks.
  FindInitialPowerSpots(deciding);
  decide(0, SeatCommand::AtPosition(kCmdPowerSpot, b.corners[48].x, b.corners[48].y));
  FindBypasses(deciding, 0);
  const int edge = b.cornerEdges[48][0];
  decide(0, SeatCommand::AtPosition(kCmdBypass, b.edges[edge].x, b.edges[edge].y));
  FindHighPowerSpots(deciding, 0);
  decide(0, SeatCommand::AtPosition(kCmdHighPowerSpot, b.corners[48].x, b.corners[48].y));
  FindInitialPowerSpots(deciding);
  decide(1, SeatCommand::AtPosition(kCmdPowerSpot, b.corners[18].x, b.corners[18].y));
  FindProtagonistCells(deciding);
  decide(1, SeatCommand::AtPosition(kCmdProtagonist, b.cells[8].x, b.cells[8].y));
  FindElementPanels(deciding, kFire);
  SeatCommand element = SeatCommand::AtPosition(kCmdPanelElement, b.cells[9].x, b.cells[9].y);
  element.extra = kFire;
  decide(1, element);
  FindBreakablePorts(deciding, 2);
  decide(2, SeatCommand::AtPosition(kCmdPortBroken, b.corners[18].x, b.corners[18].y));
  FindBreakableBypasses(deciding, 2);
  decide(2, SeatCommand::AtPosition(kCmdBypassBroken, b.edges[edge].x, b.edges[edge].y));
  // Seat 3's energy is set on both games directly, since no command carries it.
  deciding.players[3].energy = {2, 0, 1, 0, 0};
  replaying.players[3].energy = {2, 0, 1, 0, 0};
  decide(1, SeatCommand::Make(kCmdTheft, {3, kFire}));
  decide(3, SeatCommand::Make(kCmdDiscardUnit, {kEarth}));
  // currentSeat is likewise set on both games before seat 2's card effects.
  deciding.currentSeat = replaying.currentSeat = 2;
  decide(2, SeatCommand::Make(kCmdMonopoly, {kEarth}));
  decide(2, SeatCommand::Make(kCmdCurse));
  decide(2, SeatCommand::Make(kCmdMiracle, {5}));
  decide(2, SeatCommand::Make(kCmdVictoryPoint));
  decide(2, SeatCommand::Make(kCmdExchangeDone, {kCurseItem + 1}));  // nothing exchanged

  for (const auto& [seat, command] : log) {
    // Each command passes through a record's bytes, so the replay also exercises the write and
    // read.
    std::array<uint8_t, kRecordSize> record{};
    WriteSeatCommand(record.data(), command);
    EXPECT_EQ(ApplySeatCommand(replaying, seat, ReadSeatCommand(record.data()), true), CommandResult::kApplied)
        << command.code;
  }
  // Compares owners, levels, ports, cell kinds and the seats' totals rather than the whole state.
  for (int c = 0; c < kCornerCount; ++c) {
    EXPECT_EQ(replaying.board.corners[c].owner, deciding.board.corners[c].owner) << c;
    EXPECT_EQ(replaying.board.corners[c].level, deciding.board.corners[c].level) << c;
    EXPECT_EQ(replaying.board.corners[c].portKind, deciding.board.corners[c].portKind) << c;
  }
  for (int e = 0; e < kEdgeCount; ++e) EXPECT_EQ(replaying.board.edges[e].owner, deciding.board.edges[e].owner);
  for (int i = 0; i < kCellCount; ++i) {
    EXPECT_EQ(replaying.board.cells[i].kind, deciding.board.cells[i].kind);
    EXPECT_EQ(replaying.board.cells[i].protagonist, deciding.board.cells[i].protagonist);
    EXPECT_EQ(replaying.board.cells[i].slots[0].owner, deciding.board.cells[i].slots[0].owner);
  }
  for (int s = 0; s < kSeatCount; ++s) {
    EXPECT_EQ(replaying.players[s].energy, deciding.players[s].energy) << s;
    EXPECT_EQ(replaying.players[s].curseEnergy, deciding.players[s].curseEnergy) << s;
    EXPECT_EQ(replaying.players[s].lostTotal, deciding.players[s].lostTotal) << s;
    EXPECT_EQ(replaying.players[s].victoryPoints, deciding.players[s].victoryPoints) << s;
    EXPECT_EQ(replaying.players[s].bypassLength, deciding.players[s].bypassLength) << s;
  }
  EXPECT_EQ(replaying.presetDice, deciding.presetDice);
  // The replay needed no refusal.
  EXPECT_EQ(replaying.refusedCommands, 0);
  // These checks show the decisions took effect, so the equal states are not two untouched games.
  EXPECT_EQ(deciding.board.cells[8].protagonist, kProtagonistThief);
  EXPECT_EQ(deciding.board.corners[18].portKind, kPortNone);
}

TEST(SeatCommandsTest, WithoutForceTheLegalityTestsHold) {
  GameState game = StandardGameForTest();
  const BoardCorner& c = game.board.corners[48];
  // No candidate search ran, so the unforced placement is refused; forced, the same command
  // applies.
  EXPECT_EQ(ApplySeatCommand(game, 0, SeatCommand::AtPosition(kCmdPowerSpot, c.x, c.y), false),
            CommandResult::kRefused);
  EXPECT_EQ(ApplySeatCommand(game, 0, SeatCommand::AtPosition(kCmdPowerSpot, c.x, c.y), true),
            CommandResult::kApplied);
  // End turn is not a board command, so ApplySeatCommand reports kNotABoardCommand even with
  // force.
  EXPECT_EQ(ApplySeatCommand(game, 0, SeatCommand::Make(kCmdEndTurn), true), CommandResult::kNotABoardCommand);
}

}  // namespace
