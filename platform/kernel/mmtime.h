// The multimedia timer services: timeGetTime, the timer resolution and
// timer callbacks (timeSetEvent). Offered to the runtime through the
// "winmm.dll" module.
//
// Linux timers are always as fine as the runtime asks, so the resolution
// calls only check and count their requests. Timer callbacks run on a
// thread of their own per timer.
#pragma once

#include "platform/base/wintypes.h"

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT TIMERR_STRUCT = 129;

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

constexpr UINT kTimerPeriodMin = 1;
constexpr UINT kTimerPeriodMax = 1000000;

using LPTIMECALLBACK = void(CALLBACK*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                       DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;
constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x0020;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

// Milliseconds on the same clock as GetTickCount.
DWORD timeGetTime();
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Calls the callback (or sets the event handle passed in its place with
// TIME_CALLBACK_EVENT_SET) after the delay, once or periodically. Returns the
// timer id, 0 on failure. Pulsed events are not offered.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// A timer set with TIME_KILL_SYNCHRONOUS is killed only once a callback in
// progress has returned (unless the kill comes from that callback), so no
// callback runs after the kill returns; without it one that was already due
// may still finish, as on the original platform.
MMRESULT timeKillEvent(UINT timerId);

// Test hook: timeBeginPeriod requests not yet ended by timeEndPeriod.
int PlatformTimerPeriodRequests();
