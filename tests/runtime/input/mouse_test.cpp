/*
 * Checks the input runtime's mouse readings on both systems by pushing SDL button, wheel and
 * motion events and pumping them before each read. GetMouseInput packs the held buttons as
 * kMouseInput bits, and GetMouseWheelSteps returns the wheel total gathered since its last call,
 * then clears it. GetMousePoint maps the window position back through WindowState's scale.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/main_window.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"

namespace {

using input_test::System;

class MouseTest : public InputTest, public ::testing::WithParamInterface<System> {
 protected:
  void BeforeStart() override { input_test::SetSystem(GetParam()); }

  static void Wheel(int steps) {
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = WindowId();
    e.wheel.y = steps;
    Push(e);
  }

  static void MoveTo(int x, int y) { Push(TestPointerEvent(WindowId(), x, y)); }
};

TEST_P(MouseTest, ButtonsAsBits) {
  EXPECT_EQ(GetMouseInput(), 0);
  Button(SDL_BUTTON_LEFT, true);
  Button(SDL_BUTTON_MIDDLE, true);
  Pump();
  EXPECT_EQ(GetMouseInput(), kMouseInputLeft | kMouseInputMiddle);
  Button(SDL_BUTTON_LEFT, false);
  Button(SDL_BUTTON_RIGHT, true);
  Pump();
  // Left is released and right pressed in the same pump while middle stays held, so the result is
  // right|middle.
  EXPECT_EQ(GetMouseInput(), kMouseInputRight | kMouseInputMiddle);
  Button(SDL_BUTTON_MIDDLE, false);
  Button(SDL_BUTTON_RIGHT, false);
  Pump();
  EXPECT_EQ(GetMouseInput(), 0);
}

TEST_P(MouseTest, WheelCountsWholeStepsOnce) {
  EXPECT_EQ(GetMouseWheelSteps(), 0);
  Wheel(1);
  Wheel(2);
  Pump();
  // Reading the buttons in between keeps the wheel's movement.
  GetMouseInput();
  EXPECT_EQ(GetMouseWheelSteps(), 3);
  // A second read straight after returns 0, so the gathered total is handed out only once.
  EXPECT_EQ(GetMouseWheelSteps(), 0);
  Wheel(-1);
  Pump();
  EXPECT_EQ(GetMouseWheelSteps(), -1);
}

TEST_P(MouseTest, PointIsInClientCoordinatesThroughTheWindowScale) {
  MoveTo(100, 50);
  Pump();
  int x = -1, y = -1;
  ASSERT_EQ(GetMousePoint(&x, &y), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  // A window shown at twice the screen's size maps back onto the screen.
  WindowState.scaleX = 2.0;
  WindowState.scaleY = 2.0;
  MoveTo(300, 120);
  Pump();
  ASSERT_EQ(GetMousePoint(&x, &y), 0);
  // 300 / 2 = 150 and 120 / 2 = 60, so the window coordinate is divided by the scale.
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 60);
  // Restores the scale so the shared WindowState does not carry into later tests.
  WindowState.scaleX = WindowState.scaleY = 1.0;
}

INSTANTIATE_TEST_SUITE_P(Systems, MouseTest, ::testing::Values(System::kXP, System::k7),
                         [](const ::testing::TestParamInfo<System>& info) {
                           return info.param == System::kXP ? std::string("XP") : std::string("Seven");
                         });

}  // namespace
