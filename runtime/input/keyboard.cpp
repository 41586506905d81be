// The keyboard state: read from the DirectInput keyboard before Vista, from
// the window service's key state (through the table below) from Vista on,
// at most once per millisecond unless the device signals new data.
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/keyboard.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/timer.h"
#include "runtime/input/input_system.h"

namespace {

struct WINDOWSKEYROW {
  uint16_t virtualKey;
  uint16_t keyCode;
  uint16_t flags;  // unused
};

constexpr uint16_t kWindowsKeyTableEnd = 0xFFFF;

// Each virtual key maps to the DirectInput code of the same key; Enter
// stands for both the main and the numeric-pad Enter, which the key state
// does not tell apart. Keys outside the table (the Windows keys, Num Lock)
// always read as up on this path.
constexpr WINDOWSKEYROW kWindowsKeyTable[] = {
    {'A', DIK_A, 0}, {'B', DIK_B, 0}, {'C', DIK_C, 0}, {'D', DIK_D, 0}, {'E', DIK_E, 0},
    {'F', DIK_F, 0}, {'G', DIK_G, 0}, {'H', DIK_H, 0}, {'I', DIK_I, 0}, {'J', DIK_J, 0},
    {'K', DIK_K, 0}, {'L', DIK_L, 0}, {'M', DIK_M, 0}, {'N', DIK_N, 0}, {'O', DIK_O, 0},
    {'P', DIK_P, 0}, {'Q', DIK_Q, 0}, {'R', DIK_R, 0}, {'S', DIK_S, 0}, {'T', DIK_T, 0},
    {'U', DIK_U, 0}, {'V', DIK_V, 0}, {'W', DIK_W, 0}, {'X', DIK_X, 0}, {'Y', DIK_Y, 0},
    {'Z', DIK_Z, 0},
    {'0', DIK_0, 0}, {'1', DIK_1, 0}, {'2', DIK_2, 0}, {'3', DIK_3, 0}, {'4', DIK_4, 0},
    {'5', DIK_5, 0}, {'6', DIK_6, 0}, {'7', DIK_7, 0}, {'8', DIK_8, 0}, {'9', DIK_9, 0},
    {VK_LEFT, DIK_LEFT, 0}, {VK_RIGHT, DIK_RIGHT, 0}, {VK_UP, DIK_UP, 0}, {VK_DOWN, DIK_DOWN, 0},
    // Punctuation, by position as the window service lays the keys out.
    {VK_OEM_PLUS, DIK_EQUALS, 0}, {VK_OEM_1, DIK_SEMICOLON, 0}, {VK_OEM_4, DIK_LBRACKET, 0},
    {VK_OEM_6, DIK_RBRACKET, 0}, {VK_OEM_3, DIK_GRAVE, 0}, {VK_OEM_102, DIK_OEM_102, 0},
    {VK_OEM_COMMA, DIK_COMMA, 0}, {VK_OEM_7, DIK_APOSTROPHE, 0}, {VK_OEM_MINUS, DIK_MINUS, 0},
    {VK_OEM_5, DIK_BACKSLASH, 0}, {VK_OEM_PERIOD, DIK_PERIOD, 0}, {VK_OEM_2, DIK_SLASH, 0},
    {VK_DELETE, DIK_DELETE, 0}, {VK_ESCAPE, DIK_ESCAPE, 0}, {VK_SPACE, DIK_SPACE, 0},
    {VK_BACK, DIK_BACK, 0}, {VK_TAB, DIK_TAB, 0}, {VK_RETURN, DIK_RETURN, 0},
    {VK_RETURN, DIK_NUMPADENTER, 0},
    {VK_NUMPAD0, DIK_NUMPAD0, 0}, {VK_NUMPAD0 + 1, DIK_NUMPAD1, 0}, {VK_NUMPAD0 + 2, DIK_NUMPAD2, 0},
    {VK_NUMPAD0 + 3, DIK_NUMPAD3, 0}, {VK_NUMPAD0 + 4, DIK_NUMPAD4, 0}, {VK_NUMPAD0 + 5, DIK_NUMPAD5, 0},
    {VK_NUMPAD0 + 6, DIK_NUMPAD6, 0}, {VK_NUMPAD0 + 7, DIK_NUMPAD7, 0}, {VK_NUMPAD0 + 8, DIK_NUMPAD8, 0},
    {VK_NUMPAD0 + 9, DIK_NUMPAD9, 0},
    {VK_MULTIPLY, DIK_MULTIPLY, 0}, {VK_ADD, DIK_ADD, 0}, {VK_SUBTRACT, DIK_SUBTRACT, 0},
    {VK_DECIMAL, DIK_DECIMAL, 0}, {VK_DIVIDE, DIK_DIVIDE, 0},
    {VK_LSHIFT, DIK_LSHIFT, 0}, {VK_RSHIFT, DIK_RSHIFT, 0}, {VK_LCONTROL, DIK_LCONTROL, 0},
    {VK_RCONTROL, DIK_RCONTROL, 0},
    {VK_PRIOR, DIK_PRIOR, 0}, {VK_NEXT, DIK_NEXT, 0}, {VK_END, DIK_END, 0}, {VK_HOME, DIK_HOME, 0},
    {VK_INSERT, DIK_INSERT, 0},
    {VK_LMENU, DIK_LMENU, 0}, {VK_RMENU, DIK_RMENU, 0},
    {VK_SCROLL, DIK_SCROLL, 0}, {VK_CAPITAL, DIK_CAPITAL, 0}, {VK_PAUSE, DIK_PAUSE, 0},
    {VK_F1, DIK_F1, 0}, {VK_F1 + 1, DIK_F2, 0}, {VK_F1 + 2, DIK_F3, 0}, {VK_F1 + 3, DIK_F4, 0},
    {VK_F1 + 4, DIK_F5, 0}, {VK_F1 + 5, DIK_F6, 0}, {VK_F1 + 6, DIK_F7, 0}, {VK_F1 + 7, DIK_F8, 0},
    {VK_F1 + 8, DIK_F9, 0}, {VK_F1 + 9, DIK_F10, 0}, {VK_F1 + 10, DIK_F11, 0}, {VK_F1 + 11, DIK_F12, 0},
    {kWindowsKeyTableEnd, 0, 0},
};
static_assert(sizeof(kWindowsKeyTable) / sizeof(kWindowsKeyTable[0]) == 101, "100 keys and the end row");

int RefreshFromDirectInput(int processMessagesFirst) {
  int now = GetNowCount();
  bool signalled = WaitForSingleObject(InputSystem.keyboardEvent, 0) == WAIT_OBJECT_0;
  if (now == InputSystem.keyboardTime && !signalled) return 0;
  if (processMessagesFirst && ProcessMessage() != 0) return 0;
  // The pump may have ended input (a device restore or the runtime's end).
  IDirectInputDevice7A* keyboard = InputSystem.keyboardDevice;
  if (InputSystem.state != kInputWithDirectInput || keyboard == nullptr) return 0;
  unsigned char state[kKeyStateSize];
  if (FAILED(keyboard->GetDeviceState(sizeof(state), state))) {
    keyboard->Acquire();
    if (FAILED(keyboard->GetDeviceState(sizeof(state), state))) return 0;
  }
  std::memcpy(InputSystem.keyState, state, sizeof(state));
  InputSystem.keyboardTime = now;
  if (WaitForSingleObject(InputSystem.keyboardEvent, 0) == WAIT_OBJECT_0) ResetEvent(InputSystem.keyboardEvent);
  BYTE windowsKeys[kKeyStateSize];
  if (GetKeyboardState(windowsKeys)) InputSystem.keyState[DIK_RSHIFT] = windowsKeys[VK_RSHIFT];
  return 1;
}

int RefreshFromWindowsKeys(int processMessagesFirst) {
  if (GetCurrentThreadId() != WindowState.mainThreadId) return 0;
  int now = GetNowCount();
  if (now == InputSystem.keyboardTime) return 0;
  InputSystem.keyboardTime = now;
  if (processMessagesFirst && ProcessMessage() != 0) return 0;
  BYTE windowsKeys[kKeyStateSize];
  if (!GetKeyboardState(windowsKeys)) return 0;
  std::memset(InputSystem.keyState, 0, sizeof(InputSystem.keyState));
  for (const WINDOWSKEYROW* row = kWindowsKeyTable; row->virtualKey != kWindowsKeyTableEnd; ++row) {
    InputSystem.keyState[row->keyCode] = windowsKeys[row->virtualKey];
  }
  InputSystem.mouseLeft = (windowsKeys[VK_LBUTTON] & kKeyDownBit) ? 1 : 0;
  InputSystem.mouseRight = (windowsKeys[VK_RBUTTON] & kKeyDownBit) ? 1 : 0;
  InputSystem.mouseMiddle = (windowsKeys[VK_MBUTTON] & kKeyDownBit) ? 1 : 0;
  InputSystem.mouseButtonsValid = 1;
  return 1;
}

// Waits out an inactive window, then starts input on first use. Returns 1
// when the caller answers with *result instead of reading the keys.
int PrepareKeyRead(int* result) {
  if (!WindowState.activeFlag) WaitWhileInactive();
  return InitializeInputOnFirstUse(result);
}

}  // namespace

int UsesDirectInputKeyboard() {
  return InputSystem.keyboardDevice != nullptr && SystemInfo.osCode < kOsCodeWindowsVista ? 1 : 0;
}

int UpdateKeyboardInputState(int processMessagesFirst) {
  if (InputSystem.keyboardGuard) return 0;
  InputSystem.keyboardGuard = 1;
  int refreshed = UsesDirectInputKeyboard() ? RefreshFromDirectInput(processMessagesFirst)
                                            : RefreshFromWindowsKeys(processMessagesFirst);
  InputSystem.keyboardGuard = 0;
  return refreshed;
}

int CheckHitKey(int keyCode) {
  int result = 0;
  if (PrepareKeyRead(&result)) return result;
  UpdateKeyboardInputState(1);
  if (keyCode < 0 || keyCode >= kKeyStateSize) return 0;
  return (InputSystem.keyState[keyCode] & kKeyDownBit) ? 1 : 0;
}

int GetAllKeyState(char* keyState) {
  if (keyState == nullptr) return -1;
  int result = 0;
  if (PrepareKeyRead(&result)) {
    // Nothing has been read yet: no key is down.
    std::memset(keyState, 0, kKeyStateSize);
    return result;
  }
  UpdateKeyboardInputState(1);
  for (int i = 0; i < kKeyStateSize; ++i) keyState[i] = (InputSystem.keyState[i] & kKeyDownBit) ? 1 : 0;
  return 0;
}

int ReacquireInputDevices() {
  if (InputSystem.state != kInputWithDirectInput) return 0;
  DWORD padCooperation = WindowState.activeFlag ? DISCL_EXCLUSIVE | DISCL_FOREGROUND
                                                : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  for (int i = 0; i < InputSystem.padCount; ++i) {
    IDirectInputDevice7A* device = InputSystem.pads[i].device;
    if (device == nullptr) continue;
    device->Unacquire();
    device->SetCooperativeLevel(WindowState.mainWindow, padCooperation);
    device->Acquire();
  }
  if (InputSystem.keyboardDevice != nullptr) {
    InputSystem.keyboardDevice->Unacquire();
    InputSystem.keyboardDevice->Acquire();
  }
  return 0;
}
