// The mouse cursor: its display count, its shape and its position.
//
// The cursor shows over the SDL2 window while the display count is 0 or more
// and a cursor shape is set. The position is kept in screen coordinates of the
// layer's window model and follows SDL2's mouse events and SetCursorPos.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/user/window.h"

// Standard resources (with a null instance).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Returns the new display count.
int ShowCursor(BOOL show);
// Returns the previous shape; null hides the cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Only IDC_ARROW with a null instance is known; anything else is null.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// The program carries no icon resources: always null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
