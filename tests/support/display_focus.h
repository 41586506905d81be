// Test programs run side by side on one display: a window that one of them
// shows can take the focus from another's, and a pointer that one of them
// places moves over the others' windows. Every test program keeps that news
// of the display away from the window service, so that a window is active,
// and the pointer is where it is, only as its test makes it. A focus event
// that a test pushes itself carries kTestFocusEventMark in its second data
// word, a pointer movement kTestPointerMark as its mouse; those go through.
#pragma once

#include <SDL2/SDL.h>

constexpr Sint32 kTestFocusEventMark = 0x7E57;
constexpr Uint32 kTestPointerMark = 0x7E57;

// True for a focus change or a pointer movement that no test pushed.
bool IsSharedDisplayNews(const SDL_Event& event);

// The window service listener that every test program runs.
void SwallowSharedDisplayNews(const SDL_Event& event, void* context);

// A window service listener for the tests of a started runtime, which keeps
// away the window's minimising and restoring too: the runtime's window is
// active or not only as a test makes it.
void SwallowFocusEvents(const SDL_Event& event, void* context);

// An SDL2 event filter with the rule of SwallowSharedDisplayNews, for tests
// whose input devices see every event the window service takes, claimed or
// not.
int KeepTestsOwnEvents(void* context, SDL_Event* event);
