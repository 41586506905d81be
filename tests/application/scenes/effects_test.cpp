/*
 * Drives each scene effect frame by frame through its own Update calls and checks what it exposes:
 * scale, opacity, angle, lift, phase, finished flags and the sound ids it pushes into the vector
 * wired to its sounds pointer. Each effect is started with Start or Open before its loop, and the
 * loops that wait for an effect to end are capped, so an effect that never ends fails instead of
 * hanging. ScaleAt recomputes the fortune scale formula from an effect's own fields, so the table
 * of expected end scales checks those fields without running any frames.
 */
#include "application/scenes/fortune_effects.h"

#include <gtest/gtest.h>

#include <memory>

#include "application/rules/cut_ins.h"
#include "application/rules/game_constants.h"

namespace {

// The scale an effect shows with its timer at a given value in a phase.
float ScaleAt(const CEffect_Manual& effect, int phase, float timer) {
  if (phase == CEffect_Manual::kArriving) {
    // Arriving runs from baseScale + arriveExtra at timer 0 down to baseScale at timer
    // arriveFrames, while leaving runs from baseScale up to baseScale + leaveExtra at timer
    // leaveFrames.
    return (static_cast<float>(effect.arriveFrames) - timer) * effect.arriveExtra /
               static_cast<float>(effect.arriveFrames) +
           effect.baseScale;
  }
  return effect.leaveExtra * timer / static_cast<float>(effect.leaveFrames) + effect.baseScale;
}

TEST(EffectsTest, MagicCircleShrinksHoldsAndGrowsBack) {
  CEffect_Manual effect = MagicCircleEffect();
  std::vector<int> sounds;
  effect.sounds = &sounds;
  effect.Start(100, 200);
  // The first update after Start moves the effect into its arriving phase.
  effect.Update();
  EXPECT_EQ(effect.phase, CEffect_Manual::kArriving);
  int arriving = 0;
  float first = 0.0f;
  while (effect.phase == CEffect_Manual::kArriving) {
    effect.Update();
    // Only the scale after the first arriving update is kept: 10.5 less one step of 0.5, which
    // over 20 frames ends at 0.5.
    if (arriving++ == 0) first = effect.scale;
  }
  EXPECT_EQ(arriving, 20);
  EXPECT_NEAR(first, 10.0f, 1e-4);  // from 10.5 times its size
  EXPECT_NEAR(effect.scale, 0.5f, 1e-4);
  int holding = 0;
  while (effect.phase == CEffect_Manual::kHolding) {
    effect.Update();
    ++holding;
  }
  EXPECT_EQ(holding, 30);
  while (effect.phase == CEffect_Manual::kLeaving) effect.Update();
  EXPECT_NEAR(effect.scale, 10.5f, 1e-4);
  EXPECT_NEAR(effect.opacity, 0.0f, 1e-4);
  effect.Update();
  EXPECT_FALSE(effect.enabled);
  EXPECT_TRUE(sounds.empty());
  // At 3 per update, 216 means 72 updates in all, so leaving also took 20.
  EXPECT_FLOAT_EQ(effect.angle, 3.0f * 72);  // start, 20 + 30 + 20, done
}

TEST(EffectsTest, FortuneTimings) {
  struct Case {
    std::shared_ptr<CEffect_Fortune> effect;
    float arriveFrom;
    float arriveTo;
    float leaveTo;
    int sound;
    bool subtractive;
  };
  const std::vector<Case> cases = {
      {std::make_shared<CEffect_Fortune_Extreme_Good>(), 0.0f, 0.8f, 1.3f, kSoundFortuneGreatGood, false},
      {std::make_shared<CEffect_Fortune_Good>(), -0.5f, 0.5f, 15.5f, kSoundFortuneGood, false},
      {std::make_shared<CEffect_Fortune_Bad>(), 1.0f, 0.0f, 5.0f, kSoundFortuneBad, true},
      {std::make_shared<CEffect_Fortune_Extreme_Bad>(), 1.0f, 0.0f, 10.0f, kSoundFortuneGreatBad, true},
  };
  for (const Case& c : cases) {
    CEffect_Fortune& e = *c.effect;
    EXPECT_NEAR(ScaleAt(e, CEffect_Manual::kArriving, 0), c.arriveFrom, 1e-5) << c.sound;
    EXPECT_NEAR(ScaleAt(e, CEffect_Manual::kArriving, static_cast<float>(e.arriveFrames)), c.arriveTo, 1e-5);
    EXPECT_NEAR(ScaleAt(e, CEffect_Manual::kLeaving, static_cast<float>(e.leaveFrames)), c.leaveTo, 1e-4);
    EXPECT_EQ(e.subtractive, c.subtractive);
    std::vector<int> sounds;
    e.sounds = &sounds;
    // Each effect runs twice to show that Start clears the rise and lets the sound play again.
    for (int run = 0; run < 2; ++run) {
      sounds.clear();
      e.Start(0, 0);
      int frames = 0;
      while (e.enabled && frames < 1000) {
        e.Update();
        ++frames;
      }
      // The sound plays exactly once, on entering the hold; the title rises
      // half a pixel a frame while the effect leaves, from 0 at each start.
      EXPECT_EQ(sounds, std::vector<int>{c.sound}) << c.sound;
      // The 0.6 tolerance allows one frame's half pixel either way.
      EXPECT_NEAR(e.rise, 0.5f * static_cast<float>(e.leaveFrames), 0.6f);
    }
  }
  // The good outcome passes through zero at its tenth arriving frame.
  EXPECT_NEAR(ScaleAt(CEffect_Fortune_Good(), CEffect_Manual::kArriving, 10), 0.0f, 1e-5);
}

TEST(EffectsTest, FortunePaperPeaksAtItsHeightAndLands) {
  CFortunePaper paper;
  paper.Start(300, 400);
  float peak = 0.0f;
  int peakFrame = 0;
  int frames = 0;
  // The 200 cap only stops a flight that never lands.
  while (paper.enabled && frames < 200) {
    paper.Update();
    ++frames;
    if (paper.Lift() > peak) {
      peak = paper.Lift();
      peakFrame = frames;
    }
  }
  EXPECT_NEAR(peak, 250.0f, 0.5f);
  EXPECT_NEAR(peakFrame, 40, 2);
  EXPECT_NEAR(frames, 81, 2);  // about 79 frames of flight, a start and an end
}

TEST(EffectsTest, SkillCutInFinishesOnItsNinetyThirdUpdateWithTheCharactersSounds) {
  for (int character = 1; character <= 6; ++character) {
    CSkill_Effect cutIn;
    std::vector<int> sounds;
    cutIn.sounds = &sounds;
    cutIn.Open(2, character);
    int updates = 0;
    while (!cutIn.finished && updates < 1000) {
      cutIn.Update();
      ++updates;
    }
    EXPECT_EQ(updates, 93) << character;
    std::vector<int> expected = {kSoundSkillUse};
    // Only characters 4 and 5 add a voice after the shared skill sound.
    if (character == 4) expected.push_back(kSoundSkillYdris);
    if (character == 5) expected.push_back(kSoundSkillVarda);
    EXPECT_EQ(sounds, expected) << character;
  }
}

TEST(EffectsTest, SpellCardCutInPlaysItsSoundOnceAndFinishesAtOnce) {
  CSpellCard_Effect cutIn;
  std::vector<int> sounds;
  cutIn.sounds = &sounds;
  cutIn.Open(kCardVictory, 0);
  EXPECT_FALSE(cutIn.finished);
  for (int frame = 0; frame < 5; ++frame) cutIn.Update();
  EXPECT_TRUE(cutIn.finished);
  EXPECT_EQ(sounds, std::vector<int>{kSoundCardUse});
  EXPECT_EQ(cutIn.cardKind, kCardVictory);
  // Reopening restarts the cut-in, so its single sound plays again on the next update.
  cutIn.Open(kCardPlenty, 0);  // a new card sounds again
  cutIn.Update();
  EXPECT_EQ(sounds.size(), 2u);
}

}  // namespace
