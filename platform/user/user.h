// The window service: windows and their classes, the per-thread message
// queues, timers, painting, the keyboard and mouse as messages, the cursor,
// the display and its modes, the clipboard and message boxes.
//
// Owns: every HWND, every thread's message queue, the one SDL2 window (the
// program's main window) and SDL2's event queue, whose events it hands to the
// other services' listeners first (sdl_bridge.h) and then turns into that
// window's messages. Calls below it: SDL2 video and events, and the kernel
// service for threads, clocks, code pages and global memory.
//
// Limits: one SDL2 window per process, made by the process's main thread; a
// window may only be destroyed by its own thread; class and window extra
// bytes are at most 40 each; invalid areas are kept as one rectangle.
#pragma once

#include "platform/user/clipboard.h"
#include "platform/user/cursor.h"
#include "platform/user/display.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
