// Directory searches: FindFirstFileA, FindNextFileA, FindClose.
//
// The directory part of the pattern resolves through the drive "Z:"
// namespace; the last element may hold "*" and "?" and matches names without
// regard to case ("*.*" matches every name, "name.*" also "name"). A search
// lists the directory once, at FindFirstFileA, sorted without regard to case
// with "." and ".." first (they exist in every directory but the root).
// Names come in code page 932; a character with no form there is "?".
// Names that do not fit MAX_PATH bytes are left out.
#pragma once

#include "platform/base/wintypes.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the directory does not exist.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE search);
