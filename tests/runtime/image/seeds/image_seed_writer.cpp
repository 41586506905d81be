// Writes the seed corpora of the picture-loader fuzz targets: small files of
// every layout each loader reads, made with the same builders as the tests
// (and libpng and libjpeg for PNG and JPEG).
//
//   image_seed_writer <corpus folder>   writes <folder>/<loader>/<seed>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/dib.h"
#include "tests/support/picture_encode.h"
#include "tests/support/picture_fixtures.h"

namespace {

using namespace fixtures;

// Corpus root from the command line; main sets it before any seed function runs, and Write appends
// the loader's folder to it.
std::filesystem::path gRoot;

// Creates the loader's folder on first use and writes the bytes as one file, replacing any file of
// that name.
void Write(const char* loader, const char* name, const Bytes& bytes) {
  std::filesystem::path dir = gRoot / loader;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Fills n bytes with i * step truncated to 8 bits, so Ramp(4, 100) is 0, 100, 200, 44.
Bytes Ramp(size_t n, int step) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * step);
  return b;
}

void BmpSeeds() {
  Bytes masks565, masks32;
  // Masks written with Put32: 5-6-5 red, green and blue for the 16-bit seed, 8-bit channels for
  // the 32-bit one.
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) Put32(masks565, m);
  for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) Put32(masks32, m);
  // A negative height, as in the top-down and rle4 seeds, stores rows top-down; the RLE seeds
  // carry literal packet bytes.
  Write("bmp", "rgb24_bottomup", MakeBmp(3, 2, 24, BI_RGB, {}, Ramp(24, 11)));
  Write("bmp", "rgb32_topdown", MakeBmp(2, -2, 32, BI_RGB, masks32, Ramp(16, 29)));
  Write("bmp", "pal8", MakeBmp(3, 3, 8, BI_RGB, Palette(256), Ramp(12, 3)));
  Write("bmp", "pal4", MakeBmp(5, 2, 4, BI_RGB, Palette(16), Ramp(8, 17)));
  Write("bmp", "rle8", MakeBmp(6, 4, 8, BI_RLE8, Palette(256),
                              {3, 7, 0, 3, 1, 2, 4, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 0, 6, 5, 0, 1}));
  Write("bmp", "rle4", MakeBmp(8, -2, 4, BI_RLE4, Palette(16), {5, 0x12, 0, 3, 0x34, 0x56, 0, 0, 8, 0xAB, 0, 1}));
  // A two-entry palette of four bytes an entry for the 1-bit seed, black then white.
  Write("bmp", "mono_gdi", MakeBmp(9, 2, 1, BI_RGB, {0, 0, 0, 0, 255, 255, 255, 0}, Ramp(8, 85)));
  Write("bmp", "rgb565_gdi", MakeBmp(2, 2, 16, BI_BITFIELDS, masks565, Ramp(8, 37)));
}

void TgaSeeds() {
  TgaHeader h;
  h.width = 3;
  h.height = 2;
  h.descriptor = 0;
  Write("tga", "type2_bottomup", Tga(h, Ramp(18, 13)));
  // Descriptor 0x30 stores rows top-down and right to left; the two ID bytes precede the 3 x 2 x 4
  // pixel bytes, and the final true asks Tga for a footer.
  h.descriptor = 0x30;
  h.depth = 32;
  h.idLength = 2;
  Bytes withId = {'i', 'd'};
  PutBytes(withId, Ramp(24, 7));
  Write("tga", "type2_32_mirrored_footer", Tga(h, withId, true));
  TgaHeader h16;
  h16.depth = 16;
  h16.width = 2;
  Write("tga", "type2_16", Tga(h16, {0x1F, 0x80, 0xE0, 0x03}));
  Write("tga", "type10", TgaRunLengthPicture());
  // A map starting at entry 2 with four 24-bit entries: 12 map bytes come first, then one index, 2
  // to 5, per pixel of the 2 x 2 picture.
  TgaHeader mapped = ColourMappedHeader(1, 2, 4, 24);
  mapped.width = 2;
  mapped.height = 2;
  Bytes body = Ramp(12, 21);
  PutBytes(body, {2, 3, 4, 5});
  Write("tga", "type1", Tga(mapped, body));
  // Reused as type 9 with 16-bit entries: 8 map bytes, then a run packet 0x81 of two index-3
  // pixels and a raw packet 0x01 holding indices 4 and 5.
  mapped.type = 9;
  mapped.entryBits = 16;
  Bytes packets = Ramp(8, 33);
  PutBytes(packets, {0x81, 3, 0x01, 4, 5});
  Write("tga", "type9", Tga(mapped, packets));
}

void DdsSeeds() {
  DdsHeader dxt1;
  dxt1.fourCc = Code("DXT1");
  dxt1.width = dxt1.height = 8;
  // 8 x 8 DXT1 is 4 blocks of 8 bytes; the 4 x 4, 2 x 2 and 1 x 1 levels take one block each,
  // hence 32 + 8 + 8 + 8.
  dxt1 = WithMipLevels(dxt1, 4);
  Write("dds", "dxt1_mips", Dds(dxt1, Ramp(32 + 8 + 8 + 8, 41)));
  for (const char* name : {"DXT2", "DXT3", "DXT4", "DXT5"}) {
    DdsHeader h;
    h.fourCc = Code(name);
    Write("dds", (std::string(name) == "DXT5" ? "dxt5" : std::string("dxt") + name[3]).c_str(), Dds(h, Ramp(16, 53)));
  }
  DdsHeader argb;
  // Format number 21 is read as A8R8G8B8, 4 bytes a pixel, so 2 x 2 needs 16.
  argb.fourCc = 21;
  argb.width = 2;
  argb.height = 2;
  Write("dds", "format21", Dds(argb, Ramp(16, 19)));
  // Rows 6 bytes apart; the two levels take 12 and 3 bytes, 15 in all.
  Write("dds", "rgb565_pitch_mips", Dds(WithMipLevels(Rgb565Header(2, 2, 6), 2), Ramp(15, 9)));
}

void BgraSeeds() {
  // The channel word sets each channel's bit count; 2 x 2 pixels at 4 bytes and 2 x 1 at 8 bytes
  // both come to 16.
  Write("bgra", "channels8", Bgra(0x08080808, 2, 2, Ramp(16, 15)));
  Write("bgra", "channels16", Bgra(0x10101010, 2, 1, Ramp(16, 31)));
}

void PngSeeds() {
  PngSpec rgb16;
  rgb16.width = 3;
  rgb16.height = 2;
  rgb16.bitDepth = 16;
  // 3 x 2 pixels of three 16-bit samples, 36 bytes.
  rgb16.rows = Ramp(36, 7);
  Write("png", "rgb16", EncodePng(rgb16));
  PngSpec pal;
  pal.width = 5;
  pal.height = 2;
  pal.colorType = 3;
  pal.bitDepth = 2;
  pal.palette = Ramp(12, 20);
  pal.rows = {0x1B, 0x80, 0xE4, 0x40};
  Write("png", "palette2", EncodePng(pal));
  pal.transAlpha = {0, 128};
  Write("png", "palette2_trns", EncodePng(pal));
  PngSpec grey;
  grey.width = 10;
  grey.height = 2;
  grey.colorType = 0;
  grey.bitDepth = 1;
  grey.rows = {0xA0, 0x40, 0x5F, 0xC0};
  Write("png", "grey1", EncodePng(grey));
  PngSpec greyAlpha;
  greyAlpha.width = 2;
  greyAlpha.height = 2;
  greyAlpha.colorType = 4;
  greyAlpha.rows = Ramp(8, 50);
  Write("png", "grey_alpha", EncodePng(greyAlpha));
  PngSpec rgba;
  rgba.width = 9;
  rgba.height = 7;
  rgba.colorType = 6;
  rgba.interlaced = true;
  rgba.rows = Ramp(9 * 7 * 4, 37);
  Write("png", "rgba_interlaced", EncodePng(rgba));
  PngSpec key;
  key.width = 2;
  key.height = 1;
  key.rows = {1, 2, 3, 4, 5, 6};
  key.transColor = {4, 5, 6};
  Write("png", "rgb_trns", EncodePng(key));
}

void JpegSeeds() {
  Write("jpeg", "grey", EncodeJpeg(8, 8, 1, Ramp(64, 4), 75));
  Write("jpeg", "colour", EncodeJpeg(17, 9, 3, Ramp(17 * 9 * 3, 5), 75));
  Write("jpeg", "progressive", EncodeJpeg(16, 16, 3, Ramp(16 * 16 * 3, 3), 60, true));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_seed_writer <corpus folder>\n");
    return 2;
  }
  gRoot = argv[1];
  BmpSeeds();
  TgaSeeds();
  DdsSeeds();
  BgraSeeds();
  PngSeeds();
  JpegSeeds();
  return 0;
}
