/*
 * Converts a UTF-8 string to a newly allocated code page 932 copy by going through UTF-16. Each of
 * the two passes first asks the kernel for the needed length. On any failure the input pointer
 * itself is returned.
 */
#include "runtime/core/text_encoding.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;

}  // namespace

const char* ConvertLiteralToSjis(const char* utf8) {
  // A length of -1 makes both counts include the terminating zero.
  int wideCount = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (wideCount <= 0) return utf8;
  WCHAR* wide = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR) * static_cast<size_t>(wideCount)));
  if (wide == nullptr) return utf8;
  const char* result = utf8;
  // Both equality checks require every character, including the zero, to be converted before the
  // copy is accepted.
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, wideCount) == wideCount) {
    int byteCount = WideCharToMultiByte(kShiftJisCodePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (byteCount > 0) {
      char* sjis = static_cast<char*>(std::malloc(static_cast<size_t>(byteCount)));
      if (sjis != nullptr &&
          WideCharToMultiByte(kShiftJisCodePage, 0, wide, -1, sjis, byteCount, nullptr, nullptr) == byteCount) {
        result = sjis;
      } else {
        std::free(sjis);
      }
    }
  }
  std::free(wide);
  return result;
}
