/*
 * Drives the input runtime with SDL key, button and focus events through the InputTest fixture,
 * then reads the results back through GetAllKeyState and CheckHitKey. KeyboardTest runs once per
 * System value, set in BeforeStart before the runtime starts, so each expectation is checked on
 * both the DirectInput path (kXP) and the window key-state path (k7). Events only reach the table
 * once Pump handles them, so every press or release is followed by Pump before a read. The other
 * tests check the startup log, a terminate-and-reinitialise cycle, and the fallbacks when COM
 * classes are hidden.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"

namespace {

using input_test::System;

// The keys seen down in a GetAllKeyState snapshot.
std::set<int> DownKeys() {
  // The snapshot has 256 entries indexed by scan code, and each one must read exactly 0 or 1; any
  // other value fails the check for that index.
  char state[256];
  EXPECT_EQ(GetAllKeyState(state), 0);
  std::set<int> down;
  for (int i = 0; i < 256; ++i) {
    EXPECT_TRUE(state[i] == 0 || state[i] == 1) << i;
    if (state[i]) down.insert(i);
  }
  return down;
}

class KeyboardTest : public InputTest, public ::testing::WithParamInterface<System> {
 protected:
  // Sets the system before the runtime starts, so UsesDirectInputKeyboard reports 1 only for kXP,
  // as the first test checks.
  void BeforeStart() override { system_ = GetParam(); input_test::SetSystem(system_); }
};

TEST_P(KeyboardTest, KeysReachTheTableByTheirDirectInputCode) {
  EXPECT_EQ(UsesDirectInputKeyboard(), GetParam() == System::kXP ? 1 : 0);
  struct Case {
    SDL_Scancode scancode;
    std::set<int> codes;  // entries down while the key is held
  };
  // The window service's key state has one Enter for both keys, so both
  // entries follow either key there.
  bool sharedEnter = GetParam() == System::k7;
  // On k7, pressing either Return or the keypad Enter shows {0x1C, 0x9C} down; on kXP each key
  // shows only its own code.
  const std::set<int> enter = sharedEnter ? std::set<int>{0x1C, 0x9C} : std::set<int>{0x1C};
  const std::set<int> padEnter = sharedEnter ? std::set<int>{0x1C, 0x9C} : std::set<int>{0x9C};
  const Case cases[] = {
      {SDL_SCANCODE_1, {0x02}},      {SDL_SCANCODE_9, {0x0A}},     {SDL_SCANCODE_0, {0x0B}},
      {SDL_SCANCODE_A, {0x1E}},      {SDL_SCANCODE_Q, {0x10}},     {SDL_SCANCODE_Z, {0x2C}},
      {SDL_SCANCODE_UP, {0xC8}},     {SDL_SCANCODE_DOWN, {0xD0}},  {SDL_SCANCODE_LEFT, {0xCB}},
      {SDL_SCANCODE_RIGHT, {0xCD}},  {SDL_SCANCODE_ESCAPE, {0x01}}, {SDL_SCANCODE_RETURN, enter},
      {SDL_SCANCODE_KP_ENTER, padEnter}, {SDL_SCANCODE_F1, {0x3B}}, {SDL_SCANCODE_F12, {0x58}},
      {SDL_SCANCODE_SPACE, {0x39}},  {SDL_SCANCODE_KP_2, {0x50}},  {SDL_SCANCODE_LSHIFT, {0x2A}},
      {SDL_SCANCODE_RSHIFT, {0x36}}, {SDL_SCANCODE_RCTRL, {0x9D}}, {SDL_SCANCODE_DELETE, {0xD3}},
  };
  // Each key is pressed and released alone, so an entry left down fails the empty check of that
  // same case rather than a later one.
  for (const Case& c : cases) {
    Key(c.scancode, true);
    Pump();
    EXPECT_EQ(DownKeys(), c.codes) << SDL_GetScancodeName(c.scancode);
    for (int code : c.codes) EXPECT_EQ(CheckHitKey(code), 1) << SDL_GetScancodeName(c.scancode);
    Key(c.scancode, false);
    Pump();
    EXPECT_TRUE(DownKeys().empty()) << SDL_GetScancodeName(c.scancode);
    for (int code : c.codes) EXPECT_EQ(CheckHitKey(code), 0) << SDL_GetScancodeName(c.scancode);
  }
  // Several keys at once.
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_X, true);
  Pump();
  // Held together, X and Left both show, giving exactly {0x2D, 0xCB}.
  EXPECT_EQ(DownKeys(), (std::set<int>{0x2D, 0xCB}));
  Key(SDL_SCANCODE_LEFT, false);
  Key(SDL_SCANCODE_X, false);
  Pump();
  // Codes outside 0..255 read as not down rather than indexing past the table.
  EXPECT_EQ(CheckHitKey(-1), 0);
  EXPECT_EQ(CheckHitKey(256), 0);
}

TEST_P(KeyboardTest, KeysOutsideTheWindowsTableReadOnlyThroughDirectInput) {
  Key(SDL_SCANCODE_LGUI, true);
  Pump();
  // Only the DirectInput path reports the left GUI key at 0xDB; on k7 the same press reads 0.
  EXPECT_EQ(CheckHitKey(0xDB), GetParam() == System::kXP ? 1 : 0);
  Key(SDL_SCANCODE_LGUI, false);
  Pump();
  EXPECT_EQ(CheckHitKey(0xDB), 0);
}

TEST_P(KeyboardTest, KeysAreReadAgainOnceTheWindowIsActiveAgain) {
  Key(SDL_SCANCODE_A, true);
  Pump();
  EXPECT_EQ(CheckHitKey(0x1E), 1);
  Focus(false);
  Key(SDL_SCANCODE_A, false);  // SDL2 lets go of every key as the focus goes
  // The display goes on sending news while the window is inactive; pumping
  // it must not wait for an activation that only the test can bring.
  Expose();
  Pump();
  // The window is still inactive here, yet Pump has returned, so it did not block waiting for
  // focus.
  EXPECT_EQ(GetWindowActiveFlag(), 0);
  Focus(true);
  // A reads 0 because its release was pumped while inactive, so no key stays stuck across the
  // focus change.
  EXPECT_EQ(CheckHitKey(0x1E), 0);
  Key(SDL_SCANCODE_B, true);
  Pump();
  // Only B (0x30) is down, so fresh presses are read again once the window is active.
  EXPECT_EQ(DownKeys(), std::set<int>{0x30});
  Key(SDL_SCANCODE_B, false);
  Pump();
  EXPECT_TRUE(DownKeys().empty());
}

INSTANTIATE_TEST_SUITE_P(Systems, KeyboardTest, ::testing::Values(System::kXP, System::k7),
                         [](const ::testing::TestParamInfo<System>& info) {
                           return info.param == System::kXP ? std::string("XP") : std::string("Seven");
                         });

TEST_F(InputTest, StartsOnDirectInput7AndEndsCleanly) {
  EXPECT_EQ(InputSystem.state, kInputWithDirectInput);
  // With both classes available, version 7 is taken first, so useVersion8 stays 0.
  EXPECT_EQ(InputSystem.useVersion8, 0);
  EXPECT_NE(InputSystem.keyboardDevice, nullptr);
  EXPECT_NE(InputSystem.mouseDevice, nullptr);
  std::string log = Log();
  for (const char* text : {SJIS("DirectInput7 の取得中... 成功"), SJIS("キーボードデバイスの初期化... 初期化成功"),
                           SJIS("マウスデバイスの初期化... 初期化成功"),
                           SJIS("DirectInput 関連の初期化は正常に終了しました")}) {
    EXPECT_NE(log.find(text), std::string::npos) << text;
  }
  // A device restore ends input and starts it again.
  EXPECT_EQ(TerminateInputSystem(), 0);
  EXPECT_EQ(InputSystem.state, kInputNotInitialised);
  EXPECT_EQ(InitializeInputSystem(), 0);
  EXPECT_EQ(InputSystem.state, kInputWithDirectInput);
  Key(SDL_SCANCODE_A, true);
  Pump();
  // A key read after reinitialising shows that the new keyboard device is live.
  EXPECT_EQ(CheckHitKey(0x1E), 1);
  Key(SDL_SCANCODE_A, false);
  Pump();
  // LibraryEnd also ends input, leaving the state at kInputNotInitialised.
  EXPECT_EQ(LibraryEnd(), 0);
  EXPECT_EQ(InputSystem.state, kInputNotInitialised);
  EXPECT_NE(Log().find(SJIS("DirectInput 関連の終了処理... 完了")), std::string::npos);
}

class FallbackTest : public InputTest {
 protected:
  void BeforeStart() override {
    // Hiding CLSID_DirectInput makes version 7 unobtainable; hideBoth_ also hides version 8,
    // leaving no DirectInput at all.
    PlatformHideComClass(CLSID_DirectInput, true);
    if (hideBoth_) PlatformHideComClass(CLSID_DirectInput8, true);
  }
  // Set by a derived constructor, which runs before BeforeStart is called.
  bool hideBoth_ = false;
};

TEST_F(FallbackTest, DirectInput8WhereVersion7CannotBeHad) {
  EXPECT_EQ(InputSystem.state, kInputWithDirectInput);
  EXPECT_EQ(InputSystem.useVersion8, 1);
  EXPECT_NE(Log().find(SJIS("DirectInput8 の取得を試みます...成功")), std::string::npos);
  Key(SDL_SCANCODE_F1, true);
  Pump();
  EXPECT_EQ(CheckHitKey(0x3B), 1);
  Key(SDL_SCANCODE_F1, false);
  Pump();
  EXPECT_EQ(CheckHitKey(0x3B), 0);
}

class WithoutDirectInputTest : public FallbackTest {
 protected:
  WithoutDirectInputTest() { hideBoth_ = true; }
};

TEST_F(WithoutDirectInputTest, KeysAndButtonsComeFromTheWindowsKeyState) {
  EXPECT_EQ(InputSystem.state, kInputWithoutDirectInput);
  std::string log = Log();
  EXPECT_NE(log.find(SJIS("DirectInput を使用しません。")), std::string::npos);
  EXPECT_NE(log.find(SJIS("入力関連の初期化をしました")), std::string::npos);
  Key(SDL_SCANCODE_RETURN, true);
  Button(SDL_BUTTON_RIGHT, true);
  Pump();
  // Without DirectInput, Return sets both Enter entries, as on the k7 path.
  EXPECT_EQ(DownKeys(), (std::set<int>{0x1C, 0x9C}));
  EXPECT_EQ(GetMouseInput(), kMouseInputRight);
  EXPECT_EQ(GetMouseWheelSteps(), 0);  // only DirectInput counts the wheel
  Key(SDL_SCANCODE_RETURN, false);
  Button(SDL_BUTTON_RIGHT, false);
  Pump();
  EXPECT_EQ(GetMouseInput(), 0);
  EXPECT_EQ(LibraryEnd(), 0);
  EXPECT_NE(Log().find(SJIS("入力関連の終了処理... 完了")), std::string::npos);
}

}  // namespace
