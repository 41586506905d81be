/*
 * Sets up and tears down input, keeping everything in the global InputSystem. It tries to obtain
 * DirectInput 7 and then 8 through COM. With either one, it enumerates the attached joypads,
 * giving each axis ranges, dead zones, force-feedback effects and an event, and then opens the
 * mouse and the keyboard, in that order. Without DirectInput, winmm only counts the pads. The
 * initializing flag blocks re-entry during start-up. Most device setup failures stop the program
 * through FailDevice after releasing what was made, but a failed keyboard notification makes
 * start-up return -1 instead. The default keys for pad 1 are filled once per process.
 */
#include "runtime/input/input_system.h"

#include <cstring>

#include "platform/com/com.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"

INPUTSYSTEMDATA InputSystem;
// PadKeyAssign holds one table of key pairs per pad, where -1 means no key.
PADKEYASSIGN PadKeyAssign[kMaxJoypads][kPadKeyEntries];

namespace {

// Every axis of a pad reports within ±1000 once the range property took effect.
constexpr LONG kPadAxisMin = -kPadStickRange;
constexpr LONG kPadAxisMax = kPadStickRange;
constexpr DWORD kPadAxisOffsets[] = {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ};
// winmm ids 0..15 are probed, stopping at the first id that does not answer.
constexpr UINT kWinmmMaxPads = 16;
// The sine's envelope and period, in microseconds.
constexpr DWORD kSineAttackTime = 500000;
constexpr DWORD kSineFadeTime = 1000000;
constexpr DWORD kSinePeriod = 1500000;
constexpr double kPadReservedScale = 0.5;

// Filling only once keeps any assignment changed after the first start through later
// re-initialisations.
bool gPadKeyAssignFilled = false;

// directInput is untyped; which cast applies depends on useVersion8.
IDirectInput7A* Input7() { return static_cast<IDirectInput7A*>(InputSystem.directInput); }
IDirectInput8A* Input8() { return static_cast<IDirectInput8A*>(InputSystem.directInput); }

// Version 8 makes devices with CreateDevice, version 7 names the interface.
HRESULT CreateInputDevice(REFGUID guid, IDirectInputDevice7A** device) {
  *device = nullptr;
  // Either path fills the one device pointer type that all the device code here uses.
  if (InputSystem.useVersion8) return Input8()->CreateDevice(guid, device, nullptr);
  return Input7()->CreateDeviceEx(guid, IID_IDirectInputDevice7A, reinterpret_cast<void**>(device), nullptr);
}

template <typename T>
void ReleaseComObject(T*& object) {
  // The pointer is nulled after Release, so a second call on the same field does nothing.
  if (object == nullptr) return;
  object->Release();
  object = nullptr;
}

HRESULT CreateDirectInput(REFCLSID clsid, REFIID iid, IUnknown** object) {
  *object = nullptr;
  // A missing CoCreateInstance is reported as an unregistered class, so callers treat it like any
  // failed creation.
  if (DllFunctionTable.CoCreateInstanceFunc == nullptr) return REGDB_E_CLASSNOTREG;
  return DllFunctionTable.CoCreateInstanceFunc(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                                               reinterpret_cast<void**>(object));
}

HINSTANCE ModuleInstance() {
  // Initialize needs an instance handle. Without the window's, the executable's own is used.
  return WindowState.instance != nullptr ? WindowState.instance : GetModuleHandleA(nullptr);
}

// DirectInput 7, then 8. Leaves the object in the state on success.
bool OpenDirectInput() {
  ErrorLogAdd(SJIS("DirectInput7 の取得中... "));
  IUnknown* object = nullptr;
  HRESULT result = CreateDirectInput(CLSID_DirectInput, IID_IDirectInput7A, &object);
  if (SUCCEEDED(result)) {
    ErrorLogAdd(SJIS("成功\n"));
    ErrorLogAdd(SJIS("引き続き初期化処理... "));
    // The object is kept only if Initialize succeeds. A created object that fails is released
    // before version 8 is tried.
    if (SUCCEEDED(static_cast<IDirectInput7A*>(object)->Initialize(ModuleInstance(), kDirectInputVersion7))) {
      ErrorLogAdd(SJIS("初期化成功\n"));
      InputSystem.directInput = object;
      return true;
    }
    ErrorLogAdd(SJIS("初期化に失敗。"));
    object->Release();
  } else {
    ErrorLogAdd(SJIS("取得に失敗。\n"));
    ErrorLogFmtAdd(SJIS("エラーコード 0x%x"), static_cast<unsigned>(result));
  }

  ErrorLogAdd(SJIS("DirectInput8 の取得を試みます..."));
  if (FAILED(CreateDirectInput(CLSID_DirectInput8, IID_IDirectInput8A, &object))) {
    ErrorLogAdd(SJIS("取得に失敗。"));
    return false;
  }
  ErrorLogAdd(SJIS("成功\n"));
  ErrorLogAdd(SJIS("引き続き初期化処理... "));
  if (FAILED(static_cast<IDirectInput8A*>(object)->Initialize(ModuleInstance(), kDirectInputVersion8))) {
    ErrorLogAdd(SJIS("初期化に失敗。"));
    object->Release();
    return false;
  }
  ErrorLogAdd(SJIS("初期化成功\n"));
  InputSystem.directInput = object;
  // useVersion8 is set only here; otherwise it stays 0 from the clearing in InitializeInputSystem.
  InputSystem.useVersion8 = 1;
  return true;
}

void ReleaseKeyboardAndMouse() {
  // Each device is unacquired and its notification removed before it is released, and the keyboard
  // event is closed only after that.
  if (InputSystem.keyboardDevice != nullptr) {
    InputSystem.keyboardDevice->Unacquire();
    InputSystem.keyboardDevice->SetEventNotification(nullptr);
  }
  ReleaseComObject(InputSystem.keyboardDevice);
  if (InputSystem.keyboardEvent != nullptr) CloseHandle(InputSystem.keyboardEvent);
  InputSystem.keyboardEvent = nullptr;
  if (InputSystem.mouseDevice != nullptr) InputSystem.mouseDevice->Unacquire();
  ReleaseComObject(InputSystem.mouseDevice);
}

// Gives up everything made so far and stops the program.
[[noreturn]] void FailDevice(const char* message) {
  // Releases in reverse order of creation and resets the state, so a later InitializeInputSystem
  // can start over.
  ReleaseJoypads();
  ReleaseKeyboardAndMouse();
  ReleaseComObject(InputSystem.directInput);
  InputSystem.state = kInputNotInitialised;
  InputSystem.initializing = 0;
  ErrorExit(message);
}

void OpenMouse() {
  ErrorLogAdd(SJIS("マウスデバイスの初期化... "));
  IDirectInputDevice7A* mouse = nullptr;
  if (FAILED(CreateInputDevice(GUID_SysMouse, &mouse))) FailDevice(SJIS("マウスデバイスの取得に失敗しました"));
  // The device is stored before its setup, so FailDevice releases it if a later step fails.
  InputSystem.mouseDevice = mouse;
  if (FAILED(mouse->SetDataFormat(&c_dfDIMouse2))) {
    FailDevice(SJIS("マウスデバイスのデータ形式の設定に失敗しました"));
  }
  if (FAILED(mouse->SetCooperativeLevel(WindowState.mainWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
    FailDevice(SJIS("マウスデバイスの協調レベルの設定に失敗しました"));
  }
  // Acquired from the start, so that the wheel counts from here on; a read
  // that finds it lost acquires it again.
  mouse->Acquire();
  ErrorLogAdd(SJIS("初期化成功\n"));
  InputSystem.keyboardTime = GetNowCount();
}

// false when the keyboard's notification could not be set up.
bool OpenKeyboard() {
  ErrorLogAdd(SJIS("キーボードデバイスの初期化... "));
  IDirectInputDevice7A* keyboard = nullptr;
  if (FAILED(CreateInputDevice(GUID_SysKeyboard, &keyboard))) {
    FailDevice(SJIS("キーボードデバイスの取得に失敗しました"));
  }
  InputSystem.keyboardDevice = keyboard;
  if (FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard))) {
    FailDevice(SJIS("キーボードデバイスのデータ形式の設定に失敗しました"));
  }
  if (FAILED(keyboard->SetCooperativeLevel(WindowState.mainWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND))) {
    FailDevice(SJIS("キーボードデバイスの協調レベルの設定に失敗しました"));
  }
  // This asks for buffered data with kKeyboardBufferSize entries. A failure is only logged, and
  // the keyboard is still used.
  DIPROPDWORD buffer = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kKeyboardBufferSize};
  if (FAILED(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph))) {
    ErrorLogAdd(SJIS("キーボードのプロパティ設定に失敗しました\n"));
  }
  // The event is manual-reset and starts unsignalled. DI_POLLEDDEVICE is accepted as success along
  // with DI_OK.
  InputSystem.keyboardEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HRESULT notified = keyboard->SetEventNotification(InputSystem.keyboardEvent);
  if (notified != DI_OK && notified != DI_POLLEDDEVICE) {
    ErrorLogAdd(SJIS("キーボードイベントのセットアップが失敗しました\n"));
    // The device and the event stay stored, for the caller to release.
    return false;
  }
  // A second Acquire is tried only when the first fails; failing both times stops the program.
  if (FAILED(keyboard->Acquire()) && FAILED(keyboard->Acquire())) {
    FailDevice(SJIS("キーボードデバイスの取得に失敗しました"));
  }
  ErrorLogAdd(SJIS("初期化成功\n"));
  InputSystem.keyboardTime = GetNowCount();
  return true;
}

// Without DirectInput the pads are only counted, through winmm.
void CountPadsThroughWinmm() {
  if (DllFunctionTable.joyGetDevCapsAFunc != nullptr) {
    for (UINT id = 0; id < kWinmmMaxPads; ++id) {
      JOYCAPSA caps;
      if (DllFunctionTable.joyGetDevCapsAFunc(id, &caps, sizeof(caps)) != JOYERR_NOERROR) break;
      INPUTPADDATA& pad = InputSystem.pads[InputSystem.padCount++];
      // A pad is marked as having a right stick when its caps report both the Z and the R axes.
      if ((caps.wCaps & JOYCAPS_HASZ) && (caps.wCaps & JOYCAPS_HASR)) pad.rightStickFlag = 1;
    }
  }
  ErrorLogFmtAdd(SJIS("パッドの数は %d 個です"), InputSystem.padCount);
  ErrorLogAdd(SJIS("入力関連の初期化をしました\n"));
}

void FillPadKeyAssignOnce() {
  if (gPadKeyAssignFilled) return;
  gPadKeyAssignFilled = true;
  // Every int made of 0xFF bytes reads -1, so all pads start with no keys. Only pad 1's first 14
  // entries are set below, for the 4 directions and 10 buttons.
  std::memset(PadKeyAssign, 0xFF, sizeof(PadKeyAssign));
  struct Default {
    int first;
    int second;
  };
  // Pad 1: the four directions, then ten buttons.
  constexpr Default kPad1[] = {
      {DIK_NUMPAD2, DIK_DOWN}, {DIK_NUMPAD4, DIK_LEFT}, {DIK_NUMPAD6, DIK_RIGHT}, {DIK_NUMPAD8, DIK_UP},
      {DIK_Z, -1},             {DIK_X, -1},             {DIK_C, -1},              {DIK_A, -1},
      {DIK_S, -1},             {DIK_D, -1},             {DIK_Q, -1},              {DIK_W, -1},
      {DIK_ESCAPE, -1},        {DIK_SPACE, -1},
  };
  for (size_t i = 0; i < sizeof(kPad1) / sizeof(kPad1[0]); ++i) {
    PadKeyAssign[0][i].key[0] = kPad1[i].first;
    PadKeyAssign[0][i].key[1] = kPad1[i].second;
  }
}

// Sets one property on an axis of the pad by its state offset.
HRESULT SetAxisRange(IDirectInputDevice7A* device, DWORD offset) {
  // DIPH_BYOFFSET names the axis by its offset in the joystick state.
  DIPROPRANGE range = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), offset, DIPH_BYOFFSET}, kPadAxisMin, kPadAxisMax};
  return device->SetProperty(DIPROP_RANGE, &range.diph);
}

HRESULT SetAxisDeadZone(IDirectInputDevice7A* device, DWORD offset) {
  // The dead zone is in parts of 10000 of the range. 3500 makes about ±350 of the ±1000 range read
  // as centre.
  DIPROPDWORD zone = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), offset, DIPH_BYOFFSET}, kPadDeadZone};
  return device->SetProperty(DIPROP_DEADZONE, &zone.diph);
}

// Makes two endless, full-gain effects over X and Y. The first is a sine at full magnitude with a
// 1.5 s period, a 0.5 s attack and a 1 s fade. The second reuses the same record, switched to
// cartesian with no envelope, for a full constant force. Each effect that fails is left null.
void CreatePadEffects(INPUTPADDATA& pad) {
  DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
  LONG direction[2] = {0, 0};
  DIENVELOPE envelope = {sizeof(DIENVELOPE), 0, kSineAttackTime, 0, kSineFadeTime};
  DIPERIODIC sine = {DI_FFNOMINALMAX, 0, 0, kSinePeriod};
  DIEFFECT effect = {};
  effect.dwSize = sizeof(effect);
  effect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
  effect.dwDuration = INFINITE;
  effect.dwGain = DI_FFNOMINALMAX;
  effect.dwTriggerButton = DIEB_NOTRIGGER;
  effect.cAxes = 2;
  effect.rgdwAxes = axes;
  effect.rglDirection = direction;
  effect.lpEnvelope = &envelope;
  effect.cbTypeSpecificParams = sizeof(sine);
  effect.lpvTypeSpecificParams = &sine;
  if (FAILED(pad.device->CreateEffect(GUID_Sine, &effect, &pad.sineEffect, nullptr))) pad.sineEffect = nullptr;

  DICONSTANTFORCE constant = {static_cast<LONG>(DI_FFNOMINALMAX)};
  effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
  effect.lpEnvelope = nullptr;
  effect.cbTypeSpecificParams = sizeof(constant);
  effect.lpvTypeSpecificParams = &constant;
  if (FAILED(pad.device->CreateEffect(GUID_ConstantForce, &effect, &pad.constantEffect, nullptr))) {
    pad.constantEffect = nullptr;
    // A pad without force feedback has neither effect; only a pad that made
    // the first and not the second is worth a line.
    if (pad.sineEffect != nullptr) ErrorLogAdd(SJIS("周期的エフェクトの作成に失敗しました。\n"));
  }
}

void ReleasePad(INPUTPADDATA& pad) {
  if (pad.device != nullptr) {
    pad.device->Unacquire();
    pad.device->SetEventNotification(nullptr);
  }
  // Effects are stopped before release, the constant one first. The whole record is then zeroed,
  // so a released slot reads as empty.
  for (IDirectInputEffect** effect : {&pad.constantEffect, &pad.sineEffect}) {
    if (*effect == nullptr) continue;
    (*effect)->Stop();
    ReleaseComObject(*effect);
  }
  ReleaseComObject(pad.device);
  if (pad.event != nullptr) CloseHandle(pad.event);
  std::memset(&pad, 0, sizeof(pad));
}

// Called once per attached controller. The pad is built in a local record and copied into the
// array only after the data format and the notification succeed, so a dropped device takes no
// slot.
BOOL CALLBACK AddPad(LPCDIDEVICEINSTANCEA instance, LPVOID) {
  ErrorLogAdd(SJIS("入力装置を見つけました\n"));
  INPUTPADDATA pad = {};
  if (FAILED(CreateInputDevice(instance->guidInstance, &pad.device))) {
    ErrorLogAdd(SJIS("入力装置の取得に失敗しました\n"));
    return DIENUM_CONTINUE;
  }
  StrCopyS(pad.instanceName, sizeof(pad.instanceName), instance->tszInstanceName);
  StrCopyS(pad.productName, sizeof(pad.productName), instance->tszProductName);
  ErrorLogFmtAdd(SJIS("デバイスの登録名:%s"), pad.instanceName);
  ErrorLogFmtAdd(SJIS("デバイスの製品登録名:%s"), pad.productName);
  if (FAILED(pad.device->SetDataFormat(&c_dfDIJoystick))) {
    ErrorLogAdd(SJIS("ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n"));
    ReleasePad(pad);
    return DIENUM_CONTINUE;
  }
  if (FAILED(pad.device->SetCooperativeLevel(WindowState.mainWindow, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
    ErrorLogAdd(SJIS("ジョイパッドデバイスの協調レベルの設定に失敗しました\n"));
  }
  // All six axes are tried, but only failures on X and Y are logged.
  for (DWORD offset : kPadAxisOffsets) {
    if (SUCCEEDED(SetAxisRange(pad.device, offset))) continue;
    if (offset == DIJOFS_X) ErrorLogAdd(SJIS("ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n"));
    if (offset == DIJOFS_Y) ErrorLogAdd(SJIS("ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n"));
  }
  for (DWORD offset : kPadAxisOffsets) {
    if (SUCCEEDED(SetAxisDeadZone(pad.device, offset))) continue;
    if (offset == DIJOFS_X) ErrorLogAdd(SJIS("ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n"));
    if (offset == DIJOFS_Y) ErrorLogAdd(SJIS("ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n"));
  }
  CreatePadEffects(pad);
  pad.vibrationFlag = 0;
  // Vibration starts at full power.
  pad.vibrationPower = kPadPowerMax;
  pad.reservedScale = kPadReservedScale;
  pad.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HRESULT notified = pad.device->SetEventNotification(pad.event);
  if (notified != DI_OK && notified != DI_POLLEDDEVICE) {
    ErrorLogAdd(SJIS("ジョイパッドイベントのセットアップが失敗しました\n"));
    ReleasePad(pad);
    return DIENUM_CONTINUE;
  }
  pad.device->Acquire();
  std::memset(&pad.state, 0, sizeof(pad.state));
  InputSystem.pads[InputSystem.padCount++] = pad;
  ErrorLogAdd(SJIS("ジョイパッドの追加は正常に終了しました\n"));
  // Stopping at kMaxJoypads keeps padCount within the pads array.
  return InputSystem.padCount >= kMaxJoypads ? DIENUM_STOP : DIENUM_CONTINUE;
}

}  // namespace

int InitializeInputSystem() {
  // Returns 0 without work when input is already set up or start-up is under way.
  if (InputSystem.state != kInputNotInitialised || InputSystem.initializing) return 0;
  std::memset(&InputSystem, 0, sizeof(InputSystem));
  InputSystem.initializing = 1;

  ErrorLogAdd(SJIS("DirectInput関係初期化処理\n"));
  ErrorLogTabAdd();
  if (OpenDirectInput()) {
    InputSystem.state = kInputWithDirectInput;
    // Pending messages are handled once before the pads are enumerated.
    ProcessMessage();
    SetupJoypads();
    OpenMouse();
    if (!OpenKeyboard()) {
      // Start-up fails here; what was made goes, so that the next start
      // begins afresh instead of finding input half made.
      ReleaseJoypads();
      ReleaseKeyboardAndMouse();
      ReleaseComObject(InputSystem.directInput);
      InputSystem.state = kInputNotInitialised;
      InputSystem.initializing = 0;
      ErrorLogTabSub();
      return -1;
    }
    ErrorLogAdd(SJIS("DirectInput 関連の初期化は正常に終了しました\n"));
  } else {
    ErrorLogAdd(SJIS("DirectInput を使用しません。\n"));
    CountPadsThroughWinmm();
    InputSystem.state = kInputWithoutDirectInput;
  }
  ErrorLogTabSub();
  // The pad key defaults are filled on both paths.
  FillPadKeyAssignOnce();
  InputSystem.initializing = 0;
  return 0;
}

int TerminateInputSystem() {
  // With no DirectInput there is nothing to release. In every initialised case the state is then
  // cleared entirely, as at start.
  if (InputSystem.state == kInputNotInitialised) return 0;
  if (InputSystem.state == kInputWithoutDirectInput) {
    ErrorLogAdd(SJIS("入力関連の終了処理... 完了\n"));
  } else {
    ErrorLogAdd(SJIS("DirectInput 関連の終了処理... 完了\n"));
    ReleaseJoypads();
    ReleaseKeyboardAndMouse();
    ReleaseComObject(InputSystem.directInput);
  }
  std::memset(&InputSystem, 0, sizeof(InputSystem));
  return 0;
}

int InitializeInputOnFirstUse(int* result) {
  // Returns 1 only when initialisation was attempted, and only then is *result written. Input
  // already set up, or a closing window, returns 0.
  if (InputSystem.state != kInputNotInitialised || GetWindowCloseFlag()) return 0;
  *result = InitializeInputSystem();
  return 1;
}

int SetupJoypads() {
  if (InputSystem.state != kInputWithDirectInput) return -1;
  // The existing pads are released first, so calling this again rebuilds the list from the
  // attached devices.
  ReleaseJoypads();
  ErrorLogAdd(SJIS("ジョイパッドの初期化... \n"));
  // The joystick device type of version 7 and the game-controller class of
  // version 8 are the same number.
  if (InputSystem.useVersion8) {
    Input8()->EnumDevices(DI8DEVCLASS_GAMECTRL, AddPad, nullptr, DIEDFL_ATTACHEDONLY);
  } else {
    Input7()->EnumDevices(DIDEVTYPE_JOYSTICK, AddPad, nullptr, DIEDFL_ATTACHEDONLY);
  }
  ErrorLogAdd(SJIS("ジョイパッドの初期化は正常に終了しました\n"));
  return 0;
}

int ReleaseJoypads() {
  if (InputSystem.state != kInputWithDirectInput) return -1;
  // Unused slots are zeroed records, and ReleasePad only clears them again.
  for (INPUTPADDATA& pad : InputSystem.pads) ReleasePad(pad);
  InputSystem.padCount = 0;
  return 0;
}
