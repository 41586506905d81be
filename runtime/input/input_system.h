// Input: keyboard, mouse and joypads through DirectInput (version 7 first,
// version 8 where 7 cannot be had), started after the main window.
//
// Owns: the input state record (the DirectInput object, the mouse and
// keyboard devices, the 256-byte key state in DirectInput key codes, the
// joypad records with their effects and vibration timing) and the joypad key
// assignment, which outlives re-initialisation. Calls below it: COM (through
// the platform function table), the DirectInput devices, the window
// service's key state, winmm's joystick calls when DirectInput is missing.
//
// Which path reads the keys: the DirectInput keyboard on systems before
// Vista, the window service's key state (through a table of 100 keys) from
// Vista on. The keyboard is read at most once per millisecond unless the
// device signals new data. Main thread only.
#pragma once

#include "platform/dinput/dinput.h"
#include "runtime/input/input_api.h"

constexpr int kKeyStateSize = 256;
constexpr unsigned char kKeyDownBit = 0x80;
constexpr int kPadKeyEntries = 32;
constexpr int kPadNameSize = MAX_PATH;
constexpr int kPadPowerMax = 10000;
// The sine effect joins the constant force above this power.
constexpr int kPadSinePowerThreshold = 5000;
constexpr DWORD kDirectInputVersion7 = 0x0700;
constexpr DWORD kDirectInputVersion8 = 0x0800;
constexpr DWORD kKeyboardBufferSize = 100;

// One joypad.
struct INPUTPADDATA {
  IDirectInputDevice7A* device;
  IDirectInputEffect* constantEffect;  // null without force feedback
  IDirectInputEffect* sineEffect;
  HANDLE event;
  DIJOYSTATE state;
  int rightStickFlag;  // set on the winmm path for pads with Z and R axes
  int reserved;
  int vibrationFlag;   // 1 while vibrating
  int vibrationPower;  // 0..10000
  int vibrationTime;   // milliseconds, -1 endless
  int playedTime;
  int lastClock;
  int constantPlaying;
  int sinePlaying;
  char instanceName[kPadNameSize];
  char productName[kPadNameSize];
  double reservedScale;
};

// Where the input stands.
constexpr int kInputNotInitialised = 0;
constexpr int kInputWithDirectInput = 1;
constexpr int kInputWithoutDirectInput = -1;

struct INPUTSYSTEMDATA {
  int state;              // one of the three above
  IUnknown* directInput;  // IDirectInput7A or IDirectInput8A
  int useVersion8;
  IDirectInputDevice7A* mouseDevice;
  IDirectInputDevice7A* keyboardDevice;
  HANDLE keyboardEvent;
  int keyboardTime;  // millisecond count of the last refresh
  unsigned char keyState[kKeyStateSize];
  // Mouse buttons from the window service's key state (0/1 each).
  int mouseLeft;
  int mouseRight;
  int mouseMiddle;
  int mouseButtonsValid;
  int wheelTotal;  // wheel movement not yet handed out, 120 a step
  int padCount;
  INPUTPADDATA pads[kMaxJoypads];
  int keyboardGuard;
  int initializing;
};

extern INPUTSYSTEMDATA InputSystem;

// Two keyboard key codes and two further words per entry; -1 unused.
struct PADKEYASSIGN {
  int key[2];
  int extra[2];
};
extern PADKEYASSIGN PadKeyAssign[kMaxJoypads][kPadKeyEntries];

// 0 on success or when already started; -1 when the keyboard notification
// cannot be set up, which makes runtime start-up fail.
int InitializeInputSystem();
int TerminateInputSystem();
// Runs InitializeInputSystem on first use from a public call, unless the
// window is being closed. Returns 1 when it ran: the caller answers with its
// result in *result instead of reading the devices.
int InitializeInputOnFirstUse(int* result);

// Refreshes the keyboard state; 1 when it was refreshed, 0 when not. The
// pump calls it with 0 on every pass; public readers with 1.
int UpdateKeyboardInputState(int processMessagesFirst);
// Whether the DirectInput keyboard and mouse are read (before Vista).
int UsesDirectInputKeyboard();
// Acquires the devices again after an activation change; 0.
int ReacquireInputDevices();

int SetupJoypads();
int ReleaseJoypads();
// Applies the joypads' vibration to the window's new state; 0.
int ApplyJoypadVibration();
// The per-pass vibration timer; 0.
int UpdateJoypadVibration();

// Reads the DirectInput mouse (acquiring it again once when lost) and keeps
// its wheel movement; false when it cannot be read.
bool ReadDirectInputMouse(DIMOUSESTATE2* state);
