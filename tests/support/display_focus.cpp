/*
 * Holds the rule that keeps other test programs' focus changes and pointer movements away from
 * this program, and switches it on for every test. IsSharedDisplayNews is the single rule: the
 * listeners claim the current event when it matches, and the SDL filter drops it.
 */
#include "tests/support/display_focus.h"

#include <gtest/gtest.h>

#include "platform/user/sdl_bridge.h"

bool IsSharedDisplayNews(const SDL_Event& event) {
  if (event.type == SDL_MOUSEMOTION) return event.motion.which != kTestPointerMark;
  if (event.type != SDL_WINDOWEVENT || event.window.data2 == kTestFocusEventMark) return false;
  Uint8 what = event.window.event;
  return what == SDL_WINDOWEVENT_FOCUS_GAINED || what == SDL_WINDOWEVENT_FOCUS_LOST ||
         what == SDL_WINDOWEVENT_TAKE_FOCUS;
}

void SwallowSharedDisplayNews(const SDL_Event& event, void*) {
  if (IsSharedDisplayNews(event)) PlatformClaimCurrentSdlEvent();
}

void SwallowFocusEvents(const SDL_Event& event, void*) {
  // Unlike the shared rule, this lets pointer movement and take-focus through, but also claims
  // minimising and restoring.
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

// SDL drops an event whose filter returns 0 and keeps it on 1.
int KeepTestsOwnEvents(void*, SDL_Event* event) { return IsSharedDisplayNews(*event) ? 0 : 1; }

namespace {

class DisplayFocusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { PlatformAddSdlEventListener(SwallowSharedDisplayNews, nullptr); }
  void TearDown() override { PlatformRemoveSdlEventListener(SwallowSharedDisplayNews, nullptr); }
};

// The support library is linked as objects, so this registers in every
// test program.
[[maybe_unused]] ::testing::Environment* const gDisplayFocus =
    ::testing::AddGlobalTestEnvironment(new DisplayFocusEnvironment);

}  // namespace
