// A started runtime for the tests of the main window and the pump: windowed,
// the log in a scratch directory, ended again after each test.
//
// Test programs run side by side on one display, and their windows take the
// focus from each other; the display's focus news is kept from the window
// service here (SwallowFocusEvents), so that a window is active or not only
// as a test makes it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user.h"
#include "runtime/core/main_window.h"
#include "runtime/core/startup.h"
#include "runtime/graphics/screen_mode.h"
#include "tests/support/display_focus.h"
#include "tests/support/runtime_log.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_runtime.h"

class RuntimeTest : public RuntimeLogTest {
 protected:
  void SetUp() override {
    PlatformAddSdlEventListener(SwallowFocusEvents, nullptr);
    PlatformSetCreateWindowFailure(false);
    SetMainScreenSize(0, 0);
    SetAutoEmulation320x240Flag(0);
    SetAlwaysRunFlag(0);
    PrepareWindowedRuntime(directory_);
    // Each test chooses its own caption and so its own class name.
    WindowState.className[0] = '\0';
    WindowState.caption[0] = '\0';
  }
  void TearDown() override {
    LibraryEnd();
    SetAlwaysRunFlag(0);
    PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }
  // Dispatches whatever the window service queued during start-up.
  static void DrainQueue() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
};
