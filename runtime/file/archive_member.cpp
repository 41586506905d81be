// Archive members read as streams: compressed members are decoded whole when
// opened, stored members are read on demand and unscrambled from the
// position at which they were scrambled.
#include <cstdlib>
#include <cstring>

#include "runtime/file/archive_state.h"
#include "runtime/file/lz_decode.h"

namespace {

uint64_t MemberFileOffset(const ARCHIVEMEMBER* member, uint64_t offset) {
  return static_cast<uint64_t>(member->Archive->Head.DataStart) + member->Entry.DataAddress + offset;
}

// Decodes compressed bytes (already unscrambled) into a new buffer of the
// member's size. Returns 0, or -1 when the stream is malformed.
int DecodeMember(ARCHIVEMEMBER* member, const uint8_t* press, size_t pressSize) {
  size_t size = member->Entry.DataSize;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (buffer == nullptr) return -1;
  if (ArchiveDecompressChecked(press, pressSize, buffer, size) != static_cast<int64_t>(size)) {
    std::free(buffer);
    return -1;
  }
  member->DecodeBuffer = buffer;
  return 0;
}

}  // namespace

int ArchiveMemberOpen(ARCHIVEMEMBER* member, ARCHIVE* archive, const char* path, int async) {
  std::memset(member, 0, sizeof(*member));
  ArchiveWaitOpen(archive);
  if (!archive->InUse || ArchiveFindFile(archive, path, &member->Entry) != 0) return -1;
  member->Archive = archive;
  member->UseASyncReadFlag = async ? 1 : 0;
  if (archive->MemoryOpenFlag) {
    if (ArchiveEntryIsCompressed(archive, &member->Entry)) {
      const uint8_t* press = archive->MemoryImage + MemberFileOffset(member, 0);
      if (DecodeMember(member, press, member->Entry.PressDataSize) != 0) return -1;
    }
    return 0;
  }
  return -1;
}

int ArchiveMemberClose(ARCHIVEMEMBER* member) {
  std::free(member->DecodeBuffer);
  std::free(member->PressBuffer);
  std::memset(member, 0, sizeof(*member));
  return 0;
}

size_t ArchiveMemberRead(ARCHIVEMEMBER* member, void* buffer, size_t bytes) {
  if (member->EOFFlag) return 0;
  uint64_t size = member->Entry.DataSize;
  if (member->FilePoint >= size) {
    member->EOFFlag = 1;
    return 0;
  }
  uint64_t remaining = size - member->FilePoint;
  size_t n = bytes < remaining ? bytes : static_cast<size_t>(remaining);
  if (member->DecodeBuffer != nullptr) {
    std::memcpy(buffer, member->DecodeBuffer + member->FilePoint, n);
  } else if (member->Archive->MemoryOpenFlag) {
    std::memcpy(buffer, member->Archive->MemoryImage + MemberFileOffset(member, member->FilePoint), n);
  } else {
    return 0;
  }
  member->FilePoint += n;
  member->EOFFlag = 0;
  return n;
}

int ArchiveMemberSeek(ARCHIVEMEMBER* member, int64_t offset, int origin) {
  int64_t size = member->Entry.DataSize;
  int64_t target = 0;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(member->FilePoint) + offset; break;
    case 2: target = size + offset; break;
    default: target = 0; break;
  }
  if (target < 0) target = 0;
  if (target > size) target = size;
  member->FilePoint = static_cast<uint64_t>(target);
  member->EOFFlag = 0;
  return 0;
}

int64_t ArchiveMemberTell(ARCHIVEMEMBER* member) { return static_cast<int64_t>(member->FilePoint); }

int ArchiveMemberEof(ARCHIVEMEMBER* member) { return member->EOFFlag ? -1 : 0; }

int ArchiveMemberIdleCheck(ARCHIVEMEMBER*) { return 1; }
