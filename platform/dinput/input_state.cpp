// The input service's listener on the window service's SDL2 events, and the
// joypads SDL2 offers.
#include "platform/dinput/input_state.h"

#include <SDL.h>

#include <cstring>

#include "platform/dinput/input_device.h"
#include "platform/user/sdl_bridge.h"

namespace {

// Joypad instance GUIDs carry SDL2's instance id after this base.
constexpr uint32_t kJoypadGuidBase = 0x10000;

using Lock = std::lock_guard<std::recursive_mutex>;

// Maps SDL2's five mouse buttons to the slots of hub.mouseButtons. Any other button gives -1, and
// the listener ignores it.
int ButtonSlot(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// The hub's lock is held for the whole event, so the hub state and every device's notification
// change together. Devices are told about a change only after the hub state has been updated.
void OnSdlEvent(const SDL_Event& event, void*) {
  InputHub& hub = Hub();
  Lock guard(hub.lock);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Keys without a DIK_ code are dropped without notifying anyone.
      BYTE dik = DikFromScancode(event.key.keysym.scancode);
      if (dik == 0) break;
      BYTE state = event.type == SDL_KEYDOWN ? 0x80 : 0;
      // For example, a held key sends repeated SDL_KEYDOWN events that all store 0x80; only the
      // first one notifies the devices.
      if (hub.keys[dik] == state) break;  // a repeat changes nothing
      hub.keys[dik] = state;
      for (InputDevice* d : hub.devices) d->KeyboardChanged();
      break;
    }
    case SDL_MOUSEMOTION:
      for (InputDevice* d : hub.devices) d->MouseMoved(event.motion.xrel, event.motion.yrel, 0);
      break;
    case SDL_MOUSEWHEEL: {
      LONG notches = event.wheel.y;
      // A flipped wheel is negated so that the sign of the z delta means the same direction
      // whichever way the system reports it.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      for (InputDevice* d : hub.devices) d->MouseMoved(0, 0, notches);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int slot = ButtonSlot(event.button.button);
      if (slot < 0) break;
      hub.mouseButtons[slot] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
      // A button change is passed as a zero motion, so the devices pick up the new mouseButtons
      // state through the same path as movement.
      for (InputDevice* d : hub.devices) d->MouseMoved(0, 0, 0);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Nothing held can be seen released once the focus is gone.
        std::memset(hub.keys, 0, sizeof(hub.keys));
        std::memset(hub.mouseButtons, 0, sizeof(hub.mouseButtons));
        // The HWND of the window that lost the focus is passed on, so each device can compare it
        // with its own window.
        HWND window = PlatformGetHwndFromSdlWindowId(event.window.windowID);
        for (InputDevice* d : hub.devices) d->FocusLost(window);
      }
      break;
    default:
      break;
  }
}

}  // namespace

InputHub& Hub() {
  static InputHub hub;
  return hub;
}

void StartInputListening() {
  InputHub& hub = Hub();
  Lock guard(hub.lock);
  // The listening flag, checked under the lock, makes repeated calls register the listener only
  // once.
  if (hub.listening) return;
  hub.listening = true;
  PlatformAddSdlEventListener(OnSdlEvent, nullptr);
}

bool StartJoysticks() {
  // When the subsystem is already up, the hint is not set again and the call succeeds.
  if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) return true;
  // Background devices keep reading while another window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

std::vector<JoypadInfo> ListJoypads() {
  std::vector<JoypadInfo> pads;
  if (!StartJoysticks()) return pads;
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    JoypadInfo pad;
    pad.index = i;
    pad.instanceId = SDL_JoystickGetDeviceInstanceID(i);
    // Pads whose instance id cannot be read are skipped, but pad.index keeps SDL2's device index.
    // For example, an instance id of 3 yields the GUID made from 0x10003.
    if (pad.instanceId < 0) continue;
    pad.instanceGuid = MakeInputGuid(kJoypadGuidBase + static_cast<uint32_t>(pad.instanceId));
    SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(i);
    static_assert(sizeof(product.data) == sizeof(GUID));
    // SDL2's 16-byte product GUID is copied byte for byte into the GUID.
    std::memcpy(&pad.productGuid, product.data, sizeof(GUID));
    const char* name = SDL_JoystickNameForIndex(i);
    pad.name = name != nullptr ? name : "Joypad";
    // Whether a pad can rumble shows only once it is open.
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    // The pad is opened only for this query and closed again at once.
    pad.rumble = joystick != nullptr && SDL_JoystickHasRumble(joystick);
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    pads.push_back(pad);
  }
  return pads;
}

// Enumerates (and briefly opens) every attached pad on each call, so the answer reflects the pads
// attached now.
int JoypadInstanceFromGuid(REFGUID guid) {
  for (const JoypadInfo& pad : ListJoypads()) {
    if (pad.instanceGuid == guid) return pad.instanceId;
  }
  return -1;
}

// ASCII bytes are copied as they are. A UTF-8 lead byte becomes '?' and continuation bytes
// (10xxxxxx) are dropped, so "é" (C3 A9) gives "?". One byte is kept for the terminator: with size
// 4, "Pads" gives "Pad".
void CopyDeviceName(char* out, size_t size, const std::string& name) {
  size_t n = 0;
  for (size_t i = 0; i < name.size() && n + 1 < size; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else if ((c & 0xC0) != 0x80) {
      out[n++] = '?';  // one mark per character, not per byte
    }
  }
  out[n] = '\0';
}
