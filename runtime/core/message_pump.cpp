#include "runtime/core/message_pump.h"

#include "platform/user/messages.h"
#include "runtime/core/main_window.h"
#include "runtime/core/startup.h"

// One pass over the main thread's messages, at most five of them. The
// inactive wait, activation changes and the per-frame upkeep join it here as
// the areas they serve are built.
int ProcessMessageCore() {
  if (WindowState.mainWindow == nullptr) return WindowState.quitFlag ? -1 : 0;
  MSG message;
  for (int count = 0; count < kMaxMessagesPerPass; ++count) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
    if (WindowState.quitFlag) break;
    if (message.message == WM_QUIT) {
      WindowState.quitFlag = 1;
      SetEndRequestFlag();
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return WindowState.quitFlag ? -1 : 0;
}
