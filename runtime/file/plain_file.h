// Plain files: read-only access to the platform's files in the shape of the
// twelve file-access functions, opened directly or through a private access
// thread that can read ahead into a 128 KB cache. Also safe temporary files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/kernel.h"
#include "runtime/file/file_api.h"

constexpr uint32_t kPlainFileCacheSize = 128 * 1024;
// The access thread reads ahead after this long without a command.
constexpr DWORD kPlainFileReadAheadWait = 100;

// Commands of the access thread.
constexpr int kPlainFileCommandOpen = 0;
constexpr int kPlainFileCommandClose = 1;
constexpr int kPlainFileCommandRead = 2;
constexpr int kPlainFileCommandSeek = 3;
constexpr int kPlainFileCommandExit = 4;
constexpr int kPlainFileCommandReadAhead = 5;  // tests only

struct PLAINFILE {
  HANDLE FileHandle;  // direct mode
  int UseThread;
  int UseCacheFlag;
  int UseASyncReadFlag;
  int EOFFlag;
  uint64_t DataPoint;  // read position; a seek may put it past the end
  uint32_t Size;
  DWORD ThreadID;
  HANDLE ThreadHandle;
  HANDLE ThreadFileHandle;
  HANDLE FuncEvent;  // a command is waiting (manual reset)
  HANDLE CompEvent;  // the last command has finished (manual reset)
  int Function;
  int EndFlag;
  int ErrorFlag;
  char FilePath[MAX_PATH];
  uint8_t* ReadBuffer;
  uint64_t ReadPoint;
  uint32_t ReadSize;  // bytes asked for; the thread leaves the bytes read
  uint64_t SeekPoint;
  uint8_t* CacheBuffer;
  uint64_t CachePosition;
  uint32_t CacheSize;
};

STREAMHANDLE PlainFileOpen(const char* path, int cacheFlag, int blockReadFlag, int useASyncReadFlag);
int PlainFileClose(STREAMHANDLE file);
int64_t PlainFileTell(STREAMHANDLE file);
int PlainFileSeek(STREAMHANDLE file, int64_t offset, int origin);
size_t PlainFileRead(void* buffer, size_t size, size_t count, STREAMHANDLE file);
int PlainFileEof(STREAMHANDLE file);
int PlainFileIdleCheck(STREAMHANDLE file);
int PlainFileSetDir(const char* path);
int PlainFileGetDir(char* buffer);
FINDHANDLE PlainFileFindFirst(const char* pattern, FILEINFO* info);
int PlainFileFindNext(FINDHANDLE find, FILEINFO* info);
int PlainFileFindClose(FINDHANDLE find);

// Test hook: the access thread of a cached file reads ahead now, as it does
// by itself after a pause; returns the bytes the cache then holds (-1 for a
// file without a cache).
int PlainFileReadAheadForTest(STREAMHANDLE file);

// Fills a FILEINFO from a platform find record.
void FindDataToFileInfo(const WIN32_FIND_DATAA* data, FILEINFO* info);
