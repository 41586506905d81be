// The socket calls: each finds its SOCKET in the table, checks what the
// platform checks before touching the system (start-up, handle, buffers,
// state), lets the BSD side do the work outside the lock, and records what
// the asynchronous selection needs to know.
#include <chrono>
#include <thread>

#include "platform/winsock/bsd_socket.h"
#include "platform/winsock/datagram_faults.h"
#include "platform/winsock/socket_table.h"

namespace {

// How long closesocket waits for the poll thread to let go of the socket.
constexpr auto kCloseWaitLimit = std::chrono::seconds(1);

// Counts a call that may block, so closesocket knows to wake it.
class ActiveCall {
 public:
  explicit ActiveCall(SocketEntry& entry) : entry_(entry) { entry_.activeCalls.fetch_add(1); }
  ~ActiveCall() { entry_.activeCalls.fetch_sub(1); }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

 private:
  SocketEntry& entry_;
};

// The entry of `s`, or null with the thread's error set. `call` names the
// call for the fault hook.
std::shared_ptr<SocketEntry> FindSocket(const char* call, SOCKET s) {
  if (SocketFaultDue(call)) return nullptr;
  SocketService& service = Sockets();
  std::lock_guard<std::mutex> guard(service.lock);
  if (service.startups == 0) {
    SocketFail(WSANOTINITIALISED);
    return nullptr;
  }
  auto it = service.sockets.find(s);
  if (it == service.sockets.end()) {
    SocketFail(WSAENOTSOCK);
    return nullptr;
  }
  return it->second;
}

// A non-blocking connect that nobody watches is settled when the socket is
// next used. Under the lock.
void SettleConnect(SocketEntry& entry) {
  if (!entry.connecting || (entry.window != nullptr && entry.events != 0)) return;
  bsd::PollItem item = {entry.fd, bsd::kWritable, 0};
  bsd::Poll(&item, 1, 0);
  if (item.ready == 0) return;
  entry.connecting = false;
  if (bsd::TakePendingError(entry.fd) == 0) entry.connected = true;
}

// A blocking call that closesocket cut short reports it as interrupted
// rather than as whatever the shut-down socket answered.
bool ClosedMeanwhile(SocketService& service, const SocketEntry& entry) {
  auto it = service.sockets.find(entry.id);
  return it == service.sockets.end() || it->second.get() != &entry;
}

// The target length that marks a plain send.
constexpr int kNoTarget = -1;

bool BufferBad(const void* buffer, int length) { return length < 0 || (buffer == nullptr && length > 0); }

// A datagram socket that has no port yet cannot receive; the platform says
// so instead of waiting for ever.
bool DatagramUnbound(SocketService& service, SocketEntry& entry) {
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (entry.bound) return false;
  }
  if (!bsd::IsBound(entry.fd)) return true;
  std::lock_guard<std::mutex> guard(service.lock);
  entry.bound = true;
  return false;
}

int ReceiveCommon(const char* call, SOCKET s, char* buffer, int length, int flags, sockaddr* from,
                  int* fromLength) {
  auto entry = FindSocket(call, s);
  if (!entry) return SOCKET_ERROR;
  if (BufferBad(buffer, length)) return SocketFail(WSAEFAULT);
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    SettleConnect(*entry);
    if (entry->Stream() && !entry->connected) return SocketFail(entry->listening ? WSAEINVAL : WSAENOTCONN);
    if (entry->receiveShut) return SocketFail(WSAESHUTDOWN);
  }
  if (!entry->Stream() && DatagramUnbound(service, *entry)) return SocketFail(WSAEINVAL);
  int error = 0;
  long got;
  {
    ActiveCall active(*entry);
    // A stream has no sender address to report: the platform leaves it alone.
    bool datagram = !entry->Stream();
    got = bsd::Receive(entry->fd, entry->family, datagram, buffer, static_cast<size_t>(length), flags,
                       datagram ? from : nullptr, datagram ? fromLength : nullptr, &error);
  }
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (ClosedMeanwhile(service, *entry)) return SocketFail(WSAEINTR);
    ReenableRead(service, *entry);
  }
  if (got < 0) return SocketFail(error);
  return static_cast<int>(got);
}

int SendCommon(const char* call, SOCKET s, const char* data, int length, int flags, const sockaddr* to,
               int toLength) {
  auto entry = FindSocket(call, s);
  if (!entry) return SOCKET_ERROR;
  if (BufferBad(data, length)) return SocketFail(WSAEFAULT);
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    SettleConnect(*entry);
    if (entry->sendShut) return SocketFail(WSAESHUTDOWN);
    if (entry->Stream() && !entry->connected) return SocketFail(WSAENOTCONN);
  }
  // A connection has its own peer; a target given with it is ignored.
  if (entry->Stream()) to = nullptr;
  int error = 0;
  long sent;
  {
    ActiveCall active(*entry);
    sent = entry->Stream() ? bsd::Send(entry->fd, data, static_cast<size_t>(length), flags, to, toLength, &error)
                           : SendDatagramThroughFaults(*entry, data, static_cast<size_t>(length), flags, to,
                                                       toLength, &error);
  }
  std::lock_guard<std::mutex> guard(service.lock);
  if (ClosedMeanwhile(service, *entry)) return SocketFail(WSAEINTR);
  if (sent < 0) {
    if (error == WSAEWOULDBLOCK) ArmWrite(service, *entry);
    // send on a datagram socket without a default peer is "not connected";
    // only sendto speaks of a missing destination.
    if (error == WSAEDESTADDRREQ && to == nullptr && toLength == kNoTarget) error = WSAENOTCONN;
    return SocketFail(error);
  }
  entry->bound = true;  // a first send gives a datagram socket its port
  return static_cast<int>(sent);
}

}  // namespace

SOCKET socket(int family, int type, int protocol) {
  if (SocketFaultDue("socket")) return INVALID_SOCKET;
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (service.startups == 0) {
      SocketFail(WSANOTINITIALISED);
      return INVALID_SOCKET;
    }
  }
  int error = 0;
  int fd = bsd::OpenSocket(family, type, protocol, &error);
  if (fd < 0) {
    SocketFail(error);
    return INVALID_SOCKET;
  }
  if (type == SOCK_STREAM) bsd::AllowAddressReuse(fd, &error);
  std::lock_guard<std::mutex> guard(service.lock);
  SOCKET id = service.nextId;
  // Values step by 4 as the platform's do, and are not reused soon, so a late
  // notification for a closed socket never names a new one.
  service.nextId += 4;
  service.sockets.emplace(id, std::make_shared<SocketEntry>(id, fd, family, type));
  return id;
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
  auto entry = FindSocket("bind", s);
  if (!entry) return SOCKET_ERROR;
  if (name == nullptr) return SocketFail(WSAEFAULT);
  int error = 0;
  if (bsd::Bind(entry->fd, name, nameLength, &error) < 0) return SocketFail(error);
  SocketService& service = Sockets();
  std::lock_guard<std::mutex> guard(service.lock);
  entry->bound = true;
  return 0;
}

int listen(SOCKET s, int backlog) {
  auto entry = FindSocket("listen", s);
  if (!entry) return SOCKET_ERROR;
  if (!entry->Stream()) return SocketFail(WSAEOPNOTSUPP);
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (entry->connected || entry->connecting) return SocketFail(WSAEISCONN);
    // The system would pick a port for an unbound socket; the platform
    // refuses instead.
    if (!entry->bound) return SocketFail(WSAEINVAL);
  }
  int error = 0;
  if (bsd::Listen(entry->fd, backlog, &error) < 0) return SocketFail(error);
  std::lock_guard<std::mutex> guard(service.lock);
  entry->listening = true;
  WakeSocketPoller(service);
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
  auto entry = FindSocket("accept", s);
  if (!entry) return INVALID_SOCKET;
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (!entry->listening) {
      SocketFail(WSAEINVAL);
      return INVALID_SOCKET;
    }
  }
  int error = 0;
  int fd;
  {
    ActiveCall active(*entry);
    fd = bsd::Accept(entry->fd, entry->family, address, addressLength, &error);
  }
  std::lock_guard<std::mutex> guard(service.lock);
  if (ClosedMeanwhile(service, *entry)) {
    if (fd >= 0) bsd::CloseSocket(fd);
    SocketFail(WSAEINTR);
    return INVALID_SOCKET;
  }
  ReenableAccept(service, *entry);
  if (fd < 0) {
    SocketFail(error);
    return INVALID_SOCKET;
  }
  SOCKET id = service.nextId;
  service.nextId += 4;
  auto accepted = std::make_shared<SocketEntry>(id, fd, entry->family, entry->type);
  accepted->bound = true;
  // The new connection takes over the listener's selection, as on the
  // platform, and with it the non-blocking mode.
  if (entry->nonBlocking) {
    bsd::SetNonBlocking(fd, &error);
    accepted->nonBlocking = true;
  }
  accepted->window = entry->window;
  accepted->message = entry->message;
  accepted->events = entry->events;
  accepted->enabled = entry->events;
  service.sockets.emplace(id, accepted);
  NoteConnected(service, *accepted);
  return id;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
  auto entry = FindSocket("connect", s);
  if (!entry) return SOCKET_ERROR;
  if (name == nullptr) return SocketFail(WSAEFAULT);
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (entry->listening) return SocketFail(WSAEINVAL);
    SettleConnect(*entry);
    if (entry->Stream() && entry->connected) return SocketFail(WSAEISCONN);
    if (entry->connecting) return SocketFail(WSAEALREADY);
  }
  int error = 0;
  int result;
  {
    ActiveCall active(*entry);
    result = bsd::Connect(entry->fd, name, nameLength, &error);
  }
  std::lock_guard<std::mutex> guard(service.lock);
  if (ClosedMeanwhile(service, *entry)) return SocketFail(WSAEINTR);
  if (result < 0) {
    if (error == WSAEWOULDBLOCK && entry->Stream()) {
      // Under way: FD_CONNECT tells how it ends.
      entry->connecting = true;
      entry->bound = true;
      WakeSocketPoller(service);
    }
    return SocketFail(error);
  }
  entry->bound = true;
  if (entry->Stream()) NoteConnected(service, *entry);
  return 0;
}

int send(SOCKET s, const char* data, int length, int flags) {
  return SendCommon("send", s, data, length, flags, nullptr, kNoTarget);
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength) {
  return SendCommon("sendto", s, data, length, flags, to, toLength);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  return ReceiveCommon("recv", s, buffer, length, flags, nullptr, nullptr);
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  return ReceiveCommon("recvfrom", s, buffer, length, flags, from, fromLength);
}

int shutdown(SOCKET s, int how) {
  auto entry = FindSocket("shutdown", s);
  if (!entry) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) return SocketFail(WSAEINVAL);
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    if (entry->Stream() && !entry->connected) return SocketFail(WSAENOTCONN);
  }
  int error = 0;
  // A datagram socket has no connection to shut; the platform only stops
  // the calls on it, which the flags below do.
  if (bsd::Shutdown(entry->fd, how, &error) < 0 && entry->Stream()) return SocketFail(error);
  std::lock_guard<std::mutex> guard(service.lock);
  if (how != SD_SEND) entry->receiveShut = true;
  if (how != SD_RECEIVE) entry->sendShut = true;
  return 0;
}

int closesocket(SOCKET s) {
  auto entry = FindSocket("closesocket", s);
  if (!entry) return SOCKET_ERROR;
  SocketService& service = Sockets();
  {
    std::lock_guard<std::mutex> guard(service.lock);
    service.sockets.erase(s);
    entry->events = 0;
    WakeSocketPoller(service);
  }
  DropHeldDatagram(s);
  // A call blocked on the socket in another thread returns now; the
  // descriptor itself closes when that call lets go of it.
  if (entry->activeCalls.load() > 0) {
    bsd::WakeBlockedCalls(entry->fd);
    return 0;
  }
  // Otherwise only the poll thread may still hold the socket, for the rest
  // of its current wait. It lets go as soon as it wakes; waiting for that
  // closes the descriptor here, so its port is free when closesocket
  // returns, as on the platform.
  auto deadline = std::chrono::steady_clock::now() + kCloseWaitLimit;
  while (entry.use_count() > 1 && entry->activeCalls.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength) {
  auto entry = FindSocket("getsockname", s);
  if (!entry) return SOCKET_ERROR;
  if (name == nullptr || nameLength == nullptr) return SocketFail(WSAEFAULT);
  if (!bsd::IsBound(entry->fd)) return SocketFail(WSAEINVAL);
  int error = 0;
  if (bsd::LocalAddress(entry->fd, entry->family, name, nameLength, &error) < 0) return SocketFail(error);
  return 0;
}

int PlatformSetSocketBuffersForTest(SOCKET s, int sendBytes, int receiveBytes) {
  auto entry = FindSocket("PlatformSetSocketBuffersForTest", s);
  if (!entry) return SOCKET_ERROR;
  if (sendBytes <= 0 || receiveBytes <= 0) return SocketFail(WSAEINVAL);
  int error = 0;
  if (bsd::SetBufferSizes(entry->fd, sendBytes, receiveBytes, &error) < 0) return SocketFail(error);
  return 0;
}
