/*
 * Sets the runtime up and tears it down in a fixed order: log and window settings come before the
 * screen mode and LibraryInit, and the draw target and colours are set only once the library is
 * up.
 */
#include "tests/support/test_runtime.h"

#include <gtest/gtest.h>

#include "platform/d3d9/fault_hooks.h"
#include "runtime/core/core_api.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"

void PrepareWindowedRuntime(const ScratchDirectory& logDirectory) {
  SetOutputLogFileFlag(1);
  SetLogDirectory(logDirectory.DosPath().c_str());
  ChangeWindowMode(1);
}

void StartDrawingRuntime(const ScratchDirectory& logDirectory, int width, int height) {
  PrepareWindowedRuntime(logDirectory);
  ASSERT_EQ(0, SetGraphMode(width, height, 32, 60));
  // A failed start puts the runtime's log into the failure message.
  ASSERT_EQ(0, LibraryInit()) << logDirectory.ReadLog();
  ASSERT_EQ(0, SetDrawScreen(kDrawScreenBack));
  SetBackgroundColor(100, 150, 200);
  SetTransColor(255, 0, 255);
  ClearDrawScreen(nullptr);
}

void EndDrawingRuntime() {
  LibraryEnd();
  PlatformD3d9ResetFaults();
  SetGraphMode(640, 480, 16, 60);
}
