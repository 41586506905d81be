// Directories: the process's current directory (shown as "Z:\..."),
// creating and removing directories.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/kernel/threads.h"

// The result is the length without the terminator; when the buffer is too
// small, the size needed with the terminator, and nothing is written.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryA(LPCSTR path);
