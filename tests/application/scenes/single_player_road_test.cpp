// The whole single-player road by injected clicks, as a player goes: the
// title, the mode select, the character select, both pages of the setting,
// a game against three CPU players to its result screens, the character
// select again and back to the mode select.
#include <gtest/gtest.h>

#include "application/rules/game_setup.h"
#include "application/scenes/scene_character_select.h"
#include "application/scenes/scene_game.h"
#include "application/scenes/scene_mode_select.h"
#include "application/scenes/scene_setting.h"
#include "application/rules/spell_card_deck.h"
#include "application/netplay/player_record.h"
#include "tests/driver/game_clicks.h"
#include "tests/driver/game_test.h"

namespace {

class SinglePlayerRoadTest : public GameTest {
 protected:
  void TearDown() override {
    ResetNetworkGlobals();
    ResetGameSetupToStandard();
  }

  // Runs frames until the current scene is of the type (at most `frames`).
  template <typename Scene>
  Scene* StepUntilScene(int frames) {
    driver_.StepUntil([&] { return dynamic_cast<Scene*>(driver_.scene()) != nullptr; }, frames);
    return dynamic_cast<Scene*>(driver_.scene());
  }
  // Runs frames until the scene has faded in.
  void StepUntilShown() {
    driver_.StepUntil([&] { return driver_.scene()->fadeLevel == kFadeLevelFull; }, 40);
  }
};

TEST_F(SinglePlayerRoadTest, FromTheTitleThroughAGameAndBackToTheModeSelect) {
  ResetNetworkGlobals();
  driver_.Switch(kSceneTitle);
  driver_.Step(20);
  driver_.ClickAndRelease(500, 300);
  auto* modes = StepUntilScene<CScene_ModeSelect>(40);
  ASSERT_NE(modes, nullptr);
  StepUntilShown();
  driver_.ClickAndRelease(modes->modeButtons[0].x, modes->modeButtons[0].y);

  auto* characters = StepUntilScene<CScene_CharacterSelect>(40);
  ASSERT_NE(characters, nullptr);
  StepUntilShown();
  EXPECT_EQ(SeatState[0], kSeatLocalHuman);
  // My character, then one for each CPU seat.
  for (int c : {5, 2, 6, 1}) {
    driver_.ClickAndRelease(characters->characterButtons[c - 1].x, characters->characterButtons[c - 1].y);
    driver_.Step(1);
  }
  ASSERT_TRUE(characters->nextButton.enabled);
  driver_.ClickAndRelease(characters->nextButton.x, characters->nextButton.y);

  auto* setting = StepUntilScene<CScene_Setting>(40);
  ASSERT_NE(setting, nullptr);
  StepUntilShown();
  EXPECT_EQ(GameSetup.seatCharacters[0], 5);
  EXPECT_EQ(GameSetup.seatCharacters[3], 1);
  driver_.ClickAndRelease(setting->ruleButtons[CScene_Setting::kRuleNext].x,
                          setting->ruleButtons[CScene_Setting::kRuleNext].y);
  driver_.Step(2);
  ASSERT_EQ(setting->state, CScene_Setting::kMain);
  const CButton& start = setting->countButtons[CScene_Setting::kGameStart];
  driver_.ClickAndRelease(start.x, start.y);

  auto* game = StepUntilScene<CScene_DiceTest>(200);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(SpellCardDeck.size(), 25u);
  GameState& state = game->session.game;
  // The CPU players stand at eight points: with their two power spots of the
  // set-up, the first of them to choose an action wins. The player places
  // and plays by clicks until then.
  for (int seat = 1; seat < kSeatCount; ++seat) state.players[seat].victoryPoints = 8;
  ASSERT_TRUE(PlayGameByClicks(driver_, game, [&] { return state.phase >= kPhaseResultWinner; }, 20000))
      << "phase " << state.phase << " turn " << state.turnCount;
  // The result screens by clicks, then the character select again.
  ASSERT_TRUE(PlayGameByClicks(
      driver_, game, [&] { return dynamic_cast<CScene_CharacterSelect*>(driver_.scene()) != nullptr; }, 4000));
  characters = dynamic_cast<CScene_CharacterSelect*>(driver_.scene());
  ASSERT_NE(characters, nullptr);
  StepUntilShown();
  EXPECT_EQ(characters->state, CScene_CharacterSelect::kChosen);
  driver_.ClickAndRelease(characters->backButton.x, characters->backButton.y);
  modes = StepUntilScene<CScene_ModeSelect>(40);
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(GameSetup.seatCharacters[0], 0);
}

}  // namespace
