#include "tests/support/display_focus.h"

#include <gtest/gtest.h>

#include "platform/user/sdl_bridge.h"

void SwallowDisplayFocusEvents(const SDL_Event& event, void*) {
  if (event.type != SDL_WINDOWEVENT || event.window.data2 == kTestFocusEventMark) return;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    PlatformClaimCurrentSdlEvent();
  }
}

namespace {

class DisplayFocusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { PlatformAddSdlEventListener(SwallowDisplayFocusEvents, nullptr); }
  void TearDown() override { PlatformRemoveSdlEventListener(SwallowDisplayFocusEvents, nullptr); }
};

// The support library is linked as objects, so this registers in every
// test program.
[[maybe_unused]] ::testing::Environment* const gDisplayFocus =
    ::testing::AddGlobalTestEnvironment(new DisplayFocusEnvironment);

}  // namespace
