// A file-access table over bytes in memory, for readers that take the
// runtime's file functions (the Theora decoder): Open hands out the one
// file of the table whatever the path.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/file/file_api.h"

struct MemoryFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

// The table; its files are MemoryFile pointers cast to STREAMHANDLE.
const FILEACCESSFUNCTIONS* MemoryFileTable();
inline STREAMHANDLE MemoryFileHandle(MemoryFile* file) { return reinterpret_cast<STREAMHANDLE>(file); }
