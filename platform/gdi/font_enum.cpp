// EnumFontFamiliesExA over the installed fonts and the enumerable private ones.
//
// Like GDI: an empty face name lists one entry per family and character set,
// a face name every style of that family; DEFAULT_CHARSET takes every
// character set a font covers, another value only fonts that cover it. Names
// go out in the active code page (932); a name that has no form there is left out, since
// the runtime could not ask for it. Only outline fonts are listed, each as
// TRUETYPE_FONTTYPE, with metrics at a cell height of 16 pixels.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/code_page_text.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_internal.h"
#include "platform/gdi/font_private.h"

namespace gdi {
namespace {

constexpr LONG kListedCellHeight = 16;

struct CharsetInfo {
  BYTE charset;
  const char* language;  // fontconfig language a font must cover
  const char* script;    // elfScript
  DWORD codePageBit;     // fsCsb[0]
};

constexpr CharsetInfo kCharsets[] = {
    {ANSI_CHARSET, "en", "Western", 1u << 0},
    {SHIFTJIS_CHARSET, "ja", "Japanese", 1u << 17},
    {GB2312_CHARSET, "zh-cn", "CHINESE_GB2312", 1u << 18},
    {HANGUL_CHARSET, "ko", "Hangul", 1u << 19},
    {CHINESEBIG5_CHARSET, "zh-tw", "CHINESE_BIG5", 1u << 20},
};

// One font as enumeration sees it.
struct Listed {
  std::string family;    // code page 932
  std::string fullName;  // code page 932
  std::string style;     // code page 932
  std::string path;
  int index = 0;
  int weight = 0;        // fontconfig weight
  int slant = 0;
  bool fixedPitch = false;
  std::vector<const CharsetInfo*> charsets;
};

std::string StringAt(FcPattern* font, const char* object, int i) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, i, &value) != FcResultMatch) return std::string();
  return reinterpret_cast<const char*>(value);
}

// The name of `nameObject` in the language of family number `familyIndex`,
// or its first name.
std::string NameInLanguageOf(FcPattern* font, int familyIndex, const char* nameObject,
                             const char* languageObject) {
  std::string language = StringAt(font, FC_FAMILYLANG, familyIndex);
  for (int i = 0;; ++i) {
    std::string name = StringAt(font, nameObject, i);
    if (name.empty()) break;
    if (StringAt(font, languageObject, i) == language) return name;
  }
  return StringAt(font, nameObject, 0);
}

void Collect(FcFontSet* set, const std::string& wanted, BYTE charset, std::vector<Listed>* out) {
  if (set == nullptr) return;
  for (int f = 0; f < set->nfont; ++f) {
    FcPattern* font = set->fonts[f];
    FcBool outline = FcFalse;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    int familyIndex = -1;
    for (int i = 0;; ++i) {
      std::string name = StringAt(font, FC_FAMILY, i);
      if (name.empty()) break;
      if (wanted.empty() ? i == 0 : EqualNoCase(name, wanted)) {
        familyIndex = i;
        break;
      }
    }
    if (familyIndex < 0) continue;

    Listed listed;
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) languages = nullptr;
    for (const CharsetInfo& info : kCharsets) {
      bool covered = languages != nullptr &&
                     FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(info.language)) ==
                         FcLangEqual;
      if (covered && (charset == DEFAULT_CHARSET || charset == info.charset)) {
        listed.charsets.push_back(&info);
      }
    }
    if (listed.charsets.empty()) continue;
    if (!Utf8ToAnsi(StringAt(font, FC_FAMILY, familyIndex), &listed.family) ||
        !Utf8ToAnsi(NameInLanguageOf(font, familyIndex, FC_FULLNAME, FC_FULLNAMELANG), &listed.fullName) ||
        !Utf8ToAnsi(NameInLanguageOf(font, familyIndex, FC_STYLE, FC_STYLELANG), &listed.style)) {
      continue;
    }
    if (listed.fullName.empty()) listed.fullName = listed.family;
    listed.path = StringAt(font, FC_FILE, 0);
    FcPatternGetInteger(font, FC_INDEX, 0, &listed.index);
    listed.index &= 0xFFFF;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &listed.weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &listed.slant);
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    listed.fixedPitch = spacing == FC_MONO || spacing == FC_DUAL;
    out->push_back(std::move(listed));
  }
}

// The regular style stands first within a family, and a family listed by
// family alone is represented by it.
int StyleRank(const Listed& l) {
  return std::abs(l.weight - FC_WEIGHT_REGULAR) + (l.slant != FC_SLANT_ROMAN ? 1000 : 0);
}

void CopyName(const std::string& name, BYTE* out, size_t capacity) {
  size_t length = std::min(name.size(), capacity - 1);
  std::memcpy(out, name.data(), length);
  out[length] = 0;
}

bool Describe(const Listed& listed, const CharsetInfo& charset, ENUMLOGFONTEXA* elf,
              NEWTEXTMETRICEXA* ntm) {
  SharedFace* shared = AcquireFace(listed.path, listed.index);
  if (shared == nullptr) return false;
  FT_Face face = FaceOf(shared);
  bool embolden = false;
  TEXTMETRICA tm;
  int ppem = 0;
  FT_F26Dot6 charHeight = 0;
  FT_Pos boldX = 0;
  bool ok = ComputeTextMetrics(face, kListedCellHeight, embolden, &tm, &ppem, &charHeight, &boldX);
  UINT em = static_cast<UINT>(face->units_per_EM);
  ReleaseFace(shared);
  if (!ok) return false;

  tm.tmCharSet = charset.charset;
  tm.tmItalic = listed.slant != FC_SLANT_ROMAN ? 255 : 0;
  tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | (listed.fixedPitch ? 0x30 : 0x20 | TMPF_FIXED_PITCH);

  *elf = ENUMLOGFONTEXA{};
  LOGFONTA& lf = elf->elfLogFont;
  lf.lfHeight = tm.tmHeight;
  lf.lfWidth = tm.tmAveCharWidth;
  lf.lfWeight = tm.tmWeight;
  lf.lfItalic = tm.tmItalic;
  lf.lfCharSet = charset.charset;
  lf.lfOutPrecision = 3;  // OUT_STROKE_PRECIS, as outline fonts report
  lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  lf.lfQuality = 1;        // DRAFT_QUALITY
  lf.lfPitchAndFamily = static_cast<BYTE>((listed.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) |
                                          (listed.fixedPitch ? 0x30 : 0x20));
  CopyName(listed.family, reinterpret_cast<BYTE*>(lf.lfFaceName), LF_FACESIZE);
  CopyName(listed.fullName, elf->elfFullName, LF_FULLFACESIZE);
  CopyName(listed.style, elf->elfStyle, LF_FACESIZE);
  CopyName(charset.script, elf->elfScript, LF_FACESIZE);

  *ntm = NEWTEXTMETRICEXA{};
  std::memcpy(&ntm->ntmTm, &tm, sizeof(TEXTMETRICA));
  ntm->ntmTm.ntmSizeEM = em;
  ntm->ntmTm.ntmCellHeight = static_cast<UINT>(tm.tmHeight);
  ntm->ntmTm.ntmAvgWidth = static_cast<UINT>(tm.tmAveCharWidth);
  for (const CharsetInfo* covered : listed.charsets) ntm->ntmFontSig.fsCsb[0] |= covered->codePageBit;
  return true;
}

}  // namespace

}  // namespace gdi

int EnumFontFamiliesExA(HDC dc, LOGFONTA* request, FONTENUMPROCA proc, LPARAM lParam, DWORD flags) {
  if (request == nullptr || proc == nullptr || flags != 0 || PlatformGetDc(dc) == nullptr) return 0;
  std::string wanted;
  size_t length = strnlen(request->lfFaceName, LF_FACESIZE);
  if (length > 0 && !gdi::AnsiToUtf8(std::string_view(request->lfFaceName, length), &wanted)) {
    return 1;  // no installed face has a name that is not text
  }

  // Gather under the lock, call back without it: a callback may make fonts.
  struct Entry {
    ENUMLOGFONTEXA elf;
    NEWTEXTMETRICEXA ntm;
  };
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> guard(gdi::FreeTypeLock());
    if (FcInit() != FcTrue) return 1;
    std::vector<gdi::Listed> listed;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG,
                                            FC_STYLE, FC_STYLELANG, FC_FILE, FC_INDEX, FC_WEIGHT,
                                            FC_SLANT, FC_SPACING, FC_OUTLINE, FC_LANG, nullptr);
    FcFontSet* installed = all != nullptr && objects != nullptr ? FcFontList(nullptr, all, objects) : nullptr;
    gdi::Collect(installed, wanted, request->lfCharSet, &listed);
    gdi::Collect(gdi::PrivateFontSet(true), wanted, request->lfCharSet, &listed);
    if (installed != nullptr) FcFontSetDestroy(installed);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (all != nullptr) FcPatternDestroy(all);

    std::stable_sort(listed.begin(), listed.end(), [](const gdi::Listed& a, const gdi::Listed& b) {
      return std::make_tuple(a.family, gdi::StyleRank(a), a.fullName) <
             std::make_tuple(b.family, gdi::StyleRank(b), b.fullName);
    });
    std::set<std::string> seen;  // (family or full name) and character set already listed
    for (const gdi::Listed& font : listed) {
      for (const gdi::CharsetInfo* charset : font.charsets) {
        std::string key = (wanted.empty() ? font.family : font.fullName) + '\n' +
                          static_cast<char>(charset->charset);
        if (!seen.insert(key).second) continue;
        Entry entry;
        if (gdi::Describe(font, *charset, &entry.elf, &entry.ntm)) entries.push_back(entry);
      }
    }
  }

  int result = 1;
  for (const Entry& entry : entries) {
    result = proc(&entry.elf.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&entry.ntm),
                  TRUETYPE_FONTTYPE, lParam);
    if (result == 0) break;
  }
  return result;
}
