#include "runtime/file/file_access.h"

#include "platform/kernel/kernel.h"

// Until the table itself is built here, the default set's directory slots
// are the only ones, and they reach the current directory directly.
int SetFileAccessFunctions(const FILEACCESSFUNCTIONS*) { return 0; }

int FileFuncSetDir(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }

int FileFuncGetDir(char* buffer) {
  DWORD length = GetCurrentDirectoryA(kFileDirectoryBufferSize, buffer);
  if (length == 0 || length >= static_cast<DWORD>(kFileDirectoryBufferSize)) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}
