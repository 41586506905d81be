/*
 * Builds zero-filled SDL2 events for tests to push, each bound to one window id, with only the
 * fields that its event type reads set. Pointer motion and focus changes get the marks from
 * display_focus.h, in motion.which and window.data2. Keys, text and buttons carry no mark.
 */
#include "tests/support/test_events.h"

#include "tests/support/display_focus.h"

SDL_Event TestKeyEvent(Uint32 window, SDL_Scancode code, bool down) {
  SDL_Event e = {};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  // The key code follows the keyboard layout in effect when the event is built.
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  return e;
}

SDL_Event TestTextEvent(Uint32 window, const char* utf8) {
  SDL_Event e = {};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  // Text longer than the event's buffer is cut to fit and stays NUL-terminated.
  SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
  return e;
}

SDL_Event TestPointerEvent(Uint32 window, int x, int y) {
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.which = kTestPointerMark;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event TestButtonEvent(Uint32 window, Uint8 button, bool down, int x, int y) {
  SDL_Event e = {};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event TestFocusEvent(Uint32 window, bool gained) {
  SDL_Event e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  e.window.data2 = kTestFocusEventMark;
  return e;
}
