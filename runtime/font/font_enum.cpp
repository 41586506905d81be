// The names of installed fonts, as font creation asks whether a face exists
// in a character set.
#include <cstring>

#include "platform/gdi/gdi.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/string_functions.h"
#include "runtime/font/font_handle.h"

namespace {

// Entries of the list used when the caller gives none; its names are only
// needed to tell duplicates, so counting stops when it is full.
constexpr int kTemporaryNameEntries = 4096;

struct NAMELIST {
  char* names;
  int capacity;  // entries the list can hold
  int maxCount;  // 0 = no limit of the caller's
  int count;
};

int CALLBACK EnumFontNameProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM lParam) {
  NAMELIST* list = reinterpret_cast<NAMELIST*>(lParam);
  const ENUMLOGFONTEXA* described = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  char name[kFontNameEntrySize];
  const size_t length = strnlen(reinterpret_cast<const char*>(described->elfFullName), LF_FULLFACESIZE);
  std::memcpy(name, described->elfFullName, length < sizeof(name) ? length : sizeof(name) - 1);
  name[length < sizeof(name) ? length : sizeof(name) - 1] = '\0';
  // Vertical-writing faces carry an at sign before the family name.
  if (name[0] == '@') return 1;
  for (int i = 0; i < list->count; ++i) {
    if (StrCompare(list->names + i * kFontNameEntrySize, name) == 0) return 1;
  }
  if (list->count >= list->capacity) return 0;
  std::memcpy(list->names + list->count * kFontNameEntrySize, name, sizeof(name));
  ++list->count;
  if (list->maxCount != 0 && list->count >= list->maxCount) return 0;
  return 1;
}

}  // namespace

int EnumFontName(char* nameBuffer, int maxCount, const char* faceName, int charSet) {
  NAMELIST list;
  list.names = nameBuffer;
  list.maxCount = maxCount < 0 ? 0 : maxCount;
  list.capacity = list.maxCount != 0 ? list.maxCount : kTemporaryNameEntries;
  list.count = 0;
  if (nameBuffer == nullptr) {
    list.capacity = kTemporaryNameEntries;
    list.names = static_cast<char*>(MemAlloc(static_cast<size_t>(kTemporaryNameEntries) * kFontNameEntrySize));
    if (list.names == nullptr) return 0;
  }
  LOGFONTA request;
  std::memset(&request, 0, sizeof(request));
  request.lfCharSet = static_cast<BYTE>(charSet < 0 ? DEFAULT_CHARSET : FontCharSetToGdi(charSet));
  StrCopyS(request.lfFaceName, sizeof(request.lfFaceName), faceName != nullptr ? faceName : "");
  HDC dc = GetDC(nullptr);
  if (dc != nullptr) {
    EnumFontFamiliesExA(dc, &request, EnumFontNameProc, reinterpret_cast<LPARAM>(&list), 0);
    ReleaseDC(nullptr, dc);
  }
  if (nameBuffer == nullptr) MemFree(list.names);
  return list.count;
}
