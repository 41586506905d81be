// Private font files: AddFontResourceExA and RemoveFontResourceExA.
//
// A file comes from outside, so each face is opened and checked through
// FreeType first; fontconfig describes only a face that FreeType opened
// cleanly, from that open face, and never sees the file otherwise. A face is
// clean when it opens, is scalable, has glyphs and a family name, and every
// name fontconfig reads (family, style, full name and their typographic
// variants) is whole text: UTF-16 names of whole code units with paired
// surrogates, other names of whole bytes, none with control characters.
// fontconfig's own name handling misbehaves on such damage (it copies
// overlapping memory). A file with no clean face adds nothing and reports 0.
// Adding a file twice needs two removals, as in GDI. The fonts are private to
// this process.
#include "platform/gdi/font_private.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include <fontconfig/fcfreetype.h>

#include <string>
#include <vector>

#include "platform/gdi/code_page_text.h"
#include "platform/gdi/font_internal.h"
#include "platform/kernel/path_namespace.h"

namespace gdi {
namespace {

// A collection file is read up to this many faces.
constexpr int kMaxFacesPerFile = 256;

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

// The name records fontconfig reads.
bool IsNameFontconfigReads(FT_UShort id) {
  switch (id) {
    case TT_NAME_ID_FONT_FAMILY:
    case TT_NAME_ID_FONT_SUBFAMILY:
    case TT_NAME_ID_FULL_NAME:
    case TT_NAME_ID_TYPOGRAPHIC_FAMILY:
    case TT_NAME_ID_TYPOGRAPHIC_SUBFAMILY:
    case TT_NAME_ID_WWS_FAMILY:
    case TT_NAME_ID_WWS_SUBFAMILY:
      return true;
    default:
      return false;
  }
}

bool IsUtf16Name(const FT_SfntName& name) {
  return name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
         (name.platform_id == TT_PLATFORM_MICROSOFT &&
          (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4 ||
           name.encoding_id == TT_MS_ID_SYMBOL_CS));
}

bool IsWholeText(const FT_SfntName& name) {
  if (IsUtf16Name(name)) {
    if (name.string_len % 2 != 0) return false;
    bool pendingHigh = false;
    for (FT_UInt i = 0; i < name.string_len; i += 2) {
      const unsigned unit = static_cast<unsigned>(name.string[i]) << 8 | name.string[i + 1];
      const bool high = unit >= 0xD800 && unit <= 0xDBFF;
      const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
      if (unit < 0x20 || unit == 0x7F || low != pendingHigh) return false;
      pendingHigh = high;
    }
    return !pendingHigh;
  }
  for (FT_UInt i = 0; i < name.string_len; ++i) {
    if (name.string[i] < 0x20 || name.string[i] == 0x7F) return false;
  }
  return true;
}

// Opens face `index` of the file and keeps it when it is clean (see the top
// of the file); `faces` learns how many faces the file holds. Lock held.
FT_Face OpenCleanFace(const std::string& path, int index, int* faces) {
  FT_Library library = FreeTypeLibrary();
  FT_Face face = nullptr;
  if (library == nullptr || FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
  *faces = static_cast<int>(face->num_faces);
  bool clean = FT_IS_SCALABLE(face) && face->num_glyphs > 0 && face->family_name != nullptr &&
               face->family_name[0] != '\0';
  const FT_UInt names = FT_IS_SFNT(face) ? FT_Get_Sfnt_Name_Count(face) : 0;
  for (FT_UInt i = 0; clean && i < names; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) {
      clean = false;
    } else if (IsNameFontconfigReads(name.name_id)) {
      clean = IsWholeText(name);
    }
  }
  if (!clean) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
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
  for (int id = 0; id < count && id < gdi::kMaxFacesPerFile; ++id) {
    FT_Face face = gdi::OpenCleanFace(path, id, &count);
    if (face == nullptr) continue;
    FcPattern* font = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(path.c_str()), id, nullptr);
    FT_Done_Face(face);
    if (font == nullptr) continue;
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
