/*
 * Reports the program's own path in DOS form from the /proc/self/exe link, sends debugger output
 * to stderr only while an environment variable is set, and ends the process after flushing stdio
 * without running destructors.
 */
#include "platform/kernel/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path_namespace.h"

namespace {
// Size of the readlink buffer; one byte is held back, so at most 4095 bytes of the link are read.
constexpr size_t kMaxLinkBytes = 4096;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  // Only a null module or the program's own handle has a file; any other module fails with
  // ERROR_MOD_NOT_FOUND.
  if (module != nullptr && module != GetModuleHandleA(nullptr)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char link[kMaxLinkBytes];
  // readlink does not terminate its output, so the returned length is what marks the end of the
  // path below.
  ssize_t length = readlink("/proc/self/exe", link, sizeof(link) - 1);
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string path = PlatformDosPathFromLinux(std::string_view(link, static_cast<size_t>(length)));
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A buffer of path.size()+1 bytes or more takes the whole path with its terminator: a 10-byte
  // path fits size 11 and returns 10, while size 10 falls through to truncation.
  if (path.size() < size) {
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  // Truncated copy of size-1 bytes plus a terminator; returning size itself lets a caller tell
  // this case from a full fit.
  std::memcpy(fileName, path.data(), size - 1);
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  const char* wanted = std::getenv("MORVANE_DEBUG_OUTPUT");
  if (wanted == nullptr || wanted[0] == 0) return;
  std::string utf8 = PlatformAnsiToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void ExitProcess(UINT exitCode) {
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(exitCode));
}
