// Painting: the invalid area of a window and WM_PAINT.
//
// A window's invalid area is kept as one bounding rectangle; a visible window
// with a non-empty area gets WM_PAINT when its queue is otherwise empty.
// BeginPaint hands out a window DC of the drawing service (platform/gdi,
// GetDC), which EndPaint releases.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/device_context.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the window has an invalid area.
BOOL UpdateWindow(HWND window);
// Validates the invalid area and hands it over in the structure.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
