// A started runtime for the tests of the main window and the pump: windowed,
// the log in a scratch directory, ended again after each test.
//
// Test programs run side by side on one display, and their windows take the
// focus from each other; the display's focus news is kept from the window
// service here, so that a window is active or not only as a test makes it;
// a focus event that a test pushes itself carries kTestFocusEventMark in its
// second data word and goes through.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user.h"
#include "runtime/core/main_window.h"
#include "runtime/core/startup.h"
#include "runtime/graphics/screen_mode.h"
#include "tests/runtime/core/core_test_support.h"
#include "tests/support/display_focus.h"

inline void SwallowFocusEvents(const SDL_Event& event, void*) {
  if (event.type != SDL_WINDOWEVENT || event.window.data2 == kTestFocusEventMark) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      PlatformClaimCurrentSdlEvent();
      break;
    default:
      break;
  }
}

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformAddSdlEventListener(SwallowFocusEvents, nullptr);
    PlatformSetCreateWindowFailure(false);
    SetOutputLogFileFlag(1);
    SetLogDirectory(directory_.DosPath().c_str());
    SetMainScreenSize(0, 0);
    SetAutoEmulation320x240Flag(0);
    SetAlwaysRunFlag(0);
    ChangeWindowMode(1);
    // Each test chooses its own caption and so its own class name.
    WindowState.className[0] = '\0';
    WindowState.caption[0] = '\0';
  }
  void TearDown() override {
    LibraryEnd();
    SetAlwaysRunFlag(0);
    PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }
  std::string Log() const { return directory_.ReadLog(); }
  bool Logged(const char* text) const { return Log().find(text) != std::string::npos; }
  // Dispatches whatever the window service queued during start-up.
  static void DrainQueue() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  ScratchDirectory directory_;
};
