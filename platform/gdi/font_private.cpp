// Private font files: AddFontResourceExA and RemoveFontResourceExA.
//
// A file is read through fontconfig's FreeType query, so a file that is not a
// font (or cannot be opened) adds nothing and reports 0. Adding a file twice
// needs two removals, as in GDI. The fonts are private to this process.
#include "platform/gdi/font_private.h"

#include <string>
#include <vector>

#include "platform/gdi/code_page_text.h"
#include "platform/gdi/font_internal.h"
#include "platform/kernel/path_namespace.h"

namespace gdi {
namespace {

struct AddedFile {
  std::string path;
  bool enumerable = true;
  int additions = 0;
  std::vector<FcPattern*> fonts;  // owned
};

struct PrivateFonts {
  std::vector<AddedFile> files;
  FcFontSet* all = nullptr;         // rebuilt after every change
  FcFontSet* enumerable = nullptr;
};

PrivateFonts& ThePrivateFonts() {
  static auto* fonts = new PrivateFonts();
  return *fonts;
}

void Rebuild(PrivateFonts& p) {
  if (p.all != nullptr) FcFontSetDestroy(p.all);
  if (p.enumerable != nullptr) FcFontSetDestroy(p.enumerable);
  p.all = nullptr;
  p.enumerable = nullptr;
  if (p.files.empty()) return;
  p.all = FcFontSetCreate();
  p.enumerable = FcFontSetCreate();
  for (const AddedFile& file : p.files) {
    for (FcPattern* font : file.fonts) {
      if (p.all != nullptr) FcFontSetAdd(p.all, FcPatternDuplicate(font));
      if (file.enumerable && p.enumerable != nullptr) FcFontSetAdd(p.enumerable, FcPatternDuplicate(font));
    }
  }
}

// File names are the runtime's DOS paths ("Z:\\..." or relative ones).
bool PathOf(LPCSTR fileName, std::string* path) {
  if (fileName == nullptr || fileName[0] == '\0') return false;
  PLATFORM_PATH resolved = PlatformResolvePath(fileName);
  if (resolved.error != 0) return false;
  *path = std::move(resolved.linuxPath);
  return true;
}

}  // namespace

FcFontSet* PrivateFontSet(bool forEnumeration) {
  PrivateFonts& p = ThePrivateFonts();
  FcFontSet* set = forEnumeration ? p.enumerable : p.all;
  return set != nullptr && set->nfont > 0 ? set : nullptr;
}

}  // namespace gdi

int AddFontResourceExA(LPCSTR fileName, DWORD flags, PVOID) {
  std::string path;
  if (!gdi::PathOf(fileName, &path)) return 0;
  std::lock_guard<std::mutex> guard(gdi::FreeTypeLock());
  gdi::PrivateFonts& p = gdi::ThePrivateFonts();
  for (gdi::AddedFile& file : p.files) {
    if (file.path == path) {
      file.additions++;
      return static_cast<int>(file.fonts.size());
    }
  }
  gdi::AddedFile file;
  file.path = path;
  file.enumerable = (flags & FR_NOT_ENUM) == 0;
  file.additions = 1;
  int count = 1;
  for (int id = 0; id < count; ++id) {
    FcPattern* font = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), id, nullptr, &count);
    if (font == nullptr) break;
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) {
      FcPatternDestroy(font);
      continue;
    }
    file.fonts.push_back(font);
  }
  if (file.fonts.empty()) return 0;
  int added = static_cast<int>(file.fonts.size());
  p.files.push_back(std::move(file));
  gdi::Rebuild(p);
  return added;
}

BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD, PVOID) {
  std::string path;
  if (!gdi::PathOf(fileName, &path)) return FALSE;
  std::lock_guard<std::mutex> guard(gdi::FreeTypeLock());
  gdi::PrivateFonts& p = gdi::ThePrivateFonts();
  for (auto it = p.files.begin(); it != p.files.end(); ++it) {
    if (it->path != path) continue;
    if (--it->additions == 0) {
      for (FcPattern* font : it->fonts) FcPatternDestroy(font);
      p.files.erase(it);
      gdi::Rebuild(p);
    }
    return TRUE;
  }
  return FALSE;
}
