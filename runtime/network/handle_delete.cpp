// Deleting a network handle closes its socket: a UDP socket or the listening
// socket at once, a connection after it has gone on receiving the message in
// progress and sending what its send ring holds, for at most a second each.
#include "platform/winsock/winsock.h"
#include "runtime/core/core_api.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/thread.h"
#include "runtime/network/network_system.h"

namespace {

NETWORKSYSTEM& NS = NetWorkSystem;
const DLLFUNCTIONS& Ws = DllFunctionTable;

bool SocketValid(UINT_PTR s) { return s != 0 && s != INVALID_SOCKET; }

void Deselect(UINT_PTR s) {
  if (Ws.WSAAsyncSelectFunc != nullptr) Ws.WSAAsyncSelectFunc(s, NS.socketWindow, 0, 0);
}

void Close(UINT_PTR s) {
  if (Ws.closesocketFunc != nullptr) Ws.closesocketFunc(s);
}

bool WithinFlushLimit(int start) { return GetNowCount() - start < kTCPFlushLimitMs; }

// Repeats a transfer while it has work and time is left. A transfer that
// fails, or that moved nothing from a peer that has gone, ends it early:
// nothing more will come.
template <typename HasWork, typename Transfer>
void Flush(int handle, NETWORKHANDLEDATA* h, HasWork hasWork, Transfer transfer) {
  int start = GetNowCount();
  while (hasWork() && WithinFlushLimit(start) && ProcessNetWorkMessage(0) == 0) {
    int before = h->recvRing.count + h->sendRing.count;
    if (transfer(handle) != 0 || h->errorFlag) break;
    if (h->recvRing.count + h->sendRing.count == before) {
      if (!h->peerConnectedFlag) break;
      SleepWrap(1);
    }
  }
}

}  // namespace

int NetWorkDeleteCallback(HANDLEINFO* info) {
  NETWORKHANDLEDATA* h = reinterpret_cast<NETWORKHANDLEDATA*>(info);
  if (h->udpFlag) {
    if (SocketValid(h->socket)) {
      Deselect(h->socket);
      Close(h->socket);
    }
    h->socket = 0;
    return 0;
  }
  if (info->handle == NS.listenHandle) {
    ProcessNetWorkMessage(0);
    if (SocketValid(h->socket)) {
      Deselect(h->socket);
      if (Ws.shutdownFunc != nullptr) Ws.shutdownFunc(h->socket, SD_BOTH);
      Close(h->socket);
    }
    h->socket = 0;
    h->connectedFlag = 0;
    NS.listenHandle = 0;
    return 0;
  }
  if (!h->connectedFlag) return 0;

  int handle = info->handle;
  ProcessNetWorkMessage(0);
  Flush(handle, h, [h] { return h->recvToCome > 0; }, RecvSocket);
  Flush(handle, h, [h] { return h->sendRing.count > 0; }, SendSocket);
  if (SocketValid(h->socket)) {
    Deselect(h->socket);
    Close(h->socket);
  }
  h->socket = 0;
  RingBufferTerm(&h->recvRing);
  RingBufferTerm(&h->sendRing);
  h->connectedFlag = 0;
  h->peerConnectedFlag = 0;
  h->closedWord = 1;
  h->spareStateWord = 0;
  return 0;
}
