// Font handles over the installed fonts: defaults, the cell-size rule, the
// leading correction, face fallbacks, asynchronous creation, the handle
// limit, the default font and the re-creation after a device restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "runtime/core/async_load.h"
#include "runtime/core/char_set.h"
#include "runtime/core/text_encoding.h"
#include "runtime/font/font_api.h"
#include "runtime/font/font_handle.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/graph_handle.h"
#include "tests/runtime/font/font_test_support.h"

namespace {

// Each test starts its own runtime through StartRuntime, on the device or on the software renderer
// as it asks.
class FontHandleTest : public FontRuntimeTest {};

// Reads GDI's metrics for font by selecting it into a temporary memory DC; only the DC is deleted,
// and the font stays the caller's.
TEXTMETRICA MetricsOf(HFONT font) {
  TEXTMETRICA metrics = {};
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, ToGdiObject(font));
  GetTextMetricsA(dc, &metrics);
  DeleteDC(dc);
  return metrics;
}

// Works like MetricsOf, but returns the face name GDI actually chose, which can differ from the
// one asked for.
std::string FaceOf(HFONT font) {
  char face[LF_FACESIZE] = {};
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, ToGdiObject(font));
  GetTextFaceA(dc, sizeof(face), face);
  DeleteDC(dc);
  return face;
}

// Pumps messages until no asynchronous task is left, giving up after 20,000 rounds of at least a
// millisecond each.
void PumpUntilLoaded() {
  for (int i = 0; i < 20000 && GetAsyncTaskCount() > 0; ++i) {
    ProcessMessage();
    Sleep(1);
  }
}

TEST_F(FontHandleTest, DefaultFontExistsAtStartUp) {
  StartRuntime(true);
  // The default font exists once LibraryInit returns, before any font call.
  const int font = GetDefaultFontHandle();
  ASSERT_EQ(1, CheckFontHandleValid(font));
  char face[256] = "x";
  int size = 0;
  int thickness = 0;
  ASSERT_EQ(0, GetFontStateToHandle(face, &size, &thickness, font));
  // The handle reports an empty face, size 16 and thickness 6, while GDI has chosen IPAGothic for
  // it.
  EXPECT_STREQ("", face);
  EXPECT_EQ(16, size);
  EXPECT_EQ(6, thickness);
  EXPECT_EQ(16, GetFontSizeToHandle(font));
  // The font's character set follows the runtime's, and type 0 is the plain type.
  EXPECT_EQ(GetCharSet(), Font(font)->charSet);
  EXPECT_EQ(0, Font(font)->fontType);
  EXPECT_EQ("IPAGothic", FaceOf(Font(font)->font));
  // The start-up log line is matched in its Shift-JIS form through SJIS.
  EXPECT_NE(std::string::npos, Log().find(SJIS("フォントの初期化は正常に終了しました")));
}

TEST_F(FontHandleTest, DefaultsAndCellSizes) {
  StartRuntime(true);
  struct Case {
    const char* face;
    int size, type, edge;
    int wantType, wantEdge;
  };
  // Arguments run face, size, then type and edge, with the third and fifth at -1; -1 takes the
  // default. An edge of 2 on type 0 turns the edge type (1) on, edge 1 on type 0 leaves the font
  // plain, and an edge of -1 becomes 1.
  const Case cases[] = {
      {"", -1, -1, -1, 0, 1},          {"", 16, 0, 2, 1, 2},           {"", 16, 0, 1, 0, 1},
      {"IPAGothic", 24, 2, -1, 2, 1},  {"DejaVu Sans", 13, 1, 3, 1, 3}, {"DejaVu Sans", 40, 3, 2, 3, 2},
      {"IPAPGothic", 9, 3, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size));
    const int handle = CreateFontToHandle(c.face, c.size, -1, c.type, -1, c.edge);
    ASSERT_GE(handle, 0);
    const FONTHANDLEDATA* font = Font(handle);
    EXPECT_EQ(c.wantType, font->fontType);
    EXPECT_EQ(c.wantEdge, font->edgeSize);
    // A size of -1 becomes 16, and every case gets thickness 6.
    EXPECT_EQ(c.size == -1 ? 16 : c.size, font->size);
    EXPECT_EQ(6, font->thickness);
    const TEXTMETRICA metrics = MetricsOf(font->font);
    // Height is GDI's height, plus twice the edge for edge types, rounded up to even. Width is the
    // widest character plus 2 plus the same edge, rounded up to a multiple of 8 and never below
    // the height. With tmHeight 17, edge 2 and tmMaxCharWidth 16, height 21 becomes 22 and width
    // 22 becomes 24.
    const int edgeExtra = (font->fontType & 1) ? 2 * font->edgeSize : 0;
    int cellHeight = metrics.tmHeight + edgeExtra;
    cellHeight += cellHeight & 1;
    int cellWidth = (metrics.tmMaxCharWidth + 2 + edgeExtra + 7) / 8 * 8;
    if (cellWidth < cellHeight) cellWidth = cellHeight;
    EXPECT_EQ(cellHeight, font->cellHeight);
    EXPECT_EQ(cellWidth, font->cellWidth);
    EXPECT_EQ(0, font->cellWidth % 8);
    DeleteFontToHandle(handle);
  }
}

TEST_F(FontHandleTest, NoAntialiasingAtEightBitColour) {
  StartRuntime(false, 8);
  ASSERT_EQ(8, GetScreenColorBitDepth());
  // At 8-bit colour the anti-aliased types lose anti-aliasing and keep only their edge: plain
  // stays plain, edged stays edged.
  const int plain = CreateFontToHandle("", 16, -1, kFontTypeAntialias);
  const int edged = CreateFontToHandle("", 16, -1, kFontTypeAntialiasEdge, -1, 2);
  ASSERT_GE(plain, 0);
  ASSERT_GE(edged, 0);
  EXPECT_EQ(kFontTypeNormal, Font(plain)->fontType);
  EXPECT_EQ(kFontTypeEdge, Font(edged)->fontType);
}

TEST_F(FontHandleTest, LeadingCorrectionBringsTheCharactersToTheAskedSize) {
  StartRuntime(true);
  for (int size : {12, 16, 24, 48}) {
    SCOPED_TRACE(size);
    const int handle = CreateFontToHandle("", size, -1);
    ASSERT_GE(handle, 0);
    const FONTHANDLEDATA* font = Font(handle);
    // A GDI font with the default face at the asked height, weight 600 and no anti-aliasing gives
    // the leading that the handle's font must make up for.
    HFONT first = CreateFontA(size, 0, 0, 0, 600, 0, 0, 0, static_cast<DWORD>(FontCharSetToGdi(GetCharSet())), 0, 0, NONANTIALIASED_QUALITY,
                              FIXED_PITCH, SJIS("ＭＳ ゴシック"));
    const TEXTMETRICA before = MetricsOf(first);
    DeleteObject(ToGdiObject(first));
    const TEXTMETRICA after = MetricsOf(font->font);
    const int leading = before.tmInternalLeading + before.tmExternalLeading;
    ASSERT_GE(leading, 1) << "the default face puts leading into its cell";
    // The handle's font must have the height size / (1 - leading / height), truncated, so the
    // characters without the leading come out at the asked size. For size 16 with height 16 and
    // leading 2, 16 / 0.875 = 18.29 truncates to 18, a correction of 2.
    const int corrected = static_cast<int>(static_cast<float>(size) / (1.0f - static_cast<float>(leading) /
                                                                                  static_cast<float>(before.tmHeight)));
    EXPECT_EQ(corrected, after.tmHeight);
    EXPECT_EQ(after.tmHeight - before.tmHeight, font->heightCorrection);
    DeleteFontToHandle(handle);
  }
}

TEST_F(FontHandleTest, FacesNotInTheCharacterSetFallBack) {
  StartRuntime(true);
  struct Case {
    const char* face;
    int charSet;
    int wantCharSet;
    const char* gdiFace;
  };
  // A face without Shift-JIS falls back to the default character set, and so does an unknown face,
  // for which GDI picks IPAGothic; either way the handle reports the face as it was asked for.
  const Case cases[] = {
      {"IPAGothic", kFontCharSetShiftJis, kFontCharSetShiftJis, "IPAGothic"},
      {"DejaVu Sans", kFontCharSetShiftJis, kFontCharSetDefault, "DejaVu Sans"},
      {"No Such Face Anywhere", kFontCharSetShiftJis, kFontCharSetDefault, "IPAGothic"},
      {"DejaVu Sans", kFontCharSetDefault, kFontCharSetDefault, "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const int handle = CreateFontToHandle(c.face, 20, -1, -1, c.charSet);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(c.wantCharSet, Font(handle)->charSet);
    EXPECT_EQ(c.gdiFace, FaceOf(Font(handle)->font));
    char face[256];
    GetFontStateToHandle(face, nullptr, nullptr, handle);
    EXPECT_STREQ(c.face, face);
    DeleteFontToHandle(handle);
  }
  // A null buffer with limit 0 counts the matches without writing any names.
  EXPECT_EQ(0, EnumFontName(nullptr, 0, "No Such Face Anywhere", -1));
  char names[4 * 64];
  ASSERT_EQ(1, EnumFontName(names, 4, "IPAGothic", kFontCharSetShiftJis));
  EXPECT_STREQ("IPAGothic", names);
  // Every style of a family is listed by its full name.
  const int styles = EnumFontName(nullptr, 0, "DejaVu Sans", -1);
  ASSERT_GE(styles, 2);
  // Names are written into 64-byte entries, so the buffer holds styles of them.
  std::vector<char> all(static_cast<size_t>(styles) * 64);
  ASSERT_EQ(styles, EnumFontName(all.data(), styles, "DejaVu Sans", -1));
  std::vector<std::string> listed;
  for (int i = 0; i < styles; ++i) listed.emplace_back(all.data() + i * 64);
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "DejaVu Sans"));
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "DejaVu Sans Bold"));
  EXPECT_EQ(2, EnumFontName(all.data(), 2, "DejaVu Sans", -1)) << "the limit stops the listing";
}

TEST_F(FontHandleTest, AsynchronousCreationMatchesSynchronous) {
  StartRuntime(true);
  const int sync = CreateFontToHandle("DejaVu Sans", 22, 7, 3, -1, 2);
  ASSERT_GE(sync, 0);
  SetAsyncLoadDefault(1);
  // With the default switched to asynchronous, both creations return a handle at once and do their
  // work as tasks; the second asks for a size of 20,000, and its task fails.
  const int async = CreateFontToHandle("DejaVu Sans", 22, 7, 3, -1, 2);
  const int failing = CreateFontToHandle("DejaVu Sans", 20000, -1);
  SetAsyncLoadDefault(0);
  ASSERT_GE(async, 0);
  ASSERT_GE(failing, 0) << "the handle exists until its task has run";
  PumpUntilLoaded();
  ASSERT_EQ(1, CheckFontHandleValid(async));
  // The failed task leaves its handle invalid.
  EXPECT_EQ(0, CheckFontHandleValid(failing));
  const FONTHANDLEDATA* a = Font(async);
  const FONTHANDLEDATA* s = Font(sync);
  // The asynchronous font must end with the same cells, height correction and type as the
  // synchronous one made with the same arguments.
  EXPECT_EQ(s->cellWidth, a->cellWidth);
  EXPECT_EQ(s->cellHeight, a->cellHeight);
  EXPECT_EQ(s->heightCorrection, a->heightCorrection);
  EXPECT_EQ(s->fontType, a->fontType);
  // Its cache works like any other (a texture cache once the device's calls
  // reach the main thread from the worker, else system memory).
  const int64_t before = GetFontGlyphMakeCount();
  ASSERT_EQ(0, PrepareFontGlyphs(-1, "Ag", async, nullptr, nullptr));
  // Two distinct characters make two glyphs.
  EXPECT_EQ(2, GetFontGlyphMakeCount() - before);
}

TEST_F(FontHandleTest, TheFortyFirstFontFails) {
  StartRuntime(false);
  // The count already includes any handles made at start-up, such as the default font's.
  int made = FontHandleManage.count;
  while (made < kMaxFontHandles) {
    ASSERT_GE(CreateFontToHandle("", 12, -1), 0);
    ++made;
  }
  // One more past kMaxFontHandles is refused with -1, and the log line names the limit of 40.
  EXPECT_EQ(-1, CreateFontToHandle("", 12, -1));
  EXPECT_NE(std::string::npos,
            Log().find(SJIS("フォントハンドルの数が限界数( 40 )に達していて新たなハンドルを作成できません")));
}

TEST_F(FontHandleTest, DefaultFontFollowsItsSettings) {
  StartRuntime(true);
  const int before = GetDefaultFontHandle();
  // Changing the default's settings replaces its handle, so the old handle is no longer valid.
  ASSERT_EQ(0, SetDefaultFontState("IPAPGothic", 20, 3));
  const int changed = GetDefaultFontHandle();
  EXPECT_EQ(0, CheckFontHandleValid(before));
  char face[256];
  int size = 0;
  int thickness = 0;
  ASSERT_EQ(0, GetFontStateToHandle(face, &size, &thickness, changed));
  EXPECT_STREQ("IPAPGothic", face);
  EXPECT_EQ(20, size);
  EXPECT_EQ(3, thickness);
  RefreshDefaultFont();
  EXPECT_EQ(changed, GetDefaultFontHandle()) << "an up-to-date default font is kept";
  // A change of screen mode takes the fonts down and brings the default one
  // back as it was set.
  SetGraphMode(800, 600, GetScreenColorBitDepth(), 60);
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  ASSERT_EQ(800, width);
  // The default handle after the mode change is valid and carries the face, size and thickness set
  // before it.
  ASSERT_EQ(1, CheckFontHandleValid(GetDefaultFontHandle()));
  ASSERT_EQ(0, GetFontStateToHandle(face, &size, &thickness, GetDefaultFontHandle()));
  EXPECT_STREQ("IPAPGothic", face);
  EXPECT_EQ(20, size);
  EXPECT_EQ(3, thickness);

  // A face that the default character set does not carry is stored with
  // code 0, which differs from the settings: every refresh makes it again.
  if (GetCharSet() != kFontCharSetDefault) {
    ASSERT_EQ(0, SetDefaultFontState("DejaVu Sans", -1, -1));
    const int first = GetDefaultFontHandle();
    RefreshDefaultFont();
    // Each refresh makes a new handle, because the stored character set never matches the
    // settings.
    EXPECT_NE(first, GetDefaultFontHandle());
    EXPECT_EQ(1, CheckFontHandleValid(GetDefaultFontHandle()));
  }
  // A null face and -1 values bring back the start-up defaults.
  ASSERT_EQ(0, SetDefaultFontState(nullptr, -1, -1));
  GetFontStateToHandle(face, &size, &thickness, GetDefaultFontHandle());
  EXPECT_STREQ("", face);
  EXPECT_EQ(16, size);
  EXPECT_EQ(6, thickness);
}

TEST_F(FontHandleTest, RestoreRecreatesEveryFontUnderItsNumber) {
  StartRuntime(true);
  const int plain = CreateFontToHandle("IPAGothic", 18, -1, 2);
  const int edged = CreateFontToHandle("DejaVu Sans", 14, 8, 1, -1, 2);
  ASSERT_GE(plain, 0);
  ASSERT_GE(edged, 0);
  // Spacing 3 on the edged font must survive the refresh.
  SetFontSpaceToHandle(3, edged);
  int lost = 5;
  // Registering a lost flag writes 0 into it at once.
  SetFontLostFlag(plain, &lost);
  EXPECT_EQ(0, lost);
  // The old cache graphic and the edged font's cell width are kept to compare after the refresh.
  const int oldGraph = Font(plain)->cacheGraph;
  const int cellWidth = Font(edged)->cellWidth;

  // Every font is made again under the same handle number; the old font's lost flag is set to 1,
  // and the new font has no lost flag.
  ASSERT_EQ(0, RefreshAllFontHandles());
  EXPECT_EQ(1, lost) << "the old font is gone; its lost flag is not carried over";
  ASSERT_EQ(1, CheckFontHandleValid(plain));
  ASSERT_EQ(1, CheckFontHandleValid(edged));
  EXPECT_EQ(1, CheckFontHandleValid(GetDefaultFontHandle()));
  EXPECT_EQ(3, Font(edged)->spacing);
  EXPECT_EQ(1, Font(edged)->fontType);
  EXPECT_EQ(cellWidth, Font(edged)->cellWidth);
  EXPECT_EQ(nullptr, Font(plain)->lostFlag);
  // The old cache graphic is gone and a new one is ready in its place.
  EXPECT_EQ(0, CheckGraphHandleReady(oldGraph));
  EXPECT_EQ(1, CheckGraphHandleReady(Font(plain)->cacheGraph));

  lost = 5;
  SetFontLostFlag(plain, &lost);
  // Deleting the font sets its registered lost flag to 1, and from then on calls on the handle
  // return -1.
  DeleteFontToHandle(plain);
  EXPECT_EQ(1, lost);
  EXPECT_EQ(-1, SetFontSpaceToHandle(1, plain));
  EXPECT_EQ(-1, GetFontSizeToHandle(plain));
}

TEST_F(FontHandleTest, FontFilesThatCannotBeReadAreRefused) {
  StartRuntime(true);
  const std::filesystem::path dir = Directory();
  std::ofstream(dir / "not_a_font.ttf") << "this is no font";
  // The readable font is copied from the test data directory named by the MORVANE_TEST_DATA
  // variable.
  std::filesystem::copy_file(std::filesystem::path(getenv("MORVANE_TEST_DATA")) / "fuzz/corpus/font_file/small",
                             dir / "small.ttf");
  // Turns a host path into a drive-Z: path with backslashes, the form AddFontFile is given here.
  auto dos = [](const std::filesystem::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  };
  EXPECT_EQ(-1, AddFontFile(dos(dir / "missing.ttf").c_str()));
  EXPECT_EQ(-1, AddFontFile(dos(dir / "not_a_font.ttf").c_str()));
  // A missing file, text that is no font, a directory and a null name are each refused with -1.
  EXPECT_EQ(-1, AddFontFile(dos(dir).c_str()));
  EXPECT_EQ(-1, AddFontFile(nullptr));
  ASSERT_EQ(0, AddFontFile(dos(dir / "small.ttf").c_str()));
  // Removal works once; removing the same file a second time fails.
  EXPECT_EQ(0, RemoveFontFile(dos(dir / "small.ttf").c_str()));
  EXPECT_EQ(-1, RemoveFontFile(dos(dir / "small.ttf").c_str()));
}

}  // namespace
