// The clipboard: CF_TEXT in the active code page, held in global memory.
//
// One thread at a time has the clipboard open. Text set here also goes to the
// desktop's clipboard through SDL2 when SDL2's video is up, and text read here
// comes from it, converted between UTF-8 and the active code page.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/kernel/heap.h"

constexpr UINT CF_TEXT = 1;

// Fails while another thread has the clipboard open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every format held; needs the clipboard open.
BOOL EmptyClipboard();
// The clipboard takes over the memory (freed by the next EmptyClipboard or
// SetClipboardData of the format); returns it, or null on failure.
HANDLE SetClipboardData(UINT format, HANDLE memory);
// The memory stays the clipboard's; null when the format is not held.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
