// The socket system's start and end as the runtime's shutdown reaches it.
#pragma once

// Ends networking when it is up (thread, handles, socket window, the socket
// library); 0 either way.
int TerminateNetWork();

#include "platform/base/wintypes.h"

// The private window message that carries socket events to the main window.
constexpr unsigned int kWinSockMessage = 0x0505;

// Dispatches the socket window's messages until its queue is empty, first
// deleting closed handles whose data has all been read when asked to; 0.
int ProcessNetWorkMessage(int deleteClosed);
// Records a socket event (message kWinSockMessage) on the socket's handle;
// 1, or 0 for a socket that no handle has.
LRESULT HandleWinSockEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
