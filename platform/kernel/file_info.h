// What the file calls and the find searches report about a Linux file: its
// attributes, times and size in the original platform's terms.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

struct PLATFORM_FILE_INFO {
  DWORD attributes = 0;
  FILETIME creationTime{};
  FILETIME lastAccessTime{};
  FILETIME lastWriteTime{};
  uint64_t size = 0;
};

// name is the entry's own name (a leading "." makes it hidden). False when
// the file cannot be examined.
bool PlatformFileInfo(const std::string& linuxPath, std::string_view name, PLATFORM_FILE_INFO* info);
