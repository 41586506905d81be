// The sound device: the DirectSound object with its primary format and a
// silent buffer that keeps the output running, the three handle managers,
// the device report for the log, and the stream thread.
#include "runtime/sound/sound_device.h"

#include <cstdio>
#include <cstring>

#include "platform/com/com.h"
#include "platform/kernel/kernel.h"
#include "runtime/core/log.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/sound/music.h"
#include "runtime/sound/soft_sound.h"
#include "runtime/sound/sound_handle.h"

// The single device record shared by starting, ending, the stream thread and the handle code; its
// InitializeFlag is what the public calls and the stream thread's loop test before doing any work.
SOUNDSYSTEMDATA SoundSysData;
// The lock of this manager doubles as the stream lock: the stream thread holds it around each
// refill pass, and CreateSoundBuffers takes it to link a stream buffer into the stream list.
HANDLEMANAGE SoundHandleManage;
HANDLEMANAGE SoftSoundHandleManage;
HANDLEMANAGE MusicHandleManage;

namespace {

// Upper bound on the primary buffer's rate; a device whose largest secondary rate is lower gets
// that rate instead, so a device reporting 22050 gets a 22050 Hz primary format.
constexpr DWORD kMaxPrimaryRate = 44100;
// Frames in the looping silent buffer: with its 4-byte frames this gives 100 × 4 = 400 bytes of
// silence.
constexpr int kSilentBufferBlocks = 100;
// Performance channels and output rate handed to InitAudio when MIDI plays through DirectMusic.
constexpr int kDirectMusicChannels = 64;
constexpr DWORD kDirectMusicRate = 44100;
// Bytes for one port description converted from wide characters; the last byte is forced to a
// terminator after conversion.
constexpr int kPortNameBytes = 256;
// Sleep between checks while StopStreamThread waits for the stream thread to leave its loop.
constexpr DWORD kStopPollMs = 2;

// The mode SetMidiMode stores; it is copied into SoundSysData.MidiMode only when
// InitializeDirectSound runs, so a change made while sound is running waits for the next start.
int gRequestedMidiMode = kMidiModeMci;

// *object is cleared before anything else, so a missing CoCreateInstance entry (E_FAIL) leaves the
// caller's pointer null.
HRESULT CreateComObject(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  *object = nullptr;
  if (DllFunctionTable.CoCreateInstanceFunc == nullptr) return E_FAIL;
  return DllFunctionTable.CoCreateInstanceFunc(clsid, nullptr, context, iid, object);
}

// Releases and nulls the pointer; a null pointer is skipped, so releasing twice or releasing a
// never-created object does nothing, which lets ReleaseDevice run after any partial start.
template <typename T>
void SafeRelease(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

const char* OkNo(DWORD flags, DWORD bit) { return (flags & bit) ? "OK" : "NO"; }

// Logs one line per enumerated device and returns TRUE so the enumeration goes on through every
// device.
BOOL CALLBACK DirectSoundEnumCallback(LPGUID, LPCSTR description, LPCSTR module, LPVOID) {
  char line[512];
  std::snprintf(line, sizeof(line), SJIS("モジュール名:%15s  ドライバ記述:%s "), module, description);
  ErrorLogFmtAdd("%s", line);
  return TRUE;
}

// DSOUND.DLL is loaded here only to reach DirectSoundEnumerateA by name, and freed on every path;
// when loading or the lookup fails, the device list and the capability lines are skipped and only
// the failure is logged.
void LogDeviceReport() {
  DSCAPS caps;
  std::memset(&caps, 0, sizeof(caps));
  caps.dwSize = sizeof(caps);
  // The result is not checked; caps was zeroed first, so a failing call only puts zeros in the
  // log.
  SoundSysData.DirectSoundObject->GetCaps(&caps);
  ErrorLogAdd(SJIS("DirectSound デバイスを列挙します\n"));
  ErrorLogTabAdd();
  HMODULE dsound = LoadLibraryA("DSOUND.DLL");
  if (dsound == nullptr) {
    ErrorLogAdd(SJIS("DSOUND.DLL のロードに失敗しました\n"));
  } else {
    auto enumerate = reinterpret_cast<decltype(&::DirectSoundEnumerateA)>(GetProcAddress(dsound, "DirectSoundEnumerateA"));
    if (enumerate == nullptr) {
      FreeLibrary(dsound);
      dsound = nullptr;
      ErrorLogAdd(SJIS("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n"));
    } else {
      enumerate(DirectSoundEnumCallback, nullptr);
      ErrorLogFmtAdd(SJIS("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz "),
                     caps.dwMaxSecondarySampleRate / 1000.0, caps.dwMinSecondarySampleRate / 1000.0);
      ErrorLogFmtAdd(SJIS("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n"), caps.dwTotalHwMemBytes / 1000.0,
                     caps.dwFreeHwMemBytes / 1000.0);
      ErrorLogAdd(SJIS("利用可能サンプリング精度\n"));
      ErrorLogFmtAdd(SJIS(" プライマリ １６bit = %s  ８bit = %s "), OkNo(caps.dwFlags, DSCAPS_PRIMARY16BIT),
                     OkNo(caps.dwFlags, DSCAPS_PRIMARY8BIT));
      ErrorLogFmtAdd(SJIS(" セカンダリ １６bit = %s  ８bit = %s \n"), OkNo(caps.dwFlags, DSCAPS_SECONDARY16BIT),
                     OkNo(caps.dwFlags, DSCAPS_SECONDARY8BIT));
      ErrorLogAdd(SJIS("利用可能チャンネル\n"));
      ErrorLogFmtAdd(SJIS(" プライマリ MONO = %s  STEREO = %s "), OkNo(caps.dwFlags, DSCAPS_PRIMARYMONO),
                     OkNo(caps.dwFlags, DSCAPS_PRIMARYSTEREO));
      ErrorLogFmtAdd(SJIS(" セカンダリ MONO = %s  STEREO = %s \n"), OkNo(caps.dwFlags, DSCAPS_SECONDARYMONO),
                     OkNo(caps.dwFlags, DSCAPS_SECONDARYSTEREO));
      FreeLibrary(dsound);
    }
  }
  ErrorLogTabSub();
}

// MIDI through DirectMusic: the loader, the performance and the DirectSound
// object its InitAudio makes. 1 when the loader is missing (the caller falls
// back to MCI), 0 on success, -1 on failure.
int StartDirectMusic() {
  ErrorLogAdd(SJIS("DirectSound8 の初期化を行います\n"));
  // A missing loader is the only case that returns 1, which makes InitializeDirectSound fall back
  // to MCI; every later failure returns -1 and leaves the created objects for ReleaseDevice.
  if (FAILED(CreateComObject(CLSID_DirectMusicLoader, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                             reinterpret_cast<void**>(&SoundSysData.DirectMusicLoader)))) {
    ErrorLogAdd(SJIS("DirectMusicLoader8 オブジェクトの作成に失敗しました\n"));
    ErrorLogAdd(SJIS("前バージョンでの初期化処理に移ります\n"));
    return 1;
  }
  if (FAILED(CreateComObject(CLSID_DirectMusicPerformance, CLSCTX_INPROC_SERVER, IID_IDirectMusicPerformance8,
                             reinterpret_cast<void**>(&SoundSysData.DirectMusicPerformance)))) {
    ErrorLogAdd(SJIS("DirectMusicPerformance オブジェクトの作成に失敗しました\n"));
    return -1;
  }
  // IDirectMusic is made only to reach IDirectMusic8 for the port list; both are released right
  // after the loop.
  IDirectMusic* music = nullptr;
  if (FAILED(CreateComObject(CLSID_DirectMusic, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                             reinterpret_cast<void**>(&music)))) {
    ErrorLogAdd(SJIS("DirectMusic オブジェクトの取得に失敗しました\n"));
    return -1;
  }
  IDirectMusic8* music8 = nullptr;
  if (FAILED(music->QueryInterface(IID_IDirectMusic8, reinterpret_cast<void**>(&music8)))) {
    music->Release();
    ErrorLogAdd(SJIS("DirectMusic8 オブジェクトの取得に失敗しました\n"));
    return -1;
  }
  // Ports are listed until EnumPort returns anything but S_OK, each logged as an output or input
  // port with its index and description.
  for (DWORD index = 0;; ++index) {
    DMUS_PORTCAPS caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(caps);
    if (music8->EnumPort(index, &caps) != S_OK) break;
    char name[kPortNameBytes];
    name[0] = '\0';
    WideCharToMultiByteWrap(CP_ACP, caps.wszDescription, name, kPortNameBytes);
    name[kPortNameBytes - 1] = '\0';
    ErrorLogFmtAdd("%s  Device%d:%s ", caps.dwClass == DMUS_PC_OUTPUTCLASS ? SJIS("出力ポート") : SJIS("入力ポート"),
                   static_cast<int>(index), name);
  }
  music8->Release();
  music->Release();

  DMUS_AUDIOPARAMS params;
  std::memset(&params, 0, sizeof(params));
  params.dwSize = sizeof(params);
  // fInitNow asks for the audio to be set up within this call; InitAudio also creates the
  // DirectSound object into SoundSysData.DirectSoundObject, which is why this path never runs
  // StartDirectSound.
  params.fInitNow = TRUE;
  params.dwValidData = DMUS_AUDIOPARAMS_FEATURES | DMUS_AUDIOPARAMS_SAMPLERATE;
  params.dwFeatures = DMUS_AUDIOF_ALL;
  params.dwSampleRate = kDirectMusicRate;
  if (FAILED(SoundSysData.DirectMusicPerformance->InitAudio(nullptr, &SoundSysData.DirectSoundObject, nullptr,
                                                            DMUS_APATH_SHARED_STEREOPLUSREVERB, kDirectMusicChannels,
                                                            DMUS_AUDIOF_ALL, &params))) {
    ErrorLogAdd(SJIS("DirectMusicPerformanceオブジェクトの初期化に失敗しました\n"));
    return -1;
  }
  // The performance's master volume as it stands after InitAudio, kept in DirectMusicMasterVolume.
  LONG master = 0;
  SoundSysData.DirectMusicPerformance->GetGlobalParam(GUID_PerfMasterVolume, &master, sizeof(master));
  SoundSysData.DirectMusicMasterVolume = master;
  return 0;
}

// The DirectSound object, its cooperative level and the primary format.
int StartDirectSound() {
  ErrorLogAdd(SJIS("DirectSound の初期化を行います\n"));
  ErrorLogAdd(SJIS("DirectSound インターフェースの取得を行います....  "));
  if (FAILED(CreateComObject(CLSID_DirectSound, CLSCTX_ALL, IID_IDirectSound,
                             reinterpret_cast<void**>(&SoundSysData.DirectSoundObject)))) {
    ErrorLogAdd(SJIS("DirectSoundインターフェースの作成に失敗しました\n"));
    return -1;
  }
  ErrorLogAdd(SJIS("成功\n"));
  ErrorLogAdd(SJIS("引き続きインターフェースの初期化処理...  "));
  // A null device GUID selects the default output device; on failure the object is released so the
  // start can report -1 with nothing left open.
  HRESULT hr = SoundSysData.DirectSoundObject->Initialize(nullptr);
  if (FAILED(hr)) {
    ErrorLogAdd(SJIS("初期化に失敗しました\n"));
    ErrorLogFmtAdd(SJIS("エラーコード %x"), static_cast<unsigned>(hr));
    SafeRelease(SoundSysData.DirectSoundObject);
    return -1;
  }
  ErrorLogAdd(SJIS("成功\n"));
  // The desktop: the device's focus belongs to no window of ours.
  if (FAILED(SoundSysData.DirectSoundObject->SetCooperativeLevel(nullptr, DSSCL_PRIORITY))) {
    ErrorLogAdd(SJIS("DirectSoundの協調レベルの設定に失敗しました\n"));
    SafeRelease(SoundSysData.DirectSoundObject);
    return -1;
  }
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  // The primary buffer, placed in software when UseSoftwareBuffer is set.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | (SoundSysData.UseSoftwareBuffer ? DSBCAPS_LOCSOFTWARE : 0);
  if (FAILED(SoundSysData.DirectSoundObject->CreateSoundBuffer(&desc, &SoundSysData.PrimaryBuffer, nullptr))) {
    ErrorLogAdd(SJIS("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n"));
    SafeRelease(SoundSysData.DirectSoundObject);
    return -1;
  }
  DSCAPS caps;
  std::memset(&caps, 0, sizeof(caps));
  caps.dwSize = sizeof(caps);
  // The primary format follows the caps: stereo when supported else mono, 16-bit when supported
  // else 8-bit; stereo 16-bit at 44100 gives a block align of 2 × 2 = 4 and 4 × 44100 = 176400
  // bytes per second.
  SoundSysData.DirectSoundObject->GetCaps(&caps);
  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof(format));
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = (caps.dwFlags & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
  format.wBitsPerSample = (caps.dwFlags & DSCAPS_PRIMARY16BIT) ? 16 : 8;
  format.nSamplesPerSec = caps.dwMaxSecondarySampleRate < kMaxPrimaryRate ? caps.dwMaxSecondarySampleRate
                                                                         : kMaxPrimaryRate;
  format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample / 8 * format.nChannels);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  // A refused primary format is only logged; the start still succeeds with the buffer's own
  // format.
  if (FAILED(SoundSysData.PrimaryBuffer->SetFormat(&format))) {
    ErrorLogAdd(SJIS("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n"));
  }
  return 0;
}

// A silent buffer that plays for the device's whole life, so that the
// output never stops and starts again between sounds.
void StartSilentBuffer() {
  // 16-bit stereo at 44100 Hz: block align 4, and 44100 × 4 = 176400 bytes per second.
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  // GLOBALFOCUS keeps the buffer audible while another application has focus; with software
  // buffers STATIC is replaced by LOCSOFTWARE.
  desc.dwFlags = DSBCAPS_GLOBALFOCUS | (SoundSysData.UseSoftwareBuffer ? DSBCAPS_LOCSOFTWARE : DSBCAPS_STATIC);
  desc.dwBufferBytes = format.nBlockAlign * kSilentBufferBlocks;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* silent = nullptr;
  // Failing to create or lock the silent buffer is only logged; NoSoundBuffer stays null and the
  // start goes on.
  if (FAILED(SoundSysData.DirectSoundObject->CreateSoundBuffer(&desc, &silent, nullptr))) {
    ErrorLogAdd(SJIS("無音バッファの作成に失敗しました"));
    return;
  }
  void *part1 = nullptr, *part2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  // DSBLOCK_ENTIREBUFFER locks the whole buffer whatever offset and size are given; both parts are
  // zeroed in case the lock returns two.
  if (FAILED(silent->Lock(0, 0, &part1, &size1, &part2, &size2, DSBLOCK_ENTIREBUFFER))) {
    ErrorLogAdd(SJIS("無音バッファのロックに失敗しました"));
    silent->Release();
    return;
  }
  if (part1 != nullptr) std::memset(part1, 0, size1);
  if (part2 != nullptr) std::memset(part2, 0, size2);
  silent->Unlock(part1, size1, part2, size2);
  silent->Play(0, 0, DSBPLAY_LOOPING);
  SoundSysData.NoSoundBuffer = silent;
}

// Each pass refills stream sounds under the sound lock, then mixes soft sounds under the
// soft-sound lock, never holding both at once; the loop ends on a stop request or when
// InitializeFlag drops, and the final store of kStreamThreadEnded is what StopStreamThread waits
// for.
void SoundStreamThread(THREADDATA*, void*) {
  while (SoundSysData.StreamThreadStop.load() != kStreamThreadStopRequested && SoundSysData.InitializeFlag) {
    EnterCriticalSectionWrap(&SoundHandleManage.lock);
    ProcessStreamSoundMemAll();
    LeaveCriticalSectionWrap(&SoundHandleManage.lock);

    EnterCriticalSectionWrap(&SoftSoundHandleManage.lock);
    if (SoundSysData.DirectSoundObject != nullptr) ProcessPlayingSoftSounds();
    LeaveCriticalSectionWrap(&SoftSoundHandleManage.lock);

    SleepWrap(kStreamThreadPeriodMs);
  }
  SoundSysData.StreamThreadStop.store(kStreamThreadEnded);
}

void StartStreamThread() {
  // With fewer than two logical processors no thread is made, and ProcessStreamSoundMemAll is left
  // to the message pump.
  if (SystemInfo.logicalProcessors < 2) return;
  // The flag reads "run" before the thread exists, so the loop's first check cannot see a stale
  // stop request.
  SoundSysData.StreamThreadStop.store(kStreamThreadRun);
  if (CreateThreadData(&SoundSysData.StreamThread, SoundStreamThread, nullptr) != 0) {
    // Nulled so IsThreadDataValid reports no thread and StopStreamThread returns at once.
    SoundSysData.StreamThread.thread = nullptr;
    return;
  }
  // Refills and mixing run at time-critical priority above the program's other threads.
  SetThreadPriority(SoundSysData.StreamThread.thread, THREAD_PRIORITY_TIME_CRITICAL);
  // The new thread suspends itself before it runs; resume it once it has.
  // A thread that cannot be started leaves the work to the message pump, as
  // on a machine with one processor.
  if (StartThreadData(&SoundSysData.StreamThread) != 0) {
    // The flag is left at "ended" so it never reads "stop requested" for a thread that never ran.
    SoundSysData.StreamThreadStop.store(kStreamThreadEnded);
    CloseThreadData(&SoundSysData.StreamThread);
  }
}

void StopStreamThread() {
  // No thread runs on a single processor or after a failed start, so there is nothing to stop.
  if (!IsThreadDataValid(&SoundSysData.StreamThread)) return;
  SoundSysData.StreamThreadStop.store(kStreamThreadStopRequested);
  // The pump keeps the window answering while the thread finishes its pass;
  // nothing is released before the thread has really ended.
  while (SoundSysData.StreamThreadStop.load() == kStreamThreadStopRequested) {
    ProcessMessageCore();
    SleepWrap(kStopPollMs);
  }
  // Once the flag reads "ended" the thread has left its loop; the wait makes sure its function has
  // returned before the handle is closed.
  WaitForSingleObject(SoundSysData.StreamThread.thread, INFINITE);
  CloseThreadData(&SoundSysData.StreamThread);
}

// The two predicates split soft-sound handles into players and everything else, so
// DeleteAllSoftSounds can delete them in two passes.
int IsSoftSoundPlayer(HANDLEINFO* info) { return IsSoftSoundPlayerRecord(info); }
int IsSoftSoundData(HANDLEINFO* info) { return IsSoftSoundPlayerRecord(info) ? 0 : 1; }

// All players are deleted in the first pass and the remaining soft-sound data in the second.
void DeleteAllSoftSounds() {
  DeleteAllHandles(&SoftSoundHandleManage, IsSoftSoundPlayer);
  DeleteAllHandles(&SoftSoundHandleManage, IsSoftSoundData);
}

// Order of release: the DirectMusic performance is stopped and closed down before it and the
// loader are released, each buffer is stopped before its release, and the DirectSound object goes
// last; every step tolerates a null pointer.
void ReleaseDevice() {
  if (SoundSysData.DirectMusicPerformance != nullptr) {
    SoundSysData.DirectMusicPerformance->Stop(nullptr, nullptr, 0, 0);
    SoundSysData.DirectMusicPerformance->CloseDown();
  }
  SafeRelease(SoundSysData.DirectMusicPerformance);
  SafeRelease(SoundSysData.DirectMusicLoader);
  if (SoundSysData.PrimaryBuffer != nullptr) SoundSysData.PrimaryBuffer->Stop();
  SafeRelease(SoundSysData.PrimaryBuffer);
  if (SoundSysData.NoSoundBuffer != nullptr) SoundSysData.NoSoundBuffer->Stop();
  SafeRelease(SoundSysData.NoSoundBuffer);
  SafeRelease(SoundSysData.DirectSoundObject);
}

}  // namespace

int SetMidiMode(int mode) {
  // Only the two known modes are accepted; the stored value is picked up by the next
  // InitializeDirectSound.
  if (mode != kMidiModeMci && mode != kMidiModeDirectMusic) return -1;
  gRequestedMidiMode = mode;
  return 0;
}

int IsSoundInitialized() { return SoundSysData.InitializeFlag; }

int IsSoundStreamThreadRunning() { return IsThreadDataValid(&SoundSysData.StreamThread); }

// Copies the defaults InitializeDirectSound sets; before the first start these are whatever the
// zero-initialized global holds.
int GetCreateSoundParams(LOADSOUND_GPARAM* params) {
  *params = SoundSysData.DefaultParams;
  return 0;
}

int InitializeDirectSound() {
  // A second start is refused while either the flag or the object is set.
  if (SoundSysData.InitializeFlag || SoundSysData.DirectSoundObject != nullptr) return -1;
  SoundSysData.MidiMode = gRequestedMidiMode;
  if (SoundSysData.MidiMode == kMidiModeDirectMusic) {
    int result = StartDirectMusic();
    // No DirectMusic loader: MIDI falls back to MCI and the DirectSound object is made by
    // StartDirectSound below.
    if (result == 1) {
      SoundSysData.MidiMode = kMidiModeMci;
      SafeRelease(SoundSysData.DirectMusicLoader);
    } else if (result != 0) {
      ReleaseDevice();
      return -1;
    }
  }
  // MCI mode, whether requested or fallen back to, opens DirectSound itself; StartDirectSound
  // releases its own object on failure, so nothing is left open on this return.
  if (SoundSysData.MidiMode == kMidiModeMci && StartDirectSound() != 0) return -1;

  StartSilentBuffer();
  // Whole-buffer loading, no skipped conversions, Ogg option 2 (two bytes per Ogg output sample)
  // and Option2 0.
  SoundSysData.DefaultParams = {kCreateTypeWhole, 0, 2, 0};
  if (SoundSysData.DirectSoundObject != nullptr) LogDeviceReport();

  // Sound and music handles get add callbacks that reset their fields; soft-sound handles have
  // only a delete callback.
  InitHandleManager(&SoundHandleManage, kHandleKindSound, sizeof(SOUNDHANDLEDATA), kMaxSoundHandles,
                    SoundAddCallback, SoundDeleteCallback, SJIS("サウンド"));
  InitHandleManager(&SoftSoundHandleManage, kHandleKindSoftSound, sizeof(SOFTSOUNDDATA), kMaxSoftSoundHandles,
                    nullptr, SoftSoundDeleteCallback, SJIS("ソフトサウンド"));
  InitHandleManager(&MusicHandleManage, kHandleKindMusic, sizeof(MUSICHANDLEDATA), kMaxMusicHandles,
                    MusicAddCallback, MusicDeleteCallback, SJIS("ミュージック"));
  InitLinkList(&SoundSysData.StreamListHead, &SoundSysData.StreamListTail);
  InitLinkList(&SoundSysData.SoftPlayerListHead, &SoundSysData.SoftPlayerListTail);
  // Set before the stream thread starts, since its loop runs only while this flag is nonzero, and
  // before the handle deletions, which go through the handle code.
  SoundSysData.InitializeFlag = 1;
  DeleteAllHandles(&SoundHandleManage, nullptr);
  DeleteAllSoftSounds();

  StartStreamThread();
  ErrorLogAdd(SJIS("DirectSound の初期化は正常に終了しました\n"));
  return 0;
}

// Both the flag and the object must be set; the stream thread is stopped first so no refill or
// mixing runs while handles are deleted, handles go before their managers, the device goes after
// them, and the flag is cleared last.
int TerminateDirectSound() {
  if (!SoundSysData.InitializeFlag || SoundSysData.DirectSoundObject == nullptr) return -1;
  StopStreamThread();
  CloseSoundCaptureFile();
  DeleteAllHandles(&SoundHandleManage, nullptr);
  DeleteAllSoftSounds();
  DeleteAllHandles(&MusicHandleManage, nullptr);
  ResetMusicState();
  TermHandleManager(&SoundHandleManage);
  TermHandleManager(&SoftSoundHandleManage);
  TermHandleManager(&MusicHandleManage);
  ReleaseDevice();
  ErrorLogAdd(SJIS("DirectSound の終了処理は正常に終了しました\n"));
  SoundSysData.InitializeFlag = 0;
  return 0;
}

