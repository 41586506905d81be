/*
 * Builds absolute paths in the caller's buffer: the start of the input picks a base (a network
 * prefix, the drive of the current directory, an explicit drive, or the whole current directory),
 * then each element is appended after a "\", with "." dropped and ".." removing the last element.
 * PathBuilder keeps the output terminated and refuses any append that would overflow, and every
 * overflow empties dest and returns -1. Lead bytes follow the character set in force, so element
 * scans, trailing-separator trimming and upper-casing take two-byte characters whole.
 */
#include "runtime/file/path_convert.h"

#include <cstring>

#include "platform/kernel/kernel.h"

#include "runtime/core/char_set.h"
#include "runtime/file/archive_format.h"
#include "runtime/file/file_access.h"
#include "runtime/file/file_api.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Lead bytes of the character set in force.
bool IsLead(char c) { return IsLeadByte(static_cast<unsigned char>(c), GetCharSet()) != 0; }

class PathBuilder {
 public:
  // The size must be at least 1, since the terminator is written at once.
  PathBuilder(char* dest, size_t size) : dest_(dest), size_(size) { dest_[0] = '\0'; }

  bool Append(const char* text, size_t length) {
    // The +1 reserves the terminator; a refused append leaves the buffer as it was.
    if (length_ + length + 1 > size_) return false;
    std::memcpy(dest_ + length_, text, length);
    length_ += length;
    dest_[length_] = '\0';
    return true;
  }

  // Removes the last element: back to the last "\", "/" or ":" found by a
  // walk from the start that steps over double-byte characters; a ":" stays.
  void RemoveLast() {
    size_t cut = 0;
    bool found = false;
    // The walk runs from the start because a trail byte can equal a separator and only a forward
    // walk knows which bytes are trail bytes.
    for (size_t i = 0; i < length_;) {
      if (IsLead(dest_[i]) && i + 1 < length_) {
        i += 2;
        continue;
      }
      if (IsSeparator(dest_[i])) cut = i, found = true;
      if (dest_[i] == ':') cut = i + 1, found = true;
      ++i;
    }
    // With no separator or colon everything is removed; e.g. "C:\a\b" becomes "C:\a", "C:\a"
    // becomes "C:", and "C:" stays "C:".
    length_ = found ? cut : 0;
    dest_[length_] = '\0';
  }

  size_t Length() const { return length_; }

 private:
  char* dest_;
  size_t size_;
  size_t length_ = 0;
};

void UpperInPlace(char* text) {
  for (size_t i = 0; text[i] != '\0'; ++i) {
    // A lead byte skips its trail byte, which is never upper-cased.
    if (IsLead(text[i]) && text[i + 1] != '\0') {
      ++i;
    } else if (text[i] >= 'a' && text[i] <= 'z') {
      text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
  }
}

}  // namespace

int ConvertFullPathN(const char* path, char* dest, size_t destSize, const char* currentDirectory) {
  if (dest == nullptr || destSize == 0) return -1;
  char current[kFilePathMax];
  if (currentDirectory == nullptr) {
    // A failed directory read leaves an empty base.
    if (FileFuncGetDir(current) != 0) current[0] = '\0';
    currentDirectory = current;
  }
  PathBuilder out(dest, destSize);
  if (path == nullptr) {
    if (!out.Append(currentDirectory, std::strlen(currentDirectory))) return dest[0] = '\0', -1;
    return 0;
  }

  const char* p = path;
  // The same separator twice, "\\" or "//", starts a network path.
  if (IsSeparator(p[0]) && p[1] == p[0]) {
    // A network path: "\" now, the "\" before the first element follows.
    if (!out.Append("\\", 1)) return dest[0] = '\0', -1;
    p += 2;
  } else if (IsSeparator(p[0])) {
    // A root-relative path keeps the drive of the current directory, its first two characters
    // ("C:" of "C:\work"), or fewer when it is shorter; "\x" then becomes "C:\x".
    size_t drive = currentDirectory[0] == '\0' ? 0 : currentDirectory[1] == '\0' ? 1 : 2;
    if (!out.Append(currentDirectory, drive)) return dest[0] = '\0', -1;
    p += 1;
  } else if (p[0] != '\0' && p[1] == ':') {
    if (!out.Append(p, 2)) return dest[0] = '\0', -1;
    p += 2;
    if (IsSeparator(*p)) ++p;
  } else {
    // A relative path starts from the current directory without its trailing separators, so
    // "C:\work\" and "a" give "C:\work\a".
    size_t length = std::strlen(currentDirectory);
    while (length > 0 && IsSeparator(currentDirectory[length - 1])) {
      // A trail byte "\" ends a double-byte character, not the path.
      bool trail = length >= 2 && IsLead(currentDirectory[length - 2]);
      if (trail) break;
      --length;
    }
    if (!out.Append(currentDirectory, length)) return dest[0] = '\0', -1;
  }

  while (*p != '\0') {
    size_t length = 0;
    while (p[length] != '\0' && !IsSeparator(p[length])) {
      length += IsLead(p[length]) && p[length + 1] != '\0' ? 2 : 1;
    }
    // Only a "." or ".." followed by a separator is special; a final one is appended as a plain
    // element.
    bool last = p[length] == '\0';
    if (length == 0) {
      // An empty element is skipped.
    } else if (!last && length == 1 && p[0] == '.') {
      // "." is dropped.
    } else if (!last && length == 2 && p[0] == '.' && p[1] == '.') {
      out.RemoveLast();
    } else {
      if (!out.Append("\\", 1) || !out.Append(p, length)) return dest[0] = '\0', -1;
    }
    p += length;
    // Steps over one separator; repeated separators give empty elements, which are skipped.
    if (*p != '\0') ++p;
  }
  return 0;
}

int ConvertFullPath(const char* path, char* dest, const char* currentDirectory) {
  return ConvertFullPathN(path, dest, kFilePathMax, currentDirectory);
}

int UpperFullPath(const char* path, char* dest) {
  char current[kFilePathMax];
  // The base comes from the platform's current directory, not from the file-access table.
  if (GetCurrentDirectoryA(kFilePathMax, current) == 0) current[0] = '\0';
  if (ConvertFullPath(path, dest, current) != 0) return -1;
  UpperInPlace(dest);
  return 0;
}
