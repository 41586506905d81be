/*
 * Tests the GDI object layer: stock and created fonts selected into memory DCs, DIB sections built
 * from a header with a two-entry colour table, and 1-bit bits drawn into 24-bit sections. The
 * helpers at the top build the fonts and BITMAPINFO headers the tests share. Each test creates its
 * own DCs and objects, deletes them at the end, and checks that later calls refuse a deleted
 * object or DC. Selection works as a swap: SelectObject returns the object it replaced, and
 * selecting that object again restores the DC.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Only the height varies between the fonts made here, so the tmHeight read back afterwards shows
// which font is selected (12 or 30 below).
HFONT MakeFont(int height) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "IPAGothic");
}

// Puts a BITMAPINFOHEADER directly before a two-entry colour table, the layout a 1-bit BITMAPINFO
// needs, so the struct can be cast to BITMAPINFO*. 24-bit headers leave the table zeroed and
// unused.
struct SectionInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};

// Value-initialising sets biCompression to BI_RGB (zero) and the size fields to zero. A positive
// height means bottom-up rows and a negative one top-down.
SectionInfo Header(int width, int height, int bitCount) {
  SectionInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitCount);
  return info;
}

// No DC is passed and the colour table is read as RGB values. The section's pixel memory comes
// back through bits.
HBITMAP MakeSection(int width, int height, int bitCount, void** bits) {
  SectionInfo info = Header(width, height, bitCount);
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(GdiObjects, ANewDcMeasuresWithTheStockFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_GT(tm.tmHeight, 0);
  // A fresh memory DC starts with the stock system font selected, which is why metrics can be read
  // before any SelectObject.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), OBJ_FONT);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), OBJ_MEMDC);
  // Deleting a stock object reports success but leaves it usable, as the metrics read on the next
  // line shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));  // stock objects stay
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(GetStockObject(5), nullptr);  // brushes and pens are not carried
  DeleteDC(dc);
  // Once DeleteDC has run, the handle is stale: metrics and selection both fail instead of
  // reaching the freed DC.
  EXPECT_FALSE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), nullptr);
}

TEST(GdiObjects, SelectionHandsBackThePreviousFontAndDeletedFontsAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT small = MakeFont(12);
  HFONT large = MakeFont(30);
  // The first selection hands back the stock font the DC started with, which is what would restore
  // the DC.
  EXPECT_EQ(SelectObject(dc, ToGdiObject(small)), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(SelectObject(dc, ToGdiObject(large)), ToGdiObject(small));
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 30);

  // The first delete succeeds even though the font is still selected in dc. The second delete
  // fails, and the type query gives 0 because the handle no longer names an object.
  EXPECT_TRUE(DeleteObject(ToGdiObject(large)));
  EXPECT_FALSE(DeleteObject(ToGdiObject(large)));
  EXPECT_EQ(GetObjectType(ToGdiObject(large)), 0u);
  EXPECT_FALSE(GetTextMetricsA(dc, &tm));  // the DC's font is gone, not followed
  // Each FIXED entry is written {fract, value}, so {0, 1} is 1.0 and this is the identity. The
  // glyph query fails with GDI_ERROR for the same reason the metrics read does.
  MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  EXPECT_EQ(GetGlyphOutlineA(dc, 'A', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity),
            static_cast<DWORD>(GDI_ERROR));
  // A deleted font cannot be selected again. Selecting a live font afterwards puts the DC back in
  // working order.
  EXPECT_EQ(SelectObject(dc, ToGdiObject(large)), nullptr);

  SelectObject(dc, ToGdiObject(small));
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(ToGdiObject(small)));
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiObjects, ABitmapIsTheSurfaceOfOneMemoryDcAtATime) {
  void* bits = nullptr;
  HBITMAP bitmap = MakeSection(4, 4, 24, &bits);
  ASSERT_NE(bitmap, nullptr);
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  // original is the DC's default bitmap. Selecting it back is what releases the section from
  // first.
  HGDIOBJ original = SelectObject(first, ToGdiObject(bitmap));
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(GetObjectType(original), OBJ_BITMAP);
  // While first holds the bitmap, another memory DC and the screen DC are both refused it.
  EXPECT_EQ(SelectObject(second, ToGdiObject(bitmap)), nullptr);
  EXPECT_EQ(SelectObject(screen, ToGdiObject(bitmap)), nullptr);
  EXPECT_FALSE(DeleteObject(ToGdiObject(bitmap)));  // drawing may still write into it

  EXPECT_EQ(SelectObject(first, original), ToGdiObject(bitmap));
  // second hands back the same handle as first's default bitmap, so both fresh DCs start with one
  // shared default bitmap object.
  EXPECT_EQ(SelectObject(second, ToGdiObject(bitmap)), original);  // free again
  DeleteDC(second);  // a deleted DC lets its bitmap go
  // Deleting second released the section, so the delete now succeeds. first holds only its default
  // bitmap again.
  EXPECT_TRUE(DeleteObject(ToGdiObject(bitmap)));
  DeleteDC(first);
  ReleaseDC(nullptr, screen);
}

TEST(GdiObjects, DibSectionsRefuseWhatTheyCannotHold) {
  struct Case {
    int width, height, bitCount;
    DWORD compression;
  } cases[] = {
      {0, 4, 24, BI_RGB}, {4, 0, 24, BI_RGB}, {-4, 4, 24, BI_RGB}, {4, 4, 2, BI_RGB},
      {4, 4, 24, BI_BITFIELDS}, {4, 4, 8, BI_RLE8}, {100000, 100000, 32, BI_RGB},
  };
  // Each case must fail and also null the caller's bits pointer. The last case asks for 100000 ×
  // 100000 × 4 = 40,000,000,000 bytes, beyond a 32-bit byte count.
  for (const Case& c : cases) {
    SectionInfo info = Header(c.width, c.height, c.bitCount);
    info.header.biCompression = c.compression;
    // Seeded with a non-null value so the check below proves the failure path writes nullptr.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
              nullptr)
        << c.width << "x" << c.height << "x" << c.bitCount;
    EXPECT_EQ(bits, nullptr);
  }
  SectionInfo info = Header(4, 4, 24);
  // DIB_PAL_COLORS is refused even with a valid 24-bit header.
  EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS, nullptr, nullptr, 0),
            nullptr);
}

// The BMP loader's fallback: a 1-bit bitmap drawn into a top-down 24-bit
// section through a memory DC comes out as its palette colours.
TEST(GdiObjects, AMonochromeBitmapDrawsIntoA24BitSection) {
  constexpr int kWidth = 3;
  constexpr int kHeight = 2;
  void* bits = nullptr;
  // The negative height makes the target top-down, so row 0 in memory is the top row.
  SectionInfo target = Header(kWidth, -kHeight, 24);
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&target), DIB_RGB_COLORS, &bits,
                                     nullptr, 0);
  ASSERT_NE(section, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ original = SelectObject(dc, ToGdiObject(section));

  SectionInfo mono = Header(kWidth, kHeight, 1);  // bottom-up
  mono.colours[0] = RGBQUAD{0x10, 0x20, 0x30, 0};
  mono.colours[1] = RGBQUAD{0xF0, 0xE0, 0xD0, 0};
  const BYTE rows[] = {0xA0, 0, 0, 0,   // stored first: the bottom row, 1 0 1
                       0x40, 0, 0, 0};  // the top row, 0 1 0
  // Sets all kHeight scan lines starting at scan 0 and expects the count of lines set back. Each
  // 3-pixel 1-bit row fits in one byte padded to a 4-byte boundary, hence the zero bytes after
  // each row.
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, rows,
                              reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS),
            kHeight);

  const auto* pixels = static_cast<const BYTE*>(bits);
  // Palette indices in top-down order: the top row 0 1 0 comes first, the reverse of the storage
  // order in rows.
  const int expected[kHeight][kWidth] = {{0, 1, 0}, {1, 0, 1}};
  // 24-bit rows are padded to 4 bytes: 3 pixels × 3 bytes = 9, rounded up to 12.
  constexpr size_t kPitch = (kWidth * 3 + 3) & ~3;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const RGBQUAD& c = mono.colours[expected[y][x]];
      // Each pixel is stored blue, green, red, which the three checks below follow.
      const BYTE* p = pixels + y * kPitch + x * 3;
      EXPECT_EQ(p[0], c.rgbBlue) << x << "," << y;
      EXPECT_EQ(p[1], c.rgbGreen) << x << "," << y;
      EXPECT_EQ(p[2], c.rgbRed) << x << "," << y;
    }
  }

  // A bottom-up section keeps its rows bottom-up.
  HBITMAP bottomUp = MakeSection(kWidth, kHeight, 24, &bits);
  // Selecting bottomUp hands back and releases section. That is why section can be deleted at the
  // end.
  SelectObject(dc, ToGdiObject(bottomUp));
  SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, rows, reinterpret_cast<BITMAPINFO*>(&mono),
                    DIB_RGB_COLORS);
  EXPECT_EQ(static_cast<const BYTE*>(bits)[0], mono.colours[1].rgbBlue);  // stored row 0 = bottom = 1 0 1
  // kPitch bytes in is stored row 1, the top row, whose first pixel is palette entry 0.
  EXPECT_EQ(static_cast<const BYTE*>(bits)[kPitch], mono.colours[0].rgbBlue);

  // Restoring the default bitmap releases bottomUp, so both deletes below succeed.
  SelectObject(dc, original);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(ToGdiObject(section)));
  EXPECT_TRUE(DeleteObject(ToGdiObject(bottomUp)));
}

}  // namespace
