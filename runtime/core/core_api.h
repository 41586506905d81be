// Runtime core: start-up and shutdown, the runtime lock, the fatal stop, the
// main window with its procedure and message pump, the log, the clocks, the
// platform functions taken at run time, threads and locks, the handle
// manager, the debugging allocator, asynchronous loading with the main-thread
// call queue, character sets and string functions, the ring buffer and the
// random numbers.
//
// Owns: the runtime's start-up state and settings, the runtime lock, the log
// file "Log.txt", the table of platform functions, every handle manager's
// generic part and every block of runtime memory. Calls below it: the
// platform layer's kernel, user and COM services, and the start and end
// calls of every other runtime area, in a fixed order.
//
// Text: the runtime's strings are Shift-JIS (code page 932) at run time,
// which is what the log file holds and what the "A" platform calls take. The
// sources are UTF-8; a literal with non-ASCII text is written SJIS("...")
// (runtime/core/text_encoding.h) and converted once, at first use, through
// the kernel's code-page calls.
//
// Limits: 4,096 threads queue for the runtime lock (more poll); log and
// fatal messages are formatted into 1,024 bytes; handles follow the layout
// in runtime/core/handle_manager.h; 32 loading workers, at most (logical
// processors - 1) running, 32,768 queued tasks; five window messages per
// pump call.
//
// This header holds the public functions an application calls.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

// Start-up and shutdown. LibraryInit returns 0 (also when already started)
// or -1, and may be tried again after a failure; LibraryEnd always returns 0.
int LibraryInit();
int LibraryEnd();
int GetEndRequestFlag();

// Settings, which may be given before start-up and survive it.
int SetMainWindowText(const char* text);  // the caption, at most 255 bytes
int SetAlwaysRunFlag(int flag);
int GetAlwaysRunFlag();
int SetOutputLogFileFlag(int flag);  // 0 writes no log file and echoes nothing
// The directory of "Log.txt"; by default the start-up directory. -1 when the
// path does not fit in 255 bytes.
int SetLogDirectory(const char* path);

// The fatal stop: logs the message, ends the runtime as far as it can and
// ends the process with exit code -1, from any thread.
[[noreturn]] void ErrorExit(const char* message);
[[noreturn]] void ErrorExitFmt(const char* format, ...);

// Main window.
int ChangeWindowMode(int windowed);  // 1 windowed, 0 full screen
HWND GetMainWindowHandle();
int GetWindowModeFlag();
int GetWindowActiveFlag();
// 1 once the runtime has asked its own window to close.
int GetWindowCloseFlag();
// The cursor position: relative to the client area in windowed mode
// (negative left of or above it), on the screen in full screen; 0.
int GetMousePoint(int* x, int* y);
// The desktop's size and colour depth; each pointer may be null; 0.
int GetDesktopScreenInfo(int* width, int* height, int* colorBits);

// The message pump, once per frame: 0 go on, -1 the program must end (and
// from then on always -1).
int ProcessMessage();

// Asynchronous loading: whether loaders queue their work on the loading
// workers by default; the tasks still queued or running.
int SetAsyncLoadDefault(int flag);
int GetAsyncLoadDefault();
int GetAsyncTaskCount();

// Random numbers: MT19937 (1998 form). GetRandom gives 0..max.
int SeedRandom(uint32_t seed);
int GetRandom(int32_t max);
uint32_t GetRandom32();

// The log. Each returns -1, so failure paths can return its result.
int ErrorLogAdd(const char* text);
int ErrorLogFmtAdd(const char* format, ...);  // adds a line end
int ErrorLogTabAdd();
int ErrorLogTabSub();

// Clocks: milliseconds (0..2^31-1, wrapping; -1 before start-up) and the
// 64-bit microsecond counter on which frames are paced (-1 when no clock).
int GetNowCount(int ignored = 0);
int64_t GetNowHiPerformanceCount();

struct DATEDATA {
  int Year;
  int Mon;
  int Day;
  int Hour;
  int Min;
  int Sec;
};

// Clipboard text. GetClipboardText with a null buffer returns the size to
// allocate; -1 when there is no text.
int GetClipboardText(char* buffer);
int SetClipboardText(const char* text);
