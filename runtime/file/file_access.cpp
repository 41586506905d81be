// Files and archives.
//
// Every file the runtime reads goes through one replaceable table of twelve
// file functions: by default the archive-or-plain layer (archive_layer.cpp),
// which serves members of resource archives named after a path's directories
// (archive_format.cpp, archive_member.cpp, with the keyed XOR of
// archive_key.cpp and the LZ decoder of lz_decode.cpp) and otherwise plain
// files (plain_file.cpp); with archives off, plain files alone. Streams over
// files and over memory (mem_stream.cpp) feed every loader. File read handles
// ("ファイル", at most 32,768) sit on top of the table.
//
// Owns: the active table, the archive and file tables of the layer, the file
// read handles. Calls below it: the platform kernel's files, threads and
// events, and the runtime core's allocator, log, handles and loading tasks.
// Limits: 4,096 open archives, 32,768 open files, files under 4 GB, every
// archive offset and LZ token checked against the bytes that exist.
#include "runtime/file/file_access.h"

#include <cstring>

#include "runtime/core/async_load.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/archive_layer.h"
#include "runtime/file/path_convert.h"
#include "runtime/file/plain_file.h"

namespace {

const FILEACCESSFUNCTIONS kArchiveFunctions = {
    ArchiveLayerOpen,    ArchiveLayerClose,  ArchiveLayerTell,      ArchiveLayerSeek,
    ArchiveLayerRead,    ArchiveLayerEof,    ArchiveLayerIdleCheck, ArchiveLayerSetDir,
    ArchiveLayerGetDir,  ArchiveLayerFindFirst, ArchiveLayerFindNext, ArchiveLayerFindClose,
};

const FILEACCESSFUNCTIONS kPlainFunctions = {
    PlainFileOpen,   PlainFileClose, PlainFileTell,      PlainFileSeek,
    PlainFileRead,   PlainFileEof,   PlainFileIdleCheck, PlainFileSetDir,
    PlainFileGetDir, PlainFileFindFirst, PlainFileFindNext, PlainFileFindClose,
};

// Archives are on until the application turns them off; the table starts as
// the default set so that files can be read before start-up too.
int gNotUseArchive = 0;
FILEACCESSFUNCTIONS gFileAccess = kArchiveFunctions;

const STREAMFUNCTIONS kFileStreamFunctions = {FileFuncTell, FileFuncSeek,      FileFuncRead,
                                              FileFuncEof,  FileFuncIdleCheck, FileFuncClose};

HANDLEMANAGE gFileHandleManage;

const FILEACCESSFUNCTIONS* DefaultFunctions() {
  return gNotUseArchive == 1 ? &kPlainFunctions : &kArchiveFunctions;
}

int DeleteFileHandleData(HANDLEINFO* info) {
  FILEHANDLEDATA* data = reinterpret_cast<FILEHANDLEDATA*>(info);
  if (data->FilePointer != 0) {
    FileFuncClose(data->FilePointer);
    data->FilePointer = 0;
  }
  return 0;
}

FILEHANDLEDATA* GetFileHandleData(int handle, int fromTask) {
  if (!gFileHandleManage.initialized) return nullptr;
  HANDLEINFO* info =
      fromTask ? GetHandleInfoLoading(&gFileHandleManage, handle) : GetHandleInfo(&gFileHandleManage, handle);
  return reinterpret_cast<FILEHANDLEDATA*>(info);
}

}  // namespace

int SetFileAccessFunctions(const FILEACCESSFUNCTIONS* functions) {
  gFileAccess = functions != nullptr ? *functions : *DefaultFunctions();
  return 0;
}

const FILEACCESSFUNCTIONS* GetFileAccessTable() { return &gFileAccess; }

const STREAMFUNCTIONS* GetFileStreamFunctions() { return &kFileStreamFunctions; }

int IsDefaultFileAccess() {
  return std::memcmp(&gFileAccess, DefaultFunctions(), sizeof(gFileAccess)) == 0 ? 1 : 0;
}

int SetUseArchiveFlag(int flag) {
  int notUse = flag ? 0 : 1;
  if (notUse == gNotUseArchive) return 0;
  int wasDefault = IsDefaultFileAccess();
  gNotUseArchive = notUse;
  if (wasDefault) gFileAccess = *DefaultFunctions();
  return 0;
}

STREAMHANDLE FileFuncOpen(const char* path, int cacheFlag, int blockReadFlag, int useASyncReadFlag) {
  return gFileAccess.Open(path, cacheFlag, blockReadFlag, useASyncReadFlag);
}
int FileFuncClose(STREAMHANDLE file) { return gFileAccess.Close(file); }
int64_t FileFuncTell(STREAMHANDLE file) { return gFileAccess.Tell(file); }
int FileFuncSeek(STREAMHANDLE file, int64_t offset, int origin) { return gFileAccess.Seek(file, offset, origin); }
size_t FileFuncRead(void* buffer, size_t size, size_t count, STREAMHANDLE file) {
  return gFileAccess.Read(buffer, size, count, file);
}
int FileFuncEof(STREAMHANDLE file) { return gFileAccess.Eof(file); }
int FileFuncIdleCheck(STREAMHANDLE file) { return gFileAccess.IdleCheck(file); }
int FileFuncSetDir(const char* path) { return gFileAccess.SetDir(path); }
int FileFuncGetDir(char* buffer) { return gFileAccess.GetDir(buffer); }

int InitializeFileHandles() {
  if (gFileHandleManage.initialized) return -1;
  return InitHandleManager(&gFileHandleManage, kHandleKindFile, sizeof(FILEHANDLEDATA), kMaxFileHandles, nullptr,
                           DeleteFileHandleData, SJIS("ファイル"));
}

HANDLEMANAGE* GetFileHandleManager() { return &gFileHandleManage; }

int TerminateFileHandles() {
  if (!gFileHandleManage.initialized) return -1;
  return TermHandleManager(&gFileHandleManage);
}

namespace {

// The tasks of the asynchronous forms: each runs its core with the from-task
// flag, keeps the result in the handle's last-result field and lowers the
// load count; an open that failed then deletes the handle (after lowering
// the count, since a deletion waits for a pending load).
void StoreTaskResult(int handle, int result) {
  HANDLEINFO* info = GetHandleInfoLoading(&gFileHandleManage, handle);
  if (info != nullptr) info->asyncLoadResult = result;
}

void OpenFileHandleTask(ASYNCLOADDATA* task) {
  int offset = 0;
  int handle = ReadTaskInt(task, &offset);
  const char* path = ReadTaskString(task, &offset);
  int flag = ReadTaskInt(task, &offset);
  int result = OpenFileHandleCore(path, flag, 0, 1, handle);
  StoreTaskResult(handle, result);
  DecHandleLoadCount(&gFileHandleManage, handle);
  if (result <= 0) DeleteHandle(&gFileHandleManage, handle);
}

void ReadFileHandleTask(ASYNCLOADDATA* task) {
  int offset = 0;
  int handle = ReadTaskInt(task, &offset);
  void* buffer = ReadTaskPointer(task, &offset);
  int size = ReadTaskInt(task, &offset);
  StoreTaskResult(handle, ReadFileHandleCore(buffer, size, handle, 0, 1));
  DecHandleLoadCount(&gFileHandleManage, handle);
}

void SeekFileHandleTask(ASYNCLOADDATA* task) {
  int offset = 0;
  int handle = ReadTaskInt(task, &offset);
  int64_t position = ReadTaskInt64(task, &offset);
  int origin = ReadTaskInt(task, &offset);
  StoreTaskResult(handle, SeekFileHandleCore(handle, position, origin, 0, 1));
  DecHandleLoadCount(&gFileHandleManage, handle);
}

}  // namespace

int OpenFileHandleCore(const char* path, int useASyncReadFlag, int aSyncLoad, int fromTask, int handle) {
  if (!fromTask) {
    if (!gFileHandleManage.initialized && InitializeFileHandles() != 0) return -1;
    handle = NewHandle(&gFileHandleManage, -1);
    if (handle == -1) return -1;
    if (aSyncLoad) {
      // The current directory may change before the task runs.
      char fullPath[kFilePathMax];
      int flag = useASyncReadFlag != 0 ? 1 : 0;
      bool queued =
          ConvertFullPath(path, fullPath, nullptr) == 0 &&
          QueuePackedHandleTask(&gFileHandleManage, handle, OpenFileHandleTask, [&](ASYNCLOADDATA* task, int* offset) {
            return WriteTaskInt(task, offset, handle) == 0 && WriteTaskString(task, offset, fullPath) == 0 &&
                   WriteTaskInt(task, offset, flag) == 0;
          });
      if (!queued) {
        DeleteHandle(&gFileHandleManage, handle);
        return 0;
      }
      return handle;
    }
  }
  FILEHANDLEDATA* data = GetFileHandleData(handle, fromTask);
  if (data == nullptr) return -1;
  data->FilePointer = FileFuncOpen(path, 0, 1, useASyncReadFlag != 0 ? 1 : 0);
  if (data->FilePointer == 0) {
    // A task deletes its handle itself, once the handle no longer loads.
    if (!fromTask) DeleteHandle(&gFileHandleManage, handle);
    return 0;
  }
  return handle;
}

int ReadFileHandleCore(void* buffer, int size, int handle, int aSyncLoad, int fromTask) {
  FILEHANDLEDATA* data = GetFileHandleData(handle, fromTask);
  if (data == nullptr || size < 0) return -1;
  if (aSyncLoad && !fromTask) {
    bool queued =
        QueuePackedHandleTask(&gFileHandleManage, handle, ReadFileHandleTask, [&](ASYNCLOADDATA* task, int* offset) {
          return WriteTaskInt(task, offset, handle) == 0 && WriteTaskPointer(task, offset, buffer) == 0 &&
                 WriteTaskInt(task, offset, size) == 0;
        });
    return queued ? 0 : -1;
  }
  return static_cast<int>(FileFuncRead(buffer, 1, static_cast<size_t>(size), data->FilePointer));
}

int SeekFileHandleCore(int handle, int64_t offset, int origin, int aSyncLoad, int fromTask) {
  FILEHANDLEDATA* data = GetFileHandleData(handle, fromTask);
  if (data == nullptr) return -1;
  if (aSyncLoad && !fromTask) {
    bool queued =
        QueuePackedHandleTask(&gFileHandleManage, handle, SeekFileHandleTask, [&](ASYNCLOADDATA* task, int* at) {
          return WriteTaskInt(task, at, handle) == 0 && WriteTaskInt64(task, at, offset) == 0 &&
                 WriteTaskInt(task, at, origin) == 0;
        });
    return queued ? 0 : -1;
  }
  return FileFuncSeek(data->FilePointer, offset, origin);
}

int OpenFileHandle(const char* path, int useASyncReadFlag) {
  return OpenFileHandleCore(path, useASyncReadFlag, GetAsyncLoadDefault(), 0, -1);
}

int ReadFileHandle(void* buffer, int size, int handle) {
  return ReadFileHandleCore(buffer, size, handle, GetAsyncLoadDefault(), 0);
}

int SeekFileHandle(int handle, int64_t offset, int origin) {
  return SeekFileHandleCore(handle, offset, origin, GetAsyncLoadDefault(), 0);
}
