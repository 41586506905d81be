#include "application/rules/dice.h"

#include <gtest/gtest.h>

#include "application/rules/game_constants.h"
#include "runtime/runtime.h"

namespace {

TEST(DiceTest, RollsShowNewFacesUntilStopped) {
  SeedRandom(7);
  CDice_Manager dice;
  dice.Init();
  std::vector<int> sounds;
  EXPECT_FALSE(dice.Stop(sounds));  // still being set up
  dice.Update();
  EXPECT_EQ(dice.state, kDiceRolling);
  std::array<int, 7> seen{};
  for (int frame = 0; frame < 200; ++frame) {
    dice.Update();
    for (const CDice& die : dice.dice) {
      ASSERT_TRUE(IsDieFace(die.face));
      ++seen[die.face];
    }
  }
  for (int face = 1; face <= 6; ++face) EXPECT_GT(seen[face], 0) << face;
  EXPECT_TRUE(dice.Stop(sounds));
  const int sum = dice.Sum();
  dice.Update();
  EXPECT_EQ(dice.state, kDiceShown);
  dice.Update();
  EXPECT_EQ(dice.sum, sum);
  EXPECT_EQ(sounds.back(), sum == 7 ? kSoundDice7 : kSoundDiceShow);
  dice.Finish();
  dice.Update();
  EXPECT_TRUE(dice.finished);
}

TEST(DiceTest, PresetRollForcesTheFaces) {
  CDice_Manager dice;
  dice.Init();
  dice.Update();
  std::vector<int> sounds;
  EXPECT_TRUE(dice.UsePresetRoll(3, 4, sounds));
  EXPECT_EQ(dice.Sum(), 7);
  EXPECT_EQ(sounds.back(), kSoundDice7);
  EXPECT_FALSE(dice.UsePresetRoll(1, 1, sounds));  // only while rolling
  // A face of 0 keeps the die's own.
  dice.Init();
  dice.Update();
  dice.dice[1].face = 5;
  EXPECT_TRUE(dice.UsePresetRoll(2, 0, sounds));
  EXPECT_EQ(dice.dice[0].face, 2);
  EXPECT_EQ(dice.dice[1].face, 5);
}

// A follower takes the roller's faces, and may hear that the roll is over
// in the frame its dice come to show them: the sum is still this roll's,
// not the last one's.
TEST(DiceTest, ARollFinishedAsItIsShownTakesItsOwnSum) {
  CDice_Manager dice;
  std::vector<int> sounds;
  dice.Init();
  dice.Update();
  ASSERT_TRUE(dice.UsePresetRoll(6, 6, sounds));
  dice.Update();
  dice.Update();
  ASSERT_EQ(dice.sum, 12);
  dice.Init();
  dice.Update();
  ASSERT_TRUE(dice.UsePresetRoll(1, 2, sounds));
  dice.Update();
  ASSERT_EQ(dice.state, kDiceShown);
  dice.Finish();
  dice.Update();
  EXPECT_TRUE(dice.finished);
  EXPECT_EQ(dice.sum, 3);
}

TEST(DiceTest, PresetListIsUsedLastInFirstOutAndTrimmedByRolls) {
  std::vector<int> list = {6, 6, 1, 2};
  int a = 0;
  int b = 0;
  ASSERT_TRUE(NextPresetRoll(list, a, b));
  EXPECT_EQ(a, 2);  // the most recently appended pair decides the next roll
  EXPECT_EQ(b, 1);
  TrimPresetDice(list, 1);
  EXPECT_EQ(list, (std::vector<int>{6, 6}));
  TrimPresetDice(list, 4);  // fewer than asked: emptied
  EXPECT_TRUE(list.empty());
  list = {3};
  EXPECT_FALSE(NextPresetRoll(list, a, b));  // one entry: the dice roll freely
}

}  // namespace
