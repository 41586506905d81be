// Draw screens: which screen drawing goes to.
#pragma once

constexpr int kDrawScreenBack = -2;
constexpr int kDrawScreenFront = -4;

int SetDrawScreen(int screen);
