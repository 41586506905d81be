// The socket service's shared state: the table from SOCKET values to BSD
// descriptors, the start-up count, and each socket's asynchronous selection.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/winsock/winsock.h"

struct SocketEntry {
  SocketEntry(SOCKET id, int fd, int family, int type) : id(id), fd(fd), family(family), type(type) {}
  // The descriptor is closed when the last user lets go, so a call still
  // running in another thread never sees it reused.
  ~SocketEntry();
  SocketEntry(const SocketEntry&) = delete;
  SocketEntry& operator=(const SocketEntry&) = delete;

  const SOCKET id;
  const int fd;
  const int family;
  const int type;
  bool Stream() const { return type == SOCK_STREAM; }
  // Calls that may be blocked in the system right now.
  std::atomic<int> activeCalls{0};

  // Everything below is guarded by the service lock.
  bool bound = false;
  bool listening = false;
  bool connecting = false;  // non-blocking connect under way
  bool connected = false;
  bool sendShut = false;    // shutdown(SD_SEND) or SD_BOTH was called
  bool receiveShut = false; // shutdown(SD_RECEIVE) or SD_BOTH was called
  bool nonBlocking = false;
  bool endOfStream = false; // the peer closed; no more data will come
  // Selection made by WSAAsyncSelect.
  HWND window = nullptr;
  UINT message = 0;
  LONG events = 0;
  LONG enabled = 0;         // events that may be posted now
  bool writeArmed = false;  // FD_WRITE is due when the socket can take data
  bool closePosted = false;
  bool hungUp = false;      // reset or closed both ways
};

struct SocketService {
  std::mutex lock;
  int startups = 0;
  std::unordered_map<SOCKET, std::shared_ptr<SocketEntry>> sockets;
  SOCKET nextId = 0x104;

  // The poll thread that turns readiness into notifications. It runs while
  // any selection may exist and stops at the last WSACleanup.
  std::thread poller;
  int waker = -1;
  bool stopPoller = false;

  ~SocketService();
};

SocketService& Sockets();

// Sets the calling thread's error and returns SOCKET_ERROR.
int SocketFail(int error);
// True when an injected fault for `call` is due; it is consumed and its error
// becomes the thread's error.
bool SocketFaultDue(const char* call);

// Asynchronous selection, all under the service lock.
// Starts or wakes the poll thread so that it sees the changed state.
void WakeSocketPoller(SocketService& service);
void StopSocketPoller(SocketService& service, std::unique_lock<std::mutex>& held);
// A recv/recvfrom ran: FD_READ may be posted again.
void ReenableRead(SocketService& service, SocketEntry& entry);
// accept ran on a listening socket: FD_ACCEPT may be posted again.
void ReenableAccept(SocketService& service, SocketEntry& entry);
// A send found the socket full: FD_WRITE follows once it drains.
void ArmWrite(SocketService& service, SocketEntry& entry);
// A connection was made (blocking connect or accept).
void NoteConnected(SocketService& service, SocketEntry& entry);
