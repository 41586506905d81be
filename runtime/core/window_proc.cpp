// The main window's procedure: turns window messages into runtime state.
// Activation, painting, display changes, keyboard characters, IME, MCI and
// socket messages are handled here as the areas that own them are built.
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      ErrorLogAdd(SJIS("ウインドウが破棄されようとしています\n"));
      WindowState.windowDestroyedFlag = 1;
      PostQuitMessage(0);
      WindowState.quitFlag = 1;
      SetEndRequestFlag();
      ErrorLogAdd(SJIS("ソフトを終了する準備が整いました\n"));
      return 0;
    case WM_CLOSE:
      ErrorLogAdd(SJIS("ウインドウを閉じようとしています\n"));
      DestroyWindow(WindowState.mainWindow);
      if (WindowState.endingFlag == 0) WindowState.endingFlag = kEndingCloseReceived;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
