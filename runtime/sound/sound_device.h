// Sound: DirectSound buffers (the device made through COM), sound handles
// (whole-buffer and streamed), soft sounds, music (MIDI through the MCI
// sequencer, or DirectMusic in a MIDI mode nothing selects; other files as
// stream sounds), the conversion of WAVE, ACM-compressed, MP3 and Ogg Vorbis
// data to PCM, and the sound stream thread.
//
// Owns: the DirectSound object with its primary and silent buffers, the
// sound, soft-sound and music handle managers (the sound manager's lock is
// the stream lock, the soft-sound manager's the soft-sound lock), the stream
// list and the soft-sound play list, the stream thread, the temporary MIDI
// file. Calls below it: the platform's DirectSound, DirectMusic, MCI, ACM and
// DirectShow services, vorbisfile, and the runtime's files and streams.
//
// Started after the window and input (a failure leaves the program without
// sound: every public sound call then returns -1) and ended before the main
// window. Limits: 32,768 sound handles of at most 10 buffers each, 8,192
// soft sounds, 256 music handles, 3 sources per stream sound; whatever a
// sound file declares is checked before it sizes anything (sound_convert.h).
#pragma once

#include <atomic>

#include "platform/dsound/dsound.h"
#include "platform/music/dmusic.h"
#include "runtime/core/handle_manager.h"
#include "runtime/core/thread.h"

constexpr int kMidiModeMci = 0;
constexpr int kMidiModeDirectMusic = 1;

constexpr int kMaxSoundHandles = 32768;
constexpr int kMaxSoftSoundHandles = 8192;
constexpr int kMaxMusicHandles = 256;

// The stream thread's pass period, and its stop flag's states.
constexpr int kStreamThreadPeriodMs = 30;
constexpr int kStreamThreadRun = 0;
constexpr int kStreamThreadStopRequested = 1;
constexpr int kStreamThreadEnded = 2;

// Create types of the sound-creation parameters.
constexpr int kCreateTypeWhole = 0;     // decoded whole into static buffers
constexpr int kCreateTypeMemory = 2;    // file bytes in memory, decoded while playing
constexpr int kCreateTypeOpenFile = 3;  // decoded while reading the open file

// The four sound-creation parameters: create type, conversion skip mask and
// the conversion's two options.
struct LOADSOUND_GPARAM {
  int CreateType;
  int SkipMask;
  int Option1;
  int Option2;
};

struct SOUNDSYSTEMDATA {
  int InitializeFlag;
  IDirectSound* DirectSoundObject;
  IDirectSoundBuffer* PrimaryBuffer;
  IDirectSoundBuffer* NoSoundBuffer;
  int MidiMode;
  IDirectMusicLoader8* DirectMusicLoader;
  IDirectMusicPerformance8* DirectMusicPerformance;
  LONG DirectMusicMasterVolume;
  int UseSoftwareBuffer;
  int UseSoftwareMixing;
  LOADSOUND_GPARAM DefaultParams;
  HANDLELIST StreamListHead;
  HANDLELIST StreamListTail;
  HANDLELIST SoftPlayerListHead;
  HANDLELIST SoftPlayerListTail;
  THREADDATA StreamThread;
  std::atomic<int> StreamThreadStop;
};

extern SOUNDSYSTEMDATA SoundSysData;
extern HANDLEMANAGE SoundHandleManage;
extern HANDLEMANAGE SoftSoundHandleManage;
extern HANDLEMANAGE MusicHandleManage;

// 0, or -1 when already started or when the device cannot be opened.
int InitializeDirectSound();
// -1 when sound was not started.
int TerminateDirectSound();
int IsSoundInitialized();

int GetCreateSoundParams(LOADSOUND_GPARAM* params);
// Which way MIDI plays (kMidiModeMci by default); taken by the next start.
int SetMidiMode(int mode);

// With 1, stops every playing sound handle and marks it paused by the
// system; with 0, plays the marked ones on. -1 when sound is not started.
int PauseSoundMemAll(int pause);
// The same for the soft sounds.
int PauseSoftSoundAll(int pause);
// Refills the buffers of the stream sounds (the pump's job on machines with
// one logical processor, where no stream thread runs); -1 when sound is not
// started.
int ProcessStreamSoundMemAll();
// One mixing step of every playing soft sound; -1 when sound is not started.
int ProcessSoftSoundAll();
// 1 while the stream thread runs.
int IsSoundStreamThreadRunning();
