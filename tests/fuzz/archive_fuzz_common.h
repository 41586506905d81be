// Shared by the archive fuzz targets: every directory of an open archive is
// listed and every member read whole, in pieces and after seeks.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/file/archive_state.h"

namespace archive_fuzz {

constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 256;

inline void ReadAll(ARCHIVE* archive, const std::string& path) {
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

inline void Walk(ARCHIVE* archive, const std::string& prefix, int depth, int* budget) {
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

// Everything a game does with an open archive, then closes it.
inline void Exercise(ARCHIVE* archive) {
  int budget = kMaxEntries;
  Walk(archive, "", 0, &budget);
  ArchiveChangeDir(archive, "..", nullptr);
  uint64_t offset = 0, length = 0;
  GetArchiveMemberPos(archive, "a\\b", &offset, &length);
  CloseArchiveState(archive);
}

}  // namespace archive_fuzz
