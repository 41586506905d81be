// Archive members read as streams: compressed members are decoded whole when
// opened (or, with asynchronous reading, once their bytes have arrived);
// stored members are read on demand and unscrambled from the position at
// which they were scrambled.
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/file/archive_state.h"
#include "runtime/file/lz_decode.h"
#include "runtime/file/plain_file.h"

namespace {

// FilePosition starts at this value so that the first stored read of a member always seeks,
// because no real archive offset equals it.
constexpr uint64_t kUnknownPosition = UINT64_MAX;

// The member's byte in the archive file is the header's data start, plus the entry's data address,
// plus the offset inside the member: with DataStart 0x100, DataAddress 0x40 and offset 8 it is
// 0x148. The same value indexes the memory image of a memory-open archive.
uint64_t MemberFileOffset(const ARCHIVEMEMBER* member, uint64_t offset) {
  return static_cast<uint64_t>(member->Archive->Head.DataStart) + member->Entry.DataAddress + offset;
}

STREAMHANDLE MemberFile(const ARCHIVEMEMBER* member) { return reinterpret_cast<STREAMHANDLE>(member->File); }

// Decodes compressed bytes (already unscrambled) into a new buffer of the
// member's size. Returns 0, or -1 when the stream is malformed.
int DecodeMember(ARCHIVEMEMBER* member, const uint8_t* press, size_t pressSize) {
  // A zero-size member still gets a one-byte buffer, so DecodeBuffer is non-null and reads take
  // the decoded path. Only output of exactly DataSize bytes is accepted.
  size_t size = member->Entry.DataSize;
  uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(size == 0 ? 1 : size));
  if (buffer == nullptr) return -1;
  if (ArchiveDecompressChecked(press, pressSize, buffer, size) != static_cast<int64_t>(size)) {
    MemFree(buffer);
    return -1;
  }
  member->DecodeBuffer = buffer;
  return 0;
}

// Unscrambles the compressed bytes in place from the member's key position at offset 0, then
// decodes them. PressBuffer is freed and nulled whether or not decoding succeeds.
int DecodePressBuffer(ARCHIVEMEMBER* member) {
  uint32_t pressSize = member->Entry.PressDataSize;
  ArchiveKeyXor(pressSize, member->PressBuffer, ArchiveMemberKeyPosition(member->Archive, &member->Entry, 0),
                member->Archive->Key);
  int result = DecodeMember(member, member->PressBuffer, pressSize);
  MemFree(member->PressBuffer);
  member->PressBuffer = nullptr;
  return result;
}

// Finishes a pending asynchronous operation once the member's file is idle.
// With wait 0 returns -1 when it is still busy; otherwise waits.
int FinishPending(ARCHIVEMEMBER* member, int wait) {
  // Every other member operation calls this first, and a member has only one pending slot. So an
  // earlier asynchronous read is always finished before a new one is recorded.
  if (member->ASyncReadState == kArchiveNoPending) return 0;
  while (PlainFileIdleCheck(MemberFile(member)) == 0) {
    if (!wait) return -1;
    Sleep(1);
  }
  // A failed deferred decode sets BrokenFlag, and every later read then returns 0. A pending
  // stored read is unscrambled in the caller's buffer, from the member offset recorded when it was
  // queued.
  if (member->ASyncReadState == kArchivePressPending) {
    if (DecodePressBuffer(member) != 0) member->BrokenFlag = 1;
  } else {
    ArchiveKeyXor(member->ASyncReadSize, member->ASyncReadBuffer,
                  ArchiveMemberKeyPosition(member->Archive, &member->Entry, member->ASyncReadFileAddress),
                  member->Archive->Key);
  }
  // Cleared, so that later calls return 0 at once.
  member->ASyncReadState = kArchiveNoPending;
  return 0;
}

}  // namespace

int ArchiveMemberOpen(ARCHIVEMEMBER* member, ARCHIVE* archive, const char* path, int async) {
  // Zeroing comes first, so ArchiveMemberClose can always run on a half-opened member.
  std::memset(member, 0, sizeof(*member));
  ArchiveWaitOpen(archive);
  if (!archive->InUse || ArchiveFindFile(archive, path, &member->Entry) != 0) return -1;
  member->Archive = archive;
  member->FilePosition = kUnknownPosition;
  bool compressed = ArchiveEntryIsCompressed(archive, &member->Entry) != 0;
  // Memory-open images are already unscrambled, so stored members are copied straight from the
  // image. Compressed ones are decoded here and need no file handle.
  if (archive->MemoryOpenFlag) {
    if (compressed) {
      const uint8_t* press = archive->MemoryImage + MemberFileOffset(member, 0);
      if (DecodeMember(member, press, member->Entry.PressDataSize) != 0) return -1;
    }
    return 0;
  }

  member->UseASyncReadFlag = async ? 1 : 0;
  // Each member opens its own handle on the archive file, so members never share a file position.
  member->File = reinterpret_cast<PLAINFILE*>(PlainFileOpen(archive->Path, 0, 1, member->UseASyncReadFlag));
  if (member->File == nullptr) return -1;
  if (compressed) {
    uint32_t pressSize = member->Entry.PressDataSize;
    member->PressBuffer = static_cast<uint8_t*>(MemAlloc(pressSize));
    int result = -1;
    if (member->PressBuffer != nullptr && PlainFileSeek(MemberFile(member), MemberFileOffset(member, 0), 0) == 0 &&
        PlainFileRead(member->PressBuffer, pressSize, 1, MemberFile(member)) == 1) {
      // The compressed bytes are still in flight, so unscrambling and decoding wait for
      // FinishPending.
      if (member->UseASyncReadFlag) {
        member->ASyncReadState = kArchivePressPending;
        return 0;
      }
      result = DecodePressBuffer(member);
    }
    if (result != 0) {
      // Close frees the press buffer and the member's handle.
      ArchiveMemberClose(member);
      return -1;
    }
  }
  return 0;
}

int ArchiveMemberClose(ARCHIVEMEMBER* member) {
  FinishPending(member, 1);
  MemFree(member->DecodeBuffer);
  MemFree(member->PressBuffer);
  if (member->File != nullptr) PlainFileClose(MemberFile(member));
  std::memset(member, 0, sizeof(*member));
  return 0;
}

size_t ArchiveMemberRead(ARCHIVEMEMBER* member, void* buffer, size_t bytes) {
  FinishPending(member, 1);
  if (member->EOFFlag || member->BrokenFlag) return 0;
  uint64_t size = member->Entry.DataSize;
  // EOFFlag is set only by a read that starts at or past the end, not by one that merely reaches
  // it.
  if (member->FilePoint >= size) {
    member->EOFFlag = 1;
    return 0;
  }
  uint64_t remaining = size - member->FilePoint;
  // With size 100, FilePoint 90 and 32 bytes asked for, n is 10.
  size_t n = bytes < remaining ? bytes : static_cast<size_t>(remaining);
  if (member->DecodeBuffer != nullptr) {
    std::memcpy(buffer, member->DecodeBuffer + member->FilePoint, n);
  } else if (member->Archive->MemoryOpenFlag) {
    std::memcpy(buffer, member->Archive->MemoryImage + MemberFileOffset(member, member->FilePoint), n);
  } else {
    uint64_t offset = MemberFileOffset(member, member->FilePoint);
    // After a sequential read the handle already stands at the next offset, so the seek is
    // skipped.
    if (member->FilePosition != offset) {
      if (PlainFileSeek(MemberFile(member), static_cast<int64_t>(offset), kSeekSet) != 0) return 0;
    }
    size_t got = PlainFileRead(buffer, 1, n, MemberFile(member));
    // An asynchronous read's bytes have not arrived yet. The buffer, count and member offset are
    // kept so that FinishPending can unscramble them later.
    if (member->UseASyncReadFlag) {
      member->ASyncReadState = kArchiveReadPending;
      member->ASyncReadBuffer = static_cast<uint8_t*>(buffer);
      member->ASyncReadSize = got;
      member->ASyncReadFileAddress = member->FilePoint;
    } else {
      ArchiveKeyXor(got, buffer, ArchiveMemberKeyPosition(member->Archive, &member->Entry, member->FilePoint),
                    member->Archive->Key);
    }
    member->FilePosition = offset + got;
    // Position and count follow the bytes PlainFileRead reported, not the bytes asked for.
    n = got;
  }
  member->FilePoint += n;
  member->EOFFlag = 0;
  return n;
}

// The target is clamped to 0..DataSize, and an unknown origin gives 0. With size 100, kSeekEnd and
// -10 the target is 90; with kSeekCur at 95 and +20 it is clamped to 100. The file handle is not
// moved here: the next read seeks, because FilePosition no longer matches.
int ArchiveMemberSeek(ARCHIVEMEMBER* member, int64_t offset, int origin) {
  FinishPending(member, 1);
  int64_t size = member->Entry.DataSize;
  int64_t target = 0;
  switch (origin) {
    case kSeekSet: target = offset; break;
    case kSeekCur: target = static_cast<int64_t>(member->FilePoint) + offset; break;
    case kSeekEnd: target = size + offset; break;
    default: target = 0; break;
  }
  if (target < 0) target = 0;
  if (target > size) target = size;
  member->FilePoint = static_cast<uint64_t>(target);
  member->EOFFlag = 0;
  return 0;
}

int64_t ArchiveMemberTell(ARCHIVEMEMBER* member) {
  FinishPending(member, 1);
  return static_cast<int64_t>(member->FilePoint);
}

int ArchiveMemberEof(ARCHIVEMEMBER* member) {
  FinishPending(member, 1);
  return member->EOFFlag ? -1 : 0;
}

// Does not block. It returns 1 when nothing is pending or the pending work could be finished now,
// and 0 while the file is still busy.
int ArchiveMemberIdleCheck(ARCHIVEMEMBER* member) { return FinishPending(member, 0) == 0 ? 1 : 0; }
