// Sound: the public functions. Sound handles hold a sound effect or a long
// sound streamed while it plays; music is the one background piece (MIDI
// through the sequencer, anything else as a streamed sound).
//
// Play types: 0 plays and waits for the end, 1 plays in the background, 3
// loops in the background. Volumes run from 0 (silent) to 255 (full). Every
// function returns -1 while sound is not started (no sound device is a
// normal state) or for a handle that is not valid.
#pragma once

constexpr int kPlayTypeNormal = 0;  // play and wait until it ends
constexpr int kPlayTypeBack = 1;    // play in the background
constexpr int kPlayTypeLoop = 3;    // loop in the background

// A handle of the file's sound with `bufferNum` buffers (up to 10 plays may
// overlap), or -1. `unionHandle` is a stream sound whose buffer a new stream
// sound of the same format may play through (-1: none).
int LoadSoundMem(const char* fileName, int bufferNum = 3, int unionHandle = -1);
int PlaySoundMem(int soundHandle, int playType, int topPositionFlag = 1);
// 1 playing, 0 not, -1 bad handle.
int CheckSoundMem(int soundHandle);
int StopSoundMem(int soundHandle);
int ChangeVolumeSoundMem(int volumePal, int soundHandle);
// Milliseconds and samples, or -1.
int GetSoundCurrentTime(int soundHandle);
int GetSoundTotalTime(int soundHandle);
int GetSoundTotalSample(int soundHandle);
int DeleteSoundMem(int soundHandle, int logOutFlag = 0);

int PlayMusic(const char* fileName, int playType);
// 0.
int StopMusic();
// 1 playing, 0 not playing or no music, -1 error.
int CheckMusic();
int SetVolumeMusic(int volume);
