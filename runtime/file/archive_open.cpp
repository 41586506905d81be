// Opening archive files, in table mode (header and table block read and
// unscrambled, members read on demand through a second handle) or with the
// whole file in memory, and closing archive states of every kind.
#include <cstdlib>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/string_functions.h"
#include "runtime/file/archive_state.h"
#include "runtime/file/plain_file.h"

namespace {

// For versions with member keys, each member's stored bytes are unscrambled in place, starting
// from that member's key position at offset 0.
void XorMemberInImage(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, void*) {
  uint8_t* data = archive->MemoryImage + archive->Head.DataStart + entry->DataAddress;
  ArchiveKeyXor(ArchiveEntryStoredSize(archive, entry), data, ArchiveMemberKeyPosition(archive, entry, 0),
                archive->Key);
}

// Reads the first 8 bytes and finds the key that unscrambles the magic:
// the one made from the key string, else the fallback key.
int MatchFileKey(PLAINFILE* file, const char* keyString, uint8_t* key, uint8_t* start) {
  STREAMHANDLE handle = reinterpret_cast<STREAMHANDLE>(file);
  // Each attempt reads the first bytes again from offset 0, because the previous attempt XORed the
  // buffer. On success the matching key stays in key.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 0) {
      ArchiveKeyCreate(keyString, key);
    } else {
      ArchiveKeyFallback(key);
    }
    if (ArchiveReadScrambled(handle, 0, start, kArchiveHeadStart, key) != 0) return -1;
    if (start[0] == kArchiveMagic0 && start[1] == kArchiveMagic1) return 0;
  }
  return -1;
}

// Reads and checks the header; leaves the head, key, character set and file
// size in the state.
int ReadHead(ARCHIVE* archive, PLAINFILE* file, const char* keyString) {
  uint8_t head[kArchiveHeadSizeCodePage];
  if (MatchFileKey(file, keyString, archive->Key, head) != 0) return -1;
  // The version is stored little-endian in bytes 2 and 3: bytes 05 00 give 5. It is checked
  // against kArchiveMaxVersion before ArchiveHeadSize uses it.
  uint16_t version = static_cast<uint16_t>(head[2] | head[3] << 8);
  if (version > kArchiveMaxVersion) return -1;
  uint32_t rest = ArchiveHeadSize(version) - kArchiveHeadStart;
  // The rest of the header is unscrambled with the key position equal to its file offset,
  // continuing the stream that began at byte 0.
  if (ArchiveReadScrambled(reinterpret_cast<STREAMHANDLE>(file), kArchiveHeadStart, head + kArchiveHeadStart, rest,
                           archive->Key) != 0)
    return -1;
  if (ArchiveParseHead(head, ArchiveHeadSize(version), &archive->Head) != 0) return -1;
  archive->CharSet = ArchiveCharSetFromCodePage(archive->Head.CodePage);
  archive->FileSize = file->Size;
  // The sum is done in 64 bits, so a large offset plus a large size cannot wrap past the check.
  if (static_cast<uint64_t>(archive->Head.TableOffset) + archive->Head.TableSize > archive->FileSize) return -1;
  return 0;
}

}  // namespace

int ArchiveReadRaw(STREAMHANDLE file, uint64_t position, void* buffer, size_t count) {
  // The seek comes before the zero-count return, so the position is set even for an empty read.
  if (PlainFileSeek(file, static_cast<int64_t>(position), kSeekSet) != 0) return -1;
  if (count == 0) return 0;
  if (PlainFileRead(buffer, count, 1, file) != 1) return -1;
  while (PlainFileIdleCheck(file) == 0) Sleep(1);
  return 0;
}

int ArchiveReadScrambled(STREAMHANDLE file, int64_t position, void* buffer, size_t count, const uint8_t* key) {
  // The key stream depends on the file offset. A negative position therefore takes the current
  // position, so unscrambling starts where the bytes came from.
  if (position >= 0) {
    if (PlainFileSeek(file, position, kSeekSet) != 0) return -1;
  } else {
    position = PlainFileTell(file);
  }
  if (count == 0) return 0;
  if (PlainFileRead(buffer, count, 1, file) != 1) return -1;
  while (PlainFileIdleCheck(file) == 0) Sleep(1);
  ArchiveKeyXor(count, buffer, static_cast<uint64_t>(position), key);
  return 0;
}

int OpenArchiveFile(ARCHIVE* archive, const char* path, const char* keyString) {
  if (archive->InUse || std::strlen(path) >= sizeof(archive->Path)) return -1;
  // The state is built in a local copy and copied to *archive only on success, so a failed open
  // leaves the caller's state untouched.
  ARCHIVE state;
  ClearArchiveState(&state);
  PLAINFILE* file = reinterpret_cast<PLAINFILE*>(PlainFileOpen(path, 0, 1, 0));
  if (file == nullptr) return -1;
  STREAMHANDLE handle = reinterpret_cast<STREAMHANDLE>(file);
  if (ReadHead(&state, file, keyString) != 0) {
    PlainFileClose(handle);
    return -1;
  }
  // An empty table still gets one byte, so a null result can only mean allocation failed.
  state.Table = static_cast<uint8_t*>(MemAlloc(state.Head.TableSize == 0 ? 1 : state.Head.TableSize));
  if (state.Table == nullptr ||
      ArchiveReadRaw(handle, state.Head.TableOffset, state.Table, state.Head.TableSize) != 0) {
    MemFree(state.Table);
    PlainFileClose(handle);
    return -1;
  }
  // The table block is read raw and unscrambled from its own key position, not from its file
  // offset.
  ArchiveKeyXor(state.Head.TableSize, state.Table, ArchiveTableKeyPosition(&state), state.Key);
  if (ArchiveCheckTables(&state) != 0) {
    MemFree(state.Table);
    PlainFileClose(handle);
    return -1;
  }
  // In table mode the state keeps this handle open until CloseArchiveState.
  state.File = file;
  StrCopyS(state.Path, sizeof(state.Path), path);
  state.InUse = 1;
  *archive = state;
  return 0;
}

int OpenArchiveInMemory(ARCHIVE* archive, const char* path, const char* keyString, int) {
  if (archive->InUse || std::strlen(path) >= sizeof(archive->Path)) return -1;
  ARCHIVE state;
  ClearArchiveState(&state);
  // The handle is closed on every path below; the whole file lives in memory afterwards.
  PLAINFILE* file = reinterpret_cast<PLAINFILE*>(PlainFileOpen(path, 0, 1, 0));
  if (file == nullptr) return -1;
  STREAMHANDLE handle = reinterpret_cast<STREAMHANDLE>(file);
  int result = -1;
  if (ReadHead(&state, file, keyString) == 0) {
    state.MemoryImage = static_cast<uint8_t*>(MemAlloc(state.FileSize == 0 ? 1 : state.FileSize));
    if (state.MemoryImage != nullptr && PlainFileSeek(handle, 0, kSeekSet) == 0 &&
        PlainFileRead(state.MemoryImage, 1, state.FileSize, handle) == state.FileSize) {
      state.Table = state.MemoryImage + state.Head.TableOffset;
      // Before kArchiveVersionMemberKey the image is one stream keyed by file offset. From that
      // version on, the table block is keyed from 0 and members are unscrambled only after the
      // tables pass their check.
      if (state.Head.Version < kArchiveVersionMemberKey) {
        ArchiveKeyXor(state.FileSize, state.MemoryImage, 0, state.Key);
        result = ArchiveCheckTables(&state);
      } else {
        ArchiveKeyXor(state.Head.TableSize, state.Table, 0, state.Key);
        result = ArchiveCheckTables(&state);
        if (result == 0) ArchiveForEachFile(&state, XorMemberInImage, nullptr);
      }
    }
  }
  PlainFileClose(handle);
  if (result != 0) {
    MemFree(state.MemoryImage);
    return -1;
  }
  StrCopyS(state.Path, sizeof(state.Path), path);
  state.MemoryOpenFlag = 1;
  state.InUse = 1;
  *archive = state;
  return 0;
}

// Opens here finish synchronously, so there is nothing to wait for.
void ArchiveWaitOpen(ARCHIVE*) {}

int CloseArchiveState(ARCHIVE* archive) {
  if (archive->InUse) {
    // A caller's image is scrambled again, not freed. An owned image is freed, and the table
    // inside it goes with it. In table mode only the allocated table is freed.
    if (archive->MemoryOpenFlag && archive->UserMemoryImageFlag) {
      ArchiveRescrambleUserImage(archive);
    } else if (archive->MemoryOpenFlag) {
      MemFree(archive->MemoryImage);
    } else {
      MemFree(archive->Table);
    }
    if (archive->File != nullptr) PlainFileClose(reinterpret_cast<STREAMHANDLE>(archive->File));
  }
  // The state is always zeroed, so closing a state that is not in use just clears it.
  ClearArchiveState(archive);
  return 0;
}
