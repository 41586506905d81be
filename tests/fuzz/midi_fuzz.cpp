// The MIDI file check on arbitrary bytes, with the tick and time conversions
// of whatever it accepts.
#include <cstdint>
#include <vector>

#include "platform/music/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact size: overreads are caught
  MIDI_FILE_INFO info;
  if (!ParseMidiFile(copy.data(), copy.size(), &info)) return 0;
  if (info.smfOffset + info.smfSize > size) __builtin_trap();
  uint64_t ms = MidiTicksToMs(info, info.lengthTicks);
  MidiMsToTicks(info, ms);
  MidiMsToTicks(info, ms / 2);
  return 0;
}
