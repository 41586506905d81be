// The game's start and its idle frames.
//
// Loading: the loading scene fills every table from the archives (351
// pictures, the divided pictures, 26 sounds, 4 fonts); its wall time
// ("load_ms") and the CPU time of the whole process meanwhile
// ("load_cpu_ms": the pictures decode on the runtime's loading workers), and
// the page faults the load takes ("load_page_faults": on a virtual machine
// every first write to a fresh page is costly).
// Beside them, the same pictures on one thread in the same run: their bytes
// read out of the archives ("read_ms"), decoded into base images by the
// runtime's loaders ("decode_ms"), and decoded by bare libpng
// ("bare_png_ms"); "other_ms" is the load less reading and decoding alone
// (texture upload and the rest, less what the workers gain), and
// "load_average" the machine's at the end. Goal: the whole load within 1.5
// times the bare decode.
//
// Idle title: the title scene held on screen at 60 frames per second, paced
// by the busy wait and by the sleeping wait: the process's CPU time per
// frame ("cpu_ms_per_frame") and the steadiness of the frame starts (mean
// interval and its standard deviation, and the worst, in microseconds).
// Goal: a fraction of the busy wait's CPU time with as steady a frame.
//
// The waits alone: frames that do nothing but wait, so that a loaded
// machine's slow drawing does not hide them: the CPU time per frame and how
// late each frame ends past its budget ("late_mean_us", "late_sd_us",
// "late_worst_us").
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "application/framework/asset_tables.h"
#include "application/framework/frame_pacer.h"
#include "application/framework/game_draw.h"
#include "application/scenes/scene_loading.h"
#include "application/scenes/scene_title.h"
#include "runtime/runtime.h"
#include "tests/driver/game_driver.h"

namespace {

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Page faults of the process so far that the kernel met without reading.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::vector<uint8_t> ReadGameFile(const char* path) {
  std::vector<uint8_t> bytes;
  const STREAMHANDLE file = FileFuncOpen(path, 0, 1, 0);
  if (file == 0) return bytes;
  FileFuncSeek(file, 0, kSeekEnd);
  bytes.resize(static_cast<size_t>(FileFuncTell(file)));
  FileFuncSeek(file, 0, kSeekSet);
  bytes.resize(FileFuncRead(bytes.data(), 1, bytes.size(), file));
  FileFuncClose(file);
  return bytes;
}

bool BarePngDecode(const std::vector<uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// The distinct picture files of the table, once each (the table names two
// files twice).
std::vector<std::string> PictureFiles() {
  std::vector<std::string> files;
  for (int i = 0; i < kImageTableSize; ++i) {
    const char* name = ImageFileName(i);
    if (name == nullptr) continue;
    bool seen = false;
    for (const std::string& f : files) seen = seen || f == name;
    if (!seen) files.push_back(name);
  }
  return files;
}

void BM_LoadingScene(benchmark::State& state) {
  GameDriver driver;
  if (!driver.Start(kSceneDebugMenu)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  const std::vector<std::string> files = PictureFiles();
  double loadFaults = 0;
  double load = 0, loadCpu = 0, read = 0, decode = 0, bare = 0;
  for (auto _ : state) {
    // The same pictures read and decoded alone first, so that the load finds
    // the memory they leave as the next one finds the load's.
    state.PauseTiming();
    std::vector<std::vector<uint8_t>> bytes;
    const double t1 = Seconds();
    for (const std::string& f : files) bytes.push_back(ReadGameFile(f.c_str()));
    read += Seconds() - t1;
    const double t2 = Seconds();
    for (const std::vector<uint8_t>& b : bytes) {
      BASEIMAGE image = {};
      if (CreateGraphImageFromFile(nullptr, b.data(), b.size(), 1, &image, 0) == 0) ReleaseBaseImage(&image);
    }
    decode += Seconds() - t2;
    const double t3 = Seconds();
    for (const std::vector<uint8_t>& b : bytes) BarePngDecode(b);
    bare += Seconds() - t3;
    bytes.clear();
    state.ResumeTiming();

    // The tables as at start: loading again makes every graphic anew.
    ForgetLoadCaches();
    ResetAssetTables();
    const double t0 = Seconds();
    const double cpu0 = CpuSeconds();
    const long faults0 = MinorFaults();
    delete new CScene_Loading;
    load += Seconds() - t0;
    loadCpu += CpuSeconds() - cpu0;
    loadFaults += static_cast<double>(MinorFaults() - faults0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = 1000 * load / n;
  state.counters["read_ms"] = 1000 * read / n;
  state.counters["decode_ms"] = 1000 * decode / n;
  state.counters["other_ms"] = 1000 * (load - read - decode) / n;
  state.counters["bare_png_ms"] = 1000 * bare / n;
  state.counters["load_per_bare"] = load / bare;
  state.counters["load_cpu_ms"] = 1000 * loadCpu / n;
  state.counters["load_page_faults"] = loadFaults / n;
  double average[1] = {0};
  if (getloadavg(average, 1) == 1) state.counters["load_average"] = average[0];
}
BENCHMARK(BM_LoadingScene)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The title held at full strength, frame starts taken before each frame.
void IdleTitle(benchmark::State& state, bool busyWait) {
  GameDriver driver;
  if (!driver.Start(kSceneTitle)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  auto* title = dynamic_cast<CScene_Title*>(driver.scene());
  title->holdLimit = 1 << 30;
  driver.loop()->testOptions.pacing = true;
  driver.loop()->testOptions.busyWait = busyWait;
  driver.Step(30);
  std::vector<int64_t> starts;
  const double cpu0 = CpuSeconds();
  for (auto _ : state) {
    starts.push_back(GetNowHiPerformanceCount());
    driver.Step(1);
  }
  const double cpu = CpuSeconds() - cpu0;
  double sum = 0, sumSquares = 0, worst = 0;
  for (size_t i = 1; i < starts.size(); ++i) {
    const double interval = static_cast<double>(starts[i] - starts[i - 1]);
    sum += interval;
    sumSquares += interval * interval;
    worst = std::max(worst, interval);
  }
  const double count = static_cast<double>(starts.size() - 1);
  const double mean = sum / count;
  state.counters["cpu_ms_per_frame"] = 1000 * cpu / static_cast<double>(starts.size());
  state.counters["interval_mean_us"] = mean;
  state.counters["interval_sd_us"] = std::sqrt(std::max(0.0, sumSquares / count - mean * mean));
  state.counters["interval_worst_us"] = worst;
}

void WaitOnly(benchmark::State& state, bool busyWait) {
  GameDriver driver;
  if (!driver.Start(kSceneDebugMenu)) {
    state.SkipWithError(driver.error().c_str());
    return;
  }
  double sum = 0, sumSquares = 0, worst = 0;
  const double cpu0 = CpuSeconds();
  for (auto _ : state) {
    const int64_t start = GetNowHiPerformanceCount();
    WaitForFrameEnd(start, busyWait);
    const double late = static_cast<double>(GetNowHiPerformanceCount() - start - kFrameMicroseconds);
    sum += late;
    sumSquares += late * late;
    worst = std::max(worst, late);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_frame"] = 1000 * (CpuSeconds() - cpu0) / n;
  state.counters["late_mean_us"] = sum / n;
  state.counters["late_sd_us"] = std::sqrt(std::max(0.0, sumSquares / n - (sum / n) * (sum / n)));
  state.counters["late_worst_us"] = worst;
}

void BM_WaitOnlyBusy(benchmark::State& state) { WaitOnly(state, true); }
void BM_WaitOnlySleepThenSpin(benchmark::State& state) { WaitOnly(state, false); }
BENCHMARK(BM_WaitOnlyBusy)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaitOnlySleepThenSpin)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleTitleBusyWait(benchmark::State& state) { IdleTitle(state, true); }
void BM_IdleTitleSleepThenSpin(benchmark::State& state) { IdleTitle(state, false); }
BENCHMARK(BM_IdleTitleBusyWait)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleTitleSleepThenSpin)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
