/*
 * Checks a standard MIDI file, optionally inside a RIFF "RMID" wrapper, by walking every event of
 * every track. The walk collects tempo changes and the longest track's length in ticks into
 * MIDI_FILE_INFO. The tempo list is then stable-sorted by tick. MidiTicksToMs and MidiMsToTicks
 * read that list together with the division to convert between ticks and milliseconds, both ways.
 */
#include "platform/music/midi_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Microseconds per quarter note in effect before the first tempo change.
constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
// Cap on a track's accumulated tick, which keeps tick sums and conversions within range.
constexpr uint64_t kMaxTrackTicks = uint64_t{1} << 40;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Reads at most four bytes of seven bits each, most significant first: 0x81 0x00 gives 128. A
// fourth byte with its top bit set, or running off the end, fails.
bool ReadVarLen(const uint8_t* p, size_t end, size_t* at, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (*at >= end) return false;
    uint8_t b = p[(*at)++];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      *value = v;
      return true;
    }
  }
  return false;
}

// Walks one track's events; adds its tempo changes and returns its length.
bool WalkTrack(const uint8_t* p, size_t begin, size_t end, std::vector<MIDI_TEMPO_CHANGE>* tempo, uint64_t* ticks) {
  size_t at = begin;
  uint64_t tick = 0;
  uint8_t running = 0;
  while (at < end) {
    uint32_t delta = 0;
    if (!ReadVarLen(p, end, &at, &delta)) return false;
    tick += delta;
    if (tick > kMaxTrackTicks || at >= end) return false;
    uint8_t status = p[at];
    if (status & 0x80) {
      ++at;
    } else if (running == 0) {
      return false;  // data byte with no status to run on
    } else {
      status = running;
    }
    if (status == 0xFF) {
      if (at >= end) return false;
      uint8_t type = p[at++];
      uint32_t length = 0;
      if (!ReadVarLen(p, end, &at, &length) || length > end - at) return false;
      // Only a three-byte tempo event counts; a tempo of 0 is ignored, since it would divide by
      // zero in TicksPerMs.
      if (type == 0x51 && length == 3) {
        uint32_t t = (uint32_t{p[at]} << 16) | (uint32_t{p[at + 1]} << 8) | p[at + 2];
        if (t > 0) tempo->push_back({tick, t});
      }
      at += length;
      running = 0;
      if (type == 0x2F) break;  // end of track
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!ReadVarLen(p, end, &at, &length) || length > end - at) return false;
      at += length;
      running = 0;
    } else if (status >= 0xF1) {
      return false;  // system common and real-time messages have no place in a file
    } else {
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
      // message carries two. Each data byte must have its top bit clear.
      int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (end - at < static_cast<size_t>(dataBytes)) return false;
      for (int i = 0; i < dataBytes; ++i) {
        if (p[at + i] & 0x80) return false;
      }
      at += dataBytes;
      running = status;
    }
  }
  *ticks = tick;
  return true;
}

// Example with division 480 at the default tempo: 480 * 1000 / 500000 gives 0.96 ticks per ms. For
// SMPTE 0xE728, the high byte -25 gives 25 fps, times 40 ticks per frame, is 1 tick per ms.
double TicksPerMs(const MIDI_FILE_INFO& info, uint32_t tempo) {
  int16_t division = static_cast<int16_t>(info.division);
  if (division < 0) {
    // SMPTE: frames per second times ticks per frame, whatever the tempo.
    int fps = -(division >> 8);
    int perFrame = division & 0xFF;
    return fps * perFrame / 1000.0;
  }
  return division * 1000.0 / tempo;
}

}  // namespace

bool ParseMidiFile(const uint8_t* data, size_t size, MIDI_FILE_INFO* info) {
  if (data == nullptr || size > kMaxMidiBytes) return false;
  *info = MIDI_FILE_INFO();
  size_t offset = 0, smfSize = size;
  // RIFF chunk sizes are little-endian and odd sizes are padded to even, hence the extra (chunk &
  // 1) when stepping.
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
    size_t at = 12;
    bool found = false;
    while (at + 8 <= size) {
      uint32_t chunk = Le32(data + at + 4);
      if (chunk > size - at - 8) return false;
      if (std::memcmp(data + at, "data", 4) == 0) {
        offset = at + 8;
        smfSize = chunk;
        found = true;
        break;
      }
      at += 8 + chunk + (chunk & 1);
    }
    if (!found) return false;
  }
  const uint8_t* p = data + offset;
  if (smfSize < 14 || std::memcmp(p, "MThd", 4) != 0) return false;
  uint32_t headerLength = Be32(p + 4);
  // A header longer than six bytes is accepted; the extra bytes are skipped by starting the tracks
  // at 8 + headerLength.
  if (headerLength < 6 || headerLength > smfSize - 8) return false;
  int format = Be16(p + 8);
  int tracks = Be16(p + 10);
  int division = Be16(p + 12);
  // Format 0 must have exactly one track, and an SMPTE division must have a nonzero
  // ticks-per-frame byte, or TicksPerMs would give 0.
  if (format > 2 || tracks == 0 || tracks > kMaxMidiTracks || division == 0) return false;
  if (format == 0 && tracks != 1) return false;
  if ((division & 0x8000) && (division & 0xFF) == 0) return false;
  info->smfOffset = offset;
  info->smfSize = smfSize;
  info->format = format;
  info->tracks = tracks;
  info->division = division;
  size_t at = 8 + headerLength;
  int found = 0;
  // Chunks other than "MTrk" are skipped; the file must still hold as many track chunks as its
  // header declares.
  while (found < tracks && at + 8 <= smfSize) {
    uint32_t length = Be32(p + at + 4);
    if (length > smfSize - at - 8) return false;
    if (std::memcmp(p + at, "MTrk", 4) == 0) {
      uint64_t ticks = 0;
      if (!WalkTrack(p, at + 8, at + 8 + length, &info->tempo, &ticks)) return false;
      info->lengthTicks = std::max(info->lengthTicks, ticks);
      ++found;
    }
    at += 8 + length;
  }
  if (found != tracks) return false;
  // A stable sort keeps changes at the same tick in track order, so for equal ticks the last one
  // read wins in the conversions.
  std::stable_sort(info->tempo.begin(), info->tempo.end(),
                   [](const MIDI_TEMPO_CHANGE& a, const MIDI_TEMPO_CHANGE& b) { return a.tick < b.tick; });
  return true;
}

// Example with division 480 and a change to 250000 at tick 960: tick 1920 gives 1000 ms, plus 960
// / 1.92 = 500 ms, so 1500 ms. The result is truncated.
uint64_t MidiTicksToMs(const MIDI_FILE_INFO& info, uint64_t tick) {
  double ms = 0;
  uint64_t at = 0;
  uint32_t tempo = kDefaultTempo;
  for (const MIDI_TEMPO_CHANGE& change : info.tempo) {
    if (change.tick >= tick) break;
    ms += (change.tick - at) / TicksPerMs(info, tempo);
    at = change.tick;
    tempo = change.microsecondsPerQuarter;
  }
  ms += (tick - at) / TicksPerMs(info, tempo);
  return static_cast<uint64_t>(ms);
}

// The inverse walk stops at the first tempo span that would pass `ms`; the rest of the time is
// converted at that span's tempo.
uint64_t MidiMsToTicks(const MIDI_FILE_INFO& info, uint64_t ms) {
  double elapsed = 0;
  uint64_t at = 0;
  uint32_t tempo = kDefaultTempo;
  for (const MIDI_TEMPO_CHANGE& change : info.tempo) {
    double span = (change.tick - at) / TicksPerMs(info, tempo);
    if (elapsed + span > static_cast<double>(ms)) break;
    elapsed += span;
    at = change.tick;
    tempo = change.microsecondsPerQuarter;
  }
  return at + static_cast<uint64_t>((static_cast<double>(ms) - elapsed) * TicksPerMs(info, tempo));
}
