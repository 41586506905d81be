// Runtime core: start-up and shutdown, the runtime lock, the fatal stop, the
// log, the clocks, the platform functions taken at run time, threads and
// locks, the handle manager and the debugging allocator.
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
// in runtime/core/handle_manager.h.
//
// This header holds the public functions an application calls.
#pragma once

#include <cstdint>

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
