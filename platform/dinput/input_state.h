// What the input service keeps between SDL2 events and device reads: the key
// and mouse-button state that the SDL2 listener maintains, the live devices
// it notifies, and the joypads SDL2 offers.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"

class InputDevice;

// The DIK_ code of an SDL2 scancode, or 0 for keys without one.
BYTE DikFromScancode(int scancode);

struct InputHub {
  // Guards everything here and the state of every device; the listener runs
  // on the main thread, devices may be read from any.
  std::recursive_mutex lock;
  BYTE keys[256] = {};         // bit 7: down
  BYTE mouseButtons[8] = {};   // bit 7: down
  std::vector<InputDevice*> devices;
  bool listening = false;
};

InputHub& Hub();

// Hooks the input service to the window service's SDL2 events (once).
void StartInputListening();

// SDL2's joystick subsystem, started on first need; false when it cannot
// start, which leaves the process without joypads.
bool StartJoysticks();

struct JoypadInfo {
  int index;       // SDL2 device index now
  int instanceId;  // SDL2 instance id, stable while attached
  GUID instanceGuid;
  GUID productGuid;
  std::string name;
  bool rumble;
};
// The joypads attached now, in SDL2's order.
std::vector<JoypadInfo> ListJoypads();
// The instance id a joypad's instance GUID names, or -1.
int JoypadInstanceFromGuid(REFGUID guid);

// Text for the "A" name fields: SDL2's UTF-8 with anything outside ASCII
// replaced, truncated to fit.
void CopyDeviceName(char* out, size_t size, const std::string& name);
