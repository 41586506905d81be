/*
 * Describes a Linux file in the platform's terms by running statx on it and deriving attributes,
 * size and the three file times. The target of a link is tried first, and the link itself only
 * when that fails.
 */
#include "platform/kernel/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/kernel/datetime.h"
#include "platform/kernel/files.h"

bool PlatformFileInfo(const std::string& linuxPath, std::string_view name, PLATFORM_FILE_INFO* info) {
  struct statx sx;
  // A dangling link is still an entry of its directory: report the link.
  if (statx(AT_FDCWD, linuxPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 &&
      statx(AT_FDCWD, linuxPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  DWORD attributes = 0;
  // Every entry that is not a directory, links included, is marked ARCHIVE.
  if (S_ISDIR(sx.stx_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  }
  // Only the owner's write bit counts; group and other bits are ignored.
  if ((sx.stx_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  // ".git" is hidden; "." alone fails the length test and ".." is excluded, so neither is hidden.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  info->attributes = attributes;
  // Directories report size 0.
  info->size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  info->lastWriteTime = PlatformUnixTimeToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  info->lastAccessTime = PlatformUnixTimeToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  // Creation time is the birth time only when statx reports it in stx_mask; otherwise the last
  // write time stands in.
  info->creationTime = (sx.stx_mask & STATX_BTIME)
                           ? PlatformUnixTimeToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                           : info->lastWriteTime;
  return true;
}
