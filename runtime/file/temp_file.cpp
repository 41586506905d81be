// Temporary files for the sound and movie code. The name is chosen here and
// the file created in the same step with CREATE_NEW, so no other process can
// slip a file or a link in under the name; the platform makes files in the
// shared temporary directory private to the user.
#include <cstring>

#include "platform/kernel/kernel.h"
#include "runtime/core/string_functions.h"
#include "runtime/file/file_api.h"
#include "runtime/file/path_convert.h"

namespace {

constexpr DWORD kTempPathMax = 256;
constexpr int kTempAttempts = 1024;
constexpr UINT kTempNumberLimit = 0xFFFF;

}  // namespace

void* CreateTempFile(char* name) {
  char directory[kTempPathMax + 2];
  DWORD length = GetTempPathA(kTempPathMax, directory);
  if (length == 0 || length > kTempPathMax) return INVALID_HANDLE_VALUE;
  if (directory[length - 1] != '\\') {
    directory[length] = '\\';
    directory[length + 1] = '\0';
  }
  UINT start = static_cast<UINT>(GetTickCount() ^ (GetCurrentThreadId() << 8));
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    UINT number = (start + static_cast<UINT>(attempt)) % kTempNumberLimit + 1;
    char tempName[MAX_PATH];
    if (GetTempFileNameA(directory, "tmp", number, tempName) == 0) return INVALID_HANDLE_VALUE;
    char fullName[kFilePathMax];
    if (ConvertFullPath(tempName, fullName, nullptr) != 0) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileA(fullName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      if (name != nullptr) StrCopyS(name, kFilePathMax, fullName);
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}
