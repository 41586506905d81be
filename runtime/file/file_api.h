// Files and archives: the public functions of the file layer.
//
// Streams are an opaque stream value read through a table of six functions,
// over a file of the file-access table or over a block of memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/core_api.h"

using STREAMHANDLE = uintptr_t;
// A find search of the file-access table; kFindFailed when it could not start.
using FINDHANDLE = uintptr_t;
constexpr FINDHANDLE kFindFailed = static_cast<FINDHANDLE>(-1);
constexpr int kFilePathMax = 260;

// One entry found by a find search.
struct FILEINFO {
  char Name[kFilePathMax];
  int DirFlag;
  uint64_t Size;
  DATEDATA CreationTime;
  DATEDATA LastWriteTime;
};

// The replaceable table of file functions through which every file is read.
// Open returns the file value, 0 on failure; the directory functions take
// buffers of kFilePathMax bytes.
struct FILEACCESSFUNCTIONS {
  STREAMHANDLE (*Open)(const char* path, int cacheFlag, int blockReadFlag, int useASyncReadFlag);
  int (*Close)(STREAMHANDLE file);
  int64_t (*Tell)(STREAMHANDLE file);
  int (*Seek)(STREAMHANDLE file, int64_t offset, int origin);
  size_t (*Read)(void* buffer, size_t size, size_t count, STREAMHANDLE file);
  int (*Eof)(STREAMHANDLE file);
  int (*IdleCheck)(STREAMHANDLE file);
  int (*SetDir)(const char* path);
  int (*GetDir)(char* buffer);
  FINDHANDLE (*FindFirst)(const char* pattern, FILEINFO* info);
  int (*FindNext)(FINDHANDLE find, FILEINFO* info);
  int (*FindClose)(FINDHANDLE find);
};

struct STREAMFUNCTIONS {
  int64_t (*Tell)(STREAMHANDLE stream);
  int (*Seek)(STREAMHANDLE stream, int64_t offset, int origin);
  size_t (*Read)(void* buffer, size_t size, size_t count, STREAMHANDLE stream);
  int (*Eof)(STREAMHANDLE stream);
  int (*IdleCheck)(STREAMHANDLE stream);
  int (*Close)(STREAMHANDLE stream);
};

// Seek origins of streams and files.
constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;
constexpr int kSeekEnd = 2;

// A stream over memory that it does not own.
struct MEMSTREAM {
  const uint8_t* DataBuffer;
  uint32_t DataSize;
  uint32_t DataPoint;
  int32_t EOFFlag;
};

// Returns the new stream (position 0), or null when it cannot be allocated or
// the block is larger than 4 GB.
MEMSTREAM* MemStreamOpen(const void* data, size_t size);
int MemStreamClose(STREAMHANDLE stream);
int64_t MemStreamTell(STREAMHANDLE stream);
int MemStreamSeek(STREAMHANDLE stream, int64_t offset, int origin);
size_t MemStreamRead(void* buffer, size_t size, size_t count, STREAMHANDLE stream);
int MemStreamEof(STREAMHANDLE stream);
int MemStreamIdleCheck(STREAMHANDLE stream);

// The two global tables, filled when the file handles are set up.
const STREAMFUNCTIONS* GetFileStreamFunctions();
const STREAMFUNCTIONS* GetMemStreamFunctions();

// The file-access table. Null installs the default set chosen by the archive
// flag (archives on: the archive-or-plain layer; off: plain files).
int SetFileAccessFunctions(const FILEACCESSFUNCTIONS* functions);
// 1 (the default): files are looked for in archives named after their
// directories before plain files. Changing it replaces only a default table.
int SetUseArchiveFlag(int flag);
// The archive extension: under 64 characters; null or empty restores "KVP".
int SetArchiveExtension(const char* extension);
// The archive key string (its first 12 characters); null for no key. It is
// kept in memory only and never written to the log.
int SetArchiveKey(const char* keyString);

// Forwarding functions through the active table's slots.
STREAMHANDLE FileFuncOpen(const char* path, int cacheFlag, int blockReadFlag, int useASyncReadFlag);
int FileFuncClose(STREAMHANDLE file);
int64_t FileFuncTell(STREAMHANDLE file);
int FileFuncSeek(STREAMHANDLE file, int64_t offset, int origin);
size_t FileFuncRead(void* buffer, size_t size, size_t count, STREAMHANDLE file);
int FileFuncEof(STREAMHANDLE file);
int FileFuncIdleCheck(STREAMHANDLE file);
int FileFuncSetDir(const char* path);
int FileFuncGetDir(char* buffer);

// File read handles. Open returns the handle, 0 when the file cannot be
// opened, -1 when no handle can be made. Read returns the bytes read, seek
// 0; both return -1 for a bad or still loading handle, and 0 when they are
// queued as loading tasks.
int OpenFileHandle(const char* path, int useASyncReadFlag);
int ReadFileHandle(void* buffer, int size, int handle);
int SeekFileHandle(int handle, int64_t offset, int origin);

// Absolute paths: see runtime/file/path_convert.h.
int ConvertFullPath(const char* path, char* dest, const char* currentDirectory);

// Creates a new temporary file for writing, exclusively and private to the
// user, in the temporary directory; copies its full name into name
// (kFilePathMax bytes) when given. Returns the platform handle, or
// INVALID_HANDLE_VALUE.
void* CreateTempFile(char* name);
