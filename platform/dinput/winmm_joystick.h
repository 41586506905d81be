// The multimedia joystick calls of "winmm.dll", over the same SDL2 joysticks
// as the DirectInput pads: joystick id n is SDL2's device n (0..15).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/kernel/mmtime.h"

// Results of the joystick calls. joyGetPosEx gives JOYERR_UNPLUGGED when no pad is at the id;
// other bad ids give JOYERR_PARMS.
constexpr MMRESULT JOYERR_NOERROR = 0;
constexpr MMRESULT JOYERR_PARMS = 165;
constexpr MMRESULT JOYERR_NOCANDO = 166;
constexpr MMRESULT JOYERR_UNPLUGGED = 167;

// Ids 0 and 1 are SDL2's first two joystick devices.
constexpr UINT JOYSTICKID1 = 0;
constexpr UINT JOYSTICKID2 = 1;

// wCaps bits: HASZ to HASV follow the pad's axis count, and the three POV bits are set together
// when the pad has a hat.
constexpr UINT JOYCAPS_HASZ = 0x01;
constexpr UINT JOYCAPS_HASR = 0x02;
constexpr UINT JOYCAPS_HASU = 0x04;
constexpr UINT JOYCAPS_HASV = 0x08;
constexpr UINT JOYCAPS_HASPOV = 0x10;
constexpr UINT JOYCAPS_POV4DIR = 0x20;
constexpr UINT JOYCAPS_POVCTS = 0x40;

// dwFlags bits choosing which JOYINFOEX fields joyGetPosEx fills; JOY_RETURNALL selects all eight.
constexpr DWORD JOY_RETURNX = 0x01;
constexpr DWORD JOY_RETURNY = 0x02;
constexpr DWORD JOY_RETURNZ = 0x04;
constexpr DWORD JOY_RETURNR = 0x08;
constexpr DWORD JOY_RETURNU = 0x10;
constexpr DWORD JOY_RETURNV = 0x20;
constexpr DWORD JOY_RETURNPOV = 0x40;
constexpr DWORD JOY_RETURNBUTTONS = 0x80;
constexpr DWORD JOY_RETURNALL = 0xFF;
constexpr DWORD JOY_POVCENTERED = 0xFFFF;
constexpr DWORD JOY_POVFORWARD = 0;
constexpr DWORD JOY_POVRIGHT = 9000;
constexpr DWORD JOY_POVBACKWARD = 18000;
constexpr DWORD JOY_POVLEFT = 27000;

// Includes the terminator, so CopyDeviceName keeps at most 31 characters of the name.
constexpr int MAXPNAMELEN = 32;
constexpr int MAX_JOYSTICKOEMVXDNAME = 260;

// joyGetDevCapsA zeroes the whole structure, so every min field and both name-key fields read as
// 0.
struct JOYCAPSA {
  WORD wMid;
  WORD wPid;
  CHAR szPname[MAXPNAMELEN];
  UINT wXmin, wXmax;
  UINT wYmin, wYmax;
  UINT wZmin, wZmax;
  UINT wNumButtons;
  UINT wPeriodMin, wPeriodMax;
  UINT wRmin, wRmax;
  UINT wUmin, wUmax;
  UINT wVmin, wVmax;
  UINT wCaps;
  UINT wMaxAxes;
  UINT wNumAxes;
  UINT wMaxButtons;
  CHAR szRegKey[MAXPNAMELEN];
  CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};
using LPJOYCAPSA = JOYCAPSA*;

// The caller must set dwSize to exactly sizeof(JOYINFOEX), or joyGetPosEx returns JOYERR_PARMS.
struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  DWORD dwButtons;       // bit n: button n + 1 down
  DWORD dwButtonNumber;  // how many are down
  DWORD dwPOV;           // hundredths of a degree, JOY_POVCENTERED when centred
  DWORD dwReserved1;
  DWORD dwReserved2;
};
using LPJOYINFOEX = JOYINFOEX*;

UINT joyGetNumDevs();
MMRESULT joyGetDevCapsA(UINT_PTR joystickId, LPJOYCAPSA caps, UINT size);
MMRESULT joyGetPosEx(UINT joystickId, LPJOYINFOEX info);
