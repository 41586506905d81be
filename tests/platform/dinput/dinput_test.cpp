/*
 * Exercises the DirectInput and multimedia-joystick services against SDL2. The fixture makes a
 * visible window, filters SDL's queue, gives the window focus and creates an initialized
 * DirectInput 8 object. Keys, mouse and focus changes are pushed as SDL events, and Pump
 * dispatches the window messages that carry them to the input service, so every push must be
 * followed by a pump before a device is read. Joypad tests attach an SDL virtual joystick and skip
 * when a real pad is attached, since their counts and ids assume the virtual pad is the only one.
 */
#include "platform/dinput/dinput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/dinput/winmm_joystick.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/user/messages.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/window.h"
#include "tests/support/display_focus.h"
#include "tests/support/test_events.h"
#include "tests/support/virtual_joypad.h"

namespace {

// A stable instance handle: the address of a function-local static is the same on every call, so
// registering, creating, unregistering and Initialize all see one value.
HINSTANCE Instance() {
  static char marker;
  return reinterpret_cast<HINSTANCE>(&marker);
}

// Window procedure of the test class; it adds nothing to the default handling.
LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A main window (the SDL2 window of the process) and DirectInput 8 on it.
class DirectInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM comes first because CoCreateInstance below needs the apartment, and the class must be
    // registered before CreateWindowExA can name it.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "InputTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "InputTestWindow", "input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                              nullptr, nullptr, Instance(), nullptr);
    ASSERT_NE(window_, nullptr);
    // SDL_SetEventFilter covers events pushed from now on, and SDL_FilterEvents runs the same
    // filter over what is already queued, dropping whatever it rejects.
    SDL_SetEventFilter(KeepTestsOwnEvents, nullptr);
    SDL_FilterEvents(KeepTestsOwnEvents, nullptr);
    Pump();
    // Focus gained here lets DISCL_FOREGROUND devices be acquired in the tests without another
    // step.
    Focus(true);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectInput8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput8A,
                               reinterpret_cast<void**>(&input_)),
              S_OK);
    // 0x0800 asks for DirectInput version 8; without Initialize the object refuses CreateDevice,
    // as the version 7 test shows.
    ASSERT_EQ(input_->Initialize(Instance(), 0x0800), DI_OK);
  }

  void TearDown() override {
    // Teardown runs in reverse: the DirectInput object goes before the window its devices
    // cooperate with, and the filter is removed so the next test starts without it.
    if (input_ != nullptr) input_->Release();
    SDL_SetEventFilter(nullptr, nullptr);
    DestroyWindow(window_);
    // Dispatches the destruction's messages before the window class is unregistered.
    Pump();
    UnregisterClassA("InputTestWindow", Instance());
    CoUninitialize();
  }

  // Lets the window service take SDL2's events and hand them to the input
  // service, as the runtime's message pump does.
  void Pump() {
    // Drains the queue without blocking: PM_REMOVE takes each message, and the loop ends as soon
    // as the queue is empty.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }

  // SDL id of the window's own SDL window; pushed events carry it so they are routed to this
  // window.
  uint32_t WindowId() { return SDL_GetWindowID(PlatformGetSdlWindow(window_)); }

  // Key and Focus pump at once, so the device state and any notification event are already updated
  // when they return and a check made right after needs no wait.
  void Key(SDL_Scancode code, bool down) {
    SDL_Event e = TestKeyEvent(WindowId(), code, down);
    SDL_PushEvent(&e);
    Pump();
  }

  void Focus(bool gained) {
    SDL_Event e = TestFocusEvent(WindowId(), gained);
    SDL_PushEvent(&e);
    Pump();
  }

  // Creates a device, then sets format and cooperation in that order; EXPECT rather than ASSERT
  // lets it return nullptr after a failed creation, which callers catch with ASSERT_NE.
  IDirectInputDevice8A* MakeDevice(REFGUID guid, LPCDIDATAFORMAT format, DWORD cooperation) {
    IDirectInputDevice8A* device = nullptr;
    EXPECT_EQ(input_->CreateDevice(guid, &device, nullptr), DI_OK);
    if (device == nullptr) return nullptr;
    EXPECT_EQ(device->SetDataFormat(format), DI_OK);
    EXPECT_EQ(device->SetCooperativeLevel(window_, cooperation), DI_OK);
    return device;
  }

  HWND window_ = nullptr;
  IDirectInput8A* input_ = nullptr;
};

TEST(DirectInputCreation, VersionsAndTheirFallback) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  IDirectInput7A* seven = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectInput, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput7A,
                             reinterpret_cast<void**>(&seven)),
            S_OK);
  IDirectInputDevice7A* device = nullptr;
  // A version 7 object refuses devices until Initialize succeeds; it rejects version 8 as a beta
  // version and a null instance as invalid.
  EXPECT_EQ(seven->CreateDevice(GUID_SysKeyboard, &device, nullptr), DIERR_NOTINITIALIZED);
  EXPECT_EQ(seven->Initialize(Instance(), 0x0800), DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(seven->Initialize(nullptr, 0x0700), DIERR_INVALIDPARAM);
  ASSERT_EQ(seven->Initialize(Instance(), 0x0700), DI_OK);
  void* asEight = nullptr;
  // A version 7 object does not answer for the version 8 interface.
  EXPECT_EQ(seven->QueryInterface(IID_IDirectInput8A, &asEight), E_NOINTERFACE);
  // The version 7 way of making a device names the interface it wants.
  void* made = nullptr;
  ASSERT_EQ(seven->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7A, &made, nullptr), DI_OK);
  static_cast<IDirectInputDevice7A*>(made)->Release();
  // Asking the version 7 object for a version 8 device interface fails and leaves the out pointer
  // null.
  EXPECT_EQ(seven->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice8A, &made, nullptr), E_NOINTERFACE);
  EXPECT_EQ(made, nullptr);
  seven->Release();

  // Where version 7 cannot be had, version 8 still can.
  PlatformHideComClass(CLSID_DirectInput, true);
  // With the class hidden, creating it reports it as not registered.
  EXPECT_EQ(CoCreateInstance(CLSID_DirectInput, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput7A,
                             reinterpret_cast<void**>(&seven)),
            REGDB_E_CLASSNOTREG);
  IDirectInput8A* eight = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectInput8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput8A,
                             reinterpret_cast<void**>(&eight)),
            S_OK);
  // A version 8 object rejects the older version number and accepts its own.
  EXPECT_EQ(eight->Initialize(Instance(), 0x0700), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(eight->Initialize(Instance(), 0x0800), DI_OK);
  eight->Release();
  // Unhides the class so later tests can create version 7 again.
  PlatformResetHiddenComClasses();
  CoUninitialize();
}

TEST_F(DirectInputTest, KeysReachTheStateByTheirPosition) {
  // Background cooperation lets the keyboard be read whatever the focus.
  IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  ASSERT_NE(keyboard, nullptr);
  // Manual-reset and unsignaled, so a signal stays set until ResetEvent, and a zero-timeout wait
  // only tests it.
  HANDLE changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(keyboard->SetEventNotification(changed), DI_OK);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);

  struct Case {
    SDL_Scancode scancode;
    BYTE dik;
  };
  // The keys the game and the runtime read.
  const Case cases[] = {
      {SDL_SCANCODE_1, DIK_1},         {SDL_SCANCODE_0, DIK_0},           {SDL_SCANCODE_A, DIK_A},
      {SDL_SCANCODE_Z, DIK_Z},         {SDL_SCANCODE_Q, DIK_Q},           {SDL_SCANCODE_UP, DIK_UP},
      {SDL_SCANCODE_DOWN, DIK_DOWN},   {SDL_SCANCODE_LEFT, DIK_LEFT},     {SDL_SCANCODE_RIGHT, DIK_RIGHT},
      {SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_F1, DIK_F1},
      {SDL_SCANCODE_SPACE, DIK_SPACE}, {SDL_SCANCODE_KP_2, DIK_NUMPAD2},  {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
      {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
  };
  // One entry per DIK code: the 256 bytes c_dfDIKeyboard expects.
  BYTE state[256];
  for (const Case& c : cases) {
    // Cleared before each press, so a signal seen next comes from this press alone.
    ResetEvent(changed);
    Key(c.scancode, true);
    EXPECT_EQ(WaitForSingleObject(changed, 0), WAIT_OBJECT_0) << SDL_GetScancodeName(c.scancode);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
    // Only the pressed key's entry holds 0x80, the pressed bit; all others are 0, which also
    // proves the previous case's release was taken in.
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(state[i], i == c.dik ? 0x80 : 0) << SDL_GetScancodeName(c.scancode) << " entry " << i;
    }
    Key(c.scancode, false);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
    EXPECT_EQ(state[c.dik], 0) << SDL_GetScancodeName(c.scancode);
  }

  // A repeat changes nothing and signals nothing.
  Key(SDL_SCANCODE_X, true);
  // Reset after the first press, so only the repeated press could set the event.
  ResetEvent(changed);
  Key(SDL_SCANCODE_X, true);
  EXPECT_EQ(WaitForSingleObject(changed, 0), WAIT_TIMEOUT);
  Key(SDL_SCANCODE_X, false);

  keyboard->Release();
  CloseHandle(changed);
}

TEST_F(DirectInputTest, MouseReportsMovementSinceTheLastReadAndItsButtons) {
  // c_dfDIMouse2 selects the eight-button DIMOUSESTATE2 record.
  IDirectInputDevice8A* mouse = MakeDevice(GUID_SysMouse, &c_dfDIMouse2, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  auto push = [&](SDL_Event e) {
    SDL_PushEvent(&e);
    Pump();
  };
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = WindowId();
  e.motion.which = kTestPointerMark;
  e.motion.xrel = 5;
  e.motion.yrel = -3;
  // Pushed twice: relative moves add up, 5+5 = 10 on X and -3-3 = -6 on Y.
  push(e);
  push(e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = WindowId();
  // One notch up is reported as 120 in lZ.
  e.wheel.y = 1;
  push(e);
  // Left and middle land in rgbButtons[0] and [2]; [1], the right button, stays unpressed.
  for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE}) {
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = WindowId();
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    push(e);
  }

  DIMOUSESTATE2 state;
  ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
  EXPECT_EQ(state.lX, 10);
  EXPECT_EQ(state.lY, -6);
  EXPECT_EQ(state.lZ, 120);
  EXPECT_EQ(state.rgbButtons[0], 0x80);
  EXPECT_EQ(state.rgbButtons[1], 0);
  EXPECT_EQ(state.rgbButtons[2], 0x80);

  // e still holds the button event's window id; only type, button and state change.
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_RELEASED;
  push(e);
  ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
  // A read resets the relative axes, so nothing moved since the last read gives 0; buttons are
  // state, so the middle one is still held.
  EXPECT_EQ(state.lX, 0);
  EXPECT_EQ(state.lY, 0);
  EXPECT_EQ(state.lZ, 0);
  EXPECT_EQ(state.rgbButtons[0], 0);
  EXPECT_EQ(state.rgbButtons[2], 0x80);
  // The smaller record of the first mouse format is served too.
  ASSERT_EQ(mouse->Unacquire(), DI_OK);
  ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  DIMOUSESTATE small;
  EXPECT_EQ(mouse->GetDeviceState(sizeof(small), &small), DI_OK);
  // The middle button held before the format change is still reported in the smaller record.
  EXPECT_EQ(small.rgbButtons[2], 0x80);
  mouse->Release();
}

TEST_F(DirectInputTest, ForegroundDevicesFollowTheFocus) {
  IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  // Two keyboard devices on one window, one following the focus and one not.
  IDirectInputDevice8A* background = MakeDevice(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  ASSERT_NE(keyboard, nullptr);
  Focus(true);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  ASSERT_EQ(background->Acquire(), DI_OK);
  Key(SDL_SCANCODE_A, true);

  // After focus loss the first read of the foreground device reports DIERR_INPUTLOST once and
  // unacquires it; later reads give DIERR_NOTACQUIRED, and reacquiring is refused while the window
  // lacks focus.
  Focus(false);
  BYTE state[256];
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DIERR_INPUTLOST);
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DIERR_NOTACQUIRED);
  EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
  // A background device stays, and no key is left held by the lost focus.
  ASSERT_EQ(background->GetDeviceState(sizeof(state), state), DI_OK);
  EXPECT_EQ(state[DIK_A], 0);

  Focus(true);
  // With focus back, the foreground device can be acquired and read again.
  EXPECT_EQ(keyboard->Acquire(), DI_OK);
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
  keyboard->Release();
  background->Release();
}

TEST_F(DirectInputTest, MisuseIsRefused) {
  IDirectInputDevice8A* keyboard = nullptr;
  ASSERT_EQ(input_->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
  BYTE state[256];
  // Acquire needs a data format first, and a keyboard refuses the mouse format.
  EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
  EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
  ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DIERR_NOTACQUIRED);
  // Both exclusive and nonexclusive, or neither foreground nor background, is refused, as is a
  // foreground level without a window.
  EXPECT_EQ(keyboard->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  // A second Acquire is not an error, only DI_NOEFFECT.
  EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
  // The size must match the format: 100 is not the keyboard's 256.
  EXPECT_EQ(keyboard->GetDeviceState(100, state), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
  // Object 0 with DIPH_DEVICE addresses the whole device; 100 is the buffer size asked for.
  DIPROPDWORD buffer = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 100};
  EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DIERR_ACQUIRED);
  // Poll gives DI_NOEFFECT: the keyboard needs no polling.
  EXPECT_EQ(keyboard->Poll(), DI_NOEFFECT);
  EXPECT_EQ(keyboard->Unacquire(), DI_OK);
  EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph), DI_OK);
  LPDIRECTINPUTEFFECT effect = nullptr;
  // The keyboard has no force feedback, so no effect can be made.
  EXPECT_EQ(keyboard->CreateEffect(GUID_ConstantForce, nullptr, &effect, nullptr), DIERR_UNSUPPORTED);
  keyboard->Release();

  IDirectInputDevice8A* none = nullptr;
  // The generic joystick GUID names no device, and the out pointer stays null.
  EXPECT_EQ(input_->CreateDevice(GUID_Joystick, &none, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(none, nullptr);
}

// Joypads: the attached ones, as an SDL2 virtual joystick stands in for one.
BOOL CALLBACK CollectDevice(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
  // Copies each instance record into the vector passed as context; continuing makes the
  // enumeration visit every device.
  static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*instance);
  return DIENUM_CONTINUE;
}

TEST_F(DirectInputTest, WithoutJoypadsEnumerationFindsOnlyMouseAndKeyboard) {
  if (RealPadsAttached()) GTEST_SKIP() << "a joypad is attached";
  std::vector<DIDEVICEINSTANCEA> pads, all;
  // The game-controller class narrows the list to joypads, so with none attached it is empty.
  ASSERT_EQ(input_->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectDevice, &pads, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_TRUE(pads.empty());
  ASSERT_EQ(input_->EnumDevices(DI8DEVCLASS_ALL, CollectDevice, &all, DIEDFL_ATTACHEDONLY), DI_OK);
  // Exactly the two system devices, mouse first, then keyboard.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].guidInstance, GUID_SysMouse);
  EXPECT_EQ(all[1].guidInstance, GUID_SysKeyboard);
}

TEST_F(DirectInputTest, JoypadAxesButtonsHatAndRumble) {
  if (RealPadsAttached()) GTEST_SKIP() << "a joypad is attached";
  VirtualJoypad virtualPad;
  ASSERT_TRUE(virtualPad.Attach()) << SDL_GetError();
  // The virtual pad's rumble record, read after each Start and Stop to see what the motors were
  // set to.
  const PadRumble& rumble = virtualPad.rumble();

  std::vector<DIDEVICEINSTANCEA> pads;
  ASSERT_EQ(input_->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectDevice, &pads, DIEDFL_ATTACHEDONLY), DI_OK);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_STREQ(pads[0].tszProductName, "Test Pad");
  std::vector<DIDEVICEINSTANCEA> withForce;
  ASSERT_EQ(input_->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectDevice, &withForce,
                                DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK),
            DI_OK);
  // The virtual pad reports rumble, so it passes the force-feedback filter too.
  EXPECT_EQ(withForce.size(), 1u);

  // Exclusive foreground access, which effects need before they can start.
  IDirectInputDevice8A* pad = MakeDevice(pads[0].guidInstance, &c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
  ASSERT_NE(pad, nullptr);
  // DI_POLLEDDEVICE: the pad signals no event, so each read below is preceded by Poll.
  EXPECT_EQ(pad->SetEventNotification(nullptr), DI_POLLEDDEVICE);
  // The runtime's set-up: -1000..1000 on every axis, a dead zone on X.
  for (DWORD offset : {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ}) {
    // Each axis is addressed by its offset in DIJOYSTATE.
    DIPROPRANGE range = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), offset, DIPH_BYOFFSET}, -1000, 1000};
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), DI_OK) << offset;
  }
  // The dead zone is in hundredths of a percent: 3500 is 35% of the range around the centre.
  DIPROPDWORD dead = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, 3500};
  EXPECT_EQ(pad->SetProperty(DIPROP_DEADZONE, &dead.diph), DI_OK);
  DIPROPRANGE slider = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_SLIDER(0), DIPH_BYOFFSET}, 0, 10};
  EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &slider.diph), DIERR_OBJECTNOTFOUND) << "the pad has six axes";
  // The window needs focus before a foreground device can be acquired.
  Focus(true);
  ASSERT_EQ(pad->Acquire(), DI_OK);

  struct Reading {
    Sint16 x, y;
    LONG expectX, expectY;
  };
  // X has a 35% dead zone, Y none.
  const Reading readings[] = {
      {0, 0, 0, 0}, {32767, -32768, 1000, -1000}, {8000, 16384, 0, 500}, {-32768, 32767, -1000, 1000},
  };
  // Traced: 32767 and -32768 are the ends and give 1000 and -1000; X at 8000 is about 24% of
  // 32767, inside the 35% dead zone, so 0; Y at 16384 is half of the positive side, so 500.
  for (const Reading& r : readings) {
    SDL_JoystickSetVirtualAxis(virtualPad.joystick(), 0, r.x);
    SDL_JoystickSetVirtualAxis(virtualPad.joystick(), 1, r.y);
    // Poll copies the virtual joystick's current values into the state GetDeviceState returns.
    ASSERT_EQ(pad->Poll(), DI_OK);
    DIJOYSTATE state;
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, r.expectX) << r.x;
    EXPECT_EQ(state.lY, r.expectY) << r.y;
  }
  SDL_JoystickSetVirtualButton(virtualPad.joystick(), 3, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(virtualPad.joystick(), 0, SDL_HAT_RIGHT);
  ASSERT_EQ(pad->Poll(), DI_OK);
  DIJOYSTATE state;
  ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
  // Button 3 lands in rgbButtons[3]; a hat to the right is 90 degrees in hundredths, 9000; the
  // second POV, which the pad lacks, reads 0xFFFFFFFF.
  EXPECT_EQ(state.rgbButtons[3], 0x80);
  EXPECT_EQ(state.rgbButtons[2], 0);
  EXPECT_EQ(state.rgdwPOV[0], 9000u);
  EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);

  // The runtime's vibration: a constant force on the strong motor, a sine on
  // the weak one, both endless.
  DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
  // Zero directions with Cartesian coordinates; DIEFF_OBJECTOFFSETS makes the axes entries
  // DIJOYSTATE offsets.
  LONG direction[2] = {0, 0};
  // Magnitude 10000 is full strength.
  DICONSTANTFORCE constant = {10000};
  DIEFFECT params = {};
  params.dwSize = sizeof(params);
  params.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
  params.dwDuration = INFINITE;
  params.dwGain = 10000;
  params.dwTriggerButton = DIEB_NOTRIGGER;
  params.cAxes = 2;
  params.rgdwAxes = axes;
  params.rglDirection = direction;
  params.cbTypeSpecificParams = sizeof(constant);
  params.lpvTypeSpecificParams = &constant;
  LPDIRECTINPUTEFFECT strong = nullptr, weak = nullptr;
  ASSERT_EQ(pad->CreateEffect(GUID_ConstantForce, &params, &strong, nullptr), DI_OK);
  // Magnitude 10000, no offset, no phase, a period of 1500000 microseconds.
  DIPERIODIC sine = {10000, 0, 0, 1500000};
  // Gain 5000 is half of 10000, which the weak motor receives as 0x7FFF, half of 0xFFFF.
  params.dwGain = 5000;
  params.cbTypeSpecificParams = sizeof(sine);
  params.lpvTypeSpecificParams = &sine;
  ASSERT_EQ(pad->CreateEffect(GUID_Sine, &params, &weak, nullptr), DI_OK);

  // Start(1, 0) plays once with no flags; full gain and magnitude drive the strong motor at
  // 0xFFFF, and the weak motor stays 0 until its own effect starts.
  ASSERT_EQ(strong->Start(1, 0), DI_OK);
  EXPECT_EQ(rumble.strong, 0xFFFF);
  EXPECT_EQ(rumble.weak, 0);
  ASSERT_EQ(weak->Start(1, 0), DI_OK);
  EXPECT_EQ(rumble.weak, 0x7FFF);
  DWORD status = 0;
  EXPECT_EQ(weak->GetEffectStatus(&status), DI_OK);
  EXPECT_EQ(status, DIEGES_PLAYING);
  // Stopping one effect clears only its motor; the sine keeps the weak one at 0x7FFF.
  ASSERT_EQ(strong->Stop(), DI_OK);
  EXPECT_EQ(rumble.strong, 0);
  EXPECT_EQ(rumble.weak, 0x7FFF);
  // Letting go of the pad stops its effects; without exclusive access none
  // can start.
  ASSERT_EQ(pad->Unacquire(), DI_OK);
  EXPECT_EQ(rumble.weak, 0);
  // Cooperation can change only while unacquired; nonexclusive background access is then acquired
  // without focus.
  ASSERT_EQ(pad->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  ASSERT_EQ(pad->Acquire(), DI_OK);
  EXPECT_EQ(strong->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);

  strong->Release();
  weak->Release();
  pad->Release();

  // A pad that goes away is lost to its device.
  IDirectInputDevice8A* gone = MakeDevice(pads[0].guidInstance, &c_dfDIJoystick, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  ASSERT_EQ(gone->Acquire(), DI_OK);
  virtualPad.Detach();
  // After the virtual pad is detached, Poll reports the input as lost.
  EXPECT_EQ(gone->Poll(), DIERR_INPUTLOST);
  gone->Release();
}

TEST(MultimediaJoystick, CountsAndReadsTheAttachedPads) {
  if (RealPadsAttached()) GTEST_SKIP() << "a joypad is attached";
  JOYCAPSA caps;
  JOYINFOEX info = {};
  info.dwSize = sizeof(info);
  // JOY_RETURNALL asks for every field, which the position checks below read.
  info.dwFlags = JOY_RETURNALL;
  // None attached: the runtime's count stops at the first id that fails.
  EXPECT_NE(joyGetDevCapsA(0, &caps, sizeof(caps)), JOYERR_NOERROR);
  // With no pad attached, id 0 reads as unplugged.
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
  // Id 16 is out of range, and a caps size of 8 is too small for JOYCAPSA.
  EXPECT_EQ(joyGetDevCapsA(16, &caps, sizeof(caps)), JOYERR_PARMS);
  EXPECT_EQ(joyGetDevCapsA(0, &caps, 8), MMSYSERR_INVALPARAM);

  VirtualJoypad pad;
  VirtualJoypad::Shape shape;
  // Four axes, six buttons, no rumble, under its own name.
  shape.axes = 4;
  shape.buttons = 6;
  shape.name = "Stick";
  shape.rumble = false;
  ASSERT_TRUE(pad.Attach(shape)) << SDL_GetError();
  SDL_Joystick* stick = pad.joystick();

  ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof(caps)), JOYERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Stick");
  EXPECT_EQ(caps.wNumAxes, 4u);
  EXPECT_EQ(caps.wNumButtons, 6u);
  // Z and R present: the runtime gives such a pad its second stick.
  EXPECT_EQ(caps.wCaps & (JOYCAPS_HASZ | JOYCAPS_HASR), JOYCAPS_HASZ | JOYCAPS_HASR);
  EXPECT_NE(caps.wCaps & JOYCAPS_HASPOV, 0u);
  // Only id 0 is filled; the next id fails, which ends the runtime's count at 1.
  EXPECT_NE(joyGetDevCapsA(1, &caps, sizeof(caps)), JOYERR_NOERROR);

  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(stick, 2, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_DOWN);
  ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
  // Traced: 32767 maps to 0xFFFF and -32768 to 0; Z, never set, sits at the middle, 0x8000;
  // buttons 0 and 2 set bits 0x1 | 0x4 = 0x5 and count 2; a hat down reads as backward.
  EXPECT_EQ(info.dwXpos, 0xFFFFu);
  EXPECT_EQ(info.dwYpos, 0u);
  EXPECT_EQ(info.dwZpos, 0x8000u);
  EXPECT_EQ(info.dwButtons, 0x5u);
  EXPECT_EQ(info.dwButtonNumber, 2u);
  EXPECT_EQ(info.dwPOV, JOY_POVBACKWARD);

  pad.Detach();
  // Once detached, id 0 is unplugged again.
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
}

}  // namespace
