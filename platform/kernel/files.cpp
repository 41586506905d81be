/*
 * Implements file handles over POSIX descriptors, with sharing enforced between opens in this
 * process. CreateFileA resolves the path, derives open flags from the access, disposition and
 * flags, opens the file, and then registers its ShareEntry in a process-wide table keyed by device
 * and inode, refusing the open if any entry already there conflicts. Each handle wraps a
 * FileObject in the kernel object table; the read, write, seek and size calls look it up and act
 * on its descriptor. The FileObject destructor removes the table entry, unlinks delete-on-close
 * files and closes the descriptor. DeleteFile checks the same table, and the temporary-file calls
 * build names in the platform's path form.
 */
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/file_info.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/path_namespace.h"

namespace {

// Temporary directories get kPrivateMode. ANDing with kReadOnlyBits strips the write bits for
// FILE_ATTRIBUTE_READONLY.
constexpr mode_t kSharedMode = 0666;  // narrowed by the umask
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kReadOnlyBits = 0444;
// Set by GetTempFileNameA when the longest possible name would not fit MAX_PATH.
constexpr DWORD kBufferOverflow = 111;  // ERROR_BUFFER_OVERFLOW
// Temporary names use the numbers 1 to 0xFFFF and at most 3 bytes of prefix.
constexpr UINT kMaxTempNumber = 0xFFFF;
constexpr size_t kTempPrefixMax = 3;

// The access bits that count as reading, writing or deleting; GENERIC_ALL counts as all three.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDeleteRights = GENERIC_ALL | DELETE;

// One open of a file, as far as sharing is concerned.
struct ShareEntry {
  // The first three flags are what this open does; shareMode is what it lets other opens of the
  // same file do.
  bool reads;
  bool writes;
  bool deletes;
  DWORD shareMode;
};

// Keying by (device, inode) makes opens through different paths or hard links of one file meet.
// The pointers lead into live FileObjects, and lock guards every use.
struct ShareTable {
  std::mutex lock;
  std::multimap<std::pair<dev_t, ino_t>, ShareEntry*> opens;
};

ShareTable& Shares() {
  // Allocated once and never freed, so the table stays usable for FileObjects destroyed while the
  // process exits.
  static ShareTable* table = new ShareTable;
  return *table;
}

// Each side's use must be allowed by the other's share mode. If a reads while sharing only
// FILE_SHARE_READ and b wants to write, a's share mode lacks FILE_SHARE_WRITE, so they conflict.
bool Conflicts(const ShareEntry& a, const ShareEntry& b) {
  if (a.reads && !(b.shareMode & FILE_SHARE_READ)) return true;
  if (a.writes && !(b.shareMode & FILE_SHARE_WRITE)) return true;
  if (a.deletes && !(b.shareMode & FILE_SHARE_DELETE)) return true;
  if (b.reads && !(a.shareMode & FILE_SHARE_READ)) return true;
  if (b.writes && !(a.shareMode & FILE_SHARE_WRITE)) return true;
  if (b.deletes && !(a.shareMode & FILE_SHARE_DELETE)) return true;
  return false;
}

class FileObject : public KernelObject {
 public:
  FileObject() : KernelObject(KernelObjectKind::kFile) {}
  // Several entries can share a key, so only the entry pointing at this object's own share is
  // erased.
  ~FileObject() override {
    if (registered) {
      ShareTable& t = Shares();
      std::lock_guard<std::mutex> guard(t.lock);
      auto range = t.opens.equal_range(key);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &share) {
          t.opens.erase(it);
          break;
        }
      }
    }
    // Unlinks by the path recorded at open, before the descriptor is closed.
    if (deleteOnClose) unlink(linuxPath.c_str());
    if (fd >= 0) close(fd);
  }

  // fd stays -1 until the open succeeds, and registered tells the destructor whether the table
  // holds an entry for it.
  int fd = -1;
  ShareEntry share{};
  std::pair<dev_t, ino_t> key{};
  bool registered = false;
  bool deleteOnClose = false;
  std::string linuxPath;
};

// Empty when the handle does not name a file object; callers then return FALSE without setting an
// error here.
std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  return KernelLookupAs<FileObject>(handle, KernelObjectKind::kFile);
}

// Files made in a shared directory that anyone may write to (the sticky
// temporary directories) are kept private to the user.
bool IsSharedStickyDirectory(const std::string& filePath) {
  size_t slash = filePath.find_last_of('/');
  // A path whose only slash is the first character has "/" as its directory.
  std::string directory = slash == 0 ? "/" : filePath.substr(0, slash);
  struct stat st;
  // Both the sticky bit and write permission for others are needed, as with a directory of mode
  // 1777.
  return stat(directory.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

mode_t CreationMode(const std::string& filePath, DWORD flagsAndAttributes) {
  mode_t mode = IsSharedStickyDirectory(filePath) ? kPrivateMode : kSharedMode;
  // 0666 & 0444 gives 0444, and 0600 & 0444 gives 0400.
  if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) mode &= kReadOnlyBits;
  return mode;
}

// Loops until count bytes arrive or end of file. With an offset, pread reads from offset + done
// and leaves the file position alone. EINTR is retried, and a short read at end of file still
// returns true, with done giving the count.
bool ReadAll(int fd, char* buffer, size_t count, const off_t* offset, size_t* done) {
  *done = 0;
  while (*done < count) {
    ssize_t n = offset != nullptr ? pread(fd, buffer + *done, count - *done, *offset + static_cast<off_t>(*done))
                                  : read(fd, buffer + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return true;
}

// A write that returns 0 ends the loop as a failure, so it cannot spin.
bool WriteAll(int fd, const char* buffer, size_t count, const off_t* offset, size_t* done) {
  *done = 0;
  while (*done < count) {
    ssize_t n = offset != nullptr ? pwrite(fd, buffer + *done, count - *done, *offset + static_cast<off_t>(*done))
                                  : write(fd, buffer + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    *done += static_cast<size_t>(n);
  }
  return true;
}

// lstat makes a link count as itself, and directories are refused. Any open that lacks
// FILE_SHARE_DELETE blocks the delete. The check and the unlink both run under the lock, so no
// open can register in between.
DWORD DeleteResolved(const PLATFORM_PATH& resolved) {
  if (resolved.error != 0) return resolved.error;
  struct stat st;
  if (lstat(resolved.linuxPath.c_str(), &st) != 0) return PlatformErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    auto range = t.opens.equal_range({st.st_dev, st.st_ino});
    for (auto it = range.first; it != range.second; ++it) {
      if (!(it->second->shareMode & FILE_SHARE_DELETE)) return ERROR_SHARING_VIOLATION;
    }
    if (unlink(resolved.linuxPath.c_str()) != 0) return PlatformErrorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer) {
  if (buffer == nullptr || text.size() >= bufferLength) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

std::string TempDirectoryLinux() {
  // TMPDIR counts only if it is absolute and names an existing directory; trailing slashes are
  // trimmed, but "/" is kept. Otherwise the result is /tmp.
  const char* fromEnvironment = std::getenv("TMPDIR");
  struct stat st;
  if (fromEnvironment != nullptr && fromEnvironment[0] == '/' && stat(fromEnvironment, &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    std::string dir = fromEnvironment;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  return "/tmp";
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  // Accepts only dispositions numerically from CREATE_NEW to TRUNCATE_EXISTING.
  if (fileName == nullptr || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_OVERLAPPED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  PLATFORM_PATH resolved = PlatformResolvePath(fileName);
  const bool exists = resolved.error == 0;
  // Only a missing final entry can be created, and only under a disposition that allows creation.
  if (!exists && (resolved.error != ERROR_FILE_NOT_FOUND || creationDisposition == OPEN_EXISTING ||
                  creationDisposition == TRUNCATE_EXISTING)) {
    SetLastError(resolved.error);
    return INVALID_HANDLE_VALUE;
  }
  if (exists && creationDisposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }

  auto file = std::make_shared<FileObject>();
  // These flags serve both the share check and the choice of open mode.
  file->share.reads = (desiredAccess & kReadRights) != 0;
  file->share.writes = (desiredAccess & kWriteRights) != 0;
  file->share.deletes = (desiredAccess & kDeleteRights) != 0 || (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
  file->share.shareMode = shareMode;
  const bool truncate = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
  if (truncate && !file->share.writes) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  int flags = O_CLOEXEC;
  if (file->share.reads && file->share.writes) {
    flags |= O_RDWR;
  } else if (file->share.writes) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  // Append rights without any other write right open with O_APPEND, so every write lands at the
  // end.
  if ((desiredAccess & FILE_APPEND_DATA) && !(desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))) {
    flags |= O_APPEND;
  }
  // If someone creates the file after resolution, O_EXCL makes open fail with EEXIST, reported as
  // ERROR_FILE_EXISTS.
  if (!exists) flags |= O_CREAT | O_EXCL;

  struct stat st;
  // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS and without write access, and then
  // read-only with O_DIRECTORY.
  if (exists && stat(resolved.linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || file->share.writes) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  }
  int fd;
  do {
    fd = open(resolved.linuxPath.c_str(), flags, CreationMode(resolved.linuxPath, flagsAndAttributes));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetLastError(PlatformErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  file->fd = fd;
  file->linuxPath = resolved.linuxPath;
  // The key comes from the open descriptor, so it names the file actually opened.
  fstat(fd, &st);
  file->key = {st.st_dev, st.st_ino};
  {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    // An open with no access skips the check but is still registered, so its share mode can still
    // block later opens.
    if (desiredAccess != 0) {
      auto range = t.opens.equal_range(file->key);
      for (auto it = range.first; it != range.second; ++it) {
        if (Conflicts(*it->second, file->share)) {
          SetLastError(ERROR_SHARING_VIOLATION);
          return INVALID_HANDLE_VALUE;  // the new file object closes its descriptor
        }
      }
    }
    // The entry points into file->share, which lives as long as file; the destructor removes it.
    t.opens.emplace(file->key, &file->share);
    file->registered = true;
  }
  // Only now that sharing allows it may an existing file lose its contents.
  if (truncate && exists && ftruncate(fd, 0) != 0) {
    SetLastError(PlatformErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Set only after the checks and truncation can no longer fail, so a failed open never unlinks
  // the file.
  file->deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE handle = KernelInsertObject(file);
  // On failure the FileObject is destroyed here, which closes the descriptor and unregisters it.
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  // The open succeeds either way; ERROR_ALREADY_EXISTS only tells CREATE_ALWAYS and OPEN_ALWAYS
  // callers that the file was already there.
  bool reportExisting = exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// With overlapped, reading starts at its 64-bit offset. At end of file the call returns TRUE with
// fewer bytes, or 0.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  std::shared_ptr<FileObject> file = LookupFile(handle);
  if (file == nullptr) return FALSE;
  if (!file->share.reads) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (buffer == nullptr && bytesToRead > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t offset = 0;
  if (overlapped != nullptr) {
    offset = static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  }
  size_t done = 0;
  bool ok = ReadAll(file->fd, static_cast<char*>(buffer), bytesToRead, overlapped ? &offset : nullptr, &done);
  if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(done);
  if (!ok) {
    // Reading a directory descriptor yields EISDIR.
    SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : PlatformErrorFromErrno(errno));
    return FALSE;
  }
  // Leaves the file position just past the bytes read at the given offset.
  if (overlapped != nullptr) lseek(file->fd, offset + static_cast<off_t>(done), SEEK_SET);
  return TRUE;
}

// On failure, bytesWritten still reports the bytes written before the error.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  std::shared_ptr<FileObject> file = LookupFile(handle);
  if (file == nullptr) return FALSE;
  if (!file->share.writes) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (buffer == nullptr && bytesToWrite > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t offset = 0;
  if (overlapped != nullptr) {
    offset = static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  }
  size_t done = 0;
  bool ok = WriteAll(file->fd, static_cast<const char*>(buffer), bytesToWrite, overlapped ? &offset : nullptr, &done);
  if (bytesWritten != nullptr) *bytesWritten = static_cast<DWORD>(done);
  if (!ok) {
    SetLastError(PlatformErrorFromErrno(errno));
    return FALSE;
  }
  if (overlapped != nullptr) lseek(file->fd, offset + static_cast<off_t>(done), SEEK_SET);
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  std::shared_ptr<FileObject> file = LookupFile(handle);
  if (file == nullptr) return FALSE;
  // Any other moveMethod gives -1 and is rejected.
  int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR : moveMethod == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t position = lseek(file->fd, static_cast<off_t>(distance.QuadPart), whence);
  if (position < 0) {
    // lseek gives EINVAL when the result would be negative.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : PlatformErrorFromErrno(errno));
    return FALSE;
  }
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

// With distanceHigh, the halves form one signed 64-bit distance; without it, distance is
// sign-extended. Distance -1 alone moves back one byte, but with a high part of 0 it moves forward
// 4294967295.
DWORD SetFilePointer(HANDLE handle, LONG distance, LPLONG distanceHigh, DWORD moveMethod) {
  LARGE_INTEGER move;
  move.QuadPart = distanceHigh != nullptr
                      ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                              static_cast<DWORD>(distance))
                      : static_cast<LONGLONG>(distance);
  LARGE_INTEGER position;
  if (!SetFilePointerEx(handle, move, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = position.u.HighPart;
  // A position whose low half is all ones is told from a failure by this.
  SetLastError(NO_ERROR);
  return position.u.LowPart;
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
  std::shared_ptr<FileObject> file = LookupFile(handle);
  if (file == nullptr) return FALSE;
  struct stat st;
  // For a directory this is the size fstat reports.
  if (size == nullptr || fstat(file->fd, &st) != 0) {
    SetLastError(size == nullptr ? ERROR_INVALID_PARAMETER : PlatformErrorFromErrno(errno));
    return FALSE;
  }
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
  // A size whose low half equals INVALID_FILE_SIZE is told from a failure by this cleared error.
  SetLastError(NO_ERROR);
  return size.u.LowPart;
}

// Cuts or extends the file to the current position.
BOOL SetEndOfFile(HANDLE handle) {
  std::shared_ptr<FileObject> file = LookupFile(handle);
  if (file == nullptr) return FALSE;
  off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (!file->share.writes || position < 0 || ftruncate(file->fd, position) != 0) {
    SetLastError(file->share.writes ? PlatformErrorFromErrno(errno) : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  std::shared_ptr<FileObject> file = LookupFile(handle);
  if (file == nullptr) return FALSE;
  // fsync returns EINVAL for descriptors that cannot be synced, and that counts as success.
  if (fsync(file->fd) != 0 && errno != EINVAL) {
    SetLastError(PlatformErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = DeleteResolved(PlatformResolvePath(fileName));
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

// The UTF-16 name is resolved as UTF-8, not through the active code page.
BOOL DeleteFileW(LPCWSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view wide(fileName);
  DWORD error = DeleteResolved(PlatformResolveUtf8Path(PlatformUtf16ToUtf8(wide)));
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  PLATFORM_PATH resolved = PlatformResolvePath(fileName);
  if (resolved.error != 0) {
    SetLastError(resolved.error);
    return INVALID_FILE_ATTRIBUTES;
  }
  size_t slash = resolved.linuxPath.find_last_of('/');
  PLATFORM_FILE_INFO info;
  // The last component of the Linux path is passed as the name for the hidden check.
  if (!PlatformFileInfo(resolved.linuxPath, std::string_view(resolved.linuxPath).substr(slash + 1), &info)) {
    // Any failure to examine the file is reported as not found.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return info.attributes;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  std::string dos = PlatformDosPathFromLinux(TempDirectoryLinux());
  // The result always ends in a backslash.
  if (dos.back() != '\\') dos += '\\';
  return CopyOut(dos, bufferLength, buffer);
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
  if (pathName == nullptr || tempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string directory = pathName;
  // A missing separator is added, so an empty path becomes "\".
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/')) directory += '\\';
  std::string prefix;
  // Takes up to 3 bytes without splitting a double-byte character: "ab" followed by a two-byte
  // character keeps only "ab".
  for (const char* p = prefixString; p != nullptr && *p != 0 && prefix.size() < kTempPrefixMax;) {
    const char* next = CharNextA(p);
    if (prefix.size() + static_cast<size_t>(next - p) > kTempPrefixMax) break;
    prefix.append(p, next);
    p = next;
  }
  auto nameFor = [&](UINT number) {
    char hex[8];
    // Uppercase hex without padding: 26 becomes "1A".
    std::snprintf(hex, sizeof(hex), "%X", number);
    return directory + prefix + hex + ".tmp";
  };
  // 0xFFFF gives the longest possible name, so one check covers every number.
  if (nameFor(kMaxTempNumber).size() >= static_cast<size_t>(MAX_PATH)) {
    SetLastError(kBufferOverflow);
    return 0;
  }
  // A given number keeps only its low 16 bits, and no file is created or directory checked.
  if (unique != 0) {
    unique &= kMaxTempNumber;
    std::string name = nameFor(unique);
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique;
  }
  PLATFORM_PATH where = PlatformResolvePath(directory);
  if (where.error != 0) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::random_device seed;
  // start falls in 1 to 0xFFFF, and the loop visits every number once, wrapping: from start
  // 0xFFFF, the step i = 1 gives 1.
  UINT start = static_cast<UINT>(seed() % kMaxTempNumber) + 1;
  for (UINT i = 0; i < kMaxTempNumber; ++i) {
    UINT number = (start + i - 1) % kMaxTempNumber + 1;
    std::string name = nameFor(number);
    std::string leaf = name.substr(directory.size());
    // The leaf moves from the code page to UTF-8 and joins the Linux directory; the root case
    // avoids a double slash.
    std::string linuxPath = (where.linuxPath == "/" ? "" : where.linuxPath) + "/" + PlatformAnsiToUtf8(leaf);
    // O_EXCL with O_NOFOLLOW claims the name; the empty file is kept and its descriptor closed.
    int fd = open(linuxPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateMode);
    if (fd >= 0) {
      close(fd);
      std::memcpy(tempFileName, name.c_str(), name.size() + 1);
      return number;
    }
    // Any error other than a taken name ends the search.
    if (errno != EEXIST) {
      SetLastError(PlatformErrorFromErrno(errno));
      return 0;
    }
  }
  // Reached only when all 65535 names already exist.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
