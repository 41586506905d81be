// Picture speed: a PNG load through the loader against a bare libpng decode
// of the same file (the loader's own cost should stay within a tenth of the
// decode), DXT1 decoding, and the common 32-bit conversions of the pixel
// blitter, each in pixels per second beside a memcpy of its output.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/image/dxt_decode.h"
#include "runtime/image/image_api.h"
#include "runtime/image/image_loader.h"
#include "tests/support/picture_encode.h"

namespace {

// Both sides are 512, so each PNG iteration counts 512 × 512 = 262144 pixels as processed.
constexpr int kSide = 512;

// A picture that compresses as game art does: smooth gradients with noise.
const std::vector<uint8_t>& BenchPng() {
  // The static is built on the first call, which each PNG benchmark makes before its timed loop,
  // so encoding is never timed. The fixed seed gives the same bytes on every run.
  static const std::vector<uint8_t> png = [] {
    std::mt19937 rng(7);
    PngSpec spec;
    spec.width = kSide;
    spec.height = kSide;
    // PNG color type 6 is truecolor with alpha, which matches the 4 bytes per pixel reserved in
    // rows.
    spec.colorType = 6;
    spec.rows.resize(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // The pixel offset is (row × width + column) × 4; for example, y = 1 and x = 2 give (512 +
        // 2) × 4 = 2056.
        uint8_t* p = &spec.rows[(static_cast<size_t>(y) * kSide + x) * 4];
        p[0] = static_cast<uint8_t>(x / 2 + (rng() & 3));
        p[1] = static_cast<uint8_t>(y / 2);
        p[2] = static_cast<uint8_t>((x + y) / 4 + (rng() & 1));
        // The leftmost 16 columns are fully transparent and the rest are opaque, so the alpha
        // channel is not constant.
        p[3] = static_cast<uint8_t>(x < 16 ? 0 : 255);
      }
    }
    return EncodePng(spec);
  }();
  return png;
}

// The read cursor for the libpng callback: at advances from 0 and stays at or below size.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// The check is written as size - at rather than at + length so the sum cannot overflow. png_error
// does not return; it jumps back to the setjmp in BareDecodeGuarded.
void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (r->size - r->at < length) png_error(png, "short");
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
}

// pixels and rows point to the caller's vectors, which outlive each iteration, so after the first
// decode the resizes find their storage already allocated.
struct BareDecode {
  png_structp png;
  png_infop info;
  MemoryReader reader;
  std::vector<uint8_t>* pixels;
  std::vector<png_bytep>* rows;
};

// The transforms must be set before png_read_update_info so that png_get_rowbytes reflects them;
// for this picture a row is 512 × 4 = 2048 bytes.
void BareDecodeSteps(BareDecode* d) {
  png_set_read_fn(d->png, &d->reader, ReadFromMemory);
  png_read_info(d->png, d->info);
  png_set_strip_16(d->png);
  png_set_packing(d->png);
  png_set_bgr(d->png);
  png_read_update_info(d->png, d->info);
  size_t rowBytes = png_get_rowbytes(d->png, d->info);
  png_uint_32 height = png_get_image_height(d->png, d->info);
  d->pixels->resize(rowBytes * height);
  d->rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y) (*d->rows)[y] = d->pixels->data() + rowBytes * y;
  png_read_image(d->png, d->rows->data());
  png_read_end(d->png, nullptr);
}

int BareDecodeGuarded(BareDecode* d) {
  // setjmp returns nonzero when a libpng error jumps back here, and the decode then reports -1
  // instead of continuing.
  if (setjmp(png_jmpbuf(d->png)) != 0) return -1;
  BareDecodeSteps(d);
  return 0;
}

void BM_PngBareLibpng(benchmark::State& state) {
  const std::vector<uint8_t>& png = BenchPng();
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  for (auto _ : state) {
    // Each iteration creates and destroys its own libpng structs, so their setup cost is timed, as
    // it is inside the loader.
    BareDecode d{png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr), nullptr,
                 {png.data(), png.size(), 0}, &pixels, &rows};
    d.info = png_create_info_struct(d.png);
    if (BareDecodeGuarded(&d) != 0) state.SkipWithError("decode failed");
    // The structs are destroyed on both the success path and the error path.
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PngBareLibpng)->Unit(benchmark::kMillisecond);

void BM_PngThroughLoader(benchmark::State& state) {
  const std::vector<uint8_t>& png = BenchPng();
  for (auto _ : state) {
    STREAMDATA stream;
    OpenMemoryStreamData(png.data(), png.size(), &stream);
    BASEIMAGE image{};
    if (LoadPngImage(&stream, &image) != 0) state.SkipWithError("load failed");
    // The memory stream is closed through its own function table once the load is done.
    stream.Functions.Close(stream.Stream);
    benchmark::DoNotOptimize(image.Pixels);
    ReleaseBaseImage(&image);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PngThroughLoader)->Unit(benchmark::kMillisecond);

constexpr int kConvertSide = 1024;

void BM_Dxt1Decode(benchmark::State& state) {
  // DXT1 stores 8 bytes per 4×4 block: (1024 / 4)² × 8 = 524288 bytes. Random bytes exercise both
  // orderings of each block's two endpoint colors.
  std::vector<uint8_t> blocks(static_cast<size_t>(kConvertSide / 4) * (kConvertSide / 4) * 8);
  std::mt19937 rng(3);
  for (auto& b : blocks) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> out(static_cast<size_t>(kConvertSide) * kConvertSide * 4);
  for (auto _ : state) {
    // The output pitch is 1024 × 4 = 4096 bytes per row.
    DecodeDxtImage(kColorFormatDxt1, blocks.data(), kConvertSide, kConvertSide, out.data(), kConvertSide * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kConvertSide * kConvertSide);
}
BENCHMARK(BM_Dxt1Decode);

// The memcpy of a 32-bit output of the same size: the ceiling to compare to.
void BM_Memcpy32(benchmark::State& state) {
  std::vector<uint8_t> src(static_cast<size_t>(kConvertSide) * kConvertSide * 4, 1), dest(src.size());
  for (auto _ : state) {
    std::memcpy(dest.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(state.iterations() * kConvertSide * kConvertSide);
}
BENCHMARK(BM_Memcpy32);

// Maps a benchmark argument to a pixel layout; any unlisted index returns a zeroed COLORDATA.
COLORDATA Format(int which) {
  COLORDATA c{};
  switch (which) {
    case 0: CreateXRGB8ColorData(&c); break;
    case 1: CreateARGB8ColorData(&c); break;
    case 2: CreateColorData(&c, 16, 0xF800, 0x07E0, 0x001F, 0); break;
    case 3: CreateRGB8ColorData(&c); break;
    // A 16-bit layout with a 4-bit alpha mask in the top nibble.
    case 4: CreateColorData(&c, 16, 0x0F00, 0x00F0, 0x000F, 0xF000); break;
    default: break;
  }
  return c;
}

// Arguments: source format, destination format, transparent skip, dither.
void BM_Convert(benchmark::State& state) {
  COLORDATA src = Format(static_cast<int>(state.range(0)));
  COLORDATA dest = Format(static_cast<int>(state.range(1)));
  // Both buffers are sized from the chosen layout's PixelByte, so one argument list can mix 16-bit
  // and 32-bit formats.
  std::vector<uint8_t> in(static_cast<size_t>(kConvertSide) * kConvertSide * src.PixelByte);
  std::mt19937 rng(5);
  for (auto& b : in) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> out(static_cast<size_t>(kConvertSide) * kConvertSide * dest.PixelByte);
  RECT rect{0, 0, kConvertSide, kConvertSide};
  for (auto _ : state) {
    // Only the skip and dither flags vary between registrations; every other argument stays fixed.
    ConvertPixelFormatBlt(out.data(), kConvertSide * dest.PixelByte, &dest, in.data(), kConvertSide * src.PixelByte,
                          &src, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0x00FF00FF, static_cast<int>(state.range(3)), 0,
                          0, static_cast<int>(state.range(2)), 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kConvertSide * kConvertSide);
}
BENCHMARK(BM_Convert)
    ->ArgNames({"src", "dest", "skip", "dither"})
    ->Args({0, 0, 0, 0})   // XRGB8 copy
    ->Args({0, 1, 1, 0})   // XRGB8 to ARGB8, keyed
    ->Args({3, 1, 0, 0})   // RGB8 to ARGB8
    ->Args({0, 2, 0, 0})   // XRGB8 to 5-6-5
    ->Args({2, 0, 0, 0})   // 5-6-5 to XRGB8
    ->Args({1, 2, 0, 0})   // ARGB8 to 5-6-5, general path
    ->Args({1, 4, 0, 1});  // ARGB8 to 4-4-4-4, ordered dither

}  // namespace
