// The game setting scene through the driver: single play on both pages with
// the deck building into the game; a follower's machine applying the
// master's commands and refusing values outside their domains; the master
// held at its barriers by a remote seat and carrying a shuffled board in
// chunks; the way out after the communication error. Screenshots of both
// pages and the loading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "application/rules/game_setup.h"
#include "application/scenes/scene_game.h"
#include "application/scenes/scene_setting.h"
#include "application/rules/setting_board.h"
#include "application/netplay/player_record.h"
#include "tests/driver/game_test.h"

namespace {

using S = CScene_Setting;

class SettingSceneTest : public GameTest {
 protected:
  void TearDown() override {
    ResetNetworkGlobals();
    ResetGameSetupToStandard();
  }

  // The seats as the character select leaves them, then the scene, faded in.
  S* Open(int mySeat, std::array<int, kSeatCount> states) {
    ResetNetworkGlobals();
    ResetGameSetupToStandard();
    MySeat = mySeat;
    for (int s = 0; s < kSeatCount; ++s) {
      SeatState[s] = states[s];
      GameSetup.seatCharacters[s] = s + 1;
    }
    driver_.Switch(kSceneSetting);
    auto* scene = dynamic_cast<S*>(driver_.scene());
    if (scene == nullptr) {
      ADD_FAILURE() << "no setting scene";
      return nullptr;
    }
    driver_.Step(18);
    EXPECT_EQ(scene->fadeLevel, kFadeLevelFull);
    EXPECT_EQ(scene->state, S::kRules);
    return scene;
  }

  // The click shows in the frame run; the button is let go after it.
  void Click(const CObject& o) { driver_.ClickAndRelease(o.x, o.y); }
  // A click on the main page and the frames until the next can be taken: the
  // barrier frame, then one with the button up.
  void ClickAndSettle(const CObject& o) {
    Click(o);
    driver_.Step(2);
  }

  // The master's record as a follower reads it.
  static void Master(int step, int command, std::vector<int> args = {}) {
    PlayerRecord& m = SeatRecords[0];
    m.sceneId = kSceneSetting;
    m.syncStep = static_cast<uint8_t>(step);
    m.command = static_cast<uint8_t>(command);
    uint8_t* bytes[5] = {&m.args[0], &m.args[1], &m.args[2], &m.args[3], &m.arg5};
    for (int k = 0; k < 5; ++k) *bytes[k] = static_cast<uint8_t>(k < static_cast<int>(args.size()) ? args[k] : 0);
  }

  static std::map<int, int> DeckCounts() {
    std::map<int, int> counts;
    for (int kind : SpellCardDeck) ++counts[kind];
    return counts;
  }
};

int FirstCellOfKind(const S& scene, int kind) {
  for (int i = 0; i < kBoardCells; ++i) {
    if (scene.cellData[i].kind == kind) return i;
  }
  return -1;
}

TEST_F(SettingSceneTest, SinglePlaySetsTheRulesTheBoardAndTheCardsAndBuildsTheDeckIntoTheGame) {
  S* scene = Open(0, {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->IsMaster());
  EXPECT_EQ(scene->nextScene, kSceneCharacterSelect);
  EXPECT_TRUE(SpellCardDeck.empty());
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_rules.png")));

  // A switch toggles and draws a new first seat; the barrier passes at once.
  GameSetup.firstSeat = 9;
  Click(scene->ruleButtons[kRuleUseSkills]);
  EXPECT_EQ(GameSetup.ruleSwitches[kRuleUseSkills], 0);
  EXPECT_EQ(scene->state, S::kRulesDecided);
  EXPECT_EQ(SeatRecords[0].command, S::kCommandRules);
  EXPECT_EQ(SeatRecords[0].args[0], kRuleUseSkills);
  EXPECT_GE(GameSetup.firstSeat, 0);
  EXPECT_LT(GameSetup.firstSeat, kSeatCount);
  EXPECT_EQ(SeatRecords[0].args[1], GameSetup.firstSeat);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kRules);
  EXPECT_EQ(std::u16string(scene->ruleButtons[kRuleUseSkills].label), u"ＯＦＦ");

  Click(scene->ruleButtons[S::kRuleNext]);
  driver_.Step(1);
  ASSERT_EQ(scene->state, S::kMain);
  driver_.Step(1);
  EXPECT_EQ(scene->nextScene, kSceneGame);

  // A cell's element steps; the start panel stays as it is.
  const int cell = FirstCellOfKind(*scene, kEarth);
  ASSERT_GE(cell, 0);
  Click(scene->cells[cell]);
  EXPECT_EQ(scene->state, S::kMainChanged);
  EXPECT_EQ(GameSetup.boardKinds[cell], kWood);
  EXPECT_EQ(SeatRecords[0].command, S::kCommandCellStep);
  EXPECT_EQ(SeatRecords[0].args[0], cell);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kMain);
  const int start = FirstCellOfKind(*scene, kPanelCentre);
  Click(scene->cells[start]);
  EXPECT_EQ(SeatRecords[0].command, S::kCommandCellStep);
  EXPECT_EQ(GameSetup.boardKinds[start], kPanelCentre);
  driver_.Step(1);

  // Counts step within their limits; the empty card's buttons are off.
  ClickAndSettle(scene->countButtons[S::kCountMinusFirst + 0]);
  ClickAndSettle(scene->countButtons[4]);
  ClickAndSettle(scene->countButtons[5]);
  EXPECT_EQ(scene->cardSlots[0].count, 13);
  EXPECT_EQ(scene->cardSlots[4].count, 6);
  EXPECT_EQ(scene->cardSlots[5].count, 0);
  EXPECT_FALSE(scene->countButtons[5].enabled);

  // The protagonist arrows wrap 1..3.
  ClickAndSettle(scene->protagonistArrows[1]);
  EXPECT_EQ(GameSetup.protagonistKind, 2);
  for (int k = 0; k < 2; ++k) ClickAndSettle(scene->protagonistArrows[0]);
  EXPECT_EQ(GameSetup.protagonistKind, 3);

  // A shuffle in single play changes the board in place.
  Click(scene->panelShuffleButton);
  EXPECT_EQ(scene->state, S::kMain);
  const int newStart = FirstCellOfKind(*scene, kPanelCentre);
  ASSERT_GE(newStart, 0);
  EXPECT_EQ(GameSetup.boardChips[newStart], kChipStart);
  for (int i = 0; i < kBoardCells; ++i) {
    EXPECT_EQ(scene->cellData[i].kind, GameSetup.boardKinds[i]) << i;
    EXPECT_EQ(GameSetup.boardKinds[i] == kPanelNone, kStandardBoardKinds[i] == kPanelNone) << i;
  }
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_main.png")));

  // An empty slot takes a kind from the card choice, then cards.
  Click(scene->cardSlots[5]);
  EXPECT_EQ(scene->state, S::kCardChoice);
  driver_.MoveMouse(880, 150);
  driver_.Step(2);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_card_choice.png")));
  driver_.ClickAndRelease(880, 150);  // kind 6
  EXPECT_EQ(scene->state, S::kMainChanged);
  EXPECT_EQ(scene->cardSlots[5].cardKind, kCardMiracle);
  EXPECT_EQ(SeatRecords[0].command, S::kCommandCardKind);
  driver_.Step(2);
  for (int k = 0; k < 2; ++k) ClickAndSettle(scene->countButtons[5]);
  EXPECT_EQ(scene->cardSlots[5].count, 2);

  // Back to the rules page and on again keeps the page as it was.
  Click(scene->countButtons[S::kMainBack]);
  EXPECT_EQ(scene->state, S::kRules);
  driver_.Step(1);
  Click(scene->ruleButtons[S::kRuleNext]);
  driver_.Step(1);
  ASSERT_EQ(scene->state, S::kMain);
  EXPECT_EQ(scene->cardSlots[5].count, 2);

  Click(scene->countButtons[S::kGameStart]);
  EXPECT_EQ(scene->state, S::kLeavingMain);
  ASSERT_GT(driver_.StepUntil([&] { return scene->state == S::kDeckDraw; }, 40), 0);
  EXPECT_EQ(scene->cardTotal, 27);
  EXPECT_TRUE(SpellCardDeck.empty());
  driver_.Step(20);
  ASSERT_EQ(scene->state == S::kDeckDraw || scene->state == S::kDeckBarrier, true);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_loading.png")));
  ASSERT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 200), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneGame);
  EXPECT_EQ(DeckCounts(), (std::map<int, int>{{1, 13}, {2, 2}, {3, 2}, {4, 2}, {5, 6}, {6, 2}}));
  EXPECT_EQ(GameSetup.specialCardKind, kCardKnight);
  EXPECT_EQ(GameSetup.protagonistKind, 3);
  EXPECT_EQ(GameSetup.ruleSwitches[kRuleUseSkills], 0);
}

TEST_F(SettingSceneTest, GameStartWithTheDefaultsDealsTwentyFiveCardsAndTheRulesBackLeadsToTheCharacterSelect) {
  S* scene = Open(0, {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
  ASSERT_NE(scene, nullptr);
  Click(scene->ruleButtons[S::kRuleNext]);
  driver_.Step(1);
  Click(scene->countButtons[S::kGameStart]);
  // About half of the draws find no card: the master stays in the draw,
  // with no card and no command, and draws again in the next frame.
  int missed = 0;
  for (int frame = 0; frame < 400 && driver_.scene() == scene; ++frame) {
    const int before = scene->state;
    const size_t cards = SpellCardDeck.size();
    driver_.Step(1);
    if (driver_.scene() != scene) break;
    if (before == S::kDeckDraw && scene->state == S::kDeckDraw) {
      ++missed;
      EXPECT_EQ(SpellCardDeck.size(), cards);
      EXPECT_NE(SeatRecords[0].command, S::kCommandDeckCard);
    }
  }
  ASSERT_NE(driver_.scene(), scene);
  EXPECT_GT(missed, 0);
  EXPECT_EQ(DeckCounts(), (std::map<int, int>{{1, 14}, {2, 2}, {3, 2}, {4, 2}, {5, 5}}));

  scene = Open(0, {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(SpellCardDeck.empty());
  Click(scene->ruleButtons[S::kRuleBack]);
  EXPECT_EQ(scene->state, S::kRulesDecided);
  ASSERT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 40), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneCharacterSelect);
}

// Every card count at 0: the deck builder completes at once, the deck stays
// empty, and the game starts with it empty: nothing stands in for it.
TEST_F(SettingSceneTest, CardCountsAtZeroStartAGameWithoutSpellCards) {
  S* scene = Open(0, {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
  ASSERT_NE(scene, nullptr);
  Click(scene->ruleButtons[S::kRuleNext]);
  driver_.Step(1);
  ASSERT_EQ(scene->state, S::kMain);
  for (CSettingCardSlot& slot : scene->cardSlots) slot.count = 0;
  Click(scene->countButtons[S::kGameStart]);
  ASSERT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 200), 0);
  EXPECT_TRUE(SpellCardDeck.empty());
  auto* game = dynamic_cast<CScene_DiceTest*>(driver_.scene());
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->session.game.deck.empty());
}

// A network game broken in the setting: the exchange's communication error
// leaves the scene in state 0, where the back button shown under the error
// leads to the mode select.
TEST_F(SettingSceneTest, AfterTheCommunicationErrorTheBackButtonLeadsToTheModeSelect) {
  S* scene = Open(1, {kSeatRemoteHuman, kSeatLocalHuman, kSeatRemoteCpu, kSeatRemoteCpu});
  ASSERT_NE(scene, nullptr);
  scene->state = S::kCommunicationError;  // as the exchange leaves it
  driver_.Step(2);
  EXPECT_EQ(scene->state, S::kCommunicationError);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_communication_error.png")));
  Click(scene->ruleButtons[S::kRuleBack]);
  ASSERT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 40), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneModeSelect);
}

TEST_F(SettingSceneTest, AFollowerAppliesTheMastersCommandsAndRefusesValuesOutsideTheirDomains) {
  Master(S::kRules, S::kCommandIdle);
  S* scene = Open(1, {kSeatRemoteHuman, kSeatLocalHuman, kSeatRemoteCpu, kSeatRemoteCpu});
  ASSERT_NE(scene, nullptr);
  NetworkActive = 1;
  EXPECT_FALSE(scene->IsMaster());
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_rules_follower.png")));
  // A follower's own buttons do nothing.
  Click(scene->ruleButtons[S::kRuleNext]);
  Click(scene->ruleButtons[0]);
  EXPECT_EQ(scene->state, S::kRules);
  EXPECT_EQ(GameSetup.ruleSwitches[0], 1);

  // Rules: a switch and the first seat, taken once; a bad index toggles
  // nothing and a bad seat is refused.
  Master(S::kRulesDecided, S::kCommandRules, {0, 2});
  driver_.Step(2);
  EXPECT_EQ(scene->state, S::kRulesDecided);
  EXPECT_EQ(GameSetup.ruleSwitches[0], 0);
  EXPECT_EQ(GameSetup.firstSeat, 2);
  Master(S::kRules, S::kCommandIdle);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kRules);
  Master(S::kRulesDecided, S::kCommandRules, {9, 7});
  driver_.Step(1);
  EXPECT_EQ(GameSetup.firstSeat, 2);
  EXPECT_EQ(std::vector<uint8_t>(GameSetup.ruleSwitches, GameSetup.ruleSwitches + 4),
            (std::vector<uint8_t>{0, 1, 1, 1}));
  Master(S::kMain, S::kCommandIdle);
  driver_.Step(1);
  ASSERT_EQ(scene->state, S::kMain);
  // A step that is no state of this scene is not taken.
  Master(200, S::kCommandIdle);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kMain);

  const int earth = FirstCellOfKind(*scene, kEarth);
  struct Case {
    int command;
    std::vector<int> args;
  };
  const Case cases[] = {
      {S::kCommandCellStep, {earth}}, {S::kCommandCellStep, {kBoardCells}}, {S::kCommandCellStep, {255}},
      {S::kCommandProtagonist, {3}},  {S::kCommandProtagonist, {0}},        {S::kCommandProtagonist, {4}},
      {S::kCommandCountUp, {1}},      {S::kCommandCountUp, {10}},           {S::kCommandCountDown, {0}},
      {S::kCommandCountDown, {5}},    {S::kCommandCountDown, {200}},
  };
  for (const Case& c : cases) {
    Master(S::kMainChanged, c.command, c.args);
    driver_.Step(2);
    EXPECT_EQ(scene->state, S::kMainChanged) << c.command;
    Master(S::kMain, S::kCommandIdle);
    driver_.Step(1);
    EXPECT_EQ(scene->state, S::kMain) << c.command;
  }
  EXPECT_EQ(GameSetup.boardKinds[earth], kWood);
  EXPECT_EQ(GameSetup.protagonistKind, 3);
  EXPECT_EQ(scene->cardSlots[1].count, 3);
  EXPECT_EQ(scene->cardSlots[0].count, 13);
  EXPECT_EQ(scene->cardSlots[5].count, 0);

  // The card choice: the follower shows the dialog and takes a kind in its
  // domain only.
  for (int kind : {19, 255, 6}) {
    Master(S::kCardChoice, S::kCommandIdle);
    driver_.Step(1);
    EXPECT_EQ(scene->state, S::kCardChoice);
    Master(S::kMainChanged, S::kCommandCardKind, {5, kind});
    driver_.Step(1);
    Master(S::kMain, S::kCommandIdle);
    driver_.Step(1);
  }
  EXPECT_EQ(scene->cardSlots[5].cardKind, kCardMiracle);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_main_follower.png")));

  // A board in 20 chunks of five, taken when whole and in its domains.
  GameSetupData sent = GameSetup;
  SeedRandom(11);
  ShufflePanels(sent);
  ShuffleChips(sent);
  auto sendBoard = [&](const std::array<int, kBoardTransferValues>& values) {
    Master(S::kTransferSend, S::kCommandTransferBegin);
    driver_.Step(1);
    EXPECT_EQ(scene->state, S::kTransferSend);
    for (int at = 0; at < kBoardTransferValues; at += 5) {
      std::vector<int> chunk;
      for (int k = at; k < at + 5 && k < kBoardTransferValues; ++k) chunk.push_back(values[k]);
      Master(S::kTransferBarrier, S::kCommandTransferChunk, chunk);
      driver_.Step(1);
      EXPECT_EQ(scene->state, S::kTransferBarrier);
      // After the last chunk the master goes on to the end of the transfer.
      Master(at + 5 < kBoardTransferValues ? S::kTransferSend : S::kTransferEnd, S::kCommandIdle);
      driver_.Step(1);
    }
    driver_.Step(1);
    EXPECT_EQ(scene->state, S::kTransferEnd);
    Master(S::kMain, S::kCommandIdle);
    driver_.Step(1);
    EXPECT_EQ(scene->state, S::kMain);
  };
  auto bad = BoardTransferValues(sent);
  bad[3] = 6;  // no panel kind
  const GameSetupData before = GameSetup;
  sendBoard(bad);
  EXPECT_EQ(BoardTransferValues(GameSetup), BoardTransferValues(before));
  sendBoard(BoardTransferValues(sent));
  EXPECT_EQ(BoardTransferValues(GameSetup), BoardTransferValues(sent));
  for (int i = 0; i < kBoardCells; ++i) {
    EXPECT_EQ(scene->cellData[i].setupKind, sent.boardKinds[i]) << i;
    EXPECT_EQ(scene->cellData[i].chip, sent.boardChips[i]) << i;
  }

  // The deck: each card once, kinds outside 1..18 refused.
  Master(S::kLeavingMain, S::kCommandGameStart);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kLeavingMain);
  EXPECT_EQ(scene->fadeStep, kFadeStepOut);
  driver_.Step(20);
  Master(S::kDeckDraw, S::kCommandIdle);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kDeckDraw);
  EXPECT_EQ(scene->cardTotal, 25);
  for (int kind : {3, 0, 19, 18}) {
    Master(S::kDeckBarrier, S::kCommandDeckCard, {kind});
    driver_.Step(2);
    EXPECT_EQ(scene->state, S::kDeckBarrier);
    Master(S::kDeckDraw, S::kCommandIdle);
    driver_.Step(1);
  }
  EXPECT_EQ(SpellCardDeck, (std::vector<int>{3, 18}));
  Master(S::kDeckBarrier, S::kCommandDeckComplete);
  driver_.Step(1);
  Master(S::kLeaving, S::kCommandDeckComplete);
  driver_.Step(1);
  EXPECT_EQ(scene->state, S::kLeaving);
  const int64_t generation = driver_.sceneGeneration();
  driver_.Step(3);
  EXPECT_EQ(driver_.sceneGeneration(), generation);
  // The master has gone on to the game.
  SeatRecords[0].sceneId = kSceneGame;
  driver_.Step(1);
  EXPECT_EQ(driver_.sceneGeneration(), generation + 1);
  driver_.Switch(kSceneDebugMenu);
}

TEST_F(SettingSceneTest, TheMasterWaitsForARemoteSeatAndSendsAShuffledBoardInTwentyChunks) {
  SeatRecords[1].sceneId = kSceneSetting;
  S* scene = Open(0, {kSeatLocalHuman, kSeatRemoteHuman, kSeatLocalCpu, kSeatLocalCpu});
  ASSERT_NE(scene, nullptr);
  NetworkActive = 1;
  // A peer to send to: the records then carry this machine's step.
  PeerAddresses[1] = IPV4ADDRESS{{127, 0, 0, 1}};
  PlayerRecord& remote = SeatRecords[1];
  remote.sceneId = kSceneSetting;
  remote.syncStep = S::kRules;
  driver_.Step(1);

  Click(scene->ruleButtons[S::kRuleNext]);
  EXPECT_EQ(scene->state, S::kRulesDecided);
  driver_.Step(3);
  EXPECT_EQ(scene->state, S::kRulesDecided);
  remote.syncStep = S::kRulesDecided;
  driver_.Step(1);
  ASSERT_EQ(scene->state, S::kMain);
  driver_.Step(1);
  // Input waits while the remote seat lags behind.
  Click(scene->countButtons[1]);
  EXPECT_EQ(scene->cardSlots[1].count, 2);
  remote.syncStep = S::kMain;
  driver_.Step(1);

  Click(scene->chipShuffleButton);
  EXPECT_EQ(scene->state, S::kTransferSend);
  EXPECT_EQ(SeatRecords[0].command, S::kCommandTransferBegin);
  const auto board = BoardTransferValues(GameSetup);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("setting_transfer.png")));
  std::vector<int> received;
  int chunks = 0;
  bool taken = false;
  for (int frame = 0; frame < 200 && scene->state != S::kMain; ++frame) {
    remote.syncStep = SeatRecords[0].syncStep;
    driver_.Step(1);
    if (scene->state == S::kTransferSend) taken = false;
    if (scene->state != S::kTransferBarrier || taken) continue;
    const PlayerRecord& m = SeatRecords[0];
    EXPECT_EQ(m.command, S::kCommandTransferChunk);
    for (uint8_t v : {m.args[0], m.args[1], m.args[2], m.args[3], m.arg5}) received.push_back(v);
    ++chunks;
    taken = true;
  }
  EXPECT_EQ(scene->state, S::kMain);
  EXPECT_EQ(chunks, 20);
  ASSERT_GE(received.size(), static_cast<size_t>(kBoardTransferValues));
  received.resize(kBoardTransferValues);
  EXPECT_EQ(received, std::vector<int>(board.begin(), board.end()));
  EXPECT_TRUE(scene->transferList.empty());
}

}  // namespace
