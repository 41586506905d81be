// Soft sounds: PCM blocks and players fed from a ring of queued samples,
// and the WAV capture file.
#include "runtime/sound/soft_sound.h"

#include <cstring>

#include "platform/kernel/kernel.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/sound/sound_convert.h"
#include "runtime/sound/sound_device.h"

namespace {

// Flags for every player buffer. Global focus keeps it audible when the window loses focus, the
// CTRL flags allow volume, pan and frequency changes, and GETCURRENTPOSITION2 gives the play
// cursor that the refill measures from.
constexpr DWORD kPlayerBufferFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                     DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STATIC;
// The capture header is 46 bytes: the RIFF and WAVE tags, an 18-byte fmt chunk (a WAVEFORMATEX
// including cbSize) and the data chunk header.
constexpr int kCaptureHeaderBytes = 46;
constexpr DWORD kCaptureRate = 44100;
// Capture samples are 16-bit stereo frames of 4 bytes each, at 44100 per second.
constexpr WORD kCaptureBlockAlign = 4;

// Only one capture exists at a time. Recording guards every capture call, Samples counts the
// frames actually written, and File is the open handle.
struct CAPTURESTATE {
  int Recording;
  int Samples;
  HANDLE File;
};

CAPTURESTATE gCapture = {0, 0, INVALID_HANDLE_VALUE};

// Holds the soft-sound lock for one scope; copying is deleted so each enter is matched by exactly
// one leave.
class SoftSoundLock {
 public:
  SoftSoundLock() { EnterCriticalSectionWrap(&SoftSoundHandleManage.lock); }
  ~SoftSoundLock() { LeaveCriticalSectionWrap(&SoftSoundHandleManage.lock); }
  SoftSoundLock(const SoftSoundLock&) = delete;
  SoftSoundLock& operator=(const SoftSoundLock&) = delete;
};

// Forward distance between two ring positions, both in [0, size): from 7000 to 1000 in an
// 8000-byte ring is 2000, and equal positions give 0.
int Distance(int from, int to, int size) {
  int d = to - from;
  return d < 0 ? d + size : d;
}

// Null while the sound system is not initialized, which callers treat like a bad handle.
SOFTSOUNDDATA* GetSoftData(int handle) {
  if (!SoundSysData.InitializeFlag) return nullptr;
  return reinterpret_cast<SOFTSOUNDDATA*>(GetHandleInfo(&SoftSoundHandleManage, handle));
}

// Writes the value little-endian, low byte first, as the WAV header fields require.
void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Copies `bytes` queued bytes into the locked parts from `*offset` on.
void CopyQueued(SOFTSOUNDDATA* player, uint8_t* parts[2], const DWORD sizes[2], int* offset, int bytes, bool silence) {
  // 8-bit PCM is unsigned, so its silence fill is 127 rather than 0.
  uint8_t fill = player->Format.wBitsPerSample == 8 ? 127 : 0;
  while (bytes > 0) {
    // The offset counts from the start of the locked range. Offsets past the first part fall into
    // the second part, which holds the wrapped bytes at the start of the buffer.
    int index = *offset < static_cast<int>(sizes[0]) ? 0 : 1;
    int within = index == 0 ? *offset : *offset - static_cast<int>(sizes[0]);
    int room = static_cast<int>(sizes[index]) - within;
    // Stops when the locked range has no room left or the needed part is absent.
    if (room <= 0 || parts[index] == nullptr) return;
    int n = room < bytes ? room : bytes;
    if (silence) {
      std::memset(parts[index] + within, fill, static_cast<size_t>(n));
    } else {
      // Queued bytes leave the ring in order; the caller lowers QueuedSamples to match.
      RingBufferRead(&player->Ring, parts[index] + within, n, 0);
    }
    *offset += n;
    bytes -= n;
  }
}

}  // namespace

// The cast holds because HandleInfo is the first member of SOFTSOUNDDATA.
int IsSoftSoundPlayerRecord(HANDLEINFO* info) { return reinterpret_cast<SOFTSOUNDDATA*>(info)->IsPlayer; }

int ProcessSoftSoundPlayer(SOFTSOUNDDATA* player) {
  if (!SoundSysData.InitializeFlag) return -1;
  SoftSoundLock lock;
  if (!player->PlayingFlag) return 0;
  DWORD playCursor = 0;
  if (SoundBufferGetCurrentPosition(&player->Buffer, &playCursor, nullptr) != 0) return -1;
  int cursor = static_cast<int>(playCursor);
  int size = player->BufferSize;
  int align = player->Format.nBlockAlign;
  // DataEndPos marks where queued data ran out and silence began. The mark counts as passed once
  // the cursor has moved at least as far from LastPlayCursor as the mark lies. For example, with
  // last 1000, end 1500 and cursor 1800 in an 8000-byte ring, 500 <= 800, so it is passed.
  // Otherwise LastPlayCursor follows the cursor.
  if (player->DataEndPos != -1 && !player->DataEndPassed) {
    if (cursor != player->LastPlayCursor &&
        Distance(player->LastPlayCursor, player->DataEndPos, size) <= Distance(player->LastPlayCursor, cursor, size)) {
      player->DataEndPassed = 1;
    } else {
      player->LastPlayCursor = cursor;
    }
  }

  // The refill keeps the write position ahead of the cursor by one to two
  // leads: once the cursor has come within a lead of it, the buffer is
  // filled up to two leads ahead.
  int write = player->WritePos;
  int lead = player->Lead;
  int behind = write - lead < 0 ? write - lead + size : write - lead;
  // Trace with size 8000, lead 1000, align 4, write 3000 and cursor 2500. Behind is 2000 and the
  // cursor is 500 past it, inside the lead, so a refill runs: (500 + 1000) / 4 gives 375 samples,
  // or 1500 bytes, and write moves to 4500. With cursor 1500 instead, the distance is 7500 and
  // nothing is written.
  if (Distance(behind, cursor, size) > Distance(behind, write, size)) return 0;
  int samples = (Distance(behind, cursor, size) + lead) / align;
  int bytes = samples * align;
  // A refill may not cover the whole ring, which would overwrite the part being played, so it is
  // capped one block short, e.g. 7996 of 8000.
  if (bytes >= size) bytes = (size - align) / align * align;
  samples = bytes / align;
  if (samples <= 0) return 0;
  // Queued samples go first. Whatever the queue cannot supply is filled with silence rather than
  // left holding old data.
  int fromRing = samples < player->QueuedSamples ? samples : player->QueuedSamples;
  int silent = samples - fromRing;

  void *part1 = nullptr, *part2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  if (SoundBufferLock(&player->Buffer, static_cast<DWORD>(write), static_cast<DWORD>(bytes), &part1, &size1, &part2,
                      &size2) != 0) {
    return -1;
  }
  // New real data after a passed mark clears the mark, so the next run of silence can record a
  // fresh one.
  if (player->DataEndPassed && fromRing > 0) player->DataEndPos = -1;
  // Records where real data ends in this fill: write 4500 with 100 queued samples of 4 bytes puts
  // the end at 4900. The cursor snapshot is the starting point for the passed test.
  if (silent > 0 && player->DataEndPos == -1) {
    player->DataEndPos = (write + fromRing * align) % size;
    player->LastPlayCursor = cursor;
    player->DataEndPassed = 0;
  }
  uint8_t* parts[2] = {static_cast<uint8_t*>(part1), static_cast<uint8_t*>(part2)};
  // A null second part gets size 0, so CopyQueued never steps into it.
  const DWORD sizes[2] = {size1, part2 != nullptr ? size2 : 0};
  int offset = 0;
  CopyQueued(player, parts, sizes, &offset, fromRing * align, false);
  player->QueuedSamples -= fromRing;
  CopyQueued(player, parts, sizes, &offset, silent * align, true);
  SoundBufferUnlock(&player->Buffer, part1, size1, part2, size2);
  // Write advances by the whole locked range, counting real and silent bytes alike.
  player->WritePos = (write + bytes) % size;
  return 0;
}

// Walks the sentinel list from head to tail without locking; the caller supplies the lock.
void ProcessPlayingSoftSounds() {
  for (HANDLELIST* node = SoundSysData.SoftPlayerListHead.next; node != &SoundSysData.SoftPlayerListTail;
       node = node->next) {
    auto* player = static_cast<SOFTSOUNDDATA*>(node->data);
    if (player->PlayingFlag) ProcessSoftSoundPlayer(player);
  }
}

int ProcessSoftSoundAll() {
  if (!SoundSysData.InitializeFlag) return -1;
  SoftSoundLock lock;
  ProcessPlayingSoftSounds();
  return 0;
}

// Pause records whether each buffer was really playing and stops only those. Players already
// paused are skipped, so a second pause does not overwrite WasPlayingFlag. Resume restarts only
// players still marked playing that were playing at pause, using the Loop value from their last
// play.
int PauseSoftSoundAll(int pause) {
  if (!SoundSysData.InitializeFlag) return -1;
  SoftSoundLock lock;
  for (HANDLELIST* node = SoundSysData.SoftPlayerListHead.next; node != &SoundSysData.SoftPlayerListTail;
       node = node->next) {
    auto* player = static_cast<SOFTSOUNDDATA*>(node->data);
    if (pause) {
      if (!player->Buffer.Valid || player->PausedFlag) continue;
      int playing = 0;
      if (SoundBufferGetStatus(&player->Buffer, &playing) != 0) continue;
      player->PausedFlag = 1;
      player->WasPlayingFlag = playing;
      if (playing) SoundBufferStop(&player->Buffer);
    } else {
      // A playing player whose buffer is not valid keeps its paused state.
      if (player->PlayingFlag && !player->Buffer.Valid) continue;
      if (player->PlayingFlag && player->PausedFlag && player->WasPlayingFlag) {
        SoundBufferPlay(&player->Buffer, player->Buffer.Loop);
      }
      player->PausedFlag = 0;
    }
  }
  return 0;
}

// A player frees its ring and buffer and leaves the play list under the lock, because the refill
// walks that list; a data sound only frees its PCM block. A null next marks a node that is not in
// the list, so a repeat call skips the removal.
int SoftSoundDeleteCallback(HANDLEINFO* info) {
  auto* sound = reinterpret_cast<SOFTSOUNDDATA*>(info);
  if (sound->IsPlayer) {
    SoftSoundLock lock;
    RingBufferTerm(&sound->Ring);
    if (sound->Buffer.Valid) SoundBufferRelease(&sound->Buffer);
    if (sound->PlayerNode.next != nullptr) LinkListRemove(&sound->PlayerNode);
    sound->PlayerNode.next = nullptr;
  } else {
    MemFree(sound->Data);
    sound->Data = nullptr;
  }
  return 0;
}

int MakeSoftSoundPlayer(const WAVEFORMATEX* format, int bufferBytes, int leadBytes) {
  WAVEFORMATEX pcm = *format;
  if (!SoundSysData.InitializeFlag || !NormalizePcmFormat(&pcm)) return -1;
  int align = pcm.nBlockAlign;
  // Sizes round down to whole blocks, and the buffer must exceed two leads because the refill runs
  // the write position up to two leads ahead. With align 4, 8000 bytes with a lead of 4000 is
  // refused, and a lead of 3996 is accepted.
  bufferBytes = bufferBytes / align * align;
  leadBytes = leadBytes / align * align;
  if (bufferBytes <= 0 || leadBytes <= 0 || leadBytes * 2 >= bufferBytes) return -1;
  int handle = NewHandle(&SoftSoundHandleManage, -1);
  if (handle == -1) return -1;
  auto* player = reinterpret_cast<SOFTSOUNDDATA*>(GetHandleInfo(&SoftSoundHandleManage, handle));
  player->IsPlayer = 1;
  player->Format = pcm;
  RingBufferInit(&player->Ring);
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = kPlayerBufferFlags;
  desc.dwBufferBytes = static_cast<DWORD>(bufferBytes);
  desc.lpwfxFormat = &pcm;
  // desc points at the local pcm, which lives through this call. On failure the handle is deleted
  // again.
  if (SoundBufferCreate(&player->Buffer, &desc) != 0) {
    DeleteHandle(&SoftSoundHandleManage, handle);
    return -1;
  }
  player->BufferSize = bufferBytes;
  player->Lead = leadBytes;
  player->WritePos = 0;
  player->DataEndPos = -1;
  // Only linking the player into the play list, which the refill walks, needs the lock.
  SoftSoundLock lock;
  LinkListInsert(SoundSysData.SoftPlayerListTail.prev, &player->PlayerNode, handle, player);
  return handle;
}

int MakeSoftSoundData(const WAVEFORMATEX* format, const void* samples, int sampleCount) {
  WAVEFORMATEX pcm = *format;
  if (!SoundSysData.InitializeFlag || !NormalizePcmFormat(&pcm) || sampleCount < 0) return -1;
  // The byte count is formed in 64 bits so a huge sample count is refused instead of wrapping:
  // 600000000 samples of 4 bytes exceed INT32_MAX.
  int64_t bytes = int64_t{sampleCount} * pcm.nBlockAlign;
  if (bytes > INT32_MAX) return -1;
  // An empty block still asks for one byte, so a null result signals failure rather than an empty
  // request.
  void* data = MemAlloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
  if (data == nullptr) return -1;
  int handle = NewHandle(&SoftSoundHandleManage, -1);
  if (handle == -1) {
    MemFree(data);
    return -1;
  }
  auto* sound = reinterpret_cast<SOFTSOUNDDATA*>(GetHandleInfo(&SoftSoundHandleManage, handle));
  // The samples are copied, so the caller's array is not kept.
  if (bytes > 0) std::memcpy(data, samples, static_cast<size_t>(bytes));
  sound->Format = pcm;
  sound->Data = data;
  return handle;
}

int QueueSoftSoundPlayer(int handle, const void* samples, int sampleCount) {
  SOFTSOUNDDATA* player = GetSoftData(handle);
  if (player == nullptr || !player->IsPlayer || sampleCount < 0) return -1;
  // The ring holds bytes while QueuedSamples counts samples. Both grow together here under the
  // lock, and the refill consumes both together.
  int64_t bytes = int64_t{sampleCount} * player->Format.nBlockAlign;
  if (bytes > INT32_MAX) return -1;
  SoftSoundLock lock;
  if (RingBufferWrite(&player->Ring, samples, static_cast<int>(bytes)) != 0) return -1;
  player->QueuedSamples += sampleCount;
  return 0;
}

int StartSoftSoundPlayer(int handle) {
  SOFTSOUNDDATA* player = GetSoftData(handle);
  if (player == nullptr || !player->IsPlayer) return -1;
  SoftSoundLock lock;
  player->PlayingFlag = 1;
  // Filling before play starts the buffer with queued data rather than whatever it held. It plays
  // looping because the buffer is used as a ring.
  ProcessSoftSoundPlayer(player);
  return SoundBufferPlay(&player->Buffer, 1);
}

int StopSoftSoundPlayer(int handle) {
  SOFTSOUNDDATA* player = GetSoftData(handle);
  if (player == nullptr || !player->IsPlayer) return -1;
  SoftSoundLock lock;
  // Clearing PlayingFlag also stops the refill for this player.
  player->PlayingFlag = 0;
  return SoundBufferStop(&player->Buffer);
}

int DeleteSoftSound(int handle) {
  if (!SoundSysData.InitializeFlag) return -1;
  return DeleteHandle(&SoftSoundHandleManage, handle);
}

int OpenSoundCaptureFile(const char* path) {
  if (gCapture.Recording) return -1;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  uint8_t header[kCaptureHeaderBytes] = {};
  DWORD written = 0;
  // Reserves the header's 46 bytes with zeros so samples start after it; the real header is
  // written over them on close.
  WriteFile(file, header, sizeof(header), &written, nullptr);
  gCapture = {1, 0, file};
  return 0;
}

int WriteSoundCaptureSamples(const void* samples, int sampleCount) {
  if (!gCapture.Recording || sampleCount < 0) return -1;
  DWORD written = 0;
  // sampleCount is in 4-byte frames, and the count added comes from the bytes actually written,
  // e.g. 4000 bytes adds 1000 samples.
  if (!WriteFile(gCapture.File, samples, static_cast<DWORD>(sampleCount) * kCaptureBlockAlign, &written, nullptr)) {
    return -1;
  }
  gCapture.Samples += static_cast<int>(written / kCaptureBlockAlign);
  return 0;
}

int CloseSoundCaptureFile() {
  if (!gCapture.Recording) return -1;
  uint8_t header[kCaptureHeaderBytes];
  // For 1000 samples, data is 4000 bytes and the RIFF size is 4038: the 46-byte header minus the 8
  // bytes of RIFF tag and size, plus the data.
  uint32_t dataBytes = static_cast<uint32_t>(gCapture.Samples) * kCaptureBlockAlign;
  std::memcpy(header, "RIFF", 4);
  PutLe32(header + 4, dataBytes + 38);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  // An 18-byte fmt chunk: PCM, 2 channels, 44100 Hz, 176400 bytes a second, 4-byte blocks, 16
  // bits, and a zero cbSize.
  PutLe32(header + 16, 18);
  PutLe16(header + 20, WAVE_FORMAT_PCM);
  PutLe16(header + 22, 2);
  PutLe32(header + 24, kCaptureRate);
  PutLe32(header + 28, kCaptureRate * kCaptureBlockAlign);
  PutLe16(header + 32, kCaptureBlockAlign);
  PutLe16(header + 34, 16);
  PutLe16(header + 36, 0);
  std::memcpy(header + 38, "data", 4);
  PutLe32(header + 42, dataBytes);
  // Rewinds to write over the placeholder header, then closes the file and resets the state so a
  // new capture may open.
  SetFilePointer(gCapture.File, 0, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(gCapture.File, header, sizeof(header), &written, nullptr);
  CloseHandle(gCapture.File);
  gCapture = {0, 0, INVALID_HANDLE_VALUE};
  return 0;
}
