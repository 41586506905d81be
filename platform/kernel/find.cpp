/*
 * FindFirstFileA resolves the pattern, reads the directory in one pass and keeps each entry whose
 * name matches, fits cFileName once converted, and whose file information can be read. It then
 * sorts those entries by a case-folded key and stores the whole list in a FindObject registered in
 * the kernel handle table. FindNextFileA hands out the stored entries in order, so later changes
 * to the directory are not seen. FindClose checks that the handle is a search before closing it.
 */
#include "platform/kernel/find.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/file_info.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/path_namespace.h"

namespace {

class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(KernelObjectKind::kFind) {}
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry the next FindNextFileA returns; FindFirstFileA has already given entry 0,
  // so it starts at 1.
  size_t next = 0;  // one search is used by one thread at a time
};

struct Listed {
  std::string sortKey;
  WIN32_FIND_DATAA data;
};

bool Fill(const std::string& directory, const std::string& name, WIN32_FIND_DATAA* data) {
  std::string ansi = PlatformUtf8ToAnsi(name);
  // The converted name plus its terminator must fit, so a 260-byte name in a 260-byte cFileName is
  // refused.
  if (ansi.size() >= sizeof(data->cFileName)) return false;
  // Avoids a doubled slash such as "//name" at the root.
  std::string path = directory == "/" ? "/" + name : directory + "/" + name;
  PLATFORM_FILE_INFO info;
  if (!PlatformFileInfo(path, name, &info)) return false;
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = info.attributes;
  data->ftCreationTime = info.creationTime;
  data->ftLastAccessTime = info.lastAccessTime;
  data->ftLastWriteTime = info.lastWriteTime;
  data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(info.size);
  std::memcpy(data->cFileName, ansi.c_str(), ansi.size() + 1);
  return true;
}

// A key that sorts names as the original platform's file system lists them.
std::string SortKey(const std::string& name) {
  // These one-byte keys sort before any key that starts with a printable character, so "." comes
  // first and ".." second.
  if (name == ".") return std::string("\x01", 1);
  if (name == "..") return std::string("\x02", 1);
  std::string key;
  // Only ASCII a-z is folded; other bytes stay as they are. Names that differ only in case get
  // equal keys, and std::sort leaves their order unspecified.
  for (char c : name) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return key;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  PLATFORM_PATTERN where = PlatformResolvePattern(pattern);
  if (where.error != 0) {
    SetLastError(where.error);
    return INVALID_HANDLE_VALUE;
  }
  if (where.pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(where.directory.c_str());
  if (dir == nullptr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<Listed> listed;
  const bool atRoot = where.directory == "/";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The root has no "." or "..", so they are dropped there.
    if (atRoot && (name == "." || name == "..")) continue;
    if (!PlatformNameMatches(where.pattern, name)) continue;
    Listed item;
    // Entries that Fill refuses are left out silently.
    if (!Fill(where.directory, name, &item.data)) continue;
    item.sortKey = SortKey(name);
    listed.push_back(std::move(item));
  }
  closedir(dir);
  // Also reached when every entry was filtered out.
  if (listed.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.sortKey < b.sortKey; });
  auto search = std::make_shared<FindObject>();
  for (Listed& item : listed) search->entries.push_back(item.data);
  *data = search->entries[0];
  search->next = 1;
  HANDLE handle = KernelInsertObject(search);
  // KernelInsertObject gives null when the table is full and has set the last error.
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  std::shared_ptr<FindObject> search = KernelLookupAs<FindObject>(handle, KernelObjectKind::kFind);
  if (search == nullptr) return FALSE;
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The kind is checked first, so FindClose refuses a handle to any other kind of object.
  if (KernelLookupAs<FindObject>(handle, KernelObjectKind::kFind) == nullptr) return FALSE;
  return KernelCloseObject(handle) ? TRUE : FALSE;
}
