/*
 * Serves a MemoryFile through the runtime's file-access table. Each entry casts the handle back to
 * the MemoryFile and works on its position within data, so reads, seeks and end checks share that
 * one cursor.
 */
#include "tests/support/memory_file_table.h"

#include <cstring>

namespace {

MemoryFile* Of(STREAMHANDLE file) { return reinterpret_cast<MemoryFile*>(file); }

int64_t Tell(STREAMHANDLE file) { return static_cast<int64_t>(Of(file)->position); }

int Seek(STREAMHANDLE file, int64_t offset, int origin) {
  MemoryFile* f = Of(file);
  int64_t base = origin == kSeekSet ? 0 : (origin == kSeekCur ? static_cast<int64_t>(f->position) : static_cast<int64_t>(f->size));
  const int64_t to = base + offset;
  // Any target outside 0..size fails with -1 and leaves the position as it was; with size 10,
  // seeking -3 from the end gives 7.
  if (to < 0 || to > static_cast<int64_t>(f->size)) return -1;
  f->position = static_cast<size_t>(to);
  return 0;
}

size_t Read(void* buffer, size_t size, size_t count, STREAMHANDLE file) {
  MemoryFile* f = Of(file);
  if (size == 0) return 0;
  // Reads whole items only: with 10 bytes left and size 4, it copies two items (8 bytes) and
  // returns 2.
  const size_t whole = (f->size - f->position) / size;
  const size_t n = count < whole ? count : whole;
  if (n == 0) return 0;
  std::memcpy(buffer, f->data + f->position, n * size);
  f->position += n * size;
  return n;
}

int Eof(STREAMHANDLE file) { return Of(file)->position >= Of(file)->size ? 1 : 0; }
int Close(STREAMHANDLE) { return 0; }
int Idle(STREAMHANDLE) { return 1; }

const FILEACCESSFUNCTIONS kTable = {
    nullptr, Close, Tell, Seek, Read, Eof, Idle, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

const FILEACCESSFUNCTIONS* MemoryFileTable() { return &kTable; }
