// What graphics asks of the areas that stand on it and keep graphics or
// device objects of their own (models, fonts): those go and come back with
// graphics' own when graphics start and end, when a lost device is
// restored and when the screen mode changes. And what it asks of the movies
// that graphics show.
//
// Those areas include graphics, so graphics names none of them: it walks one
// list of their hooks, filled in at the runtime's top (runtime/
// area_table.cpp), where every area is known. The list is in the order in
// which graphics calls the areas; every hook may be null.
#pragma once

#include <span>

struct LOADGRAPHPARAM;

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

// A graphic that shows a movie keeps the movie's handle; graphics serve the
// movie through these.
struct GraphMovies {
  // Opens a file that the picture loaders do not take as a movie shown in
  // p.graph (which exists); 0 or -1.
  int (*load)(const LOADGRAPHPARAM& p, int onWorker);
  // Before each draw of the graphic: the movie's picture brought up to date.
  int (*update)(int movie);
  // The graphic is deleted: its movie goes with it.
  int (*close)(int movie);
  // The device's resources are released: a surface the movie hands its
  // frames over in is lost with them.
  int (*surfaceLost)(int movie);
};

const GraphMovies& RuntimeGraphMovies();
