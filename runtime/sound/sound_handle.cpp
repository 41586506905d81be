// Sound handles: loading a file into a handle (static buffers, or a stream
// for long sounds), and playing, stopping and the volume of static sounds.
#include "runtime/sound/sound_handle.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/core/async_load.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/sound/sound_api.h"

namespace {

// Buffers with volume, pan and frequency control; kPlainBufferFlags below is the fallback without
// frequency control or global focus when a device refuses these.
constexpr DWORD kStaticBufferFlags =
    DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC;
constexpr DWORD kPlainBufferFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_STATIC;
// Stream buffers also ask for GETCURRENTPOSITION2 so the play cursor they report is the more
// precise one.
constexpr DWORD kStreamBufferFlags = kStaticBufferFlags | DSBCAPS_GETCURRENTPOSITION2;
// A stream buffer's size is the format's bytes per second masked to its low 24 bits, then rounded
// up to whole frames.
constexpr DWORD kStreamBufferBytesMask = 0xFFFFFF;
constexpr DWORD kWaitPollMs = 1;

// With software buffers STATIC is removed and LOCSOFTWARE added, so kStaticBufferFlags becomes
// global focus, volume, pan, frequency and LOCSOFTWARE.
DWORD WithSoftwareFlag(DWORD flags) {
  return SoundSysData.UseSoftwareBuffer ? (flags & ~DSBCAPS_STATIC) | DSBCAPS_LOCSOFTWARE : flags;
}

// The whole file through the file functions, in runtime memory.
int LoadFileToMemory(const char* path, void** bytes, int* size) {
  STREAMHANDLE file = FileFuncOpen(path, 0, 1, 0);
  if (file == 0) {
    ErrorLogFmtAdd(SJIS("右記のファイルのオープンに失敗しました：%s"), path);
    return -1;
  }
  // The length comes from seeking to the end and reading the position, then the file is rewound
  // for the read.
  FileFuncSeek(file, 0, kSeekEnd);
  int64_t length = FileFuncTell(file);
  FileFuncSeek(file, 0, kSeekSet);
  // A negative length or one above INT_MAX gets no buffer and fails like a failed allocation; an
  // empty file still allocates one byte and loads with a size of 0.
  void* data = length >= 0 && length <= INT_MAX ? MemAlloc(length > 0 ? static_cast<size_t>(length) : 1) : nullptr;
  if (data == nullptr) {
    FileFuncClose(file);
    ErrorLogFmtAdd(SJIS("右記のファイルのロードに必要なメモリの確保に失敗しました：%s"), path);
    return -1;
  }
  // *size is the count actually read, which can be less than the measured length.
  size_t read = FileFuncRead(data, 1, static_cast<size_t>(length), file);
  FileFuncClose(file);
  *bytes = data;
  *size = static_cast<int>(read);
  return 0;
}

// Clamps to 1..kMaxSoundBuffers, so 0 or a negative count gives one buffer.
int ClampBufferCount(int count) {
  if (count > kMaxSoundBuffers) return kMaxSoundBuffers;
  return count < 1 ? 1 : count;
}

// The value a play uses: the one-shot one when it is set (and then spent).
int TakeSetting(uint8_t* oneShotFlag, int oneShotValue, int stored) {
  if (*oneShotFlag) {
    *oneShotFlag = 0;
    return oneShotValue;
  }
  return stored;
}

// Clearing the pause marks first keeps a later PauseSoundMemAll(0) from restarting these buffers;
// a buffer whose status cannot be read is left as it is.
void StopStaticSound(SOUNDHANDLEDATA* sound) {
  for (int i = 0; i < sound->BufferCount; ++i) {
    sound->PauseFlag[i] = 0;
    sound->WasPlayingFlag[i] = 0;
    int playing = 0;
    if (SoundBufferGetStatus(&sound->Buffer[i], &playing) == 0 && playing) SoundBufferStop(&sound->Buffer[i]);
  }
}

}  // namespace

// The buffer about to play gets volume, pan and frequency; each one-shot flag is cleared by
// TakeSetting, so a one-shot value applies to this play only and the next play goes back to the
// stored value.
void ApplySoundSettings(SOUNDHANDLEDATA* sound, SOUNDBUFFER* buffer) {
  SoundBufferSetVolume(buffer, TakeSetting(&sound->OneShotVolumeFlag, sound->OneShotVolume, sound->Volume));
  SoundBufferSetPan(buffer, TakeSetting(&sound->OneShotPanFlag, sound->OneShotPan, sound->Pan));
  SoundBufferSetFrequency(
      buffer, static_cast<DWORD>(TakeSetting(&sound->OneShotFrequencyFlag, sound->OneShotFrequency, sound->Frequency)));
}

// Null before sound is started; otherwise whatever GetHandleInfo returns for the handle.
SOUNDHANDLEDATA* GetSoundData(int handle) {
  if (!SoundSysData.InitializeFlag) return nullptr;
  return reinterpret_cast<SOUNDHANDLEDATA*>(GetHandleInfo(&SoundHandleManage, handle));
}

// -1 marks no share owner and no current user; the stream write position starts as not yet filled
// and the safe start as unset.
void SoundAddCallback(HANDLEINFO* info) {
  SOUNDHANDLEDATA* sound = reinterpret_cast<SOUNDHANDLEDATA*>(info);
  sound->Volume = 0;
  sound->Pan = 0;
  sound->Frequency = 0;
  sound->SourceCount = 0;
  sound->ShareOwner = -1;
  sound->CurrentUser = -1;
  sound->StreamWritePos = kStreamNotFilled;
  sound->StreamSafeStart = -1;
}

// Maps 0..255 to hundredths of a decibel as 1000 × log10(volume / 255): 255 gives 0, 128 gives
// about −299, values above 255 count as 255, and 0 or less gives DSBVOLUME_MIN, as does any result
// below it.
int SoundVolumeToDecibel(int volume) {
  if (volume >= 256) volume = 255;
  if (volume < 1) return DSBVOLUME_MIN;
  int decibel = static_cast<int>(std::log10(volume / 255.0) * 10.0 * 100.0);
  return decibel < DSBVOLUME_MIN ? DSBVOLUME_MIN : decibel;
}

// samples × 1000 / rate is formed in 128 bits so the product cannot overflow before the division,
// then narrowed through 32 bits; 44100 samples at 44100 Hz give 1000 ms, and a rate of 0 or less
// gives 0.
int SamplesToMs(int samples, int rate) {
  if (rate <= 0) return 0;
  return static_cast<int>(static_cast<uint32_t>(static_cast<__int128>(samples) * 1000 / rate));
}

// A stream gets one buffer of about a second, linked into the stream list under the stream lock so
// the stream thread refills it; a static sound gets one buffer of its whole PCM size plus
// duplicates up to bufferCount.
int CreateSoundBuffers(const WAVEFORMATEX* format, int bytes, int streamFlag, int bufferCount,
                       SOUNDHANDLEDATA* sound) {
  WAVEFORMATEX copy = *format;
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.lpwfxFormat = &copy;
  if (streamFlag) {
    // 44100 Hz 16-bit stereo: 176400 bytes per second, align 4, already whole frames, so the
    // buffer is 176400 bytes; a value of 10 with align 4 would round up to 12.
    DWORD align = format->nBlockAlign;
    DWORD size = format->nAvgBytesPerSec & kStreamBufferBytesMask;
    // A zero block align would make the rounding divide by zero.
    if (align == 0) return -1;
    size = (size + align - 1) / align * align;
    desc.dwFlags = WithSoftwareFlag(kStreamBufferFlags);
    desc.dwBufferBytes = size;
    if (SoundBufferCreate(&sound->Buffer[0], &desc) != 0) {
      // A format the device refuses fails this sound's load; the program
      // goes on.
      ErrorLogAdd(SJIS("ストリーム風サウンドバッファの作成に失敗しました"));
      return -1;
    }
    sound->BufferCount = 1;
    sound->StreamBufferSize = static_cast<int>(size);
    EnterCriticalSectionWrap(&SoundHandleManage.lock);
    // Inserted just before the tail sentinel, at the end of the stream list.
    LinkListInsert(SoundSysData.StreamListTail.prev, &sound->StreamNode, sound->HandleInfo.handle, sound);
    LeaveCriticalSectionWrap(&SoundHandleManage.lock);
    return 0;
  }
  desc.dwBufferBytes = static_cast<DWORD>(bytes);
  desc.dwFlags = WithSoftwareFlag(kStaticBufferFlags);
  // The full flag set is tried first; when the device refuses it, the plain set without frequency
  // control and global focus is tried once more.
  if (SoundBufferCreate(&sound->Buffer[0], &desc) != 0) {
    desc.dwFlags = WithSoftwareFlag(kPlainBufferFlags);
    if (SoundBufferCreate(&sound->Buffer[0], &desc) != 0) {
      ErrorLogAdd(SJIS("DirectSoundBuffer の作成に失敗しました\n"));
      return -1;
    }
  }
  int made = 1;
  while (made < bufferCount && SoundBufferDuplicate(&sound->Buffer[made], &sound->Buffer[0]) == 0) ++made;
  sound->BufferCount = made;
  return 0;
}

int LoadSoundMemFromImage(int handle, LOADSOUND_GPARAM* params, const void* bytes, int size, int bufferCount,
                          int shareHandle, int asyncFlag) {
  // More buffers than kMaxSoundBuffers fail the load outright, while counts below 1 are raised to
  // 1 by the clamp.
  if (bufferCount > kMaxSoundBuffers) return -1;
  bufferCount = ClampBufferCount(bufferCount);
  SOUNDHANDLEDATA* sound = reinterpret_cast<SOUNDHANDLEDATA*>(GetHandleInfoLoading(&SoundHandleManage, handle));
  if (sound == nullptr) return -1;
  if (params->CreateType == kCreateTypeWhole) {
    MEMSTREAM* memory = MemStreamOpen(bytes, static_cast<size_t>(size));
    SOUNDCONV conv;
    if (memory == nullptr || SetupSoundConvert(&conv, GetMemStreamFunctions(), reinterpret_cast<STREAMHANDLE>(memory),
                                               params->SkipMask, params->Option1, params->Option2) != 0) {
      if (memory != nullptr) MemStreamClose(reinterpret_cast<STREAMHANDLE>(memory));
      ErrorLogAdd(SJIS("音声ファイルのＰＣＭへの変換に失敗しました"));
      return -1;
    }
    WAVEFORMATEX format = conv.OutFormat;
    // A sound that says it lasts long enough to be streamed is streamed
    // before anything is converted, so a size it only claims is never
    // allocated.
    int declared = GetSoundConvertDestSize(&conv);
    void* pcm = nullptr;
    int pcmSize = 0;
    // The declared PCM size decides whole or streamed before any conversion; at 176400 bytes per
    // second a declared 1764000 bytes counts as 10 seconds and is compared with
    // kStreamThresholdSeconds, while an unknown size (−1) always converts whole.
    bool whole = declared < 0 || declared / static_cast<int>(format.nAvgBytesPerSec) < kStreamThresholdSeconds;
    if (whole && ConvertSoundAll(&conv, &format, &pcm, &pcmSize) != 0) {
      TermSoundConversion(&conv);
      MemStreamClose(reinterpret_cast<STREAMHANDLE>(memory));
      ErrorLogAdd(SJIS("音声ファイルを格納するメモリ領域の確保に失敗しました"));
      return -1;
    }
    // The conversion and the memory stream are closed on every path here; the PCM block stays
    // owned by this function until it is stored on the handle.
    TermSoundConversion(&conv);
    MemStreamClose(reinterpret_cast<STREAMHANDLE>(memory));
    if (whole && pcmSize == 0) {
      // Frames that decode to nothing: no buffer can hold no sound, and a
      // stream of it would only play silence.
      MemFree(pcm);
      ErrorLogAdd(SJIS("音声ファイルのＰＣＭへの変換に失敗しました"));
      return -1;
    }

    // The size actually converted is checked again, since it may differ from the declared one; a
    // sound that turns out too long, or whose buffers cannot be made, falls through to streaming.
    if (whole && pcmSize / static_cast<int>(format.nAvgBytesPerSec) < kStreamThresholdSeconds &&
        CreateSoundBuffers(&format, pcmSize, 0, bufferCount, sound) == 0) {
      sound->Frequency = static_cast<int>(format.nSamplesPerSec);
      // The count of handles that use PcmData; SoundDeleteCallback frees the data and this counter
      // when it drops to zero.
      sound->PcmRefCount = static_cast<int*>(MemAlloc(sizeof(int)));
      if (sound->PcmRefCount == nullptr) {
        MemFree(pcm);
        ErrorLogAdd(SJIS("サウンドデータの参照数を保存するメモリ領域の確保に失敗しました"));
        return -1;
      }
      sound->Format = format;
      sound->PcmData = pcm;
      sound->PcmSize = pcmSize;
      *sound->PcmRefCount = 1;
      // Every buffer, duplicates included, is locked over the whole PCM size and filled by copying
      // both lock parts.
      for (int i = 0; i < sound->BufferCount; ++i) {
        void *part1 = nullptr, *part2 = nullptr;
        DWORD size1 = 0, size2 = 0;
        if (SoundBufferLock(&sound->Buffer[i], 0, static_cast<DWORD>(pcmSize), &part1, &size1, &part2, &size2) != 0) {
          ErrorLogAdd(SJIS("サウンドデータの転送に失敗しました_1"));
          return -1;
        }
        std::memcpy(part1, pcm, size1);
        if (part2 != nullptr) std::memcpy(part2, static_cast<uint8_t*>(pcm) + size1, size2);
        if (SoundBufferUnlock(&sound->Buffer[i], part1, size1, part2, size2) != 0) {
          ErrorLogAdd(SJIS("サウンドデータの転送に失敗しました_2"));
          return -1;
        }
      }
      return 0;
    }
    // The converted PCM is dropped and the load goes on as a stream over the file bytes in memory;
    // the change of CreateType is made in the params passed in.
    MemFree(pcm);
    params->CreateType = kCreateTypeMemory;
  }
  // Streaming from the file image in memory.
  if (AddStreamSoundMemToMem(params, bytes, size, 0, handle, params->CreateType, shareHandle, asyncFlag) != 0) {
    return -1;
  }
  SetupStreamSoundMem(handle, asyncFlag);
  return 0;
}

int LoadSoundMemCore(int handle, LOADSOUND_GPARAM* params, const char* path, int bufferCount, int shareHandle,
                     int asyncFlag) {
  bufferCount = ClampBufferCount(bufferCount);
  // Every type but whole streams straight from the file; a whole load first reads the file into
  // memory, and the image is freed once LoadSoundMemFromImage returns.
  if (params->CreateType != kCreateTypeWhole) {
    if (AddStreamSoundMemToFile(params, path, 0, handle, params->CreateType, shareHandle, asyncFlag) != 0) return -1;
    SetupStreamSoundMem(handle, asyncFlag);
    return 0;
  }
  void* bytes = nullptr;
  int size = 0;
  if (LoadFileToMemory(path, &bytes, &size) != 0) {
    ErrorLogFmtAdd(SJIS("右記の音声ファイルのロードに失敗しました_1：%s"), path);
    return -1;
  }
  int result = LoadSoundMemFromImage(handle, params, bytes, size, bufferCount, shareHandle, asyncFlag);
  if (result != 0) ErrorLogFmtAdd(SJIS("右記の音声ファイルのロードに失敗しました_2：%s"), path);
  MemFree(bytes);
  return result;
}

namespace {

// The loading task of an asynchronous load: the load runs on a worker, the
// handle counts as loading until it is done, and a failed load deletes its
// handle (after the count is lowered: a deletion waits for pending loads).
void LoadSoundMemTask(ASYNCLOADDATA* task) {
  int offset = 0;
  LOADSOUND_GPARAM params;
  // Fields are read in the order QueueLoadTask's pack writes them: params, handle, path, buffer
  // count, share handle.
  std::memcpy(&params, ReadTaskBlock(task, &offset), sizeof(params));
  int handle = ReadTaskInt(task, &offset);
  const char* path = ReadTaskString(task, &offset);
  int bufferCount = ReadTaskInt(task, &offset);
  int shareHandle = ReadTaskInt(task, &offset);
  int result = LoadSoundMemCore(handle, &params, path, bufferCount, shareHandle, 1);
  // The result is stored on the handle only while it can still be found.
  HANDLEINFO* info = GetHandleInfoLoading(&SoundHandleManage, handle);
  if (info != nullptr) info->asyncLoadResult = result;
  DecHandleLoadCount(&SoundHandleManage, handle);
  if (result != 0) DeleteHandle(&SoundHandleManage, handle);
}

bool QueueLoadTask(int handle, const LOADSOUND_GPARAM* params, const char* fullPath, int bufferCount,
                   int shareHandle) {
  // Stops at the first failed write, and the task is queued only when every field was packed.
  auto pack = [&](ASYNCLOADDATA* task, int* offset) {
    return WriteTaskBlock(task, offset, params, sizeof(*params)) == 0 && WriteTaskInt(task, offset, handle) == 0 &&
           WriteTaskString(task, offset, fullPath) == 0 && WriteTaskInt(task, offset, bufferCount) == 0 &&
           WriteTaskInt(task, offset, shareHandle) == 0;
  };
  return QueuePackedHandleTask(&SoundHandleManage, handle, LoadSoundMemTask, pack);
}

}  // namespace

int LoadSoundMemBase(const LOADSOUND_GPARAM* params, const char* path, int bufferCount, int shareHandle,
                     int asyncFlag, int runNowFlag) {
  // A handle is made before anything else; every failure after that deletes it again, so a failed
  // load leaves no handle behind.
  if (!SoundSysData.InitializeFlag || path == nullptr) return -1;
  int handle = NewHandle(&SoundHandleManage, -1);
  if (handle == -1) return -1;
  if (asyncFlag && !runNowFlag) {
    // The current directory may change before the task runs.
    char fullPath[kFilePathMax];
    if (ConvertFullPath(path, fullPath, nullptr) != 0 ||
        !QueueLoadTask(handle, params, fullPath, bufferCount, shareHandle)) {
      DeleteHandle(&SoundHandleManage, handle);
      return -1;
    }
    return handle;
  }
  // The core load runs on a copy because LoadSoundMemFromImage may rewrite CreateType.
  LOADSOUND_GPARAM copy = *params;
  if (LoadSoundMemCore(handle, &copy, path, bufferCount, shareHandle, 0) != 0) {
    DeleteHandle(&SoundHandleManage, handle);
    return -1;
  }
  return handle;
}

int LoadSoundMem(const char* fileName, int bufferNum, int unionHandle) {
  LOADSOUND_GPARAM params;
  GetCreateSoundParams(&params);
  return LoadSoundMemBase(&params, fileName, bufferNum, unionHandle, GetAsyncLoadDefault(), 0);
}

// The current buffer advances round-robin (with three buffers, 2 goes to 0); the cursor read from
// the previous buffer becomes the new one's start when topFlag is 0, and a chosen buffer that is
// already playing is left alone unless topFlag asks to stop and rewind it.
int SelectNextSoundBuffer(SOUNDHANDLEDATA* sound, int topFlag, int* alreadyPlaying) {
  *alreadyPlaying = 0;
  DWORD position = 0;
  SoundBufferGetCurrentPosition(&sound->Buffer[sound->CurrentBuffer], &position, nullptr);
  sound->CurrentBuffer = (sound->CurrentBuffer + 1) % sound->BufferCount;
  SOUNDBUFFER* chosen = &sound->Buffer[sound->CurrentBuffer];
  if (!chosen->Valid) return -1;
  int playing = 0;
  SoundBufferGetStatus(chosen, &playing);
  if (playing) {
    if (!topFlag) {
      *alreadyPlaying = 1;
      return 0;
    }
    SoundBufferStop(chosen);
  }
  SoundBufferSetCurrentPosition(chosen, topFlag ? 0 : position);
  ApplySoundSettings(sound, chosen);
  return 0;
}

void WaitSoundWindowActive() { WaitWindowActive(); }

int WaitWhileSoundPlays(int handle) {
  while (ProcessMessageCore() == 0 && CheckSoundMem(handle) == 1) SleepWrap(kWaitPollMs);
  return 0;
}

// A normal play blocks until the sound ends; a loop play sets the looping flag; any other type
// returns as soon as playback starts; stream handles go to PlayStreamSoundMem.
int PlaySoundMem(int soundHandle, int playType, int topPositionFlag) {
  if (!SoundSysData.InitializeFlag) return -1;
  WaitSoundWindowActive();
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  if (sound->StreamFlag) return PlayStreamSoundMem(soundHandle, playType, topPositionFlag);
  if (sound->BufferCount < 1) return -1;
  int alreadyPlaying = 0;
  if (SelectNextSoundBuffer(sound, topPositionFlag, &alreadyPlaying) != 0) return -1;
  if (alreadyPlaying) return 0;
  if (SoundBufferPlay(&sound->Buffer[sound->CurrentBuffer], playType == kPlayTypeLoop) != 0) return -1;
  if (playType != kPlayTypeNormal) return 0;
  return WaitWhileSoundPlays(soundHandle);
}

// 1 when any buffer plays; a buffer whose status cannot be read counts as not playing.
int CheckSoundMem(int soundHandle) {
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  if (sound->StreamFlag) return CheckStreamSoundMem(soundHandle);
  for (int i = 0; i < sound->BufferCount; ++i) {
    int playing = 0;
    if (SoundBufferGetStatus(&sound->Buffer[i], &playing) == 0 && playing) return 1;
  }
  return 0;
}

// Unlike StopStaticSound, a status error returns -1 at once and leaves the later buffers
// unvisited.
int StopSoundMem(int soundHandle) {
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  if (sound->StreamFlag) return StopStreamSoundMem(soundHandle);
  for (int i = 0; i < sound->BufferCount; ++i) {
    sound->PauseFlag[i] = 0;
    sound->WasPlayingFlag[i] = 0;
    int playing = 0;
    if (SoundBufferGetStatus(&sound->Buffer[i], &playing) != 0) return -1;
    if (playing) SoundBufferStop(&sound->Buffer[i]);
  }
  return 0;
}

// Every buffer gets the new level now, and Volume keeps it for the plays that follow.
int ChangeVolumeSoundMem(int volumePal, int soundHandle) {
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  int decibel = SoundVolumeToDecibel(volumePal);
  for (int i = 0; i < sound->BufferCount; ++i) SoundBufferSetVolume(&sound->Buffer[i], decibel);
  sound->Volume = decibel;
  return 0;
}

int GetSoundTotalSample(int soundHandle) {
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  if (sound->StreamFlag) return sound->TotalSamples;
  // Frames in the stored PCM: 176400 bytes at a block align of 4 give 44100 samples; a zero align
  // gives 0.
  return sound->Format.nBlockAlign != 0 ? sound->PcmSize / sound->Format.nBlockAlign : 0;
}

int GetSoundTotalTime(int soundHandle) {
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  // 44100 samples at 44100 Hz give 1000 ms.
  return SamplesToMs(GetSoundTotalSample(soundHandle), static_cast<int>(sound->Format.nSamplesPerSec));
}

int GetSoundCurrentTime(int soundHandle) {
  SOUNDHANDLEDATA* sound = GetSoundData(soundHandle);
  if (sound == nullptr) return -1;
  int rate = static_cast<int>(sound->Format.nSamplesPerSec);
  int align = sound->Format.nBlockAlign;
  if (align == 0) return 0;
  // A static sound's time is the current buffer's play cursor in bytes divided by the block align.
  if (!sound->StreamFlag) {
    DWORD position = 0;
    SoundBufferGetCurrentPosition(&sound->Buffer[sound->CurrentBuffer], &position, nullptr);
    return SamplesToMs(static_cast<int>(position / static_cast<DWORD>(align)), rate);
  }
  // The stream's play position is updated under the stream lock because the stream thread changes
  // it; the result is capped at the total time.
  EnterCriticalSectionWrap(&SoundHandleManage.lock);
  UpdateStreamPlayPosition(sound, -1);
  int time = SamplesToMs(sound->PlayedBytes / align, rate);
  LeaveCriticalSectionWrap(&SoundHandleManage.lock);
  int total = GetSoundTotalTime(soundHandle);
  return time > total ? total : time;
}

int DeleteSoundMem(int soundHandle, int) {
  if (!SoundSysData.InitializeFlag) return -1;
  return DeleteHandle(&SoundHandleManage, soundHandle);
}

// Pausing marks each valid, unmarked buffer and records whether it was playing, so a second pause
// cannot overwrite that record; resuming plays only marked buffers that were playing, with their
// own loop flag, then clears every mark.
int PauseSoundMemAll(int pause) {
  if (!SoundSysData.InitializeFlag) return -1;
  EnterCriticalSectionWrap(&SoundHandleManage.lock);
  for (HANDLELIST* node = SoundHandleManage.listHead.next; node != &SoundHandleManage.listTail; node = node->next) {
    SOUNDHANDLEDATA* sound = static_cast<SOUNDHANDLEDATA*>(node->data);
    for (int i = 0; i < kMaxSoundBuffers; ++i) {
      SOUNDBUFFER* buffer = &sound->Buffer[i];
      if (pause) {
        if (!buffer->Valid || sound->PauseFlag[i]) continue;
        int playing = 0;
        // A buffer whose status cannot be read is left unmarked and so is not restarted on resume.
        if (SoundBufferGetStatus(buffer, &playing) != 0) {
          sound->PauseFlag[i] = 0;
          continue;
        }
        sound->PauseFlag[i] = 1;
        sound->WasPlayingFlag[i] = playing;
        if (playing) SoundBufferStop(buffer);
      } else {
        if (buffer->Valid && sound->PauseFlag[i] && sound->WasPlayingFlag[i]) SoundBufferPlay(buffer, buffer->Loop);
        sound->PauseFlag[i] = 0;
      }
    }
  }
  LeaveCriticalSectionWrap(&SoundHandleManage.lock);
  return 0;
}

// A static sound stops its buffers, releases each valid one and drops its share of the PCM; a
// stream sound first stops, then leaves any owner it shared, and is kept alive while other handles
// share it.
int SoundDeleteCallback(HANDLEINFO* info) {
  SOUNDHANDLEDATA* sound = reinterpret_cast<SOUNDHANDLEDATA*>(info);
  if (!sound->StreamFlag) {
    if (sound->Buffer[0].Valid) StopStaticSound(sound);
    for (SOUNDBUFFER& buffer : sound->Buffer) {
      if (buffer.Valid) SoundBufferRelease(&buffer);
    }
    if (sound->PcmRefCount != nullptr && --*sound->PcmRefCount == 0) {
      MemFree(sound->PcmData);
      MemFree(sound->PcmRefCount);
    }
    sound->PcmData = nullptr;
    sound->PcmRefCount = nullptr;
    return 0;
  }
  StopStreamSoundMem(info->handle);
  // A sharer lowers the owner's count, clears itself as the owner's current user, and finishes the
  // owner's deletion if that was pending; its own buffer slot is reset without being released.
  if (sound->ShareOwner != -1) {
    auto* owner = reinterpret_cast<SOUNDHANDLEDATA*>(GetHandleInfoLoading(&SoundHandleManage, sound->ShareOwner));
    if (owner != nullptr) {
      --owner->ShareCount;
      if (owner->CurrentUser == info->handle) owner->CurrentUser = -1;
      if (owner->DeletePending && owner != sound) DeleteHandle(&SoundHandleManage, owner->HandleInfo.handle);
    }
    sound->ShareOwner = -1;
    sound->StreamFlag = 1;
    sound->Buffer[0] = SOUNDBUFFER{};
  }
  // While other handles still share this one it returns 1 and is marked pending; the last sharer's
  // deletion calls DeleteHandle on it.
  if (sound->ShareCount > 0) {
    sound->DeletePending = 1;
    return 1;
  }
  // A non-null next means the node is still in the stream list; it is unlinked and nulled so a
  // second pass does not unlink it again.
  if (sound->StreamNode.next != nullptr) {
    LinkListRemove(&sound->StreamNode);
    sound->StreamNode.next = nullptr;
  }
  ReleaseStreamSources(sound);
  if (sound->Buffer[0].Valid) SoundBufferRelease(&sound->Buffer[0]);
  return 0;
}
