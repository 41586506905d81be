// Opening and closing archive states, and reading their members as streams.
// Used by the archive-or-plain layer and by callers that hold an archive
// image in memory (the built-in shader packs).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/file/archive_format.h"
#include "runtime/file/file_api.h"

// One open member of an archive.
struct ARCHIVEMEMBER {
  ARCHIVE* Archive;
  ARCHIVEFILEHEAD Entry;
  uint8_t* DecodeBuffer;  // the whole decoded member (compressed members)
  uint8_t* PressBuffer;   // compressed bytes waiting to be decoded
  int EOFFlag;
  uint64_t FilePoint;     // read position in the member
  PLAINFILE* File;        // the member's own handle on the archive file
  uint64_t FilePosition;  // where File stands, to skip needless seeks
  int UseASyncReadFlag;
  int ASyncReadState;  // kArchiveNoPending, kArchivePressPending, kArchiveReadPending
  uint64_t ASyncReadFileAddress;
  uint8_t* ASyncReadBuffer;
  size_t ASyncReadSize;
  int BrokenFlag;  // a compressed member whose bytes did not decode
};

constexpr int kArchiveNoPending = 0;
constexpr int kArchivePressPending = 1;
constexpr int kArchiveReadPending = 2;

int ClearArchiveState(ARCHIVE* archive);
// Opens an archive image held by the caller: unscrambles it in place and
// gives it back scrambled when closed. Returns 0, or -1 when the image is no
// archive, is malformed, or the state is in use.
int OpenArchiveFromMemory(ARCHIVE* archive, void* image, size_t size, const char* keyString);
// Opens an archive file in table mode (tables in memory, members read on
// demand) or with the whole file in memory.
int OpenArchiveFile(ARCHIVE* archive, const char* path, const char* keyString);
int OpenArchiveInMemory(ARCHIVE* archive, const char* path, const char* keyString, int async);
int CloseArchiveState(ARCHIVE* archive);
// Waits until a background whole-file read has finished.
void ArchiveWaitOpen(ARCHIVE* archive);

// Reads count bytes of a plain file at position (-1: where it stands), waits
// until the file is idle and unscrambles them from that position. Returns 0,
// or -1 when the bytes are not all there.
int ArchiveReadScrambled(STREAMHANDLE file, int64_t position, void* buffer, size_t count, const uint8_t* key);
// The same without unscrambling, always at position.
int ArchiveReadRaw(STREAMHANDLE file, uint64_t position, void* buffer, size_t count);
// Gives a caller's image back scrambled, as it came.
void ArchiveRescrambleUserImage(ARCHIVE* archive);

void* GetArchiveMemoryImage(ARCHIVE* archive);
// The member's file offset (data start + data offset) and uncompressed size.
int GetArchiveMemberPos(ARCHIVE* archive, const char* path, uint64_t* offset, uint64_t* size);

// Member streams. Open returns 0, or -1 when the member is absent, its data
// is malformed or memory runs out.
int ArchiveMemberOpen(ARCHIVEMEMBER* member, ARCHIVE* archive, const char* path, int async);
int ArchiveMemberClose(ARCHIVEMEMBER* member);
size_t ArchiveMemberRead(ARCHIVEMEMBER* member, void* buffer, size_t bytes);
int ArchiveMemberSeek(ARCHIVEMEMBER* member, int64_t offset, int origin);
int64_t ArchiveMemberTell(ARCHIVEMEMBER* member);
int ArchiveMemberEof(ARCHIVEMEMBER* member);
int ArchiveMemberIdleCheck(ARCHIVEMEMBER* member);
