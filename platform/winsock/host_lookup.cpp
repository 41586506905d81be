// Names and addresses: getaddrinfo, the older host-entry lookups whose
// results live in per-thread storage until the thread's next lookup, the
// local host name, and the byte-order and dotted-address helpers.
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/bsd_socket.h"
#include "platform/winsock/socket_table.h"

namespace {

constexpr int kHostNameSize = 256;

// Sets the thread's error and hands back the call's failure value.
template <typename T>
T FailWith(int error, T result) {
  // SocketFail records the error for the calling thread, so the caller still sees it through
  // WSAGetLastError when the value returned here is only null or SOCKET_ERROR.
  SocketFail(error);
  return result;
}

// The fault hook is checked first, then the start-up count under the service lock; any failure has
// already set the thread's error, which getaddrinfo hands back as its result.
bool Started(const char* call) {
  if (SocketFaultDue(call)) return false;
  SocketService& service = Sockets();
  std::lock_guard<std::mutex> guard(service.lock);
  if (service.startups == 0) {
    SocketFail(WSANOTINITIALISED);
    return false;
  }
  return true;
}

// One host entry per thread, as the platform keeps it: valid until the
// thread's next gethostbyname or gethostbyaddr.
struct HostEntryStorage {
  hostent entry;
  std::string name;
  std::vector<std::array<char, 16>> addresses;
  // Pointers into `addresses`, ending with a null; they must be rebuilt after `addresses` changes,
  // since assigning to it may move its arrays.
  std::vector<char*> addressList;
  char* noAliases[1];
};

// The returned entry and every string and address it points to are overwritten by the same
// thread's next call, so a caller must copy what it keeps.
hostent* FillHostEntry(const std::string& name, int family, const std::vector<std::array<char, 16>>& addresses) {
  thread_local HostEntryStorage storage;
  storage.name = name;
  storage.addresses = addresses;
  storage.addressList.clear();
  for (auto& a : storage.addresses) storage.addressList.push_back(a.data());
  storage.addressList.push_back(nullptr);
  storage.noAliases[0] = nullptr;
  storage.entry.h_name = storage.name.data();
  storage.entry.h_aliases = storage.noAliases;
  storage.entry.h_addrtype = static_cast<short>(family);
  // h_length follows the family: 16 bytes for AF_INET6 and 4 for anything else, matching what
  // gethostbyaddr copies.
  storage.entry.h_length = static_cast<short>(family == AF_INET6 ? 16 : 4);
  storage.entry.h_addr_list = storage.addressList.data();
  return &storage.entry;
}

u_short Swap16(u_short v) {
  if constexpr (std::endian::native == std::endian::big) return v;
  // On a little-endian host 0x1234 becomes 0x3412; on a big-endian host network order is already
  // native and the value passes through.
  return static_cast<u_short>((v >> 8) | (v << 8));
}

ULONG Swap32(ULONG v) {
  if constexpr (std::endian::native == std::endian::big) return v;
  // Each byte moves to the mirrored position, so 0x11223344 becomes 0x44332211.
  return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
}

}  // namespace

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  if (!Started("getaddrinfo")) return WSAGetLastError();
  if (result == nullptr) return FailWith(WSAEINVAL, WSAEINVAL);
  *result = nullptr;
  // With neither a host nor a service there is nothing to resolve.
  if (node == nullptr && service == nullptr) return FailWith(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
  addrinfo none = {};
  // Null hints act as all-zero hints: no flags, and any family, socket type and protocol.
  if (hints == nullptr) hints = &none;
  std::vector<bsd::ResolvedAddress> found;
  std::string canonical;
  int e = bsd::Resolve(node, service, hints->ai_flags, hints->ai_family, hints->ai_socktype, hints->ai_protocol,
                       &found, &canonical);
  if (e != 0) return FailWith(e, e);
  addrinfo** tail = result;
  for (const auto& r : found) {
    // The record and its address share one block; freeaddrinfo frees both.
    auto* node_ = static_cast<addrinfo*>(std::calloc(1, sizeof(addrinfo) + sizeof(r.address)));
    if (node_ == nullptr) {
      // The records already linked through *result are freed here, so a failed call leaves the
      // caller nothing to release.
      freeaddrinfo(*result);
      *result = nullptr;
      return FailWith(WSA_NOT_ENOUGH_MEMORY, WSA_NOT_ENOUGH_MEMORY);
    }
    node_->ai_family = r.family;
    node_->ai_socktype = r.socktype;
    node_->ai_protocol = r.protocol;
    node_->ai_addrlen = static_cast<size_t>(r.length);
    node_->ai_addr = reinterpret_cast<sockaddr*>(node_ + 1);
    std::memcpy(node_->ai_addr, r.address, static_cast<size_t>(r.length));
    // Only the first record carries the canonical name, and only when AI_CANONNAME was asked for
    // and the lookup found one.
    if (tail == result && (hints->ai_flags & AI_CANONNAME) != 0 && !canonical.empty()) {
      node_->ai_canonname = strdup(canonical.c_str());
    }
    *tail = node_;
    tail = &node_->ai_next;
  }
  return 0;
}

void freeaddrinfo(addrinfo* info) {
  while (info != nullptr) {
    addrinfo* next = info->ai_next;
    // Both frees accept null, so records without a canonical name need no check.
    std::free(info->ai_canonname);
    std::free(info);
    info = next;
  }
}

hostent* gethostbyname(const char* name) {
  if (!Started("gethostbyname")) return nullptr;
  char own[kHostNameSize];
  // A null name means the local host, whose name is read into a stack buffer of kHostNameSize
  // bytes.
  if (name == nullptr) {
    int error = 0;
    if (bsd::HostName(own, sizeof(own), &error) < 0) return FailWith<hostent*>(error, nullptr);
    name = own;
  }
  std::vector<bsd::ResolvedAddress> found;
  std::string canonical;
  // One datagram entry per address keeps duplicates out; the entry lists
  // IPv4 addresses only, as the platform's does.
  int e = bsd::Resolve(name, nullptr, AI_CANONNAME, AF_INET, SOCK_DGRAM, 0, &found, &canonical);
  if (e != 0) return FailWith<hostent*>(e, nullptr);
  std::vector<std::array<char, 16>> addresses;
  for (const auto& r : found) {
    std::array<char, 16> a = {};
    std::memcpy(a.data(), r.address + 4, 4);  // sin_addr of the record
    addresses.push_back(a);
  }
  // When the lookup gives no canonical name, the entry carries the name that was asked for.
  return FillHostEntry(canonical.empty() ? name : canonical, AF_INET, addresses);
}

hostent* gethostbyaddr(const char* address, int length, int type) {
  if (!Started("gethostbyaddr")) return nullptr;
  if (address == nullptr) return FailWith<hostent*>(WSAEFAULT, nullptr);
  std::string name;
  int e = bsd::ReverseLookup(address, length, type, &name);
  if (e != 0) return FailWith<hostent*>(e, nullptr);
  std::array<char, 16> a = {};
  // The entry's single address is the raw address passed in, 16 bytes for AF_INET6 and 4
  // otherwise.
  std::memcpy(a.data(), address, type == AF_INET6 ? 16 : 4);
  return FillHostEntry(name, type, {a});
}

int gethostname(char* name, int nameLength) {
  if (!Started("gethostname")) return SOCKET_ERROR;
  if (name == nullptr || nameLength <= 0) return SocketFail(WSAEFAULT);
  int error = 0;
  if (bsd::HostName(name, static_cast<size_t>(nameLength), &error) < 0) return SocketFail(error);
  return 0;
}

ULONG inet_addr(const char* text) {
  uint32_t address = 0;
  // A null or unparsable text gives INADDR_NONE; a parsed address is returned already in network
  // byte order.
  if (text == nullptr || !bsd::ParseIPv4(text, &address)) return INADDR_NONE;
  return address;
}

// Conversion either way is the same byte swap, so each pair of calls shares one helper.
u_short htons(u_short value) { return Swap16(value); }
u_short ntohs(u_short value) { return Swap16(value); }
ULONG htonl(ULONG value) { return Swap32(value); }
ULONG ntohl(ULONG value) { return Swap32(value); }
