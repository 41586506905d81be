// Resolution of a requested face to a font file: fontconfig over the
// installed fonts plus the files added with AddFontResourceExA.
//
// GDI never refuses a face it does not have; it substitutes. So does this:
// the Japanese system faces map to the IPA faces Debian ships, a request in a
// Japanese character set (DEFAULT_CHARSET included: the system code page is
// 932) prefers fonts that cover Japanese, and fontconfig's own substitution
// does the rest.
#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "platform/gdi/code_page_text.h"
#include "platform/gdi/font_internal.h"
#include "platform/gdi/font_private.h"

namespace gdi {
namespace {

struct FaceAlias {
  const char* name;
  const char* substitute;
};

// The faces Japanese programs ask for by name, and the installed faces that
// stand in for them (the proportional ones for the proportional ones).
constexpr FaceAlias kJapaneseFaces[] = {
    {"ＭＳ ゴシック", "IPAGothic"},  {"MS Gothic", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
    {"MS UI Gothic", "IPAPGothic"},  {"ＭＳ 明朝", "IPAMincho"},
    {"MS Mincho", "IPAMincho"},      {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"MS PMincho", "IPAPMincho"},    {"メイリオ", "IPAPGothic"},
    {"Meiryo", "IPAPGothic"},        {"Meiryo UI", "IPAPGothic"},
};

// The language fontconfig should prefer for a character set.
const char* LanguageOfCharset(BYTE charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET:
    case DEFAULT_CHARSET:
    case OEM_CHARSET:
      return "ja";
    case HANGUL_CHARSET:
      return "ko";
    case GB2312_CHARSET:
      return "zh-cn";
    case CHINESEBIG5_CHARSET:
      return "zh-tw";
    default:
      return nullptr;
  }
}

bool EnsureFontconfig() {
  static bool ready = FcInit() == FcTrue;
  return ready;
}

std::string FaceNameOf(const LOGFONTA& request) {
  size_t length = strnlen(request.lfFaceName, LF_FACESIZE);
  std::string utf8;
  if (length == 0 || !AnsiToUtf8(std::string_view(request.lfFaceName, length), &utf8)) {
    return std::string();
  }
  return utf8;
}

}  // namespace

bool MatchFont(const LOGFONTA& request, FontMatch* match) {
  if (!EnsureFontconfig()) return false;
  std::string face = FaceNameOf(request);
  std::string family = face;
  for (const FaceAlias& alias : kJapaneseFaces) {
    if (EqualNoCase(face, alias.name)) family = alias.substitute;
  }

  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (!family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  if (const char* language = LanguageOfCharset(request.lfCharSet)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  }
  int weight = request.lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(request.lfWeight);
  if (weight > 1000) weight = 1000;
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, request.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (face.empty() && (request.lfPitchAndFamily & 0x3) == FIXED_PITCH) {
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  }
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcFontSet* sets[3];
  int setCount = 0;
  if (FcFontSet* system = FcConfigGetFonts(nullptr, FcSetSystem)) sets[setCount++] = system;
  if (FcFontSet* application = FcConfigGetFonts(nullptr, FcSetApplication)) sets[setCount++] = application;
  if (FcFontSet* added = PrivateFontSet(false)) sets[setCount++] = added;
  FcResult result = FcResultNoMatch;
  FcPattern* found = setCount > 0 ? FcFontSetMatch(nullptr, sets, setCount, pattern, &result) : nullptr;
  FcPatternDestroy(pattern);
  if (found == nullptr) return false;

  bool ok = false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    ok = true;
    *match = FontMatch();
    match->path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) match->index = index & 0xFFFF;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      const char* text = reinterpret_cast<const char*>(name);
      if (i == 0) match->family = text;
      if (!face.empty() && EqualNoCase(face, text)) match->family = text;
    }
    int value = 0;
    if (FcPatternGetInteger(found, FC_SPACING, 0, &value) == FcResultMatch) {
      match->fixedPitch = value == FC_MONO || value == FC_DUAL;
    }
    FcCharSet* coverage = nullptr;
    if (FcPatternGetCharSet(found, FC_CHARSET, 0, &coverage) == FcResultMatch) {
      match->japanese = FcCharSetHasChar(coverage, 0x3042) == FcTrue;  // hiragana "a"
    }
  }
  FcPatternDestroy(found);
  return ok;
}

}  // namespace gdi
