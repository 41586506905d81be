#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/core/timer.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"
#include "tests/support/virtual_joypad.h"

namespace {

// One SDL2 virtual game controller with rumble, attached before the runtime
// starts so that start-up finds it.
class JoypadTest : public InputTest {
 protected:
  void BeforeStart() override {
    if (RealPadsAttached()) GTEST_SKIP() << "a joypad is attached";
    // SDL2 drops pad changes while another program's window has the
    // display's keyboard focus, which test programs side by side take from
    // each other; the runtime's own idea of the foreground is what counts.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(pad_.Attach()) << SDL_GetError();
  }
  void TearDown() override {
    InputTest::TearDown();
    pad_.Detach();
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  }

  // Pumps until the motors read as asked, for at most two seconds.
  bool WaitForRumble(int strong, int weak) {
    for (int i = 0; i < 200; ++i) {
      if (pad_.rumble().strong == strong && pad_.rumble().weak == weak) return true;
      Pump();
    }
    return false;
  }

  VirtualJoypad pad_;
};

TEST_F(JoypadTest, AxesButtonsHatAndAssignedKeys) {
  ASSERT_EQ(GetJoypadCount(), 1);
  char instance[MAX_PATH], product[MAX_PATH];
  ASSERT_EQ(GetJoypadNames(1, instance, product), 0);
  EXPECT_STREQ(product, "Test Pad");
  EXPECT_EQ(GetJoypadNames(2, instance, product), -1);
  EXPECT_EQ(GetJoypadState(1), 0);

  struct Case {
    Sint16 x, y;
    int bits;
    int stickX, stickY;
  };
  // -1000..1000, with a dead zone of 35% around the centre outside which
  // the rest of the range is spread over the whole.
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {32767, 0, kPadRight, 1000, 0},
      {-32768, 32767, kPadLeft | kPadDown, -1000, 1000},
      {8000, -16384, kPadUp, 0, -231},
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(pad_.joystick(), 0, c.x);
    SDL_JoystickSetVirtualAxis(pad_.joystick(), 1, c.y);
    EXPECT_EQ(GetJoypadState(1), c.bits) << c.x << "," << c.y;
    int x = -1, y = -1;
    ASSERT_EQ(GetJoypadStick(1, 0, &x, &y), 0);
    EXPECT_EQ(x, c.stickX);
    EXPECT_EQ(y, c.stickY);
  }
  SDL_JoystickSetVirtualAxis(pad_.joystick(), 0, 0);
  SDL_JoystickSetVirtualAxis(pad_.joystick(), 1, 0);
  // The right stick is the third and fourth axes.
  SDL_JoystickSetVirtualAxis(pad_.joystick(), 2, 32767);
  SDL_JoystickSetVirtualAxis(pad_.joystick(), 3, -32768);
  int x = 0, y = 0;
  ASSERT_EQ(GetJoypadStick(1, 1, &x, &y), 0);
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, -1000);

  SDL_JoystickSetVirtualButton(pad_.joystick(), 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(pad_.joystick(), 3, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(pad_.joystick(), 0, SDL_HAT_RIGHTUP);
  EXPECT_EQ(GetJoypadState(1), kPadRight | kPadUp | (1 << kPadButtonShift) | (1 << (kPadButtonShift + 3)));
  SDL_JoystickSetVirtualButton(pad_.joystick(), 0, SDL_RELEASED);
  SDL_JoystickSetVirtualButton(pad_.joystick(), 3, SDL_RELEASED);
  SDL_JoystickSetVirtualHat(pad_.joystick(), 0, SDL_HAT_CENTERED);
  EXPECT_EQ(GetJoypadState(1), 0);

  // Pad 1 with the keyboard: the arrows (or numeric pad) and Z X C ... as
  // its directions and buttons.
  Key(SDL_SCANCODE_DOWN, true);
  Key(SDL_SCANCODE_X, true);
  Pump();
  EXPECT_EQ(GetJoypadState(1), 0);
  EXPECT_EQ(GetJoypadState(1 | kInputKeyboardBit), kPadDown | (1 << (kPadButtonShift + 1)));
  ASSERT_EQ(GetJoypadStick(1 | kInputKeyboardBit, 0, &x, &y), 0);
  EXPECT_EQ(y, 1000);
  Key(SDL_SCANCODE_DOWN, false);
  Key(SDL_SCANCODE_X, false);
  Pump();
  EXPECT_EQ(GetJoypadState(1 | kInputKeyboardBit), 0);
}

TEST_F(JoypadTest, VibrationPowerTimeAndStop) {
  // Above half power the sine joins the constant force.
  ASSERT_EQ(StartJoypadVibration(1, 10000, -1), 0);
  EXPECT_TRUE(WaitForRumble(0xFFFF, 0xFFFF)) << pad_.rumble().strong << " " << pad_.rumble().weak;
  ASSERT_EQ(StartJoypadVibration(1, 4000, -1), 0);
  EXPECT_TRUE(WaitForRumble(0xFFFF, 0)) << pad_.rumble().strong << " " << pad_.rumble().weak;
  // The keyboard bit of the code is ignored.
  ASSERT_EQ(StopJoypadVibration(1 | kInputKeyboardBit), 0);
  EXPECT_TRUE(WaitForRumble(0, 0));
  EXPECT_EQ(InputSystem.pads[0].vibrationFlag, 0);
  EXPECT_EQ(InputSystem.pads[0].vibrationPower, kPadPowerMax);

  // A timed vibration ends on the pass that reaches its time.
  ASSERT_EQ(StartJoypadVibration(1, 3000, 30), 0);
  EXPECT_TRUE(WaitForRumble(0xFFFF, 0));
  EXPECT_TRUE(WaitForRumble(0, 0));
  EXPECT_EQ(InputSystem.pads[0].vibrationFlag, 0);
  EXPECT_GE(InputSystem.pads[0].playedTime, 30);

  // A counter that wraps adds nothing on that pass.
  ASSERT_EQ(StartJoypadVibration(1, 3000, 50), 0);
  INPUTPADDATA& pad = InputSystem.pads[0];
  pad.lastClock = GetNowCount() + 100000;
  pad.playedTime = 10;
  UpdateJoypadVibration();
  EXPECT_EQ(pad.playedTime, 10);
  EXPECT_EQ(pad.vibrationFlag, 1);
  StopJoypadVibration(1);

  EXPECT_EQ(StartJoypadVibration(2, 10000, -1), 0);  // no such pad: nothing
  EXPECT_EQ(StartJoypadVibration(17, 10000, -1), -1);
}

TEST_F(JoypadTest, VibrationFollowsActivation) {
  SetAlwaysRunFlag(1);  // the pump must not wait out the inactive window
  ASSERT_EQ(StartJoypadVibration(1, 4000, -1), 0);
  ASSERT_TRUE(WaitForRumble(0xFFFF, 0));
  Focus(false);
  EXPECT_TRUE(WaitForRumble(0, 0));
  EXPECT_EQ(InputSystem.pads[0].vibrationFlag, 1);
  Focus(true);
  EXPECT_TRUE(WaitForRumble(0xFFFF, 0));
  StopJoypadVibration(1);
  // The pad, held exclusively again, reads again.
  SDL_JoystickSetVirtualButton(pad_.joystick(), 0, SDL_PRESSED);
  EXPECT_EQ(GetJoypadState(1), 1 << kPadButtonShift);
  SDL_JoystickSetVirtualButton(pad_.joystick(), 0, SDL_RELEASED);
  EXPECT_EQ(GetJoypadState(1), 0);
}

TEST_F(InputTest, NoJoypadIsANormalState) {
  if (RealPadsAttached()) GTEST_SKIP() << "a joypad is attached";
  EXPECT_EQ(GetJoypadCount(), 0);
  EXPECT_EQ(GetJoypadState(1), 0);
  int x = 5, y = 5;
  EXPECT_EQ(GetJoypadStick(1, 0, &x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(StartJoypadVibration(1, 10000, -1), 0);
  EXPECT_EQ(StopJoypadVibration(1), 0);
  // The keyboard still stands in for pad 1.
  Key(SDL_SCANCODE_SPACE, true);
  Pump();
  EXPECT_EQ(GetJoypadState(1 | kInputKeyboardBit), 1 << (kPadButtonShift + 9));
  Key(SDL_SCANCODE_SPACE, false);
  Pump();
}

// Without DirectInput the pads are counted and read through winmm.
class WinmmJoypadTest : public JoypadTest {
 protected:
  void BeforeStart() override {
    JoypadTest::BeforeStart();
    PlatformHideComClass(CLSID_DirectInput, true);
    PlatformHideComClass(CLSID_DirectInput8, true);
  }
};

TEST_F(WinmmJoypadTest, CountedAndReadThroughTheMultimediaCalls) {
  ASSERT_EQ(InputSystem.state, kInputWithoutDirectInput);
  ASSERT_EQ(GetJoypadCount(), 1);
  EXPECT_EQ(InputSystem.pads[0].rightStickFlag, 1);
  char product[MAX_PATH];
  ASSERT_EQ(GetJoypadNames(1, nullptr, product), 0);
  EXPECT_STREQ(product, "Test Pad");
  SDL_JoystickSetVirtualAxis(pad_.joystick(), 0, -32768);
  SDL_JoystickSetVirtualButton(pad_.joystick(), 1, SDL_PRESSED);
  EXPECT_EQ(GetJoypadState(1), kPadLeft | (1 << (kPadButtonShift + 1)));
  SDL_JoystickSetVirtualAxis(pad_.joystick(), 0, 0);
  SDL_JoystickSetVirtualButton(pad_.joystick(), 1, SDL_RELEASED);
  EXPECT_EQ(GetJoypadState(1), 0);
  EXPECT_EQ(StartJoypadVibration(1, 10000, -1), 0);  // no vibration here
  EXPECT_EQ(pad_.rumble().strong, 0);
}

}  // namespace
