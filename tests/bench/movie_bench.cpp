// Movie speed: a 640 x 360 Ogg Theora movie decoded by the runtime's decoder
// (decode thread, frame stock) and converted to 32-bit pixels, frame by
// frame as a clock would ask for them, against FFmpeg's command-line tool
// decoding the same file to raw 32-bit frames in the same run. Both report
// frames per second; the goal is at least 0.8 of FFmpeg's rate. The FFmpeg
// side is skipped where the tool is not installed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/movie/theora_decoder.h"
#include "runtime/movie/yuv_tables.h"
#include "tests/support/memory_file_table.h"
#include "tests/support/movie_encode.h"

namespace {

constexpr int kFrames = 120;

const std::vector<uint8_t>& BenchMovie() {
  static const std::vector<uint8_t> movie = [] {
    MovieSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.frames = kFrames;
    spec.keyInterval = 64;
    spec.textured = true;
    return EncodeTheoraMovie(spec);
  }();
  return movie;
}

void BM_TheoraDecodeAndConvert(benchmark::State& state) {
  InitYuvTables();
  const std::vector<uint8_t>& movie = BenchMovie();
  for (auto _ : state) {
    MemoryFile file{movie.data(), movie.size(), 0};
    THEORADECODER* decoder = OpenTheoraDecoder(MemoryFileTable(), MemoryFileHandle(&file), 10, 0);
    if (decoder == nullptr) {
      state.SkipWithError("the movie did not open");
      return;
    }
    for (int f = 1; f < kFrames; ++f) {
      AdvanceTheoraFrame(decoder, 1);
      GetTheoraFrameImage(decoder, 1, 0, 0);
    }
    benchmark::DoNotOptimize(GetTheoraImage(decoder)->Pixels);
    CloseTheoraDecoder(decoder);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TheoraDecodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegToolDecodeToRaw(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("morvane_movie_bench_" + std::to_string(getpid()) + ".ogv");
  {
    const std::vector<uint8_t>& movie = BenchMovie();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()),
                                                static_cast<std::streamsize>(movie.size()));
  }
  // One decoding thread, as the runtime's decoder has.
  const std::string command = "ffmpeg -v quiet -threads 1 -i '" + path.string() +
                              "' -f rawvideo -pix_fmt bgra -y /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegToolDecodeToRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
