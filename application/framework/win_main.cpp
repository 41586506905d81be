// The game's entry. For now it opens the main window and serves its messages
// until the window is closed; the frame loop takes this place once the game
// runs on the runtime.
#include "platform/base/entry.h"
#include "platform/user/user.h"

namespace {

// "Morvane 1.0.3（クライアント専用版）" in Shift-JIS, the program's code page.
constexpr char kCaption[] =
    "Morvane 1.0.3"
    "\x81\x69\x83\x4e\x83\x89\x83\x43\x83\x41\x83\x93\x83\x67\x90\xea\x97\x70\x94\xc5\x81\x6a";
constexpr int kClientWidth = 1024;
constexpr int kClientHeight = 600;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kCaption;
  if (RegisterClassExA(&windowClass) == 0) return -1;

  // A captioned window whose client area is the screen, centred on the desktop.
  RECT rect{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  int x = rect.left + (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = rect.top + (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND window = CreateWindowExA(kExStyle, kCaption, kCaption, kStyle, x, y, width, height, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) {
    UnregisterClassA(kCaption, instance);
    return -1;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  MSG msg;
  for (;;) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        UnregisterClassA(kCaption, instance);
        return 0;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    WaitMessage();
  }
}
