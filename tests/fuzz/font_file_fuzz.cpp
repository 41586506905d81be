// Font files from outside: whatever the bytes, adding the file, making fonts
// of it at hostile sizes and styles, measuring them and asking for glyph
// bitmaps either fails cleanly or gives bitmaps whose size matches their
// metrics. The file reaches fontconfig only through the platform, which
// checks it first.
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/font_internal.h"
#include "platform/gdi/font_private.h"
#include "platform/gdi/gdi.h"

namespace {

std::string FontPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/morvane_font_fuzz_" + std::to_string(getpid()) + ".ttf";
}

// The family the added file offers, as the platform's font list has it.
std::string FamilyOf(const std::string& path) {
  std::string name;
  std::lock_guard<std::mutex> guard(gdi::FreeTypeLock());
  FcFontSet* set = gdi::PrivateFontSet(false);
  for (int i = 0; set != nullptr && i < set->nfont && name.empty(); ++i) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
        path == reinterpret_cast<const char*>(file) &&
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
      name = reinterpret_cast<const char*>(family);
    }
  }
  return name.size() < LF_FACESIZE ? name : std::string();
}

void Exercise(HDC dc, const std::string& family) {
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  static const MAT2 kSkewed = {{0, 2}, {0x8000, 0}, {0, -1}, {0, 1}};
  const int heights[] = {12, -16, 1, 120};
  for (int height : heights) {
    for (int style = 0; style < 2; ++style) {
      HFONT font = CreateFontA(height, 0, 0, 0, style ? FW_BOLD : FW_NORMAL, style, 0, 0, DEFAULT_CHARSET, 0,
                               0, 0, 0, family.c_str());
      if (font == nullptr) continue;
      HGDIOBJ previous = SelectObject(dc, ToGdiObject(font));
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      for (UINT ch : {UINT{'A'}, UINT{'|'}, UINT{' '}, UINT{0x3042}}) {
        for (UINT format : {GGO_BITMAP, GGO_GRAY8_BITMAP}) {
          for (const MAT2* m : {&kIdentity, &kSkewed}) {
            GLYPHMETRICS gm;
            DWORD size = GetGlyphOutlineW(dc, ch, format, &gm, 0, nullptr, m);
            if (size == static_cast<DWORD>(GDI_ERROR) || size == 0) continue;
            size_t pitch = format == GGO_BITMAP ? (gm.gmBlackBoxX + 31) / 32 * 4 : (gm.gmBlackBoxX + 3) & ~3u;
            if (size != pitch * gm.gmBlackBoxY) __builtin_trap();
            std::vector<unsigned char> bits(size);
            if (GetGlyphOutlineW(dc, ch, format, &gm, size, bits.data(), m) != size) __builtin_trap();
          }
        }
      }
      SelectObject(dc, previous);
      DeleteObject(ToGdiObject(font));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FontPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  if (AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr) > 0) {
    std::string family = FamilyOf(path);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!family.empty()) Exercise(dc, family);
    DeleteDC(dc);
    RemoveFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
  }
  std::remove(path.c_str());
  return 0;
}
