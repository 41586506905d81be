/*
 * Tests the hit test shared by boxes and discs, then drives one CButton with injected mouse input
 * and checks its per-frame flags and sounds. A ButtonScene updates the button each frame and
 * appends its clicked, pressed, repeat, rightClicked and hovering flags to a vector that the test
 * reads back after stepping the driver. LongSounds swaps long silent sounds into the hover and
 * push slots of SoundTable for the test's lifetime, so CheckSoundMem can tell whether the button
 * started one. The steps run in order on the same button, and each one releases the mouse before
 * the next.
 */
#include "application/framework/button.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "application/framework/asset_tables.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"
#include "tests/support/sound_data.h"

namespace {

constexpr int kX = 200;
constexpr int kY = 150;

// The box reaches hitLeft to the left and hitRight to the right of x, and hitTop above and
// hitBottom below y, with its borders outside: with hitLeft 10, kX - 9 is over and kX - 10 is not.
TEST(ButtonHitTest, BordersAreOutside) {
  CObject box;
  box.x = kX;
  box.y = kY;
  box.hitLeft = 10;
  box.hitRight = 20;
  box.hitTop = 5;
  box.hitBottom = 7;
  struct Case {
    int x, y;
    bool over;
  } const boxCases[] = {
      {kX, kY, true},           {kX - 9, kY, true},       {kX - 10, kY, false}, {kX + 19, kY, true},
      {kX + 20, kY, false},     {kX, kY - 4, true},       {kX, kY - 5, false},  {kX, kY + 6, true},
      {kX, kY + 7, false},      {kX + 19, kY + 6, true},  {-5, -5, false},
  };
  for (const Case& c : boxCases) EXPECT_EQ(box.HitsPoint(c.x, c.y), c.over) << c.x << "," << c.y;

  CObject disc;
  disc.x = kX;
  disc.y = kY;
  disc.radius = 5;
  disc.circleHit = 1;
  // A point is over only when it lies strictly inside the radius: (3, 4) lies at distance 5 and
  // misses, while (3, 3) lies at about 4.24 and hits.
  const Case discCases[] = {{kX, kY, true}, {kX + 4, kY, true}, {kX + 5, kY, false}, {kX + 3, kY + 4, false},
                            {kX + 3, kY + 3, true}, {kX, kY - 5, false}};
  for (const Case& c : discCases) EXPECT_EQ(disc.HitsPoint(c.x, c.y), c.over) << c.x << "," << c.y;

  CButton button;
  EXPECT_EQ(button.hitLeft, 38);
  EXPECT_EQ(button.hitTop, 28);
  EXPECT_EQ(button.hitRight, 38);
  EXPECT_EQ(button.hitBottom, 28);
  EXPECT_EQ(button.enabled, 1);
}

// Defaulted equality lets one EXPECT_EQ compare a whole frame's flags.
struct Flags {
  int clicked, pressed, repeat, rightClicked, hovering;
  bool operator==(const Flags&) const = default;
};

// A scene with one button that records its flags every frame.
class ButtonScene : public ProbeScene {
 public:
  ButtonScene() {
    button.x = kX;
    button.y = kY;
  }
  // The flags are recorded after button.Update, so each entry is that frame's result.
  void Update() override {
    ProbeScene::Update();
    button.Update();
    flags.push_back({button.clicked, button.pressed, button.repeat, button.rightClicked, button.hovering});
  }
  CButton button;
  std::vector<Flags> flags;
};

// A minute of silence in the hover and push sounds' places, so that a sound
// the button started is still playing when the test looks, however slow the
// machine.
class LongSounds {
 public:
  // The pid in the name keeps test processes that run at the same time from sharing the file.
  LongSounds() : file_("/tmp/morvane_button_sound_" + std::to_string(getpid()) + ".wav") {
    const Bytes wave = PcmWave(1, 8000, std::vector<int16_t>(8000 * 60, 0));
    FILE* out = std::fopen(file_.c_str(), "wb");
    if (out != nullptr) {
      std::fwrite(wave.data(), 1, wave.size(), out);
      std::fclose(out);
    }
    // LoadSoundMem gets the file as a drive-letter path with backslashes, built from the Unix
    // path.
    const std::string dosPath = "Z:" + file_;
    std::string path;
    for (char c : dosPath) path += c == '/' ? '\\' : c;
    for (int i : {kSoundMouseOver, kSoundMousePush}) {
      saved_[i] = SoundTable[i];
      SoundTable[i] = LoadSoundMem(path.c_str(), 1, -1);
    }
  }
  // The loaded handles are freed before the saved ones go back, so later tests find the table as
  // it was.
  ~LongSounds() {
    for (int i : {kSoundMouseOver, kSoundMousePush}) {
      DeleteSoundMem(SoundTable[i]);
      SoundTable[i] = saved_[i];
    }
    std::remove(file_.c_str());
  }

 private:
  std::string file_;
  int saved_[3] = {};
};

TEST_F(GameTest, ButtonsTurnInjectedInputIntoClicksHoldsRepeatsAndSounds) {
  auto* scene = new ButtonScene;
  driver_.Switch(scene);
  CButton& b = scene->button;
  LongSounds sounds;
  const int overSound = SoundAt(kSoundMouseOver);
  const int pushSound = SoundAt(kSoundMousePush);
  ASSERT_GE(overSound, 0);
  ASSERT_GE(pushSound, 0);

  // Entering plays the hover sound once.
  driver_.MoveMouse(kX + 37, kY);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back(), (Flags{0, 0, 0, 0, 1}));
  EXPECT_EQ(CheckSoundMem(overSound), 1);
  // The sound is stopped by hand so the next frame can show that staying over the button does not
  // replay it.
  StopSoundMem(overSound);
  driver_.Step(1);
  EXPECT_EQ(CheckSoundMem(overSound), 0);

  // Held for 25 frames: a click in the first, repeat in hold frames 1, 22,
  // 23, 24, 25.
  driver_.MouseButton(1, true);
  driver_.Step(25);
  // This is the index of the first of the 25 held frames in the record.
  const size_t first = scene->flags.size() - 25;
  EXPECT_EQ(CheckSoundMem(pushSound), 1);
  for (int hold = 1; hold <= 25; ++hold) {
    const Flags& f = scene->flags[first + hold - 1];
    SCOPED_TRACE(hold);
    EXPECT_EQ(f.clicked, hold == 1 ? 1 : 0);
    EXPECT_EQ(f.pressed, 1);
    EXPECT_EQ(f.repeat, (hold == 1 || hold >= 22) ? 1 : 0);
  }
  EXPECT_EQ(b.holdFrames, 25);
  driver_.MouseButton(1, false);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back(), (Flags{0, 0, 0, 0, 1}));
  EXPECT_EQ(b.holdFrames, 0);

  // The right button.
  driver_.MouseButton(2, true);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back(), (Flags{0, 0, 0, 1, 1}));
  driver_.MouseButton(2, false);
  driver_.Step(1);

  // On the border the pointer is outside.
  driver_.MoveMouse(kX + 38, kY);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back(), (Flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(b.overNow, 0);

  // Dragged on while held: pressed and repeat without a click.
  driver_.MouseButton(1, true);
  driver_.Step(1);
  driver_.MoveMouse(kX, kY);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back(), (Flags{0, 1, 1, 0, 1}));
  driver_.MouseButton(1, false);
  driver_.Step(1);

  // Disabled: no flags, no sound.
  StopSoundMem(pushSound);
  b.enabled = 0;
  driver_.MouseButton(1, true);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back(), (Flags{0, 0, 0, 0, 0}));
  EXPECT_EQ(CheckSoundMem(pushSound), 0);
  EXPECT_EQ(b.colour, GetColor(128, 128, 128));
  driver_.MouseButton(1, false);
  driver_.Step(1);

  // A button without a push sound is silent on entry too.
  b.enabled = 1;
  b.pushSound = 0;
  driver_.MoveMouse(kX + 100, kY);
  driver_.Step(1);
  StopSoundMem(overSound);
  driver_.MoveMouse(kX, kY);
  driver_.MouseButton(1, true);
  driver_.Step(1);
  EXPECT_EQ(scene->flags.back().clicked, 1);
  EXPECT_EQ(CheckSoundMem(overSound), 0);
  EXPECT_EQ(CheckSoundMem(pushSound), 0);
  EXPECT_EQ(b.colour, GetColor(255, 0, 0));
  driver_.MouseButton(1, false);
  driver_.Step(1);
}

}  // namespace
