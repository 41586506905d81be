// A started runtime for the font tests: windowed 640 x 480, on the device or
// (software) on the software renderer, with its log in a directory of the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/core_api.h"
#include "runtime/font/font_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "tests/support/runtime_fixture.h"

class FontRuntimeTest : public RuntimeLogTest {
 protected:
  void StartRuntime(bool hardware, int colorBits = 16) {
    // Font creation and drawing wait while the window is inactive: other
    // test programs' windows on the same display must not make it so.
    PlatformAddSdlEventListener(SwallowFocusEvents, nullptr);
    listening_ = true;
    PrepareWindowedRuntime(directory_);
    SetGraphMode(640, 480, colorBits, 60);
    SetUseHardwareFlag(hardware ? 1 : 0);
    ASSERT_EQ(0, LibraryInit());
    ASSERT_EQ(hardware ? 1 : 0, IsHardwareMode());
  }

  void TearDown() override {
    LibraryEnd();
    SetUseHardwareFlag(1);
    if (listening_) PlatformRemoveSdlEventListener(SwallowFocusEvents, nullptr);
  }

  const std::filesystem::path& Directory() const { return directory_.path(); }

  static FONTHANDLEDATA* Font(int handle) { return GetFontRecord(handle); }

 private:
  bool listening_ = false;
};
