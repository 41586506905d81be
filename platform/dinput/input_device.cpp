/*
 * Implements DirectInput devices for the keyboard, the mouse and SDL joypads, sharing the hub's
 * recursive lock, device list, key table and mouse buttons. A device is configured while
 * unacquired through SetDataFormat, SetCooperativeLevel, SetProperty and SetEventNotification.
 * Acquire then opens it for GetDeviceState, while KeyboardChanged, MouseMoved and FocusLost feed
 * it events and may signal its notification event. Joypads read SDL state refreshed by Poll and
 * scale each axis by its range, dead zone and saturation. Effects from CreateEffect are summed per
 * motor by UpdateRumble, and a background RumbleKeeper renews rumbles that outlast one SDL
 * request.
 */
#include "platform/dinput/input_device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "platform/com/com.h"
#include "platform/dinput/force_feedback.h"
#include "platform/kernel/sync.h"
#include "platform/user/window.h"

// The standard formats; a device recognises them by address and fills the
// state record of their size.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, sizeof(DIMOUSESTATE), 0,
                                  nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 2, sizeof(DIMOUSESTATE2), 0,
                                   nullptr};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1, sizeof(DIJOYSTATE), 0,
                                     nullptr};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 1, sizeof(DIJOYSTATE2), 0,
                                      nullptr};

namespace {

// One notch of the wheel, as window messages count it too.
constexpr LONG kWheelNotch = 120;
// SDL2 holds a rumble for at most about a minute; one that should last
// longer is renewed well before that.
constexpr uint32_t kRumbleRenewMs = 30000;
// One SDL request covers at most 65535 ms; a longer or endless rumble asks for that much and
// relies on renewal every kRumbleRenewMs.
constexpr uint32_t kLongestRumbleMs = 0xFFFF;
// The keeper wakes every 10 s, so a rumble is renewed between 30 and 40 s after its last request,
// inside both the 65.5 s it asked for and SDL's limit.
constexpr auto kRumbleCheck = std::chrono::seconds(10);
// POV value for a centred hat and for POVs the pad lacks.
constexpr DWORD kPovCentred = 0xFFFFFFFF;

using Lock = std::lock_guard<std::recursive_mutex>;

// Formats are matched by address, so a caller's own copy of a standard format is refused even with
// equal contents.
bool FormatFits(InputDeviceKind kind, LPCDIDATAFORMAT format) {
  switch (kind) {
    case InputDeviceKind::Keyboard: return format == &c_dfDIKeyboard;
    case InputDeviceKind::Mouse: return format == &c_dfDIMouse || format == &c_dfDIMouse2;
    case InputDeviceKind::Joypad: return format == &c_dfDIJoystick || format == &c_dfDIJoystick2;
  }
  return false;
}

// Hundredths of a degree clockwise from up, so SDL_HAT_RIGHT gives 9000; a centred hat or any
// unlisted value reports kPovCentred.
DWORD PovFromHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

// Renews the rumble of every device that still plays, whether or not anyone
// reads the device meanwhile. Runs from the first rumble to the process end.
class RumbleKeeper {
 public:
  // stop_ is set under lock_ before the notify, so Run cannot miss it between checking stop_ and
  // starting to wait; the join then waits out a pass that may hold the hub lock.
  ~RumbleKeeper() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Starts the thread on the first call; later calls find it joinable and do nothing.
  void Ensure() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }

 private:
  // Each pass waits up to kRumbleCheck or until woken, then lets go of lock_ before taking the hub
  // lock: UpdateRumble, running under the hub lock, calls Ensure, which takes lock_, so holding
  // both here in the other order could deadlock. An early wake only means an early check, since
  // RenewRumble tests the elapsed time itself.
  void Run() {
    std::unique_lock<std::mutex> held(lock_);
    while (!stop_) {
      wake_.wait_for(held, kRumbleCheck);
      if (stop_) break;
      held.unlock();
      {
        Lock guard(Hub().lock);
        for (InputDevice* d : Hub().devices) d->RenewRumble();
      }
      held.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// Built on first use and destroyed at process exit, which stops and joins the thread.
RumbleKeeper& Keeper() {
  static RumbleKeeper keeper;
  return keeper;
}

}  // namespace

// Joining the hub list is what lets RumbleKeeper reach this device.
InputDevice::InputDevice(InputDeviceKind kind, bool version8) : kind_(kind), version8_(version8) {
  Lock guard(Hub().lock);
  Hub().devices.push_back(this);
}

// Leaves the hub list first so the keeper stops renewing it, then silences a running rumble before
// closing the joystick.
InputDevice::~InputDevice() {
  Lock guard(Hub().lock);
  auto& devices = Hub().devices;
  devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
  if (joystick_ != nullptr) {
    if (rumbling_) SDL_JoystickRumble(joystick_, 0, 0, 0);
    SDL_JoystickClose(joystick_);
  }
}

// Opens the pad whose SDL instance id matches, by its current list index. False when no listed pad
// has that id or SDL cannot open it; identity fields are filled only on success.
bool InputDevice::OpenJoypad(int instanceId) {
  for (const JoypadInfo& pad : ListJoypads()) {
    if (pad.instanceId != instanceId) continue;
    joystick_ = SDL_JoystickOpen(pad.index);
    if (joystick_ == nullptr) return false;
    instanceId_ = instanceId;
    instanceGuid_ = pad.instanceGuid;
    productGuid_ = pad.productGuid;
    name_ = pad.name;
    return true;
  }
  return false;
}

// A version-8 device answers only IID_IDirectInputDevice8A, an older one only the 1, 2 and 7
// interfaces; both hand out this same object.
HRESULT InputDevice::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  bool known = iid == IID_IUnknown ||
               (version8_ ? iid == IID_IDirectInputDevice8A
                          : (iid == IID_IDirectInputDeviceA || iid == IID_IDirectInputDevice2A ||
                             iid == IID_IDirectInputDevice7A));
  if (!known) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IDirectInputDevice7A*>(this);
  return S_OK;
}

ULONG InputDevice::AddRef() { return ++refs_; }

ULONG InputDevice::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The caller's dwSize is kept and everything else zeroed. Joypad counts are capped at what
// DIJOYSTATE2 holds: kAxes axes, 128 buttons, 4 POVs. Force feedback is reported exactly when SDL
// reports rumble, the same test CreateEffect uses.
HRESULT InputDevice::GetCapabilities(LPDIDEVCAPS caps) {
  if (caps == nullptr || caps->dwSize < sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  Lock guard(Hub().lock);
  DWORD size = caps->dwSize;
  std::memset(caps, 0, sizeof(DIDEVCAPS));
  caps->dwSize = size;
  caps->dwFlags = DIDC_ATTACHED;
  switch (kind_) {
    case InputDeviceKind::Keyboard:
      caps->dwDevType = version8_ ? DI8DEVTYPE_KEYBOARD : DIDEVTYPE_KEYBOARD;
      caps->dwButtons = 128;
      break;
    case InputDeviceKind::Mouse:
      caps->dwDevType = version8_ ? DI8DEVTYPE_MOUSE : DIDEVTYPE_MOUSE;
      caps->dwAxes = 3;
      caps->dwButtons = 5;
      break;
    case InputDeviceKind::Joypad:
      caps->dwDevType = (version8_ ? DI8DEVTYPE_GAMEPAD : DIDEVTYPE_JOYSTICK) | DIDEVTYPE_HID;
      caps->dwFlags |= DIDC_POLLEDDEVICE;
      if (joystick_ != nullptr) {
        if (!SDL_JoystickGetAttached(joystick_)) caps->dwFlags &= ~DIDC_ATTACHED;
        caps->dwAxes = static_cast<DWORD>(std::min(SDL_JoystickNumAxes(joystick_), kAxes));
        caps->dwButtons = static_cast<DWORD>(std::min(SDL_JoystickNumButtons(joystick_), 128));
        caps->dwPOVs = static_cast<DWORD>(std::min(SDL_JoystickNumHats(joystick_), 4));
        if (SDL_JoystickHasRumble(joystick_)) caps->dwFlags |= DIDC_FORCEFEEDBACK;
      }
      break;
  }
  return DI_OK;
}

// Maps a header to an inclusive axis range. DIPH_DEVICE with dwObj 0 selects all kAxes axes, even
// ones the pad lacks; DIPH_BYOFFSET selects one axis by its state offset, e.g. offset 8 is axis 2
// (lZ), only if the pad has it. Any other addressing is not found.
bool InputDevice::AxesOf(const DIPROPHEADER& header, int* first, int* last) const {
  int count = joystick_ != nullptr ? std::min(SDL_JoystickNumAxes(joystick_), kAxes) : 0;
  if (header.dwHow == DIPH_DEVICE && header.dwObj == 0) {
    *first = 0;
    *last = kAxes - 1;
    return true;
  }
  // Axes sit at 4-byte steps from the start of the joystick state.
  if (header.dwHow == DIPH_BYOFFSET && header.dwObj % 4 == 0 && header.dwObj / 4 < static_cast<DWORD>(count)) {
    *first = *last = static_cast<int>(header.dwObj / 4);
    return true;
  }
  return false;
}

// Axis properties are read one axis at a time: a whole-device header is refused here although
// AxesOf would accept it.
HRESULT InputDevice::GetProperty(REFGUID property, LPDIPROPHEADER header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  Lock guard(Hub().lock);
  if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE || property == DIPROP_FFGAIN) {
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
    auto* value = reinterpret_cast<DIPROPDWORD*>(header);
    value->dwData = property == DIPROP_BUFFERSIZE ? bufferSize_ : property == DIPROP_AXISMODE ? axisMode_ : forceGain_;
    return DI_OK;
  }
  if (kind_ != InputDeviceKind::Joypad) return DIERR_UNSUPPORTED;
  int first, last;
  if (header->dwHow == DIPH_DEVICE || !AxesOf(*header, &first, &last)) return DIERR_OBJECTNOTFOUND;
  if (property == DIPROP_RANGE) {
    if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
    auto* range = reinterpret_cast<DIPROPRANGE*>(header);
    range->lMin = axes_[first].min;
    range->lMax = axes_[first].max;
    return DI_OK;
  }
  if (property == DIPROP_DEADZONE || property == DIPROP_SATURATION) {
    if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    reinterpret_cast<DIPROPDWORD*>(header)->dwData =
        property == DIPROP_DEADZONE ? axes_[first].deadZone : axes_[first].saturation;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

// Every property is fixed while acquired. The three device-wide DWORD properties need DIPH_DEVICE
// with dwObj 0; axis properties given for the whole device apply to all kAxes axes.
HRESULT InputDevice::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  Lock guard(Hub().lock);
  if (acquired_) return DIERR_ACQUIRED;
  if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE || property == DIPROP_FFGAIN) {
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
      return DIERR_INVALIDPARAM;
    }
    DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    if (property == DIPROP_BUFFERSIZE) {
      bufferSize_ = value;
    } else if (property == DIPROP_AXISMODE) {
      if (value > DIPROPAXISMODE_REL) return DIERR_INVALIDPARAM;
      axisMode_ = value;
    } else {
      if (value > DI_FFNOMINALMAX) return DIERR_INVALIDPARAM;
      forceGain_ = value;
    }
    return DI_OK;
  }
  if (kind_ != InputDeviceKind::Joypad) return DIERR_UNSUPPORTED;
  int first, last;
  if (!AxesOf(*header, &first, &last)) return DIERR_OBJECTNOTFOUND;
  if (property == DIPROP_RANGE) {
    if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // An empty or inverted range is refused, so ScaleAxis always has max above min.
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    for (int a = first; a <= last; ++a) {
      axes_[a].min = range->lMin;
      axes_[a].max = range->lMax;
    }
    return DI_OK;
  }
  if (property == DIPROP_DEADZONE || property == DIPROP_SATURATION) {
    if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    // Dead zone and saturation are ten-thousandths of the half range, 0..10000.
    if (value > 10000) return DIERR_INVALIDPARAM;
    for (int a = first; a <= last; ++a) (property == DIPROP_DEADZONE ? axes_[a].deadZone : axes_[a].saturation) = value;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

// Background devices always pass; a foreground one only while its window is the foreground window.
bool InputDevice::ForegroundAllowed() const {
  if ((cooperation_ & DISCL_FOREGROUND) == 0) return true;
  return window_ != nullptr && GetForegroundWindow() == window_;
}

bool InputDevice::ExclusivelyAcquired() const { return acquired_ && (cooperation_ & DISCL_EXCLUSIVE) != 0; }

// A data format must be set first. Acquiring again returns DI_NOEFFECT without rechecking focus or
// attachment. Movement left from an earlier acquisition is dropped so the first read shows only
// motion since this call.
HRESULT InputDevice::Acquire() {
  Lock guard(Hub().lock);
  if (format_ == nullptr) return DIERR_INVALIDPARAM;
  if (acquired_) return DI_NOEFFECT;
  if (!ForegroundAllowed()) return DIERR_OTHERAPPHASPRIO;
  if (kind_ == InputDeviceKind::Joypad && (joystick_ == nullptr || !SDL_JoystickGetAttached(joystick_))) {
    return DIERR_INPUTLOST;
  }
  acquired_ = true;
  lost_ = false;
  mouseDx_ = mouseDy_ = mouseDz_ = 0;
  return DI_OK;
}

// lost_ is cleared even when not acquired, so a stale loss is not reported later. Effects stop
// before acquired_ drops, because StopEffects does nothing unless the device is still exclusively
// acquired.
HRESULT InputDevice::Unacquire() {
  Lock guard(Hub().lock);
  lost_ = false;
  if (!acquired_) return DI_NOEFFECT;
  StopEffects();
  acquired_ = false;
  return DI_OK;
}

// Effects play only under exclusive acquisition, so otherwise there is nothing to halt.
void InputDevice::StopEffects() {
  if (!ExclusivelyAcquired()) return;
  for (ForceEffect* e : effects_) e->Halt();
  UpdateRumble();
}

// With range -1000..1000, dead zone 1000 and saturation 9000, raw 16384 gives t 0.5, scaled (0.5 -
// 0.1) / (0.9 - 0.1) = 0.5 and value -1000 + 0.75 * 2000 = 500. A saturation at or below the dead
// zone makes full equal dead, so anything past the dead zone is full scale and the division never
// meets zero.
LONG InputDevice::ScaleAxis(int axis, int raw) const {
  const Axis& a = axes_[axis];
  // -1..1, then the dead zone around the centre and the saturation at the
  // ends, both in ten-thousandths of the half range.
  double t = raw < 0 ? raw / 32768.0 : raw / 32767.0;
  double magnitude = t < 0 ? -t : t;
  double dead = a.deadZone / 10000.0;
  double full = std::max(a.saturation / 10000.0, dead);
  double scaled;
  if (magnitude <= dead) {
    scaled = 0;
  } else if (magnitude >= full) {
    scaled = 1;
  } else {
    scaled = (magnitude - dead) / (full - dead);
  }
  if (t < 0) scaled = -scaled;
  double value = a.min + (scaled + 1) / 2 * (static_cast<double>(a.max) - a.min);
  // Rounds half away from zero.
  return static_cast<LONG>(value < 0 ? value - 0.5 : value + 0.5);
}

// Always fills the whole DIJOYSTATE2; a DIJOYSTATE reader gets its leading part. The axis order
// matches the 4-byte offsets AxesOf uses.
void InputDevice::ReadJoypad(DIJOYSTATE2* state) {
  std::memset(state, 0, sizeof(*state));
  for (DWORD& pov : state->rgdwPOV) pov = kPovCentred;
  LONG* axes[kAxes] = {&state->lX,  &state->lY,  &state->lZ,           &state->lRx,
                       &state->lRy, &state->lRz, &state->rglSlider[0], &state->rglSlider[1]};
  int axisCount = std::min(SDL_JoystickNumAxes(joystick_), kAxes);
  for (int a = 0; a < kAxes; ++a) {
    // An axis the pad lacks rests at the centre of its range.
    *axes[a] = ScaleAxis(a, a < axisCount ? SDL_JoystickGetAxis(joystick_, a) : 0);
  }
  int hats = std::min(SDL_JoystickNumHats(joystick_), 4);
  for (int h = 0; h < hats; ++h) state->rgdwPOV[h] = PovFromHat(SDL_JoystickGetHat(joystick_, h));
  int buttons = std::min(SDL_JoystickNumButtons(joystick_), 128);
  for (int b = 0; b < buttons; ++b) state->rgbButtons[b] = SDL_JoystickGetButton(joystick_, b) ? 0x80 : 0;
}

// size must equal the set format's data size. A loss from FocusLost is reported once; later reads
// return DIERR_NOTACQUIRED because acquisition was dropped.
HRESULT InputDevice::GetDeviceState(DWORD size, LPVOID data) {
  Lock guard(Hub().lock);
  if (data == nullptr || format_ == nullptr || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
  if (lost_) {
    lost_ = false;
    return DIERR_INPUTLOST;
  }
  if (!acquired_) return DIERR_NOTACQUIRED;
  switch (kind_) {
    case InputDeviceKind::Keyboard:
      std::memcpy(data, Hub().keys, 256);
      break;
    case InputDeviceKind::Mouse: {
      DIMOUSESTATE2 state = {};
      state.lX = mouseDx_;
      state.lY = mouseDy_;
      state.lZ = mouseDz_;
      std::memcpy(state.rgbButtons, Hub().mouseButtons, sizeof(state.rgbButtons));
      // Relative axes report the movement since the last read.
      if (axisMode_ == DIPROPAXISMODE_REL) mouseDx_ = mouseDy_ = mouseDz_ = 0;
      // DIMOUSESTATE is the leading part of DIMOUSESTATE2, so copying size bytes serves both mouse
      // formats; in absolute mode the totals keep growing.
      std::memcpy(data, &state, size);
      break;
    }
    case InputDeviceKind::Joypad: {
      // An unplugged pad loses its acquisition and must be acquired again once it is back.
      if (!SDL_JoystickGetAttached(joystick_)) {
        acquired_ = false;
        return DIERR_INPUTLOST;
      }
      DIJOYSTATE2 state;
      ReadJoypad(&state);
      std::memcpy(data, &state, size);
      break;
    }
  }
  return DI_OK;
}

// Only the standard formats for the device's kind are taken, and only while unacquired.
HRESULT InputDevice::SetDataFormat(LPCDIDATAFORMAT format) {
  if (format == nullptr) return DIERR_INVALIDPARAM;
  Lock guard(Hub().lock);
  if (acquired_) return DIERR_ACQUIRED;
  if (!FormatFits(kind_, format)) return DIERR_INVALIDPARAM;
  format_ = format;
  return DI_OK;
}

// A null handle is stored too, which ends signalling; Signal fires only while acquired.
HRESULT InputDevice::SetEventNotification(HANDLE event) {
  Lock guard(Hub().lock);
  if (acquired_) return DIERR_ACQUIRED;
  event_ = event;
  // Pads are read when polled and never signal; the caller is told so.
  return kind_ == InputDeviceKind::Joypad ? DI_POLLEDDEVICE : DI_OK;
}

// Exactly one of exclusive or non-exclusive and one of foreground or background must be set; only
// a non-exclusive background device may have no window.
HRESULT InputDevice::SetCooperativeLevel(HWND window, DWORD flags) {
  bool exclusive = (flags & DISCL_EXCLUSIVE) != 0, shared = (flags & DISCL_NONEXCLUSIVE) != 0;
  bool foreground = (flags & DISCL_FOREGROUND) != 0, background = (flags & DISCL_BACKGROUND) != 0;
  if (exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
  if (window == nullptr && (foreground || exclusive)) return DIERR_INVALIDPARAM;
  Lock guard(Hub().lock);
  if (acquired_) return DIERR_ACQUIRED;
  window_ = window;
  cooperation_ = flags;
  return DI_OK;
}

// dwSize must match DIDEVICEINSTANCEA exactly. Keyboard and mouse report the system GUIDs, pads
// the GUIDs and name recorded by OpenJoypad.
HRESULT InputDevice::GetDeviceInfo(LPDIDEVICEINSTANCEA instance) {
  if (instance == nullptr || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
  Lock guard(Hub().lock);
  std::memset(instance, 0, sizeof(*instance));
  instance->dwSize = sizeof(*instance);
  switch (kind_) {
    case InputDeviceKind::Keyboard:
      instance->guidInstance = instance->guidProduct = GUID_SysKeyboard;
      instance->dwDevType = version8_ ? DI8DEVTYPE_KEYBOARD : DIDEVTYPE_KEYBOARD;
      CopyDeviceName(instance->tszInstanceName, MAX_PATH, "Keyboard");
      CopyDeviceName(instance->tszProductName, MAX_PATH, "Keyboard");
      break;
    case InputDeviceKind::Mouse:
      instance->guidInstance = instance->guidProduct = GUID_SysMouse;
      instance->dwDevType = version8_ ? DI8DEVTYPE_MOUSE : DIDEVTYPE_MOUSE;
      CopyDeviceName(instance->tszInstanceName, MAX_PATH, "Mouse");
      CopyDeviceName(instance->tszProductName, MAX_PATH, "Mouse");
      break;
    case InputDeviceKind::Joypad:
      instance->guidInstance = instanceGuid_;
      instance->guidProduct = productGuid_;
      instance->dwDevType = (version8_ ? DI8DEVTYPE_GAMEPAD : DIDEVTYPE_JOYSTICK) | DIDEVTYPE_HID;
      CopyDeviceName(instance->tszInstanceName, MAX_PATH, name_);
      CopyDeviceName(instance->tszProductName, MAX_PATH, name_);
      break;
  }
  return DI_OK;
}

// The new effect starts with the one reference handed to the caller; effects_ keeps a plain
// pointer that the effect removes in its Release.
HRESULT InputDevice::CreateEffect(REFGUID effect, LPCDIEFFECT parameters, LPDIRECTINPUTEFFECT* created,
                                  LPUNKNOWN outer) {
  if (created == nullptr) return DIERR_INVALIDPARAM;
  *created = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  Lock guard(Hub().lock);
  if (kind_ != InputDeviceKind::Joypad || joystick_ == nullptr || !SDL_JoystickHasRumble(joystick_)) {
    return DIERR_UNSUPPORTED;
  }
  ForceEffect::Motor motor;
  if (effect == GUID_ConstantForce || effect == GUID_RampForce) {
    motor = ForceEffect::Motor::Strong;
  } else if (effect == GUID_Sine || effect == GUID_Square || effect == GUID_Triangle || effect == GUID_SawtoothUp ||
             effect == GUID_SawtoothDown) {
    motor = ForceEffect::Motor::Weak;
  } else {
    // Kinds that map onto neither motor are refused.
    return DIERR_DEVICENOTREG;
  }
  auto* made = new ForceEffect(this, effect, motor);
  // Null parameters leave the defaults: full gain, full magnitude and endless duration.
  HRESULT hr = made->Configure(parameters, DIEP_DURATION | DIEP_GAIN | DIEP_TYPESPECIFICPARAMS);
  if (FAILED(hr)) {
    // Release deletes the effect and returns its device reference; EffectGone finds nothing to
    // remove since it was never listed.
    made->Release();
    return hr;
  }
  effects_.push_back(made);
  *created = made;
  return DI_OK;
}

// Called by ForceEffect::Release under the hub lock; the recount leaves the departing effect out.
void InputDevice::EffectGone(ForceEffect* effect) {
  effects_.erase(std::remove(effects_.begin(), effects_.end(), effect), effects_.end());
  UpdateRumble();
}

// Speeds add per motor up to 65535, then the device gain scales them: weak effects of 40000 and
// 30000 give 65535, and DIPROP_FFGAIN 5000 halves that to 32767. The request lasts as long as the
// longest remaining effect, capped at kLongestRumbleMs, and a longer one starts the keeper.
// Contribution may retire expired effects on the way.
void InputDevice::UpdateRumble() {
  if (joystick_ == nullptr) return;
  uint32_t now = SDL_GetTicks();
  uint32_t strong = 0, weak = 0, longest = 0;
  for (ForceEffect* e : effects_) {
    ForceEffect::Motor motor;
    uint32_t speed, remaining;
    if (!e->Contribution(now, &motor, &speed, &remaining)) continue;
    uint32_t& target = motor == ForceEffect::Motor::Strong ? strong : weak;
    target = std::min<uint32_t>(target + speed, 0xFFFF);
    longest = std::max(longest, remaining);
  }
  uint64_t gain = forceGain_;
  strong = static_cast<uint32_t>(strong * gain / DI_FFNOMINALMAX);
  weak = static_cast<uint32_t>(weak * gain / DI_FFNOMINALMAX);
  bool on = strong != 0 || weak != 0;
  // With nothing to play and no rumble running SDL is not called; turning off sends zeros once.
  if (!on && !rumbling_) return;
  SDL_JoystickRumble(joystick_, static_cast<Uint16>(strong), static_cast<Uint16>(weak),
                     on ? std::min(longest, kLongestRumbleMs) : 0);
  rumbling_ = on;
  rumbleRenewedAt_ = now;
  if (on && longest > kLongestRumbleMs) Keeper().Ensure();
}

// Called by the keeper under the hub lock; resends once 30 s have passed since the last request,
// recomputing from the effects still playing.
void InputDevice::RenewRumble() {
  if (rumbling_ && SDL_GetTicks() - rumbleRenewedAt_ >= kRumbleRenewMs) UpdateRumble();
}

// SDL_JoystickUpdate refreshes the state GetDeviceState reads; keyboard and mouse have nothing to
// poll.
HRESULT InputDevice::Poll() {
  Lock guard(Hub().lock);
  if (kind_ != InputDeviceKind::Joypad) return DI_NOEFFECT;
  if (!acquired_) return DIERR_NOTACQUIRED;
  if (!SDL_JoystickGetAttached(joystick_)) {
    acquired_ = false;
    return DIERR_INPUTLOST;
  }
  SDL_JoystickUpdate();
  return DI_OK;
}

void InputDevice::Signal() {
  if (acquired_ && event_ != nullptr) SetEvent(event_);
}

void InputDevice::KeyboardChanged() {
  if (kind_ == InputDeviceKind::Keyboard) Signal();
}

// Wheel steps arrive in notches and are kept in window-message units: dz 1 adds 120. Motion
// outside acquisition is dropped.
void InputDevice::MouseMoved(LONG dx, LONG dy, LONG dz) {
  if (kind_ != InputDeviceKind::Mouse || !acquired_) return;
  mouseDx_ += dx;
  mouseDy_ += dy;
  mouseDz_ += dz * kWheelNotch;
  Signal();
}

void InputDevice::FocusLost(HWND window) {
  // A foreground device lets go when its window loses the focus; the next
  // read says the input was lost.
  if (!acquired_ || (cooperation_ & DISCL_FOREGROUND) == 0 || window_ != window) return;
  // Runs before acquired_ is cleared, for the same reason as in Unacquire.
  StopEffects();
  acquired_ = false;
  lost_ = true;
}
