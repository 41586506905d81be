// Edge tests on the frame's input snapshot (InputSnapshot, game_globals.h):
// a press counts in the first frame it is seen only, and every test within
// one frame sees the same input.
#pragma once

// Buttons of IsMouseClicked.
constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;

// True only in the first frame of a press.
bool IsMouseClicked(int button);
bool IsKeyPressed(int keyCode);
