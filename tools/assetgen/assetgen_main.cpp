// assetgen: makes the game's pictures, sounds, music and bitmap fonts and
// packs them into the game's archives.
//
//   assetgen --stage STAGING_DIRECTORY --out ARCHIVE_DIRECTORY --key-file FILE [--threads N]
//
// The key string comes from the first line of a file, never from the command
// line, so that it shows in no process list or build log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: assetgen --stage DIRECTORY --out DIRECTORY --key-file FILE [--threads N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string stage, out, keyFile;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--stage") {
      stage = argv[++i];
    } else if (arg == "--out") {
      out = argv[++i];
    } else if (arg == "--key-file") {
      keyFile = argv[++i];
    } else if (arg == "--threads") {
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      return Usage();
    }
  }
  if (stage.empty() || out.empty() || keyFile.empty()) return Usage();
  std::string key;
  std::ifstream keyStream(keyFile);
  if (!keyStream || !std::getline(keyStream, key)) {
    std::fprintf(stderr, "assetgen: cannot read the key file\n");
    return 1;
  }
  if (!key.empty() && key.back() == '\r') key.pop_back();

  auto start = std::chrono::steady_clock::now();
  std::string error;
  if (!assetgen::InitFaces(&error)) {
    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
    return 1;
  }
  std::vector<assetgen::Job> jobs;
  for (auto* make : {assetgen::FontJobs, assetgen::MusicJobs, assetgen::PictureJobs, assetgen::SoundJobs}) {
    std::vector<assetgen::Job> more = make();
    jobs.insert(jobs.end(), more.begin(), more.end());
  }
  std::vector<assetgen::StagedFile> files;
  bool ok = assetgen::RunJobs(jobs, threads, &files, &error) && assetgen::WriteStage(stage, files, &error) &&
            assetgen::PackArchives(stage, out, key, threads, &error);
  assetgen::ReleaseFaces();
  if (!ok) {
    std::fprintf(stderr, "assetgen: %s\n", error.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("assetgen: %zu files in %.1f s\n", files.size(), seconds);
  return 0;
}
