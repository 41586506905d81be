// TCP connections from the application's side: the listening socket, the
// connections it accepted waiting to be taken, connecting, and the
// application's end of the two rings. The transfers themselves run from the
// socket events (tcp_transfer.cpp); these calls only start a send when the
// socket can take it and restart receiving that waited for the application.
#include "platform/winsock/winsock.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/network/network_system.h"

namespace {

NETWORKSYSTEM& NS = NetWorkSystem;
const DLLFUNCTIONS& Ws = DllFunctionTable;

// Ports above this are refused before any handle is made; 0 passes and lets bind pick a port.
constexpr int kMaxPort = 65535;
constexpr int kListenBacklog = SOMAXCONN;

// All ten slots that listening, connecting and the transfers use must be present.
bool TCPCallsAvailable() {
  return Ws.socketFunc != nullptr && Ws.bindFunc != nullptr && Ws.listenFunc != nullptr &&
         Ws.connectFunc != nullptr && Ws.acceptFunc != nullptr && Ws.sendFunc != nullptr &&
         Ws.recvFunc != nullptr && Ws.WSAAsyncSelectFunc != nullptr && Ws.htonsFunc != nullptr &&
         Ws.ntohsFunc != nullptr;
}

// Networking up (started here when it is not), with every call a TCP
// handle needs.
bool EnsureNetWork() {
  if (!NS.initialized) {
    // While the main window is closing, no start is tried and the call fails.
    if (GetWindowCloseFlag()) return false;
    if (InitializeNetWork(nullptr) != 0 || !NS.initialized) return false;
  }
  // A missing slot fails the call even with networking already up.
  return TCPCallsAvailable();
}

// The caller holds the network lock around this, except CloseTCPNetWork.
NETWORKHANDLEDATA* Connection(int handle) {
  if (!NS.initialized) return nullptr;
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  // The listening handle also has connectedFlag set by InitConnection, so only the handle
  // comparison keeps it out.
  if (h == nullptr || h->udpFlag || handle == NS.listenHandle) return nullptr;
  return h;
}

// connectedFlag is set before any socket exists, so a handle that Abandon deletes still goes
// through the delete callback's connection path.
void InitConnection(NETWORKHANDLEDATA* h) {
  h->udpFlag = 0;
  h->ipv6Flag = 0;
  h->errorFlag = 0;
  h->connectedFlag = 1;
  h->closedWord = 0;
  h->useRecvRingFlag = NS.noRecvRingFlag ? 0 : 1;
  // With no send ring, NetWorkSendTCP refuses every send and DueForDeletion never drops the
  // connection for a closed peer.
  h->useSendRingFlag = NS.noSendRingFlag ? 0 : 1;
  RingBufferInit(&h->recvRing);
  RingBufferInit(&h->sendRing);
}

// The port is taken in host order; null octets leave the address all zeros, which is the wildcard
// address.
sockaddr_in IPv4SocketAddress(const unsigned char* octets, int port) {
  sockaddr_in address;
  MemFill(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_port = Ws.htonsFunc(static_cast<unsigned short>(port));
  if (octets != nullptr) MemCopy(&address.sin_addr, octets, 4);
  return address;
}

// Deletes a handle whose set-up failed; DeleteHandle takes the lock itself.
int Abandon(NetWorkLock& lock, int handle, const char* text) {
  NetWorkErrorLog(text);
  lock.Leave();
  DeleteHandle(&NetWorkManage, handle);
  return -1;
}

}  // namespace

int OpenTCPListenNetWork(int port) {
  if (port < 0 || port > kMaxPort || !EnsureNetWork()) return -1;
  NetWorkLock lock;
  // Only one live listening handle at a time; a stale or 0 listenHandle finds no record and
  // passes.
  if (GetNetWorkHandle(NS.listenHandle) != nullptr) return -1;
  int handle = NewHandle(&NetWorkManage, -1);
  if (handle < 0) return -1;
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  InitConnection(h);
  // The listening socket uses neither ring.
  h->useRecvRingFlag = 0;
  h->useSendRingFlag = 0;
  h->port = Ws.htonsFunc(static_cast<unsigned short>(port));
  // Set before the socket is made, so a failed set-up deleted by Abandon takes the callback's
  // listening branch, which puts listenHandle back to 0.
  NS.listenHandle = handle;

  h->socket = Ws.socketFunc(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (h->socket == INVALID_SOCKET) {
    // 0 is the field's value for no socket.
    h->socket = 0;
    return Abandon(lock, handle, SJIS("ソケットの作成に失敗しました in OpenTCPListenNetWork"));
  }
  sockaddr_in address = IPv4SocketAddress(nullptr, port);
  if (Ws.bindFunc(h->socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return Abandon(lock, handle, SJIS("bind出来ません in OpenTCPListenNetWork"));
  }
  if (Ws.listenFunc(h->socket, kListenBacklog) != 0) {
    return Abandon(lock, handle, SJIS("listenに失敗しました in OpenTCPListenNetWork"));
  }
  // Only FD_ACCEPT is selected; each pending connection reaches AcceptNetWork through
  // HandleWinSockEvent.
  if (Ws.WSAAsyncSelectFunc(h->socket, NS.socketWindow, kWinSockMessage, FD_ACCEPT) != 0) {
    return Abandon(lock, handle, SJIS("WSAAsyncSelectのエラー in OpenTCPListenNetWork"));
  }
  return handle;
}

int CloseTCPListenNetWork() {
  if (!NS.initialized || GetNetWorkHandle(NS.listenHandle) == nullptr) return -1;
  // The delete callback shuts the socket down, closes it and clears listenHandle.
  return DeleteHandle(&NetWorkManage, NS.listenHandle);
}

int GetNewAcceptTCPNetWork() {
  if (!NS.initialized) return -1;
  NetWorkLock lock;
  // New handles go to the front of the list, so the oldest is nearest its end.
  for (HANDLELIST* node = NetWorkManage.listTail.prev; node != &NetWorkManage.listHead; node = node->prev) {
    NETWORKHANDLEDATA* h = static_cast<NETWORKHANDLEDATA*>(node->data);
    // Clearing the flag hands each connection out once: with A accepted before B, calls return A,
    // then B, then -1.
    if (h->udpFlag || !h->acceptNewFlag) continue;
    h->acceptNewFlag = 0;
    return node->handle;
  }
  return -1;
}

int ConnectTCPNetWork(IPV4ADDRESS address, int port) {
  if (port < 0 || port > kMaxPort || !EnsureNetWork()) return -1;
  NetWorkLock lock;
  int handle = NewHandle(&NetWorkManage, -1);
  if (handle < 0) return -1;
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  InitConnection(h);
  // GetTCPNetWorkState reports connecting until FD_CONNECT or an immediate success clears this.
  h->connectPendingFlag = 1;
  h->peerConnectedFlag = 0;
  MemCopy(h->peerIPv4, address.octet, 4);
  h->port = Ws.htonsFunc(static_cast<unsigned short>(port));

  h->socket = Ws.socketFunc(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (h->socket == INVALID_SOCKET) {
    h->socket = 0;
    return Abandon(lock, handle, SJIS("ソケットの作成に失敗しました in ConnectTCPNetWork"));
  }
  // Selected first, so that the connect does not wait: FD_CONNECT tells how it
  // went.
  if (Ws.WSAAsyncSelectFunc(h->socket, NS.socketWindow, kWinSockMessage,
                            FD_READ | FD_WRITE | FD_CLOSE | FD_CONNECT) != 0) {
    return Abandon(lock, handle, SJIS("WSAAsyncSelectのエラー in ConnectTCPNetWork"));
  }
  sockaddr_in to = IPv4SocketAddress(address.octet, port);
  if (Ws.connectFunc(h->socket, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) {
    h->connectPendingFlag = 0;
    h->peerConnectedFlag = 1;
  } else if (NetWorkLastError() != WSAEWOULDBLOCK) {
    return Abandon(lock, handle, SJIS("connectに失敗しました in ConnectTCPNetWork"));
  }
  return handle;
}

int GetTCPNetWorkState(int handle) {
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = Connection(handle);
  // A failed or closed connection answers -1 before the pending and peer flags are looked at;
  // after FD_CLOSE this gives kTCPStatePeerClosed.
  if (h == nullptr || h->errorFlag || !h->connectedFlag) return -1;
  if (h->connectPendingFlag) return kTCPStateConnecting;
  return h->peerConnectedFlag ? kTCPStateOpen : kTCPStatePeerClosed;
}

int GetTCPNetWorkPeer(int handle, IPV4ADDRESS* address, int* port) {
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = Connection(handle);
  if (h == nullptr) return -1;
  if (address != nullptr) MemCopy(address->octet, h->peerIPv4, 4);
  // The port is kept in network order and is turned back to host order here.
  if (port != nullptr) *port = Ws.ntohsFunc(static_cast<unsigned short>(h->port));
  return 0;
}

int NetWorkSendTCP(int handle, const void* data, int size) {
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = Connection(handle);
  if (h == nullptr || h->errorFlag || !h->connectedFlag || !h->useSendRingFlag) return -1;
  // A size of 0 returns 0 without touching the ring, even with null data.
  if (size < 0 || (data == nullptr && size > 0)) return -1;
  if (size == 0) return 0;
  // The sum is taken in 64 bits so it cannot overflow: 60 MiB queued plus 5 MiB gives 65 MiB, over
  // the 64 MiB limit, so -1.
  if (static_cast<int64_t>(h->sendRing.count) + size > kMaxTCPSendRingBytes) return -1;
  if (RingBufferWrite(&h->sendRing, data, size) != 0) return -1;
  // Before the connection is made, FD_WRITE starts the send.
  if (!h->peerConnectedFlag) return 0;
  // While a transfer runs, the send waits as a deferred FD_WRITE for the next pump's
  // RunDeferredTransfers.
  if (NS.sendBusyFlag) {
    h->deferredEvents |= FD_WRITE;
  } else {
    SendSocket(handle);
  }
  return 0;
}

int GetNetWorkRecvTCPSize(int handle) {
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = Connection(handle);
  // A message still arriving is not counted until it is whole.
  return h != nullptr ? h->recvCompleteBytes : -1;
}

int NetWorkRecvTCP(int handle, void* buffer, int length, int peek) {
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = Connection(handle);
  if (h == nullptr || length < 0 || (buffer == nullptr && length > 0)) return -1;
  // The smaller of the two counts: length 100 with 40 complete bytes copies 40.
  int taken = length < h->recvCompleteBytes ? length : h->recvCompleteBytes;
  if (RingBufferRead(&h->recvRing, buffer, taken, peek) != 0) return -1;
  // Peeking leaves the count and the hold state as they were.
  if (peek) return taken;
  h->recvCompleteBytes -= taken;
  // FD_READ is posted again only after a receive, so a held connection must restart receiving
  // itself once reading takes the ring below the hold limit.
  if (h->recvHeldFlag && h->recvRing.count < kTCPRecvHoldBytes) {
    h->recvHeldFlag = 0;
    if (NS.recvBusyFlag) {
      h->deferredEvents |= FD_READ;
    } else {
      RecvSocket(handle);
    }
  }
  return taken;
}

int CloseTCPNetWork(int handle) {
  // The delete callback sends what is queued, for at most a second, before closing.
  if (Connection(handle) == nullptr) return -1;
  return DeleteHandle(&NetWorkManage, handle);
}
