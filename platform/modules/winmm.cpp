// "winmm.dll": the multimedia timer services, and the joystick and MCI
// entries of the services that carry them.
#include "platform/dinput/winmm_joystick.h"
#include "platform/kernel/mmtime.h"
#include "platform/kernel/module.h"
#include "platform/music/mci.h"

namespace {

const PLATFORM_EXPORT kExports[] = {
    // Timers (platform/kernel).
    {"timeSetEvent", PlatformProc(&timeSetEvent)},
    {"timeKillEvent", PlatformProc(&timeKillEvent)},
    {"timeBeginPeriod", PlatformProc(&timeBeginPeriod)},
    {"timeEndPeriod", PlatformProc(&timeEndPeriod)},
    {"timeGetTime", PlatformProc(&timeGetTime)},
    {"timeGetDevCaps", PlatformProc(&timeGetDevCaps)},
    // MCI (platform/music).
    {"mciSendCommandA", PlatformProc(&mciSendCommandA)},
    // Joysticks (platform/dinput).
    {"joyGetNumDevs", PlatformProc(&joyGetNumDevs)},
    {"joyGetDevCapsA", PlatformProc(&joyGetDevCapsA)},
    {"joyGetPosEx", PlatformProc(&joyGetPosEx)},
};

}  // namespace

extern const PLATFORM_MODULE kModuleWinmm = {"winmm.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
