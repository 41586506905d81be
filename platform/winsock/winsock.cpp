// The socket service: WinSock 2.2 start-up, per-thread errors, the SOCKET
// table and the fault hook. The socket calls themselves are in
// socket_calls.cpp, name lookups in host_lookup.cpp, the notifications in
// async_select.cpp; only bsd_socket.cpp talks to the system.
//
// Start-up is counted per process; the last WSACleanup closes every socket
// still open and stops the poll thread. Every call but the byte-order and
// address-parsing helpers fails with WSANOTINITIALISED before WSAStartup.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/bsd_socket.h"
#include "platform/winsock/socket_table.h"

namespace {

constexpr WORD kHighestVersion = MAKEWORD(2, 2);
constexpr u_short kMaxSockets = 0x7FFF;
constexpr u_short kMaxUdpDatagram = 65467;

thread_local int tlsLastError = 0;

struct InjectedFault {
  std::string call;  // empty: any call
  int error;
};

struct FaultList {
  std::mutex lock;
  std::vector<InjectedFault> pending;
  std::atomic<bool> any{false};
};

FaultList& Faults() {
  static FaultList faults;
  return faults;
}

void CopyText(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

}  // namespace

SocketEntry::~SocketEntry() { bsd::CloseSocket(fd); }

SocketService::~SocketService() {
  std::unique_lock<std::mutex> held(lock);
  StopSocketPoller(*this, held);
}

SocketService& Sockets() {
  static SocketService service;
  return service;
}

int SocketFail(int error) {
  tlsLastError = error;
  return SOCKET_ERROR;
}

bool SocketFaultDue(const char* call) {
  FaultList& faults = Faults();
  if (!faults.any.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> guard(faults.lock);
  for (auto it = faults.pending.begin(); it != faults.pending.end(); ++it) {
    if (it->call.empty() || it->call == call) {
      tlsLastError = it->error;
      faults.pending.erase(it);
      faults.any.store(!faults.pending.empty(), std::memory_order_release);
      return true;
    }
  }
  return false;
}

void PlatformFailNextSocketCall(const char* callName, int wsaError) {
  FaultList& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.pending.push_back({callName != nullptr ? callName : "", wsaError});
  faults.any.store(true, std::memory_order_release);
}

void PlatformResetSocketFaults() {
  FaultList& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.pending.clear();
  faults.any.store(false, std::memory_order_release);
}

int WSAGetLastError() { return tlsLastError; }

void WSASetLastError(int error) { tlsLastError = error; }

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // Start-up reports its error as the result, not through WSAGetLastError.
  if (SocketFaultDue("WSAStartup")) return tlsLastError;
  if (data == nullptr) return WSAEFAULT;
  BYTE major = LOBYTE(versionRequested);
  BYTE minor = HIBYTE(versionRequested);
  if (major == 0) return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof(*data));
  // Anything above 2.2 is answered with 2.2; the caller decides whether
  // that is enough.
  bool above = major > 2 || (major == 2 && minor > 2);
  data->wVersion = above ? kHighestVersion : versionRequested;
  data->wHighVersion = kHighestVersion;
  CopyText(data->szDescription, sizeof(data->szDescription), "WinSock 2.0");
  CopyText(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
  data->iMaxSockets = kMaxSockets;
  data->iMaxUdpDg = kMaxUdpDatagram;
  SocketService& service = Sockets();
  std::lock_guard<std::mutex> guard(service.lock);
  ++service.startups;
  return 0;
}

int WSACleanup() {
  if (SocketFaultDue("WSACleanup")) return SOCKET_ERROR;
  SocketService& service = Sockets();
  std::unique_lock<std::mutex> held(service.lock);
  if (service.startups == 0) return SocketFail(WSANOTINITIALISED);
  if (--service.startups > 0) return 0;
  // The last user is gone: every socket still open is closed and nothing
  // more is posted.
  std::vector<std::shared_ptr<SocketEntry>> closing;
  for (auto& [id, entry] : service.sockets) {
    entry->events = 0;
    closing.push_back(entry);
  }
  service.sockets.clear();
  StopSocketPoller(service, held);
  held.unlock();
  for (auto& entry : closing) {
    if (entry->activeCalls.load() > 0) bsd::WakeBlockedCalls(entry->fd);
  }
  return 0;
}
