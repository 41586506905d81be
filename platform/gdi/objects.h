// GDI objects: the fonts and bitmaps behind HGDIOBJ handles, and their
// selection into the device contexts of device_context.h.
//
// Handles are live records: a stale or foreign handle is refused, never
// followed. A font deleted while a DC still has it selected is gone for that
// DC too (its calls then fail); a bitmap selected into a DC cannot be deleted
// until it is selected out or the DC is gone, since drawing writes into its
// pixels. Stock objects are never destroyed. Safe on any thread: fonts are
// made and measured on loading workers as well as the main thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/dib.h"

// Stock objects (GetStockObject): the fonts.
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Object types (GetObjectType, GetCurrentObject).
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_MEMDC = 10;

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
DWORD GetObjectType(HGDIOBJ object);

// A bitmap whose pixels the caller reaches directly through *bits, zeroed at
// first. 1, 4, 8, 16, 24 and 32 bits per pixel, BI_RGB or (16 and 32 bits)
// BI_BITFIELDS, DIB_RGB_COLORS; no file-mapping section. Selected into a
// memory DC it is where that DC's drawing goes.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// The typed handles convert to HGDIOBJ as they do in C.
inline HGDIOBJ ToGdiObject(HFONT font) { return reinterpret_cast<HGDIOBJ>(font); }
inline HGDIOBJ ToGdiObject(HBITMAP bitmap) { return reinterpret_cast<HGDIOBJ>(bitmap); }
