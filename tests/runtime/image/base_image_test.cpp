/*
 * Checks the base image API against exact expected integers, which fix its rounding and
 * truncation. Each test builds records through the `Image` wrapper, whose destructor releases the
 * record even when an `ASSERT` ends the test early. The areas covered are creation, pitch and
 * release; data sizes of DXT mip chains; in-place turning and mirroring; per-pixel access over
 * direct, 5-6-5, palette and DXT formats; half-size averaging; and rectangle copies that are
 * clipped or scaled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/image/image_api.h"
#include "tests/runtime/image/image_test_util.h"

namespace {

// A base image released at the end of the test.
struct Image {
  // Zero-initialised, so the destructor's release sees an empty record when creation fails or
  // never runs.
  BASEIMAGE b{};
  ~Image() { ReleaseBaseImage(&b); }
  // Steps by `Pitch` rather than width times pixel size, so row padding is respected; `y` is
  // widened before the multiply.
  uint8_t* Row(int y) { return static_cast<uint8_t*>(b.Pixels) + static_cast<ptrdiff_t>(y) * b.Pitch; }
};

TEST(BaseImage, CreationPitchAndRelease) {
  COLORDATA rgb = FmtRgb8();
  Image a;
  ASSERT_EQ(CreateBaseImageWithColorData(3, 2, &rgb, &a.b), 0);
  // Three pixels of three bytes make 9 bytes, which the expected pitch rounds up to 12; 24 is 12
  // bytes times two rows.
  EXPECT_EQ(a.b.Pitch, 12);
  EXPECT_EQ(a.b.MipCount, 0);
  EXPECT_EQ(GetBaseImageDataSize(&a.b), 24);
  COLORDATA grey = FmtGrey();
  Image b;
  ASSERT_EQ(CreateBaseImageWithColorData(5, 1, &grey, &b.b), 0);
  // Five one-byte palette pixels make 5 bytes, which is expected to round up to a pitch of 8.
  EXPECT_EQ(b.b.Pitch, 8);
  EXPECT_EQ(b.b.ColorData.Palette[77].Green, 77);  // the colour data is copied whole
  Image c;
  ASSERT_EQ(CreateXRGB8ColorBaseImage(2, 2, &c.b), 0);
  EXPECT_EQ(c.b.ColorData.UnusedMask, 0xFF000000u);
  // Releasing clears `Pixels` and `Width`, so the second release below finds nothing to free and
  // still returns 0.
  ReleaseBaseImage(&c.b);
  EXPECT_EQ(c.b.Pixels, nullptr);
  EXPECT_EQ(c.b.Width, 0);
  EXPECT_EQ(ReleaseBaseImage(&c.b), 0);  // a released record owns nothing

  // Sizes that cannot be made leave a record that owns nothing.
  Image bad;
  EXPECT_EQ(CreateARGB8ColorBaseImage(-1, 4, &bad.b), -1);
  EXPECT_EQ(bad.b.Pixels, nullptr);
  EXPECT_EQ(CreateARGB8ColorBaseImage(kMaxImageSide + 1, 1, &bad.b), -1);
}

TEST(BaseImage, DataSizeWithMipLevels) {
  BASEIMAGE dxt{};
  CreateARGB8ColorData(&dxt.ColorData);
  dxt.ColorData.Format = kColorFormatDxt1;
  dxt.Width = dxt.Height = 256;
  dxt.MipCount = 9;
  // DXT1 takes 8 bytes per 4 x 4 block: 256 x 256 is 64 x 64 blocks, or 32768 bytes, and each
  // level is a quarter of the last. The 2 x 2 and 1 x 1 levels still cost one whole block each,
  // hence the last three 8s.
  EXPECT_EQ(GetBaseImageDataSize(&dxt), 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8);
  dxt.MipCount = 1;
  // A count of 1 means the base level alone.
  EXPECT_EQ(GetBaseImageDataSize(&dxt), 32768);
  dxt.ColorData.Format = kColorFormatDxt5;
  // DXT5 blocks are 16 bytes, doubling the size.
  EXPECT_EQ(GetBaseImageDataSize(&dxt), 65536);
  dxt.ColorData.Format = 6;
  // A format value the size function does not handle gives -1.
  EXPECT_EQ(GetBaseImageDataSize(&dxt), -1);
}

TEST(BaseImage, MirrorAndTurn) {
  COLORDATA rgb = FmtRgb8();
  Image img;
  ASSERT_EQ(CreateBaseImageWithColorData(3, 3, &rgb, &img.b), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) std::memset(img.Row(y) + x * 3, y * 3 + x, 3);
  ASSERT_EQ(RotateBaseImage180(&img.b), 0);
  // 0 1 2 / 3 4 5 / 6 7 8 turned is 8 7 6 / 5 4 3 / 2 1 0.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(img.Row(y)[x * 3], 8 - (y * 3 + x)) << x << "," << y;
  // Mirroring the turned image makes row 0 read 6 7 8 and row 2 read 0 1 2; byte 6 of row 2 is
  // pixel 2.
  ASSERT_EQ(ReverseBaseImageH(&img.b), 0);
  EXPECT_EQ(img.Row(0)[0], 6);
  EXPECT_EQ(img.Row(2)[6], 2);

  COLORDATA pal = FmtGrey();
  Image row;
  ASSERT_EQ(CreateBaseImageWithColorData(4, 1, &pal, &row.b), 0);
  std::memcpy(row.Row(0), "\1\2\3\4", 4);
  // The return value is not checked here; only the in-place reversal of the four 1-byte pixels is.
  ReverseBaseImageH(&row.b);
  EXPECT_EQ(std::memcmp(row.Row(0), "\4\3\2\1", 4), 0);

  BASEIMAGE empty{};
  CreateARGB8ColorData(&empty.ColorData);
  empty.Height = 3;
  // Zero width with no pixels is refused.
  EXPECT_EQ(ReverseBaseImageH(&empty), -1);
  BASEIMAGE dxt = empty;
  dxt.Width = 4;
  dxt.ColorData.Format = kColorFormatDxt1;
  // A DXT record with a non-zero size but no pixels is refused by both operations.
  EXPECT_EQ(RotateBaseImage180(&dxt), -1);
  EXPECT_EQ(ReverseBaseImageH(&dxt), -1);
}

TEST(BaseImage, PixelAccess) {
  Image img;
  ASSERT_EQ(CreateARGB8ColorBaseImage(2, 2, &img.b), 0);
  // Zeroing first makes the later checks that untouched pixels stay 0 meaningful.
  ClearBaseImageRect(&img.b, 0, 0, 2, 2);
  EXPECT_EQ(SetPixelBaseImage(&img.b, 1, 0, 10, 20, 30, 40), 0);
  // Packed as `A R G B`: 40 = 0x28, 10 = 0x0A, 20 = 0x14, 30 = 0x1E.
  EXPECT_EQ(GetPixelBaseImageARGB8(&img.b, 1, 0), 0x280A141Eu);
  int r, g, b, a;
  EXPECT_EQ(GetPixelBaseImage(&img.b, 1, 0, &r, &g, &b, &a), 0);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(a, 40);
  // Out of range on either side writes nothing.
  EXPECT_EQ(SetPixelBaseImage(&img.b, 2, 0, 1, 1, 1, 1), -1);
  EXPECT_EQ(SetPixelBaseImage(&img.b, -1, 0, 1, 1, 1, 1), -1);
  EXPECT_EQ(SetPixelBaseImage(&img.b, 0, 2, 1, 1, 1, 1), -1);
  EXPECT_EQ(GetPixelBaseImage(&img.b, 0, -1, &r, &g, &b, &a), -1);
  // The packed getter reports out-of-range coordinates as 0, not as an error code.
  EXPECT_EQ(GetPixelBaseImageARGB8(&img.b, 5, 5), 0u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(img.b.Pixels)[0], 0u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(img.b.Pixels)[3], 0u);

  // 5-6-5 reads back as the top bits of each byte; low bits are not filled.
  COLORDATA rgb565 = Fmt565();
  Image small;
  ASSERT_EQ(CreateBaseImageWithColorData(1, 1, &rgb565, &small.b), 0);
  SetPixelBaseImage(&small.b, 0, 0, 255, 255, 255, 0);
  // 255 stores as 31 in 5 bits and 63 in 6 bits; the packed read shifts these back to 0xF8 and
  // 0xFC, and there is no alpha.
  EXPECT_EQ(GetPixelBaseImageARGB8(&small.b, 0, 0), 0x00F8FCF8u);
  GetPixelBaseImage(&small.b, 0, 0, &r, &g, &b, &a);
  // The separate-channel read scales 31 back to full range, unlike the packed read above.
  EXPECT_EQ(r, 255);
  EXPECT_EQ(a, 0);

  // A palette image stores the nearest index and reads the entry back.
  COLORDATA grey = FmtGrey();
  grey.Palette[200].Alpha = 9;
  Image pal;
  ASSERT_EQ(CreateBaseImageWithColorData(1, 1, &grey, &pal.b), 0);
  // With a grey palette, entry 200 is nearest to (199, 201, 200), so 200 is stored. The read
  // returns that entry's alpha of 9, not the 0 passed in.
  SetPixelBaseImage(&pal.b, 0, 0, 199, 201, 200, 0);
  EXPECT_EQ(*static_cast<uint8_t*>(pal.b.Pixels), 200);
  GetPixelBaseImage(&pal.b, 0, 0, &r, &g, &b, &a);
  EXPECT_EQ(a, 9);
}

TEST(BaseImage, DxtImagesDecodeOnPixelAccess) {
  // A 4 x 4 DXT1 block of white with three mip levels behind it.
  Image img;
  ASSERT_EQ(CreateARGB8ColorBaseImage(4, 4, &img.b), 0);
  img.b.ColorData.Format = kColorFormatDxt1;
  img.b.MipCount = 3;
  // The DXT record carries no pitch; after decoding it becomes 4 pixels times 4 bytes.
  img.b.Pitch = 0;
  // Endpoint 0 is white and all indices are 0, so every pixel decodes to white.
  const uint8_t block[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
  std::memcpy(img.b.Pixels, block, 8);
  int r = 0, a = 0;
  // Null green and blue pointers are accepted.
  EXPECT_EQ(GetPixelBaseImage(&img.b, 3, 3, &r, nullptr, nullptr, &a), 0);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(a, 255);
  // The first pixel access has converted the image in place to plain ARGB8, with no mip levels.
  EXPECT_EQ(img.b.ColorData.Format, kColorFormatPlain);
  EXPECT_EQ(img.b.Pitch, 16);
  EXPECT_EQ(img.b.MipCount, 0);
  EXPECT_EQ(img.b.ColorData.AlphaMask, 0xFF000000u);
  // A plain image is left as it is.
  void* pixels = img.b.Pixels;
  // Converting an image that is already plain succeeds and keeps the same buffer.
  EXPECT_EQ(ConvertNormalFormatBaseImage(&img.b), 0);
  EXPECT_EQ(img.b.Pixels, pixels);
}

TEST(BaseImage, HalfSize) {
  COLORDATA rgb565 = Fmt565();
  uint16_t quad[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0x0000};
  uint16_t out[2] = {0xAAAA, 0xAAAA};
  // Three white pixels and one black one average to 31·3/4 = 23 and 63·3/4 = 47. `out[0]` keeps
  // its fill, so this call writes only the second output pixel.
  ASSERT_EQ(MakeHalfSizeImage(&rgb565, out, 4, quad, 4, 1, 0, 0, 0, 2, 2), 0);
  EXPECT_EQ(out[0], 0xAAAA);
  EXPECT_EQ(out[1], (23u << 11) | (47u << 5) | 23u);
  // An odd width of 3 is refused.
  EXPECT_EQ(MakeHalfSizeImage(&rgb565, out, 4, quad, 4, 0, 0, 0, 0, 3, 2), -1);

  // Rows and columns one pixel long average pairs; unused bits become 0.
  COLORDATA xrgb = FmtXrgb8();
  // Read as one column, the pairs average (0x10 + 0x20) / 2 = 0x18, with the top byte dropped as
  // unused, and 0xFF / 2 = 0x7F red.
  uint32_t column[4] = {0x00000010, 0xFF000020, 0x00FF0000, 0x00000000};
  uint32_t halves[2] = {};
  ASSERT_EQ(MakeHalfSizeImage(&xrgb, halves, 4, column, 4, 0, 0, 0, 0, 1, 4), 0);
  EXPECT_EQ(halves[0], 0x00000018u);
  EXPECT_EQ(halves[1], 0x007F0000u);
  // The same data read as a 4 x 1 row gives the same first pair.
  ASSERT_EQ(MakeHalfSizeImage(&xrgb, halves, 8, column, 16, 0, 0, 0, 0, 4, 1), 0);
  EXPECT_EQ(halves[0], 0x00000018u);
  uint32_t one = 0;
  // With the eighth argument at 1, the 1 x 1 result is `column[1]` exactly, unused top byte
  // included.
  ASSERT_EQ(MakeHalfSizeImage(&xrgb, &one, 4, column, 4, 0, 0, 1, 0, 1, 1), 0);
  EXPECT_EQ(one, 0xFF000020u);

  COLORDATA rgb = FmtRgb8();
  uint8_t rgbOne[3] = {1, 2, 3}, rgbOut[3] = {};
  EXPECT_EQ(MakeHalfSizeImage(&rgb, rgbOut, 3, rgbOne, 3, 0, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(rgbOut[0], 0);
  EXPECT_EQ(MakeHalfSizeImage(&rgb, rgbOut, 3, rgbOne, 3, 0, 0, 0, 0, 2, 2), -1);
}

TEST(BaseImage, RectangleCopiesClipToBothImages) {
  Image src, dest;
  ASSERT_EQ(CreateXRGB8ColorBaseImage(3, 3, &src.b), 0);
  ASSERT_EQ(CreateARGB8ColorBaseImage(4, 4, &dest.b), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) reinterpret_cast<uint32_t*>(src.Row(y))[x] = static_cast<uint32_t>(y * 3 + x);
  ClearBaseImageRect(&dest.b, 0, 0, 4, 4);
  // A negative source corner moves the destination; the right edge of the
  // destination cuts the width.
  ASSERT_EQ(BltBaseImageConvert(-1, 0, 5, 2, 2, 1, &src.b, &dest.b), 0);
  auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(dest.Row(y))[x]; };
  // The XRGB source has no alpha, so the ARGB destination receives 0xFF on top. Source pixel 0
  // lands at (3, 1) and pixel 3 lands at (3, 2).
  EXPECT_EQ(at(3, 1), 0xFF000000u);
  EXPECT_EQ(at(3, 2), 0xFF000003u);
  EXPECT_EQ(at(2, 1), 0u);
  EXPECT_EQ(at(0, 0), 0u);
  // A negative destination corner moves the source.
  ASSERT_EQ(BltBaseImage(-2, -2, &src.b, &dest.b), 0);
  EXPECT_EQ(at(0, 0), 0xFF000008u);
  EXPECT_EQ(at(1, 0), 0u);
  // Nothing left after clipping: 0, nothing copied.
  EXPECT_EQ(BltBaseImage(4, 0, &src.b, &dest.b), 0);
  EXPECT_EQ(BltBaseImageConvert(0, 0, 0, 3, 0, 0, &src.b, &dest.b), 0);
}

TEST(BaseImage, ScaledCopies) {
  Image src, dest;
  ASSERT_EQ(CreateARGB8ColorBaseImage(2, 1, &src.b), 0);
  ASSERT_EQ(CreateARGB8ColorBaseImage(4, 2, &dest.b), 0);
  SetPixelBaseImage(&src.b, 0, 0, 0, 0, 0, 255);
  SetPixelBaseImage(&src.b, 1, 0, 200, 100, 40, 255);
  // Nearest scaling with the last argument 0: each source pixel fills a 2 x 2 block; 0xFFC86428 is
  // 255, 200, 100, 40.
  ASSERT_EQ(ScaleBltBaseImage(0, 0, 2, 1, &src.b, 0, 0, 4, 2, &dest.b, 0), 0);
  auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(dest.Row(y))[x]; };
  EXPECT_EQ(at(0, 0), 0xFF000000u);
  EXPECT_EQ(at(1, 1), 0xFF000000u);
  EXPECT_EQ(at(2, 0), 0xFFC86428u);
  EXPECT_EQ(at(3, 1), 0xFFC86428u);

  // Bilinear: halfway between the two pixels, weights truncated; the last
  // column takes the edge pixel as its right neighbour.
  ASSERT_EQ(ScaleBltBaseImage(0, 0, 2, 1, &src.b, 0, 0, 4, 1, &dest.b, 1), 0);
  int r, g, b, a;
  GetPixelBaseImage(&dest.b, 1, 0, &r, &g, &b, &a);
  int64_t half = (int64_t{65535} * 32768) >> 16;  // weight of each side at fx = 0x8000
  EXPECT_EQ(r, static_cast<int>((200 * half) >> 16));
  // Full weight is 65535, so two opaque halves sum to (255·32767·2) >> 16 = 254, not 255.
  EXPECT_EQ(a, static_cast<int>((255 * (((65535 - 32768) * 65535) >> 16) + 255 * half) >> 16));
  GetPixelBaseImage(&dest.b, 3, 0, &r, &g, &b, &a);
  int64_t left = ((65535 - 32768) * int64_t{65535}) >> 16;
  // Both sides are the edge pixel, giving (200·32767·2) >> 16 = 199.
  EXPECT_EQ(r, static_cast<int>((200 * left + 200 * half) >> 16));

  // Rectangles must lie inside their images.
  EXPECT_EQ(ScaleBltBaseImage(1, 0, 1, 1, &src.b, 0, 0, 4, 2, &dest.b, 0), -1);
  EXPECT_EQ(ScaleBltBaseImage(0, 0, 3, 1, &src.b, 0, 0, 4, 2, &dest.b, 0), -1);
  EXPECT_EQ(ScaleBltBaseImage(0, 0, 2, 1, &src.b, -1, 0, 4, 2, &dest.b, 0), -1);
  // Equal sizes are a plain copy.
  ASSERT_EQ(ScaleBltBaseImage(1, 0, 2, 1, &src.b, 3, 1, 4, 2, &dest.b, 1), 0);
  // Equal sizes copy the pixel unchanged even with bilinear filtering on, so there is no weight
  // loss.
  EXPECT_EQ(at(3, 1), 0xFFC86428u);
}

}  // namespace
