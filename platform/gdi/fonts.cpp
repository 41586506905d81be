// Fonts: CreateFontA and CreateFontIndirectA, GetTextMetricsA, GetTextFaceA
// and the stock fonts.
//
// A font is a FreeType size on a shared face at the em height that the
// request's lfHeight gives under GDI's rules. The text metrics come from the
// face's Windows metrics (OS/2 usWinAscent and usWinDescent, as GDI takes
// them), so that tmAscent is where glyph outlines put their baseline and a
// glyph's black box lies inside the cell of tmHeight.
#include <algorithm>
#include <cmath>

#include "platform/gdi/code_page_text.h"
#include "platform/gdi/font_internal.h"
#include "platform/gdi/objects.h"

#include FT_TRUETYPE_TABLES_H

namespace gdi {
namespace {

// A zero lfHeight asks for GDI's default size.
constexpr LONG kDefaultCellHeight = 16;
// FreeType sizes are 16-bit; beyond this a single glyph bitmap would be
// hundreds of megabytes anyway.
constexpr long kMaxPixelHeight = 16384;
// Synthetic bold widens strokes by an em / 24, at least one pixel, as
// FreeType's own emboldening does.
constexpr double kEmboldenPerEm = 1.0 / 24.0;
constexpr BYTE kFamilySwiss = 0x20;
constexpr BYTE kFamilyModern = 0x30;
constexpr int kScreenDpi = 96;
// FreeType takes sizes in points at a resolution; at 72 dpi a point is a pixel.
constexpr FT_UInt kPixelDpi = 72;
// Extents that land on a pixel boundary stay there despite rounding noise.
constexpr double kEpsilon = 1e-6;

}  // namespace

Font::~Font() {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  if (size != nullptr) FT_Done_Size(size);
  ReleaseFace(face);
}

bool ComputeTextMetrics(FT_Face face, LONG height, bool embolden, TEXTMETRICA* tm, int* ppemOut,
                        FT_F26Dot6* charHeight, FT_Pos* emboldenX) {
  long upem = face->units_per_EM;
  if (upem <= 0) return false;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  long winAscent = face->ascender;
  long winDescent = -face->descender;
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  long winHeight = winAscent + winDescent;
  if (winHeight <= 0) return false;

  long cell = height == 0 ? kDefaultCellHeight : height;
  if (cell == INT32_MIN || std::labs(cell) > kMaxPixelHeight) return false;
  // Outlines scale by `scale` pixels per unit. The cell must hold every row a
  // glyph within the Windows extents touches, so the ascent is rounded up;
  // a cell height keeps its exact total, as GDI's does.
  double scale;
  long ascent;
  long descent;
  if (cell > 0) {
    scale = static_cast<double>(cell) / winHeight;
    ascent = std::min(cell, static_cast<long>(std::ceil(winAscent * scale - kEpsilon)));
    descent = cell - ascent;
  } else {
    scale = static_cast<double>(-cell) / upem;
    ascent = static_cast<long>(std::ceil(winAscent * scale - kEpsilon));
    descent = static_cast<long>(std::ceil(winDescent * scale - kEpsilon));
  }
  long ppem = std::max(1L, std::lround(scale * upem));
  if (ppem > kMaxPixelHeight) return false;

  long bold = embolden ? std::max(1L, std::lround(ppem * kEmboldenPerEm)) : 0;
  long lineGap = hhea != nullptr ? hhea->Line_Gap : 0;
  long hheaHeight = hhea != nullptr ? hhea->Ascender - hhea->Descender : face->ascender - face->descender;
  long averageUnits = os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                          ? os2->xAvgCharWidth
                          : face->max_advance_width / 2;

  *tm = TEXTMETRICA{};
  tm->tmAscent = ascent;
  tm->tmDescent = descent;
  tm->tmHeight = ascent + descent;
  tm->tmInternalLeading = std::max(0L, tm->tmHeight - ppem);
  tm->tmExternalLeading = std::max(0L, std::lround((lineGap - (winHeight - hheaHeight)) * scale));
  tm->tmAveCharWidth = std::lround(averageUnits * scale) + bold;
  tm->tmMaxCharWidth = static_cast<LONG>(std::ceil(face->max_advance_width * scale)) + bold;
  tm->tmWeight = embolden ? FW_BOLD
                 : os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass != 0
                     ? os2->usWeightClass
                     : FW_NORMAL;
  tm->tmDigitizedAspectX = kScreenDpi;
  tm->tmDigitizedAspectY = kScreenDpi;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  *ppemOut = static_cast<int>(ppem);
  *charHeight = std::max<FT_F26Dot6>(1, std::llround(scale * upem * 64));
  *emboldenX = bold * 64;
  return true;
}

std::shared_ptr<Font> MakeFont(const LOGFONTA& requested) {
  LOGFONTA request = requested;
  request.lfFaceName[LF_FACESIZE - 1] = '\0';

  std::unique_lock<std::mutex> lock(FreeTypeLock());
  FontMatch match;
  if (!MatchFont(request, &match)) return nullptr;
  SharedFace* shared = AcquireFace(match.path, match.index);
  if (shared == nullptr) return nullptr;  // the font file cannot be read
  FT_Face face = FaceOf(shared);
  // The face's own style decides what is left to synthesise (fontconfig's
  // answer already counts its synthetic styles as real).
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ||
                  (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass >= FW_SEMIBOLD);
  bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  bool embolden = request.lfWeight >= FW_SEMIBOLD && !faceBold;

  TEXTMETRICA tm;
  int ppem = 0;
  FT_F26Dot6 charHeight = 0;
  FT_Pos emboldenX = 0;
  FT_Size size = nullptr;
  if (!ComputeTextMetrics(face, request.lfHeight, embolden, &tm, &ppem, &charHeight, &emboldenX) ||
      FT_New_Size(face, &size) != 0) {
    ReleaseFace(shared);
    return nullptr;
  }
  if (FT_Activate_Size(size) != 0 || FT_Set_Char_Size(face, 0, charHeight, kPixelDpi, kPixelDpi) != 0) {
    FT_Done_Size(size);
    ReleaseFace(shared);
    return nullptr;
  }
  lock.unlock();

  BYTE charset = request.lfCharSet;
  if (charset == DEFAULT_CHARSET || charset == OEM_CHARSET) {
    charset = match.japanese ? SHIFTJIS_CHARSET : ANSI_CHARSET;
  }
  tm.tmCharSet = charset;
  const bool oblique = request.lfItalic && !faceItalic;
  if (oblique) {
    // The slant pushes the tops of glyphs right of their upright box.
    tm.tmMaxCharWidth += static_cast<LONG>(std::ceil(tm.tmAscent * (kObliqueShear / 65536.0)));
  }
  tm.tmItalic = request.lfItalic || faceItalic ? 255 : 0;
  tm.tmUnderlined = request.lfUnderline ? 1 : 0;
  tm.tmStruckOut = request.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH set means variable pitch.
  tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR |
                        (match.fixedPitch ? kFamilyModern : kFamilySwiss | TMPF_FIXED_PITCH);

  auto font = std::make_shared<Font>();
  font->request = request;
  font->face = shared;
  font->size = size;
  font->ppem = ppem;
  font->emboldenX = emboldenX;
  font->oblique = oblique;
  font->codePage = CodePageOfCharset(charset);
  font->metrics = tm;
  if (!Utf8ToAnsi(match.family, &font->faceName)) {
    font->faceName = match.family;
  }
  if (font->faceName.size() > LF_FACESIZE - 1) font->faceName.resize(LF_FACESIZE - 1);
  return font;
}

std::shared_ptr<Font> StockFont(int index) {
  constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
  if (index < OEM_FIXED_FONT || index >= kStockCount || index == 15) return nullptr;
  static std::mutex lock;
  // Kept to the end of the process: stock fonts are never destroyed.
  static auto* stock = new std::shared_ptr<Font>[kStockCount];
  std::lock_guard<std::mutex> guard(lock);
  if (stock[index] != nullptr) return stock[index];

  LOGFONTA request{};
  request.lfHeight = kDefaultCellHeight;
  request.lfWeight = FW_NORMAL;
  request.lfCharSet = SHIFTJIS_CHARSET;
  if (index == ANSI_FIXED_FONT || index == ANSI_VAR_FONT) request.lfCharSet = ANSI_CHARSET;
  if (index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT) {
    request.lfPitchAndFamily = FIXED_PITCH;
  }
  if (index == DEFAULT_GUI_FONT) {
    request.lfHeight = -12;
    std::strcpy(request.lfFaceName, "MS UI Gothic");
  }
  std::shared_ptr<Font> font = MakeFont(request);
  if (font == nullptr) return nullptr;
  font->stock = true;
  RegisterObject(font);
  stock[index] = font;
  return font;
}

}  // namespace gdi

HFONT CreateFontIndirectA(const LOGFONTA* request) {
  if (request == nullptr) return nullptr;
  std::shared_ptr<gdi::Font> font = gdi::MakeFont(*request);
  if (font == nullptr) return nullptr;
  return static_cast<HFONT>(gdi::RegisterObject(font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA request{};
  request.lfHeight = height;
  request.lfWidth = width;
  request.lfEscapement = escapement;
  request.lfOrientation = orientation;
  request.lfWeight = weight;
  request.lfItalic = static_cast<BYTE>(italic);
  request.lfUnderline = static_cast<BYTE>(underline);
  request.lfStrikeOut = static_cast<BYTE>(strikeOut);
  request.lfCharSet = static_cast<BYTE>(charSet);
  request.lfOutPrecision = static_cast<BYTE>(outPrecision);
  request.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  request.lfQuality = static_cast<BYTE>(quality);
  request.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName != nullptr) std::strncpy(request.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&request);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  std::shared_ptr<gdi::Font> font = gdi::SelectedFont(dc);
  if (font == nullptr || metrics == nullptr) return FALSE;
  *metrics = font->metrics;
  return TRUE;
}

int GetTextFaceA(HDC dc, int count, LPSTR faceName) {
  std::shared_ptr<gdi::Font> font = gdi::SelectedFont(dc);
  if (font == nullptr) return 0;
  int length = static_cast<int>(font->faceName.size());
  if (faceName == nullptr) return length + 1;
  if (count <= 0) return 0;
  int copied = std::min(length, count - 1);
  std::memcpy(faceName, font->faceName.data(), static_cast<size_t>(copied));
  faceName[copied] = '\0';
  return copied + 1;
}
