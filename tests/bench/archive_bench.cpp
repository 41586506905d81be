// Archive reading speed: the LZ decoder against zlib's inflate of the same
// data and against memcpy, and the keyed XOR against memcpy. Argument 0 is
// word text, 1 a glyph picture.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/file/archive_key.h"
#include "runtime/file/lz_decode.h"
#include "tools/archiver/lz_encode.h"

namespace {

constexpr size_t kSize = 4 << 20;

// Word salad with a stray byte every 16 words: short matches, many tokens,
// the hard case for a token decoder.
std::vector<uint8_t> MakeText() {
  static const char* const kWords[] = {"panel ", "energy ", "spot ", "bypass ", "card ", "dice ", "wood ", "fire "};
  std::mt19937 rng(1);
  std::vector<uint8_t> out;
  while (out.size() < kSize) {
    if (rng() % 16 == 0) {
      out.push_back(static_cast<uint8_t>(rng()));
      continue;
    }
    const char* w = kWords[rng() % 8];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(kSize);
  return out;
}

// A 32-bit glyph page: transparent background, glyph boxes with an
// anti-aliased edge, as the font pictures are.
std::vector<uint8_t> MakePicture() {
  constexpr int kWidth = 1024;
  std::mt19937 rng(2);
  std::vector<uint8_t> out(kSize, 0);
  int height = static_cast<int>(kSize / (kWidth * 4));
  for (int cell = 0; cell < 400; ++cell) {
    int x0 = static_cast<int>(rng() % (kWidth - 32)), y0 = static_cast<int>(rng() % (height - 32));
    int w = 8 + static_cast<int>(rng() % 20), h = 8 + static_cast<int>(rng() % 20);
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        uint8_t* p = &out[(static_cast<size_t>(y) * kWidth + x) * 4];
        bool edge = x == x0 || y == y0 || x == x0 + w - 1 || y == y0 + h - 1;
        p[0] = p[1] = p[2] = 255;
        p[3] = edge ? static_cast<uint8_t>(64 + rng() % 128) : 255;
      }
    }
  }
  return out;
}

const std::vector<uint8_t>& Sample(int64_t kind) {
  static const std::vector<uint8_t> text = MakeText();
  static const std::vector<uint8_t> picture = MakePicture();
  return kind == 0 ? text : picture;
}

void BM_LzDecode(benchmark::State& state) {
  const std::vector<uint8_t>& data = Sample(state.range(0));
  std::vector<uint8_t> packed = archiver::LzEncode(data.data(), data.size());
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArchiveDecompressChecked(packed.data(), packed.size(), out.data(), out.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_LzDecode)->Arg(0)->Arg(1);

void BM_ZlibInflate(benchmark::State& state) {
  const std::vector<uint8_t>& data = Sample(state.range(0));
  uLongf packedSize = compressBound(data.size());
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    uLongf outSize = out.size();
    benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packedSize));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(data.size());
}
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& data = Sample(state.range(0));
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);

void BM_KeyXor(benchmark::State& state) {
  std::vector<uint8_t> data = Sample(state.range(0));
  uint8_t key[kArchiveKeySize];
  ArchiveKeyCreate("BenchKey", key);
  for (auto _ : state) {
    ArchiveKeyXor(data.size(), data.data(), 5, key);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_KeyXor)->Arg(0)->Arg(1);

}  // namespace
