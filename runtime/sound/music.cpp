// Music: MIDI through the MCI sequencer from a temporary file (or through a
// DirectMusic segment), and everything else as a stream sound handle.
#include "runtime/sound/music.h"

#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/music/mci.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/sound/sound_handle.h"

namespace {

// Number of message-pump passes StopMusicMem runs after closing the MCI device; it counts passes,
// not time.
constexpr int kStopDrainPasses = 5;
// New music handles start at this volume (MusicAddCallback). At this value SetVolumeMusic also
// passes the DirectMusic master volume through unchanged.
constexpr int kMusicVolumeMax = 255;
// SetVolumeMusic scales DirectMusic volume between minus this value and the master volume. For
// example, volume 0 gives -10000.
constexpr LONG kDirectMusicVolumeFloor = 10000;
// REFERENCE_TIME counts 100-nanosecond units, so dividing by this gives milliseconds. For example,
// 25000000 becomes a StartTime of 2500.
constexpr LONGLONG kReferenceTimePerMs = 10000;

// The single current piece of music and its MCI and temporary-file bookkeeping. ResetMusicState
// zeroes all of it.
struct MUSICSTATE {
  int Current;  // a music or sound handle, 0 for none
  // Nonzero when Current belongs to SoundHandleManage rather than MusicHandleManage. The stop,
  // check and volume paths all branch on this.
  int CurrentIsSound;
  // The music handle last started by PlayMusicMem. The next PlayMusicMem stops it, and
  // MusicDeleteCallback clears it when that handle is deleted.
  int CurrentMidiHandle;
  // When 1, ProcessMciMusicNotify restarts playback from 0. StopMusicMem clears it first, so the
  // same call closes the device instead.
  int MidiLoopFlag;
  // CheckMusicMem reports this in MCI mode. PlayMusicMem sets it in both modes, and it is cleared
  // only when ProcessMciMusicNotify closes the device.
  int MciPlayingFlag;
  MCIDEVICEID MciDeviceId;
  char TempFileName[kFilePathMax];
  // TempFileExists guards the DeleteFileA call. TempFileInUse marks a file backing a started
  // sequencer, which the stop and blocking-play paths delete.
  int TempFileExists;
  int TempFileInUse;
};

MUSICSTATE gMusic;

// Calls mciSendCommandA through DllFunctionTable. A missing entry yields MCIERR_HARDWARE, and
// callers treat that like any other nonzero MCI error.
MCIERROR MciSend(MCIDEVICEID device, UINT message, DWORD_PTR flags, void* parameters) {
  auto send = reinterpret_cast<decltype(&::mciSendCommandA)>(DllFunctionTable.mciSendCommandAFunc);
  if (send == nullptr) return MCIERR_HARDWARE;
  return send(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters));
}

// Closes whichever device id is stored. The id itself is left in gMusic.
void CloseMciDevice() {
  MCI_GENERIC_PARMS close = {};
  MciSend(gMusic.MciDeviceId, MCI_CLOSE, 0, &close);
}

// Returns null when the sound system is not initialized; otherwise it returns whatever
// GetHandleInfo gives for the handle.
MUSICHANDLEDATA* GetMusicData(int handle) {
  if (!SoundSysData.InitializeFlag) return nullptr;
  return reinterpret_cast<MUSICHANDLEDATA*>(GetHandleInfo(&MusicHandleManage, handle));
}

// The MIDI bytes in a fresh temporary file.
bool WriteTemporaryMidiFile(const MUSICHANDLEDATA* music) {
  // CreateTempFile fills TempFileName. TempFileExists is set before writing so that a failed write
  // still lets DeleteTemporaryMidiFile remove the file.
  HANDLE file = CreateTempFile(gMusic.TempFileName);
  if (file == INVALID_HANDLE_VALUE) return false;
  gMusic.TempFileExists = 1;
  DWORD written = 0;
  BOOL ok = WriteFile(file, music->MidiData, static_cast<DWORD>(music->MidiSize), &written, nullptr);
  CloseHandle(file);
  // A short write counts as failure, which PlayMciMidi turns into its return value 1.
  return ok && written == static_cast<DWORD>(music->MidiSize);
}

// Deletes the current handle from the manager that CurrentIsSound selects, then forgets it. There
// is no explicit stop call here.
void DeleteCurrentMusic() {
  if (gMusic.Current == 0) return;
  if (gMusic.CurrentIsSound) {
    DeleteHandle(&SoundHandleManage, gMusic.Current);
  } else {
    DeleteHandle(&MusicHandleManage, gMusic.Current);
  }
  gMusic.Current = 0;
  gMusic.CurrentIsSound = 0;
}

// The file as a stream sound that keeps its bytes in memory.
LOADSOUND_GPARAM StreamedParams() {
  LOADSOUND_GPARAM params;
  GetCreateSoundParams(&params);
  params.CreateType = kCreateTypeMemory;
  return params;
}

// Keeps a private copy in MidiData, which MusicDeleteCallback frees. In DirectMusic mode the
// segment is built over that same copy. A size of 0 or less allocates 1 byte. If getting the
// segment fails, MidiData stays set and -1 is returned.
int LoadMusicMemFromImage(MUSICHANDLEDATA* music, const void* bytes, int size) {
  void* copy = MemAlloc(size > 0 ? static_cast<size_t>(size) : 1);
  if (copy == nullptr) {
    ErrorLogAdd(SJIS("ミュージックデータを一時的に保存しておくメモリ領域の確保に失敗しました\n"));
    return -1;
  }
  std::memcpy(copy, bytes, static_cast<size_t>(size));
  music->MidiData = copy;
  music->MidiSize = size;
  if (SoundSysData.MidiMode == kMidiModeDirectMusic) {
    IDirectMusicLoader8* loader = SoundSysData.DirectMusicLoader;
    loader->ClearCache(GUID_DirectMusicAllTypes);
    DMUS_OBJECTDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.pbMemData = static_cast<LPBYTE>(copy);
    desc.llMemLength = size;
    if (FAILED(loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&music->Segment)))) {
      music->Segment = nullptr;
      ErrorLogAdd(SJIS("ミュージックデータから DirectMusicSegment8 を取得する処理が失敗しました\n"));
      return -1;
    }
    music->Segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
    music->Segment->Download(SoundSysData.DirectMusicPerformance);
  }
  // Loaded but not playing.
  music->PlayFlag = 0;
  return 0;
}

// MIDI through MCI; 1 when the sequencer does not take the file.
int PlayMciMidi(MUSICHANDLEDATA* music) {
  // TempFileName is reused, so any previous temporary file goes first.
  DeleteTemporaryMidiFile();
  if (!WriteTemporaryMidiFile(music)) {
    DeleteTemporaryMidiFile();
    return 1;
  }
  MCI_OPEN_PARMSA open = {};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = gMusic.TempFileName;
  if (MciSend(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open) != 0) {
    DeleteTemporaryMidiFile();
    return 1;
  }
  gMusic.MciDeviceId = open.wDeviceID;
  MCI_STATUS_PARMS status = {};
  status.dwItem = MCI_SEQ_STATUS_PORT;
  if (MciSend(gMusic.MciDeviceId, MCI_STATUS, MCI_STATUS_ITEM, &status) != 0) {
    CloseMciDevice();
    ErrorLogAdd(SJIS("ＭＩＤＩ演奏開始処理でエラーが起きました１\n"));
    DeleteTemporaryMidiFile();
    return -1;
  }
  // Only the MIDI mapper port is played. Any other port is an error (-1), not the stream-sound
  // fallback.
  if (status.dwReturn != MIDI_MAPPER) {
    CloseMciDevice();
    ErrorLogAdd(SJIS("ＭＩＤＩ演奏開始処理でエラーが起きました２\n"));
    DeleteTemporaryMidiFile();
    return -1;
  }
  MCI_PLAY_PARMS play = {};
  // With MCI_NOTIFY, the end-of-play notification goes to the main window; ProcessMciMusicNotify
  // handles it.
  play.dwCallback = reinterpret_cast<DWORD_PTR>(GetMainWindowHandle());
  if (MciSend(gMusic.MciDeviceId, MCI_PLAY, MCI_NOTIFY, &play) != 0) {
    CloseMciDevice();
    ErrorLogAdd(SJIS("ＭＩＤＩ演奏に失敗しました\n"));
    DeleteTemporaryMidiFile();
    return -1;
  }
  // Set only after play succeeds, so the stop paths delete the file only for a started sequencer.
  gMusic.TempFileInUse = 1;
  return 0;
}

}  // namespace

// Clears both flags even when no file existed; the name is kept.
void DeleteTemporaryMidiFile() {
  if (gMusic.TempFileExists) DeleteFileA(gMusic.TempFileName);
  gMusic.TempFileExists = 0;
  gMusic.TempFileInUse = 0;
}

// The file must be deleted before memset wipes TempFileExists and TempFileName.
void ResetMusicState() {
  DeleteTemporaryMidiFile();
  std::memset(&gMusic, 0, sizeof(gMusic));
}

// isSound may be null.
int GetCurrentMusicHandle(int* isSound) {
  if (isSound != nullptr) *isSound = gMusic.CurrentIsSound;
  return gMusic.Current;
}

void MusicAddCallback(HANDLEINFO* info) { reinterpret_cast<MUSICHANDLEDATA*>(info)->Volume = kMusicVolumeMax; }

// Stops the music if it is playing, unloads and releases its segment, zeroes and frees the copy,
// and clears CurrentMidiHandle if it is this handle. Always returns 0.
int MusicDeleteCallback(HANDLEINFO* info) {
  MUSICHANDLEDATA* music = reinterpret_cast<MUSICHANDLEDATA*>(info);
  if (music->PlayFlag) StopMusicMem(info->handle);
  if (music->Segment != nullptr) {
    if (SoundSysData.DirectMusicPerformance != nullptr) music->Segment->Unload(SoundSysData.DirectMusicPerformance);
    if (SoundSysData.DirectMusicLoader != nullptr) SoundSysData.DirectMusicLoader->ReleaseObjectByUnknown(music->Segment);
    music->Segment->Release();
    music->Segment = nullptr;
  }
  if (music->MidiData != nullptr) {
    std::memset(music->MidiData, 0, static_cast<size_t>(music->MidiSize));
    MemFree(music->MidiData);
  }
  music->MidiData = nullptr;
  music->MidiSize = 0;
  if (gMusic.CurrentMidiHandle == info->handle) gMusic.CurrentMidiHandle = 0;
  return 0;
}

// asyncFlag selects the loading lookup so a handle still being loaded is found. The whole file
// goes into a temporary buffer, LoadMusicMemFromImage copies it, and the buffer is freed. A
// negative size or one above INT32_MAX fails as a memory error. A short read passes on only the
// bytes actually read.
int LoadMusicMem(int handle, const char* path, int asyncFlag) {
  auto* music = reinterpret_cast<MUSICHANDLEDATA*>(asyncFlag ? GetHandleInfoLoading(&MusicHandleManage, handle)
                                                             : GetHandleInfo(&MusicHandleManage, handle));
  if (music == nullptr || path == nullptr) return -1;
  STREAMHANDLE file = FileFuncOpen(path, 0, 1, 0);
  if (file == 0) {
    ErrorLogFmtAdd(SJIS("ミュージックファイル %s の読み込みに失敗しました in LoadMusicMem"), path);
    return -1;
  }
  FileFuncSeek(file, 0, kSeekEnd);
  int64_t size = FileFuncTell(file);
  FileFuncSeek(file, 0, kSeekSet);
  void* bytes = size >= 0 && size <= INT32_MAX ? MemAlloc(size > 0 ? static_cast<size_t>(size) : 1) : nullptr;
  if (bytes == nullptr) {
    FileFuncClose(file);
    ErrorLogFmtAdd(SJIS("ミュージックファイル %s を読み込むメモリ領域の確保に失敗しました in LoadMusicMem"), path);
    return -1;
  }
  size_t read = FileFuncRead(bytes, 1, static_cast<size_t>(size), file);
  FileFuncClose(file);
  int result = LoadMusicMemFromImage(music, bytes, static_cast<int>(read));
  MemFree(bytes);
  return result;
}

// Stopping can pump messages in MCI mode, so the handle is looked up again afterwards. It fails
// with -1 if the handle is gone by then.
int PlayMusicMem(int handle, int playType) {
  MUSICHANDLEDATA* music = GetMusicData(handle);
  if (music == nullptr) return -1;
  WaitSoundWindowActive();
  if (gMusic.CurrentMidiHandle != 0) StopMusicMem(gMusic.CurrentMidiHandle);
  music = GetMusicData(handle);
  if (music == nullptr) return -1;

  if (SoundSysData.MidiMode == kMidiModeMci) {
    int result = PlayMciMidi(music);
    if (result < 0) return -1;
    // In this fallback the music handle is deleted and a sound handle takes its place as Current,
    // with the volume carried over. The caller's handle is invalid afterwards, although 0 is
    // returned.
    if (result == 1) {
      // Not MIDI: the bytes play as a stream sound in the music's place.
      int sound = NewHandle(&SoundHandleManage, -1);
      LOADSOUND_GPARAM params = StreamedParams();
      if (sound == -1 || LoadSoundMemFromImage(sound, &params, music->MidiData, music->MidiSize, 1, -1, 0) != 0) {
        if (sound != -1) DeleteHandle(&SoundHandleManage, sound);
        // A failed fallback leaves no current music but keeps the music handle.
        if (gMusic.Current == handle) gMusic.Current = 0;
        return -1;
      }
      int volume = music->Volume;
      DeleteHandle(&MusicHandleManage, handle);
      gMusic.Current = sound;
      gMusic.CurrentIsSound = 1;
      ChangeVolumeSoundMem(volume, sound);
      PlaySoundMem(sound, playType, 1);
      return 0;
    }
  } else {
    // Looping maps to infinite repeats. StartTime is then the performance time in milliseconds.
    music->Segment->SetRepeats(playType == kPlayTypeLoop ? DMUS_SEG_REPEAT_INFINITE : 0);
    SoundSysData.DirectMusicPerformance->PlaySegmentEx(music->Segment, nullptr, nullptr, DMUS_SEGF_DEFAULT, 0,
                                                       nullptr, nullptr, nullptr);
    REFERENCE_TIME now = 0;
    SoundSysData.DirectMusicPerformance->GetTime(&now, nullptr);
    music->StartTime = static_cast<int>(now / kReferenceTimePerMs);
    // DirectMusic uses no temporary file.
    gMusic.TempFileInUse = 0;
  }
  gMusic.MciPlayingFlag = 1;
  gMusic.CurrentMidiHandle = handle;
  gMusic.MidiLoopFlag = playType == kPlayTypeLoop ? 1 : 0;
  music->PlayFlag = 1;
  music->SeenPlayingFlag = 0;
  // A normal play blocks: it pumps messages and sleeps 1 ms until CheckMusicMem stops returning 1
  // or ProcessMessageCore returns nonzero.
  if (playType == kPlayTypeNormal) {
    while (ProcessMessageCore() == 0 && CheckMusicMem(handle) == 1) SleepWrap(1);
    if (gMusic.TempFileInUse) DeleteTemporaryMidiFile();
  }
  return 0;
}

// StopMusicMem also calls this after clearing MidiLoopFlag, purely to close the device. Always
// returns 0.
int ProcessMciMusicNotify() {
  if (gMusic.MidiLoopFlag == 1) {
    MCI_PLAY_PARMS play = {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(GetMainWindowHandle());
    play.dwFrom = 0;
    MciSend(gMusic.MciDeviceId, MCI_PLAY, MCI_NOTIFY | MCI_FROM, &play);
    gMusic.MciPlayingFlag = 1;
  } else if (gMusic.MciPlayingFlag == 1) {
    CloseMciDevice();
    gMusic.MciPlayingFlag = 0;
  }
  return 0;
}

// Returns -1 when the sound system or handle manager is not initialized; otherwise 0. It does
// nothing in MCI mode. PlayFlag is cleared only after a segment has once been seen playing, so a
// segment that has not started yet is not taken as ended. Trace: not playing leaves both flags,
// playing sets SeenPlayingFlag, and a later not-playing sets PlayFlag to 0.
int ProcessMusicMemAll() {
  if (!SoundSysData.InitializeFlag || !MusicHandleManage.initialized) return -1;
  if (SoundSysData.MidiMode != kMidiModeDirectMusic) return 0;
  for (int slot = MusicHandleManage.lowestUsed; slot <= MusicHandleManage.highestUsed; ++slot) {
    auto* music = reinterpret_cast<MUSICHANDLEDATA*>(MusicHandleManage.handles[slot]);
    if (music == nullptr || !music->PlayFlag || music->Segment == nullptr) continue;
    bool playing = SoundSysData.DirectMusicPerformance->IsPlaying(music->Segment, nullptr) == S_OK;
    if (music->SeenPlayingFlag) {
      music->PlayFlag = playing ? 1 : 0;
    } else if (playing) {
      music->SeenPlayingFlag = 1;
    }
  }
  return 0;
}

int StopMusicMem(int handle) {
  MUSICHANDLEDATA* music = reinterpret_cast<MUSICHANDLEDATA*>(GetHandleInfoLoading(&MusicHandleManage, handle));
  if (!SoundSysData.InitializeFlag || music == nullptr) return -1;
  // When the current music is a sound, that sound is stopped and deleted whatever handle was
  // passed.
  if (gMusic.Current != 0 && gMusic.CurrentIsSound) {
    StopSoundMem(gMusic.Current);
    DeleteSoundMem(gMusic.Current);
    gMusic.Current = 0;
    gMusic.CurrentIsSound = 0;
    return 0;
  }
  gMusic.MidiLoopFlag = 0;
  if (SoundSysData.MidiMode == kMidiModeMci) {
    ProcessMciMusicNotify();
    // Late notifications of the closed device are drained before anything
    // new is opened.
    for (int i = 0; i < kStopDrainPasses; ++i) ProcessMessageCore();
  } else if (music->Segment != nullptr) {
    SoundSysData.DirectMusicPerformance->StopEx(music->Segment, 0, 0);
  }
  if (gMusic.TempFileInUse) DeleteTemporaryMidiFile();
  music->PlayFlag = 0;
  music->SeenPlayingFlag = 0;
  return 0;
}

// In MCI mode the answer is the single global MciPlayingFlag, not a per-handle flag.
int CheckMusicMem(int handle) {
  if (gMusic.Current != 0 && gMusic.CurrentIsSound) return CheckSoundMem(gMusic.Current);
  MUSICHANDLEDATA* music = GetMusicData(handle);
  if (music == nullptr) return -1;
  if (SoundSysData.MidiMode == kMidiModeMci) return gMusic.MciPlayingFlag;
  return music->PlayFlag;
}

// The current music is dropped before any check, so even a failing call leaves none. The order is:
// load into a music handle, try PlayMusicMem, and if that fails load the file itself as a stream
// sound.
int PlayMusic(const char* fileName, int playType) {
  DeleteCurrentMusic();
  if (!SoundSysData.InitializeFlag || fileName == nullptr) return -1;
  WaitSoundWindowActive();
  int handle = NewHandle(&MusicHandleManage, -1);
  if (handle == -1) return -1;
  if (LoadMusicMem(handle, fileName, 0) != 0) {
    DeleteHandle(&MusicHandleManage, handle);
    return -1;
  }
  gMusic.Current = handle;
  gMusic.CurrentIsSound = 0;
  if (PlayMusicMem(handle, playType) == 0) return 0;

  // Neither the sequencer nor the bytes as a sound: the file as a sound.
  if (GetHandleInfoLoading(&MusicHandleManage, handle) != nullptr) DeleteHandle(&MusicHandleManage, handle);
  gMusic.Current = 0;
  int sound = NewHandle(&SoundHandleManage, -1);
  if (sound == -1) return -1;
  LOADSOUND_GPARAM params = StreamedParams();
  if (LoadSoundMemCore(sound, &params, fileName, 1, -1, 0) != 0) {
    DeleteHandle(&SoundHandleManage, sound);
    return -1;
  }
  gMusic.Current = sound;
  gMusic.CurrentIsSound = 1;
  PlaySoundMem(sound, playType, 1);
  return 0;
}

int StopMusic() {
  if (gMusic.Current == 0) return 0;
  if (gMusic.CurrentIsSound) {
    StopSoundMem(gMusic.Current);
    DeleteSoundMem(gMusic.Current);
  } else {
    StopMusicMem(gMusic.Current);
    DeleteHandle(&MusicHandleManage, gMusic.Current);
  }
  gMusic.Current = 0;
  gMusic.CurrentIsSound = 0;
  return 0;
}

int CheckMusic() {
  if (gMusic.Current == 0) return 0;
  if (gMusic.CurrentIsSound) return CheckSoundMem(gMusic.Current);
  return CheckMusicMem(gMusic.Current);
}

// A sound gets ChangeVolumeSoundMem, and DirectMusic gets the master volume parameter. MCI music
// is unchanged, and the Volume field is not updated.
int SetVolumeMusic(int volume) {
  if (!SoundSysData.InitializeFlag) return -1;
  if (gMusic.Current != 0 && gMusic.CurrentIsSound) {
    ChangeVolumeSoundMem(volume, gMusic.Current);
  } else if (SoundSysData.MidiMode == kMidiModeDirectMusic && SoundSysData.DirectMusicPerformance != nullptr) {
    LONG master = SoundSysData.DirectMusicMasterVolume;
    // Example with master -1000: volume 128 gives 9000/256*128-10000 = -5500. Volume 255 is
    // special-cased, because the formula would give -1036, not -1000.
    LONG value = volume == kMusicVolumeMax
                     ? master
                     : static_cast<LONG>((master + kDirectMusicVolumeFloor) / 256.0 * volume) - kDirectMusicVolumeFloor;
    SoundSysData.DirectMusicPerformance->SetGlobalParam(GUID_PerfMasterVolume, &value, sizeof(value));
  }
  return 0;
}
