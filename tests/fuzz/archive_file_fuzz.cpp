// Fuzz target of archives opened from files: the input is written to a file
// and opened both ways the runtime opens archive files, with its tables in
// memory and its members read from the file on demand, and loaded whole;
// then every directory is listed and every member read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel/path_namespace.h"
#include "tests/fuzz/archive_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/morvane_archive_fuzz_" + std::to_string(getpid()) + ".dat";
  }();
  static const std::string dosPath = PlatformDosPathFromLinux(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  ARCHIVE archive;
  ClearArchiveState(&archive);
  if (OpenArchiveFile(&archive, dosPath.c_str(), "FuzzKey") == 0) archive_fuzz::Exercise(&archive);
  ClearArchiveState(&archive);
  if (OpenArchiveInMemory(&archive, dosPath.c_str(), "FuzzKey", 0) == 0) {
    ArchiveWaitOpen(&archive);
    archive_fuzz::Exercise(&archive);
  }
  std::remove(path.c_str());
  return 0;
}
