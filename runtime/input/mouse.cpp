// Mouse buttons and wheel. Buttons come from the DirectInput mouse before
// Vista and from the window service's key state from Vista on; the wheel
// always comes from the DirectInput mouse, the one source that counts it.
#include "platform/user/keyboard.h"
#include "runtime/core/timer.h"
#include "runtime/input/input_system.h"

namespace {

constexpr int kWheelStep = 120;
constexpr int kDirectInputMouseButtons = 8;

bool UsesDirectInputMouse() {
  return InputSystem.mouseDevice != nullptr && SystemInfo.osCode < kOsCodeWindowsVista;
}

}  // namespace

bool ReadDirectInputMouse(DIMOUSESTATE2* state) {
  IDirectInputDevice7A* mouse = InputSystem.mouseDevice;
  if (mouse == nullptr) return false;
  if (FAILED(mouse->GetDeviceState(sizeof(*state), state))) {
    mouse->Acquire();
    if (FAILED(mouse->GetDeviceState(sizeof(*state), state))) return false;
  }
  // Each read hands out the movement since the last one; the wheel's part
  // is kept until GetMouseWheelSteps takes it.
  InputSystem.wheelTotal += state->lZ;
  return true;
}

int GetMouseInput() {
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return 0;
  int buttons = 0;
  if (UsesDirectInputMouse()) {
    DIMOUSESTATE2 state;
    if (!ReadDirectInputMouse(&state)) return 0;
    for (int n = 0; n < kDirectInputMouseButtons; ++n) {
      if (state.rgbButtons[n] & kKeyDownBit) buttons |= 1 << n;
    }
    return buttons;
  }
  UpdateKeyboardInputState(1);
  int left = InputSystem.mouseLeft;
  int right = InputSystem.mouseRight;
  int middle = InputSystem.mouseMiddle;
  if (!InputSystem.mouseButtonsValid) {
    BYTE windowsKeys[kKeyStateSize];
    if (!GetKeyboardState(windowsKeys)) return 0;
    left = (windowsKeys[VK_LBUTTON] & kKeyDownBit) ? 1 : 0;
    right = (windowsKeys[VK_RBUTTON] & kKeyDownBit) ? 1 : 0;
    middle = (windowsKeys[VK_MBUTTON] & kKeyDownBit) ? 1 : 0;
  }
  if (left) buttons |= kMouseInputLeft;
  if (right) buttons |= kMouseInputRight;
  if (middle) buttons |= kMouseInputMiddle;
  return buttons;
}

int GetMouseWheelSteps() {
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return 0;
  DIMOUSESTATE2 state;
  ReadDirectInputMouse(&state);
  // Whole steps only; a part step waits for the rest of its turn.
  int steps = InputSystem.wheelTotal / kWheelStep;
  InputSystem.wheelTotal -= steps * kWheelStep;
  return steps;
}
