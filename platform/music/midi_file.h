// Standard MIDI files: recognising them and walking every event, so that a
// file is known to be whole and well-formed before the synthesiser's player
// sees it, and so that ticks and milliseconds can be converted.
//
// Accepted: a "MThd" file of format 0, 1 or 2, or the same wrapped in a RIFF
// "RMID" file's "data" chunk. Every track chunk must lie inside the file and
// every event inside its track: delta times of at most four bytes, running
// status only after a channel message, meta and system-exclusive lengths
// inside the track. At most kMaxMidiTracks tracks and kMaxMidiBytes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr int kMaxMidiTracks = 1024;

struct MIDI_TEMPO_CHANGE {
  uint64_t tick;
  uint32_t microsecondsPerQuarter;
};

struct MIDI_FILE_INFO {
  size_t smfOffset = 0;  // where the "MThd" file starts (after a RIFF wrapper)
  size_t smfSize = 0;
  int format = 0;
  int tracks = 0;
  int division = 0;             // ticks per quarter note, or SMPTE when negative as a 16-bit value
  uint64_t lengthTicks = 0;     // the longest track
  std::vector<MIDI_TEMPO_CHANGE> tempo;  // in tick order; 500,000 until the first
};

// False for anything that is not a whole, well-formed MIDI file.
bool ParseMidiFile(const uint8_t* data, size_t size, MIDI_FILE_INFO* info);

// Milliseconds at a tick and the tick at a time, through the tempo map.
uint64_t MidiTicksToMs(const MIDI_FILE_INFO& info, uint64_t tick);
uint64_t MidiMsToTicks(const MIDI_FILE_INFO& info, uint64_t ms);
