// Plain files. A direct file makes every platform call on the caller's
// thread. A threaded file (cache or asynchronous reading asked for) has its
// own access thread of lowest priority that makes the calls; at most one
// command is in flight, since every poster first waits for the done event,
// and the request fields are written only while the thread is idle.
#include "runtime/file/plain_file.h"

#include <cstring>

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"

namespace {

// The file value handed out by PlainFileOpen is the PLAINFILE pointer.
PLAINFILE* ToPlainFile(STREAMHANDLE file) { return reinterpret_cast<PLAINFILE*>(file); }

// Read-only and shared with other readers; the file must already exist.
HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Positions are absolute from the start of the file; false when the platform refuses the seek.
bool SeekHandle(HANDLE handle, uint64_t position) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(position);
  return SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN) != FALSE;
}

// Reads up to size bytes; returns the bytes read (0 on failure).
uint32_t ReadHandle(HANDLE handle, void* buffer, uint32_t size) {
  DWORD done = 0;
  if (ReadFile(handle, buffer, size, &done, nullptr) == FALSE) return 0;
  return done;
}

// Waits until the thread is idle, then writes the command and clears the done event before
// signalling, so a later wait on the done event sees this command finish and not the one before.
void PostCommand(PLAINFILE* file, int command) {
  WaitForSingleObject(file->CompEvent, INFINITE);
  file->Function = command;
  ResetEvent(file->CompEvent);
  SetEvent(file->FuncEvent);
}

void ReadAhead(PLAINFILE* file) {
  // Tops up the cache from just past its cached bytes, CachePosition + CacheSize; a full cache or
  // a failed seek leaves it unchanged.
  if (file->CacheSize >= kPlainFileCacheSize) return;
  if (!SeekHandle(file->ThreadFileHandle, file->CachePosition + file->CacheSize)) return;
  file->CacheSize += ReadHandle(file->ThreadFileHandle, file->CacheBuffer + file->CacheSize,
                                kPlainFileCacheSize - file->CacheSize);
}

void ThreadRead(PLAINFILE* file) {
  uint8_t* destination = file->ReadBuffer;
  uint32_t remaining = file->ReadSize;
  uint32_t total = 0;
  // The cache serves a read only when it starts exactly at CachePosition; e.g. 100 cached bytes at
  // 0 and a read of 30 at 0 copies 30, shifts the other 70 to the front and moves CachePosition to
  // 30.
  if (file->CacheBuffer != nullptr && file->ReadPoint == file->CachePosition && file->CacheSize > 0) {
    uint32_t n = remaining < file->CacheSize ? remaining : file->CacheSize;
    std::memcpy(destination, file->CacheBuffer, n);
    destination += n;
    file->ReadPoint += n;
    file->CachePosition += n;
    remaining -= n;
    file->CacheSize -= n;
    std::memmove(file->CacheBuffer, file->CacheBuffer + n, file->CacheSize);
    total += n;
  }
  // The rest comes straight from the file, after which the cache is emptied and restarts just
  // after the bytes read.
  if (remaining > 0) {
    uint32_t done = 0;
    if (SeekHandle(file->ThreadFileHandle, file->ReadPoint)) {
      done = ReadHandle(file->ThreadFileHandle, destination, remaining);
    }
    total += done;
    if (file->CacheBuffer != nullptr) {
      file->CachePosition = file->ReadPoint + done;
      file->CacheSize = 0;
    }
  }
  // The request field carries the bytes actually delivered back to the poster.
  file->ReadSize = total;
}

// Runs until an exit command or a failed open; each pass waits for a command, runs it and sets the
// done event.
DWORD WINAPI PlainFileThread(LPVOID parameter) {
  PLAINFILE* file = static_cast<PLAINFILE*>(parameter);
  for (;;) {
    if (file->CacheBuffer == nullptr) {
      WaitForSingleObject(file->FuncEvent, INFINITE);
    } else {
      // Idle: read ahead into the free rest of the cache, then wait again.
      while (WaitForSingleObject(file->FuncEvent, kPlainFileReadAheadWait) == WAIT_TIMEOUT) {
        if (file->ThreadFileHandle != nullptr) ReadAhead(file);
      }
    }
    // Both events are manual-reset, so they are cleared by hand here; the done event stays clear
    // while the command runs, which is what posters and idle checks wait on.
    ResetEvent(file->CompEvent);
    ResetEvent(file->FuncEvent);
    switch (file->Function) {
      case kPlainFileCommandOpen:
        file->ThreadFileHandle = OpenForReading(file->FilePath);
        // A failed open sets the error flag and done event and ends the thread; PlainFileOpen then
        // joins it.
        if (file->ThreadFileHandle == INVALID_HANDLE_VALUE) {
          file->ThreadFileHandle = nullptr;
          file->ErrorFlag = 1;
          SetEvent(file->CompEvent);
          file->EndFlag = 1;
          return 1;
        }
        break;
      case kPlainFileCommandClose:
        if (file->ThreadFileHandle != nullptr) CloseHandle(file->ThreadFileHandle);
        file->ThreadFileHandle = nullptr;
        break;
      case kPlainFileCommandRead:
        ThreadRead(file);
        break;
      case kPlainFileCommandSeek:
        SeekHandle(file->ThreadFileHandle, file->SeekPoint);
        // Cached bytes belong to the old position, so a seek empties the cache and restarts it at
        // the new one.
        if (file->CacheBuffer != nullptr) {
          file->CachePosition = file->SeekPoint;
          file->CacheSize = 0;
        }
        break;
      case kPlainFileCommandReadAhead:
        ReadAhead(file);
        // Reports the cache fill to PlainFileReadAheadForTest.
        file->ReadSize = file->CacheSize;
        break;
      case kPlainFileCommandExit:
        if (file->ThreadFileHandle != nullptr) CloseHandle(file->ThreadFileHandle);
        file->ThreadFileHandle = nullptr;
        SetEvent(file->CompEvent);
        file->EndFlag = 1;
        return 1;
      default:
        break;
    }
    SetEvent(file->CompEvent);
  }
}

// Closes each event and thread handle that was created, then frees the cache buffer and the
// record; it serves the partial failures of PlainFileOpen as well as a close.
void FreeThreaded(PLAINFILE* file) {
  MemFree(file->CacheBuffer);
  if (file->FuncEvent != nullptr) CloseHandle(file->FuncEvent);
  if (file->CompEvent != nullptr) CloseHandle(file->CompEvent);
  if (file->ThreadHandle != nullptr) CloseHandle(file->ThreadHandle);
  MemFree(file);
}

// A platform search and the record it fills.
struct PLAINFIND {
  HANDLE Handle;
  WIN32_FIND_DATAA Data;
};

}  // namespace

// The block-read flag is unused. A direct file keeps the handle opened here; a threaded file
// closes it and lets its thread open its own, so every later platform call on that handle comes
// from one thread.
STREAMHANDLE PlainFileOpen(const char* path, int cacheFlag, int, int useASyncReadFlag) {
  PLAINFILE* file = static_cast<PLAINFILE*>(MemCalloc(sizeof(PLAINFILE)));
  if (file == nullptr) return 0;
  file->UseCacheFlag = cacheFlag ? 1 : 0;
  file->UseASyncReadFlag = useASyncReadFlag ? 1 : 0;
  file->UseThread = file->UseCacheFlag || file->UseASyncReadFlag;

  // The size is learnt on the caller's thread in both modes; files of 4 GB
  // and more are refused rather than misread.
  HANDLE handle = OpenForReading(path);
  LARGE_INTEGER size;
  if (handle == INVALID_HANDLE_VALUE) {
    MemFree(file);
    return 0;
  }
  // e.g. a file of exactly 4 GB is 4,294,967,296 bytes, one more than UINT32_MAX, and is refused.
  if (GetFileSizeEx(handle, &size) == FALSE || size.QuadPart > static_cast<LONGLONG>(UINT32_MAX)) {
    CloseHandle(handle);
    MemFree(file);
    return 0;
  }
  file->Size = static_cast<uint32_t>(size.QuadPart);
  if (!file->UseThread) {
    file->FileHandle = handle;
    return reinterpret_cast<STREAMHANDLE>(file);
  }
  CloseHandle(handle);

  if (file->UseCacheFlag) {
    file->CacheBuffer = static_cast<uint8_t*>(MemAlloc(kPlainFileCacheSize));
    if (file->CacheBuffer == nullptr) {
      MemFree(file);
      ErrorLogAdd(SJIS("ファイル読み込みキャッシュ用メモリの確保に失敗しました\n"));
      return 0;
    }
  }
  file->FuncEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The done event starts set, so the first PostCommand does not wait.
  file->CompEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (file->FuncEvent != nullptr && file->CompEvent != nullptr) {
    file->ThreadHandle = CreateThread(nullptr, 0, PlainFileThread, file, 0, &file->ThreadID);
  }
  if (file->ThreadHandle == nullptr) {
    FreeThreaded(file);
    ErrorLogAdd(SJIS("ファイルアクセス専用スレッドの作成に失敗しました\n"));
    return 0;
  }
  SetThreadPriority(file->ThreadHandle, THREAD_PRIORITY_LOWEST);

  // The path is copied for the thread; the zeroed record supplies the terminator when the path
  // fills the field.
  std::strncpy(file->FilePath, path, sizeof(file->FilePath) - 1);
  PostCommand(file, kPlainFileCommandOpen);
  // Waits for the open to finish so that a failure is reported from this call.
  WaitForSingleObject(file->CompEvent, INFINITE);
  if (file->ErrorFlag) {
    // The thread has returned after a failed open, so it is joined before its events and record
    // are freed.
    WaitForSingleObject(file->ThreadHandle, INFINITE);
    FreeThreaded(file);
    ErrorLogAdd(SJIS("ファイルのオープンに失敗しました\n"));
    return 0;
  }
  return reinterpret_cast<STREAMHANDLE>(file);
}

int PlainFileClose(STREAMHANDLE handle) {
  PLAINFILE* file = ToPlainFile(handle);
  int result = 0;
  // The exit command closes the thread's handle; joining the thread before freeing ensures it no
  // longer touches the record.
  if (file->UseThread) {
    PostCommand(file, kPlainFileCommandExit);
    WaitForSingleObject(file->CompEvent, INFINITE);
    WaitForSingleObject(file->ThreadHandle, INFINITE);
    FreeThreaded(file);
    return 0;
  }
  if (CloseHandle(file->FileHandle) == FALSE) result = -1;
  MemFree(file);
  return result;
}

// The caller-side position, which may lie past the end after a seek.
int64_t PlainFileTell(STREAMHANDLE file) { return static_cast<int64_t>(ToPlainFile(file)->DataPoint); }

int PlainFileSeek(STREAMHANDLE handle, int64_t offset, int origin) {
  PLAINFILE* file = ToPlainFile(handle);
  int64_t target = 0;
  switch (origin) {
    case kSeekSet: target = offset; break;
    case kSeekCur: target = static_cast<int64_t>(file->DataPoint) + offset; break;
    case kSeekEnd: target = static_cast<int64_t>(file->Size) + offset; break;
    default: target = 0; break;
  }
  // Before the start is refused, as the platform refuses it; past the end is
  // kept, and reads there find the end.
  if (target < 0) return -1;
  if (!file->UseThread) {
    if (!SeekHandle(file->FileHandle, static_cast<uint64_t>(target))) return -1;
  } else {
    // Waits for any command in flight before changing SeekPoint, which the thread reads.
    WaitForSingleObject(file->CompEvent, INFINITE);
    file->SeekPoint = static_cast<uint64_t>(target);
    PostCommand(file, kPlainFileCommandSeek);
  }
  // The position changes at once, without waiting for the thread's seek to finish.
  file->DataPoint = static_cast<uint64_t>(target);
  file->EOFFlag = 0;
  return 0;
}

size_t PlainFileRead(void* buffer, size_t size, size_t count, STREAMHANDLE handle) {
  PLAINFILE* file = ToPlainFile(handle);
  if (size == 0) return 0;
  if (file->DataPoint >= file->Size) {
    file->EOFFlag = 1;
    return 0;
  }
  uint64_t remaining = file->Size - file->DataPoint;
  size_t wanted = 0;
  // Count is cut to the whole elements left; e.g. 10 bytes left, size 4, count 3 reads 2 elements
  // (8 bytes), while 3 bytes left read none and set the end flag.
  if (__builtin_mul_overflow(size, count, &wanted) || wanted > remaining) count = remaining / size;
  if (count == 0) {
    file->EOFFlag = 1;
    return 0;
  }
  uint32_t bytes = static_cast<uint32_t>(size * count);
  if (!file->UseThread) {
    // A short platform read moves the position by the bytes actually read and returns only whole
    // elements.
    uint32_t done = ReadHandle(file->FileHandle, buffer, bytes);
    file->DataPoint += done;
    return done / size;
  }
  // Waits for the previous command before filling the request fields, which the thread reads.
  WaitForSingleObject(file->CompEvent, INFINITE);
  file->ReadBuffer = static_cast<uint8_t*>(buffer);
  file->ReadPoint = file->DataPoint;
  file->ReadSize = bytes;
  PostCommand(file, kPlainFileCommandRead);
  // Returns the full count without waiting and moves the position by every byte asked for.
  if (file->UseASyncReadFlag) {
    // The data is in place once the idle check answers 1.
    file->DataPoint += bytes;
    return count;
  }
  // The done event marks the thread's ReadSize as final.
  WaitForSingleObject(file->CompEvent, INFINITE);
  file->DataPoint += file->ReadSize;
  return file->ReadSize / size;
}

int PlainFileEof(STREAMHANDLE file) { return ToPlainFile(file)->EOFFlag ? -1 : 0; }

// A direct file is always idle; a threaded one is idle when the done event is set, tested without
// waiting.
int PlainFileIdleCheck(STREAMHANDLE handle) {
  PLAINFILE* file = ToPlainFile(handle);
  if (!file->UseThread) return 1;
  return WaitForSingleObject(file->CompEvent, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

// Forces one read-ahead pass and returns the cache fill, or -1 for a file without a cache.
int PlainFileReadAheadForTest(STREAMHANDLE handle) {
  PLAINFILE* file = ToPlainFile(handle);
  if (file->CacheBuffer == nullptr) return -1;
  WaitForSingleObject(file->CompEvent, INFINITE);
  PostCommand(file, kPlainFileCommandReadAhead);
  WaitForSingleObject(file->CompEvent, INFINITE);
  return static_cast<int>(file->ReadSize);
}

int PlainFileSetDir(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }

int PlainFileGetDir(char* buffer) {
  DWORD length = GetCurrentDirectoryA(kFilePathMax, buffer);
  // A length at or above the buffer size is the size the platform would need, so a path too long
  // for the buffer counts as failure.
  if (length == 0 || length >= static_cast<DWORD>(kFilePathMax)) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}

void FindDataToFileInfo(const WIN32_FIND_DATAA* data, FILEINFO* info) {
  std::memset(info, 0, sizeof(*info));
  StrCopyN(info->Name, data->cFileName, static_cast<int>(sizeof(info->Name)) - 1);
  info->DirFlag = (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
  // The 64-bit size joins the high and low 32-bit halves.
  info->Size = static_cast<uint64_t>(data->nFileSizeHigh) << 32 | data->nFileSizeLow;
  FileTimeToDateData(&data->ftCreationTime, &info->CreationTime);
  FileTimeToDateData(&data->ftLastWriteTime, &info->LastWriteTime);
}

// The find value is the pointer to a record that owns the platform search and its last result;
// allocation and platform failure both give kFindFailed, and info gets the first entry only when
// given.
FINDHANDLE PlainFileFindFirst(const char* pattern, FILEINFO* info) {
  PLAINFIND* find = static_cast<PLAINFIND*>(MemCalloc(sizeof(PLAINFIND)));
  if (find == nullptr) return kFindFailed;
  find->Handle = FindFirstFileA(pattern, &find->Data);
  if (find->Handle == INVALID_HANDLE_VALUE) {
    MemFree(find);
    return kFindFailed;
  }
  if (info != nullptr) FindDataToFileInfo(&find->Data, info);
  return reinterpret_cast<FINDHANDLE>(find);
}

int PlainFileFindNext(FINDHANDLE handle, FILEINFO* info) {
  PLAINFIND* find = reinterpret_cast<PLAINFIND*>(handle);
  // Returns -1 at the end of the entries as well as on error.
  if (FindNextFileA(find->Handle, &find->Data) == FALSE) return -1;
  if (info != nullptr) FindDataToFileInfo(&find->Data, info);
  return 0;
}

int PlainFileFindClose(FINDHANDLE handle) {
  PLAINFIND* find = reinterpret_cast<PLAINFIND*>(handle);
  // The record is freed whether or not the platform close succeeds.
  BOOL closed = FindClose(find->Handle);
  MemFree(find);
  return closed ? 0 : -1;
}
