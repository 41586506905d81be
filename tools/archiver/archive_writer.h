// Writes resource archives of versions 0 to 5: the header, the member data
// (LZ-compressed when that makes it smaller, from version 2), the name, file
// entry and directory tables, all scrambled with the key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/archiver/archive_scramble.h"

namespace archiver {

struct Member {
  std::string path;  // elements separated by "/" or "\", in the archive's code page
  bool directory = false;
  std::vector<uint8_t> data;
  uint64_t createTime = 0;  // platform file times (100 ns units since 1601)
  uint64_t accessTime = 0;
  uint64_t writeTime = 0;
};

enum class KeyKind {
  kString,    // the key made from keyString (empty: the no-key key)
  kFallback,  // twelve 0xFF bytes, as an archive no key string opens
};

struct Options {
  int version = 5;
  bool compress = true;
  // Members whose names end in one of these (letters in either case) are
  // stored as they are even where compression would make them smaller:
  // pictures of raw pixels that the game reads a band of rows at a time
  // straight from the archive into their place, with no unpacked copy.
  std::vector<std::string> storedExtensions;
  KeyKind keyKind = KeyKind::kString;
  std::string keyString;
  uint32_t codePage = 932;  // written from version 4; decides double-byte names
  // PackDirectory: false leaves every file time 0, so that equal trees give
  // byte-identical archives whenever they were written.
  bool keepFileTimes = true;
};

// Builds the archive bytes. Directories named by member paths are made as
// needed; members of a directory are ordered by name. Returns false with a
// reason for an unknown version, a duplicate path or a size beyond 4 GB.
bool BuildArchive(const std::vector<Member>& members, const Options& options, std::vector<uint8_t>* out,
                  std::string* error);

// Reads every file and directory under root (names converted from UTF-8 to
// the code page) and builds the archive of them.
bool PackDirectory(const std::filesystem::path& root, const Options& options, std::vector<uint8_t>* out,
                   std::string* error);

}  // namespace archiver
