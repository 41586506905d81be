// Archive reading speed: the LZ decoder against zlib's inflate of the same
// data and against memcpy, and the keyed XOR against memcpy, each also as a
// ratio measured within one benchmark. Argument 0 is word text, 1 a glyph
// picture. The goals are for optimised code: run the Release build's
// benchmarks (build-release/tests/morvane_bench); under the sanitizers every
// memory access is checked and the ratios mean little.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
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

// Processor seconds this thread has run.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds one call of `f` takes, the best of a few tries (the
// least disturbed by whatever else the machine runs).
template <typename F>
double BestSeconds(F f) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double start = ThreadSeconds();
    f();
    best = std::min(best, ThreadSeconds() - start);
  }
  return best;
}

// The goals are ratios to a reference on the same machine in the same run:
// each iteration times the candidate and the reference on the same data,
// and the counters give their speeds and the candidate's share of the
// reference's speed. The times are sums over every iteration, each of
// which handled `bytes`.
void ReportRatio(benchmark::State& state, size_t bytes, double candidate, double reference) {
  const double handled = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.counters["MBps"] = benchmark::Counter(handled / candidate / 1e6);
  state.counters["reference_MBps"] = benchmark::Counter(handled / reference / 1e6);
  state.counters["ratio"] = benchmark::Counter(reference / candidate);
}

// The LZ decoder against zlib's inflate of the same data (the goal for the
// hard case, text: a ratio of at least 1.5).
void BM_LzDecodeAgainstInflate(benchmark::State& state) {
  const std::vector<uint8_t>& data = Sample(state.range(0));
  std::vector<uint8_t> packed = archiver::LzEncode(data.data(), data.size());
  uLongf deflatedSize = compressBound(data.size());
  std::vector<uint8_t> deflated(deflatedSize);
  compress2(deflated.data(), &deflatedSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
  std::vector<uint8_t> out(data.size());
  double lz = 0;
  double inflate = 0;
  for (auto _ : state) {
    lz += BestSeconds([&] {
      benchmark::DoNotOptimize(ArchiveDecompressChecked(packed.data(), packed.size(), out.data(), out.size()));
    });
    inflate += BestSeconds([&] {
      uLongf outSize = out.size();
      benchmark::DoNotOptimize(uncompress(out.data(), &outSize, deflated.data(), deflatedSize));
    });
  }
  ReportRatio(state, data.size(), lz, inflate);
}
BENCHMARK(BM_LzDecodeAgainstInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The keyed XOR against memcpy of the same bytes (the goal: a ratio of at
// least 0.5).
void BM_KeyXorAgainstMemcpy(benchmark::State& state) {
  std::vector<uint8_t> data = Sample(state.range(0));
  std::vector<uint8_t> copy(data.size());
  uint8_t key[kArchiveKeySize];
  ArchiveKeyCreate("BenchKey", key);
  double xored = 0;
  double copied = 0;
  for (auto _ : state) {
    xored += BestSeconds([&] {
      ArchiveKeyXor(data.size(), data.data(), 5, key);
      benchmark::ClobberMemory();
    });
    copied += BestSeconds([&] {
      std::memcpy(copy.data(), data.data(), data.size());
      benchmark::ClobberMemory();
    });
  }
  ReportRatio(state, data.size(), xored, copied);
}
BENCHMARK(BM_KeyXorAgainstMemcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
