// Keyboard: the key table from SDL2 scancodes to virtual keys and scan codes,
// the key state, character translation and the IME switch.
#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstring>

#include "platform/user/keyboard.h"
#include "platform/user/messages.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// One row per physical key: its SDL2 scancode, the virtual key it reports, and the scan code and
// extended flag placed in key messages' lParam.
struct KeyEntry {
  SDL_Scancode scancode;
  BYTE virtualKey;
  BYTE scanCode;  // the keyboard's own code, as key messages carry it
  bool extended;
};

// Keys by position; the punctuation keys follow the US layout, and the keys
// a Japanese keyboard adds take the codes that layout gives them.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102, 0x73, false},  // the "ro" key
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5, 0x7D, false},    // the yen key
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, 0x79, false},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT, 0x7B, false},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
};

// The high bit of a state byte is set while the key is held; the low bit flips on each new press.
constexpr BYTE kDownBit = 0x80;
constexpr BYTE kToggleBit = 0x01;

using KeyTable = std::array<std::atomic<BYTE>, 256>;
// The keyboard as SDL2 last reported it (GetAsyncKeyState), and as the key
// and button messages retrieved so far describe it (GetKeyState,
// GetKeyboardState, character translation), which is what a program that
// reads the state while handling a message expects to see.
KeyTable gAsyncState{};
// NoteRetrievedMessage updates this table as each key or button message is retrieved, so it trails
// the asynchronous table by whatever is still queued.
KeyTable gMessageState{};

// The first matching row wins; scancodes appear only once in the table.
const KeyEntry* FindByScancode(int scancode) {
  for (const KeyEntry& k : kKeys) {
    if (k.scancode == scancode) return &k;
  }
  return nullptr;
}

// Several rows share a virtual key, and the first one wins: VK_RETURN finds the main Return key,
// and VK_OEM_5 finds the backslash key, whose SDL2 keycode then gives the character.
const KeyEntry* FindByVirtualKey(int virtualKey) {
  for (const KeyEntry& k : kKeys) {
    if (k.virtualKey == virtualKey) return &k;
  }
  return nullptr;
}

// Masking to the low byte keeps any int within the 256 entries.
bool Down(const KeyTable& table, int virtualKey) { return (table[virtualKey & 0xFF].load() & kDownBit) != 0; }

// Every press flips a key's toggle bit, as Caps Lock shows.
void SetDown(KeyTable& table, int virtualKey, bool down) {
  // A press while already down, such as a key repeat, keeps the toggle bit. Caps Lock thus goes
  // 0x00, pressed 0x81, released 0x01, pressed 0x80.
  BYTE old = table[virtualKey].load();
  BYTE now = static_cast<BYTE>((old & ~kDownBit) | (down ? kDownBit : 0));
  if (down && !(old & kDownBit)) now ^= kToggleBit;
  table[virtualKey].store(now);
}

// The generic modifier keys are down while either of their two keys is.
void UpdateGeneric(KeyTable& table, int generic, int left, int right) {
  // The generic key is recomputed from both sides, so it clears once both are released.
  SetDown(table, generic, Down(table, left) || Down(table, right));
}

void SetKey(KeyTable& table, int virtualKey, bool down) {
  SetDown(table, virtualKey & 0xFF, down);
  // All three generic keys are recomputed after every key, not only after modifiers, so they can
  // never lag their left and right keys.
  UpdateGeneric(table, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  UpdateGeneric(table, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  UpdateGeneric(table, VK_MENU, VK_LMENU, VK_RMENU);
}

// A key message names the generic modifier; its scan code and extended bit
// tell the left key from the right one.
int SpecificVirtualKey(int virtualKey, LPARAM lParam) {
  // Bits 16 to 23 of lParam hold the scan code. Right Shift has its own code (0x36) without the
  // extended flag, while the right Ctrl and Alt share the left keys' codes and differ only by that
  // flag, as the table shows.
  int scanCode = static_cast<int>((lParam >> 16) & 0xFF);
  bool extended = (lParam & KF_EXTENDED_BIT) != 0;
  switch (virtualKey) {
    case VK_SHIFT:
      return scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
    default:
      return virtualKey;
  }
}

// The character of a printable key from the keyboard's own layout (SDL2's
// keycode), with Shift as the US layout places it.
int PrintableCharacter(int virtualKey) {
  if (virtualKey == VK_SPACE) return ' ';
  // Keypad digits type only while Num Lock's toggle bit is set in the message state; with it clear
  // they give no character.
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) {
    return (GetKeyState(VK_NUMLOCK) & 1) ? '0' + (virtualKey - VK_NUMPAD0) : -1;
  }
  switch (virtualKey) {
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DIVIDE:
      return '/';
    case VK_DECIMAL:
      return (GetKeyState(VK_NUMLOCK) & 1) ? '.' : -1;
    default:
      break;
  }
  const KeyEntry* k = FindByVirtualKey(virtualKey);
  // Without SDL2 video there is no layout to ask, so the key types nothing.
  if (k == nullptr || !SDL_WasInit(SDL_INIT_VIDEO)) return -1;
  SDL_Keycode key = SDL_GetKeyFromScancode(k->scancode);
  // Only keycodes in the printable ASCII range give a character.
  if (key < 0x20 || key > 0x7E) return -1;
  bool shift = Down(gMessageState, VK_SHIFT);
  if (key >= 'a' && key <= 'z') {
    // Shift and Caps Lock cancel out: Shift held with Caps Lock on types a lower-case letter.
    bool upper = shift != ((GetKeyState(VK_CAPITAL) & 1) != 0);
    return upper ? key - 'a' + 'A' : key;
  }
  if (!shift) return key;
  // The two strings run in parallel, so a key's place in kPlain picks its shifted form: '2' sits
  // at index 2, which gives '@'. A key missing from kPlain keeps its character under Shift.
  static const char kPlain[] = "`1234567890-=[]\\;',./";
  static const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  const char* at = std::strchr(kPlain, static_cast<char>(key));
  return at != nullptr ? kShifted[at - kPlain] : key;
}

// The character a key press types, or -1. Printable characters come from
// SDL2's text input while it is on.
int CharacterForKey(int virtualKey) {
  // Modifiers come from the message state, so they are as they were when the key message being
  // translated was retrieved.
  bool ctrl = Down(gMessageState, VK_CONTROL);
  bool alt = Down(gMessageState, VK_MENU);
  if (ctrl && alt) return -1;  // AltGr: its characters arrive as text
  switch (virtualKey) {
    case VK_BACK:
      // Ctrl+Backspace gives 0x7F, Ctrl+Return a line feed, and Ctrl+Tab nothing.
      return ctrl ? 0x7F : 0x08;
    case VK_TAB:
      return ctrl ? -1 : 0x09;
    case VK_RETURN:
      return ctrl ? 0x0A : 0x0D;
    case VK_ESCAPE:
      return 0x1B;
    default:
      break;
  }
  if (ctrl) {
    // Ctrl with a letter gives its control code, Ctrl+C being 3. The bracket and backslash keys
    // give 0x1B to 0x1D, and any other Ctrl combination gives nothing.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 1;
    if (virtualKey == VK_OEM_4) return 0x1B;
    if (virtualKey == VK_OEM_5) return 0x1C;
    if (virtualKey == VK_OEM_6) return 0x1D;
    return -1;
  }
  // While SDL2 text input is on, printable characters arrive only through it, so the key press
  // itself types nothing.
  if (TextInputActive()) return -1;
  return PrintableCharacter(virtualKey);
}

// The IME switch starts on. SDL2 learns of it only through ApplyTextInputState.
std::atomic<bool> gImeEnabled{true};

}  // namespace

namespace user_internal {

// An unknown scancode returns false and leaves all three outputs untouched.
bool KeyFromScancode(int scancode, int* virtualKey, int* scanCode, bool* extended) {
  const KeyEntry* k = FindByScancode(scancode);
  if (k == nullptr) return false;
  *virtualKey = k->virtualKey;
  *scanCode = k->scanCode;
  *extended = k->extended;
  return true;
}

int GenericVirtualKey(int virtualKey) {
  switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return virtualKey;
  }
}

// The asynchronous table changes as SDL2 reports each key, ahead of the queued messages.
void SetKeyDown(int virtualKey, bool down) { SetKey(gAsyncState, virtualKey, down); }

bool IsKeyDown(int virtualKey) { return Down(gAsyncState, virtualKey); }

void NoteRetrievedMessage(const MSG& msg) {
  // Only the low byte of wParam names the key. For the X buttons the high word picks the button: 1
  // is the first, anything else the second.
  int key = static_cast<int>(msg.wParam & 0xFF);
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKey(gMessageState, SpecificVirtualKey(key, msg.lParam), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKey(gMessageState, SpecificVirtualKey(key, msg.lParam), false);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      SetKey(gMessageState, VK_LBUTTON, msg.message == WM_LBUTTONDOWN);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      SetKey(gMessageState, VK_RBUTTON, msg.message == WM_RBUTTONDOWN);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      SetKey(gMessageState, VK_MBUTTON, msg.message == WM_MBUTTONDOWN);
      break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      SetKey(gMessageState, HIWORD(msg.wParam) == 1 ? VK_XBUTTON1 : VK_XBUTTON2, msg.message == WM_XBUTTONDOWN);
      break;
    default:
      break;
  }
}

// SDL2 video is checked first, so text input is never queried before video is up.
bool TextInputActive() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive(); }

// Must run on the main thread with SDL2 video up; WINNLSEnableIME checks both before calling.
void ApplyTextInputState() {
  if (gImeEnabled) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

}  // namespace user_internal

SHORT GetKeyState(int virtualKey) {
  BYTE b = gMessageState[virtualKey & 0xFF].load();
  // A held key gives 0xFF80, a negative SHORT, with the toggle bit in bit 0, so Caps Lock held
  // while toggled on gives 0xFF81.
  return static_cast<SHORT>(((b & kDownBit) ? 0xFF80 : 0) | (b & kToggleBit));
}

SHORT GetAsyncKeyState(int virtualKey) {
  // Reports only whether the key is held now (0x8000) and keeps no pressed-since-last-call bit.
  return static_cast<SHORT>(IsKeyDown(virtualKey) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState) {
  if (keyState == nullptr) return FALSE;
  // The caller's buffer must hold 256 bytes, one per virtual key.
  for (size_t i = 0; i < gMessageState.size(); ++i) keyState[i] = gMessageState[i].load();
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  // Key releases count as handled though they produce nothing; any message that is not a key
  // message gives FALSE.
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  int ch = CharacterForKey(static_cast<int>(msg->wParam & 0xFF));
  // A press that types no character still returns TRUE.
  if (ch < 0) return TRUE;
  MSG out = *msg;
  out.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  out.wParam = static_cast<WPARAM>(ch);
  std::lock_guard<std::mutex> guard(State().lock);
  std::shared_ptr<MessageQueue> queue = CurrentQueueLocked();
  if (msg->hwnd != nullptr) {
    auto w = FindWindowLocked(msg->hwnd);
    // The character is dropped when the key's window is unknown or belongs to another thread's
    // queue.
    if (!w || w->queue != queue) return TRUE;
  }
  // The character comes next, ahead of anything queued after its key.
  queue->posted.push_front(out);
  return TRUE;
}

BOOL WINNLSEnableIME(HWND, BOOL enable) {
  // Any non-zero value enables the IME, and the previous setting is returned.
  BOOL previous = gImeEnabled ? TRUE : FALSE;
  gImeEnabled = enable != FALSE;
  // Off the main thread or before SDL2 video is up, only the flag changes and SDL2 is not told.
  if (SDL_WasInit(SDL_INIT_VIDEO) && IsProcessMainThread()) ApplyTextInputState();
  return previous;
}
