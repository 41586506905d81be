// The SDL2 events that tests push to a window (named by its SDL2 id) in
// place of the display: keys, typed text, the pointer, its buttons and the
// window's focus. The pointer's movements and the focus changes carry the
// marks that let them through the guard against the shared display's news
// (display_focus.h).
#pragma once

#include <SDL2/SDL.h>

// A key by its scancode, with the key code the keyboard layout gives it.
SDL_Event TestKeyEvent(Uint32 window, SDL_Scancode code, bool down);
// Text as the system's input method or keyboard layout types it (UTF-8).
SDL_Event TestTextEvent(Uint32 window, const char* utf8);
SDL_Event TestPointerEvent(Uint32 window, int x, int y);
// A button event carries the pointer's place, as the display sends it.
SDL_Event TestButtonEvent(Uint32 window, Uint8 button, bool down, int x = 0, int y = 0);
SDL_Event TestFocusEvent(Uint32 window, bool gained);
