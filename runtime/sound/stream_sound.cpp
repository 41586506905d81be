// Stream sounds: up to three sources played one after the other through one
// buffer of one second, decoded into it ahead of the play cursor.
//
// Positions are byte offsets in the buffer. With A the average bytes per
// second: the first fill writes three quarters of a second; later refills
// keep the write position at least three eighths of a second (192/512 s)
// ahead of the play cursor; the cursor must lie in the safe window (the last
// three quarters of a second written) or the refill waits for the next pass.
// When the last source ends, the end-of-data position is recorded and
// silence follows until the cursor has passed it.
#include <climits>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/sound/sound_handle.h"

namespace {

// Compared with the lead that ProcessStreamSoundData computes in 1/512 s; 192/512 is 0.375 s.
constexpr int kLeadTarget512 = 192;  // three eighths of a second, in 1/512 s
// 12 bytes of RIFF id, size and WAVE id, 8 of fmt chunk id and size, the 18-byte format, and 8 of
// data chunk id and size: 46 bytes before the PCM.
constexpr int kWaveImageHeaderBytes = 12 + 8 + 18 + 8;

// Holds the sound handle manager's lock for one scope, so the object's lifetime bounds the
// critical section. Copying is deleted so that one object never leaves the section twice. Calls
// nest: PlayStreamSoundMem holds the lock while StopStreamSoundMem, SetupStreamSoundMem and
// ProcessStreamSoundData take it again.
class StreamLock {
 public:
  StreamLock() { EnterCriticalSectionWrap(&SoundHandleManage.lock); }
  ~StreamLock() { LeaveCriticalSectionWrap(&SoundHandleManage.lock); }
  StreamLock(const StreamLock&) = delete;
  StreamLock& operator=(const StreamLock&) = delete;
};

// Forward distance from `from` to `to` in a ring of `size` bytes.
int Distance(int from, int to, int size) {
  // Example in a ring of 100: from 90 to 10 gives -80, which wraps to 20; from 10 to 90 gives 80.
  int d = to - from;
  return d < 0 ? d + size : d;
}

// Whether a cursor that moved from `from` to `to` has reached `target`.
bool Passed(int from, int target, int to, int size) {
  // Both distances run forward from `from`, so wrap is handled. In a ring of 100, from 90 with
  // target 5 and to 10 gives 15 <= 20, so the target is passed; with to 3 it gives 15 <= 13, not
  // yet. A target equal to `from` counts as reached at once.
  return Distance(from, target, size) <= Distance(from, to, size);
}

// Rounds to whole sample frames (nBlockAlign) so writes never split a frame: AlignDown(22050, 4)
// is 22048 and AlignUp(22050, 4) is 22052.
int AlignDown(int bytes, int align) { return bytes / align * align; }
int AlignUp(int bytes, int align) { return (bytes + align - 1) / align * align; }

// Three quarters of a second of bytes; the 64-bit product keeps the multiply from overflowing. For
// 44.1 kHz 16-bit stereo, 176400 * 192 >> 8 is 132300. The result is not aligned; callers align
// it.
int ThreeQuarters(const SOUNDHANDLEDATA* sound) {
  return static_cast<int>((int64_t{sound->Format.nAvgBytesPerSec} * 192) >> 8);
}

// Null when the sound system is not initialized or the handle does not resolve. With asyncFlag set
// it looks the handle up through GetHandleInfoLoading instead of GetHandleInfo.
SOUNDHANDLEDATA* StreamRecord(int handle, int asyncFlag) {
  if (!SoundSysData.InitializeFlag) return nullptr;
  HANDLEINFO* info = asyncFlag ? GetHandleInfoLoading(&SoundHandleManage, handle)
                               : GetHandleInfo(&SoundHandleManage, handle);
  return reinterpret_cast<SOUNDHANDLEDATA*>(info);
}

// A stream that shares another's buffer reads both that buffer and CurrentUser through the owner's
// record. The result is null when the owner handle no longer resolves.
SOUNDHANDLEDATA* BufferOwner(SOUNDHANDLEDATA* sound) {
  if (sound->ShareOwner == -1) return sound;
  return reinterpret_cast<SOUNDHANDLEDATA*>(GetHandleInfoLoading(&SoundHandleManage, sound->ShareOwner));
}

// Whether another sharer holds the buffer now.
bool HeldByAnother(SOUNDHANDLEDATA* sound) {
  // A missing owner counts as held, so callers back off rather than touch a buffer that has no
  // record. A CurrentUser of -1 means the buffer is free.
  SOUNDHANDLEDATA* owner = BufferOwner(sound);
  return owner == nullptr || (owner->CurrentUser != -1 && owner->CurrentUser != sound->HandleInfo.handle);
}

// Returns the read state to the start of the first source. EndOfDataWritten and the buffer
// positions are left for SetupStreamSoundMem to reset.
void Rewind(SOUNDHANDLEDATA* sound) {
  sound->Ended = 0;
  sound->BytesRead = 0;
  sound->PlayedBytes = 0;
  sound->LoopEndPending = 0;
  sound->RepeatsDone = 0;
  sound->CurrentSource = 0;
  sound->Active = 0;
}

// The locked parts of one refill and how far they are written.
struct LockedParts {
  // Up to two pieces, because a lock that crosses the ring's end returns the tail piece and then
  // the head piece. size[1] is 0 when there is no second piece.
  uint8_t* part[2];
  int size[2];
  // Bytes filled so far across both pieces, counted from the start of part[0]; it never exceeds
  // Total().
  int written;
  int Total() const { return size[0] + size[1]; }
  // The contiguous room at the write point.
  uint8_t* At(int* room) const {
    // Example with sizes 300 and 200 and written at 350: room is 150 and the pointer is part[1] +
    // 50.
    if (written < size[0]) {
      *room = size[0] - written;
      return part[0] + written;
    }
    *room = size[0] + size[1] - written;
    return part[1] + (written - size[0]);
  }
};

void FillSilence(SOUNDHANDLEDATA* sound, LockedParts* parts, int bytes) {
  // Silence is 127 for 8-bit samples, near the unsigned midpoint, and 0 for wider signed samples.
  uint8_t silence = sound->Format.wBitsPerSample == 8 ? 127 : 0;
  // Stops at whichever comes first, the requested count or the end of the locked pieces, so a
  // request longer than the lock is cut short. The loop moves from part[0] into part[1].
  while (bytes > 0 && parts->written < parts->Total()) {
    int room = 0;
    uint8_t* at = parts->At(&room);
    int n = room < bytes ? room : bytes;
    std::memset(at, silence, static_cast<size_t>(n));
    parts->written += n;
    bytes -= n;
  }
}

enum AdvanceResult { kAdvanceGoOn, kAdvanceStop };

// At the end of the current source's data: the next repeat, the next source,
// the loop back to the first, or the end of the stream.
AdvanceResult AdvanceStreamSource(SOUNDHANDLEDATA* sound, int cursor, int writeBase, LockedParts* parts) {
  int align = sound->Format.nBlockAlign;
  int size = sound->StreamBufferSize;
  // The ring position just past what has been written so far. It is recorded as the loop point or
  // the end point, so later cursor checks can tell when playback reaches that boundary.
  int nextByte = (writeBase + parts->written) % size;
  STREAMSOUNDSOURCE* source = &sound->Source[sound->CurrentSource];
  // Each arrival at the end of the data counts one play.
  sound->RepeatsDone += 1;
  if (source->PlayCount != kPlayCountEndless) {
    int count = static_cast<int8_t>(source->PlayCount);  // 128 to 254 play once
    // With PlayCount 0 the stream moves on after the first play. With PlayCount 2 it moves on
    // after three plays: RepeatsDone goes 1, 2, 3, and 3 > 2.
    if (sound->RepeatsDone > count) {
      bool last = sound->CurrentSource == sound->SourceCount - 1;
      // While a loop point is written but not yet reached by the cursor, the wrap back to the
      // first source waits. This keeps LoopEndPos and LoopRestartOffset intact until
      // UpdateStreamPlayPosition has used them.
      if (last && sound->StreamPlayType == kPlayTypeLoop && sound->LoopEndPending) return kAdvanceStop;
      sound->RepeatsDone = 0;
      if (!last) {
        sound->CurrentSource += 1;
      } else if (sound->StreamPlayType != kPlayTypeLoop) {
        // End of the whole stream for non-loop play. EndOfDataPos, together with the cursor at
        // this moment, lets ProcessStreamSoundData detect when playback has crossed the end; an
        // eighth of a second of silence follows the data.
        sound->EndOfDataWritten = 1;
        sound->EndOfDataPos = nextByte;
        sound->EndOfDataCursor = cursor;
        FillSilence(sound, parts, AlignDown(static_cast<int>(sound->Format.nAvgBytesPerSec >> 3), align));
        sound->BytesRead = 0;
        return kAdvanceStop;
      } else {
        // Loop play wraps to the first source, whose played count restarts from offset 0.
        sound->CurrentSource = 0;
        sound->LoopRestartOffset = 0;
        sound->LoopEndPending = 1;
        sound->LoopEndPos = nextByte;
      }
    }
    sound->BytesRead = 0;
  } else if (!sound->LoopEndPending) {
    // An endless source rewinds to its loop start sample. Only one loop point may be pending, so
    // while one is, the source stays at its end and WriteSources stops until the cursor passes
    // that point.
    sound->BytesRead = source->LoopStartSample * align;
    sound->LoopRestartOffset = sound->BytesRead;
    sound->LoopEndPending = 1;
    sound->LoopEndPos = nextByte;
  }
  // Seeks the current source's conversion, which may be a new source, to the sample matching
  // BytesRead. BytesRead is 0 here unless an endless loop start set it.
  SetSoundConvertPos(&sound->Source[sound->CurrentSource].Conv, sound->BytesRead / align);
  return kAdvanceGoOn;
}

// Decodes into the locked parts until they are full or the data ends.
void WriteSources(SOUNDHANDLEDATA* sound, int cursor, int writeBase, LockedParts* parts) {
  int align = sound->Format.nBlockAlign;
  // The loop also ends when the end of data is written partway through a pass.
  while (parts->written < parts->Total() && !sound->EndOfDataWritten) {
    STREAMSOUNDSOURCE* source = &sound->Source[sound->CurrentSource];
    int room = 0;
    uint8_t* at = parts->At(&room);
    int want = room;
    // An end sample limits the bytes taken from this source. Once it is reached, want becomes 0
    // and the source is treated as ended.
    if (source->EndSample >= 0) {
      int64_t left = int64_t{source->EndSample} * align - sound->BytesRead;
      if (left < want) want = left > 0 ? static_cast<int>(left) : 0;
    }
    // A result of 0 or less means the conversion has no more data.
    int got = want > 0 ? ConvertSoundBlock(&source->Conv, at, want) : 0;
    if (got > 0) {
      sound->BytesRead += got;
      parts->written += got;
      continue;
    }
    int sourceBefore = sound->CurrentSource;
    int readBefore = sound->BytesRead;
    // Stopping leaves the rest of the locked space unwritten, unless the end-of-stream silence has
    // already filled it.
    if (AdvanceStreamSource(sound, cursor, writeBase, parts) == kAdvanceStop) break;
    // A source still at its end (an endless one waiting for the cursor to
    // pass its loop point, or one with no data) writes nothing more this
    // pass.
    if (sound->CurrentSource == sourceBefore && sound->BytesRead == readBefore) break;
  }
}

// One refill of `bytes` at the write position; the bytes written.
int WriteStream(SOUNDHANDLEDATA* sound, SOUNDBUFFER* buffer, int cursor, int bytes) {
  // The first fill starts at the start of the buffer.
  int base = sound->StreamWritePos == kStreamNotFilled ? 0 : sound->StreamWritePos;
  if (bytes <= 0) return 0;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  // The lock returns two pieces when base + bytes passes the end of the ring. On failure the
  // function returns -1 and nothing is written.
  if (SoundBufferLock(buffer, static_cast<DWORD>(base), static_cast<DWORD>(bytes), &part1, &size1, &part2, &size2) !=
      0) {
    return -1;
  }
  // size2 is ignored when part2 is null.
  LockedParts parts = {{static_cast<uint8_t*>(part1), static_cast<uint8_t*>(part2)},
                       {static_cast<int>(size1), part2 != nullptr ? static_cast<int>(size2) : 0},
                       0};
  // After the end of data, only silence is written until the cursor passes the end point.
  if (sound->EndOfDataWritten) {
    FillSilence(sound, &parts, parts.Total());
  } else {
    WriteSources(sound, cursor, base, &parts);
  }
  // Only the count of written bytes is returned; locked bytes that were not written keep their old
  // content.
  SoundBufferUnlock(buffer, part1, size1, part2, size2);
  return parts.written;
}

// Runs once the cursor has played past the end of data. It stops the buffer, resets the read state
// and sets Ended so that a later play sees a finished stream.
void FinishStream(SOUNDHANDLEDATA* sound, SOUNDBUFFER* buffer) {
  SoundBufferStop(buffer);
  sound->EndOfDataWritten = 0;
  sound->BytesRead = 0;
  sound->PlayedBytes = 0;
  sound->LoopEndPending = 0;
  sound->RepeatsDone = 0;
  sound->CurrentSource = 0;
  sound->Active = 0;
  sound->Ended = 1;
}

// One refill pass for a stream: it updates the played position, reads the cursor, decides from the
// state how many bytes to write, writes them, then advances the write position and the safe
// window. It returns 0 also when there was nothing to do, and -1 when the cursor is outside the
// safe window or a buffer call fails.
int ProcessStreamSoundData(SOUNDHANDLEDATA* sound) {
  StreamLock lock;
  if (!sound->StreamFlag || !sound->Active) return 0;
  // With claim 0, a stream whose buffer another sharer holds is not refilled.
  SOUNDBUFFER* buffer = GetStreamSoundBuffer(sound, 0);
  if (buffer == nullptr) return 0;
  UpdateStreamPlayPosition(sound, -1);
  DWORD playCursor = 0;
  if (SoundBufferGetCurrentPosition(buffer, &playCursor, nullptr) != 0) return -1;
  int cursor = static_cast<int>(playCursor);
  int size = sound->StreamBufferSize;
  int align = sound->Format.nBlockAlign;
  int average = static_cast<int>(sound->Format.nAvgBytesPerSec);
  int write = sound->StreamWritePos;
  // The cursor is in the window when, walking forward from StreamSafeStart, it comes no later than
  // the write position. Example with ring 176400, safe start 100000 and write 56100: the write is
  // 132500 ahead. A cursor at 150000 is 50000 ahead, inside; a cursor at 60000 is 136400 ahead,
  // outside.
  bool inWindow = write != kStreamNotFilled && sound->StreamSafeStart >= 0 &&
                  Distance(sound->StreamSafeStart, cursor, size) <= Distance(sound->StreamSafeStart, write, size);

  int bytes = 0;
  if (sound->EndOfDataWritten) {
    // Once the cursor has crossed the end of data since the end was recorded, the stream is
    // finished.
    if (Passed(sound->EndOfDataCursor, sound->EndOfDataPos, cursor, size)) {
      FinishStream(sound, buffer);
      return 0;
    }
    if (!inWindow) return -1;
    // While waiting for that, each pass adds an eighth of a second of silence.
    bytes = AlignDown(average >> 3, align);
  } else {
    int playing = 0;
    SoundBufferGetStatus(buffer, &playing);
    if (playing) {
      if (!inWindow) return -1;
      // Lead in 1/512 s. Example with average 176400 and 44100 bytes ahead: 44100 * 512 / 176400
      // is 128. Then (192 - 128) * 176400 >> 9 is 22050, aligned down to 22048 for 4-byte frames.
      int64_t lead = (int64_t{Distance(cursor, write, size)} << 9) / average;
      if (lead >= kLeadTarget512) return 0;
      bytes = AlignDown(static_cast<int>(((kLeadTarget512 - lead) * average) >> 9), align);
    } else {
      // A stopped buffer that was already filled is left alone; only a buffer that was never
      // filled gets the first fill.
      if (write != kStreamNotFilled) return 0;
      bytes = AlignDown(ThreeQuarters(sound), align);
    }
  }
  int written = WriteStream(sound, buffer, cursor, bytes);
  if (written < 0) return -1;
  // On the first fill, the safe window starts at 0 and covers what was written.
  if (sound->StreamWritePos == kStreamNotFilled) {
    sound->StreamWritePos = written % size;
    sound->StreamSafeStart = 0;
  } else {
    sound->StreamWritePos = (sound->StreamWritePos + written) % size;
    // On later fills, the safe window is the last three quarters of a second before the new write
    // position, aligned up and wrapped. Example with ring 176400, write 10000 and window 132300:
    // 10000 - 132300 is -122300, which wraps to 54100.
    int safe = sound->StreamWritePos - AlignUp(ThreeQuarters(sound), align);
    sound->StreamSafeStart = safe < 0 ? safe + size : safe;
  }
  return 0;
}

// Closes only when there is both a handle and a close function. The handle is zeroed either way,
// so a second call does nothing.
void CloseSourceStream(STREAMSOUNDSOURCE* source) {
  if (source->StreamHandle != 0 && source->Stream.Close != nullptr) source->Stream.Close(source->StreamHandle);
  source->StreamHandle = 0;
}

// The whole stream in runtime memory; -1 when it cannot be read.
int ReadWholeStream(const STREAMFUNCTIONS* stream, STREAMHANDLE handle, void** bytes, int* size) {
  // The length comes from seeking to the end; the stream is then put back at the start for
  // reading.
  stream->Seek(handle, 0, kSeekEnd);
  int64_t length = stream->Tell(handle);
  stream->Seek(handle, 0, kSeekSet);
  if (length < 0 || length > INT_MAX) return -1;
  // At least one byte is allocated, so empty data still yields a pointer to free.
  void* data = MemAlloc(length > 0 ? static_cast<size_t>(length) : 1);
  if (data == nullptr) {
    ErrorLogAdd(SJIS("ストリームの読み込みに必要なメモリの確保に失敗しました"));
    return -1;
  }
  // *size is the number of bytes actually read, which may be less than length. The caller owns
  // *bytes and frees it with MemFree.
  size_t read = stream->Read(data, 1, static_cast<size_t>(length), handle);
  *bytes = data;
  *size = static_cast<int>(read);
  return 0;
}

// "RIFF", size, "WAVE", an 18-byte "fmt " and the PCM as "data".
void* BuildWaveImage(const WAVEFORMATEX& format, const void* pcm, int pcmSize, int* imageSize) {
  // Example with pcmSize 1000: total is 1046 and the RIFF size is 1038. A total over INT_MAX
  // fails.
  int64_t total = int64_t{kWaveImageHeaderBytes} + pcmSize;
  if (total > INT_MAX) return nullptr;
  uint8_t* image = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(total)));
  if (image == nullptr) {
    ErrorLogAdd(SJIS("仮WAVEファイルイメージ用のメモリ確保に失敗しました\n"));
    return nullptr;
  }
  // Writes little-endian, the byte order of RIFF sizes.
  auto put32 = [](uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  };
  std::memcpy(image, "RIFF", 4);
  put32(image + 4, static_cast<uint32_t>(total - 8));
  std::memcpy(image + 8, "WAVEfmt ", 8);
  // The offsets below assume an 18-byte WAVEFORMATEX, as kWaveImageHeaderBytes does.
  put32(image + 16, sizeof(WAVEFORMATEX));
  std::memcpy(image + 20, &format, sizeof(WAVEFORMATEX));
  std::memcpy(image + 38, "data", 4);
  put32(image + 42, static_cast<uint32_t>(pcmSize));
  if (pcmSize > 0) std::memcpy(image + kWaveImageHeaderBytes, pcm, static_cast<size_t>(pcmSize));
  *imageSize = static_cast<int>(total);
  return image;
}

// A memory stream over bytes now held by the source (freed with it, also
// when this fails), and its conversion.
int OpenHeldSource(STREAMSOUNDSOURCE* source, void* bytes, int size, int skipMask, int option1, int option2) {
  // Ownership of bytes passes in. They are freed here when the memory stream cannot be opened;
  // otherwise the source holds them, so after a failed conversion setup ReleaseSource frees them.
  MEMSTREAM* memory = MemStreamOpen(bytes, static_cast<size_t>(size));
  if (memory == nullptr) {
    MemFree(bytes);
    return -1;
  }
  source->HeldBytes = bytes;
  source->HeldSize = size;
  source->Stream = *GetMemStreamFunctions();
  source->StreamHandle = reinterpret_cast<STREAMHANDLE>(memory);
  return SetupSoundConvert(&source->Conv, &source->Stream, source->StreamHandle, skipMask, option1, option2);
}

void ReleaseSource(STREAMSOUNDSOURCE* source) {
  // Ends the conversion only if it was set up. Held bytes close their memory stream before being
  // freed. A source on the caller's open stream keeps that stream open here.
  if (source->Conv.InitializeFlag) TermSoundConversion(&source->Conv);
  if (source->HeldBytes != nullptr) {
    CloseSourceStream(source);
    MemFree(source->HeldBytes);
    source->HeldBytes = nullptr;
  }
}

}  // namespace

void ApplySoundSettings(SOUNDHANDLEDATA* sound, SOUNDBUFFER* buffer);

// Going through the owner gives every sharer the owner's Buffer[0], and the caller becomes
// CurrentUser on success. When claiming, StopStreamSoundMem stops the previous user first.
SOUNDBUFFER* GetStreamSoundBuffer(SOUNDHANDLEDATA* sound, int claim) {
  SOUNDHANDLEDATA* owner = BufferOwner(sound);
  if (owner == nullptr || !owner->Buffer[0].Valid) return nullptr;
  int self = sound->HandleInfo.handle;
  if (owner->CurrentUser != -1 && owner->CurrentUser != self) {
    if (!claim) return nullptr;
    StopStreamSoundMem(owner->CurrentUser);
  }
  owner->CurrentUser = self;
  return &owner->Buffer[0];
}

int UpdateStreamPlayPosition(SOUNDHANDLEDATA* sound, int cursor) {
  if (HeldByAnother(sound)) return -1;
  SOUNDHANDLEDATA* owner = BufferOwner(sound);
  // A cursor of -1 asks for the position to be read from the buffer.
  if (cursor == -1) {
    DWORD play = 0;
    if (SoundBufferGetCurrentPosition(&owner->Buffer[0], &play, nullptr) != 0) return -1;
    cursor = static_cast<int>(play);
  }
  if (cursor == sound->LastPlayCursor) return 0;
  int size = sound->StreamBufferSize;
  // Once the cursor crosses the pending loop point, the played count restarts from the loop offset
  // plus what has played since. Example with LoopRestartOffset 4000, LoopEndPos 100 and cursor
  // 300: 4200. Otherwise the forward distance is added, so a move of a full ring or more between
  // calls goes unseen.
  if (sound->LoopEndPending && Passed(sound->LastPlayCursor, sound->LoopEndPos, cursor, size)) {
    sound->PlayedBytes = sound->LoopRestartOffset + Distance(sound->LoopEndPos, cursor, size);
    sound->LoopEndPending = 0;
  } else {
    sound->PlayedBytes += Distance(sound->LastPlayCursor, cursor, size);
  }
  sound->LastPlayCursor = cursor;
  return 0;
}

// Adds one source to a stream handle. *consumed becomes 1 when the source keeps its own copy of
// the data, so the caller may close its stream. It stays 0 when the source reads the caller's
// stream, or on failure.
int AddSreamSound(const LOADSOUND_GPARAM* params, const STREAMFUNCTIONS* stream, STREAMHANDLE streamHandle,
                  int playCount, int handle, int kind, int* consumed, int shareHandle, int asyncFlag) {
  *consumed = 0;
  SOUNDHANDLEDATA* sound = StreamRecord(handle, asyncFlag);
  if (sound == nullptr) return -1;
  StreamLock lock;
  // A later source is accepted only for a stream sound that is not playing and still has a free
  // slot.
  if (sound->SourceCount > 0) {
    if (!sound->StreamFlag) {
      ErrorLogAdd(SJIS("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n"));
      return -1;
    }
    int playing = 0;
    SOUNDBUFFER* buffer = GetStreamSoundBuffer(sound, 0);
    if (buffer != nullptr && SoundBufferGetStatus(buffer, &playing) == 0 && playing) {
      ErrorLogAdd(SJIS("既に再生中のストリームサウンドデータにデータを追加しようとしました\n"));
      return -1;
    }
    if (sound->SourceCount >= kMaxStreamSources) {
      ErrorLogAdd(SJIS("ストリーム風サウンドの制御データ領域がいっぱいです\n"));
      return -1;
    }
  } else if (sound->BufferCount > 0) {
    ErrorLogAdd(SJIS("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n"));
    return -1;
  }

  STREAMSOUNDSOURCE* source = &sound->Source[sound->SourceCount];
  // Zeroing leaves HeldBytes null and the conversion uninitialized, so ReleaseSource can run on a
  // source that is only partly set up.
  std::memset(source, 0, sizeof(*source));
  source->Kind = kind;
  source->EndSample = -1;
  stream->Seek(streamHandle, 0, kSeekSet);
  switch (kind) {
    case kStreamSourceMemory: {
      void* bytes = nullptr;
      int size = 0;
      if (ReadWholeStream(stream, streamHandle, &bytes, &size) != 0) {
        ErrorLogAdd(SJIS("音声データの読み込みに失敗しました"));
        return -1;
      }
      if (OpenHeldSource(source, bytes, size, params->SkipMask, params->Option1, params->Option2) != 0) {
        ReleaseSource(source);
        ErrorLogAdd(SJIS("音声データのオープンに失敗しました"));
        return -1;
      }
      *consumed = 1;
      break;
    }
    // The source keeps the caller's stream and handle. consumed stays 0, so the caller leaves that
    // stream open.
    case kStreamSourceOpenFile:
      source->Stream = *stream;
      source->StreamHandle = streamHandle;
      if (SetupSoundConvert(&source->Conv, &source->Stream, source->StreamHandle, params->SkipMask, params->Option1,
                            params->Option2) != 0) {
        ErrorLogAdd(SJIS("音声データのオープンに失敗しました"));
        return -1;
      }
      break;
    // The data is first converted to PCM in full and the stream's bytes are freed. The PCM is then
    // wrapped as a WAVE image, which is decoded while playing.
    case kStreamSourceWave: {
      void* bytes = nullptr;
      int size = 0;
      void* pcm = nullptr;
      int pcmSize = 0;
      WAVEFORMATEX format;
      bool converted = false;
      if (ReadWholeStream(stream, streamHandle, &bytes, &size) == 0) {
        MEMSTREAM* memory = MemStreamOpen(bytes, static_cast<size_t>(size));
        SOUNDCONV conv;
        if (memory != nullptr) {
          if (SetupSoundConvert(&conv, GetMemStreamFunctions(), reinterpret_cast<STREAMHANDLE>(memory),
                                params->SkipMask, params->Option1, params->Option2) == 0) {
            converted = ConvertSoundAll(&conv, &format, &pcm, &pcmSize) == 0;
            TermSoundConversion(&conv);
          }
          MemStreamClose(reinterpret_cast<STREAMHANDLE>(memory));
        }
        MemFree(bytes);
      }
      if (!converted) {
        ErrorLogAdd(SJIS("音声データの変換に失敗しました"));
        return -1;
      }
      int imageSize = 0;
      void* image = BuildWaveImage(format, pcm, pcmSize, &imageSize);
      MemFree(pcm);
      if (image == nullptr) return -1;
      // Sets the skip bits for the ACM wave, Ogg and both MP3 decoders when opening the image
      // built from plain PCM.
      constexpr int kOnlyWave = kSoundConvSkipWaveAcm | kSoundConvSkipOgg | kSoundConvSkipMp3Acm |
                                kSoundConvSkipMp3DirectShow;
      if (OpenHeldSource(source, image, imageSize, kOnlyWave, params->Option1, params->Option2) != 0) {
        ReleaseSource(source);
        ErrorLogAdd(SJIS("音声データの変換に失敗しました"));
        return -1;
      }
      *consumed = 1;
      break;
    }
    default:
      return -1;
  }

  const WAVEFORMATEX& format = source->Conv.OutFormat;
  // Every source after the first must produce exactly the first's output format, byte for byte.
  if (sound->SourceCount > 0 && std::memcmp(&format, &sound->Format, sizeof(WAVEFORMATEX)) != 0) {
    ReleaseSource(source);
    // Zeroing keeps the caller's stream from being treated as the source's own; the caller closes
    // it on failure.
    if (kind == kStreamSourceOpenFile) source->StreamHandle = 0;  // still the caller's
    ErrorLogAdd(SJIS("フォーマットの違う音声データは同時に使うことは出来ません"));
    return -1;
  }
  if (sound->SourceCount == 0) {
    sound->Format = format;
    // Sharing needs a stream that owns its buffer (so sharers never chain), has a created buffer
    // and has the same format. Otherwise the sound creates its own one-second buffer.
    auto* shared = shareHandle != -1 ? GetSoundData(shareHandle) : nullptr;
    if (shared != nullptr && shared->StreamFlag && shared->ShareOwner == -1 && shared->Buffer[0].Valid &&
        std::memcmp(&shared->Format, &format, sizeof(WAVEFORMATEX)) == 0) {
      sound->StreamFlag = 1;
      sound->BufferCount = 1;
      sound->ShareOwner = shareHandle;
      sound->StreamBufferSize = shared->StreamBufferSize;
      shared->ShareCount += 1;
      // Added at the list's end so that ProcessStreamSoundMemAll refills it.
      LinkListInsert(SoundSysData.StreamListTail.prev, &sound->StreamNode, handle, sound);
    } else {
      if (CreateSoundBuffers(&format, 0, 1, 1, sound) != 0) {
        ReleaseSource(source);
        if (kind == kStreamSourceOpenFile) source->StreamHandle = 0;
        return -1;
      }
      sound->ShareOwner = -1;
    }
    sound->Frequency = static_cast<int>(format.nSamplesPerSec);
    sound->ShareCount = 0;
    sound->CurrentUser = -1;
    sound->DeletePending = 0;
    sound->StreamFlag = 1;
  }
  source->PlayCount = static_cast<uint8_t>(playCount);
  sound->SourceCount += 1;
  int64_t total = 0;
  // TotalSamples sums the sample frames of every source whose output size is positive, clamped to
  // INT_MAX.
  for (int i = 0; i < sound->SourceCount; ++i) {
    int bytes = GetSoundConvertDestSize(&sound->Source[i].Conv);
    if (bytes > 0) total += bytes / sound->Format.nBlockAlign;
  }
  sound->TotalSamples = total > INT_MAX ? INT_MAX : static_cast<int>(total);
  return 0;
}

int AddStreamSoundMemToFile(const LOADSOUND_GPARAM* params, const char* path, int playCount, int handle, int kind,
                            int shareHandle, int asyncFlag) {
  // If setup fails, the file is closed here. On success it is closed only when the source made its
  // own copy; otherwise the source keeps it and ReleaseStreamSources closes it.
  STREAMHANDLE file = FileFuncOpen(path, 0, 1, 0);
  if (file == 0) {
    ErrorLogFmtAdd(SJIS("右記のＷＡＶファイルのロードに失敗しました：%s \n"), path);
    return -1;
  }
  int consumed = 0;
  if (AddSreamSound(params, GetFileStreamFunctions(), file, playCount, handle, kind, &consumed, shareHandle,
                    asyncFlag) != 0) {
    FileFuncClose(file);
    ErrorLogFmtAdd(SJIS("右記のＷＡＶファイルのセットアップに失敗しました：%s \n"), path);
    return -1;
  }
  if (consumed) FileFuncClose(file);
  SOUNDHANDLEDATA* sound = StreamRecord(handle, asyncFlag);
  // Marks the slot just added.
  if (sound != nullptr) sound->SourceOpened[sound->SourceCount - 1] = 1;
  return 0;
}

int AddStreamSoundMemToMem(const LOADSOUND_GPARAM* params, const void* bytes, int size, int playCount, int handle,
                           int kind, int shareHandle, int asyncFlag) {
  // Mapping the open-stream kind to the memory kind makes the source copy the bytes. The temporary
  // memory stream over the caller's bytes can then be closed once the source is added.
  if (kind == kStreamSourceOpenFile) kind = kStreamSourceMemory;
  MEMSTREAM* memory = MemStreamOpen(bytes, static_cast<size_t>(size));
  if (memory == nullptr) {
    ErrorLogAdd(SJIS("ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n"));
    return -1;
  }
  int consumed = 0;
  if (AddSreamSound(params, GetMemStreamFunctions(), reinterpret_cast<STREAMHANDLE>(memory), playCount, handle, kind,
                    &consumed, shareHandle, asyncFlag) != 0) {
    MemStreamClose(reinterpret_cast<STREAMHANDLE>(memory));
    ErrorLogAdd(SJIS("ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n"));
    return -1;
  }
  if (consumed) MemStreamClose(reinterpret_cast<STREAMHANDLE>(memory));
  SOUNDHANDLEDATA* sound = StreamRecord(handle, asyncFlag);
  if (sound != nullptr) sound->SourceOpened[sound->SourceCount - 1] = 1;
  return 0;
}

void ReleaseStreamSources(SOUNDHANDLEDATA* sound) {
  for (int i = 0; i < sound->SourceCount; ++i) {
    STREAMSOUNDSOURCE* source = &sound->Source[i];
    // Checked before ReleaseSource, which clears HeldBytes.
    bool held = source->HeldBytes != nullptr;
    ReleaseSource(source);
    // A source read from an open stream owns that stream.
    if (!held) CloseSourceStream(source);
  }
  sound->SourceCount = 0;
}

// Prepares a stream for play. It returns 0 and does nothing when another sharer holds the buffer,
// the stream is already active, no buffer can be had, or (outside async) the buffer is playing.
// Otherwise it rewinds the buffer, marks it never filled, positions the conversion at BytesRead
// and runs the three-quarter-second first fill.
int SetupStreamSoundMem(int handle, int asyncFlag) {
  SOUNDHANDLEDATA* sound = StreamRecord(handle, asyncFlag);
  if (sound == nullptr || !sound->StreamFlag || sound->SourceCount == 0) return -1;
  StreamLock lock;
  if (HeldByAnother(sound) || sound->Active) return 0;
  SOUNDBUFFER* buffer = GetStreamSoundBuffer(sound, 0);
  if (buffer == nullptr) return 0;
  int playing = 0;
  if (!asyncFlag && SoundBufferGetStatus(buffer, &playing) == 0 && playing) return 0;
  SoundBufferSetCurrentPosition(buffer, 0);
  sound->StreamWritePos = kStreamNotFilled;
  sound->StreamSafeStart = -1;
  sound->LastPlayCursor = 0;
  sound->EndOfDataWritten = 0;
  // Resumes from BytesRead, which Rewind or FinishStream reset to 0.
  SetSoundConvertPos(&sound->Source[sound->CurrentSource].Conv, sound->BytesRead / sound->Format.nBlockAlign);
  sound->Active = 1;
  ProcessStreamSoundData(sound);
  return 0;
}

// Claims the buffer (stopping another sharer), stops this stream, prepares it and starts it.
// Without topFlag, a stream that is already playing fails with -1.
int PlayStreamSoundMem(int handle, int playType, int topFlag) {
  SOUNDHANDLEDATA* sound = StreamRecord(handle, 0);
  if (sound == nullptr) return -1;
  {
    StreamLock lock;
    SOUNDBUFFER* buffer = GetStreamSoundBuffer(sound, 1);
    if (buffer == nullptr) return -1;
    int playing = 0;
    SoundBufferGetStatus(buffer, &playing);
    if (!topFlag && playing) return -1;
    StopStreamSoundMem(handle);
    // Stopping may release CurrentUser for a sharer, so the buffer is claimed again.
    buffer = GetStreamSoundBuffer(sound, 1);
    // What was filled ahead for the other kind of play (an end of data, or
    // a loop back to the start) is filled again for this one.
    bool filledForOther = sound->Ended || sound->EndOfDataWritten || sound->LoopEndPending;
    // Applies when the old and new play types differ in the bit with value 2.
    if (((sound->StreamPlayType ^ playType) & 2) && filledForOther) Rewind(sound);
    if (topFlag) {
      sound->Ended = 0;
      // With topFlag, play restarts from the start unless nothing has played yet.
      if (sound->PlayedBytes != 0) Rewind(sound);
    }
    sound->StreamPlayType = playType;
    SetupStreamSoundMem(handle, 0);
    ApplySoundSettings(sound, buffer);
    SoundBufferPlay(buffer, 1);
  }
  // Normal play waits for the end only after the lock has been released.
  if (playType != kPlayTypeNormal) return 0;
  return WaitWhileSoundPlays(handle);
}

// Also resolves handles still loading. The position is updated first so that PlayedBytes counts up
// to the stop point. Only a sharer gives up CurrentUser; the owner keeps it. Active stays set.
int StopStreamSoundMem(int handle) {
  auto* sound = reinterpret_cast<SOUNDHANDLEDATA*>(GetHandleInfoLoading(&SoundHandleManage, handle));
  if (sound == nullptr) return -1;
  StreamLock lock;
  UpdateStreamPlayPosition(sound, -1);
  if (HeldByAnother(sound)) return 0;
  SOUNDHANDLEDATA* owner = BufferOwner(sound);
  SOUNDBUFFER* buffer = &owner->Buffer[0];
  if (owner != sound) owner->CurrentUser = -1;
  int playing = 0;
  if (SoundBufferGetStatus(buffer, &playing) != 0) return -1;
  if (playing) {
    SoundBufferStop(buffer);
    owner->PauseFlag[0] = 0;
    owner->WasPlayingFlag[0] = 0;
  }
  return 0;
}

int CheckStreamSoundMem(int handle) {
  SOUNDHANDLEDATA* sound = StreamRecord(handle, 0);
  if (sound == nullptr) return -1;
  StreamLock lock;
  // Play by another sharer does not count as this stream's.
  if (HeldByAnother(sound)) return 0;
  SOUNDHANDLEDATA* owner = BufferOwner(sound);
  int playing = 0;
  SoundBufferGetStatus(&owner->Buffer[0], &playing);
  return playing;
}

int ProcessStreamSoundMem(int handle, int asyncFlag) {
  SOUNDHANDLEDATA* sound = StreamRecord(handle, asyncFlag);
  if (sound == nullptr) return -1;
  return ProcessStreamSoundData(sound);
}

// Walks the stream list from the node after the head sentinel up to the tail sentinel, refilling
// each active stream under one lock.
int ProcessStreamSoundMemAll() {
  if (!SoundSysData.InitializeFlag) return -1;
  StreamLock lock;
  for (HANDLELIST* node = SoundSysData.StreamListHead.next; node != &SoundSysData.StreamListTail;
       node = node->next) {
    auto* sound = static_cast<SOUNDHANDLEDATA*>(node->data);
    if (sound->Active) ProcessStreamSoundData(sound);
  }
  return 0;
}
