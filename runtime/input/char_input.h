// Character input and the IME state, reset at runtime start.
#pragma once

int InitCharCodeBuffer();

#include "platform/base/wintypes.h"

// Puts one byte into the character ring; -1 when the ring is full.
int PushInputChar(unsigned char byte);
// The IME messages of the main window; the message's result.
LRESULT HandleImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The key-input editing step, run by the pump; 0, or -1 when the active
// handle is not valid.
int ProcessKeyInputStrings();
int DeleteAllKeyInputStrings();
// The value last given to SetIMEEnable.
int GetIMEEnable();
// The window became active: when the IME is enabled and composing, its
// state is applied again at the next editing step.
int RequestIMEStateReset();
