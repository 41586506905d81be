#include "runtime/network/network_system.h"

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"

// Networking starts on first use of a socket, which is built here later;
// until then it is never up, and there is nothing to end.
int TerminateNetWork() { return 0; }

// Without a socket window there is nothing to dispatch.
int ProcessNetWorkMessage(int) { return 0; }

// No socket has a handle yet, so every event names an unknown socket.
LRESULT HandleWinSockEvent(HWND, UINT, WPARAM, LPARAM) {
  ErrorLogAdd(SJIS("通信エラー No.1\n"));
  return 0;
}
