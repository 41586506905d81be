/*
 * Exercises the device-context layer and the DIB path that copies bitmap bits into a DC. MakeInfo
 * builds a BITMAPINFO in a byte buffer and Info views that buffer as one. MemoryTarget creates a
 * memory DC and points its record's DIB target at a test-owned buffer prefilled with 0xEE, so any
 * pixel the code does not write reads back as 0xEEEEEE. The tests call SetDIBitsToDevice,
 * StretchDIBits and the lower-level DibParseInfo and DibDecode, then read pixels back through At32
 * or At16. The last test links a fake window handle to a hidden SDL window and reads that window's
 * surface instead of a memory buffer.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display/window_link.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/dib_decode.h"

namespace {

// A BITMAPINFO in a byte buffer: the 40-byte header, then masks or palette.
std::vector<uint8_t> MakeInfo(int width, int height, int bitCount, DWORD compression,
                              const std::vector<uint32_t>& extra = {}, DWORD imageSize = 0) {
  // biSizeImage stays 0 unless the caller passes it; the RLE cases pass the stream length, and the
  // malformed cases show that an RLE header without it is refused.
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = compression;
  h.biSizeImage = imageSize;
  // biClrUsed counts palette entries only at 8 bits or fewer; at 16 and 32 bits the extra words
  // are the three BI_BITFIELDS masks, and the count stays 0.
  if (bitCount <= 8 && !extra.empty()) h.biClrUsed = static_cast<DWORD>(extra.size());
  // The buffer is the header plus 4 bytes per extra word: three masks make 40 + 12 = 52 bytes, a
  // four-entry palette 56.
  std::vector<uint8_t> out(sizeof(h) + 4 * extra.size());
  std::memcpy(out.data(), &h, sizeof(h));
  if (!extra.empty()) std::memcpy(out.data() + sizeof(h), extra.data(), 4 * extra.size());
  return out;
}

// The returned pointer aliases the vector's storage, so it is only usable while that vector lives
// and is not resized.
const BITMAPINFO* Info(const std::vector<uint8_t>& bytes) { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }

// A memory DC drawing into a 32-bit X8R8G8B8 (or other) bitmap of the test's.
struct MemoryTarget {
  HDC dc;
  std::vector<uint8_t> bits;
  int width, height, pitch;

  MemoryTarget(int w, int h, int bitCount = 32, DWORD r = 0xFF0000, DWORD g = 0xFF00, DWORD b = 0xFF)
      : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    // Rows round up to whole 32-bit words: a width of 2 at 16 bits gives (32 + 31) / 32 * 4 = 4
    // bytes, and at 32 bits gives 8.
    pitch = ((w * bitCount + 31) / 32) * 4;
    // The 0xEE fill marks pixels the drawing call never wrote, so the tests can check that nothing
    // lands outside the destination.
    bits.assign(static_cast<size_t>(pitch) * h, 0xEE);
    PLATFORM_DC* record = PlatformGetDc(dc);
    // Writing the target straight into the DC's record makes the DC draw into bits. The destructor
    // body deletes the DC before the members are destroyed, so the buffer outlives every use
    // through the DC.
    record->dib = PLATFORM_DIB_TARGET{bits.data(), w, h, pitch, bitCount, r, g, b, nullptr, 0};
  }
  ~MemoryTarget() { DeleteDC(dc); }
  uint32_t At32(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, bits.data() + y * pitch + 4 * x, 4);
    // The top byte is masked off so only the three colour bytes are compared; an untouched pixel
    // reads 0xEEEEEE.
    return v & 0xFFFFFF;
  }
  // At16 returns the raw word in the target's own mask layout, with no conversion.
  uint16_t At16(int x, int y) const {
    uint16_t v;
    std::memcpy(&v, bits.data() + y * pitch + 2 * x, 2);
    return v;
  }
};

// Window DCs come from GetDC and go back through ReleaseDC, and memory DCs come from
// CreateCompatibleDC and go through DeleteDC. Each mismatched call fails and leaves its handle
// alive, and the live count returns to where it started.
TEST(DeviceContext, HandlesAreCheckedAndPaired) {
  int before = PlatformLiveDcCount();
  // The handle was never made by a window; GetDC still hands out a DC for it.
  HWND fake = reinterpret_cast<HWND>(0x1234);
  HDC window = GetDC(fake);
  HDC memory = CreateCompatibleDC(window);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(PlatformGetDc(window)->kind, PlatformDcKind::kWindow);
  EXPECT_EQ(PlatformGetDc(memory)->kind, PlatformDcKind::kMemory);
  EXPECT_EQ(DeleteDC(window), FALSE);  // a window DC is released, not deleted
  EXPECT_EQ(ReleaseDC(fake, memory), 0);
  // A handle that names no DC is refused as the base for a compatible DC, and null comes back.
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x99)), nullptr);
  EXPECT_EQ(ReleaseDC(fake, window), 1);
  EXPECT_EQ(DeleteDC(memory), TRUE);
  // The first release removed the handle, so releasing it again returns 0 and the lookup below
  // finds nothing.
  EXPECT_EQ(ReleaseDC(fake, window), 0);
  EXPECT_EQ(PlatformGetDc(window), nullptr);
  EXPECT_EQ(PlatformLiveDcCount(), before);
}

// Every source layout decodes to the same 2 x 2 picture: red, green on top,
// blue, white below.
TEST(Dib, EverySourceLayoutLandsTheSamePixels) {
  const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
  struct Case {
    const char* name;
    int bitCount;
    DWORD compression;
    bool topDown;
    std::vector<uint32_t> extra;
    std::vector<uint8_t> bits;
  };
  const std::vector<uint32_t> palette = {kRed, kGreen, kBlue, kWhite};
  // Rows are padded to 4 bytes. In the 4-bit bottom-up case the first stored row is the bottom
  // one: 0x23 gives indexes 2 and 3 (blue, white), and the second row 0x01 gives red and green.
  const std::vector<Case> cases = {
      {"1-bit", 1, BI_RGB, true, {kRed, kWhite}, {0x00, 0, 0, 0, 0x40, 0, 0, 0}},
      {"4-bit bottom-up", 4, BI_RGB, false, palette, {0x23, 0, 0, 0, 0x01, 0, 0, 0}},
      {"8-bit", 8, BI_RGB, true, palette, {0, 1, 0, 0, 2, 3, 0, 0}},
      {"16-bit 5-5-5", 16, BI_RGB, true, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}},
      {"16-bit 5-6-5", 16, BI_BITFIELDS, true, {0xF800, 0x07E0, 0x001F},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}},
      {"24-bit bottom-up", 24, BI_RGB, false, {},
       {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
      {"32-bit", 32, BI_RGB, true, {},
       {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}},
      {"32-bit masks", 32, BI_BITFIELDS, true, {0x000000FF, 0x0000FF00, 0x00FF0000},
       {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}},
  };
  // The 1-bit case has only red and white: its expectation differs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bitCount == 1) continue;
    // A negative height makes the bitmap top-down, so the first stored row is the top of the
    // picture.
    auto info = MakeInfo(2, c.topDown ? -2 : 2, c.bitCount, c.compression, c.extra);
    // A 4 x 4 target receiving a 2 x 2 picture at (1, 1) leaves a one-pixel border that must keep
    // its fill.
    MemoryTarget target(4, 4);
    // The return value is the number of scan lines copied, here the bitmap's two rows.
    EXPECT_EQ(SetDIBitsToDevice(target.dc, 1, 1, 2, 2, 0, 0, 0, 2, c.bits.data(), Info(info), DIB_RGB_COLORS), 2);
    EXPECT_EQ(target.At32(1, 1), kRed);
    EXPECT_EQ(target.At32(2, 1), kGreen);
    EXPECT_EQ(target.At32(1, 2), kBlue);
    EXPECT_EQ(target.At32(2, 2), kWhite);
    EXPECT_EQ(target.At32(0, 0), 0xEEEEEEu);  // outside the destination untouched
    EXPECT_EQ(target.At32(3, 3), 0xEEEEEEu);
  }
  // With two palette entries, the byte 0x00 in row 0 gives index 0 (red) twice. In row 1 the byte
  // 0x40 sets the second pixel's bit, counting from the high end, which gives red then white.
  auto info = MakeInfo(2, -2, 1, BI_RGB, {kRed, kWhite});
  MemoryTarget target(2, 2);
  ASSERT_EQ(SetDIBitsToDevice(target.dc, 0, 0, 2, 2, 0, 0, 0, 2, cases[0].bits.data(), Info(info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(target.At32(0, 0), kRed);
  EXPECT_EQ(target.At32(1, 0), kRed);
  EXPECT_EQ(target.At32(0, 1), kRed);
  EXPECT_EQ(target.At32(1, 1), kWhite);
}

TEST(Dib, RunLengthDataDecodesWithEscapesAndStaysInside) {
  const std::vector<uint32_t> palette = {0x000000, 0x111111, 0x222222, 0x333333};
  // 4 x 3, bottom-up: row 0 (bottom) a run of 3 x index 1, end of line; row 1
  // an absolute run 2, 3, 1 (padded), then a delta of (0, 1) to x 3 of row 2,
  // one pixel of index 2 and a run of 9 that falls off the row's end.
  std::vector<uint8_t> rle8 = {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 2, 0, 1, 1, 2, 9, 3, 0, 1};
  // The stream length goes in biSizeImage, which the decoder needs for RLE data.
  auto info = MakeInfo(4, 3, 8, BI_RLE8, palette, static_cast<DWORD>(rle8.size()));
  MemoryTarget target(4, 3);
  // The stream's end-of-bitmap code comes after all three rows, and the call reports 3 lines.
  ASSERT_EQ(SetDIBitsToDevice(target.dc, 0, 0, 4, 3, 0, 0, 0, 3, rle8.data(), Info(info), DIB_RGB_COLORS), 3);
  // Row y 0 is the top of the target, which is stored row 2. The run of 9 starts past x 3 and
  // writes nothing. Pixels the stream never reaches, such as x 3 of stored row 1, read 0x000000
  // (also palette entry 0) rather than keeping the 0xEE fill.
  const uint32_t expected[3][4] = {{0x000000, 0x000000, 0x000000, 0x222222},
                                   {0x222222, 0x333333, 0x111111, 0x000000},
                                   {0x111111, 0x111111, 0x111111, 0x000000}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.At32(x, y), expected[y][x]) << x << "," << y;
  }

  // RLE4: a run alternating two nibbles, then an absolute run of three.
  std::vector<uint8_t> rle4 = {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1};
  auto info4 = MakeInfo(4, 2, 4, BI_RLE4, palette, static_cast<DWORD>(rle4.size()));
  MemoryTarget target4(4, 2);
  ASSERT_EQ(SetDIBitsToDevice(target4.dc, 0, 0, 4, 2, 0, 0, 0, 2, rle4.data(), Info(info4), DIB_RGB_COLORS), 2);
  // The run of 4 with byte 0x12 alternates indexes 1, 2, 1, 2 along the bottom row, which is
  // target y 1. The absolute run reads the nibbles 3, 0, 1 from 0x30, 0x10 into the top row; its
  // two bytes are already word-aligned, so no pad byte follows.
  EXPECT_EQ(target4.At32(0, 1), 0x111111u);
  EXPECT_EQ(target4.At32(1, 1), 0x222222u);
  EXPECT_EQ(target4.At32(3, 1), 0x222222u);
  EXPECT_EQ(target4.At32(0, 0), 0x333333u);
  EXPECT_EQ(target4.At32(1, 0), 0x000000u);
  EXPECT_EQ(target4.At32(2, 0), 0x111111u);
}

TEST(Dib, MalformedDescriptionsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> info;
    size_t infoSize;
  };
  auto valid = MakeInfo(4, 4, 24, BI_RGB);
  auto planes = valid;
  // Byte 12 of the header is biPlanes, after the 4-byte size, width and height fields.
  planes[12] = 2;
  auto huge = MakeInfo(1 << 14, 1 << 14, 24, BI_RGB);
  // Each size is what the parser may read. Four palette entries need 56 bytes but get 50, and
  // 16-bit masks need 52 but get 44.
  std::vector<Case> cases = {
      {"zero width", MakeInfo(0, 4, 24, BI_RGB), 40},
      {"zero height", MakeInfo(4, 0, 24, BI_RGB), 40},
      {"two planes", planes, 40},
      {"12 bits", MakeInfo(4, 4, 12, BI_RGB), 40},
      {"masks on 24 bits", MakeInfo(4, 4, 24, BI_BITFIELDS, {1, 2, 4}), 52},
      {"masks cut off", MakeInfo(4, 4, 16, BI_BITFIELDS), 44},
      {"top-down RLE", MakeInfo(4, -4, 8, BI_RLE8, {0}, 8), 44},
      {"RLE without size", MakeInfo(4, 4, 8, BI_RLE8, {0}, 0), 44},
      {"palette cut off", MakeInfo(4, 4, 8, BI_RGB, {0, 0, 0, 0}), 50},
      {"over the pixel limit", huge, 40},
      {"header larger than the info", valid, 39},
  };
  for (const Case& c : cases) {
    DIB_FORMAT f;
    EXPECT_FALSE(DibParseInfo(c.info.data(), c.infoSize, &f)) << c.name;
  }
  DIB_FORMAT f;
  ASSERT_TRUE(DibParseInfo(valid.data(), valid.size(), &f));
  DIB_PIXELS pixels;
  // The bits hold only three rows of the four-row bitmap.
  std::vector<uint8_t> bits(f.stride * 3);
  // Starting at row 0 with a count of 4 would read a fourth row the buffer lacks.
  EXPECT_FALSE(DibDecode(f, bits.data(), bits.size(), 0, 4, &pixels)) << "rows missing from the bits";
  EXPECT_FALSE(DibDecode(f, bits.data(), bits.size(), 4, 1, &pixels)) << "start past the last row";
  // Stored rows 1 to 3 fit in the three rows given; endRow is exclusive.
  ASSERT_TRUE(DibDecode(f, bits.data(), bits.size(), 1, 3, &pixels));
  EXPECT_EQ(pixels.firstRow, 0);  // bottom-up: stored rows 1..3 are the top three
  EXPECT_EQ(pixels.endRow, 3);
}

TEST(Dib, SourceOriginOfABottomUpBitmapIsItsLowerLeftCorner) {
  // 1 x 4 bottom-up 8-bit column: stored bottom to top indexes 0, 1, 2, 3.
  std::vector<uint32_t> palette = {0x000010, 0x000020, 0x000030, 0x000040};
  std::vector<uint8_t> bits = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  auto info = MakeInfo(1, 4, 8, BI_RGB, palette);
  MemoryTarget target(1, 2);
  // Two rows starting one row above the bottom: indexes 2 (top) and 1.
  SetDIBitsToDevice(target.dc, 0, 0, 1, 2, 0, 1, 0, 4, bits.data(), Info(info), DIB_RGB_COLORS);
  EXPECT_EQ(target.At32(0, 0), 0x000030u);
  EXPECT_EQ(target.At32(0, 1), 0x000020u);
}

TEST(Dib, StretchScalesByNearestPixelAndMirrorsOnNegativeExtents) {
  // 2 x 1 top-down 32-bit: A, B.
  std::vector<uint8_t> bits = {0x0A, 0, 0, 0, 0x0B, 0, 0, 0};
  auto info = MakeInfo(2, -1, 32, BI_RGB);
  MemoryTarget target(4, 2);
  // The call returns the source height, 1. Doubling both ways makes each source pixel fill a 2 x 2
  // block: columns 0 and 1 get A, and columns 2 and 3 get B.
  EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 4, 2, 0, 0, 2, 1, bits.data(), Info(info), DIB_RGB_COLORS, SRCCOPY), 1);
  const uint32_t wide[4] = {0x0A, 0x0A, 0x0B, 0x0B};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.At32(x, y), wide[x]);
  }
  MemoryTarget mirrored(2, 1);
  // A width of -2 starting at x 1 mirrors the copy, so B lands at x 0 and A at x 1.
  StretchDIBits(mirrored.dc, 1, 0, -2, 1, 0, 0, 2, 1, bits.data(), Info(info), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(mirrored.At32(0, 0), 0x0Bu);
  EXPECT_EQ(mirrored.At32(1, 0), 0x0Au);
  // This raster code is refused with GDI_ERROR, and nothing is drawn.
  EXPECT_EQ(StretchDIBits(mirrored.dc, 0, 0, 2, 1, 0, 0, 2, 1, bits.data(), Info(info), DIB_RGB_COLORS, 0x00EE0086),
            GDI_ERROR);
}

TEST(Dib, SixteenBitTargetsTruncateEachChannel) {
  std::vector<uint8_t> bits = {0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0};
  auto info = MakeInfo(2, -1, 32, BI_RGB);
  MemoryTarget target(2, 1, 16, 0xF800, 0x07E0, 0x001F);
  SetDIBitsToDevice(target.dc, 0, 0, 2, 1, 0, 0, 0, 1, bits.data(), Info(info), DIB_RGB_COLORS);
  // Source bytes are blue 0x56, green 0x34 and red 0x12. Truncating each channel gives red 2,
  // green 13 and blue 10, which is the word 0x11AA; the low bits are dropped rather than rounded.
  EXPECT_EQ(target.At16(0, 0), ((0x12 >> 3) << 11) | ((0x34 >> 2) << 5) | (0x56 >> 3));
  EXPECT_EQ(target.At16(1, 0), 0xFFFF);
}

// The software screen reaches the window through its DC: the 16-bit 5-6-5
// image lands 1:1, and a stretched present fills the window.
TEST(Dib, WindowDcDrawsIntoTheWindowSurface) {
  // Without a video subsystem the test is skipped, not failed.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("dib", 0, 0, 8, 4, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  HWND hwnd = reinterpret_cast<HWND>(0x5150);
  // Linking the fake handle to the SDL window makes a DC from GetDC on it draw into that window's
  // surface.
  PlatformSetTestDrawingWindow(hwnd, window);

  // 4 x 2 top-down 5-6-5: row 0 red, green, blue, white; row 1 black.
  std::vector<uint16_t> pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0, 0, 0};
  auto info = MakeInfo(4, -2, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F});
  HDC dc = GetDC(hwnd);
  ASSERT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 2, pixels.data(), Info(info), DIB_RGB_COLORS), 2);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  // The lambda reads one pixel in the surface's own format and returns it as 0xRRGGBB.
  auto at = [&](int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(v, surface->format, &r, &g, &b);
    return (static_cast<uint32_t>(r) << 16) | (g << 8) | b;
  };
  // Full 5-bit and 6-bit channels read back as 0xFF, not as the shifted values 0xF8 or 0xFC.
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(1, 0), 0x00FF00u);
  EXPECT_EQ(at(2, 0), 0x0000FFu);
  EXPECT_EQ(at(3, 0), 0xFFFFFFu);

  // Stretching 4 x 2 to 8 x 4 doubles each pixel, so (1, 1) is still red, (7, 0) is white and the
  // bottom rows are black.
  ASSERT_EQ(StretchDIBits(dc, 0, 0, 8, 4, 0, 0, 4, 2, pixels.data(), Info(info), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(1, 1), 0xFF0000u);
  EXPECT_EQ(at(7, 0), 0xFFFFFFu);
  EXPECT_EQ(at(7, 3), 0x000000u);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);

  // After the link is removed, a DC for the handle has nowhere to draw, and the copy reports 0
  // lines.
  PlatformSetTestDrawingWindow(hwnd, nullptr);
  HDC unlinked = GetDC(hwnd);
  EXPECT_EQ(SetDIBitsToDevice(unlinked, 0, 0, 4, 2, 0, 0, 0, 2, pixels.data(), Info(info), DIB_RGB_COLORS), 0);
  ReleaseDC(hwnd, unlinked);
  SDL_DestroyWindow(window);
}

}  // namespace
