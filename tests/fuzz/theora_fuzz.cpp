// Theora movie fuzz target: the Ogg page reader, the Theora header reader,
// the page and key-frame index, and the decode thread's first frames, over
// a file in memory.
#include <cstddef>
#include <cstdint>

#include "runtime/movie/theora_decoder.h"
#include "runtime/movie/yuv_tables.h"
#include "tests/support/memory_file_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int tables = InitYuvTables();
  (void)tables;
  MemoryFile file{data, size, 0};
  THEORADECODER* decoder = OpenTheoraDecoder(MemoryFileTable(), MemoryFileHandle(&file), 4, 0);
  if (decoder == nullptr) return 0;
  // A few frames on, a jump, and round the end.
  for (int step : {1, 1, 5, 2}) {
    AdvanceTheoraFrame(decoder, step);
    GetTheoraFrameImage(decoder, 1, 0, 0);
  }
  CloseTheoraDecoder(decoder);
  return 0;
}
