// What graphics asks of the areas that stand on it and keep graphics or
// device objects of their own (models, fonts): those go and come back with
// graphics' own when graphics start and end, when a lost device is
// restored and when the screen mode changes.
//
// Those areas include graphics, so graphics names none of them: it walks one
// list of their hooks, filled in at the runtime's top (runtime/
// area_table.cpp), where every area is known. The list is in the order in
// which graphics calls the areas; every hook may be null.
#pragma once

#include <span>

struct GraphicsUser {
  const char* name;
  // Graphics stand, their device states applied: the area starts.
  void (*started)() = nullptr;
  // Graphics end: the area deletes what it made, before graphics' own
  // handles go.
  void (*ending)() = nullptr;
  // The device is about to be released: the area's device objects go.
  void (*deviceEnding)() = nullptr;
  // After a lost device or a restart of graphics, once graphics' own
  // pictures are back: the area fills the pictures it made again.
  void (*graphsRestored)() = nullptr;
  // After a device reset, once the device states are applied again: the
  // area makes its device objects again.
  void (*deviceRestored)() = nullptr;
  // A change of screen mode ends graphics and starts them again; `started`
  // says whether they stood before it. What the area keeps across it is
  // taken back in modeChanged.
  void (*modeChanging)(int started) = nullptr;
  void (*modeChanged)() = nullptr;
};

std::span<const GraphicsUser> RuntimeGraphicsUsers();

// Calls the hook of every user that has one, in the list's order.
void TellGraphicsUsers(void (*GraphicsUser::*hook)());
void TellGraphicsUsersModeChanging(int started);
