// Fuzz target of the archive reader: opens the input as an archive image,
// lists every directory and reads every member whole, in pieces and after
// seeks, then checks that the image is given back as it came.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file/archive_state.h"

namespace {

constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 256;

void ReadAll(ARCHIVE* archive, const std::string& path) {
  ARCHIVEMEMBER member;
  if (ArchiveMemberOpen(&member, archive, path.c_str(), 0) != 0) return;
  uint8_t buffer[4096];
  while (ArchiveMemberRead(&member, buffer, 1000) != 0) {
  }
  ArchiveMemberSeek(&member, -7, 2);
  ArchiveMemberRead(&member, buffer, sizeof(buffer));
  ArchiveMemberSeek(&member, 3, 0);
  ArchiveMemberRead(&member, buffer, 5);
  ArchiveMemberTell(&member);
  ArchiveMemberEof(&member);
  ArchiveMemberClose(&member);
}

void Walk(ARCHIVE* archive, const std::string& prefix, int depth, int* budget) {
  ARCHIVEFIND find;
  ARCHIVEFINDRESULT result;
  if (depth > kMaxDepth || ArchiveFindFirst(archive, (prefix + "*").c_str(), &find, &result) != 0) return;
  do {
    if (--*budget < 0) return;
    std::string name = result.Name;
    if (name == "." || name == ".." || name.empty()) continue;
    if (result.Directory) {
      Walk(archive, prefix + name + "\\", depth + 1, budget);
    } else {
      ReadAll(archive, prefix + name);
    }
  } while (ArchiveFindNext(archive, &find, &result) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  ARCHIVE archive;
  ClearArchiveState(&archive);
  if (OpenArchiveFromMemory(&archive, image.data(), image.size(), "FuzzKey") != 0) {
    if (size != 0 && std::memcmp(image.data(), data, size) != 0) std::abort();
    return 0;
  }
  int budget = kMaxEntries;
  Walk(&archive, "", 0, &budget);
  ArchiveChangeDir(&archive, "..", nullptr);
  uint64_t offset = 0, length = 0;
  GetArchiveMemberPos(&archive, "a\\b", &offset, &length);
  CloseArchiveState(&archive);
  if (size != 0 && std::memcmp(image.data(), data, size) != 0) std::abort();
  return 0;
}
