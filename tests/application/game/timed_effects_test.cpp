/*
 * Checks the frame-driven effects by starting each one and calling Update once per frame until its
 * phase or enabled flag changes, then reading the frame counts and the scale, opacity, angle, rise
 * or lift it reached. ScaleAt restates the linear scale ramps, so the fortune table can be checked
 * at both ends of each phase without stepping. Update appends the sounds it plays to a vector the
 * test passes in, so each test can assert exactly which sounds played.
 */
#include "application/game/timed_effects.h"

#include <gtest/gtest.h>

#include "application/game/game_constants.h"

namespace {

// The scale an effect shows with its timer at a given value in a phase.
float ScaleAt(ManualEffect effect, int phase, float timer) {
  // While arriving, the scale runs from baseScale + arriveExtra at timer 0 down to baseScale when
  // the timer reaches arriveFrames.
  if (phase == ManualEffect::kArriving) {
    return (static_cast<float>(effect.arriveFrames) - timer) * effect.arriveExtra /
               static_cast<float>(effect.arriveFrames) +
           effect.baseScale;
  }
  // Leaving is the reverse ramp: baseScale at timer 0, rising to baseScale + leaveExtra at
  // leaveFrames.
  return effect.leaveExtra * timer / static_cast<float>(effect.leaveFrames) + effect.baseScale;
}

TEST(TimedEffectsTest, MagicCircleShrinksHoldsAndGrowsBack) {
  ManualEffect effect = MagicCircleEffect();
  std::vector<int> sounds;
  effect.Start(100, 200);
  // This first Update after Start moves the effect into arriving, so the loop below counts only
  // the 20 updates made while still arriving.
  effect.Update(sounds);
  EXPECT_EQ(effect.phase, ManualEffect::kArriving);
  int arriving = 0;
  float first = 0.0f;
  while (effect.phase == ManualEffect::kArriving) {
    effect.Update(sounds);
    // The first counted step is one twentieth of the way down from 11 to 1: 1 + 10 × 19/20 = 10.5.
    if (arriving++ == 0) first = effect.scale;
  }
  EXPECT_EQ(arriving, 20);
  EXPECT_NEAR(first, 10.5f, 1e-4);  // from eleven times its size
  EXPECT_NEAR(effect.scale, 1.0f, 1e-4);
  int holding = 0;
  while (effect.phase == ManualEffect::kHolding) {
    effect.Update(sounds);
    ++holding;
  }
  EXPECT_EQ(holding, 60);
  while (effect.phase == ManualEffect::kLeaving) effect.Update(sounds);
  EXPECT_NEAR(effect.scale, 11.0f, 1e-4);
  EXPECT_NEAR(effect.opacity, 0.0f, 1e-4);
  effect.Update(sounds);
  EXPECT_FALSE(effect.enabled);
  EXPECT_TRUE(sounds.empty());
  EXPECT_FLOAT_EQ(effect.angle, 3.0f * 102);  // start, 20 + 60 + 20, done
}

TEST(TimedEffectsTest, FortuneTimings) {
  struct Case {
    int fortune;
    float arriveFrom;
    float arriveTo;
    float leaveTo;
    int sound;
  };
  // In the good row, the two arriving ends give baseScale 0.5 and arriveExtra -1, so the zero
  // checked at timer 10 after the loop also requires arriveFrames to be 20.
  const std::vector<Case> cases = {
      {kFortuneGreatGood, 0.0f, 0.8f, 1.3f, kSoundFortuneGreatGood},
      {kFortuneGood, -0.5f, 0.5f, 15.5f, kSoundFortuneGood},
      {kFortuneBad, 1.0f, 0.0f, 5.0f, kSoundFortuneBad},
      {kFortuneGreatBad, 1.0f, 0.0f, 10.0f, kSoundFortuneGreatBad},
  };
  for (const Case& c : cases) {
    FortuneEffect fortune = MakeFortuneEffect(c.fortune);
    ManualEffect& e = fortune.effect;
    EXPECT_NEAR(ScaleAt(e, ManualEffect::kArriving, 0), c.arriveFrom, 1e-5) << c.fortune;
    EXPECT_NEAR(ScaleAt(e, ManualEffect::kArriving, static_cast<float>(e.arriveFrames)), c.arriveTo, 1e-5);
    EXPECT_NEAR(ScaleAt(e, ManualEffect::kLeaving, static_cast<float>(e.leaveFrames)), c.leaveTo, 1e-4);
    EXPECT_EQ(fortune.blendSubtractive, c.fortune >= kFortuneBad);
    std::vector<int> sounds;
    e.Start(0, 0);
    int frames = 0;
    // The 1000-frame cap ends the loop even if an effect never disables.
    while (e.enabled && frames < 1000) {
      e.Update(sounds);
      ++frames;
    }
    // The sound plays exactly once, on entering the hold; the title rises
    // half a pixel a frame while the effect leaves.
    EXPECT_EQ(sounds, std::vector<int>{c.sound}) << c.fortune;
    // The 0.6 tolerance lets the rise come out one frame more or less than leaveFrames + 1.
    EXPECT_NEAR(e.rise, 0.5f * static_cast<float>(e.leaveFrames + 1), 0.6f);
  }
  // The good outcome passes through zero at its tenth arriving frame.
  EXPECT_NEAR(ScaleAt(MakeFortuneEffect(kFortuneGood).effect, ManualEffect::kArriving, 10), 0.0f, 1e-5);
}

TEST(TimedEffectsTest, FortunePaperPeaksAtItsHeightAndLands) {
  FortunePaper paper;
  paper.Start(300, 400);
  float peak = 0.0f;
  int peakFrame = 0;
  int frames = 0;
  while (paper.enabled && frames < 200) {
    paper.Update();
    ++frames;
    // Only a strictly higher lift replaces the peak, so peakFrame is the first frame that reached
    // it.
    if (paper.Lift() > peak) {
      peak = paper.Lift();
      peakFrame = frames;
    }
  }
  EXPECT_NEAR(peak, 250.0f, 0.5f);
  EXPECT_NEAR(peakFrame, 40, 2);
  EXPECT_NEAR(frames, 81, 2);  // about 79 frames of flight, a start and an end
}

}  // namespace
