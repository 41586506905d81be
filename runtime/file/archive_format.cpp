// Resource archive format: decoding of the header and tables, the tree check
// made at open, and the lookups by path and by wildcard pattern.
#include "runtime/file/archive_format.h"

#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/string_functions.h"
#include "runtime/file/lz_decode.h"

#include <cstdlib>
#include <cstring>

namespace {

// A name record holds a 16-bit length in 4-byte units and a 16-bit byte sum, then the search name
// and then the stored name, each padded to that length.
constexpr uint32_t kNameRecordHead = 4;  // length and parity

// Little-endian reads from unaligned bytes.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The name record at a table offset, when it lies whole inside the name table
// and both of its names end in a zero byte; null otherwise.
const uint8_t* NameRecord(const ARCHIVE* archive, uint32_t nameAddress) {
  uint64_t end = archive->Head.FileTableOffset;
  if (static_cast<uint64_t>(nameAddress) + kNameRecordHead > end) return nullptr;
  const uint8_t* record = archive->Table + nameAddress;
  // Example: a length of 3 gives 12 bytes per name, so the record spans 4 + 24 = 28 bytes, and
  // bytes 15 and 27 must both be zero.
  uint64_t bytes = static_cast<uint64_t>(ReadU16(record)) * 4;
  if (bytes == 0 || nameAddress + kNameRecordHead + 2 * bytes > end) return nullptr;
  if (record[kNameRecordHead + bytes - 1] != 0 || record[kNameRecordHead + 2 * bytes - 1] != 0) return nullptr;
  return record;
}

bool SearchNameEquals(const uint8_t* record, const ARCHIVESEARCHNAME* name) {
  // Length and sum are compared first as a cheap filter; the bytes decide only when both agree.
  if (ReadU16(record) != name->Length || ReadU16(record + 2) != name->Parity) return false;
  return std::memcmp(record + kNameRecordHead, name->Name, static_cast<size_t>(name->Length) * 4) == 0;
}

// Wildcard match of a search name: "*" skips to the first occurrence of the
// character after it and never backtracks; "?" takes any one byte; a
// double-byte character compares as a pair.
bool WildcardMatch(const uint8_t* pattern, const uint8_t* name, int charSet) {
  while (*pattern != 0) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == 0) return true;
      // After stars, a '?' is handled by the next round as a single byte, so the star then skips
      // nothing.
      if (*pattern == '?') continue;
      bool pair = ArchiveIsLeadByte(*pattern, charSet) && pattern[1] != 0;
      // The scan steps over whole double-byte characters, so a single-byte target never matches a
      // trail byte.
      while (*name != 0) {
        if (ArchiveIsLeadByte(*name, charSet) && name[1] != 0) {
          if (pair && name[0] == pattern[0] && name[1] == pattern[1]) break;
          name += 2;
          continue;
        }
        if (!pair && *name == *pattern) break;
        ++name;
      }
      // On a hit the name stays at the found character, which the next round compares against the
      // pattern's character.
      if (*name == 0) return false;
      continue;
    }
    if (*pattern == '?') {
      if (*name == 0) return false;
      ++pattern;
      ++name;
      continue;
    }
    if (ArchiveIsLeadByte(*pattern, charSet) && pattern[1] != 0) {
      if (name[0] != pattern[0] || name[1] != pattern[1]) return false;
      pattern += 2;
      name += 2;
      continue;
    }
    if (*pattern != *name) return false;
    ++pattern;
    ++name;
  }
  // The pattern must consume the whole name: "AB" fails on "ABC".
  return *name == 0;
}

// Position just past the last separator (and, for listings, ":") of path,
// stepping over double-byte characters; 0 when there is none.
size_t AfterLastSeparator(const char* path, int charSet, bool colonToo) {
  // Example: for DIR\SUB\FILE.TXT the result is 8, the index of 'F'.
  size_t after = 0;
  for (size_t i = 0; path[i] != 0;) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (ArchiveIsLeadByte(c, charSet) && path[i + 1] != 0) {
      i += 2;
      continue;
    }
    ++i;
    if (IsSeparator(static_cast<char>(c)) || (colonToo && c == ':')) after = i;
  }
  return after;
}

// True only when the element is exactly that many periods, so "." and ".." are told apart from
// names that merely start with periods.
bool IsDots(const char* element, size_t length, size_t dots) {
  if (length != dots) return false;
  for (size_t i = 0; i < dots; ++i) {
    if (element[i] != '.') return false;
  }
  return true;
}

// Length of the element at path, stepping over double-byte characters.
size_t ElementLength(const char* path, int charSet) {
  size_t i = 0;
  while (path[i] != 0 && !IsSeparator(path[i])) {
    if (ArchiveIsLeadByte(static_cast<uint8_t>(path[i]), charSet) && path[i + 1] != 0) {
      i += 2;
    } else {
      ++i;
    }
  }
  return i;
}

// Moves *directory by one path element. "." stays where it is, and ".." goes to the parent and
// fails at the root. Any other name must be a directory entry, whose data address is the child's
// directory record address. On a failed lookup the element's search name goes to failedName, when
// given, for the caller to report.
int StepElement(const ARCHIVE* archive, uint32_t* directory, const char* element, size_t length,
                ARCHIVESEARCHNAME* failedName) {
  if (IsDots(element, length, 1)) return 0;
  if (IsDots(element, length, 2)) {
    ARCHIVEDIRECTORY record;
    if (ArchiveReadDirectory(archive, *directory, &record) != 0) return -1;
    if (record.ParentDirectoryAddress == kArchiveNoParent) return -1;
    *directory = record.ParentDirectoryAddress;
    return 0;
  }
  ARCHIVESEARCHNAME name;
  uint32_t entryAddress = 0;
  ARCHIVEFILEHEAD entry;
  if (ArchiveMakeSearchName(element, archive->CharSet, &name) < 0 ||
      ArchiveFindEntry(archive, *directory, &name, 1, &entryAddress) != 0 ||
      ArchiveReadEntry(archive, entryAddress, &entry) != 0) {
    if (failedName != nullptr) ArchiveMakeSearchName(element, archive->CharSet, failedName);
    return -1;
  }
  *directory = entry.DataAddress;
  return 0;
}

// The zero fill plus a copy of at most size minus one bytes keeps Name zero-terminated; a bad name
// record leaves it empty.
void FillResult(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, ARCHIVEFINDRESULT* result) {
  std::memset(result, 0, sizeof(*result));
  const char* name = ArchiveEntryName(archive, entry);
  if (name != nullptr) {
    std::strncpy(result->Name, name, sizeof(result->Name) - 1);
  }
  result->Directory = (entry->Attributes & kFileAttributeDirectory) != 0 ? 1 : 0;
  result->Size = entry->DataSize;
  result->CreateTime = entry->CreateTime;
  result->LastWriteTime = entry->LastWriteTime;
}

// Result for "." or "..", which have no entry of their own: a directory with zero size and zero
// times.
void FillPseudoResult(const char* name, ARCHIVEFINDRESULT* result) {
  std::memset(result, 0, sizeof(*result));
  StrCopyS(result->Name, sizeof(result->Name), name);
  result->Directory = 1;
}

// Each directory record is entered once, and each entry belongs to one
// directory: that bounds the walk and refuses cycles and shared records.
int CheckTree(const ARCHIVE* archive, uint64_t directoryCount, uint8_t* visited, uint32_t* stack) {
  const ARCHIVEHEAD& head = archive->Head;
  uint64_t entrySize = ArchiveEntrySize(head.Version);
  uint64_t entryBytes = head.DirectoryTableOffset - head.FileTableOffset;
  // How many entry records fit between the file table and the directory table; the FileHeadNum of
  // every directory summed may not exceed it.
  uint64_t entryCount = entryBytes / entrySize;
  ARCHIVEDIRECTORY root;
  if (ArchiveReadDirectory(archive, kArchiveRootDirectory, &root) != 0 ||
      root.ParentDirectoryAddress != kArchiveNoParent) {
    return -1;
  }
  uint64_t depth = 0;
  uint64_t entriesSeen = 0;
  // The stack holds directory addresses still to visit; directoryCount slots suffice because each
  // directory is pushed at most once.
  stack[depth++] = kArchiveRootDirectory;
  visited[0] = 1;
  while (depth > 0) {
    uint32_t address = stack[--depth];
    ARCHIVEDIRECTORY directory;
    if (ArchiveReadDirectory(archive, address, &directory) != 0) return -1;
    entriesSeen += directory.FileHeadNum;
    if (entriesSeen > entryCount) return -1;
    // The directory's entries must lie wholly inside the entry region.
    if (directory.FileHeadAddress + directory.FileHeadNum * entrySize > entryBytes) return -1;
    for (uint32_t i = 0; i < directory.FileHeadNum; ++i) {
      ARCHIVEFILEHEAD entry;
      if (ArchiveReadEntry(archive, static_cast<uint32_t>(directory.FileHeadAddress + i * entrySize), &entry) != 0)
        return -1;
      if (NameRecord(archive, entry.NameAddress) == nullptr) return -1;
      if ((entry.Attributes & kFileAttributeDirectory) != 0) {
        uint32_t child = entry.DataAddress;
        // A child must start exactly on a directory record inside the table, be unvisited, and
        // name this directory as its parent.
        if (child % kArchiveDirectorySize != 0 || child / kArchiveDirectorySize >= directoryCount) return -1;
        if (visited[child / kArchiveDirectorySize] != 0) return -1;
        ARCHIVEDIRECTORY record;
        if (ArchiveReadDirectory(archive, child, &record) != 0 || record.ParentDirectoryAddress != address)
          return -1;
        visited[child / kArchiveDirectorySize] = 1;
        stack[depth++] = child;
      } else {
        uint64_t stored = ArchiveEntryStoredSize(archive, &entry);
        uint64_t start = static_cast<uint64_t>(head.DataStart) + entry.DataAddress;
        uint64_t end = start + stored;
        // A file's stored bytes, counted from DataStart, must end within the archive file.
        if (end > archive->FileSize) return -1;
        // Member data never shares bytes with the table block: members of an
        // image are unscrambled in place, each from its own position, and
        // must leave the tables they were found by intact.
        uint64_t tableEnd = static_cast<uint64_t>(head.TableOffset) + head.TableSize;
        if (stored != 0 && start < tableEnd && head.TableOffset < end) return -1;
        // A compressed member cannot expand beyond what its bytes can code;
        // this keeps a forged size from asking for gigabytes.
        if (ArchiveEntryIsCompressed(archive, &entry) &&
            (stored < kLzHeaderSize || static_cast<uint64_t>(entry.DataSize) > stored * kLzMaxExpansion))
          return -1;
      }
    }
  }
  return 0;
}

}  // namespace

int ArchiveIsLeadByte(uint8_t byte, int charSet) { return IsLeadByte(byte, charSet); }

// Maps the header's code page to the char-set number used by lead-byte tests; any other page gives
// 0, including the 0 that heads older than kArchiveVersionCodePage carry.
int ArchiveCharSetFromCodePage(uint32_t codePage) {
  switch (codePage) {
    case 932: return 1;
    case 949: return 2;
    case 950: return 3;
    case 936: return 4;
    default: return 0;
  }
}

// Later versions add a code page to the head and a compressed size to each entry, which enlarges
// each record.
uint32_t ArchiveHeadSize(int version) {
  return version >= kArchiveVersionCodePage ? kArchiveHeadSizeCodePage : kArchiveHeadSize;
}

uint32_t ArchiveEntrySize(int version) {
  return version >= kArchiveVersionPressSize ? kArchiveEntrySizePress : kArchiveEntrySize;
}

// Checks the two magic bytes and a version no newer than kArchiveMaxVersion, and requires enough
// bytes for that version's head. Fields are then decoded at fixed offsets. Offsets are not checked
// against each other here; ArchiveCheckTables does that.
int ArchiveParseHead(const uint8_t* bytes, size_t size, ARCHIVEHEAD* head) {
  if (size < kArchiveHeadStart) return -1;
  if (bytes[0] != kArchiveMagic0 || bytes[1] != kArchiveMagic1) return -1;
  uint16_t version = ReadU16(bytes + 2);
  if (version > kArchiveMaxVersion) return -1;
  if (size < ArchiveHeadSize(version)) return -1;
  std::memset(head, 0, sizeof(*head));
  head->Magic = ReadU16(bytes);
  head->Version = version;
  head->TableSize = ReadU32(bytes + 4);
  head->DataStart = ReadU32(bytes + 8);
  head->TableOffset = ReadU32(bytes + 12);
  head->FileTableOffset = ReadU32(bytes + 16);
  head->DirectoryTableOffset = ReadU32(bytes + 20);
  head->CodePage = version >= kArchiveVersionCodePage ? ReadU32(bytes + 24) : 0;
  return 0;
}

// From kArchiveVersionMemberKey on this position is 0; older versions use the table's offset in
// the file.
uint64_t ArchiveTableKeyPosition(const ARCHIVE* archive) {
  return archive->Head.Version >= kArchiveVersionMemberKey ? 0 : archive->Head.TableOffset;
}

// From that version a member's position is its unpacked size plus offset; older versions use the
// member's absolute file position plus offset.
uint64_t ArchiveMemberKeyPosition(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, uint64_t offset) {
  if (archive->Head.Version >= kArchiveVersionMemberKey) return static_cast<uint64_t>(entry->DataSize) + offset;
  return static_cast<uint64_t>(archive->Head.DataStart) + entry->DataAddress + offset;
}

// Entry addresses are byte offsets from the file table start, and the whole record must end before
// the directory table. Entries without a compressed-size field read as not compressed.
int ArchiveReadEntry(const ARCHIVE* archive, uint32_t entryAddress, ARCHIVEFILEHEAD* entry) {
  const ARCHIVEHEAD& head = archive->Head;
  uint32_t size = ArchiveEntrySize(head.Version);
  uint64_t start = static_cast<uint64_t>(head.FileTableOffset) + entryAddress;
  if (start + size > head.DirectoryTableOffset) return -1;
  const uint8_t* p = archive->Table + start;
  entry->NameAddress = ReadU32(p);
  entry->Attributes = ReadU32(p + 4);
  entry->CreateTime = ReadU64(p + 8);
  entry->LastAccessTime = ReadU64(p + 16);
  entry->LastWriteTime = ReadU64(p + 24);
  entry->DataAddress = ReadU32(p + 32);
  entry->DataSize = ReadU32(p + 36);
  entry->PressDataSize = head.Version >= kArchiveVersionPressSize ? ReadU32(p + 40) : kArchiveNotCompressed;
  return 0;
}

// Directory addresses are byte offsets from the directory table, and the record must end within
// the table block.
int ArchiveReadDirectory(const ARCHIVE* archive, uint32_t directoryAddress, ARCHIVEDIRECTORY* directory) {
  const ARCHIVEHEAD& head = archive->Head;
  uint64_t start = static_cast<uint64_t>(head.DirectoryTableOffset) + directoryAddress;
  if (start + kArchiveDirectorySize > head.TableSize) return -1;
  const uint8_t* p = archive->Table + start;
  directory->DirectoryAddress = ReadU32(p);
  directory->ParentDirectoryAddress = ReadU32(p + 4);
  directory->FileHeadNum = ReadU32(p + 8);
  directory->FileHeadAddress = ReadU32(p + 12);
  return 0;
}

// Returns the record's second name, the stored one used in results, or null when the record fails
// NameRecord's checks.
const char* ArchiveEntryName(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry) {
  const uint8_t* record = NameRecord(archive, entry->NameAddress);
  if (record == nullptr) return nullptr;
  return reinterpret_cast<const char*>(record + kNameRecordHead + static_cast<size_t>(ReadU16(record)) * 4);
}

int ArchiveEntryIsCompressed(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry) {
  return archive->Head.Version >= kArchiveVersionPressSize && entry->PressDataSize != kArchiveNotCompressed ? 1
                                                                                                           : 0;
}

// Bytes the member occupies in the archive: the compressed size when compressed, the plain size
// otherwise.
uint32_t ArchiveEntryStoredSize(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry) {
  return ArchiveEntryIsCompressed(archive, entry) ? entry->PressDataSize : entry->DataSize;
}

// Checks the table block in order: table offsets in order, data start inside the file, at least
// one directory record, then the full tree walk. The visited flags and the stack each take one
// slot per directory record and are released whatever the result. Failure to get either gives -1.
int ArchiveCheckTables(const ARCHIVE* archive) {
  const ARCHIVEHEAD& head = archive->Head;
  if (archive->Table == nullptr) return -1;
  if (head.FileTableOffset > head.DirectoryTableOffset || head.DirectoryTableOffset > head.TableSize) return -1;
  if (head.DataStart > archive->FileSize) return -1;
  uint64_t directoryCount = (head.TableSize - head.DirectoryTableOffset) / kArchiveDirectorySize;
  if (directoryCount == 0) return -1;
  uint8_t* visited = static_cast<uint8_t*>(MemCalloc(directoryCount));
  uint32_t* stack = static_cast<uint32_t*>(MemCalloc(directoryCount * sizeof(uint32_t)));
  int result = visited != nullptr && stack != nullptr ? CheckTree(archive, directoryCount, visited, stack) : -1;
  MemFree(visited);
  MemFree(stack);
  return result;
}

// Visits every file entry reachable from the root, taking directories from a stack; directories
// themselves are not passed to visit. No visited set is kept, so pushes beyond directoryCount
// slots are dropped. An unreadable directory is skipped, and an unreadable entry ends that
// directory's loop.
void ArchiveForEachFile(const ARCHIVE* archive, void (*visit)(const ARCHIVE*, const ARCHIVEFILEHEAD*, void*),
                        void* context) {
  uint64_t directoryCount = (archive->Head.TableSize - archive->Head.DirectoryTableOffset) / kArchiveDirectorySize;
  uint32_t* stack = static_cast<uint32_t*>(MemCalloc((directoryCount == 0 ? 1 : directoryCount) * sizeof(uint32_t)));
  if (stack == nullptr) return;
  uint64_t depth = 0;
  stack[depth++] = kArchiveRootDirectory;
  uint64_t entrySize = ArchiveEntrySize(archive->Head.Version);
  while (depth > 0) {
    ARCHIVEDIRECTORY directory;
    if (ArchiveReadDirectory(archive, stack[--depth], &directory) != 0) continue;
    for (uint32_t i = 0; i < directory.FileHeadNum; ++i) {
      ARCHIVEFILEHEAD entry;
      if (ArchiveReadEntry(archive, static_cast<uint32_t>(directory.FileHeadAddress + i * entrySize), &entry) != 0)
        break;
      if ((entry.Attributes & kFileAttributeDirectory) != 0) {
        if (depth < directoryCount) stack[depth++] = entry.DataAddress;
      } else {
        visit(archive, &entry, context);
      }
    }
  }
  MemFree(stack);
}

// Builds the search form of the first path element: single-byte letters upper-cased, double-byte
// characters copied as pairs, a byte sum as parity, and zero padding to whole 4-byte units with at
// least one zero byte. Example: "abc" becomes "ABC" plus one zero, Length 1, Parity 65+66+67 =
// 198. Returns the bytes consumed, or -1 past kArchiveNameMax.
int ArchiveMakeSearchName(const char* path, int charSet, ARCHIVESEARCHNAME* name) {
  size_t in = 0;
  size_t out = 0;
  unsigned parity = 0;
  while (path[in] != 0 && !IsSeparator(path[in])) {
    uint8_t c = static_cast<uint8_t>(path[in]);
    size_t take = ArchiveIsLeadByte(c, charSet) && path[in + 1] != 0 ? 2 : 1;
    if (out + take > kArchiveNameMax) return -1;
    for (size_t k = 0; k < take; ++k) {
      uint8_t b = static_cast<uint8_t>(path[in + k]);
      if (take == 1 && b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
      name->Name[out++] = b;
      parity += b;
    }
    in += take;
  }
  size_t units = (out + 4) / 4;
  std::memset(name->Name + out, 0, units * 4 - out);
  name->Length = static_cast<uint16_t>(units);
  name->Parity = static_cast<uint16_t>(parity);
  return static_cast<int>(in);
}

// Scans one directory's entries in order for a name of the wanted kind, so a file and a directory
// with the same name are told apart. Entries with a bad name record are skipped. An unreadable
// entry or an address past 32 bits ends the search with -1.
int ArchiveFindEntry(const ARCHIVE* archive, uint32_t directoryAddress, const ARCHIVESEARCHNAME* name,
                     int wantDirectory, uint32_t* entryAddress) {
  ARCHIVEDIRECTORY directory;
  if (ArchiveReadDirectory(archive, directoryAddress, &directory) != 0) return -1;
  uint32_t entrySize = ArchiveEntrySize(archive->Head.Version);
  for (uint32_t i = 0; i < directory.FileHeadNum; ++i) {
    uint64_t address = directory.FileHeadAddress + static_cast<uint64_t>(i) * entrySize;
    if (address > UINT32_MAX) return -1;
    ARCHIVEFILEHEAD entry;
    if (ArchiveReadEntry(archive, static_cast<uint32_t>(address), &entry) != 0) return -1;
    int isDirectory = (entry.Attributes & kFileAttributeDirectory) != 0 ? 1 : 0;
    if (isDirectory != (wantDirectory ? 1 : 0)) continue;
    const uint8_t* record = NameRecord(archive, entry.NameAddress);
    if (record == nullptr || !SearchNameEquals(record, name)) continue;
    *entryAddress = static_cast<uint32_t>(address);
    return 0;
  }
  return -1;
}

// Resolves a directory path from start. A lone separator is the root, a leading separator restarts
// at the root, and each element then steps through StepElement. An empty path leaves start
// unchanged, and the first failing element fails the whole walk.
int ArchiveWalkDirectory(const ARCHIVE* archive, uint32_t start, const char* path, uint32_t* result,
                         ARCHIVESEARCHNAME* failedName) {
  uint32_t directory = start;
  if (IsSeparator(path[0]) && path[1] == 0) {
    *result = kArchiveRootDirectory;
    return 0;
  }
  const char* p = path;
  if (IsSeparator(*p)) {
    directory = kArchiveRootDirectory;
    ++p;
  }
  // A trailing separator ends the walk.
  while (*p != 0) {
    size_t length = ElementLength(p, archive->CharSet);
    if (StepElement(archive, &directory, p, length, failedName) != 0) return -1;
    p += length;
    if (IsSeparator(*p)) ++p;
  }
  *result = directory;
  return 0;
}

int ArchiveChangeDir(ARCHIVE* archive, const char* path, ARCHIVESEARCHNAME* failedName) {
  uint32_t directory = 0;
  if (ArchiveWalkDirectory(archive, archive->CurrentDirectory, path, &directory, failedName) != 0) return -1;
  archive->CurrentDirectory = directory;
  return 0;
}

int ArchiveFindFile(const ARCHIVE* archive, const char* path, ARCHIVEFILEHEAD* entry) {
  uint32_t directory = archive->CurrentDirectory;
  // The part up to and including the last separator names the directory and the rest the file;
  // example: A\B.TXT splits at 2.
  size_t split = AfterLastSeparator(path, archive->CharSet, false);
  if (split > 0) {
    char directoryPart[kArchivePathMax * 4];
    if (split >= sizeof(directoryPart)) return -1;
    std::memcpy(directoryPart, path, split);
    directoryPart[split] = 0;
    if (ArchiveWalkDirectory(archive, directory, directoryPart, &directory, nullptr) != 0) return -1;
  }
  ARCHIVESEARCHNAME name;
  uint32_t entryAddress = 0;
  if (ArchiveMakeSearchName(path + split, archive->CharSet, &name) < 0) return -1;
  if (ArchiveFindEntry(archive, directory, &name, 0, &entryAddress) != 0) return -1;
  return ArchiveReadEntry(archive, entryAddress, entry);
}

int ArchiveFindFirst(const ARCHIVE* archive, const char* pattern, ARCHIVEFIND* find, ARCHIVEFINDRESULT* result) {
  uint32_t directory = archive->CurrentDirectory;
  size_t split = AfterLastSeparator(pattern, archive->CharSet, true);
  if (split > 0) {
    char directoryPart[kArchivePathMax * 4];
    if (split >= sizeof(directoryPart)) return -1;
    std::memcpy(directoryPart, pattern, split);
    directoryPart[split] = 0;
    if (ArchiveWalkDirectory(archive, directory, directoryPart, &directory, nullptr) != 0) return -1;
  }
  if (ArchiveMakeSearchName(pattern + split, archive->CharSet, &find->Pattern) < 0) return -1;
  find->Directory = directory;
  // Next starts at -2, so the first two steps offer the "." and ".." pseudo entries before real
  // entries from index 0.
  find->Next = -2;
  return ArchiveFindNext(archive, find, result);
}

// Advances find->Next before testing, so each call resumes after the last result. ".." is offered
// only below the root. A null result is written into scratch. Entries with a bad name record are
// skipped. An unreadable entry, or running past the last entry, ends the listing with -1.
int ArchiveFindNext(const ARCHIVE* archive, ARCHIVEFIND* find, ARCHIVEFINDRESULT* result) {
  ARCHIVEDIRECTORY directory;
  if (ArchiveReadDirectory(archive, find->Directory, &directory) != 0) return -1;
  uint32_t entrySize = ArchiveEntrySize(archive->Head.Version);
  ARCHIVEFINDRESULT scratch;
  if (result == nullptr) result = &scratch;
  while (find->Next < static_cast<int64_t>(directory.FileHeadNum)) {
    int64_t index = find->Next++;
    if (index == -2) {
      if (WildcardMatch(find->Pattern.Name, reinterpret_cast<const uint8_t*>("."), archive->CharSet)) {
        FillPseudoResult(".", result);
        return 0;
      }
      continue;
    }
    if (index == -1) {
      if (directory.ParentDirectoryAddress != kArchiveNoParent &&
          WildcardMatch(find->Pattern.Name, reinterpret_cast<const uint8_t*>(".."), archive->CharSet)) {
        FillPseudoResult("..", result);
        return 0;
      }
      continue;
    }
    uint64_t address = directory.FileHeadAddress + static_cast<uint64_t>(index) * entrySize;
    ARCHIVEFILEHEAD entry;
    if (address > UINT32_MAX || ArchiveReadEntry(archive, static_cast<uint32_t>(address), &entry) != 0) return -1;
    const uint8_t* record = NameRecord(archive, entry.NameAddress);
    if (record == nullptr) continue;
    if (!WildcardMatch(find->Pattern.Name, record + kNameRecordHead, archive->CharSet)) continue;
    FillResult(archive, &entry, result);
    return 0;
  }
  return -1;
}
