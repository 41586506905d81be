/*
 * Wraps SDL2's virtual joystick calls. Attach describes a controller from a Shape, attaches and
 * opens it, and, when the shape asks for rumble, routes rumble requests into rumble_ through the
 * userdata pointer. Detach undoes both and resets the handles, so it can run again from the
 * destructor.
 */
#include "tests/support/virtual_joypad.h"

bool RealPadsAttached() { return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0; }

bool VirtualJoypad::Attach(const Shape& shape) {
  // A second Attach first drops the pad already attached.
  Detach();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  SDL_VirtualJoystickDesc desc = {};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = static_cast<Uint16>(shape.axes);
  desc.nbuttons = static_cast<Uint16>(shape.buttons);
  desc.nhats = static_cast<Uint16>(shape.hats);
  desc.name = shape.name;
  if (shape.rumble) {
    desc.userdata = &rumble_;
    desc.Rumble = RecordRumble;
  }
  index_ = SDL_JoystickAttachVirtualEx(&desc);
  if (index_ < 0) return false;
  joystick_ = SDL_JoystickOpen(index_);
  return joystick_ != nullptr;
}

void VirtualJoypad::Detach() {
  if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
  if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  joystick_ = nullptr;
  index_ = -1;
}

int VirtualJoypad::RecordRumble(void* user, Uint16 strong, Uint16 weak) {
  auto* rumble = static_cast<PadRumble*>(user);
  rumble->strong = strong;
  rumble->weak = weak;
  return 0;
}
