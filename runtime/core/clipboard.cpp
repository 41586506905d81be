// Clipboard text for the application, owned by the main window.
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/clipboard.h"
#include "runtime/core/core_api.h"
#include "runtime/core/main_window.h"

// With a null buffer this returns the block's size plus one. With a buffer, the copy is bounded
// only by the block size, so the buffer must hold at least that many bytes. Returns -1 when the
// clipboard cannot be opened or has no CF_TEXT.
int GetClipboardText(char* buffer) {
  if (!OpenClipboard(GetMainWindowHandle())) return -1;
  int result = -1;
  HANDLE memory = GetClipboardData(CF_TEXT);
  if (memory != nullptr) {
    SIZE_T size = GlobalSize(memory);
    const char* text = static_cast<const char*>(GlobalLock(memory));
    if (text != nullptr) {
      if (buffer == nullptr) {
        // GlobalSize can exceed the text's length; the extra byte leaves room for the terminator
        // even when the block holds none. A 6-byte block gives 7.
        result = static_cast<int>(size) + 1;
      } else {
        // The block need not hold a terminator; the text never runs past it.
        size_t length = strnlen(text, size);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        result = 0;
      }
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return result;
}

int SetClipboardText(const char* text) {
  // Every path returns 0, failures included.
  if (text == nullptr) return 0;
  size_t size = std::strlen(text) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return 0;
  void* block = GlobalLock(memory);
  if (block == nullptr) {
    GlobalFree(memory);
    return 0;
  }
  std::memcpy(block, text, size);
  GlobalUnlock(memory);
  if (!OpenClipboard(GetMainWindowHandle())) {
    GlobalFree(memory);
    return 0;
  }
  EmptyClipboard();
  // Once accepted, the memory belongs to the clipboard, so it is freed here only when
  // SetClipboardData refuses it.
  if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
  CloseClipboard();
  return 0;
}
