// Soft sounds, whose samples the program supplies itself: a data handle
// holds a block of PCM, a player is a sound buffer fed from a ring of queued
// samples and refilled by the stream thread (or the pump). Also the closing
// of the WAV capture file.
#pragma once

#include "runtime/core/handle_manager.h"
#include "runtime/core/ring_buffer.h"
#include "runtime/sound/sound_buffer.h"

struct SOFTSOUNDDATA {
  HANDLEINFO HandleInfo;
  int IsPlayer;
  WAVEFORMATEX Format;
  void* Data;             // data kind: the PCM block
  HANDLELIST PlayerNode;  // player kind: its node in the play list
  int QueuedSamples;
  RINGBUF Ring;
  int PausedFlag;
  int WasPlayingFlag;
  SOUNDBUFFER Buffer;
  int BufferSize;
  int WritePos;
  int DataEndPos;  // -1: none
  int LastPlayCursor;
  int DataEndPassed;
  int Reserved;
  int Lead;  // bytes
  int PlayingFlag;
};

int SoftSoundDeleteCallback(HANDLEINFO* info);
int IsSoftSoundPlayerRecord(HANDLEINFO* info);
int ProcessSoftSoundPlayer(SOFTSOUNDDATA* player);
// Refills every playing player; the caller holds the soft-sound lock.
void ProcessPlayingSoftSounds();
// 0, or -1 when no capture is open.
int CloseSoundCaptureFile();

// The runtime's own ways to make and feed players and data (the public
// interface has none): a player of `bufferBytes` bytes with a lead of
// `leadBytes`, samples queued at its end, start and stop.
int MakeSoftSoundPlayer(const WAVEFORMATEX* format, int bufferBytes, int leadBytes);
int MakeSoftSoundData(const WAVEFORMATEX* format, const void* samples, int sampleCount);
int QueueSoftSoundPlayer(int handle, const void* samples, int sampleCount);
int StartSoftSoundPlayer(int handle);
int StopSoftSoundPlayer(int handle);
int DeleteSoftSound(int handle);
// Starts the capture file: every header field is written when it closes.
int OpenSoundCaptureFile(const char* path);
int WriteSoundCaptureSamples(const void* samples, int sampleCount);
