#include "runtime/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"

namespace {

constexpr size_t kShortTextLength = 255;  // longer texts take a work buffer from the allocator
constexpr size_t kFormatBufferSize = 1024;

struct LOGSTATE {
  int logOff = 0;
  char directory[kLogPathSize] = {};
  int startTime = 0;
  int midLine = 0;
  int indent = 0;
};

LOGSTATE gLog;

struct LogLock {
  CRITICAL_SECTION section;
  LogLock() { InitCriticalSectionWrap(&section); }
};

// Serialises writers: the file is opened without sharing, so two threads
// writing at once would otherwise lose one of the texts.
CRITICAL_SECTION* TheLogLock() {
  static LogLock lock;
  return &lock.section;
}

class LogGuard {
 public:
  LogGuard() { EnterCriticalSectionWrap(TheLogLock()); }
  ~LogGuard() { LeaveCriticalSectionWrap(TheLogLock()); }
  LogGuard(const LogGuard&) = delete;
  LogGuard& operator=(const LogGuard&) = delete;
};

bool BuildLogPath(char* path, size_t size) {
  size_t length = std::strlen(gLog.directory);
  const char* separator = (length > 0 && gLog.directory[length - 1] == '\\') ? "" : "\\";
  int written = std::snprintf(path, size, "%s%s%s", gLog.directory, separator, kLogFileName);
  return written > 0 && static_cast<size_t>(written) < size;
}

// Turns each LF into CR LF. A CR LF pair already in the text (past its first
// byte) ends the conversion; the rest is copied as it stands.
size_t ConvertLineEnds(const char* text, size_t length, char* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      if (i > 0 && text[i - 1] == '\r') {
        std::memcpy(out + used, text + i, length - i);
        used += length - i;
        break;
      }
      out[used++] = '\r';
    }
    out[used++] = text[i];
  }
  out[used] = '\0';
  return used;
}

void WriteAndEcho(HANDLE file, const char* bytes, size_t length) {
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
  OutputDebugStringA(bytes);
}

void WriteToLogFile(const char* converted, size_t length) {
  if (gLog.logOff || gLog.directory[0] == '\0') return;
  char path[kLogPathSize + 16];
  if (!BuildLogPath(path, sizeof(path))) return;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  if (gLog.midLine == 0) {
    char stamp[32];
    // Both ends of the difference are on the 31-bit millisecond count, so the
    // stamp stays right when the platform's 32-bit timer has its top bit set.
    uint32_t elapsed = (static_cast<uint32_t>(GetNowCount()) - static_cast<uint32_t>(gLog.startTime)) & 0x7FFFFFFFu;
    int stampLength = std::snprintf(stamp, sizeof(stamp), "%d:", static_cast<int>(elapsed));
    WriteAndEcho(file, stamp, static_cast<size_t>(stampLength));
    if (gLog.indent > 0) {
      char tabs[64];
      int count = gLog.indent < static_cast<int>(sizeof(tabs)) ? gLog.indent : static_cast<int>(sizeof(tabs)) - 1;
      std::memset(tabs, '\t', static_cast<size_t>(count));
      tabs[count] = '\0';
      WriteAndEcho(file, tabs, static_cast<size_t>(count));
    }
  }
  WriteAndEcho(file, converted, length);
  gLog.midLine = converted[length - 1] != '\n' ? 1 : 0;
  CloseHandle(file);
}

int FormatLine(char* buffer, size_t size, const char* format, va_list args) {
  // Room is kept for the line end, which is never lost to truncation.
  int written = std::vsnprintf(buffer, size - 1, format, args);
  size_t length = written < 0 ? 0 : static_cast<size_t>(written);
  if (length > size - 2) length = size - 2;
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  return 0;
}

}  // namespace

int ErrorLogAdd(const char* text) {
  if (!IsTimerLibraryLoaded() || text == nullptr || gLog.logOff) return -1;
  size_t length = std::strlen(text);
  // An empty text writes nothing, not even a time stamp, and leaves the line as it was.
  if (length == 0) return -1;

  char shortBuffer[kShortTextLength * 2 + 1];
  char* converted = shortBuffer;
  if (length > kShortTextLength) {
    converted = static_cast<char*>(MemAlloc(length * 2 + 1));
    if (converted == nullptr) return -1;
  }
  size_t convertedLength = ConvertLineEnds(text, length, converted);
  {
    LogGuard guard;
    WriteToLogFile(converted, convertedLength);
  }
  if (converted != shortBuffer) MemFree(converted);
  return -1;
}

int ErrorLogFmtAdd(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  FormatLine(buffer, sizeof(buffer), format, args);
  va_end(args);
  return ErrorLogAdd(buffer);
}

int ErrorLogTabAdd() {
  LogGuard guard;
  ++gLog.indent;
  return 0;
}

int ErrorLogTabSub() {
  LogGuard guard;
  if (gLog.indent > 0) --gLog.indent;
  return 0;
}

int SetOutputLogFileFlag(int flag) {
  gLog.logOff = flag ? 0 : 1;
  return 0;
}

int SetLogDirectory(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof(gLog.directory)) return -1;
  LogGuard guard;
  StrCopyS(gLog.directory, sizeof(gLog.directory), path);
  return 0;
}

const char* GetLogDirectory() { return gLog.directory; }

int StartLog() {
  CreateLogFile();
  LogGuard guard;
  gLog.indent = 0;
  gLog.midLine = 0;
  gLog.startTime = GetNowCount();
  return 0;
}

int CreateLogFile() {
  if (gLog.logOff) return 0;
  char path[kLogPathSize + 16];
  if (!BuildLogPath(path, sizeof(path))) return 0;
  LogGuard guard;
  DeleteFileA(path);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return 0;
}
