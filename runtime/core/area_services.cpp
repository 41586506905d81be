/*
 * Walks the table from RuntimeAreaServices() in row order and calls only the hooks that are not
 * null. Each walk reads the table afresh and keeps no state.
 */
#include "runtime/core/area_services.h"

void RunPumpSteps(PumpPlace place) {
  for (const PumpStep& step : RuntimeAreaServices().pump) {
    if (step.place == place) step.run();
  }
}

void PauseAreas(int pause) {
  for (const AreaService& area : RuntimeAreaServices().areas) {
    if (area.pause != nullptr) area.pause(pause);
  }
}

// hook names a member, as in TellAreas(&AreaService::windowGone); rows that leave it null are
// skipped.
void TellAreas(void (*AreaService::*hook)()) {
  for (const AreaService& area : RuntimeAreaServices().areas) {
    if (area.*hook != nullptr) (area.*hook)();
  }
}

bool AreasHandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  for (const AreaService& area : RuntimeAreaServices().areas) {
    // The first row that answers true ends the walk, so later rows never see that message.
    if (area.message != nullptr && area.message(window, message, wParam, lParam, result)) return true;
  }
  return false;
}

bool AreasWantIme() {
  for (const AreaService& area : RuntimeAreaServices().areas) {
    if (area.imeWanted != nullptr && area.imeWanted()) return true;
  }
  return false;
}

const ScreenServices& Screen() { return *RuntimeAreaServices().screen; }
