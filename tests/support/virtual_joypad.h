// An SDL2 virtual game controller standing in for a player's pad: attached
// and opened for a test, closed and detached again when it goes, also when
// the test stops early. What the pad's motors are asked for is recorded.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>

// True when a real pad is attached: the pad tests count on none, as on CI.
bool RealPadsAttached();

// The motors' last speeds, as the pad was asked to rumble.
struct PadRumble {
  std::atomic<int> strong{0};
  std::atomic<int> weak{0};
};

class VirtualJoypad {
 public:
  struct Shape {
    int axes = 6;
    int buttons = 12;
    int hats = 1;
    const char* name = "Test Pad";
    bool rumble = true;
  };

  VirtualJoypad() = default;
  ~VirtualJoypad() { Detach(); }
  VirtualJoypad(const VirtualJoypad&) = delete;
  VirtualJoypad& operator=(const VirtualJoypad&) = delete;

  // Attaches and opens the pad (starting SDL2's joysticks); false, with
  // SDL_GetError() saying why, when it cannot be.
  bool Attach(const Shape& shape);
  bool Attach() { return Attach(Shape{}); }
  // Closes and detaches the pad, as when it is unplugged.
  void Detach();

  // Where the test sets the pad's axes, buttons and hats
  // (SDL_JoystickSetVirtual...).
  SDL_Joystick* joystick() const { return joystick_; }
  const PadRumble& rumble() const { return rumble_; }

 private:
  static int RecordRumble(void* user, Uint16 strong, Uint16 weak);

  PadRumble rumble_;
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};
