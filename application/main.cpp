// The game's entry and how its parts fit together.
//
// The game stands in floors, each including only the floors below it:
//   framework  the frame loop, the scene and object bases, the widgets
//              (buttons, windows, bands), text, drawing, input edges,
//              sound effects, the asset and message tables;
//   netplay    the player records of network play, checked where they
//              enter (record_intake.h), the room protocol, "setting.txt";
//   rules      the board game's data and rules: board, players, placement,
//              production, cards, skills, the seven, trade, the CPU player,
//              seat commands and the turn state machine (GameSession);
//   scenes     each scene with its dialogs, panels and drawn pieces; the
//              game itself is CScene_DiceTest in scene_game.cpp;
//   game_startup.h and this file on top.
//
// WinMain starts the game (game_startup.h), makes the loading scene and
// runs the frame loop (framework/frame_loop.h) until a scene asks for the
// end or the window is closed. The loop owns one scene (CScene, scene.h) at
// a time; every frame it takes the input snapshot (InputSnapshot,
// game_globals.h), advances the scene's fade, calls the scene's Update and
// Draw, runs the hooks it was given (network play's exchange of records,
// kGameFrameHooks), flips, and when the scene reports itself finished,
// destroys it and asks the scene table (scenes/scene_table.cpp) for the
// scene of its nextScene id. A new scene is a class deriving from CScene in
// its own file under application/scenes, with a row in that table.
//
// Scenes hold their widgets by value: CObject (object.h) gives a position
// and a hit test, CButton (button.h) turns the snapshot's edges into
// clicked, pressed and repeat flags, CWindow and its kin (window.h) frame
// and announce text. Pictures, sounds and fonts are indexed by fixed
// numbers in the asset tables (asset_tables.h; the pictures are named in
// picture_indices.h) that the loading scene fills; pictures are drawn with
// alpha through game_draw.h, and texts in the game's bitmap fonts through
// game_text.h, from the message table (framework/message_table.h). The
// set-up of the next game is GameSetup (rules/game_setup.h).
//
// The application reaches the runtime only through runtime/runtime.h; the
// build refuses any other include from outside application/.
//
// Tests drive the same loop headless: tests/driver/game_driver.h starts the
// game as WinMain does, creates any scene by id, steps frames without
// pacing, injects mouse and keys as SDL2 events (the way a player's input
// arrives), and saves the back buffer as PNG before a frame's flip.
#include "application/framework/frame_loop.h"
#include "application/game_startup.h"
#include "application/scenes/scene_loading.h"
#include "application/scenes/scene_table.h"
#include "runtime/runtime.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (StartGame() != 0) return -1;
  {
    FrameLoop loop(new CScene_Loading, CreateScene, kGameFrameHooks);
    loop.Run();
  }
  return EndGame();
}
