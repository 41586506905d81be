// A started runtime for the input tests, fed with SDL2 events through the
// window service and the pump, as a player's keys and mouse reach it.
//
// Test programs may share one display, where the windows of other programs
// move the real focus and the pointer; SDL2's focus events and pointer
// movements are filtered before they are queued, so that only the tests' own
// reach the runtime and the input devices (which see every event the window
// service takes, claimed or not).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/com/com.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/sdl_bridge.h"
#include "runtime/core/message_pump.h"
#include "runtime/input/char_input.h"
#include "runtime/input/input_system.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/test_events.h"

namespace input_test {

// Windows versions the runtime tells apart: XP reads the DirectInput
// keyboard, 7 the window service's key state.
enum class System { kXP, k7 };

inline void SetSystem(System system) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  info.dwMajorVersion = system == System::kXP ? 5 : 6;
  info.dwMinorVersion = 1;
  info.dwBuildNumber = system == System::kXP ? 2600 : 7601;
  PlatformSetVersionInfo(&info);
}

}  // namespace input_test

class InputTest : public RuntimeTest {
 protected:
  // Runs before the runtime starts: pads to attach, classes to hide.
  virtual void BeforeStart() {}

  void SetUp() override {
    RuntimeTest::SetUp();
    input_test::SetSystem(system_);
    BeforeStart();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(LibraryInit(), 0);
    SDL_SetEventFilter(KeepTestsOwnEvents, nullptr);
    SDL_FilterEvents(KeepTestsOwnEvents, nullptr);
    Pump();
    Focus(true);
  }

  void TearDown() override {
    SDL_SetEventFilter(nullptr, nullptr);
    RuntimeTest::TearDown();
    PlatformSetVersionInfo(nullptr);
    PlatformResetHiddenComClasses();
  }

  static uint32_t WindowId() { return SDL_GetWindowID(PlatformGetSdlWindow(GetMainWindowHandle())); }

  // Lets the pump take every queued event and message, with its upkeep
  // (keyboard refresh, key-input editing) after each round. The pump of an
  // inactive window returns only once the window is active again (unless
  // it always runs), and only a test can make it active here: while the
  // window is inactive, what is queued (the display's exposures and pointer
  // crossings come at any time) waits for the round that Focus(true) starts.
  static void Pump() {
    MSG message;
    for (int round = 0; round < 100; ++round) {
      if (NeedsInactiveWait()) break;
      ProcessMessage();
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0 &&
          !PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        break;
      }
    }
    // The keyboard is read at most once per millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  static void Key(SDL_Scancode code, bool down) { Push(TestKeyEvent(WindowId(), code, down)); }

  // A key pressed and let go.
  static void Tap(SDL_Scancode code) {
    Key(code, true);
    Key(code, false);
  }

  // Text as the system's input method or keyboard layout types it (UTF-8).
  static void Text(const char* utf8) { Push(TestTextEvent(WindowId(), utf8)); }

  static void Editing(const char* utf8, int start, int length) {
    SDL_Event e = {};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = WindowId();
    SDL_strlcpy(e.edit.text, utf8, sizeof(e.edit.text));
    e.edit.start = start;
    e.edit.length = length;
    Push(e);
  }

  static void Button(Uint8 button, bool down) { Push(TestButtonEvent(WindowId(), button, down)); }

  // What the display sends when another program's window uncovers this one.
  static void Expose() {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    Push(e);
  }

  static void Focus(bool gained) {
    Push(TestFocusEvent(WindowId(), gained));
    Pump();
  }

  input_test::System system_ = input_test::System::k7;
};
