// The process: its file name, debugger output and exit.
#pragma once

#include "platform/base/wintypes.h"

// The program's own path as "Z:\..." (module null or the program's
// instance); other modules have no file. A short buffer gets as much as fits,
// terminated, with the result nSize and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Debugger output goes to stderr, converted to UTF-8, only while the
// environment variable MORVANE_DEBUG_OUTPUT is set and not empty; otherwise
// it is dropped, as with no debugger attached.
void OutputDebugStringA(LPCSTR text);

// Ends the process at once with the exit code (the low 8 bits reach the
// parent on Linux, so -1 reads as 255); no destructors run.
[[noreturn]] void ExitProcess(UINT exitCode);
