#include "application/rules/game_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "application/rules/placement.h"
#include "runtime/runtime.h"
#include "tests/driver/cpu_game.h"
#include "tests/support/game_fixture.h"

namespace {

TEST(GameSessionTest, FourCpuSeatsReachTheResultFromSeveralSeeds) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<std::string> lines;
    const CpuGameResult result = RunCpuGame({seed, 400000}, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(result.reachedResult) << seed << ": " << lines.back();
    EXPECT_TRUE(IsSeat(result.winner)) << seed;
    EXPECT_GT(result.turns, 8) << seed;
    // Every placement and decision of the CPU passed the legality tests.
    EXPECT_EQ(result.cpuRefusals, 0) << seed;
    EXPECT_EQ(result.refusedCommands, 0) << seed;
  }
}

TEST(GameSessionTest, OneSeedPlaysTheSameGame) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  RunCpuGame({5, 400000}, [&](const std::string& l) { first.push_back(l); });
  RunCpuGame({5, 400000}, [&](const std::string& l) { second.push_back(l); });
  EXPECT_EQ(first, second);
  std::vector<std::string> other;
  RunCpuGame({6, 400000}, [&](const std::string& l) { other.push_back(l); });
  EXPECT_NE(first.back(), other.back());
}

}  // namespace

namespace {

// What the frame loop's record exchange does for one machine: stamps the
// records of the seats it plays and hands them to the other machine.
void ExchangeRecords(const GameSession& from, const int* fromStates, PlayerRecord* fromRecords,
                     PlayerRecord* toRecords) {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (!IsLocalSeat(fromStates[seat])) continue;
    PlayerRecord& record = fromRecords[seat];
    record.seat = static_cast<uint8_t>(seat);
    record.sceneId = 4;
    record.syncStep = static_cast<uint8_t>(from.game.phase);
    record.kind = kRecordKind;
    toRecords[seat] = record;
  }
}

// Two machines of one network game: each plays two CPU seats and follows
// the other two through their records. Both must end in the same state.
TEST(GameSessionTest, TwoMachinesInLockstepReachTheSameState) {
  for (uint32_t seed : {1u, 4u}) {
    SeedRandom(seed);
    const GameRulesSetup setup = DefaultCpuGameSetup();
    int statesA[kSeatCount] = {kSeatLocalCpu, kSeatLocalCpu, kSeatRemoteCpu, kSeatRemoteCpu};
    int statesB[kSeatCount] = {kSeatRemoteCpu, kSeatRemoteCpu, kSeatLocalCpu, kSeatLocalCpu};
    PlayerRecord recordsA[kSeatCount] = {};
    PlayerRecord recordsB[kSeatCount] = {};
    GameSession a;
    GameSession b;
    a.Start(setup, 0, statesA, recordsA);
    b.Start(setup, 2, statesB, recordsB);
    long frame = 0;
    for (; frame < 600000; ++frame) {
      GetRandom(0);
      a.Update(nullptr);
      b.Update(nullptr);
      ExchangeRecords(a, statesA, recordsA, recordsB);
      ExchangeRecords(b, statesB, recordsB, recordsA);
      if (a.game.phase >= kPhaseResultWinner && b.game.phase >= kPhaseResultWinner) break;
    }
    ASSERT_GE(a.game.phase, kPhaseResultWinner) << seed << " frame " << frame << " phase " << a.game.phase;
    ASSERT_GE(b.game.phase, kPhaseResultWinner) << seed << " phase " << b.game.phase;
    EXPECT_EQ(a.game.winner, b.game.winner) << seed;
    EXPECT_EQ(HashGameState(a.game), HashGameState(b.game)) << seed;
    EXPECT_EQ(a.game.refusedCommands, 0) << seed;
    EXPECT_EQ(b.game.refusedCommands, 0) << seed;
  }
}

// A machine that follows another machine's samurai finds the seats that
// must discard itself, also when the deciding machine's record is already
// at the first discard (it shows the search for one frame only): following
// the record there would wait for a discard of seat 0, the card's user, and
// both machines would stall.
TEST(GameSessionTest, AFollowerOfTheSamuraiFindsTheDiscardersItself) {
  SeedRandom(1);
  int states[kSeatCount] = {kSeatRemoteHuman, kSeatRemoteCpu, kSeatLocalCpu, kSeatLocalCpu};
  PlayerRecord records[kSeatCount] = {};
  GameSession session;
  session.Start(DefaultCpuGameSetup(), 2, states, records);
  GameState& game = session.game;
  game.currentSeat = 0;
  game.cardInUse = kCardSamurai;
  game.phase = kPhaseCardEffect;
  game.players[1].energy = {1, 1, 0, 0, 0};  // keeps its 2
  game.players[2].energy = {2, 2, 2, 0, 0};  // discards down to 3
  game.players[3].energy = {1, 1, 1, 1, 1};
  auto show = [&](int phase) {
    for (int seat : {0, 1}) {
      records[seat].sceneId = kSceneGame;
      records[seat].syncStep = static_cast<uint8_t>(phase);
    }
  };
  show(kPhaseCardEffect);
  session.Update(nullptr);
  ASSERT_EQ(game.phase, kPhaseCardEffect);
  show(kPhaseSamuraiDiscard);
  session.Update(nullptr);
  EXPECT_EQ(game.phase, kPhaseSamurai);
  session.Update(nullptr);
  EXPECT_EQ(game.phase, kPhaseSamuraiDiscard);
  EXPECT_EQ(game.targetPlayer, 2);
}

}  // namespace

#include "tests/application/rules/scripted_human.h"

namespace {

struct HumanGame {
  int states[kSeatCount] = {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu};
  PlayerRecord records[kSeatCount] = {};
  GameSession session;
  long frames = 0;
  // Changes to the default set-up, the human's way with its skill, and a
  // look at the game after every frame.
  std::function<void(GameRulesSetup&)> shape;
  bool skillBeforeRoll = false;
  std::function<void(GameSession&)> watch;

  void Play(uint32_t seed, int protagonistKind, long limit) {
    SeedRandom(seed);
    GameRulesSetup setup = DefaultCpuGameSetup();
    setup.board.protagonistKind = protagonistKind;
    if (shape) shape(setup);
    session.Start(setup, 0, states, records);
    ScriptedHuman human(session);
    human.skillBeforeRoll = skillBeforeRoll;
    for (frames = 0; frames < limit && session.game.phase < kPhaseResultWinner; ++frames) {
      GetRandom(0);
      session.Update(&human);
      session.game.sounds.clear();
      if (watch) watch(session);
    }
    asked = human.asked;
  }
  std::map<std::string, int> asked;
};

// One human on this machine and three CPU seats: the human's every path
// (placing, rolling, buying, exchanging, cards, skills, discards, theft)
// is taken, and the game finishes. The last game is one in which the human
// gets spell cards to play (few games deal the human one).
TEST(GameSessionTest, OneHumanAndThreeCpusFinishAGame) {
  struct Game {
    int kind;
    uint32_t seed;
  };
  int cards = 0;
  for (const Game& g : {Game{kProtagonistDouble, 21}, Game{kProtagonistThief, 21}, Game{kProtagonistFortune, 21},
                        Game{kProtagonistFortune, 54}}) {
    const int kind = g.kind;
    HumanGame game;
    game.Play(g.seed, kind, 600000);
    EXPECT_GE(game.session.game.phase, kPhaseResultWinner) << kind << " frames " << game.frames;
    EXPECT_EQ(game.session.game.refusedCommands, 0);
    EXPECT_GT(game.asked["click"], 0);
    EXPECT_GT(game.asked["buy"], 0);
    cards += game.asked["card"];
    EXPECT_GT(game.asked["skill"], 0) << kind;
    // The result screens wait for the room owner's click.
    const int phase = game.session.game.phase;
    ScriptedHuman human(game.session);
    for (int frame = 0; frame < 5; ++frame) game.session.Update(&human);
    EXPECT_GT(game.session.game.phase, phase);
  }
  EXPECT_GT(cards, 0);
}

// The setting scene leaves the deck empty when every card count is 0: the
// spell card is never offered for sale, nobody ever holds one, and the game
// plays to its end. The human is given what a card costs whenever it opens
// the buy dialog, so that with the default deck it buys cards.
TEST(GameSessionTest, AGameWithAnEmptyDeckPlaysToItsEnd) {
  for (bool empty : {false, true}) {
    HumanGame game;
    game.shape = [&](GameRulesSetup& setup) {
      if (empty) setup.deck.clear();
    };
    int cardsHeld = 0;
    game.watch = [&](GameSession& s) {
      PlayerStatus& human = s.game.players[0];
      if (s.game.phase == kPhaseBuy && s.game.currentSeat == 0) {
        for (int e : {kFire, kMetal, kWater}) human.energy[e] = std::max(human.energy[e], 1);
      }
      for (const PlayerStatus& p : s.game.players) cardsHeld = std::max(cardsHeld, p.CardCount());
    };
    game.Play(21, kProtagonistDouble, 600000);
    EXPECT_GE(game.session.game.phase, kPhaseResultWinner) << empty << " frames " << game.frames;
    EXPECT_EQ(game.session.game.refusedCommands, 0) << empty;
    EXPECT_GT(game.asked["buy"], 0) << empty;
    if (empty) {
      EXPECT_TRUE(game.session.game.deck.empty());
      EXPECT_EQ(game.asked["card offered"], 0);
      EXPECT_EQ(game.asked["card"], 0);
      EXPECT_EQ(cardsHeld, 0);
    } else {
      EXPECT_GT(game.asked["card offered"], 0);
      EXPECT_GT(cardsHeld, 0);
    }
  }
}

// A full gauge can be used before the roll: the cover-up skill (character
// 5) sets the user's own coming roll, which its dice then show (the human
// chooses 3 and 5).
TEST(GameSessionTest, ASkillUsedBeforeTheRollSetsTheComingRoll) {
  HumanGame game;
  game.shape = [](GameRulesSetup& setup) { setup.characters = {5, 2, 3, 4}; };
  game.skillBeforeRoll = true;
  bool coveredUp = false;
  int rollsChecked = 0;
  game.watch = [&](const GameSession& s) {
    const GameState& g = s.game;
    if (g.phase == kPhaseSkillCutIn && g.currentSeat == 0) {
      EXPECT_EQ(g.actionMode, 1);
      coveredUp = true;
    }
    if (coveredUp && g.phase == kPhaseSumShown) {
      coveredUp = false;
      ++rollsChecked;
      EXPECT_EQ(g.currentSeat, 0);
      EXPECT_EQ(s.diceManager.dice[0].face, 3);
      EXPECT_EQ(s.diceManager.dice[1].face, 5);
    }
  };
  game.Play(21, kProtagonistDouble, 600000);
  EXPECT_GE(game.session.game.phase, kPhaseResultWinner) << "frames " << game.frames;
  EXPECT_EQ(game.session.game.refusedCommands, 0);
  EXPECT_GT(game.asked["skill before roll"], 0);
  EXPECT_EQ(game.asked["skill"], 0);
  EXPECT_GT(rollsChecked, 0);
}

// A session of one human on this machine (seat 0) and three CPU seats, or
// as the states say, stopped where a test puts its phase.
struct PreparedSession {
  int states[kSeatCount] = {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu};
  PlayerRecord records[kSeatCount] = {};
  GameSession session;
  GameState& game = session.game;

  explicit PreparedSession(int mySeat = 0, std::array<int, kSeatCount> seats = {kSeatLocalHuman, kSeatLocalCpu,
                                                                                 kSeatLocalCpu, kSeatLocalCpu}) {
    for (int s = 0; s < kSeatCount; ++s) states[s] = seats[s];
    SeedRandom(1);
    session.Start(DefaultCpuGameSetup(), mySeat, states, records);
    game.currentSeat = 0;
  }
  // The record of a seat played elsewhere, as it comes in.
  void Show(int seat, int phase, int command = kCmdNone) {
    records[seat].sceneId = kSceneGame;
    records[seat].syncStep = static_cast<uint8_t>(phase);
    records[seat].command = static_cast<uint8_t>(command);
  }
};

// The step after each unit of a card that counts its units: the user's
// machine writes the step's command into its record, which a machine that
// follows the card waits for, and goes on to the next unit or back to the
// action choice; a machine following the user writes nothing into the
// user's record.
TEST(GameSessionTest, CountedCardStepsWriteTheirCommands) {
  struct Case {
    int phase;
    int left;
    int next;
    int command;
  };
  const Case cases[] = {
      {kPhasePlentyStep, 2, kPhasePlenty, kCmdPlentyStep},
      {kPhasePlentyStep, 1, kPhaseBackToAction, kCmdNone},
      {kPhaseRoadBuildingStep, 2, kPhaseRoadBuilding, kCmdRoadBuildingStep},
      {kPhaseRoadBuildingStep, 1, kPhaseBackToAction, kCmdRoadBuildingStep},
      {kPhaseCoverUpStep, 1, kPhaseBackToAction, kCmdCoverUpStep},
      {kPhaseChangeEnergyStep, 3, kPhaseChangeEnergy, kCmdChangeEnergyStep},
      {kPhaseChangeEnergyStep, 1, kPhaseBackToAction, kCmdNone},
  };
  for (const Case& c : cases) {
    PreparedSession user;
    user.game.phase = c.phase;
    user.game.targetPlayer = c.left;
    user.records[0].command = kCmdPlentyPick;  // the unit before
    user.session.Update(nullptr);
    EXPECT_EQ(user.game.phase, c.next) << c.phase << " left " << c.left;
    EXPECT_EQ(user.game.targetPlayer, c.left - 1) << c.phase << " left " << c.left;
    EXPECT_EQ(user.records[0].command, c.command) << c.phase << " left " << c.left;

    PreparedSession follower(1, {kSeatRemoteHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
    follower.game.phase = c.phase;
    follower.game.targetPlayer = c.left;
    follower.Show(0, c.phase, kCmdPlentyPick);
    for (int frame = 0; frame < 10 && follower.game.phase == c.phase; ++frame) follower.session.Update(nullptr);
    EXPECT_EQ(follower.game.phase, c.next) << c.phase << " left " << c.left;
    EXPECT_EQ(follower.records[0].command, kCmdPlentyPick) << c.phase << " left " << c.left;
  }
}

// A knight's move ends at the action choice, and the card with it: the
// move after a later 7 makes no theft with the first protagonist kind,
// where the knight's own move does.
TEST(GameSessionTest, AKnightOfEarlierInTheGameTurnsNoLaterSevenIntoATheft) {
  PreparedSession s;
  ASSERT_EQ(s.game.protagonistKind, kProtagonistDouble);
  // A victim at the protagonist's cell: seat 1 with a power spot there.
  s.game.players[1].energy = {1, 1, 1, 1, 1};
  for (int c = 0; c < kCornerCount && TheftVictims(s.game).empty(); ++c) {
    if (s.game.board.corners[c].active) PutPowerSpot(s.game, 1, c);
  }
  ASSERT_FALSE(TheftVictims(s.game).empty());

  s.game.cardInUse = kCardKnight;
  s.game.phase = kPhaseMoveDone;
  s.session.Update(nullptr);
  EXPECT_EQ(s.game.phase, kPhaseChooseVictim);
  s.game.phase = kPhaseBackToAction;
  s.session.Update(nullptr);
  EXPECT_EQ(s.game.phase, kPhaseAction);
  EXPECT_EQ(s.game.cardInUse, kCardNone);
  // The move after the 7.
  s.game.phase = kPhaseMoveDone;
  s.session.Update(nullptr);
  EXPECT_EQ(s.game.phase, kPhaseBackToAction);
}

// A machine follows the record of the seat whose turn it is only to a step
// the game can reach from where it stands: a damaged record (the result
// screens in the middle of a card, a phase without a step, one that does
// not exist, the set-up) is counted once and never followed; a late one,
// of the step before, is neither followed nor counted; the card's own
// phase is followed.
TEST(GameSessionTest, AFollowerTakesOnlyStepsTheGameCanReach) {
  PreparedSession s(1, {kSeatRemoteHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
  s.game.cardInUse = kCardVictory;
  s.game.phase = kPhaseCardEffect;
  s.Show(0, kPhaseCardEffect);
  s.session.Update(nullptr);
  ASSERT_EQ(s.game.phase, kPhaseCardEffect);
  struct Case {
    int shown;
    bool damaged;
  };
  int refused = 0;
  for (const Case& c : {Case{kPhaseResultFade, true}, Case{kPhaseResultWinner, true}, Case{41, true},
                        Case{200, true}, Case{kPhaseSetupPowerSpot, true}, Case{kPhaseCardCutIn, false}}) {
    s.Show(0, c.shown);
    for (int frame = 0; frame < 3; ++frame) s.session.Update(nullptr);
    EXPECT_EQ(s.game.phase, kPhaseCardEffect) << c.shown;
    if (c.damaged) ++refused;
    EXPECT_EQ(s.game.refusedCommands, refused) << c.shown;
  }
  s.Show(0, kPhaseVictoryCard);
  s.session.Update(nullptr);
  EXPECT_EQ(s.game.phase, kPhaseVictoryCard);
  EXPECT_EQ(s.game.refusedCommands, refused);
}

}  // namespace
