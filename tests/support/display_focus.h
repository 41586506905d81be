// Test programs run side by side on one display, and a window that one of
// them shows can take the focus from another's. Every test program keeps the
// display's focus news away from the window service, so that a window is
// active or not only as its test makes it; a focus event that a test pushes
// itself carries kTestFocusEventMark in its second data word and goes through.
#pragma once

#include <SDL2/SDL.h>

constexpr Sint32 kTestFocusEventMark = 0x7E57;

// The window service listener that every test program runs.
void SwallowDisplayFocusEvents(const SDL_Event& event, void* context);
