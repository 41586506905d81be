// Tiny MIDI files made in the tests.
#pragma once

#include <cstdint>
#include <vector>

// A format-0 file: one note of `ticks` length at division 480 (0.5 s at the
// default tempo when ticks is 480), with an optional tempo change first.
inline std::vector<uint8_t> OneNoteMidi(uint32_t ticks = 480, uint32_t tempo = 0) {
  std::vector<uint8_t> track;
  if (tempo != 0) {
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16),
                               static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
  }
  track.insert(track.end(), {0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64});
  // The delta time as a variable-length number.
  std::vector<uint8_t> delta;
  uint32_t v = ticks;
  delta.insert(delta.begin(), static_cast<uint8_t>(v & 0x7F));
  while (v >>= 7) delta.insert(delta.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
  track.insert(track.end(), delta.begin(), delta.end());
  track.insert(track.end(), {0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  uint32_t n = static_cast<uint32_t>(track.size());
  file.insert(file.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n)});
  file.insert(file.end(), track.begin(), track.end());
  return file;
}
