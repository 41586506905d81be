#include "platform/user/user.h"
#include "runtime/input/char_input.h"

namespace {

constexpr BYTE kLineFeed = 10;
constexpr BYTE kCarriageReturn = 13;
constexpr BYTE kFirstPrintable = 0x20;

struct ControlKey {
  WPARAM virtualKey;
  unsigned char code;
};

// Editing keys arrive as key-downs and reach the character ring as the
// control bytes the key-input editor reads.
constexpr ControlKey kControlKeys[] = {
    {0x2E, 0x10},  // Delete
    {0x25, 0x1D},  // Left
    {0x27, 0x1C},  // Right
    {0x26, 0x1E},  // Up
    {0x28, 0x1F},  // Down
    {0x24, 0x1A},  // Home
    {0x23, 0x19},  // End
    {0x21, 0x17},  // Page Up
    {0x22, 0x15},  // Page Down
};

// The control characters that reach the ring as they are: Ctrl+A, Ctrl+C,
// BS, TAB, CR, 0x10, Ctrl+V, Ctrl+X and ESC.
bool IsKeptControlCharacter(WPARAM code) {
  switch (code) {
    case 1:
    case 3:
    case 8:
    case 9:
    case 13:
    case 16:
    case 22:
    case 24:
    case 27:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HandleCharMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_KEYDOWN:
      for (const ControlKey& key : kControlKeys) {
        if (key.virtualKey == wParam) PushInputChar(key.code);
      }
      return false;
    case WM_CHAR:
      if (wParam == kLineFeed) {
        PushInputChar(kCarriageReturn);
      } else if (wParam >= kFirstPrintable || IsKeptControlCharacter(wParam)) {
        PushInputChar(static_cast<unsigned char>(wParam));
      }
      return false;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
      *result = HandleImeMessage(window, message, wParam, lParam);
      return true;
    default:
      return false;
  }
}
