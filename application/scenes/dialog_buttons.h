// Helpers shared by the game's modal dialogs: placing a button, and the
// common step in which every button updates and then, in button order, a
// disabled button's click is cleared and a clicked enabled button gives the
// choice (a later one wins).
#pragma once

#include "application/framework/button.h"

void PlaceButton(CButton& button, int x, int y, int imageNormal, int imageOver, const char16_t* label = nullptr);
void SetHitExtents(CButton& button, int left, int top, int right, int bottom);

// Updates the buttons and returns the index of the clicked enabled one, or -1.
int UpdateButtonRow(CButton* buttons, int count);

// The not-usable picture over a disabled button.
void DrawNotUsable(const CButton& button);
