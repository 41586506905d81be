// CloseHandle, common to every kernel object: threads, events, files and
// find searches.
#pragma once

#include "platform/base/wintypes.h"

// Closes any kernel handle. A closed or foreign handle gives FALSE with
// ERROR_INVALID_HANDLE; it is never taken for another object.
BOOL CloseHandle(HANDLE handle);

// Test hook: the number of kernel handles currently open in the process.
size_t PlatformKernelHandleCount();
