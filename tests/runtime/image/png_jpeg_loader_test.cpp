/*
 * Checks the PNG and JPEG loaders by encoding small pictures with the test support encoders and
 * loading them through RunLoader into a Loaded record. It compares the result code, pitch, colour
 * data and row bytes with values worked out by hand. Colour PNGs come out in blue-green-red order,
 * with alpha added when the source carries transparency. Indexed and 1-bit grey data become one
 * byte a pixel with a palette. The band tests read the same files through BeginPngRows, then
 * ReadPngRows, then EndPngRows, and call EndPngRows only when Begin returned a reader. Every
 * refused input must give -1 and leave Pixels null.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/image/image_loader.h"
#include "tests/runtime/image/loader_test_util.h"
#include "tests/support/picture_encode.h"

namespace {

// Encodes spec and records an empty encoding as a test failure, so a spec the encoder rejects
// shows up here rather than as a loader failure further on.
Bytes Png(PngSpec spec) {
  Bytes b = EncodePng(spec);
  EXPECT_FALSE(b.empty());
  return b;
}

TEST(PngLoader, LayoutsAfterTheTransformations) {
  // 16-bit RGB: 24-bit blue-green-red, pitch 3 x width (not rounded).
  PngSpec rgb16;
  rgb16.width = 3;
  rgb16.bitDepth = 16;
  // Each pixel is three big-endian 16-bit samples; the loader keeps each high byte and swaps to
  // blue-green-red, so pixel 0 (R 0x1234, G 0x5678, B 0x9ABC) becomes 0x9A 0x56 0x12 and pixel 2
  // (0xFFFF, 0x8000, 0x0100) becomes 0x01 0x80 0xFF.
  rgb16.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x00};
  Loaded a;
  RunLoader(LoadPngImage, Png(rgb16), &a);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.image.Pitch, 9);
  EXPECT_EQ(a.image.ColorData.PixelByte, 3);
  EXPECT_EQ(Bytes(a.Row(0), a.Row(0) + 9), (Bytes{0x9A, 0x56, 0x12, 0, 0, 0, 0x01, 0x80, 0xFF}));

  // 2-bit palette: one index byte per pixel, in order.
  PngSpec pal2;
  pal2.width = 5;
  pal2.colorType = 3;
  pal2.bitDepth = 2;
  // Four red-green-blue entries, so only indices 0 to 3 exist; entry 1 is 40, 50, 60.
  pal2.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  pal2.rows = {0x1B, 0x80};  // indices 0 1 2 3 2
  Loaded b;
  RunLoader(LoadPngImage, Png(pal2), &b);
  ASSERT_EQ(b.result, 0);
  EXPECT_EQ(b.image.ColorData.PixelByte, 1);
  EXPECT_EQ(b.image.Pitch, 5);
  EXPECT_EQ(Bytes(b.Row(0), b.Row(0) + 5), (Bytes{0, 1, 2, 3, 2}));
  EXPECT_EQ(b.image.ColorData.Palette[1].Red, 40);
  EXPECT_EQ(b.image.ColorData.Palette[1].Blue, 60);
  EXPECT_EQ(b.image.ColorData.Palette[1].Alpha, 0);
  EXPECT_EQ(b.image.ColorData.Palette[4].Red, 0);  // beyond the PLTE: black

  // Palette with tRNS: 32-bit blue-green-red-alpha.
  PngSpec trns = pal2;
  // tRNS gives index 0 alpha 0 and index 1 alpha 128; index 2, which it does not reach, gets 255,
  // as the expected 90, 80, 70, 255 shows.
  trns.transAlpha = {0, 128};
  Loaded c;
  RunLoader(LoadPngImage, Png(trns), &c);
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.image.ColorData.PixelByte, 4);
  EXPECT_EQ(c.image.ColorData.AlphaMask, 0xFF000000u);
  EXPECT_EQ(Bytes(c.Row(0), c.Row(0) + 12), (Bytes{30, 20, 10, 0, 60, 50, 40, 128, 90, 80, 70, 255}));

  // 1-bit grey: an 8-bit grey palette image of 0 and 255.
  PngSpec grey1;
  grey1.width = 10;
  grey1.colorType = 0;
  grey1.bitDepth = 1;
  // 0xA0 is 1010 0000 for pixels 0 to 7 and 0x40 is 01 for pixels 8 and 9 (the rest padding); set
  // bits become 255, so pixels 0, 2 and 9 are white.
  grey1.rows = {0xA0, 0x40};
  Loaded d;
  RunLoader(LoadPngImage, Png(grey1), &d);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.image.ColorData.PixelByte, 1);
  // The grey palette maps each index to its own level, so entry 200 is grey 200.
  EXPECT_EQ(d.image.ColorData.Palette[200].Green, 200);
  EXPECT_EQ(Bytes(d.Row(0), d.Row(0) + 10), (Bytes{255, 0, 255, 0, 0, 0, 0, 0, 0, 255}));

  // Grey with alpha: two bytes a pixel, the second unused.
  PngSpec greyAlpha;
  greyAlpha.width = 2;
  greyAlpha.colorType = 4;
  // Pixel 1 is grey 200 (0xC8) with alpha 9; with AlphaWidth 0 the alpha byte falls under
  // UnusedMask, so the ARGB read gives 0x00C8C8C8 with a zero alpha byte.
  greyAlpha.rows = {100, 7, 200, 9};
  Loaded e;
  RunLoader(LoadPngImage, Png(greyAlpha), &e);
  ASSERT_EQ(e.result, 0);
  EXPECT_EQ(e.image.ColorData.PixelByte, 2);
  EXPECT_EQ(e.image.ColorData.RedMask, 0x00FFu);
  EXPECT_EQ(e.image.ColorData.UnusedMask, 0xFF00u);
  EXPECT_EQ(e.image.ColorData.AlphaWidth, 0);
  EXPECT_EQ(GetPixelBaseImageARGB8(&e.image, 1, 0), 0x00C8C8C8u);

  // RGB with a transparent colour: alpha 0 there, 255 elsewhere.
  PngSpec rgbKey;
  rgbKey.width = 2;
  rgbKey.rows = {1, 2, 3, 4, 5, 6};
  // Pixel 1 equals the key 4, 5, 6 and gets alpha 0; pixel 0 keeps 255, and both are written blue
  // first.
  rgbKey.transColor = {4, 5, 6};
  Loaded f;
  RunLoader(LoadPngImage, Png(rgbKey), &f);
  ASSERT_EQ(f.result, 0);
  EXPECT_EQ(Bytes(f.Row(0), f.Row(0) + 8), (Bytes{3, 2, 1, 255, 6, 5, 4, 0}));
}

TEST(PngLoader, InterlacedPicturesMatchPlainOnes) {
  PngSpec spec;
  spec.width = 9;
  spec.height = 7;
  spec.colorType = 6;
  // Byte i is i * 37 truncated to 8 bits; since 37 is odd, all 252 bytes differ, so any pixel put
  // in the wrong place by an interlace pass changes the comparison.
  for (int i = 0; i < 9 * 7 * 4; ++i) spec.rows.push_back(static_cast<uint8_t>(i * 37));
  Loaded plain, interlaced;
  RunLoader(LoadPngImage, Png(spec), &plain);
  spec.interlaced = true;
  RunLoader(LoadPngImage, Png(spec), &interlaced);
  ASSERT_EQ(plain.result, 0);
  ASSERT_EQ(interlaced.result, 0);
  // 9 pixels of 4 bytes with no row padding.
  EXPECT_EQ(plain.image.Pitch, 36);
  EXPECT_EQ(Bytes(plain.Row(0), plain.Row(0) + 36 * 7), Bytes(interlaced.Row(0), interlaced.Row(0) + 36 * 7));
  EXPECT_EQ(plain.Row(6)[35], static_cast<uint8_t>((6 * 36 + 35) * 37));  // alpha stays last
  EXPECT_EQ(plain.Row(0)[0], static_cast<uint8_t>(2 * 37));                 // blue first
}

TEST(PngLoader, MalformedInput) {
  PngSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.rows.assign(4 * 4 * 3, 0x5A);
  Bytes good = Png(spec);
  Bytes badCrc = good;
  badCrc[29] ^= 1;  // inside the IHDR CRC
  Bytes wide = good;
  // IHDR width 20,000 (the CRC is recomputed by no one: fix it up).
  wide[16] = 0;
  wide[17] = 0;
  wide[18] = 0x4E;
  wide[19] = 0x20;
  // The cases cut good at known places: 8 bytes is the signature alone, 20 stops inside IHDR, and
  // dropping the last 12 removes exactly the IEND chunk, which has no data.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", Bytes(good.begin(), good.begin() + 8)},
      {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
      {"cut in the data", Bytes(good.begin(), good.end() - 20)},
      {"no end chunk", Bytes(good.begin(), good.end() - 12)},
      {"header checksum", badCrc},
      {"too wide", wide},
      {"not a PNG", Bytes(64, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    RunLoader(LoadPngImage, c.bytes, &l);
    // A refusal returns -1 and leaves no pixel buffer behind.
    EXPECT_EQ(l.result, -1);
    EXPECT_EQ(l.image.Pixels, nullptr);
  }
}

// Read a band of rows at a time, every kind of PNG gives the bytes, pitch
// and colour data of the whole decoding; an interlaced picture or another
// format is refused at the header, and damage in the data shows on the band
// that meets it.
TEST(PngLoader, RowsReadInBandsAreTheWholePicture) {
  PngSpec rgba;
  rgba.width = 9;
  rgba.height = 7;
  rgba.colorType = 6;
  for (int i = 0; i < 9 * 7 * 4; ++i) rgba.rows.push_back(static_cast<uint8_t>(i * 37));
  PngSpec pal2;
  pal2.width = 5;
  pal2.height = 3;
  pal2.colorType = 3;
  pal2.bitDepth = 2;
  pal2.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // Five 2-bit indices take 10 bits, so each of the three rows is two bytes, the second padded.
  pal2.rows = {0x1B, 0x80, 0xE4, 0x40, 0x55, 0xC0};
  PngSpec trns = pal2;
  trns.transAlpha = {0, 128};
  PngSpec grey1;
  grey1.width = 10;
  grey1.height = 2;
  grey1.colorType = 0;
  grey1.bitDepth = 1;
  grey1.rows = {0xA0, 0x40, 0x5F, 0xC0};
  PngSpec rgb16;
  rgb16.width = 3;
  rgb16.height = 2;
  rgb16.bitDepth = 16;
  for (int i = 0; i < 3 * 2 * 6; ++i) rgb16.rows.push_back(static_cast<uint8_t>(i * 29));
  PngSpec rgbKey;
  rgbKey.width = 2;
  rgbKey.height = 2;
  rgbKey.rows = {1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9};
  rgbKey.transColor = {4, 5, 6};
  // Each spec is first decoded whole; the helper then reads the same bytes in bands and compares
  // them against that decoding.
  for (const PngSpec& spec : {rgba, pal2, trns, grey1, rgb16, rgbKey}) {
    SCOPED_TRACE(testing::Message() << "colour type " << spec.colorType << ", depth " << spec.bitDepth);
    const Bytes bytes = Png(spec);
    Loaded whole;
    RunLoader(LoadPngImage, bytes, &whole);
    ASSERT_EQ(whole.result, 0);
    ExpectBandsAreTheWholePicture(bytes, whole, BeginPngRows, ReadPngRows, EndPngRows, 3);
  }

  // An interlaced PNG loads whole (see the test above) but has no band reader.
  PngSpec interlaced = rgba;
  interlaced.interlaced = true;
  Bytes cut = Png(rgba);
  // Dropping 40 bytes keeps the header but loses the end of the image data, so the reader opens
  // and the row read fails.
  cut.resize(cut.size() - 40);
  struct Case {
    const char* name;
    Bytes bytes;
    bool header;  // the header reads
  } cases[] = {{"interlaced", Png(interlaced), false},
               {"not a PNG", Bytes(64, 'x'), false},
               {"cut in the data", cut, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STREAMDATA stream;
    ASSERT_TRUE(OpenMemoryStreamData(c.bytes.data(), c.bytes.size(), &stream));
    BASEIMAGE header{};
    PNGROWREADER* reader = BeginPngRows(&stream, &header);
    // Only the cut file gets past the header.
    EXPECT_EQ(reader != nullptr, c.header);
    if (reader != nullptr) {
      // The buffer is sized from the header the reader filled in, Pitch times Height bytes.
      Bytes rows(static_cast<size_t>(header.Pitch) * header.Height);
      // Asking for every row in one call reaches the damage, so the call returns -1.
      EXPECT_EQ(-1, ReadPngRows(reader, header.Height, rows.data(), header.Pitch));
      EndPngRows(reader);
    }
    // The memory stream is closed in every case, including those where no reader was made, and
    // after EndPngRows.
    stream.Functions.Close(stream.Stream);
  }
}

// libpng allocates (and clears) a chunk's declared length before reading
// it: a few bytes declaring a 2 GB chunk must be refused without that.
TEST(PngLoader, AChunkClaimingMoreThanTheFileHoldsIsRefusedUnallocated) {
  PngSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.rows.assign(4 * 4 * 3, 0x5A);
  const Bytes good = Png(spec);
  // 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data bytes, CRC).
  Bytes huge(good.begin(), good.begin() + 33);  // signature and header
  // A suggested-palette chunk declaring 2,113,929,216 bytes, and a few of them.
  const Bytes chunk = {0x7E, 0x00, 0x00, 0x00, 's', 'P', 'L', 'T', 'E', 0x07, 0x14, 0x28};
  // Only three data bytes and no CRC follow, so the file ends long before the declared length.
  huge.insert(huge.end(), chunk.begin(), chunk.end());
  rusage before{};
  // Peak resident size is sampled around the load; ru_maxrss never falls, so the difference bounds
  // what the load touched.
  getrusage(RUSAGE_SELF, &before);
  Loaded l;
  RunLoader(LoadPngImage, huge, &l);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(l.result, -1);
  // 256 * 1024 kilobytes is 256 MB, well under the 2 GB the chunk declares, so clearing a buffer
  // of that length would fail this check.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes";
}

// Repeats one pixel's bytes width * height times, so Flat(5, 3, {200, 60, 20}) is 45 bytes.
Bytes Flat(int width, int height, const Bytes& pixel) {
  Bytes out;
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

TEST(JpegLoader, GreyAndColourPictures) {
  Loaded grey;
  RunLoader(LoadJpegImage, EncodeJpeg(8, 8, 1, Flat(8, 8, {128}), 95), &grey);
  ASSERT_EQ(grey.result, 0);
  // Grey JPEGs load as one index byte a pixel with a grey palette, so entry 128 is red 128.
  EXPECT_EQ(grey.image.ColorData.PixelByte, 1);
  EXPECT_EQ(grey.image.ColorData.Palette[128].Red, 128);
  EXPECT_EQ(grey.image.Pitch, 8);
  EXPECT_EQ(grey.Row(7)[7], 128);

  Loaded colour;
  RunLoader(LoadJpegImage, EncodeJpeg(5, 3, 3, Flat(5, 3, {200, 60, 20}), 95), &colour);
  ASSERT_EQ(colour.result, 0);
  EXPECT_EQ(colour.image.Pitch, 15);
  EXPECT_EQ(colour.image.ColorData.PixelByte, 3);
  // Row 2 plus 12 is pixel 4 of the last row; the loader writes blue first, and the lossy coding
  // is allowed a difference of 3.
  const uint8_t* p = colour.Row(2) + 12;
  EXPECT_NEAR(p[0], 20, 3);
  EXPECT_NEAR(p[1], 60, 3);
  EXPECT_NEAR(p[2], 200, 3);

  Loaded progressive;
  RunLoader(LoadJpegImage, EncodeJpeg(16, 16, 3, Flat(16, 16, {10, 220, 90}), 95, true), &progressive);
  ASSERT_EQ(progressive.result, 0);
  EXPECT_NEAR(progressive.Row(15)[47], 10, 3);  // red of the last pixel
}

TEST(JpegLoader, TruncatedPicturesDecodeToTheirEnd) {
  // Noise, so that the coded rows outweigh the tables; the top rows are a
  // flat 200.
  Bytes pixels = Flat(64, 64, {200});
  // From byte 64 * 16 (row 16) on, (i * 7919) >> 3 gives a busy pattern, so most of the file is
  // coded data and a cut at three quarters falls inside it.
  for (size_t i = 64 * 16; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7919) >> 3);
  Bytes full = EncodeJpeg(64, 64, 1, pixels, 90);
  // Keeping 3/4 of the bytes cuts the scan; the loader must still report success, the full height
  // and the intact top rows.
  Bytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(full.size() * 3 / 4));
  Loaded l;
  RunLoader(LoadJpegImage, cut, &l);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.image.Height, 64);
  EXPECT_NEAR(l.Row(0)[0], 200, 2);
}

TEST(JpegLoader, MalformedInput) {
  Bytes good = EncodeJpeg(8, 8, 3, Flat(8, 8, {1, 2, 3}), 80);
  // The frame header's height and width fields (SOF0 follows the tables).
  Bytes huge = good;
  // Finds the SOF0 marker FF C0; a 2-byte length and a 1-byte precision follow it, so the
  // big-endian height sits at +5 and +6 and the width at +7 and +8. The bound i + 8 < size keeps
  // all four writes inside the buffer.
  for (size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xEA;  // height 60,000
      huge[i + 6] = 0x60;
      huge[i + 7] = 0xEA;  // width 60,000
      huge[i + 8] = 0x60;
      break;
    }
  }
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"start marker only", {0xFF, 0xD8}},
      {"cut in the header", Bytes(good.begin(), good.begin() + 100)},
      {"too large", huge},
      {"four components", EncodeJpeg(8, 8, 4, Flat(8, 8, {1, 2, 3, 4}), 80)},
      {"not a JPEG", Bytes(200, 0x42)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the empty case may have no bytes, so an encoder that returned nothing cannot pass as a
    // refused input.
    ASSERT_FALSE(c.bytes.empty() && std::string(c.name) != "empty");
    Loaded l;
    RunLoader(LoadJpegImage, c.bytes, &l);
    EXPECT_EQ(l.result, -1);
    EXPECT_EQ(l.image.Pixels, nullptr);
  }
}

}  // namespace
