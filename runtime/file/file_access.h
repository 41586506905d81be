// The replaceable table of file functions through which every file is
// reached, the forwarding functions over its slots, and the file read
// handles built on it.
#pragma once

#include "platform/base/wintypes.h"
#include "runtime/core/handle_manager.h"
#include "runtime/file/file_api.h"

constexpr int kFileDirectoryBufferSize = kFilePathMax;
constexpr int kMaxFileHandles = 32768;

// The record of a file read handle.
struct FILEHANDLEDATA {
  HANDLEINFO HandleInfo;
  STREAMHANDLE FilePointer;  // the file value of the table's open, 0 when not open
};

// The active table (one global copy).
const FILEACCESSFUNCTIONS* GetFileAccessTable();
// 1 when the active table is the default set for the current archive flag.
int IsDefaultFileAccess();

// 0; -1 when already set up.
int InitializeFileHandles();
// 0; -1 when not set up.
int TerminateFileHandles();
// The manager of the file read handles; a handle's last asynchronous result
// is in its HANDLEINFO.
HANDLEMANAGE* GetFileHandleManager();

// The cores behind the public file read handle functions: the asynchronous
// flag says whether to queue a loading task, the from-task flag that the
// call runs inside one.
int OpenFileHandleCore(const char* path, int useASyncReadFlag, int aSyncLoad, int fromTask, int handle);
int ReadFileHandleCore(void* buffer, int size, int handle, int aSyncLoad, int fromTask);
int SeekFileHandleCore(int handle, int64_t offset, int origin, int aSyncLoad, int fromTask);
