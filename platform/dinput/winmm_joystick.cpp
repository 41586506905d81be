/*
 * Serves the winmm joystick calls from SDL2 joysticks. PadOf turns a joystick id into SDL2's
 * device index at that moment, opens the pad once and keeps it open in a mutex-guarded map keyed
 * by instance id; it closes detached pads on every lookup. joyGetDevCapsA reports fixed ranges and
 * periods plus capability bits derived from SDL2's axis, button and hat counts. joyGetPosEx
 * updates SDL2's joystick state first, then fills only the fields the caller's flags ask for.
 */
#include "platform/dinput/winmm_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/dinput/input_state.h"

namespace {

// joyGetNumDevs reports this many ids whether or not any pad is attached.
constexpr UINT kMaxJoysticks = 16;
// Axis range reported to callers: Position shifts SDL2's -32768..32767 by 32768, so -32768 gives
// 0, 0 gives 32768 and 32767 gives 65535.
constexpr UINT kAxisMax = 0xFFFF;
constexpr UINT kMaxButtons = 32;
constexpr UINT kMaxAxes = 6;
// Only reported in the caps; no polling period is enforced.
constexpr UINT kPeriodMin = 10;
constexpr UINT kPeriodMax = 1000;

// Joysticks opened by these calls, by SDL2 instance id, kept open while
// attached so that their state follows SDL2's updates.
struct OpenPads {
  std::mutex lock;
  // Keyed by instance id rather than device index, because device indices shift as pads come and
  // go.
  std::map<int, SDL_Joystick*> pads;
};

OpenPads& Pads() {
  static OpenPads pads;
  return pads;
}

SDL_Joystick* PadOf(UINT id) {
  // The id must be below 16, the joystick subsystem must start, and the id must be below the
  // number of pads attached now.
  if (id >= kMaxJoysticks || !StartJoysticks() || static_cast<int>(id) >= SDL_NumJoysticks()) return nullptr;
  int instance = SDL_JoystickGetDeviceInstanceID(static_cast<int>(id));
  OpenPads& open = Pads();
  std::lock_guard<std::mutex> guard(open.lock);
  // Pads that have been unplugged are closed and forgotten on each lookup.
  for (auto it = open.pads.begin(); it != open.pads.end();) {
    if (!SDL_JoystickGetAttached(it->second)) {
      SDL_JoystickClose(it->second);
      it = open.pads.erase(it);
    } else {
      ++it;
    }
  }
  auto it = open.pads.find(instance);
  if (it != open.pads.end()) return it->second;
  SDL_Joystick* pad = SDL_JoystickOpen(static_cast<int>(id));
  // A failed open is not cached, so the next call tries again.
  if (pad != nullptr) open.pads[instance] = pad;
  return pad;
}

DWORD Position(SDL_Joystick* pad, int axis) {
  // An axis the pad lacks reads as 32767 (kAxisMax / 2).
  if (axis >= SDL_JoystickNumAxes(pad)) return kAxisMax / 2;
  return static_cast<DWORD>(SDL_JoystickGetAxis(pad, axis) + 32768);
}

// Hundredths of a degree clockwise from forward; for example, SDL_HAT_RIGHTUP gives 4500. Centred
// and any other combination give JOY_POVCENTERED.
DWORD PovOf(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return JOY_POVFORWARD;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return JOY_POVRIGHT;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return JOY_POVBACKWARD;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return JOY_POVLEFT;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POVCENTERED;
  }
}

}  // namespace

UINT joyGetNumDevs() { return kMaxJoysticks; }

MMRESULT joyGetDevCapsA(UINT_PTR joystickId, LPJOYCAPSA caps, UINT size) {
  // A missing or short caps buffer is rejected as MMSYSERR_INVALPARAM before the id is checked.
  if (caps == nullptr || size < sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
  if (joystickId >= kMaxJoysticks) return JOYERR_PARMS;
  SDL_Joystick* pad = PadOf(static_cast<UINT>(joystickId));
  if (pad == nullptr) return JOYERR_PARMS;
  std::memset(caps, 0, sizeof(JOYCAPSA));
  caps->wMid = SDL_JoystickGetVendor(pad);
  caps->wPid = SDL_JoystickGetProduct(pad);
  const char* name = SDL_JoystickName(pad);
  CopyDeviceName(caps->szPname, MAXPNAMELEN, name != nullptr ? name : "Joystick");
  // A negative SDL2 count (an error) clamps to 0; the count is capped at 6.
  UINT axes = std::min<UINT>(static_cast<UINT>(std::max(SDL_JoystickNumAxes(pad), 0)), kMaxAxes);
  caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = caps->wUmax = caps->wVmax = kAxisMax;
  caps->wNumButtons = std::min<UINT>(static_cast<UINT>(std::max(SDL_JoystickNumButtons(pad), 0)), kMaxButtons);
  caps->wMaxButtons = kMaxButtons;
  caps->wPeriodMin = kPeriodMin;
  caps->wPeriodMax = kPeriodMax;
  caps->wMaxAxes = kMaxAxes;
  caps->wNumAxes = axes;
  static constexpr UINT kAxisCaps[] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
  // X and Y carry no flag. Axis 2 sets HASZ, axis 3 HASR, and so on, so a 4-axis pad gets HASZ |
  // HASR.
  for (UINT a = 2; a < axes; ++a) caps->wCaps |= kAxisCaps[a];
  if (SDL_JoystickNumHats(pad) > 0) caps->wCaps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR | JOYCAPS_POVCTS;
  return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT joystickId, LPJOYINFOEX info) {
  if (info == nullptr || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
  if (joystickId >= kMaxJoysticks) return JOYERR_PARMS;
  SDL_Joystick* pad = PadOf(joystickId);
  // An absent pad is JOYERR_UNPLUGGED here, while joyGetDevCapsA answers JOYERR_PARMS for the same
  // case.
  if (pad == nullptr) return JOYERR_UNPLUGGED;
  // Updates SDL2's joystick state, so a caller that only polls still sees fresh positions.
  SDL_JoystickUpdate();
  DWORD flags = info->dwFlags;
  // The caller's flags survive the clear; fields that were not asked for read as zero.
  std::memset(info, 0, sizeof(JOYINFOEX));
  info->dwSize = sizeof(JOYINFOEX);
  info->dwFlags = flags;
  if (flags & JOY_RETURNX) info->dwXpos = Position(pad, 0);
  if (flags & JOY_RETURNY) info->dwYpos = Position(pad, 1);
  if (flags & JOY_RETURNZ) info->dwZpos = Position(pad, 2);
  if (flags & JOY_RETURNR) info->dwRpos = Position(pad, 3);
  if (flags & JOY_RETURNU) info->dwUpos = Position(pad, 4);
  if (flags & JOY_RETURNV) info->dwVpos = Position(pad, 5);
  if (flags & JOY_RETURNPOV) {
    info->dwPOV = SDL_JoystickNumHats(pad) > 0 ? PovOf(SDL_JoystickGetHat(pad, 0)) : JOY_POVCENTERED;
  }
  if (flags & JOY_RETURNBUTTONS) {
    int buttons = std::min(SDL_JoystickNumButtons(pad), static_cast<int>(kMaxButtons));
    for (int b = 0; b < buttons; ++b) {
      if (SDL_JoystickGetButton(pad, b)) {
        // Bit b is set for button b, and dwButtonNumber counts the pressed buttons; the cap of 32
        // keeps the shift within a DWORD.
        info->dwButtons |= 1u << b;
        ++info->dwButtonNumber;
      }
    }
  }
  return JOYERR_NOERROR;
}
