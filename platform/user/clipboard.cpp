// The clipboard: one process-wide holder of CF_TEXT (and of any other format
// a caller stores, kept as it is), mirrored to the desktop's clipboard.
#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/threads.h"
#include "platform/user/clipboard.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// The error code set by the calls below that need the clipboard open when the calling thread has
// not opened it.
constexpr DWORD kErrorClipboardNotOpen = 1418;

// gClipboardLock guards gOpen, gOpenThread, gData and gMirrored; every exported function holds it
// for its whole body, so the helpers in this namespace run with it already held.
std::mutex gClipboardLock;
bool gOpen = false;
DWORD gOpenThread = 0;
// Each format maps to the one global memory block the clipboard owns for it; a held block is freed
// by FreeFormat or EmptyClipboard.
std::map<UINT, HANDLE> gData;
std::string gMirrored;  // the UTF-8 text last given to the desktop

// The clipboard counts as open only for the thread that opened it, so to any other thread it looks
// closed even while gOpen is true.
bool OpenedByCaller() { return gOpen && gOpenThread == GetCurrentThreadId(); }

// The desktop's clipboard is used only from the process's main thread and only after SDL2 video is
// initialised; otherwise the clipboard stays inside the process.
bool DesktopClipboardUsable() { return IsProcessMainThread() && SDL_WasInit(SDL_INIT_VIDEO); }

void FreeFormat(UINT format) {
  auto it = gData.find(format);
  if (it == gData.end()) return;
  GlobalFree(it->second);
  gData.erase(it);
}

// The text of a block, up to its terminator or its end.
std::string BlockText(HANDLE memory) {
  // A block that fails to lock gives empty text. strnlen is bounded by GlobalSize, so a block with
  // no terminator gives all its bytes, and a 5-byte block holding "ab", a zero and "cd" gives
  // "ab".
  const char* bytes = static_cast<const char*>(GlobalLock(memory));
  if (bytes == nullptr) return {};
  SIZE_T size = GlobalSize(memory);
  std::string text(bytes, strnlen(bytes, size));
  GlobalUnlock(memory);
  return text;
}

HANDLE NewTextBlock(const std::string& text) {
  // One byte beyond the text holds the terminator that memcpy copies from c_str().
  HANDLE memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (memory == nullptr) return nullptr;
  char* bytes = static_cast<char*>(GlobalLock(memory));
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  return memory;
}

// Takes in text that another program put on the desktop's clipboard.
void ImportDesktopText() {
  // Called only from GetClipboardData, which already holds the lock.
  if (!DesktopClipboardUsable() || !SDL_HasClipboardText()) return;
  char* utf8 = SDL_GetClipboardText();
  if (utf8 == nullptr) return;
  std::string text = utf8;
  SDL_free(utf8);
  // When the desktop still shows the text last mirrored and CF_TEXT is held, the held block and
  // the handle callers already have are kept.
  if (text == gMirrored && gData.count(CF_TEXT)) return;
  HANDLE memory = NewTextBlock(PlatformUtf8ToAnsi(text));
  if (memory == nullptr) return;
  // The old block is freed only once the new one exists, so a failed allocation leaves the held
  // text in place.
  FreeFormat(CF_TEXT);
  gData[CF_TEXT] = memory;
  gMirrored = text;
}

}  // namespace

BOOL OpenClipboard(HWND) {
  std::lock_guard<std::mutex> guard(gClipboardLock);
  DWORD self = GetCurrentThreadId();
  // A second open by the owning thread succeeds but is not counted, so one CloseClipboard closes
  // it.
  if (gOpen && gOpenThread != self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  gOpen = true;
  gOpenThread = self;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> guard(gClipboardLock);
  if (!OpenedByCaller()) {
    SetLastError(kErrorClipboardNotOpen);
    return FALSE;
  }
  gOpen = false;
  gOpenThread = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> guard(gClipboardLock);
  if (!OpenedByCaller()) {
    SetLastError(kErrorClipboardNotOpen);
    return FALSE;
  }
  for (auto& [format, memory] : gData) GlobalFree(memory);
  gData.clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  std::lock_guard<std::mutex> guard(gClipboardLock);
  if (!OpenedByCaller() || memory == nullptr || GlobalSize(memory) == 0) {
    SetLastError(kErrorClipboardNotOpen);
    return nullptr;
  }
  // Passing the handle already held for the format keeps it; a different handle frees the old
  // block first.
  if (gData.count(format) && gData[format] != memory) FreeFormat(format);
  gData[format] = memory;
  if (format == CF_TEXT) {
    // gMirrored is updated even when the desktop clipboard is not usable, so a later import of the
    // same desktop text keeps this block.
    gMirrored = PlatformAnsiToUtf8(BlockText(memory));
    if (DesktopClipboardUsable()) SDL_SetClipboardText(gMirrored.c_str());
  }
  return memory;
}

HANDLE GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> guard(gClipboardLock);
  if (!OpenedByCaller()) {
    SetLastError(kErrorClipboardNotOpen);
    return nullptr;
  }
  // Each CF_TEXT read first takes in the desktop's text, so text copied in another program
  // replaces the held block.
  if (format == CF_TEXT) ImportDesktopText();
  auto it = gData.find(format);
  return it == gData.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> guard(gClipboardLock);
  // Needs no open clipboard and imports nothing, so desktop text not yet imported already counts
  // as available.
  if (gData.count(format)) return TRUE;
  return format == CF_TEXT && DesktopClipboardUsable() && SDL_HasClipboardText() ? TRUE : FALSE;
}
