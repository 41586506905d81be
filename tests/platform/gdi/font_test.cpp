/*
 * Checks the GDI font layer against what the runtime expects: how requested faces resolve to
 * installed fonts, how heights map to metrics, the layout and errors of GetGlyphOutline bitmaps,
 * font enumeration, loading private font files, and drawing from several threads. FontDc pairs a
 * memory DC with one font made by CreateFontA and selected into it. Outline makes the size query
 * and then the fill call, and checks that both calls report the same metrics. Japanese characters
 * are requested by their Shift-JIS codes through the A functions, and glyph positions are compared
 * against GetTextMetricsA.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/scratch_path.h"

namespace {

// "ＭＳ ゴシック" and "IPAゴシック" as the runtime hands them over: Shift-JIS.
const char kMsGothic[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
const char kIpaGothicJapanese[] = "IPA\x83\x53\x83\x56\x83\x62\x83\x4e";

// GetGlyphOutline reports failure as GDI_ERROR in its DWORD result.
constexpr DWORD kGlyphError = static_cast<DWORD>(GDI_ERROR);
// Each MAT2 entry is a FIXED {fract, value}, so {0, 1} is 1.0 and this is the identity. A null
// matrix is refused, as a later test shows.
constexpr MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// A memory DC with one font selected; both go at the end of the scope.
class FontDc {
 public:
  // A width of 0 leaves the width to the font. Requests are non-antialiased and fixed pitch, with
  // Shift-JIS as the default character set.
  FontDc(const char* face, int height, int weight = FW_NORMAL, BYTE charset = SHIFTJIS_CHARSET,
         BYTE italic = 0) {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, charset, 0, 0, NONANTIALIASED_QUALITY,
                        FIXED_PITCH, face);
    // The font is selected only when both objects exist; ok() lets the test stop otherwise.
    if (dc_ != nullptr && font_ != nullptr) SelectObject(dc_, ToGdiObject(font_));
  }
  ~FontDc() {
    // The DC goes first, so the font is no longer selected into anything when it is deleted.
    DeleteDC(dc_);
    DeleteObject(ToGdiObject(font_));
  }
  bool ok() const { return dc_ != nullptr && font_ != nullptr; }
  HDC dc() const { return dc_; }
  TEXTMETRICA Metrics() const {
    TEXTMETRICA tm{};
    // A failure is recorded against the running test, but zeroed metrics are still returned.
    EXPECT_TRUE(GetTextMetricsA(dc_, &tm));
    return tm;
  }
  std::string Face() const {
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc_, LF_FACESIZE, face);
    return face;
  }

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
};

struct Glyph {
  // The result starts as the error value, so a failed size query yields an error Glyph with no
  // bits.
  DWORD result = kGlyphError;
  GLYPHMETRICS metrics{};
  std::vector<unsigned char> bits;
};

// Asks for the size first, as the runtime does, then for the bitmap.
Glyph Outline(HDC dc, UINT character, UINT format, bool wide = false) {
  auto call = wide ? GetGlyphOutlineW : GetGlyphOutlineA;
  Glyph g;
  // With a zero size and a null buffer, the call returns the number of bytes the bitmap needs.
  DWORD size = call(dc, character, format, &g.metrics, 0, nullptr, &kIdentity);
  if (size == kGlyphError) return g;
  // The 0xCD fill makes bytes the fill call never writes differ from the zero padding the tests
  // expect.
  g.bits.assign(size, 0xCD);
  GLYPHMETRICS again{};
  // Blank glyphs report size 0, and for them the second call also gets a null buffer.
  g.result = call(dc, character, format, &again, size, size != 0 ? g.bits.data() : nullptr, &kIdentity);
  // The metrics from the size query and the fill call must match byte for byte.
  EXPECT_EQ(std::memcmp(&again, &g.metrics, sizeof(again)), 0) << "metrics differ between the calls";
  return g;
}

TEST(Fonts, FacesResolveToInstalledFontsWithJapaneseOnesInIpaGothic) {
  struct Case {
    const char* face;
    BYTE charset;
    const char* expected;
  } cases[] = {
      {kMsGothic, SHIFTJIS_CHARSET, "IPAGothic"},
      {kMsGothic, DEFAULT_CHARSET, "IPAGothic"},
      {"", DEFAULT_CHARSET, "IPAGothic"},                  // the runtime's last resort
      {"No Such Face", SHIFTJIS_CHARSET, "IPAGothic"},     // not installed: substituted
      {"ipagothic", SHIFTJIS_CHARSET, "IPAGothic"},        // names compare without case
      {kIpaGothicJapanese, SHIFTJIS_CHARSET, kIpaGothicJapanese},  // the installed Japanese name
      {"DejaVu Sans", ANSI_CHARSET, "DejaVu Sans"},
  };
  // Each request is checked by the face name the DC reports back, not by the name asked for.
  for (const Case& c : cases) {
    FontDc f(c.face, 16, FW_NORMAL, c.charset);
    ASSERT_TRUE(f.ok()) << c.face;
    EXPECT_EQ(f.Face(), c.expected) << c.face;
  }
  FontDc japanese(kMsGothic, 16);
  // Asking by the Shift-JIS face name gives a font that reports the Shift-JIS character set.
  EXPECT_EQ(japanese.Metrics().tmCharSet, SHIFTJIS_CHARSET);
  FontDc byDefault("", 16, FW_NORMAL, DEFAULT_CHARSET);
  EXPECT_EQ(byDefault.Metrics().tmCharSet, SHIFTJIS_CHARSET);  // the system code page is 932
}

// A positive height is the cell height: tmHeight equals it, and ascent plus descent fill it. A
// negative height is the character height, with internal leading added on top, so -16 gives
// tmHeight minus leading equal to 16 and a cell at least as tall as that of +16.
TEST(Fonts, HeightsMapAsCellOrCharacterHeight) {
  for (int size : {8, 12, 16, 17, 24, 40}) {
    FontDc cell(kMsGothic, size);
    TEXTMETRICA tm = cell.Metrics();
    EXPECT_EQ(tm.tmHeight, size);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);

    FontDc character(kMsGothic, -size);
    TEXTMETRICA em = character.Metrics();
    EXPECT_EQ(em.tmHeight - em.tmInternalLeading, size) << size;
    EXPECT_GE(em.tmHeight, tm.tmHeight);
  }
}

TEST(Fonts, GreyBitmapsHoldTheirLevelsInRowsOfWholeWords) {
  FontDc f(kMsGothic, 24);
  struct Case {
    UINT format;
    int top;
  } cases[] = {{GGO_GRAY2_BITMAP, 4}, {GGO_GRAY4_BITMAP, 16}, {GGO_GRAY8_BITMAP, 64}};
  for (const Case& c : cases) {
    for (UINT ch : {UINT{'A'}, UINT{'W'}, 0x8ABFu /* 漢 */, 0x82A0u /* あ */}) {
      Glyph g = Outline(f.dc(), ch, c.format);
      const GLYPHMETRICS& m = g.metrics;
      ASSERT_NE(g.result, kGlyphError);
      // The fill call returns the byte count it wrote, which must equal the size query's answer.
      ASSERT_EQ(g.result, g.bits.size()) << "the size query and the filled size differ";
      // Rows round up to 4 bytes: a black box 13 pixels wide has a pitch of 16.
      size_t pitch = (m.gmBlackBoxX + 3) & ~3u;
      ASSERT_EQ(g.bits.size(), pitch * m.gmBlackBoxY);
      int top = 0;
      for (size_t y = 0; y < m.gmBlackBoxY; ++y) {
        for (size_t x = 0; x < pitch; ++x) {
          int level = g.bits[y * pitch + x];
          ASSERT_LE(level, c.top);
          if (x >= m.gmBlackBoxX) {
            EXPECT_EQ(level, 0) << "padding must stay blank";
          }
          top = std::max(top, level);
        }
      }
      // Each of these glyphs has at least one fully covered pixel, so the format's top level must
      // appear.
      EXPECT_EQ(top, c.top) << "a solid stroke reaches the top level";
    }
  }
}

TEST(Fonts, MonochromeBitmapsAreOneBitPerPixelInWholeWords) {
  FontDc f(kMsGothic, 20);
  Glyph g = Outline(f.dc(), 0x8ABF, GGO_BITMAP);
  const GLYPHMETRICS& m = g.metrics;
  ASSERT_NE(g.result, kGlyphError);
  // Rows are whole 32-bit words: a 20-pixel box gives (20 + 31) / 32 * 4 = 4 bytes.
  size_t pitch = (m.gmBlackBoxX + 31) / 32 * 4;
  ASSERT_EQ(g.bits.size(), pitch * m.gmBlackBoxY);
  bool anySet = false;
  for (size_t y = 0; y < m.gmBlackBoxY; ++y) {
    for (size_t x = 0; x < pitch * 8; ++x) {
      // Bits run from the high bit of each byte, so pixel x sits at bit 7 - x % 8 of byte x / 8.
      bool set = (g.bits[y * pitch + x / 8] >> (7 - x % 8)) & 1;
      if (x >= m.gmBlackBoxX) {
        EXPECT_FALSE(set);
      }
      anySet |= set;
    }
  }
  // The character has strokes, so an all-clear bitmap would mean nothing was drawn.
  EXPECT_TRUE(anySet);
}

TEST(Fonts, GlyphCallsRefuseWhatGdiRefuses) {
  FontDc f(kMsGothic, 16);
  GLYPHMETRICS m;
  unsigned char small[4];
  // A 4-byte buffer is smaller than the GRAY8 bitmap of 'A', and the call fails instead of writing
  // part of it.
  EXPECT_EQ(GetGlyphOutlineA(f.dc(), 'A', GGO_GRAY8_BITMAP, &m, sizeof(small), small, &kIdentity), kGlyphError);
  EXPECT_EQ(GetGlyphOutlineA(f.dc(), 'A', GGO_GRAY8_BITMAP, &m, 0, nullptr, nullptr), kGlyphError);
  EXPECT_EQ(GetGlyphOutlineA(f.dc(), 'A', GGO_GRAY8_BITMAP, nullptr, 0, nullptr, &kIdentity), kGlyphError);
  // A format value of 3 is refused.
  EXPECT_EQ(GetGlyphOutlineA(f.dc(), 'A', 3, &m, 0, nullptr, &kIdentity), kGlyphError);
  EXPECT_EQ(GetGlyphOutlineA(nullptr, 'A', GGO_GRAY8_BITMAP, &m, 0, nullptr, &kIdentity), kGlyphError);
  // GGO_METRICS fills only the metrics and reports no bitmap bytes.
  EXPECT_EQ(GetGlyphOutlineA(f.dc(), 'A', GGO_METRICS, &m, 0, nullptr, &kIdentity), 0u);
}

TEST(Fonts, SpacesHaveAnAdvanceButNoPixels) {
  FontDc f(kMsGothic, 16);
  TEXTMETRICA tm = f.Metrics();
  for (UINT ch : {UINT{' '}, 0x8140u /* full-width space */}) {
    for (UINT format : {GGO_BITMAP, GGO_GRAY4_BITMAP}) {
      GLYPHMETRICS m;
      // Blank characters report no bitmap bytes but a 1 x 1 black box and a positive advance.
      EXPECT_EQ(GetGlyphOutlineA(f.dc(), ch, format, &m, 0, nullptr, &kIdentity), 0u);
      EXPECT_EQ(m.gmBlackBoxX, 1u);
      EXPECT_EQ(m.gmBlackBoxY, 1u);
      EXPECT_GT(m.gmCellIncX, 0);
    }
  }
  GLYPHMETRICS wide;
  GetGlyphOutlineA(f.dc(), 0x8140, GGO_GRAY4_BITMAP, &wide, 0, nullptr, &kIdentity);
  // The full-width space spans two half-width cells; one pixel of slack allows for rounding, so an
  // average width of 8 needs an advance of at least 15.
  EXPECT_GE(wide.gmCellIncX, tm.tmAveCharWidth * 2 - 1);
}

// The glyph lies inside the cell GDI describes, and the black box is tight:
// its outermost rows and columns carry coverage.
TEST(Fonts, GlyphMetricsAgreeWithTheBitmapAndTheCell) {
  const char* faces[] = {kMsGothic, "DejaVu Sans"};
  for (const char* face : faces) {
    for (int height : {12, 16, 31}) {
      for (int style = 0; style < 3; ++style) {  // regular, bold, bold italic
        const int weight = style == 0 ? FW_NORMAL : FW_BOLD;
        const BYTE italic = style == 2;
        FontDc f(face, height, weight, SHIFTJIS_CHARSET, italic);
        TEXTMETRICA tm = f.Metrics();
        for (UINT ch : {UINT{'A'}, UINT{'g'}, UINT{'|'}, UINT{'W'}, 0x82A0u, 0x8ABFu, 0x8393u /* ン */}) {
          Glyph g = Outline(f.dc(), ch, GGO_GRAY8_BITMAP);
          const GLYPHMETRICS& m = g.metrics;
          ASSERT_NE(g.result, kGlyphError);
          SCOPED_TRACE(testing::Message() << face << " " << height << " " << style << " " << ch);
          // With an ascent of 14 and a descent of 2, the glyph's top must be at most 14 and its
          // bottom, origin y minus box height, at least -2.
          EXPECT_LE(m.gmptGlyphOrigin.y, tm.tmAscent);
          EXPECT_GE(m.gmptGlyphOrigin.y - static_cast<LONG>(m.gmBlackBoxY), -tm.tmDescent);
          EXPECT_LE(static_cast<LONG>(m.gmBlackBoxX), tm.tmMaxCharWidth);
          EXPECT_LE(m.gmCellIncX, tm.tmMaxCharWidth);

          // GRAY8 rows use the same 4-byte rounding as in the grey-level test, so the pitch must
          // match it to find each row.
          size_t pitch = (m.gmBlackBoxX + 3) & ~3u;
          auto at = [&](size_t x, size_t y) { return g.bits[y * pitch + x]; };
          bool top = false, bottom = false, left = false, right = false;
          for (size_t x = 0; x < m.gmBlackBoxX; ++x) {
            top |= at(x, 0) != 0;
            bottom |= at(x, m.gmBlackBoxY - 1) != 0;
          }
          for (size_t y = 0; y < m.gmBlackBoxY; ++y) {
            left |= at(0, y) != 0;
            right |= at(m.gmBlackBoxX - 1, y) != 0;
          }
          // Every edge row and column of the black box needs nonzero coverage; an empty edge would
          // mean the box is larger than the ink.
          EXPECT_TRUE(top && bottom && left && right) << "black box is not tight";
        }
      }
    }
  }
}

// Hinting can close a stroke thinner than a pixel (the gothic underscore at
// 16 pixels) to nothing; it keeps one row of ink instead, inside the cell.
TEST(Fonts, ThinStrokesKeepARowOfInkInsideTheCell) {
  // Every height from 8 to 32 is tried, since any one of them may close a stroke under a pixel.
  for (int height = 8; height <= 32; ++height) {
    FontDc f(kMsGothic, height);
    TEXTMETRICA tm = f.Metrics();
    for (UINT ch : {UINT{'_'}, UINT{'-'}}) {
      for (UINT format : {GGO_BITMAP, GGO_GRAY4_BITMAP}) {
        SCOPED_TRACE(testing::Message() << height << " '" << static_cast<char>(ch) << "' " << format);
        Glyph g = Outline(f.dc(), ch, format);
        ASSERT_NE(g.result, kGlyphError);
        // A nonzero size means the stroke was not reduced to a blank glyph.
        ASSERT_GT(g.result, 0u);
        const GLYPHMETRICS& m = g.metrics;
        EXPECT_GE(m.gmBlackBoxY, 1u);
        EXPECT_LE(m.gmptGlyphOrigin.y, tm.tmAscent);
        EXPECT_GE(m.gmptGlyphOrigin.y - static_cast<LONG>(m.gmBlackBoxY), -tm.tmDescent);
        bool inked = false;
        for (unsigned char byte : g.bits) inked |= byte != 0;
        EXPECT_TRUE(inked);
      }
    }
  }
}

// IPAGothic has no bold face, so its bold is synthetic; DejaVu Sans has one.
TEST(Fonts, BoldIsWiderThanRegular) {
  const char* faces[] = {kMsGothic, "DejaVu Sans"};
  for (const char* face : faces) {
    FontDc regular(face, 24, FW_NORMAL);
    FontDc bold(face, 24, FW_BOLD);
    // The bold font reports FW_BOLD as its weight, whether its bold face is real or synthetic.
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD) << face;
    EXPECT_GT(bold.Metrics().tmAveCharWidth, regular.Metrics().tmAveCharWidth) << face;
    int regularInk = 0;
    int boldInk = 0;
    int regularAdvance = 0;
    int boldAdvance = 0;
    for (UINT ch : {UINT{'H'}, UINT{'l'}, UINT{'m'}, 0x8ABFu}) {
      Glyph r = Outline(regular.dc(), ch, GGO_GRAY8_BITMAP);
      Glyph b = Outline(bold.dc(), ch, GGO_GRAY8_BITMAP);
      // Per glyph, the bold black box may be equal but never narrower.
      EXPECT_GE(b.metrics.gmBlackBoxX, r.metrics.gmBlackBoxX) << face << " " << ch;
      regularAdvance += r.metrics.gmCellIncX;
      boldAdvance += b.metrics.gmCellIncX;
      for (unsigned char v : r.bits) regularInk += v;
      for (unsigned char v : b.bits) boldInk += v;
    }
    EXPECT_GT(boldAdvance, regularAdvance) << face;
    // Bold ink must exceed regular ink by more than 10 percent: a regular total of 1000 needs more
    // than 1100 in integer arithmetic.
    EXPECT_GT(boldInk, regularInk * 11 / 10) << face;
  }
}

TEST(Fonts, ShiftJisThroughTheAFormIsTheUtf16Glyph) {
  FontDc f(kMsGothic, 20);
  struct Case {
    UINT shiftJis;
    UINT utf16;
  } cases[] = {
      {0x82A0, 0x3042},  // あ
      {0x8ABF, 0x6F22},  // 漢
      {0x8393, 0x30F3},  // ン
      {0x8160, 0xFF5E},  // ～ (the code page's own mapping)
      {0xB1, 0xFF71},    // half-width ｱ, a single byte
      {'A', 'A'},
  };
  for (const Case& c : cases) {
    for (UINT format : {GGO_BITMAP, GGO_GRAY4_BITMAP}) {
      // The same character asked for by its Shift-JIS code through the A call and by its UTF-16
      // code through the W call must give identical metrics and bitmap bytes.
      Glyph a = Outline(f.dc(), c.shiftJis, format);
      Glyph w = Outline(f.dc(), c.utf16, format, true);
      ASSERT_NE(a.result, kGlyphError);
      EXPECT_EQ(std::memcmp(&a.metrics, &w.metrics, sizeof(GLYPHMETRICS)), 0) << std::hex << c.shiftJis;
      EXPECT_EQ(a.bits, w.bits) << std::hex << c.shiftJis;
    }
  }
  // A code that is no character of the code page is the missing-glyph box.
  Glyph invalid = Outline(f.dc(), 0x82FF, GGO_GRAY4_BITMAP);
  // Glyph index 0, requested with GGO_GLYPH_INDEX, is the font's missing-glyph box.
  Glyph missing = Outline(f.dc(), 0, GGO_GRAY4_BITMAP | GGO_GLYPH_INDEX);
  EXPECT_EQ(invalid.bits, missing.bits);
}

TEST(Fonts, TheMatrixTurnsTheGlyph) {
  FontDc f(kMsGothic, 20);
  Glyph upright = Outline(f.dc(), 'L', GGO_GRAY4_BITMAP);
  // With eM12 of 1 and eM21 of -1, x and y trade places.
  const MAT2 quarter = {{0, 0}, {0, 1}, {0, -1}, {0, 0}};  // 90 degrees anticlockwise
  GLYPHMETRICS m;
  ASSERT_NE(GetGlyphOutlineA(f.dc(), 'L', GGO_GRAY4_BITMAP, &m, 0, nullptr, &quarter), kGlyphError);
  // A quarter turn swaps the black box's width and height, and the advance moves entirely from x
  // to y.
  EXPECT_EQ(m.gmBlackBoxX, upright.metrics.gmBlackBoxY);
  EXPECT_EQ(m.gmBlackBoxY, upright.metrics.gmBlackBoxX);
  EXPECT_EQ(m.gmCellIncX, 0);
  EXPECT_EQ(m.gmCellIncY, upright.metrics.gmCellIncX);
}

TEST(Fonts, EnumerationListsInstalledFacesByCharacterSet) {
  struct Seen {
    std::vector<std::string> fullNames;
    std::vector<std::string> faces;
    std::vector<BYTE> charsets;
    int calls = 0;
    int stopAfter = 0;
  };
  // EnumFontFamiliesExA passes ENUMLOGFONTEXA and NEWTEXTMETRICEXA behind the base pointer types,
  // which makes these casts valid.
  auto collect = [](const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM param) -> int {
    auto* seen = reinterpret_cast<Seen*>(param);
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXA*>(tm);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    EXPECT_EQ(lf->lfCharSet, tm->tmCharSet);
    EXPECT_GT(ntm->ntmTm.ntmSizeEM, 0u);
    seen->fullNames.push_back(reinterpret_cast<const char*>(elf->elfFullName));
    seen->faces.push_back(lf->lfFaceName);
    seen->charsets.push_back(lf->lfCharSet);
    // The callback returns 0 once calls reaches stopAfter, which ends the enumeration. With
    // stopAfter at 0 that never happens, because calls is at least 1 after the increment.
    return ++seen->calls == seen->stopAfter ? 0 : 1;
  };
  HDC dc = CreateCompatibleDC(nullptr);
  auto enumerate = [&](const char* face, BYTE charset, int stopAfter = 0) {
    LOGFONTA lf{};
    lf.lfCharSet = charset;
    // The LOGFONTA is zeroed and at most LF_FACESIZE - 1 bytes are copied, so the face name always
    // ends in a terminator.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    Seen seen;
    seen.stopAfter = stopAfter;
    int result = EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&seen), 0);
    // The enumeration returns the callback's last answer: 0 when it was stopped, and 1 otherwise,
    // including when no face matched.
    EXPECT_EQ(result, stopAfter != 0 && seen.calls == stopAfter ? 0 : 1);
    return seen;
  };

  Seen ipa = enumerate("IPAGothic", SHIFTJIS_CHARSET);
  ASSERT_EQ(ipa.calls, 1);
  EXPECT_EQ(ipa.fullNames[0], "IPAGothic");
  EXPECT_EQ(ipa.charsets[0], SHIFTJIS_CHARSET);
  Seen japaneseName = enumerate(kIpaGothicJapanese, SHIFTJIS_CHARSET);
  ASSERT_EQ(japaneseName.calls, 1);
  EXPECT_EQ(japaneseName.fullNames[0], kIpaGothicJapanese);

  EXPECT_EQ(enumerate(kMsGothic, SHIFTJIS_CHARSET).calls, 0);      // not installed here
  EXPECT_EQ(enumerate("DejaVu Sans", SHIFTJIS_CHARSET).calls, 0);  // has no Japanese

  Seen dejavu = enumerate("DejaVu Sans", ANSI_CHARSET);
  EXPECT_GE(dejavu.calls, 2);  // every style: Book, Bold ...
  EXPECT_EQ(dejavu.fullNames[0], "DejaVu Sans");

  Seen all = enumerate("", DEFAULT_CHARSET);
  int ipaEntries = 0;
  for (int i = 0; i < all.calls; ++i) {
    // No vertical faces, whose names begin with '@', are listed.
    EXPECT_NE(all.faces[i][0], '@');
    if (all.faces[i] == "IPAGothic") {
      ++ipaEntries;
      EXPECT_TRUE(all.charsets[i] == SHIFTJIS_CHARSET || all.charsets[i] == ANSI_CHARSET);
    }
  }
  EXPECT_EQ(ipaEntries, 2);  // one per character set it covers

  // With stopAfter at 1, the first callback returns 0 and no further face is reported.
  EXPECT_EQ(enumerate("", DEFAULT_CHARSET, 1).calls, 1);  // a zero result stops it
  DeleteDC(dc);
}

TEST(Fonts, FontFilesThatCannotBeReadAddNothing) {
  std::string dir = testing::TempDir();
  std::string garbage = ScratchPath("not_a_font.ttf");
  std::string empty = ScratchPath("empty.ttf");
  FILE* file = std::fopen(garbage.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("\x00\x01\x00\x00 this is no font at all", file);
  std::fclose(file);
  file = std::fopen(empty.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);

  // Neither written file, a missing path nor a directory is accepted, and removing any of them
  // fails because nothing was added.
  for (const std::string& path : {garbage, empty, ScratchPath("missing.ttf"), dir}) {
    EXPECT_EQ(AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr), 0) << path;
    EXPECT_FALSE(RemoveFontResourceExA(path.c_str(), FR_PRIVATE, nullptr)) << path;
  }
  EXPECT_EQ(AddFontResourceExA(nullptr, FR_PRIVATE, nullptr), 0);
  std::remove(garbage.c_str());
  std::remove(empty.c_str());

  const char* real = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  // Adds are counted: each add of the same file returns 1, and each remove undoes one of them, so
  // a third remove fails.
  EXPECT_EQ(AddFontResourceExA(real, FR_PRIVATE, nullptr), 1);
  EXPECT_EQ(AddFontResourceExA(real, FR_PRIVATE, nullptr), 1);
  EXPECT_TRUE(RemoveFontResourceExA(real, FR_PRIVATE, nullptr));
  EXPECT_TRUE(RemoveFontResourceExA(real, FR_PRIVATE, nullptr));  // added twice, removed twice
  EXPECT_FALSE(RemoveFontResourceExA(real, FR_PRIVATE, nullptr));
  // The runtime's own form of the path: drive Z:, any case.
  const char* dos = "Z:\\USR\\share\\fonts\\opentype\\ipafont-gothic\\IPAG.TTF";
  // The drive form with different case names the same file, so the plain path's remove undoes this
  // add.
  EXPECT_EQ(AddFontResourceExA(dos, FR_PRIVATE, nullptr), 1);
  EXPECT_TRUE(RemoveFontResourceExA(real, FR_PRIVATE, nullptr));
}

std::vector<unsigned char> ReadTestFont() {
  // The whole file is read as bytes; if it cannot be opened the vector comes back empty, and the
  // size assertion in the damaged-file test then fails.
  const std::string path = std::string(std::getenv("MORVANE_TEST_DATA")) + "/fuzz/corpus/font_file/small";
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteTestFont(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = ScratchPath(name);
  // The temporary stream writes the bytes and closes the file at the end of the statement, before
  // the path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Files come from outside: a face whose names are damaged never reaches
// fontconfig (whose name handling misbehaves on them), and a glyph whose
// points fly far off is drawn only as far as its cell can show.
TEST(Fonts, DamagedFontFilesAreKeptWithinBounds) {
  const std::vector<unsigned char> good = ReadTestFont();
  // The exact size guards the fixed offsets used below.
  ASSERT_EQ(good.size(), 792u);
  // The test font: 1,000 units to the em; its Windows family name (UTF-16)
  // at 696; the glyph of 'A' a triangle whose top point lies 600 units up,
  // the big-endian word at 545.
  ASSERT_EQ(good[696], 0);
  ASSERT_EQ(good[697], 'M');
  ASSERT_EQ(good[545], 0x02);
  ASSERT_EQ(good[546], 0x58);

  std::vector<unsigned char> controlInName = good;
  // A control character in the family name makes the file be refused with a result of 0.
  controlInName[697] = 0x0C;
  const std::string damaged = WriteTestFont("control_in_name.ttf", controlInName);
  EXPECT_EQ(AddFontResourceExA(damaged.c_str(), FR_PRIVATE, nullptr), 0);
  RemoveFontResourceExA(damaged.c_str(), FR_PRIVATE, nullptr);  // should it have been added

  std::vector<unsigned char> farPoint = good;
  farPoint[545] = 0x7F;  // 32,767 units: 33 em above the baseline
  farPoint[546] = 0xFF;
  const std::string tall = WriteTestFont("far_point.ttf", farPoint);
  // The file with the far point is still accepted; only its drawing is limited.
  ASSERT_EQ(AddFontResourceExA(tall.c_str(), FR_PRIVATE, nullptr), 1);
  {
    // A height of -100 makes the em 100 pixels tall.
    FontDc f("MorvaneFuzzSans", -100, FW_NORMAL, ANSI_CHARSET);
    ASSERT_TRUE(f.ok());
    // The face resolves to the test font's own family name, not to a substitute.
    ASSERT_EQ(f.Face(), "MorvaneFuzzSans");
    Glyph g = Outline(f.dc(), 'A', GGO_GRAY8_BITMAP);
    ASSERT_NE(g.result, kGlyphError);
    EXPECT_LE(g.metrics.gmBlackBoxY, 300u);  // at most three em of 100 pixels
    EXPECT_GE(g.metrics.gmBlackBoxY, 150u);  // cut, not refused
  }
  EXPECT_TRUE(RemoveFontResourceExA(tall.c_str(), FR_PRIVATE, nullptr));
  std::remove(damaged.c_str());
  std::remove(tall.c_str());
}

TEST(Fonts, FontsAreMadeAndDrawnOnManyThreadsAtOnce) {
  FontDc reference(kMsGothic, 18, FW_BOLD);
  std::vector<Glyph> expected;
  const UINT characters[] = {'A', 0x82A0, 0x8ABF, 'g'};
  for (UINT ch : characters) expected.push_back(Outline(reference.dc(), ch, GGO_GRAY8_BITMAP));

  std::vector<std::thread> threads;
  // Each thread counts into its own slot, so no two threads write the same counter.
  std::vector<int> mismatches(6, 0);
  for (size_t t = 0; t < mismatches.size(); ++t) {
    // The index t is captured by value; everything else, including the expected bitmaps, is shared
    // by reference and only read.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Each round creates and destroys its own DC and font, so creation, drawing and deletion
        // all overlap across threads.
        FontDc f(kMsGothic, 18, FW_BOLD);
        for (size_t i = 0; i < std::size(characters); ++i) {
          Glyph g = Outline(f.dc(), characters[i], GGO_GRAY8_BITMAP);
          // Each bitmap must match the one the main thread drew before any worker started.
          if (g.bits != expected[i].bits) mismatches[t]++;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
