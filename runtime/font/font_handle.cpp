// Font handles: creation of the GDI font with its fallbacks, the leading
// correction, the cell-size rule, the handle manager's callbacks, the default
// font and the re-creation of every font after a device restore.
//
// A font is created on the main thread or, asynchronously, on a loading
// worker; GDI fonts are safe on any thread, and the cache graphic is made
// through the graphics core's forwarding.
#include "runtime/font/font_handle.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "runtime/core/async_load.h"
#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"

// The manager that owns every font record; InitFontManager sets it up, and RefreshAllFontHandles
// walks its slots directly between lowestUsed and highestUsed.
HANDLEMANAGE FontHandleManage;

namespace {

// Enumerating into a list of this many names first; more are counted again.
constexpr int kFirstNameListCount = 16;
// Cells are widened to a multiple of this many pixels.
constexpr int kCellWidthStep = 8;
// Glyphs have a pixel of room on each side of their widest character.
constexpr int kCellWidthMargin = 2;
// Thickness is scaled to a GDI weight, so the default thickness 6 asks for weight 600.
constexpr int kGdiWeightPerThickness = 100;

// The default font's handle, which is -1 while there is none, and the settings it is made from.
// SetDefaultFontState changes only the face, size and thickness. Type, character set, edge, italic
// and spacing are set only here and in InitFontManager.
struct FONTSTATE {
  int initialized;
  int defaultFont;
  char defaultFace[kFontFaceNameSize];
  int defaultSize;
  int defaultThickness;
  int defaultType;
  int defaultCharSet;
  int defaultEdgeSize;
  int defaultItalic;
  int defaultSpacing;
};

// These are the same values InitFontManager sets, except the character set, which is 0 here and
// becomes GetCharSet() after initialisation.
FONTSTATE gFonts = {0, -1, {}, kDefaultFontSize, kDefaultFontThickness, 0, 0, kDefaultFontEdgeSize, 0, 0};

// The default font's face, size and thickness across a change of screen mode.
struct KeptDefaultFont {
  // kept false means there is nothing to restore, and the other fields are then unused.
  bool kept = false;
  char face[kFontFaceNameSize] = {};
  int size = -1;
  int thickness = -1;
};

// RememberDefaultFontState fills this, and RestoreRememberedDefaultFontState consumes it once.
KeptDefaultFont gKeptDefaultFont;

// The runtime's one creation-settings record; nothing in the system changes it.
const FONTCREATESETTINGS gCreateSettings = {0, 0};

// Marks both graphics as absent, so that DeleteFontCallback's ">= 0" tests skip graphics that
// SetupFontCache never made.
void InitFontCallback(HANDLEINFO* info) {
  FONTHANDLEDATA* font = reinterpret_cast<FONTHANDLEDATA*>(info);
  font->cacheGraph = -1;
  font->edgeGraph = -1;
}

// Frees everything a record may hold: the GDI font, the software cache, the cache graphics and the
// base image. The edge graphic is only deleted together with the cache graphic. Last, it writes 1
// through the pointer registered by SetFontLostFlag, so the caller's int reports the deletion.
int DeleteFontCallback(HANDLEINFO* info) {
  FONTHANDLEDATA* font = reinterpret_cast<FONTHANDLEDATA*>(info);
  if (font->font != nullptr) {
    DeleteObject(ToGdiObject(font->font));
    font->font = nullptr;
  }
  if (font->softCache != nullptr) {
    MemFree(font->softCache);
    font->softCache = nullptr;
  }
  if (font->cacheGraph >= 0) {
    DeleteGraph(font->cacheGraph);
    if (font->edgeGraph >= 0) DeleteGraph(font->edgeGraph);
    font->cacheGraph = -1;
    font->edgeGraph = -1;
  }
  ReleaseBaseImage(&font->cacheImage);
  if (font->lostFlag != nullptr) *font->lostFlag = 1;
  return 0;
}

// Width 0 lets GDI choose the width from the height. A positive height is GDI's cell height,
// leading included, which is why CreateFontToHandleCore corrects it. GDI's own anti-aliasing is
// switched off and a fixed pitch is asked for.
HFONT CallCreateFont(int height, int thickness, int italic, int gdiCharSet, const char* face) {
  return CreateFontA(height, 0, 0, 0, thickness * kGdiWeightPerThickness, static_cast<DWORD>(italic), 0, 0,
                     static_cast<DWORD>(gdiCharSet), 0, 0, NONANTIALIASED_QUALITY, FIXED_PITCH, face);
}

// Whether an installed font carries exactly this name in the character set.
int FaceIsListed(const char* face, int charSet) {
  // Sixteen entries on the stack cover the usual case. A full list means the enumeration may have
  // stopped early, so the names are counted without a limit, a buffer of that size is allocated,
  // and the enumeration runs again.
  char firstList[kFirstNameListCount * kFontNameEntrySize];
  int count = EnumFontName(firstList, kFirstNameListCount, face, charSet);
  char* names = firstList;
  if (count >= kFirstNameListCount) {
    count = EnumFontName(nullptr, 0, face, charSet);
    names = static_cast<char*>(MemAlloc(static_cast<size_t>(count) * kFontNameEntrySize));
    if (names == nullptr) return 0;
    count = EnumFontName(names, count, face, charSet);
  }
  int found = 0;
  // The match is exact and compares against the full names that EnumFontName collects.
  for (int i = 0; i < count && !found; ++i) {
    if (StrCompare(names + i * kFontNameEntrySize, face) == 0) found = 1;
  }
  if (names != firstList) MemFree(names);
  return found;
}

// The GDI font for the record's face at this height, with the fallbacks of
// the face rules; null (logged) when none can be made.
HFONT MakeGdiFont(FONTHANDLEDATA* font, int height, int* charSet) {
  // A named face that is not listed in the asked character set is made in set 0 instead. That 0 is
  // written back through charSet, so the record stores the set actually used. Then DEFAULT_CHARSET
  // and SHIFTJIS_CHARSET are tried in turn.
  if (font->faceName[0] != '\0') {
    if (!FaceIsListed(font->faceName, *charSet)) *charSet = 0;
    HFONT made = CallCreateFont(height, font->thickness, font->italic, FontCharSetToGdi(*charSet), font->faceName);
    if (made == nullptr) {
      made = CallCreateFont(height, font->thickness, font->italic, DEFAULT_CHARSET, font->faceName);
    }
    if (made == nullptr) {
      made = CallCreateFont(height, font->thickness, font->italic, SHIFTJIS_CHARSET, font->faceName);
    }
    if (made == nullptr) ErrorLogAdd(SJIS("指定のフォントの作成に失敗しました\n"));
    return made;
  }
  // With no face, a fixed Gothic face is tried first. Next comes the same face in DEFAULT_CHARSET,
  // then a null face that leaves the choice to GDI. Italic is dropped on the second and third
  // tries.
  HFONT made = CallCreateFont(height, font->thickness, font->italic, FontCharSetToGdi(*charSet), SJIS("ＭＳ ゴシック"));
  if (made == nullptr) made = CallCreateFont(height, font->thickness, 0, DEFAULT_CHARSET, SJIS("ＭＳ ゴシック"));
  if (made == nullptr) made = CallCreateFont(height, font->thickness, 0, DEFAULT_CHARSET, nullptr);
  if (made == nullptr) ErrorLogAdd(SJIS("フォントの作成に失敗しました\n"));
  return made;
}

// The text metrics of a GDI font; 0, or -1 (logged) when no DC can be had.
int ReadTextMetrics(HFONT gdiFont, TEXTMETRICA* metrics) {
  // A memory DC is used only to select the font and read its metrics. The old object is selected
  // back before DeleteDC, so the font is not left selected in a deleted DC. Zeroing first means a
  // failed GetTextMetricsA yields zero leading and so no height correction.
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    ErrorLogAdd(SJIS("ＤＣの取得に失敗しました\n"));
    return -1;
  }
  HGDIOBJ old = SelectObject(dc, ToGdiObject(gdiFont));
  std::memset(metrics, 0, sizeof(*metrics));
  GetTextMetricsA(dc, metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return 0;
}

// A copy of a record's creation parameters, so that the handle can be deleted and rebuilt from it.
struct FONTREQUEST {
  char face[kFontFaceNameSize];
  int size;
  int thickness;
  int fontType;
  int charSet;
  int edgeSize;
  int italic;
  int spacing;
};

// The face is copied rather than pointed at, because the record is freed before the copy is used.
void SaveRequest(const FONTHANDLEDATA* font, FONTREQUEST* request) {
  StrCopyS(request->face, sizeof(request->face), font->faceName);
  request->size = font->size;
  request->thickness = font->thickness;
  request->fontType = font->fontType;
  request->charSet = font->charSet;
  request->edgeSize = font->edgeSize;
  request->italic = font->italic;
  request->spacing = font->spacing;
}

// Runs on a loading worker. It reads the fields in exactly the order PackFontTask writes them, so
// a change to either function must be mirrored in the other. The result is stored on the record,
// the handle's load count is dropped, and a failed creation deletes the handle.
void CreateFontTask(ASYNCLOADDATA* task) {
  int offset = 0;
  FONTCREATESETTINGS settings;
  settings.keepInSystemMemory = ReadTaskInt(task, &offset);
  settings.cacheGlyphCount = ReadTaskInt(task, &offset);
  const int handle = ReadTaskInt(task, &offset);
  const char* face = ReadTaskString(task, &offset);
  const int size = ReadTaskInt(task, &offset);
  const int thickness = ReadTaskInt(task, &offset);
  const int fontType = ReadTaskInt(task, &offset);
  const int charSet = ReadTaskInt(task, &offset);
  const int edgeSize = ReadTaskInt(task, &offset);
  const int italic = ReadTaskInt(task, &offset);
  const int result =
      CreateFontToHandleCore(&settings, handle, face, size, thickness, fontType, charSet, edgeSize, italic, 1);
  FONTHANDLEDATA* font = GetFontRecordLoading(handle);
  if (font != nullptr) font->info.asyncLoadResult = result;
  DecHandleLoadCount(&FontHandleManage, handle);
  if (result != 0) DeleteHandle(&FontHandleManage, handle);
}

// Called twice by CreateFontToHandle: first with a null task to get the byte count given to
// AllocAsyncTask, then to fill the task. Returns -1 when the face string cannot be written.
int PackFontTask(ASYNCLOADDATA* task, const FONTCREATESETTINGS* settings, int handle, const char* face, int size,
                 int thickness, int fontType, int charSet, int edgeSize, int italic) {
  int offset = 0;
  WriteTaskInt(task, &offset, settings->keepInSystemMemory);
  WriteTaskInt(task, &offset, settings->cacheGlyphCount);
  WriteTaskInt(task, &offset, handle);
  if (WriteTaskString(task, &offset, face) != 0) return -1;
  WriteTaskInt(task, &offset, size);
  WriteTaskInt(task, &offset, thickness);
  WriteTaskInt(task, &offset, fontType);
  WriteTaskInt(task, &offset, charSet);
  WriteTaskInt(task, &offset, edgeSize);
  WriteTaskInt(task, &offset, italic);
  return offset;
}

// The default font made anew from the default settings; the handle or -1.
int MakeDefaultFont() {
  // An edge size is passed only for an edged default type. Otherwise -1 is passed, because
  // CreateFontToHandleCore turns the edge bit on for any edge size above 1.
  const int edgeSize = (gFonts.defaultType & kFontTypeEdge) ? gFonts.defaultEdgeSize : -1;
  WaitWindowActive();
  const int handle = NewHandle(&FontHandleManage, -1);
  if (handle < 0) return -1;
  if (CreateFontToHandleCore(&gCreateSettings, handle, gFonts.defaultFace, gFonts.defaultSize, gFonts.defaultThickness,
                             gFonts.defaultType, gFonts.defaultCharSet, edgeSize, gFonts.defaultItalic, 0) != 0) {
    DeleteHandle(&FontHandleManage, handle);
    return -1;
  }
  // CreateFontToHandleCore resets spacing to 0, so the default spacing is applied again
  // afterwards.
  SetFontSpaceToHandle(gFonts.defaultSpacing, handle);
  return handle;
}

}  // namespace

// Used by the public functions once a font is usable.
FONTHANDLEDATA* GetFontRecord(int handle) {
  return reinterpret_cast<FONTHANDLEDATA*>(GetHandleInfo(&FontHandleManage, handle));
}

// Used by the creation path, which fills the record while the handle is still being made or
// loaded.
FONTHANDLEDATA* GetFontRecordLoading(int handle) {
  return reinterpret_cast<FONTHANDLEDATA*>(GetHandleInfoLoading(&FontHandleManage, handle));
}

// Maps the runtime's character-set codes to GDI's; 0 and any unknown code give DEFAULT_CHARSET.
int FontCharSetToGdi(int charSet) {
  switch (charSet) {
    case kFontCharSetShiftJis:
      return SHIFTJIS_CHARSET;
    case kFontCharSetHangul:
      return HANGUL_CHARSET;
    case kFontCharSetBig5:
      return CHINESEBIG5_CHARSET;
    case kFontCharSetGb2312:
      return GB2312_CHARSET;
    default:
      return DEFAULT_CHARSET;
  }
}

// Shift-JIS is used for 0, 1 and any unknown code.
int FontCharSetCodePage(int charSet) {
  switch (charSet) {
    case kFontCharSetHangul:
      return kCodePageKorean;
    case kFontCharSetBig5:
      return kCodePageBig5;
    case kFontCharSetGb2312:
      return kCodePageGb2312;
    default:
      return kCodePageShiftJis;
  }
}

void GetFontCacheSettings(FONTCREATESETTINGS* settings) { *settings = gCreateSettings; }

// A null settings pointer means the runtime's settings. On the asynchronous path the handle is
// returned before the font exists. On either path a failure deletes the handle, so -1 never leaves
// a half-made handle behind.
int CreateFontToHandle(const FONTCREATESETTINGS* settings, const char* faceName, int size, int thickness,
                       int fontType, int charSet, int edgeSize, int italic, int requestedHandle, int async) {
  if (settings == nullptr) settings = &gCreateSettings;
  WaitWindowActive();
  const int handle = NewHandle(&FontHandleManage, requestedHandle);
  if (handle < 0) return -1;
  if (async) {
    const int bytes = PackFontTask(nullptr, settings, handle, faceName, size, thickness, fontType, charSet, edgeSize,
                                   italic);
    ASYNCLOADDATA* task = bytes < 0 ? nullptr : AllocAsyncTask(bytes);
    if (task == nullptr) {
      DeleteHandle(&FontHandleManage, handle);
      return -1;
    }
    task->Function = CreateFontTask;
    PackFontTask(task, settings, handle, faceName, size, thickness, fontType, charSet, edgeSize, italic);
    if (QueueHandleAsyncTask(&FontHandleManage, handle, task) != 0) {
      FreeAsyncTask(task);
      DeleteHandle(&FontHandleManage, handle);
      return -1;
    }
    return handle;
  }
  if (CreateFontToHandleCore(settings, handle, faceName, size, thickness, fontType, charSet, edgeSize, italic, 0) !=
      0) {
    DeleteHandle(&FontHandleManage, handle);
    return -1;
  }
  return handle;
}

int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charSet, int edgeSize,
                       int italic, int requestedHandle) {
  return CreateFontToHandle(&gCreateSettings, faceName, size, thickness, fontType, charSet, edgeSize, italic,
                            requestedHandle, GetAsyncLoadDefault());
}

// Fills the record of a handle that has already been allocated. It fails when the window has been
// destroyed or the handle has no record. It does not delete the handle; its callers do that.
int CreateFontToHandleCore(const FONTCREATESETTINGS* settings, int handle, const char* faceName, int size,
                           int thickness, int fontType, int charSet, int edgeSize, int italic, int async) {
  if (WindowState.windowDestroyedFlag) return -1;
  FONTHANDLEDATA* font = GetFontRecordLoading(handle);
  if (font == nullptr) return -1;

  // Defaults are filled in, and an edge size above 1 forces an edge: type 0 with edge size 2
  // becomes type 1. On an 8-bit screen the anti-alias bit is dropped, so type 3 becomes 1.
  if (fontType == -1) fontType = 0;
  if (edgeSize > 1) fontType |= kFontTypeEdge;
  if (size == -1) size = kDefaultFontSize;
  if (thickness == -1) thickness = kDefaultFontThickness;
  if (edgeSize == -1) edgeSize = kDefaultFontEdgeSize;
  if (charSet == -1) charSet = GetCharSet();
  if (GetScreenColorBitDepth() == 8) fontType &= ~kFontTypeAntialias;

  font->thickness = thickness;
  font->size = size;
  font->fontType = fontType;
  font->edgeSize = edgeSize;
  font->italic = italic;
  font->spacing = 0;
  // Glyphs are cached in a graphic only in hardware mode and when the settings do not ask for
  // system memory.
  font->textureCache = IsHardwareMode() && !settings->keepInSystemMemory ? 1 : 0;
  if (faceName != nullptr && faceName[0] != '\0') {
    StrCopyS(font->faceName, sizeof(font->faceName), faceName);
  } else {
    font->faceName[0] = '\0';
  }

  // The first font tells how much leading the face puts inside its cell; the
  // font is then made once more, taller by that share, so that the
  // characters themselves come out at the asked size.
  font->heightCorrection = 0;
  HFONT gdiFont = MakeGdiFont(font, size, &charSet);
  if (gdiFont == nullptr) return -1;
  TEXTMETRICA metrics;
  if (ReadTextMetrics(gdiFont, &metrics) != 0) {
    DeleteObject(ToGdiObject(gdiFont));
    return -1;
  }
  // Example: size 16 gives tmHeight 16 with leading 2. Then 16 / (1 - 2/16) is about 18.29, so the
  // correction is 2 and the font is made at height 18. The test against tmHeight keeps the divisor
  // above zero.
  const int leading = metrics.tmInternalLeading + metrics.tmExternalLeading;
  if (leading >= 1 && leading < metrics.tmHeight) {
    const float corrected = static_cast<float>(size) /
                            (1.0f - static_cast<float>(leading) / static_cast<float>(metrics.tmHeight));
    const int firstHeight = metrics.tmHeight;
    const int correction = static_cast<int>(corrected) - size;
    DeleteObject(ToGdiObject(gdiFont));
    gdiFont = MakeGdiFont(font, size + correction, &charSet);
    if (gdiFont == nullptr) return -1;
    if (ReadTextMetrics(gdiFont, &metrics) != 0) {
      DeleteObject(ToGdiObject(gdiFont));
      return -1;
    }
    font->heightCorrection = metrics.tmHeight - firstHeight;
  }

  // Example: tmMaxCharWidth 16 with no edge gives 16 + 2 = 18, rounded up to 24, and a height of
  // 18 stays even. With edge size 2, 4 more is added on both: a width of 22 rounds to 24 and the
  // height is 22. A cell is never narrower than it is tall.
  const int edgeExtra = (fontType & kFontTypeEdge) ? 2 * edgeSize : 0;
  int cellWidth = metrics.tmMaxCharWidth + kCellWidthMargin + edgeExtra;
  cellWidth = (cellWidth + kCellWidthStep - 1) / kCellWidthStep * kCellWidthStep;
  int cellHeight = metrics.tmHeight + edgeExtra;
  if (cellHeight & 1) ++cellHeight;
  if (cellWidth < cellHeight) cellWidth = cellHeight;
  font->cellWidth = cellWidth;
  font->cellHeight = cellHeight;

  // A record being filled again may still hold a GDI font, which is freed here.
  if (font->font != nullptr) DeleteObject(ToGdiObject(font->font));
  font->font = gdiFont;

  // If the cache cannot be set up, the new GDI font is already stored on the record, so
  // DeleteFontCallback frees it when the caller deletes the handle.
  if (SetupFontCache(font, async) != 0) return -1;
  ClearFontCacheRecord(font);
  font->charSet = charSet;
  font->lostFlag = nullptr;
  return 0;
}

int DeleteFontToHandle(int handle) { return DeleteHandle(&FontHandleManage, handle); }

int CheckFontHandleValid(int handle) { return GetFontRecord(handle) != nullptr ? 1 : 0; }

// The face buffer must hold kFontFaceNameSize bytes.
int GetFontStateToHandle(char* faceName, int* size, int* thickness, int handle) {
  const FONTHANDLEDATA* font = GetFontRecord(handle);
  if (font == nullptr) return -1;
  if (faceName != nullptr) StrCopyS(faceName, kFontFaceNameSize, font->faceName);
  if (size != nullptr) *size = font->size;
  if (thickness != nullptr) *thickness = font->thickness;
  return 0;
}

int GetFontSizeToHandle(int handle) {
  const FONTHANDLEDATA* font = GetFontRecord(handle);
  return font == nullptr ? -1 : font->size;
}

int SetFontSpaceToHandle(int spacing, int handle) {
  FONTHANDLEDATA* font = GetFontRecord(handle);
  if (font == nullptr) return -1;
  font->spacing = spacing;
  return 0;
}

int SetFontLostFlag(int handle, int* lostFlag) {
  FONTHANDLEDATA* font = GetFontRecord(handle);
  if (font == nullptr) return -1;
  font->lostFlag = lostFlag;
  if (lostFlag != nullptr) *lostFlag = 0;
  return 0;
}

int GetDefaultFontHandle() { return gFonts.defaultFont; }

int IsFontManagerInitialized() { return gFonts.initialized; }

// Fails while there is no DirectDraw object. The font is only remade when a setting actually
// differs.
int SetDefaultFontState(const char* faceName, int size, int thickness) {
  if (GetDirectDrawObject() == nullptr) return -1;
  StrCopyS(gFonts.defaultFace, sizeof(gFonts.defaultFace), faceName != nullptr ? faceName : "");
  gFonts.defaultSize = size == -1 ? kDefaultFontSize : size;
  gFonts.defaultThickness = thickness == -1 ? kDefaultFontThickness : thickness;
  RefreshDefaultFont();
  return 0;
}

// Cleared first, so a failed read leaves kept false and stale values are never restored.
void RememberDefaultFontState(int graphicsStarted) {
  gKeptDefaultFont = KeptDefaultFont{};
  gKeptDefaultFont.kept =
      graphicsStarted && CheckFontHandleValid(GetDefaultFontHandle()) != 0 &&
      GetFontStateToHandle(gKeptDefaultFont.face, &gKeptDefaultFont.size, &gKeptDefaultFont.thickness,
                           GetDefaultFontHandle()) == 0;
}

// kept is cleared before use, so a second call does nothing.
void RestoreRememberedDefaultFontState() {
  if (!gKeptDefaultFont.kept) return;
  gKeptDefaultFont.kept = false;
  SetDefaultFontState(gKeptDefaultFont.face, gKeptDefaultFont.size, gKeptDefaultFont.thickness);
}

// Any difference in face, type, size, thickness, character set, edge or italic deletes the default
// font and makes it anew. A failed remake leaves the default handle at -1, and the function still
// returns 0.
int RefreshDefaultFont() {
  const FONTHANDLEDATA* font = GetFontRecord(gFonts.defaultFont);
  if (font != nullptr && StrCompare(font->faceName, gFonts.defaultFace) == 0 &&
      font->fontType == gFonts.defaultType && font->size == gFonts.defaultSize &&
      font->thickness == gFonts.defaultThickness && font->charSet == gFonts.defaultCharSet &&
      font->edgeSize == gFonts.defaultEdgeSize && font->italic == gFonts.defaultItalic) {
    return 0;
  }
  DeleteFontToHandle(gFonts.defaultFont);
  gFonts.defaultFont = MakeDefaultFont();
  return 0;
}

// Fails if already initialised. ResetFonts then makes the first default font; if it finds no
// DirectDraw object, initialisation still succeeds but no default font exists.
int InitFontManager() {
  if (gFonts.initialized) return -1;
  if (InitHandleManager(&FontHandleManage, kHandleKindFont, sizeof(FONTHANDLEDATA), kMaxFontHandles, InitFontCallback,
                        DeleteFontCallback, SJIS("フォント")) != 0) {
    return -1;
  }
  gFonts.initialized = 1;
  gFonts.defaultFont = -1;
  gFonts.defaultFace[0] = '\0';
  gFonts.defaultSize = kDefaultFontSize;
  gFonts.defaultThickness = kDefaultFontThickness;
  gFonts.defaultType = 0;
  gFonts.defaultCharSet = GetCharSet();
  gFonts.defaultEdgeSize = kDefaultFontEdgeSize;
  gFonts.defaultItalic = 0;
  gFonts.defaultSpacing = 0;
  ResetFonts(0);
  return 0;
}

// The default font's parameters are taken from its live record when it exists, otherwise from the
// default settings with an empty face. Every handle is then deleted. Only the default font is made
// again, synchronously, and not at all when endFlag is set.
int ResetFonts(int endFlag) {
  if (GetDirectDrawObject() == nullptr) return -1;
  ErrorLogAdd(SJIS("フォントの初期化を行います\n"));
  ErrorLogTabAdd();
  FONTREQUEST request = {};
  const FONTHANDLEDATA* font = GetFontRecord(gFonts.defaultFont);
  if (font != nullptr) {
    SaveRequest(font, &request);
  } else {
    request.size = gFonts.defaultSize;
    request.thickness = gFonts.defaultThickness;
    request.fontType = gFonts.defaultType;
    request.charSet = gFonts.defaultCharSet;
    request.edgeSize = gFonts.defaultEdgeSize;
    request.italic = gFonts.defaultItalic;
  }
  DeleteAllHandles(&FontHandleManage, nullptr);
  gFonts.defaultFont = -1;
  if (!endFlag) {
    gFonts.defaultFont = CreateFontToHandle(&gCreateSettings, request.face, request.size, request.thickness,
                                            request.fontType, request.charSet, request.edgeSize, request.italic, -1, 0);
  }
  ErrorLogTabSub();
  ErrorLogAdd(SJIS("フォントの初期化は正常に終了しました\n"));
  return 0;
}

// ResetFonts(1) deletes every handle without remaking any, before the manager is shut down.
int TermFontManager() {
  if (!gFonts.initialized) return -1;
  ResetFonts(1);
  DeleteFontToHandle(gFonts.defaultFont);
  gFonts.defaultFont = -1;
  TermHandleManager(&FontHandleManage);
  gFonts.initialized = 0;
  return 0;
}

// Each font is rebuilt under its own handle number, so handles the caller holds stay the same. The
// request is saved before deletion because deleting frees the record. Rebuilt fonts use the
// runtime's settings, and a font that cannot be rebuilt loses its handle.
int RefreshAllFontHandles() {
  if (!gFonts.initialized) return -1;
  for (int slot = FontHandleManage.lowestUsed; slot <= FontHandleManage.highestUsed; ++slot) {
    const FONTHANDLEDATA* font = reinterpret_cast<const FONTHANDLEDATA*>(FontHandleManage.handles[slot]);
    if (font == nullptr) continue;
    FONTREQUEST request;
    SaveRequest(font, &request);
    const int handle = font->info.handle;
    DeleteHandle(&FontHandleManage, handle);
    WaitWindowActive();
    const int made = NewHandle(&FontHandleManage, handle);
    if (made >= 0 &&
        CreateFontToHandleCore(&gCreateSettings, made, request.face, request.size, request.thickness, request.fontType,
                               request.charSet, request.edgeSize, request.italic, 0) != 0) {
      DeleteHandle(&FontHandleManage, made);
    }
    SetFontSpaceToHandle(request.spacing, handle);
  }
  return 0;
}
