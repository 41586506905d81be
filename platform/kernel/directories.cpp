/*
 * Implements the current-directory calls and directory creation and removal over getcwd, chdir,
 * mkdir and rmdir. Incoming paths go through PlatformResolvePath, which yields a Linux path and an
 * error code; the current directory goes back out through PlatformDosPathFromLinux. Failures set
 * the thread's last error, mostly mapped from errno by PlatformErrorFromErrno, with specific codes
 * where the mapping would differ.
 */
#include "platform/kernel/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/path_namespace.h"

namespace {

// getcwd fails when the directory path is longer than this buffer.
constexpr size_t kMaxPathBytes = 4096;
constexpr mode_t kDirectoryMode = 0777;  // narrowed by the umask

// Copies a result string the way the original platform's size queries work.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer) {
  // A null buffer, or one without room for the terminator, gets the size needed and nothing
  // written. For the 4-character "Z:\a", a length of 4 returns 5, and a length of 5 copies it and
  // returns 4.
  if (buffer == nullptr || text.size() >= bufferLength) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  char cwd[kMaxPathBytes];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) {
    SetLastError(PlatformErrorFromErrno(errno));
    return 0;
  }
  return CopyOut(PlatformDosPathFromLinux(cwd), bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PLATFORM_PATH resolved = PlatformResolvePath(path);
  if (resolved.error != 0) {
    SetLastError(resolved.error);
    return FALSE;
  }
  struct stat st;
  // stat follows links. A missing path and a non-directory both report ERROR_DIRECTORY.
  if (stat(resolved.linuxPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(resolved.linuxPath.c_str()) != 0) {
    SetLastError(PlatformErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PLATFORM_PATH resolved = PlatformResolvePath(path);
  // Successful resolution means the entry is already there. Only ERROR_FILE_NOT_FOUND leads on to
  // mkdir; any other resolution error is passed on.
  if (resolved.error == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (resolved.error != ERROR_FILE_NOT_FOUND) {
    SetLastError(resolved.error);
    return FALSE;
  }
  if (mkdir(resolved.linuxPath.c_str(), kDirectoryMode) != 0) {
    // Covers an entry made between resolution and mkdir; the general mapping would give
    // ERROR_FILE_EXISTS for EEXIST instead.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : PlatformErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PLATFORM_PATH resolved = PlatformResolvePath(path);
  if (resolved.error != 0) {
    SetLastError(resolved.error);
    return FALSE;
  }
  if (rmdir(resolved.linuxPath.c_str()) != 0) {
    // The general mapping would turn ENOTDIR into ERROR_PATH_NOT_FOUND.
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : PlatformErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
