// Joypads: reading them (DirectInput, or winmm where DirectInput is
// missing), joining the keys assigned to them, and timing their vibration.
// Vibration is a constant force while on, with a sine added above half
// power; it stops while the window is inactive and resumes on activation.
#include <cstring>

#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/timer.h"
#include "runtime/input/input_system.h"

namespace {

constexpr DWORD kPovCentered = 0xFFFF;  // in the low word
constexpr DWORD kPovRight = 9000;
constexpr DWORD kPovDown = 18000;
constexpr DWORD kPovLeft = 27000;
constexpr int kWinmmAxisCentre = 32768;
constexpr int kDeadZoneScale = 10000;

// The pad number of an input code (0-based), or -1.
int PadIndexOf(int inputCode) {
  int pad = (inputCode & ~kInputKeyboardBit) - 1;
  return pad >= 0 && pad < kMaxJoypads ? pad : -1;
}

// A winmm position (0..65535) on the pad's range, with the dead zone that
// the DirectInput pads are given.
LONG WinmmAxis(DWORD position) {
  int centred = static_cast<int>(position) - kWinmmAxisCentre;
  LONG value = static_cast<LONG>(static_cast<int64_t>(centred) * kPadStickRange / kWinmmAxisCentre);
  if (value > kPadStickRange) value = kPadStickRange;
  if (value < -kPadStickRange) value = -kPadStickRange;
  int zone = kPadStickRange * kPadDeadZone / kDeadZoneScale;
  return value > -zone && value < zone ? 0 : value;
}

bool ReadPadThroughWinmm(int pad, DIJOYSTATE* state) {
  if (DllFunctionTable.joyGetPosExFunc == nullptr) return false;
  JOYINFOEX info = {};
  info.dwSize = sizeof(info);
  info.dwFlags = JOY_RETURNALL;
  if (DllFunctionTable.joyGetPosExFunc(static_cast<UINT>(pad), &info) != JOYERR_NOERROR) return false;
  state->lX = WinmmAxis(info.dwXpos);
  state->lY = WinmmAxis(info.dwYpos);
  state->lZ = WinmmAxis(info.dwZpos);
  state->lRx = WinmmAxis(info.dwRpos);
  state->rgdwPOV[0] = info.dwPOV == JOY_POVCENTERED ? 0xFFFFFFFFu : info.dwPOV;
  for (int b = 0; b < kPadButtons; ++b) {
    if (info.dwButtons & (1u << b)) state->rgbButtons[b] = kKeyDownBit;
  }
  return true;
}

bool ReadPadThroughDirectInput(INPUTPADDATA& pad, DIJOYSTATE* state) {
  IDirectInputDevice7A* device = pad.device;
  if (device == nullptr) return false;
  if (FAILED(device->Poll())) device->Acquire();
  if (FAILED(device->GetDeviceState(sizeof(*state), state))) {
    device->Acquire();
    device->Poll();
    if (FAILED(device->GetDeviceState(sizeof(*state), state))) return false;
  }
  pad.state = *state;
  return true;
}

// The pad as it stands now; all still when it cannot be read.
void ReadPad(int pad, DIJOYSTATE* state) {
  std::memset(state, 0, sizeof(*state));
  for (DWORD& pov : state->rgdwPOV) pov = 0xFFFFFFFFu;
  if (pad < 0 || pad >= InputSystem.padCount) return;
  bool read = InputSystem.state == kInputWithDirectInput ? ReadPadThroughDirectInput(InputSystem.pads[pad], state)
                                                         : ReadPadThroughWinmm(pad, state);
  if (!read) {
    std::memset(state, 0, sizeof(*state));
    for (DWORD& pov : state->rgdwPOV) pov = 0xFFFFFFFFu;
  }
}

int DirectionBits(LONG x, LONG y, DWORD pov) {
  int bits = 0;
  if (x < 0) bits |= kPadLeft;
  if (x > 0) bits |= kPadRight;
  if (y < 0) bits |= kPadUp;
  if (y > 0) bits |= kPadDown;
  if ((pov & 0xFFFF) != kPovCentered) {
    // Eight positions: a diagonal holds both of its directions.
    if (pov > kPovLeft || pov < kPovRight) bits |= kPadUp;
    if (pov > 0 && pov < kPovDown) bits |= kPadRight;
    if (pov > kPovRight && pov < kPovLeft) bits |= kPadDown;
    if (pov > kPovDown) bits |= kPadLeft;
  }
  return bits;
}

// The assignment entries of the pad whose keys are down, as bits.
int AssignedKeyBits(int pad) {
  UpdateKeyboardInputState(1);
  int bits = 0;
  for (int entry = 0; entry < kPadKeyEntries; ++entry) {
    for (int key : PadKeyAssign[pad][entry].key) {
      if (key >= 0 && key < kKeyStateSize && (InputSystem.keyState[key] & kKeyDownBit)) bits |= 1 << entry;
    }
  }
  return bits;
}

void SetEffectPlaying(IDirectInputEffect* effect, int* playing, bool on) {
  if (effect == nullptr || (*playing != 0) == on) return;
  // A pad that is not held exclusively cannot play; the flag stays clear so
  // that the next pass tries again.
  if (on) {
    if (SUCCEEDED(effect->Start(1, 0))) *playing = 1;
  } else {
    effect->Stop();
    *playing = 0;
  }
}

}  // namespace

int ApplyJoypadVibration() {
  if (InputSystem.state != kInputWithDirectInput) return 0;
  bool active = WindowState.activeFlag != 0;
  for (int i = 0; i < InputSystem.padCount; ++i) {
    INPUTPADDATA& pad = InputSystem.pads[i];
    if (pad.device == nullptr) continue;
    bool on = active && pad.vibrationFlag == 1;
    SetEffectPlaying(pad.constantEffect, &pad.constantPlaying, on);
    SetEffectPlaying(pad.sineEffect, &pad.sinePlaying, on && pad.vibrationPower > kPadSinePowerThreshold);
  }
  return 0;
}

int UpdateJoypadVibration() {
  if (InputSystem.state != kInputWithDirectInput) return 0;
  int now = GetNowCount();
  for (int i = 0; i < InputSystem.padCount; ++i) {
    INPUTPADDATA& pad = InputSystem.pads[i];
    if (pad.device == nullptr || pad.vibrationFlag != 1 || pad.vibrationTime < 0) continue;
    if (now != pad.lastClock) {
      // A counter that wrapped adds nothing on this pass.
      if (now < pad.lastClock) pad.lastClock = now;
      pad.playedTime += now - pad.lastClock;
      pad.lastClock = now;
    }
    if (pad.playedTime >= pad.vibrationTime) StopJoypadVibration(i + 1);
  }
  return ApplyJoypadVibration();
}

int StopJoypadVibration(int inputCode) {
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return result;
  int pad = PadIndexOf(inputCode);
  if (pad < 0 || pad >= InputSystem.padCount) return 0;
  INPUTPADDATA& record = InputSystem.pads[pad];
  if (record.device == nullptr || record.constantEffect == nullptr || record.vibrationFlag == 0) return 0;
  record.vibrationFlag = 0;
  record.vibrationPower = kPadPowerMax;
  ApplyJoypadVibration();
  return 0;
}

int StartJoypadVibration(int inputCode, int power, int time) {
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return result;
  int pad = PadIndexOf(inputCode);
  if (pad < 0) return -1;
  if (pad >= InputSystem.padCount || InputSystem.state != kInputWithDirectInput) return 0;
  INPUTPADDATA& record = InputSystem.pads[pad];
  // A pad without force feedback simply does not vibrate.
  if (record.device == nullptr || record.constantEffect == nullptr) return 0;
  if (power <= 0) return StopJoypadVibration(inputCode);
  record.vibrationFlag = 1;
  record.vibrationPower = power > kPadPowerMax ? kPadPowerMax : power;
  record.vibrationTime = time < 0 ? -1 : time;
  record.playedTime = 0;
  record.lastClock = GetNowCount();
  ApplyJoypadVibration();
  return 0;
}

int GetJoypadCount() {
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return 0;
  return InputSystem.padCount;
}

int GetJoypadState(int inputCode) {
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return 0;
  int pad = PadIndexOf(inputCode);
  if (pad < 0) return 0;
  DIJOYSTATE state;
  ReadPad(pad, &state);
  int bits = DirectionBits(state.lX, state.lY, state.rgdwPOV[0]);
  for (int b = 0; b < kPadButtons; ++b) {
    if (state.rgbButtons[b] & kKeyDownBit) bits |= 1 << (kPadButtonShift + b);
  }
  if (inputCode & kInputKeyboardBit) bits |= AssignedKeyBits(pad);
  return bits;
}

int GetJoypadStick(int inputCode, int stick, int* x, int* y) {
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return result;
  int pad = PadIndexOf(inputCode);
  if (pad < 0 || (stick != 0 && stick != 1)) return -1;
  DIJOYSTATE state;
  ReadPad(pad, &state);
  int outX = stick == 0 ? state.lX : state.lZ;
  int outY = stick == 0 ? state.lY : state.lRx;
  // Keys stand for the left stick: a held direction is the end of its axis.
  if (stick == 0 && (inputCode & kInputKeyboardBit)) {
    int keys = AssignedKeyBits(pad);
    if (keys & kPadLeft) outX = -kPadStickRange;
    if (keys & kPadRight) outX = kPadStickRange;
    if (keys & kPadUp) outY = -kPadStickRange;
    if (keys & kPadDown) outY = kPadStickRange;
  }
  if (x != nullptr) *x = outX;
  if (y != nullptr) *y = outY;
  return 0;
}

int GetJoypadNames(int inputCode, char* instanceName, char* productName) {
  if (instanceName != nullptr) instanceName[0] = '\0';
  if (productName != nullptr) productName[0] = '\0';
  int result = 0;
  if (InitializeInputOnFirstUse(&result)) return -1;
  int pad = PadIndexOf(inputCode);
  if (pad < 0 || pad >= InputSystem.padCount) return -1;
  const INPUTPADDATA& record = InputSystem.pads[pad];
  const char* instance = record.instanceName;
  const char* product = record.productName;
  JOYCAPSA caps;
  if (InputSystem.state != kInputWithDirectInput) {
    // The winmm pads are only counted at start; their name is asked now.
    if (DllFunctionTable.joyGetDevCapsAFunc == nullptr ||
        DllFunctionTable.joyGetDevCapsAFunc(static_cast<UINT>(pad), &caps, sizeof(caps)) != JOYERR_NOERROR) {
      return -1;
    }
    instance = product = caps.szPname;
  }
  if (instanceName != nullptr) StrCopyS(instanceName, kPadNameSize, instance);
  if (productName != nullptr) StrCopyS(productName, kPadNameSize, product);
  return 0;
}
