// Archive images held in memory by their caller: unscrambled in place while
// open and scrambled again when closed, so that the caller's bytes end as
// they began.
#include <cstdlib>
#include <cstring>

#include "runtime/file/archive_state.h"

namespace {

void XorMember(const ARCHIVE* archive, const ARCHIVEFILEHEAD* entry, void*) {
  uint8_t* data = archive->MemoryImage + archive->Head.DataStart + entry->DataAddress;
  ArchiveKeyXor(ArchiveEntryStoredSize(archive, entry), data, ArchiveMemberKeyPosition(archive, entry, 0),
                archive->Key);
}

// Tries the key from the key string, then the fallback key, on a copy of the
// first 8 bytes. Returns 0 with the matching key.
int MatchKey(const uint8_t* image, const char* keyString, uint8_t* key) {
  uint8_t start[kArchiveHeadStart];
  ArchiveKeyCreate(keyString, key);
  std::memcpy(start, image, sizeof(start));
  ArchiveKeyXor(sizeof(start), start, 0, key);
  if (start[0] == kArchiveMagic0 && start[1] == kArchiveMagic1) return 0;
  ArchiveKeyFallback(key);
  std::memcpy(start, image, sizeof(start));
  ArchiveKeyXor(sizeof(start), start, 0, key);
  if (start[0] == kArchiveMagic0 && start[1] == kArchiveMagic1) return 0;
  return -1;
}

}  // namespace

int ClearArchiveState(ARCHIVE* archive) {
  std::memset(archive, 0, sizeof(*archive));
  return 0;
}

int OpenArchiveFromMemory(ARCHIVE* archive, void* image, size_t size, const char* keyString) {
  if (archive == nullptr || image == nullptr || archive->InUse) return -1;
  uint8_t* bytes = static_cast<uint8_t*>(image);
  uint8_t key[kArchiveKeySize];
  if (size < kArchiveHeadSize || MatchKey(bytes, keyString, key) != 0) return -1;

  uint8_t head[kArchiveHeadSizeCodePage];
  size_t headSize = size < sizeof(head) ? size : sizeof(head);
  std::memcpy(head, bytes, headSize);
  ArchiveKeyXor(headSize, head, 0, key);
  ARCHIVE state;
  ClearArchiveState(&state);
  if (ArchiveParseHead(head, headSize, &state.Head) != 0) return -1;
  if (static_cast<uint64_t>(state.Head.TableOffset) + state.Head.TableSize > size) return -1;
  std::memcpy(state.Key, key, sizeof(key));
  state.CharSet = ArchiveCharSetFromCodePage(state.Head.CodePage);
  state.FileSize = size;
  state.MemoryImage = bytes;
  state.Table = bytes + state.Head.TableOffset;

  if (state.Head.Version < kArchiveVersionMemberKey) {
    // Before version 5 the whole image is one stream keyed by file offset.
    ArchiveKeyXor(size, bytes, 0, key);
    if (ArchiveCheckTables(&state) != 0) {
      ArchiveKeyXor(size, bytes, 0, key);
      return -1;
    }
  } else {
    // The tables are checked before any member is touched, so that a refused
    // image needs only its table block scrambled again.
    ArchiveKeyXor(state.Head.TableSize, state.Table, 0, key);
    if (ArchiveCheckTables(&state) != 0) {
      ArchiveKeyXor(state.Head.TableSize, state.Table, 0, key);
      return -1;
    }
    ArchiveForEachFile(&state, XorMember, nullptr);
  }
  state.MemoryOpenFlag = 1;
  state.UserMemoryImageFlag = 1;
  state.InUse = 1;
  *archive = state;
  return 0;
}

void* GetArchiveMemoryImage(ARCHIVE* archive) {
  ArchiveWaitOpen(archive);
  return archive->MemoryOpenFlag ? archive->MemoryImage : nullptr;
}

int GetArchiveMemberPos(ARCHIVE* archive, const char* path, uint64_t* offset, uint64_t* size) {
  ArchiveWaitOpen(archive);
  ARCHIVEFILEHEAD entry;
  if (!archive->InUse || ArchiveFindFile(archive, path, &entry) != 0) return -1;
  if (offset != nullptr) *offset = static_cast<uint64_t>(archive->Head.DataStart) + entry.DataAddress;
  if (size != nullptr) *size = entry.DataSize;
  return 0;
}

// Gives a caller's image back scrambled: versions before 5 whole, version 5
// its members and its table block.
void ArchiveRescrambleUserImage(ARCHIVE* archive) {
  if (archive->Head.Version < kArchiveVersionMemberKey) {
    ArchiveKeyXor(archive->FileSize, archive->MemoryImage, 0, archive->Key);
  } else {
    ArchiveForEachFile(archive, XorMember, nullptr);
    ArchiveKeyXor(archive->Head.TableSize, archive->Table, 0, archive->Key);
  }
}
