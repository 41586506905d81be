// What start-up, shutdown, the message pump, the main window and the device
// restore ask of the runtime's other areas.
//
// Every area stands on core, so core names none of them: it walks one table
// of the areas' services, filled in by runtime/area_table.cpp, the one file
// that knows every area. Each list of the table is in the order the runtime
// runs it, so the table reads as the order in which the runtime starts,
// ends and serves its areas.
#pragma once

#include <span>

#include "platform/base/wintypes.h"

// A step of start-up (core's own steps among them); false stops start-up,
// which then ends everything through the end steps.
struct StartStep {
  const char* name;
  bool (*run)();
};

// A step of shutdown. Each does nothing for what was not started, so the
// same list also undoes a start-up that stopped half way.
struct EndStep {
  const char* name;
  void (*run)();
};

// Where in one call of the message pump a step runs.
enum class PumpPlace {
  kAsleep,                 // each pass while the program sleeps, before the main-thread calls
  kMainThreadAfterPasses,  // after the passes, on the main thread only
  kBeforeMainThreadCalls,  // after the passes, before the calls queued for the main thread
  kAfterMainThreadCalls,   // after those calls
  kShutOut,                // last, with the pump shut: a pump it runs returns at once
};

struct PumpStep {
  const char* name;
  PumpPlace place;
  void (*run)();
};

// What an area does when the main window changes: every hook may be null.
// Rows are asked in the order of the table.
struct AreaService {
  const char* name;
  // Activation: the window became active (asked first); media stop (1) or
  // go on (0) with the window's activity; the input devices are taken again
  // after an activation change; every activation change has been served.
  void (*activated)() = nullptr;
  void (*pause)(int pause) = nullptr;
  void (*reacquire)() = nullptr;
  void (*activationServed)() = nullptr;
  // The desktop's display changed and the program follows it.
  void (*displayFollowed)() = nullptr;
  // A window message the area owns: true answers it with *result, false
  // passes it on to the default procedure.
  bool (*message)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = nullptr;
  // The main window's life: before it is made; once it is gone, before the
  // loading workers end; after they ended.
  void (*windowOpening)() = nullptr;
  void (*windowGone)() = nullptr;
  void (*windowClosed)() = nullptr;
  // Whether the input method stays on for the window.
  bool (*imeWanted)() = nullptr;
  // The device was reset in the same screen mode (a lost device restored):
  // what the area holds of the window's devices is made anew.
  void (*deviceReset)() = nullptr;
};

// The screen as the main window sees it: its size and mode, the device
// behind it (lost and restored), and presenting it again.
struct ScreenServices {
  void (*screenSize)(int* width, int* height);
  bool (*emulates320x240)();
  // Readies the screen size for full screen: false when no display mode fits.
  bool (*prepareFullScreen)();
  // Makes the screen follow a new window mode; the mode change's result.
  int (*followWindowMode)();
  void (*screenState)(int* width, int* height, int* colorBits);
  bool (*hardware)();
  // Full screen on a display of its own, which is lost when the window is.
  bool (*exclusiveFullScreen)();
  // The application can draw its pictures again after a lost device.
  bool (*restorable)();
  // The device: lost with the window in full screen, restored on return;
  // restoreIfLost only restores a windowed device that says it is lost.
  void (*deviceLost)();
  void (*restore)();
  void (*restoreIfLost)();
  // Presenting the back buffer again for a repaint.
  bool (*drawsToBack)();
  void (*present)();
  int (*waitVSync)();
  void (*setWaitVSync)(int wait);
  // The window moved over the screen.
  void (*windowMoved)();
};

struct AreaServiceTable {
  std::span<const StartStep> start;
  std::span<const EndStep> end;
  std::span<const PumpStep> pump;
  std::span<const AreaService> areas;
  const ScreenServices* screen;
};

const AreaServiceTable& RuntimeAreaServices();

// Walks of the table.
void RunPumpSteps(PumpPlace place);
void PauseAreas(int pause);
// Calls the hook of every area that has one, in the table's order.
void TellAreas(void (*AreaService::*hook)());
// True when an area answered the message; *result holds its answer.
bool AreasHandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
bool AreasWantIme();
const ScreenServices& Screen();
