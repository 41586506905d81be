// Music: the one piece of background music that plays at a time. A MIDI
// file plays through the MCI sequencer from a temporary file (or through a
// DirectMusic segment in the DirectMusic MIDI mode); any other file, such as
// the game's MP3 music, plays as a stream sound handle.
#pragma once

#include "platform/music/dmusic.h"
#include "runtime/core/handle_manager.h"

struct MUSICHANDLEDATA {
  HANDLEINFO HandleInfo;
  int PlayFlag;
  int SeenPlayingFlag;  // DirectMusic has reported the segment playing
  int Volume;           // 0..255
  void* MidiData;       // a private copy of the file
  int MidiSize;
  IDirectMusicSegment8* Segment;
  int StartTime;  // milliseconds
};

void MusicAddCallback(HANDLEINFO* info);
int MusicDeleteCallback(HANDLEINFO* info);

int LoadMusicMem(int handle, const char* path, int asyncFlag);
int PlayMusicMem(int handle, int playType);
int StopMusicMem(int handle);
int CheckMusicMem(int handle);
// Stops the current music and forgets it; 0.
int StopMusic();

// Updates the playing and ended flags of MIDI music played through
// DirectMusic; the pump calls it on every pass.
int ProcessMusicMemAll();
// The MCI notification: a looping MIDI music plays again, otherwise the
// device closes; 0.
int ProcessMciMusicNotify();
// Deletes the temporary MIDI file, if there is one.
void DeleteTemporaryMidiFile();
// Forgets every piece of music state; sound is ending.
void ResetMusicState();
// The current music: a music or sound handle, 0 for none.
int GetCurrentMusicHandle(int* isSound);
