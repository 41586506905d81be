// TCP transfers, run from the socket events: FD_ACCEPT makes a connection
// handle, FD_READ moves whole messages from the socket into the receive ring,
// FD_WRITE moves the send ring's bytes to the socket.
//
// On the wire each message is a 4-byte length (little-endian) and that many
// bytes. The receiver reserves room for a message before it takes any of its
// bytes, so the length is checked first: outside 0..16 MiB it is an error on
// the connection, never an allocation. Bytes go straight between the socket
// and the ring's storage, in two pieces where the ring wraps.
#include <cstdint>

#include "platform/winsock/winsock.h"
#include "runtime/core/log.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/network/network_system.h"

namespace {

NETWORKSYSTEM& NS = NetWorkSystem;
const DLLFUNCTIONS& Ws = DllFunctionTable;

char* Storage(RINGBUF* ring) { return static_cast<char*>(ring->data); }

int32_t ReadLength(const unsigned char* bytes) {
  uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

void WriteLength(int32_t length, unsigned char* bytes) {
  uint32_t value = static_cast<uint32_t>(length);
  for (int i = 0; i < kTCPHeaderBytes; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A TCP connection handle, not the listening one.
NETWORKHANDLEDATA* ConnectionHandle(int handle) {
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  if (h == nullptr || h->udpFlag || handle == NS.listenHandle) return nullptr;
  return h;
}

int Recv(NETWORKHANDLEDATA* h, char* buffer, int length, int flags) {
  return Ws.recvFunc(h->socket, buffer, length, flags);
}

int Send(NETWORKHANDLEDATA* h, const char* data, int length) { return Ws.sendFunc(h->socket, data, length, 0); }

// Starts the next incoming message: its whole header must be there. False
// when the loop must stop; *failed when the connection is broken.
bool BeginMessage(NETWORKHANDLEDATA* h, bool* failed) {
  if (h->recvRing.count >= kTCPRecvHoldBytes) {
    // The application has not read what came; the peer waits in the network.
    h->recvHeldFlag = 1;
    return false;
  }
  unsigned char header[kTCPHeaderBytes];
  if (Recv(h, reinterpret_cast<char*>(header), kTCPHeaderBytes, MSG_PEEK) < kTCPHeaderBytes) return false;
  int32_t length = ReadLength(header);
  if (length < 0 || length > kMaxTCPMessageBytes) {
    ErrorLogFmtAdd(SJIS("受信データのサイズが不正です(データサイズ %d byte) in RecvSocket"), length);
    *failed = true;
    return false;
  }
  if (RingBufferReserve(&h->recvRing, length) != 0) {
    ErrorLogFmtAdd(SJIS("受信データを保存するリングバッファのリサイズに失敗しました(データサイズ %d byte)"), length);
    *failed = true;
    return false;
  }
  if (Recv(h, reinterpret_cast<char*>(header), kTCPHeaderBytes, 0) != kTCPHeaderBytes) return false;
  h->recvToCome = length;
  h->recvMessageLength = length;
  return true;
}

// Receives what is still to come of the current message into the ring; the
// byte count taken.
int ReceiveBody(NETWORKHANDLEDATA* h) {
  RINGBUF* ring = &h->recvRing;
  RingBufferRewind(ring);
  int toCome = h->recvToCome;
  if (toCome == 0) return 0;
  int received = 0;
  if (ring->end + toCome > ring->capacity) {
    int first = ring->capacity - ring->end;
    int got = Recv(h, Storage(ring) + ring->end, first, 0);
    if (got <= 0) return 0;
    received = got;
    ring->end += got;
    if (got == first) {
      int rest = Recv(h, Storage(ring), toCome - first, 0);
      if (rest > 0) {
        received += rest;
        ring->end = rest;
      } else {
        ring->end = 0;
      }
    }
  } else {
    int got = Recv(h, Storage(ring) + ring->end, toCome, 0);
    if (got <= 0) return 0;
    received = got;
    ring->end += got;
  }
  ring->count += received;
  h->recvToCome -= received;
  if (h->recvToCome == 0) h->recvCompleteBytes += h->recvMessageLength;
  return received;
}

// Sends the rest of the current message from the ring; the byte count sent,
// or -1 when the socket took nothing.
int SendBody(NETWORKHANDLEDATA* h) {
  RINGBUF* ring = &h->sendRing;
  RingBufferRewind(ring);
  int toGo = h->sendToGo;
  int sent = 0;
  if (ring->start + toGo > ring->capacity) {
    int first = ring->capacity - ring->start;
    int done = Send(h, Storage(ring) + ring->start, first);
    if (done < 0) return -1;
    sent = done;
    if (done == first) {
      int rest = Send(h, Storage(ring), toGo - first);
      if (rest > 0) sent += rest;
    }
  } else {
    int done = Send(h, Storage(ring) + ring->start, toGo);
    if (done < 0) return -1;
    sent = done;
  }
  ring->count -= sent;
  ring->start = (ring->start + sent) % ring->capacity;
  h->sendToGo -= sent;
  return sent;
}

// Sends the header of the current message, or starts a new message with
// everything the ring holds (at most the longest message a peer accepts).
// 1 once the header is out, 0 when part of it still is to go, -1 when the
// socket took nothing.
int SendHeader(NETWORKHANDLEDATA* h) {
  unsigned char header[kTCPHeaderBytes];
  if (h->sendHeaderToGo > 0) {
    WriteLength(h->sendToGo, header);
    int from = kTCPHeaderBytes - h->sendHeaderToGo;
    int done = Send(h, reinterpret_cast<char*>(header) + from, h->sendHeaderToGo);
    if (done < 0) return -1;
    h->sendHeaderToGo -= done;
    return h->sendHeaderToGo == 0 ? 1 : 0;
  }
  if (h->sendToGo != 0) return 1;
  int length = h->sendRing.count < kMaxTCPMessageBytes ? h->sendRing.count : kMaxTCPMessageBytes;
  WriteLength(length, header);
  int done = Send(h, reinterpret_cast<char*>(header), kTCPHeaderBytes);
  // A failed header drops the message in progress; its bytes stay in the ring.
  if (done < 0) return -1;
  h->sendToGo = length;
  if (done < kTCPHeaderBytes) {
    h->sendHeaderToGo = kTCPHeaderBytes - done;
    return 0;
  }
  return 1;
}

bool TransfersAvailable() { return Ws.recvFunc != nullptr && Ws.sendFunc != nullptr; }

}  // namespace

int RingBufferRewind(RINGBUF* ring) {
  if (ring->start == ring->capacity) ring->start = 0;
  if (ring->end == ring->capacity) ring->end = 0;
  return 0;
}

int AcceptNetWork() {
  if (!NS.initialized) return -1;
  NetWorkLock lock;
  ProcessNetWorkMessage(0);
  NETWORKHANDLEDATA* listener = GetNetWorkHandle(NS.listenHandle);
  if (listener == nullptr || Ws.acceptFunc == nullptr) return -1;
  int ipv6 = listener->ipv6Flag;
  UINT_PTR listenSocket = listener->socket;

  int handle = NewHandle(&NetWorkManage, -1);
  if (handle < 0) {
    ErrorLogAdd(SJIS("accept 用のハンドル作成に失敗しました \n"));
    return -1;
  }
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  h->udpFlag = 0;
  h->ipv6Flag = ipv6;
  h->errorFlag = 0;
  h->connectedFlag = 1;
  h->connectPendingFlag = 0;
  h->peerConnectedFlag = 1;
  h->closedWord = 0;
  h->spareStateWord = 0;
  h->acceptNewFlag = 1;
  h->useRecvRingFlag = NS.noRecvRingFlag ? 0 : 1;
  h->useSendRingFlag = NS.noSendRingFlag ? 0 : 1;
  RingBufferInit(&h->recvRing);
  RingBufferInit(&h->sendRing);

  sockaddr_in6 address;
  MemFill(&address, 0, sizeof(address));
  int addressLength = ipv6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
  UINT_PTR s = Ws.acceptFunc(listenSocket, reinterpret_cast<sockaddr*>(&address), &addressLength);
  if (s == INVALID_SOCKET) {
    NetWorkErrorLog(SJIS("acceptに失敗しました"));
    DeleteHandle(&NetWorkManage, handle);
    return -1;
  }
  h->socket = s;
  if (ipv6) {
    MemCopy(h->peerIPv6, &address.sin6_addr, sizeof(h->peerIPv6));
    h->port = address.sin6_port;
  } else {
    const sockaddr_in* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    MemCopy(h->peerIPv4, &v4->sin_addr, sizeof(h->peerIPv4));
    h->port = v4->sin_port;
  }
  if (Ws.WSAAsyncSelectFunc == nullptr ||
      Ws.WSAAsyncSelectFunc(s, NS.socketWindow, kWinSockMessage, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    NetWorkErrorLog(SJIS("WSAAsyncSelectのエラー in AcceptNetWork"));
    DeleteHandle(&NetWorkManage, handle);
    return -1;
  }
  return 1;
}

int RecvSocket(int handle) {
  if (!NS.initialized || !TransfersAvailable()) return -1;
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = ConnectionHandle(handle);
  if (h == nullptr || NS.recvBusyFlag) return -1;
  NS.recvBusyFlag = 1;
  ProcessNetWorkMessage(0);
  int result = 0;
  if (!h->connectedFlag) {
    ErrorLogAdd(SJIS("有効なネットワークハンドルではありません in RecvSocket\n"));
    result = -1;
  } else if (h->errorFlag) {
    ErrorLogAdd(SJIS("このネットワークハンドルにはエラーが発生しています in RecvSocket\n"));
    result = -1;
  } else if (h->useRecvRingFlag) {
    for (int messages = 0; messages < kMaxTCPRoundsPerCall; ++messages) {
      if (h->recvToCome == 0) {
        bool failed = false;
        if (!BeginMessage(h, &failed)) {
          if (failed) {
            h->errorFlag = 1;
            result = -1;
          }
          break;
        }
      }
      int received = ReceiveBody(h);
      ProcessNetWorkMessage(0);
      // A message of length 0 also ends the round; the next one follows with
      // the next FD_READ.
      if (received == 0 || h->recvToCome != 0) break;
    }
  }
  NS.recvBusyFlag = 0;
  return result;
}

int SendSocket(int handle) {
  if (!NS.initialized || !TransfersAvailable()) return -1;
  NetWorkLock lock;
  NETWORKHANDLEDATA* h = ConnectionHandle(handle);
  if (h == nullptr || NS.sendBusyFlag) return -1;
  NS.sendBusyFlag = 1;
  ProcessNetWorkMessage(0);
  int result = 0;
  if (!h->connectedFlag) {
    ErrorLogAdd(SJIS("有効なネットワークハンドルではありません in SendSocket\n"));
    result = -1;
  } else if (h->errorFlag) {
    ErrorLogAdd(SJIS("このネットワークハンドルにはエラーが発生しています in SendSocket\n"));
    result = -1;
  } else if (h->useSendRingFlag) {
    // The socket service tells that the socket can take more (FD_WRITE)
    // only after a send that it refused; a send that took part of the bytes
    // is therefore followed by another until one is refused or all is out.
    for (int rounds = 0; h->sendRing.count > 0; ++rounds) {
      if (rounds == kMaxTCPRoundsPerCall) {
        h->deferredEvents |= FD_WRITE;  // more next time, without an event
        break;
      }
      int header = SendHeader(h);
      if (header < 0) break;
      if (header == 0) continue;
      int sent = SendBody(h);
      ProcessNetWorkMessage(0);
      if (sent <= 0) break;
    }
  }
  NS.sendBusyFlag = 0;
  return result;
}
