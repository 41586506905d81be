// The archive-or-plain layer: the settings (extension and key string), the
// table of open archives with their reference counts, the table of open
// files, and the twelve file functions over both.
//
// Open and close take the layer lock; reads, seeks and lookups of an open
// file do not (an open archive's tables never change while it is open, and
// lookups never move its current directory).
#include "runtime/file/archive_layer.h"

#include <cstring>

#include "runtime/core/char_set.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"
#include "runtime/file/path_convert.h"
#include "runtime/file/plain_file.h"

namespace {

// One slot of the open-archive table, heap-allocated so that a pointer to Archive stays valid
// while the slot holds a reference.
struct ARCHIVEHANDLE {
  // References held by open member files, listings and lookups. ReleaseArchive only lowers it; a
  // slot at zero stays open until CloseUnusedArchives runs or the table fills.
  int RefCount;
  ARCHIVE Archive;
  // The archive path as passed to OpenArchive, compared byte for byte to reuse the slot.
  char Path[kFilePathMax];
};

constexpr int kFileKindPlain = 0;
constexpr int kFileKindMember = 1;

// One open file. Kind selects whether Plain is used, or ArchiveIndex with Member; a member file
// holds one reference on its archive until it is closed.
struct ARCHIVEFILE {
  int Kind;
  STREAMHANDLE Plain;
  int ArchiveIndex;
  ARCHIVEMEMBER Member;
};

constexpr int kFindKindPlain = 0;
constexpr int kFindKindArchive = 1;

// One directory listing; an archive listing holds a reference on ArchiveIndex until
// ArchiveLayerFindClose.
struct ARCHIVELAYERFIND {
  int Kind;
  int ArchiveIndex;
  FINDHANDLE Plain;
  ARCHIVEFIND Find;
};

// Zero-initialized as a global, so Started is 0 and every slot is null before InitArchiveLayer.
struct LAYERSTATE {
  int Started;
  CRITICAL_SECTION Lock;
  ARCHIVEHANDLE* Archives[kMaxArchives];
  int ArchiveCount;
  ARCHIVEFILE* Files[kMaxArchiveFiles];
  int FileCount;
  // The archive found last, tried first for the next path.
  int LastIndex;
  // Length of the upper-cased path part in front of the archive's extension, e.g. 7 for C:\DATA. A
  // path hits the cache when it starts with these bytes followed by a separator.
  size_t LastPrefixLength;
  char LastArchiveName[kFilePathMax];
};

LAYERSTATE gLayer;
// An empty string selects kDefaultArchiveExtension.
char gArchiveExtension[kArchiveExtensionMax];
// One byte over the longest key string kept, so a cut copy stays terminated.
char gArchiveKeyString[kArchiveKeyStringMax + 1];
int gArchiveKeySet = 0;

// Holds the layer lock for a scope. OpenArchive and ReleaseArchive lock again while callers such
// as FindArchiveForPath already hold it, so the lock must let one thread enter it more than once.
class LayerLock {
 public:
  LayerLock() { EnterCriticalSectionWrap(&gLayer.Lock); }
  ~LayerLock() { LeaveCriticalSectionWrap(&gLayer.Lock); }
  LayerLock(const LayerLock&) = delete;
  LayerLock& operator=(const LayerLock&) = delete;
};

// Starts the layer on first use, so the functions that call this work without an explicit
// InitArchiveLayer.
void StartLayer() {
  if (!gLayer.Started) InitArchiveLayer();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Lead bytes of the character set in force.
bool IsLead(char c) { return IsLeadByte(static_cast<unsigned char>(c), GetCharSet()) != 0; }

const char* ArchiveExtension() { return gArchiveExtension[0] != '\0' ? gArchiveExtension : kDefaultArchiveExtension; }

// Null when SetArchiveKey was never called or was last given null.
const char* ArchiveKeyString() { return gArchiveKeySet ? gArchiveKeyString : nullptr; }

// Handles are the file slot index ORed with kArchiveFileValueBits. A value without those bits, an
// index past the table or an empty slot yields null.
ARCHIVEFILE* FileOf(STREAMHANDLE value) {
  if ((value & kArchiveFileValueBits) != kArchiveFileValueBits) return nullptr;
  STREAMHANDLE index = value & ~kArchiveFileValueBits;
  if (index >= static_cast<STREAMHANDLE>(kMaxArchiveFiles)) return nullptr;
  return gLayer.Files[index];
}

// The name is cut to fit info->Name and always terminated.
void FillFileInfo(const ARCHIVEFINDRESULT* result, FILEINFO* info) {
  if (info == nullptr) return;
  std::memset(info, 0, sizeof(*info));
  std::memcpy(info->Name, result->Name, sizeof(info->Name));
  info->Name[sizeof(info->Name) - 1] = '\0';
  info->DirFlag = result->Directory;
  info->Size = result->Size;
  // The pseudo-entries "." and ".." carry no times.
  if (result->CreateTime != 0 || result->LastWriteTime != 0) {
    // FILETIME takes the 64-bit time as its low 32-bit half, then its high half.
    FILETIME create = {static_cast<DWORD>(result->CreateTime), static_cast<DWORD>(result->CreateTime >> 32)};
    FILETIME write = {static_cast<DWORD>(result->LastWriteTime), static_cast<DWORD>(result->LastWriteTime >> 32)};
    FileTimeToDateData(&create, &info->CreationTime);
    FileTimeToDateData(&write, &info->LastWriteTime);
  }
}

// The caller holds the lock. The lookup cache is cleared when it points at this slot, so
// FindArchiveForPath never reopens through a freed slot.
void CloseArchiveSlot(int index) {
  CloseArchiveState(&gLayer.Archives[index]->Archive);
  MemFree(gLayer.Archives[index]);
  gLayer.Archives[index] = nullptr;
  --gLayer.ArchiveCount;
  if (gLayer.LastIndex == index) gLayer.LastIndex = -1;
}

}  // namespace

// A null, empty or too long extension (one leaving no room for its terminator) resets to the
// default; always returns 0.
int SetArchiveExtension(const char* extension) {
  size_t length = extension == nullptr ? 0 : std::strlen(extension);
  if (length == 0 || length >= static_cast<size_t>(kArchiveExtensionMax)) {
    gArchiveExtension[0] = '\0';
  } else {
    std::memcpy(gArchiveExtension, extension, length + 1);
  }
  return 0;
}

int SetArchiveKey(const char* keyString) {
  std::memset(gArchiveKeyString, 0, sizeof(gArchiveKeyString));
  gArchiveKeySet = keyString != nullptr ? 1 : 0;
  // Longer strings are cut to kArchiveKeyStringMax bytes, and the memset above terminates them.
  if (keyString != nullptr) std::strncpy(gArchiveKeyString, keyString, kArchiveKeyStringMax);
  return 0;
}

// Returns -1 when already started. Started is set before CloseUnusedArchives, which does nothing
// on a stopped layer.
int InitArchiveLayer() {
  if (gLayer.Started) return -1;
  InitCriticalSectionWrap(&gLayer.Lock);
  gLayer.LastIndex = -1;
  gLayer.Started = 1;
  CloseUnusedArchives();
  return 0;
}

int TermArchiveLayer() {
  if (!gLayer.Started) return -1;
  // Only archives with no references are closed; referenced ones stay in the table.
  CloseUnusedArchives();
  DeleteCriticalSectionWrap(&gLayer.Lock);
  gLayer.Started = 0;
  return 0;
}

void CloseUnusedArchives() {
  if (!gLayer.Started) return;
  LayerLock lock;
  // Stops once the count reaches zero, since no open slot can be left.
  for (int i = 0; i < kMaxArchives && gLayer.ArchiveCount > 0; ++i) {
    if (gLayer.Archives[i] != nullptr && gLayer.Archives[i]->RefCount == 0) CloseArchiveSlot(i);
  }
}

ARCHIVE* GetOpenArchive(int index) {
  if (index < 0 || index >= kMaxArchives || gLayer.Archives[index] == nullptr) return nullptr;
  return &gLayer.Archives[index]->Archive;
}

int GetOpenArchiveCount() { return gLayer.ArchiveCount; }

// Returns the slot index with one more reference, or -1. indexHint is tried first so a cached
// index skips the scan, and any slot with the same path is reused before a new open.
int OpenArchive(int indexHint, const char* path, int inMemory, int async) {
  StartLayer();
  LayerLock lock;
  if (indexHint >= 0 && indexHint < kMaxArchives && gLayer.Archives[indexHint] != nullptr &&
      std::strcmp(gLayer.Archives[indexHint]->Path, path) == 0) {
    ++gLayer.Archives[indexHint]->RefCount;
    return indexHint;
  }
  for (int i = 0; i < kMaxArchives; ++i) {
    if (gLayer.Archives[i] != nullptr && std::strcmp(gLayer.Archives[i]->Path, path) == 0) {
      ++gLayer.Archives[i]->RefCount;
      return i;
    }
  }
  // A path that does not fit the slot's Path could never be matched again.
  if (std::strlen(path) >= sizeof(gLayer.Archives[0]->Path)) return -1;
  // A full table first drops archives nobody references, then gives up.
  if (gLayer.ArchiveCount == kMaxArchives) CloseUnusedArchives();
  if (gLayer.ArchiveCount == kMaxArchives) return -1;
  // The lowest free slot; one exists because the count is below kMaxArchives.
  int index = 0;
  while (gLayer.Archives[index] != nullptr) ++index;
  ARCHIVEHANDLE* entry = static_cast<ARCHIVEHANDLE*>(MemCalloc(sizeof(ARCHIVEHANDLE)));
  if (entry == nullptr) return -1;
  // inMemory selects OpenArchiveInMemory, the only one of the two that takes async.
  int opened = inMemory ? OpenArchiveInMemory(&entry->Archive, path, ArchiveKeyString(), async)
                        : OpenArchiveFile(&entry->Archive, path, ArchiveKeyString());
  if (opened != 0) {
    MemFree(entry);
    return -1;
  }
  // The first reference belongs to the caller.
  entry->RefCount = 1;
  StrCopyS(entry->Path, sizeof(entry->Path), path);
  gLayer.Archives[index] = entry;
  ++gLayer.ArchiveCount;
  return index;
}

// Never closes anything; an archive left at zero stays cached for the next open of the same path.
void ReleaseArchive(int index) {
  LayerLock lock;
  if (index >= 0 && index < kMaxArchives && gLayer.Archives[index] != nullptr &&
      gLayer.Archives[index]->RefCount > 0) {
    --gLayer.Archives[index]->RefCount;
  }
}

// Finds the archive whose path plus "." and the extension is a leading part of the upper-cased
// full path, and opens it with one reference the caller must release. Example: for
// C:\DATA\IMG\A.BMP it tries C: with the extension, then C:\DATA; if that opens, prefixLength is 7
// and memberPath is IMG\A.BMP.
int FindArchiveForPath(const char* path, int* archiveIndex, char* archiveName, char* memberPath) {
  StartLayer();
  char full[kFilePathMax];
  if (UpperFullPath(path, full) != 0) return -1;
  LayerLock lock;
  const char* extension = ArchiveExtension();
  size_t prefixLength = 0;
  int index = -1;
  char candidate[kFilePathMax];

  // Cache hit: the path starts with the last prefix and a separator follows, so no prefix is tried
  // again. OpenArchive with the hint adds the reference.
  if (gLayer.LastIndex >= 0 && std::strncmp(full, gLayer.LastArchiveName, gLayer.LastPrefixLength) == 0 &&
      IsSeparator(full[gLayer.LastPrefixLength])) {
    index = OpenArchive(gLayer.LastIndex, gLayer.LastArchiveName, 0, 0);
    if (index < 0) return -1;
    prefixLength = gLayer.LastPrefixLength;
    StrCopyS(candidate, sizeof(candidate), gLayer.LastArchiveName);
  } else {
    // The prefixes from the shortest; a network path keeps its leading "\\".
    size_t i = IsSeparator(full[0]) && IsSeparator(full[1]) ? 2 : 0;
    // Each pass extends the prefix by one element, stepping over both bytes of a double-byte
    // character so a trailing byte equal to "\" is not taken for a separator.
    for (;;) {
      size_t start = i;
      while (full[i] != '\0' && !IsSeparator(full[i])) i += IsLead(full[i]) && full[i + 1] != '\0' ? 2 : 1;
      // An element with no separator after it (the file name itself), or an empty element from two
      // separators, ends the search with no archive.
      if (full[i] == '\0' || i == start) return -1;
      size_t extensionLength = std::strlen(extension);
      // Prefixes too long for candidate are skipped, not cut.
      if (i + 1 + extensionLength < sizeof(candidate)) {
        std::memcpy(candidate, full, i);
        candidate[i] = '.';
        std::memcpy(candidate + i + 1, extension, extensionLength + 1);
        index = OpenArchive(-1, candidate, 0, 0);
        if (index >= 0) {
          prefixLength = i;
          break;
        }
      }
      // Steps over the separator to the next element.
      ++i;
    }
    // Only a successful search reaches here, so the cache always names an archive that opened.
    gLayer.LastIndex = index;
    gLayer.LastPrefixLength = prefixLength;
    StrCopyS(gLayer.LastArchiveName, sizeof(gLayer.LastArchiveName), candidate);
  }
  *archiveIndex = index;
  if (archiveName != nullptr) StrCopyS(archiveName, kFilePathMax, candidate);
  // Skips the prefix and its separator.
  if (memberPath != nullptr) StrCopyS(memberPath, kFilePathMax, full + prefixLength + 1);
  return 0;
}

// Returns a handle with kArchiveFileValueBits set, or 0.
STREAMHANDLE ArchiveLayerOpen(const char* path, int cacheFlag, int, int useASyncReadFlag) {
  StartLayer();
  ARCHIVEFILE* file = static_cast<ARCHIVEFILE*>(MemCalloc(sizeof(ARCHIVEFILE)));
  if (file == nullptr) {
    ErrorLogAdd(SJIS("ファイルの情報を格納するメモリの確保に失敗しました\n"));
    return 0;
  }
  // The member is opened (a compressed one decoded whole) outside the
  // layer's lock, so that other files open and read meanwhile; the archive
  // stays open while this file holds it.
  int archiveIndex = -1;
  char member[kFilePathMax];
  if (FindArchiveForPath(path, &archiveIndex, nullptr, member) == 0) {
    // A path under an archive's prefix is never looked for as a plain file.
    file->Kind = kFileKindMember;
    file->ArchiveIndex = archiveIndex;
    ARCHIVE* archive = nullptr;
    {
      LayerLock lock;
      // The pointer is taken under the lock; the reference from FindArchiveForPath keeps the slot
      // from being closed while the member opens outside it.
      archive = &gLayer.Archives[archiveIndex]->Archive;
    }
    if (ArchiveMemberOpen(&file->Member, archive, member, useASyncReadFlag) != 0) {
      LayerLock lock;
      // Gives back the reference FindArchiveForPath took.
      ReleaseArchive(archiveIndex);
      MemFree(file);
      return 0;
    }
  } else {
    file->Kind = kFileKindPlain;
    file->Plain = PlainFileOpen(path, cacheFlag, 1, useASyncReadFlag);
    if (file->Plain == 0) {
      MemFree(file);
      return 0;
    }
  }
  LayerLock lock;
  // A full file table undoes the open, including the archive reference.
  if (gLayer.FileCount == kMaxArchiveFiles) {
    ErrorLogAdd(SJIS("同時に開けるファイルの数が限界を超えました\n"));
    if (file->Kind == kFileKindMember) {
      ArchiveMemberClose(&file->Member);
      ReleaseArchive(file->ArchiveIndex);
    } else {
      PlainFileClose(file->Plain);
    }
    MemFree(file);
    return 0;
  }
  int index = 0;
  while (gLayer.Files[index] != nullptr) ++index;
  gLayer.Files[index] = file;
  ++gLayer.FileCount;
  return static_cast<STREAMHANDLE>(index) | kArchiveFileValueBits;
}

int ArchiveLayerClose(STREAMHANDLE value) {
  if (!gLayer.Started) return -1;
  LayerLock lock;
  ARCHIVEFILE* file = FileOf(value);
  if (file == nullptr) return -1;
  if (file->Kind == kFileKindMember) {
    ArchiveMemberClose(&file->Member);
    ReleaseArchive(file->ArchiveIndex);
  } else {
    PlainFileClose(file->Plain);
  }
  // Frees the slot for the next ArchiveLayerOpen; FileOf then maps this handle to null until the
  // slot is reused.
  gLayer.Files[value & ~kArchiveFileValueBits] = nullptr;
  --gLayer.FileCount;
  MemFree(file);
  return 0;
}

int64_t ArchiveLayerTell(STREAMHANDLE value) {
  ARCHIVEFILE* file = FileOf(value);
  if (file == nullptr) return -1;
  return file->Kind == kFileKindMember ? ArchiveMemberTell(&file->Member) : PlainFileTell(file->Plain);
}

int ArchiveLayerSeek(STREAMHANDLE value, int64_t offset, int origin) {
  ARCHIVEFILE* file = FileOf(value);
  if (file == nullptr) return -1;
  return file->Kind == kFileKindMember ? ArchiveMemberSeek(&file->Member, offset, origin)
                                       : PlainFileSeek(file->Plain, offset, origin);
}

size_t ArchiveLayerRead(void* buffer, size_t size, size_t count, STREAMHANDLE value) {
  ARCHIVEFILE* file = FileOf(value);
  if (file == nullptr) return 0;
  if (file->Kind == kFileKindPlain) return PlainFileRead(buffer, size, count, file->Plain);
  size_t bytes = 0;
  // A zero element size, or a size * count that overflows, reads nothing.
  if (size == 0 || __builtin_mul_overflow(size, count, &bytes)) return 0;
  // Counts whole elements only: 10 bytes read with size 4 report 2.
  return ArchiveMemberRead(&file->Member, buffer, bytes) / size;
}

int ArchiveLayerEof(STREAMHANDLE value) {
  ARCHIVEFILE* file = FileOf(value);
  if (file == nullptr) return -1;
  return file->Kind == kFileKindMember ? ArchiveMemberEof(&file->Member) : PlainFileEof(file->Plain);
}

int ArchiveLayerIdleCheck(STREAMHANDLE value) {
  ARCHIVEFILE* file = FileOf(value);
  // An unknown handle reports 1.
  if (file == nullptr) return 1;
  return file->Kind == kFileKindMember ? ArchiveMemberIdleCheck(&file->Member) : PlainFileIdleCheck(file->Plain);
}

// Changes the process directory, not an archive's current directory, and always returns 0.
int ArchiveLayerSetDir(const char* path) {
  SetCurrentDirectoryA(path);
  return 0;
}

int ArchiveLayerGetDir(char* buffer) {
  DWORD length = GetCurrentDirectoryA(kArchivePathMax, buffer);
  // Zero is a failure. A result of kArchivePathMax or more is the size the directory would need,
  // so the buffer is left empty.
  if (length == 0 || length >= static_cast<DWORD>(kArchivePathMax)) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}

FINDHANDLE ArchiveLayerFindFirst(const char* pattern, FILEINFO* info) {
  ARCHIVELAYERFIND* find = static_cast<ARCHIVELAYERFIND*>(MemCalloc(sizeof(ARCHIVELAYERFIND)));
  if (find == nullptr) return kFindFailed;
  char member[kFilePathMax];
  int archiveIndex = -1;
  if (FindArchiveForPath(pattern, &archiveIndex, nullptr, member) == 0) {
    find->Kind = kFindKindArchive;
    find->ArchiveIndex = archiveIndex;
    ARCHIVEFINDRESULT result;
    // On failure the archive reference from FindArchiveForPath is released here, since no handle
    // is returned through which to close it.
    if (ArchiveFindFirst(GetOpenArchive(archiveIndex), member, &find->Find, &result) != 0) {
      ReleaseArchive(archiveIndex);
      MemFree(find);
      return kFindFailed;
    }
    FillFileInfo(&result, info);
  } else {
    find->Kind = kFindKindPlain;
    find->Plain = PlainFileFindFirst(pattern, info);
    if (find->Plain == kFindFailed) {
      MemFree(find);
      return kFindFailed;
    }
  }
  // The handle is the heap record itself; ArchiveLayerFindClose frees it.
  return reinterpret_cast<FINDHANDLE>(find);
}

int ArchiveLayerFindNext(FINDHANDLE handle, FILEINFO* info) {
  ARCHIVELAYERFIND* find = reinterpret_cast<ARCHIVELAYERFIND*>(handle);
  if (find == nullptr || handle == kFindFailed) return -1;
  if (find->Kind == kFindKindPlain) return PlainFileFindNext(find->Plain, info);
  ARCHIVEFINDRESULT result;
  // The reference held by the listing keeps this archive slot open between calls.
  if (ArchiveFindNext(GetOpenArchive(find->ArchiveIndex), &find->Find, &result) != 0) return -1;
  FillFileInfo(&result, info);
  return 0;
}

int ArchiveLayerFindClose(FINDHANDLE handle) {
  ARCHIVELAYERFIND* find = reinterpret_cast<ARCHIVELAYERFIND*>(handle);
  if (find == nullptr || handle == kFindFailed) return -1;
  int result = 0;
  if (find->Kind == kFindKindPlain) {
    result = PlainFileFindClose(find->Plain);
  } else {
    // An archive listing has nothing to close but its reference, and reports 0.
    ReleaseArchive(find->ArchiveIndex);
  }
  MemFree(find);
  return result;
}
