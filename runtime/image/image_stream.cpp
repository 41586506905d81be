// Checked reads over the stream functions, shared by the picture loaders.
#include "runtime/image/image_loader.h"

// Uses the global memory-stream table, not a per-call copy of it.
bool OpenMemoryStreamData(const void* data, size_t size, STREAMDATA* stream) {
  MEMSTREAM* mem = MemStreamOpen(data, size);
  if (mem == nullptr) return false;
  stream->Functions = *GetMemStreamFunctions();
  stream->Stream = reinterpret_cast<STREAMHANDLE>(mem);
  return true;
}

// For example, at position 10 in a 100-byte stream it seeks to the end, reads 100, returns to 10
// and gives 90.
int64_t StreamRemaining(STREAMDATA* stream) {
  const STREAMFUNCTIONS& f = stream->Functions;
  int64_t position = f.Tell(stream->Stream);
  if (position < 0 || f.Seek(stream->Stream, 0, kSeekEnd) != 0) return -1;
  int64_t end = f.Tell(stream->Stream);
  if (f.Seek(stream->Stream, position, kSeekSet) != 0 || end < position) return -1;
  return end - position;
}

bool StreamReadExact(STREAMDATA* stream, void* buffer, size_t size) {
  // A zero-byte read succeeds without calling Read.
  if (size == 0) return true;
  return stream->Functions.Read(buffer, 1, size, stream->Stream) == size;
}

bool StreamSeekTo(STREAMDATA* stream, int64_t position) {
  return stream->Functions.Seek(stream->Stream, position, kSeekSet) == 0;
}
