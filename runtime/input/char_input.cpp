#include "runtime/input/char_input.h"

#include "platform/user/messages.h"

// There is no character-input state to reset until it is built here.
int InitCharCodeBuffer() { return 0; }

// Until the ring is built here, typed characters are dropped.
int PushInputChar(unsigned char) { return -1; }

LRESULT HandleImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

int ProcessKeyInputStrings() { return 0; }
int DeleteAllKeyInputStrings() { return 0; }
int GetIMEEnable() { return 0; }
int RequestIMEStateReset() { return 0; }
