// UDP sockets: single datagrams sent and received without blocking. The
// socket is selected for FD_READ and FD_WRITE, which only set the handle's
// readable and writable flags; every call works on the socket directly. A
// call that would wait runs one message pump pass and answers -3, so the
// frame loop goes on.
//
// With the runtime's asynchronous-load default set, the set-up, sends and
// receives run as loading tasks and keep their results in the handle; the
// handle counts as loading until its task has run.
#include "platform/user/user.h"
#include "platform/winsock/winsock.h"
#include "runtime/core/async_load.h"
#include "runtime/core/main_window.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/network/network_system.h"

namespace {

// NS and Ws are shorthands for the shared network state and for the table of socket functions that
// every call below goes through.
NETWORKSYSTEM& NS = NetWorkSystem;
const DLLFUNCTIONS& Ws = DllFunctionTable;

constexpr int kMaxPort = 65535;
constexpr int kIPv6AddressBytes = 16;

// -1 means "no port": MakeUDPSocketBase then binds nothing, and a send then goes to the handle's
// own port. Anything else must lie in 0..65535, so 70000 or -2 is refused.
bool PortValid(int port) { return port == -1 || (port >= 0 && port <= kMaxPort); }

bool UDPCallsAvailable() {
  // Every socket call that the UDP path makes must be present in the table; one null entry makes
  // MakeUDPSocketBase answer -1 before it creates a handle.
  return Ws.socketFunc != nullptr && Ws.bindFunc != nullptr && Ws.sendtoFunc != nullptr &&
         Ws.recvfromFunc != nullptr && Ws.WSAAsyncSelectFunc != nullptr && Ws.htonsFunc != nullptr &&
         Ws.ntohsFunc != nullptr;
}

// A UDP handle; the IPv4 functions take only IPv4 ones.
NETWORKHANDLEDATA* UDPHandle(int handle, bool ipv4Only, bool loading = false) {
  // The loading lookup is the one used by tasks, which run while the handle still counts as
  // loading.
  NETWORKHANDLEDATA* h =
      reinterpret_cast<NETWORKHANDLEDATA*>(loading ? GetHandleInfoLoading(&NetWorkManage, handle)
                                                   : GetHandleInfo(&NetWorkManage, handle));
  // A TCP handle, or an IPv6 handle when ipv4Only is set, gives nullptr just as an unknown handle
  // does, so callers answer -1 for all three.
  if (h == nullptr || !h->udpFlag || (ipv4Only && h->ipv6Flag)) return nullptr;
  return h;
}

// Only the main thread pumps; a loading task just answers.
void PumpOnce(NetWorkLock& lock) {
  // The lock is left before pumping, so the pump runs without the network lock held; the caller
  // must not use h after this.
  lock.Leave();
  if (GetCurrentThreadId() == WindowState.mainThreadId) ProcessMessageCore();
}

int SetupUDPSocket(NETWORKHANDLEDATA* h, int port, int ipv6) {
  // h->port is kept in network byte order, so 5000 is stored as htons(5000); -1 stays -1 and marks
  // a socket with no bound port and no default destination.
  h->port = port == -1 ? -1 : Ws.htonsFunc(static_cast<unsigned short>(port));
  h->udpFlag = 1;
  h->ipv6Flag = ipv6;
  h->readableFlag = 0;
  // writableFlag starts at 1 and readableFlag at 0; the FD_READ and FD_WRITE events set them
  // later.
  h->writableFlag = 1;
  h->socket = Ws.socketFunc(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (h->socket == INVALID_SOCKET) {
    // The handle keeps 0 rather than INVALID_SOCKET when creation fails.
    h->socket = 0;
    return NetWorkErrorLog(SJIS("ws2_32.dllが動作していません、ソケットの作成に失敗しました_1"));
  }
  // With port -1 there is no bind; Winsock gives the socket a local port at its first sendto.
  if (port != -1) {
    // sockaddr_in6 is large enough to hold either family. Zeroing it leaves the address as the
    // wildcard (any local address) for both.
    sockaddr_in6 address;
    MemFill(&address, 0, sizeof(address));
    int length;
    if (ipv6) {
      address.sin6_family = AF_INET6;
      address.sin6_port = static_cast<u_short>(h->port);
      length = sizeof(sockaddr_in6);
    } else {
      sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_port = static_cast<u_short>(h->port);
      length = sizeof(sockaddr_in);
    }
    // A bind that fails with WSAEWOULDBLOCK is let through; any other bind error ends the set-up.
    if (Ws.bindFunc(h->socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
        NetWorkLastError() != WSAEWOULDBLOCK) {
      return NetWorkErrorLog(SJIS("bind出来ません"));
    }
  }
  // WSAAsyncSelect also makes the socket non-blocking, which is why sendto and recvfrom can fail
  // with WSAEWOULDBLOCK instead of waiting.
  if (Ws.WSAAsyncSelectFunc(h->socket, NS.socketWindow, kWinSockMessage, FD_READ | FD_WRITE) != 0) {
    return NetWorkErrorLog(SJIS("WSAAsyncSelectでエラーが発生しました"));
  }
  return 0;
}

// 0 or more sent, -1, -2, or -3 (would block).
int SendUDPCore(NETWORKHANDLEDATA* h, const unsigned char* ipv4, const unsigned char* ipv6, int port,
                const void* data, int size) {
  int networkPort;
  // Port -1 sends to the handle's bound port, and a handle made with port -1 has none, so the send
  // answers -1.
  if (port == -1) {
    if (h->port == -1) return -1;
    networkPort = h->port;
  } else {
    // An explicit port is converted to network order here; h->port already is in that order.
    networkPort = Ws.htonsFunc(static_cast<unsigned short>(port));
  }
  sockaddr_in6 address;
  MemFill(&address, 0, sizeof(address));
  int length;
  // The address family follows the handle. The ipv6 bytes are read only for IPv6 handles, so the
  // IPv4 path may pass nullptr.
  if (h->ipv6Flag) {
    address.sin6_family = AF_INET6;
    address.sin6_port = static_cast<u_short>(networkPort);
    MemCopy(&address.sin6_addr, ipv6, kIPv6AddressBytes);
    length = sizeof(sockaddr_in6);
  } else {
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = static_cast<u_short>(networkPort);
    MemCopy(&v4->sin_addr, ipv4, 4);
    length = sizeof(sockaddr_in);
  }
  int sent = Ws.sendtoFunc(h->socket, static_cast<const char*>(data), size, 0,
                           reinterpret_cast<const sockaddr*>(&address), length);
  if (sent >= 0) {
    // Any non-negative count is a success, 0 included for an empty datagram. The writable flag is
    // cleared until the next FD_WRITE sets it.
    h->writableFlag = 0;
    return sent;
  }
  // WSAEWOULDBLOCK becomes kNetWorkWouldBlock and WSAEMSGSIZE (a datagram too large to send)
  // becomes kNetWorkTooLong; every other error is kNetWorkError.
  switch (NetWorkLastError()) {
    case WSAEWOULDBLOCK:
      return kNetWorkWouldBlock;
    case WSAEMSGSIZE:
      return kNetWorkTooLong;
    default:
      return kNetWorkError;
  }
}

int RecvUDPCore(NETWORKHANDLEDATA* h, unsigned char* address, int* port, void* buffer, int length, int peek) {
  sockaddr_in6 from;
  MemFill(&from, 0, sizeof(from));
  // The length offered for the sender's address matches the handle's family.
  int fromLength = h->ipv6Flag ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
  int received = Ws.recvfromFunc(h->socket, static_cast<char*>(buffer), length, peek ? MSG_PEEK : 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
  // The flag is cleared on every attempt, whatever its result, so CheckNetWorkRecvUDP has to peek
  // again afterwards.
  h->readableFlag = 0;
  if (received < 0) {
    switch (NetWorkLastError()) {
      case WSAEWOULDBLOCK:
        return kNetWorkWouldBlock;
      // For UDP, Winsock reports WSAEMSGSIZE when the datagram is larger than the buffer; the
      // buffer is filled with its first part.
      case WSAEMSGSIZE:
        return kNetWorkTooLong;
      default:
        return kNetWorkError;
    }
  }
  // The sender's address and port are written only on success and only through non-null pointers;
  // the port is converted to host order.
  if (h->ipv6Flag) {
    if (address != nullptr) MemCopy(address, &from.sin6_addr, kIPv6AddressBytes);
    if (port != nullptr) *port = Ws.ntohsFunc(from.sin6_port);
  } else {
    const sockaddr_in* v4 = reinterpret_cast<const sockaddr_in*>(&from);
    if (address != nullptr) MemCopy(address, &v4->sin_addr, 4);
    if (port != nullptr) *port = Ws.ntohsFunc(v4->sin_port);
  }
  return received;
}

// This uses the loading lookup so that the result can be stored while the task still holds the
// handle's load count.
void StoreResult(int handle, int result) {
  HANDLEINFO* info = GetHandleInfoLoading(&NetWorkManage, handle);
  if (info != nullptr) info->asyncLoadResult = result;
}

// The fields are read in the order MakeUDPSocketBase wrote them: handle, ipv6, port.
void SetupUDPSocketTask(ASYNCLOADDATA* task) {
  int offset = 0;
  int handle = ReadTaskInt(task, &offset);
  int ipv6 = ReadTaskInt(task, &offset);
  int port = ReadTaskInt(task, &offset);
  int result = -1;
  {
    NetWorkLock lock;
    NETWORKHANDLEDATA* h = reinterpret_cast<NETWORKHANDLEDATA*>(GetHandleInfoLoading(&NetWorkManage, handle));
    if (h != nullptr) result = SetupUDPSocket(h, port, ipv6);
    // The result is stored before the load count drops, so GetNetWorkAsyncResult, which answers 1
    // until the count reaches 0, never reads a result from before the task.
    StoreResult(handle, result);
    DecHandleLoadCount(&NetWorkManage, handle);
  }
  // A failed set-up deletes the handle only after the lock scope has closed, as DeleteUDPSocket's
  // comment requires; later queries of the handle then answer -1.
  if (result != 0) DeleteHandle(&NetWorkManage, handle);
}

void SendUDPTask(ASYNCLOADDATA* task) {
  int offset = 0;
  int handle = ReadTaskInt(task, &offset);
  // The reads mirror the writes in NetWorkSendUDP: handle, the 4-byte IPv4 address, the 16-byte
  // IPv6 address, port, the data block, then size.
  const unsigned char* ipv4 = static_cast<const unsigned char*>(ReadTaskBlock(task, &offset));
  const unsigned char* ipv6 = static_cast<const unsigned char*>(ReadTaskBlock(task, &offset));
  int port = ReadTaskInt(task, &offset);
  const void* data = ReadTaskBlock(task, &offset);
  int size = ReadTaskInt(task, &offset);
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = UDPHandle(handle, false, true);
  StoreResult(handle, h != nullptr ? SendUDPCore(h, ipv4, ipv6, port, data, size) : -1);
  DecHandleLoadCount(&NetWorkManage, handle);
}

void RecvUDPTask(ASYNCLOADDATA* task) {
  int offset = 0;
  int handle = ReadTaskInt(task, &offset);
  // The task writes through the caller's own pointers, so the address, port and buffer must stay
  // valid until the task has run.
  unsigned char* address = static_cast<unsigned char*>(ReadTaskPointer(task, &offset));
  int* port = static_cast<int*>(ReadTaskPointer(task, &offset));
  void* buffer = ReadTaskPointer(task, &offset);
  int length = ReadTaskInt(task, &offset);
  int peek = ReadTaskInt(task, &offset);
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = UDPHandle(handle, false, true);
  StoreResult(handle, h != nullptr ? RecvUDPCore(h, address, port, buffer, length, peek) : -1);
  DecHandleLoadCount(&NetWorkManage, handle);
}

}  // namespace

int MakeUDPSocketBase(int ipv6, int port, int asyncFlag) {
  if (!PortValid(port)) return -1;
  if (!NS.initialized) {
    // When the window is closing, the network is not started on demand.
    if (GetWindowCloseFlag()) return -1;
    if (InitializeNetWork(nullptr) != 0 || !NS.initialized) return -1;
  }
  if (!UDPCallsAvailable()) return -1;
  WaitWindowActive();
  NetWorkLock lock;
  int handle = NewHandle(&NetWorkManage, -1);
  if (handle < 0) return -1;
  // ipv6 is reduced to 0 or 1 before it is stored or packed into a task.
  ipv6 = ipv6 ? 1 : 0;
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  h->udpFlag = 1;
  h->ipv6Flag = ipv6;
  // The port stays -1 until SetupUDPSocket runs, which is later when the set-up is queued.
  h->port = -1;
  // In async mode the handle is returned at once; the socket's set-up result (0 on success) comes
  // later through GetNetWorkAsyncResult.
  if (asyncFlag) {
    bool queued =
        QueuePackedHandleTask(&NetWorkManage, handle, SetupUDPSocketTask, [&](ASYNCLOADDATA* task, int* offset) {
          return WriteTaskInt(task, offset, handle) == 0 && WriteTaskInt(task, offset, ipv6) == 0 &&
                 WriteTaskInt(task, offset, port) == 0;
        });
    if (!queued) {
      DeleteHandle(&NetWorkManage, handle);
      return -1;
    }
    return handle;
  }
  if (SetupUDPSocket(h, port, ipv6) != 0) {
    DeleteHandle(&NetWorkManage, handle);
    return -1;
  }
  return handle;
}

int MakeUDPSocket(int port) { return MakeUDPSocketBase(0, port, GetAsyncLoadDefault()); }

// DeleteHandle takes the network lock itself; holding it here would stop a
// running task of the handle, which DeleteHandle waits for, from finishing.
int DeleteUDPSocket(int handle) {
  if (!NS.initialized) return -1;
  return DeleteHandle(&NetWorkManage, handle);
}

int NetWorkSendUDP(int handle, IPV4ADDRESS address, int port, const void* data, int size) {
  if (!NS.initialized) return -1;
  // The arguments are checked before anything is queued. Size 0 with null data is allowed and
  // sends an empty datagram.
  if (UDPHandle(handle, true) == nullptr || !PortValid(port) || size < 0 || (data == nullptr && size > 0)) {
    return -1;
  }
  // In async mode, 0 means only that the send was queued; the byte count or error code arrives
  // through GetNetWorkAsyncResult.
  if (GetAsyncLoadDefault()) {
    unsigned char noIPv6[kIPv6AddressBytes];
    MemFill(noIPv6, 0, sizeof(noIPv6));
    bool queued = QueuePackedHandleTask(&NetWorkManage, handle, SendUDPTask, [&](ASYNCLOADDATA* task, int* offset) {
      return WriteTaskInt(task, offset, handle) == 0 && WriteTaskBlock(task, offset, address.octet, 4) == 0 &&
             WriteTaskBlock(task, offset, noIPv6, kIPv6AddressBytes) == 0 && WriteTaskInt(task, offset, port) == 0 &&
             WriteTaskBlock(task, offset, data, size) == 0 && WriteTaskInt(task, offset, size) == 0;
    });
    return queued ? 0 : -1;
  }
  WaitWindowActive();
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = UDPHandle(handle, true);
  if (h == nullptr) return -1;
  int result = SendUDPCore(h, address.octet, nullptr, port, data, size);
  // When the send would block, one pump pass runs and -3 is returned, so the caller can try again
  // on a later frame.
  if (result == kNetWorkWouldBlock) PumpOnce(lock);
  return result;
}

int NetWorkRecvUDP(int handle, IPV4ADDRESS* address, int* port, void* buffer, int length, int peek) {
  if (!NS.initialized) return -1;
  if (UDPHandle(handle, true) == nullptr || length < 0 || (buffer == nullptr && length > 0)) return -1;
  unsigned char* octets = address != nullptr ? address->octet : nullptr;
  // As with sends, a queued receive answers 0; the received length becomes the handle's async
  // result.
  if (GetAsyncLoadDefault()) {
    bool queued = QueuePackedHandleTask(&NetWorkManage, handle, RecvUDPTask, [&](ASYNCLOADDATA* task, int* offset) {
      return WriteTaskInt(task, offset, handle) == 0 && WriteTaskPointer(task, offset, octets) == 0 &&
             WriteTaskPointer(task, offset, port) == 0 && WriteTaskPointer(task, offset, buffer) == 0 &&
             WriteTaskInt(task, offset, length) == 0 && WriteTaskInt(task, offset, peek) == 0;
    });
    return queued ? 0 : -1;
  }
  WaitWindowActive();
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = UDPHandle(handle, true);
  if (h == nullptr) return -1;
  int result = RecvUDPCore(h, octets, port, buffer, length, peek);
  if (result == kNetWorkWouldBlock) PumpOnce(lock);
  return result;
}

int CheckNetWorkRecvUDP(int handle) {
  if (!NS.initialized) return -1;
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = UDPHandle(handle, false);
  if (h == nullptr) return -1;
  // A pending FD_READ is reported once and then cleared.
  if (h->readableFlag) {
    h->readableFlag = 0;
    return 1;
  }
  // A small peek leaves the datagram queued. WSAEMSGSIZE means a datagram larger than the scratch
  // buffer is waiting, which still counts as readable.
  char scratch[kUDPPeekBytes];
  sockaddr_in6 from;
  int fromLength = sizeof(from);
  int received = Ws.recvfromFunc(h->socket, scratch, kUDPPeekBytes, MSG_PEEK, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength);
  if (received >= 0 || NetWorkLastError() == WSAEMSGSIZE) return 1;
  PumpOnce(lock);
  // Nothing is waiting, or the peek failed: one pump pass, then 0.
  return 0;
}

int GetNetWorkAsyncResult(int handle, int* result) {
  if (!NS.initialized) return -1;
  HANDLEINFO* info = GetHandleInfoLoading(&NetWorkManage, handle);
  if (info == nullptr) return -1;
  // The answer is 1 while the handle's task is still pending; *result is written only once the
  // load count reaches 0.
  if (GetHandleLoadCount(info) != 0) return 1;
  if (result != nullptr) *result = info->asyncLoadResult;
  return 0;
}

int SetNetWorkDatagramFaults(unsigned seed, int lossPercent, int duplicatePercent, int reorderPercent) {
  // Each percentage must lie in 0..100; 101 in any position returns -1 before any setting changes.
  for (int percent : {lossPercent, duplicatePercent, reorderPercent}) {
    if (percent < 0 || percent > 100) return -1;
  }
  PlatformDatagramFaults faults;
  faults.seed = seed;
  faults.lossPercent = lossPercent;
  faults.duplicatePercent = duplicatePercent;
  faults.reorderPercent = reorderPercent;
  PlatformSetDatagramFaults(faults);
  return 0;
}
