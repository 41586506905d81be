#include <gtest/gtest.h>

#include <cmath>

#include "application/framework/frame_pacer.h"
#include "application/framework/game_globals.h"
#include "application/scenes/scene_debug_menu.h"
#include "application/scenes/scene_mode_select.h"
#include "application/scenes/scene_title.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"

namespace {

ProbeScene* FinishingProbe(int frame, int next, int param = 0) {
  auto* probe = new ProbeScene;
  probe->finishAt = frame;
  probe->finishWith = next;
  probe->finishParam = param;
  return probe;
}

TEST_F(GameTest, ScenesFollowEachOtherByIdAndTheEndIdStopsTheLoopInItsFrame) {
  // Ids without a scene of their own fall to the debug menu.
  for (int id : {0, 1, 2, 7, 14, 99, -1, -2000}) {
    SCOPED_TRACE(id);
    driver_.Switch(FinishingProbe(1, id));
    ASSERT_EQ(driver_.Step(1), 1);
    EXPECT_NE(dynamic_cast<CScene_DebugMenu*>(driver_.scene()), nullptr);
  }
  driver_.Switch(FinishingProbe(1, kSceneTitle));
  driver_.Step(1);
  EXPECT_NE(dynamic_cast<CScene_Title*>(driver_.scene()), nullptr);

  // A scene that finishes without naming its successor leads to the mode
  // select; the new scene's first Update runs in the next frame.
  auto* probe = new ProbeScene;
  probe->finishAt = 2;
  probe->finishWith = probe->nextScene;
  const int64_t generation = driver_.sceneGeneration();
  driver_.Switch(probe);
  EXPECT_EQ(driver_.loop()->sceneSwitches(), 0);
  driver_.Step(2);
  auto* modeSelect = dynamic_cast<CScene_ModeSelect*>(driver_.scene());
  ASSERT_NE(modeSelect, nullptr);
  EXPECT_EQ(modeSelect->fadeLevel, 0);
  // Each scene made current counts once, by the driver's switch or the
  // loop's.
  EXPECT_EQ(driver_.loop()->sceneSwitches(), 1);
  EXPECT_EQ(driver_.sceneGeneration(), generation + 2);

  // The end id ends the loop in the same frame, after the flip.
  auto* ending = FinishingProbe(3, kSceneEnd);
  driver_.Switch(ending);
  EXPECT_EQ(driver_.Step(10), 3);
  EXPECT_TRUE(driver_.ended());
  EXPECT_TRUE(driver_.loop()->ended());
  EXPECT_EQ(driver_.scene(), nullptr);
}

TEST_F(GameTest, FadesReachTheirEndInTheSeventeenthFrameAndStopInTheEighteenth) {
  auto* in = new ProbeScene;
  in->fadeStep = kFadeStepIn;
  driver_.Switch(in);
  driver_.Step(18);
  ASSERT_EQ(in->fadeLevels.size(), 18u);
  EXPECT_EQ(in->fadeLevels[0], 15);
  EXPECT_EQ(in->fadeLevels[15], 240);
  EXPECT_EQ(in->fadeLevels[16], 255);
  EXPECT_EQ(in->fadeSteps[16], kFadeStepIn);
  EXPECT_EQ(in->fadeLevels[17], 255);  // 270 clamped
  EXPECT_EQ(in->fadeSteps[17], 0);

  auto* out = new ProbeScene;
  out->fadeLevel = kFadeLevelFull;
  out->fadeStep = kFadeStepOut;
  driver_.Switch(out);
  driver_.Step(18);
  EXPECT_EQ(out->fadeLevels[0], 240);
  EXPECT_EQ(out->fadeLevels[16], 0);
  EXPECT_EQ(out->fadeSteps[16], kFadeStepOut);
  EXPECT_EQ(out->fadeLevels[17], 0);  // -15 clamped
  EXPECT_EQ(out->fadeSteps[17], 0);
}

TEST_F(GameTest, EveryFrameCountsPulsesAndDrawsOnceFromTheRandomSequence) {
  auto* probe = new ProbeScene;
  driver_.Switch(probe);
  const int before = FrameCount;
  SeedRandom(0);
  driver_.Step(5);
  EXPECT_EQ(FrameCount, before + 5);
  EXPECT_EQ(probe->updates, 5);
  EXPECT_EQ(probe->draws, 5);
  const float count = static_cast<float>(FrameCount);
  EXPECT_FLOAT_EQ(PulseFast, static_cast<float>(std::sin(static_cast<float>(count * 0.05)) / 5.0 + 0.8));
  EXPECT_FLOAT_EQ(PulseSlowSine, std::sin(static_cast<float>(count * 0.02)));
  EXPECT_FLOAT_EQ(PulseSlow, static_cast<float>(PulseSlowSine / 3.0 + 0.2));
  // Five frames took five draws.
  const int afterFrames = GetRandom(1 << 20);
  SeedRandom(0);
  for (int i = 0; i < 5; ++i) GetRandom(0);
  EXPECT_EQ(afterFrames, GetRandom(1 << 20));
}

TEST_F(GameTest, F1TogglesTheMusicOnceAPressInTheFrameAfterTheKeyGoesDown) {
  driver_.Switch(new ProbeScene);
  ASSERT_EQ(BgmVolume, kBgmVolumeOn);
  driver_.Key(kKeyF1, true);
  driver_.Step(1);  // the key is in this frame's snapshot
  EXPECT_EQ(BgmVolume, kBgmVolumeOn);
  driver_.Step(1);
  EXPECT_EQ(BgmVolume, kBgmVolumeOff);
  EXPECT_EQ(BgmVolumeMirror, kBgmVolumeOff);
  driver_.Step(5);  // held
  EXPECT_EQ(BgmVolume, kBgmVolumeOff);
  driver_.Key(kKeyF1, false);
  driver_.Step(2);
  driver_.Key(kKeyF1, true);
  driver_.Step(2);
  EXPECT_EQ(BgmVolume, kBgmVolumeOn);
  EXPECT_EQ(BgmVolumeMirror, kBgmVolumeOn);
  driver_.Key(kKeyF1, false);
  driver_.Step(1);
}

// A paced frame lasts at least its length however its wait ends: spinning
// the last stretch (a player's game), sleeping all of it (test machines
// that share the processors) or spinning all of it.
TEST_F(GameTest, APacedFrameLastsAtLeastItsLengthWhetherItsWaitSleepsOrSpins) {
  constexpr int64_t kLength = 3000;
  struct Wait {
    bool busy;
    int64_t spin;
  };
  for (const Wait& wait : {Wait{false, kSpinMicroseconds}, Wait{false, 0}, Wait{true, 0}}) {
    const int64_t start = GetNowHiPerformanceCount();
    ASSERT_GE(start, 0);
    WaitForFrameEnd(start, wait.busy, kLength, wait.spin);
    EXPECT_GE(GetNowHiPerformanceCount() - start, kLength) << "busy " << wait.busy << " spin " << wait.spin;
  }
}

}  // namespace
