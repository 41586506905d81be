// Font files made available to this program alone, so that a font shipped
// beside it can be named in CreateFontToHandle like an installed one.
#include "platform/gdi/gdi.h"
#include "runtime/font/font_api.h"

int AddFontFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  return AddFontResourceExA(path, FR_PRIVATE, nullptr) > 0 ? 0 : -1;
}

int RemoveFontFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  return RemoveFontResourceExA(path, FR_PRIVATE, nullptr) ? 0 : -1;
}
