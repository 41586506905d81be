// The socket window's pump and the socket events it dispatches.
//
// The socket library posts each event once and posts it again only after
// the call that re-enables it (a receive for FD_READ, a send that found the
// socket full for FD_WRITE). A transfer refused because another one is
// running would therefore wait for ever; such an event is kept on its handle
// and carried out by the next pump that runs outside every transfer.
#include "platform/user/user.h"
#include "platform/winsock/winsock.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/network/network_system.h"

namespace {

NETWORKSYSTEM& NS = NetWorkSystem;

NETWORKHANDLEDATA* RecordOf(HANDLELIST* node) { return static_cast<NETWORKHANDLEDATA*>(node->data); }

bool DueForDeletion(const NETWORKHANDLEDATA* h) {
  if (h->udpFlag || !h->connectedFlag) return false;
  return h->errorFlag || (!h->peerConnectedFlag && h->closedWord == 1 && h->useSendRingFlag);
}

void DeleteBrokenConnections() {
  bool again = true;
  // A deletion pumps, so the walk starts over after each one.
  while (again) {
    again = false;
    for (HANDLELIST* node = NetWorkManage.listHead.next; node != &NetWorkManage.listTail; node = node->next) {
      if (!DueForDeletion(RecordOf(node))) continue;
      DeleteHandle(&NetWorkManage, node->handle);
      again = true;
      break;
    }
  }
}

void RunDeferredTransfers() {
  if (NS.recvBusyFlag || NS.sendBusyFlag) return;
  bool again = true;
  for (int round = 0; again && round < kMaxSocketMessagesPerPump; ++round) {
    again = false;
    for (HANDLELIST* node = NetWorkManage.listHead.next; node != &NetWorkManage.listTail; node = node->next) {
      NETWORKHANDLEDATA* h = RecordOf(node);
      if (h->deferredEvents == 0) continue;
      int events = h->deferredEvents;
      int handle = node->handle;
      h->deferredEvents = 0;
      if (events & FD_READ) RecvSocket(handle);
      if (events & FD_WRITE) SendSocket(handle);
      // The transfers pumped, and the list may have changed meanwhile.
      again = true;
      break;
    }
  }
}

NETWORKHANDLEDATA* FindBySocket(UINT_PTR socket) {
  for (HANDLELIST* node = NetWorkManage.listHead.next; node != &NetWorkManage.listTail; node = node->next) {
    NETWORKHANDLEDATA* h = RecordOf(node);
    if (h->socket == socket) return h;
  }
  return nullptr;
}

}  // namespace

int ProcessNetWorkMessage(int deleteClosed) {
  if (NS.socketWindow == nullptr || !NS.initialized) return 0;
  NetWorkLock lock;
  if (NetWorkManage.initialized && deleteClosed) DeleteBrokenConnections();
  MSG message;
  for (int taken = 0; taken < kMaxSocketMessagesPerPump; ++taken) {
    if (NS.socketWindow == nullptr || !PeekMessageA(&message, NS.socketWindow, 0, 0, PM_REMOVE)) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (NetWorkManage.initialized) RunDeferredTransfers();
  return 0;
}

LRESULT HandleWinSockEvent(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = NetWorkManage.initialized ? FindBySocket(static_cast<UINT_PTR>(wParam)) : nullptr;
  if (h == nullptr) {
    ErrorLogAdd(SJIS("通信エラー No.1\n"));
    return 0;
  }
  WORD event = WSAGETSELECTEVENT(lParam);
  WORD error = WSAGETSELECTERROR(lParam);
  if (h->udpFlag) {
    if (event == FD_READ) h->readableFlag = 1;
    if (event == FD_WRITE) h->writableFlag = 1;
    return 1;
  }
  int handle = h->info.handle;
  switch (event) {
    case FD_READ:
      if (NS.recvBusyFlag) {
        h->deferredEvents |= FD_READ;
      } else {
        RecvSocket(handle);
      }
      break;
    case FD_WRITE:
      if (NS.sendBusyFlag) {
        h->deferredEvents |= FD_WRITE;
      } else {
        SendSocket(handle);
      }
      break;
    case FD_ACCEPT:
      return AcceptNetWork();
    case FD_CONNECT:
      if (error == 0) {
        h->peerConnectedFlag = 1;
        h->connectPendingFlag = 0;
      } else {
        // Nobody will answer: the connection is dropped like a broken one.
        h->errorFlag = 1;
      }
      break;
    case FD_CLOSE:
      h->peerConnectedFlag = 0;
      h->closedWord = 0;
      break;
    default:
      break;
  }
  return 1;
}
