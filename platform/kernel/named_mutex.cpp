// Named mutexes as a per-user name registry: the second-instance test of a
// program. Within the process every handle of one name shares one object;
// across processes the object holds an exclusive flock on a file named after
// the name in the user's runtime directory ($XDG_RUNTIME_DIR, or a private
// directory under /tmp), which the kernel releases when the last handle is
// closed or the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/sync.h"

namespace {

constexpr size_t kReadableNameChars = 32;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

class MutexObject : public KernelObject {
 public:
  MutexObject(std::string name, int lockFile)
      : KernelObject(KernelObjectKind::kMutex), name_(std::move(name)), lockFile_(lockFile) {}
  ~MutexObject() override;

 private:
  std::string name_;
  int lockFile_;  // -1 when another process holds the name or no file could be made
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, std::weak_ptr<MutexObject>>& Registry() {
  static auto* registry = new std::map<std::string, std::weak_ptr<MutexObject>>();
  return *registry;
}

MutexObject::~MutexObject() {
  if (lockFile_ >= 0) close(lockFile_);
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(name_);
  if (it != Registry().end() && it->second.expired()) Registry().erase(it);
}

// Whether the path is a directory of this user (for the shared /tmp, one
// that nobody else may enter).
bool IsPrivateDirectory(const std::string& path, bool requireNoGroupAccess) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  return !requireNoGroupAccess || (info.st_mode & 077) == 0;
}

std::string LockDirectory() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeDir != nullptr && runtimeDir[0] == '/' && IsPrivateDirectory(runtimeDir, false)) return runtimeDir;
  std::string fallback = "/tmp/morvane-" + std::to_string(getuid());
  mkdir(fallback.c_str(), 0700);
  return IsPrivateDirectory(fallback, true) ? fallback : std::string();
}

// Names may hold any bytes: the file keeps a readable part and a hash of
// the whole name.
std::string LockFileName(const std::string& name) {
  std::string readable;
  for (char c : name) {
    if (readable.size() == kReadableNameChars) break;
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (plain) readable += c;
  }
  uint64_t hash = kFnvOffset;
  for (unsigned char c : name) hash = (hash ^ c) * kFnvPrime;
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  return "mutex-" + readable + "-" + hex + ".lock";
}

// Test hook: with MORVANE_NAMED_MUTEX_SCOPE=process in the environment the
// names hold within the process only, so that test programs that each start
// the runtime can run side by side.
bool ProcessScopeOnly() {
  const char* scope = std::getenv("MORVANE_NAMED_MUTEX_SCOPE");
  return scope != nullptr && std::string(scope) == "process";
}

// The locked file, or -1; *taken tells whether another process holds it.
int LockName(const std::string& name, bool* taken) {
  *taken = false;
  if (ProcessScopeOnly()) return -1;
  std::string directory = LockDirectory();
  if (directory.empty()) return -1;
  std::string path = directory + "/" + LockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *taken = errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (initialOwner) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (name == nullptr) {
    HANDLE handle = KernelInsertObject(std::make_shared<MutexObject>(std::string(), -1));
    if (handle != nullptr) SetLastError(ERROR_SUCCESS);
    return handle;
  }
  std::string key(name);
  std::shared_ptr<MutexObject> object;
  bool exists = false;
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto it = Registry().find(key);
    if (it != Registry().end()) object = it->second.lock();
    exists = object != nullptr;
    if (!exists) {
      bool taken = false;
      int fd = LockName(key, &taken);
      exists = taken;
      object = std::make_shared<MutexObject>(key, fd);
      Registry()[key] = object;
    }
  }
  HANDLE handle = KernelInsertObject(object);
  if (handle != nullptr) SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}
