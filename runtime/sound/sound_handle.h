// Sound handles: one sound each, either decoded PCM in up to ten buffers
// that play overlapping (a static sound) or a stream sound decoded while it
// plays through a one-second buffer, from up to three sources.
#pragma once

#include <cstdint>

#include "runtime/core/handle_manager.h"
#include "runtime/sound/sound_buffer.h"
#include "runtime/sound/sound_convert.h"
#include "runtime/sound/sound_api.h"
#include "runtime/sound/sound_device.h"

constexpr int kMaxSoundBuffers = 10;
constexpr int kMaxStreamSources = 3;
// Sounds this long or longer (in whole seconds) are streamed.
constexpr int kStreamThresholdSeconds = 181;
// The write position of a stream that was never filled.
constexpr int kStreamNotFilled = -800;
// Play counts of stream sources.
constexpr uint8_t kPlayCountEndless = 255;
// Source kinds of stream sounds.
constexpr int kStreamSourceWave = 0;      // converted whole, held as a WAVE image
constexpr int kStreamSourceMemory = 2;    // file bytes held, decoded while playing
constexpr int kStreamSourceOpenFile = 3;  // decoded from the open stream

struct STREAMSOUNDSOURCE {
  uint8_t PlayCount;  // repeats after the first play; 255 endless
  int Kind;
  void* HeldBytes;  // kinds 0 and 2
  int HeldSize;
  STREAMFUNCTIONS Stream;
  STREAMHANDLE StreamHandle;
  int LoopStartSample;
  int EndSample;  // -1: to the end of the data
  SOUNDCONV Conv;
};

struct SOUNDHANDLEDATA {
  HANDLEINFO HandleInfo;
  int PauseFlag[kMaxSoundBuffers];
  int WasPlayingFlag[kMaxSoundBuffers];
  SOUNDBUFFER Buffer[kMaxSoundBuffers];
  WAVEFORMATEX Format;
  int StreamFlag;
  int StreamPlayType;
  int ShareOwner;    // the stream whose buffer this one plays through, -1 its own
  int ShareCount;    // streams playing through this one's buffer
  int CurrentUser;   // which sharer holds the buffer now, -1 none
  int DeletePending;
  int StreamBufferSize;
  int StreamWritePos;
  int StreamSafeStart;
  STREAMSOUNDSOURCE Source[kMaxStreamSources];
  uint8_t SourceOpened[kMaxStreamSources];
  int SourceCount;
  int CurrentSource;
  int RepeatsDone;
  int BytesRead;
  int TotalSamples;
  int PlayedBytes;
  int LastPlayCursor;
  uint8_t Active;
  uint8_t EndOfDataWritten;
  uint8_t LoopEndPending;
  uint8_t Ended;
  int LoopRestartOffset;
  int EndOfDataPos;
  int EndOfDataCursor;
  int LoopEndPos;
  HANDLELIST StreamNode;
  int PcmSize;
  void* PcmData;
  int* PcmRefCount;
  int FilledFlag[kMaxSoundBuffers];
  int BufferCount;
  int CurrentBuffer;
  int Volume;  // hundredths of a decibel
  int Pan;
  int Frequency;  // hertz
  uint8_t OneShotVolumeFlag;
  uint8_t OneShotPanFlag;
  uint8_t OneShotFrequencyFlag;
  int OneShotVolume;
  int OneShotPan;
  int OneShotFrequency;
};

// The record of a usable handle (valid, not loading), or null.
SOUNDHANDLEDATA* GetSoundData(int handle);

void SoundAddCallback(HANDLEINFO* info);
int SoundDeleteCallback(HANDLEINFO* info);

int LoadSoundMemBase(const LOADSOUND_GPARAM* params, const char* path, int bufferCount, int shareHandle,
                     int asyncFlag, int runNowFlag);
int LoadSoundMemCore(int handle, LOADSOUND_GPARAM* params, const char* path, int bufferCount, int shareHandle,
                     int asyncFlag);
int LoadSoundMemFromImage(int handle, LOADSOUND_GPARAM* params, const void* bytes, int size, int bufferCount,
                          int shareHandle, int asyncFlag);
// Creates the buffers of a handle: one one-second stream buffer, or the
// static buffers (the first made, the rest duplicates of it).
int CreateSoundBuffers(const WAVEFORMATEX* format, int bytes, int streamFlag, int bufferCount,
                       SOUNDHANDLEDATA* sound);
int SelectNextSoundBuffer(SOUNDHANDLEDATA* sound, int topFlag, int* alreadyPlaying);
int SamplesToMs(int samples, int rate);
// Hundredths of a decibel of a volume from 0 to 255.
int SoundVolumeToDecibel(int volume);

// Stream sounds.
int AddSreamSound(const LOADSOUND_GPARAM* params, const STREAMFUNCTIONS* stream, STREAMHANDLE streamHandle,
                  int playCount, int handle, int kind, int* consumed, int shareHandle, int asyncFlag);
int AddStreamSoundMemToFile(const LOADSOUND_GPARAM* params, const char* path, int playCount, int handle, int kind,
                            int shareHandle, int asyncFlag);
int AddStreamSoundMemToMem(const LOADSOUND_GPARAM* params, const void* bytes, int size, int playCount, int handle,
                           int kind, int shareHandle, int asyncFlag);
int SetupStreamSoundMem(int handle, int asyncFlag);
int PlayStreamSoundMem(int handle, int playType, int topFlag);
int StopStreamSoundMem(int handle);
int CheckStreamSoundMem(int handle);
int ProcessStreamSoundMem(int handle, int asyncFlag);
// The buffer a stream plays through; with claim set it takes the buffer from
// another sharer (stopping that one), without it fails when another has it.
SOUNDBUFFER* GetStreamSoundBuffer(SOUNDHANDLEDATA* sound, int claim);
int UpdateStreamPlayPosition(SOUNDHANDLEDATA* sound, int cursor);
// Ends the sources' conversions and frees what they hold.
void ReleaseStreamSources(SOUNDHANDLEDATA* sound);

// Waits as the window does while inactive, before a sound starts to play.
void WaitSoundWindowActive();
// Runs the pump while the handle plays; 0.
int WaitWhileSoundPlays(int handle);
