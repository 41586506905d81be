// The file namespace: DOS paths of the runtime resolved to Linux paths.
//
// The Linux tree is drive "Z:" (Z:\ is /). A path's bytes are taken in code
// page 932 and converted to UTF-8; "\" and "/" both separate; "." and ".."
// are applied to the text first, as the original platform does, and trailing
// dots and spaces of an element are dropped. Then every element is looked up
// in its directory: the exact name first, else the first name (in byte
// order) that equals it without regard to case (ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic and full-width Latin letters). Relative paths
// start from the process's current directory. Other drive letters and
// network paths do not exist. Characters the original platform forbids in
// names (< > " | ? * : and control characters) make the name invalid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

struct PLATFORM_PATH {
  // 0 when the whole path exists; ERROR_FILE_NOT_FOUND when only the last
  // element is missing (linuxPath then names it as given, in the existing
  // directory); ERROR_PATH_NOT_FOUND when a directory on the way is
  // missing; ERROR_INVALID_NAME for a malformed path.
  DWORD error = 0;
  std::string linuxPath;
};

// The path in the active code page ("A" calls).
PLATFORM_PATH PlatformResolvePath(std::string_view ansiPath);
// The same for a path already in UTF-8 ("W" calls convert from UTF-16).
PLATFORM_PATH PlatformResolveUtf8Path(std::string_view utf8Path);

// A search pattern: the directory part is resolved as above, and the last
// element, which may hold "*" and "?", comes back in UTF-8.
struct PLATFORM_PATTERN {
  DWORD error = 0;          // of the directory part
  std::string directory;    // Linux path of the directory
  std::string pattern;      // UTF-8; empty when the path ends in a separator
};
PLATFORM_PATTERN PlatformResolvePattern(std::string_view ansiPattern);

// An absolute Linux path (UTF-8) as the runtime sees it: "Z:\..." in the
// active code page.
std::string PlatformDosPathFromLinux(std::string_view linuxPath);

// Case-insensitive comparison and wildcard matching of UTF-8 names, as the
// namespace applies them.
bool PlatformNamesEqual(std::string_view a, std::string_view b);
bool PlatformNameMatches(std::string_view pattern, std::string_view name);
