// What the window service shares with the other services of the layer (and
// with nothing above it): the SDL2 window behind an HWND and the SDL2 events
// it takes from the queue.
//
// Only the main window is an SDL2 window; it is created with OpenGL support so
// that the Direct3D service can make its context on it. The window service is
// the one reader of SDL2's event queue: when a thread that owns SDL2 windows
// retrieves its messages, the service drains SDL2's queue, hands every event to
// the listeners below (input, IME), and translates the rest into messages.
#pragma once

#include "platform/base/wintypes.h"

struct SDL_Window;
union SDL_Event;

// The SDL2 window of an HWND, or null for windows without one.
SDL_Window* PlatformGetSdlWindow(HWND window);
// The HWND that carries an SDL2 window id, or null.
HWND PlatformGetHwndFromSdlWindowId(uint32_t windowId);

// Listeners see every SDL2 event before it is translated into messages, on the
// main thread. A listener may be added or removed at any time except from
// inside a listener call.
using PlatformSdlEventListener = void (*)(const SDL_Event& event, void* context);
void PlatformAddSdlEventListener(PlatformSdlEventListener listener, void* context);
void PlatformRemoveSdlEventListener(PlatformSdlEventListener listener, void* context);
// Called from inside a listener: the event being delivered is the listener's
// alone and is not translated into messages (the IME service takes text that
// ends a composition this way).
void PlatformClaimCurrentSdlEvent();
