// The datagram fault hook's side inside the socket service (the hook itself
// is declared in winsock.h).
#pragma once

#include <cstddef>

#include "platform/winsock/socket_table.h"

// Sends a datagram to `to` through the test faults when they are on; the
// result and error as bsd::Send gives them.
long SendDatagramThroughFaults(const SocketEntry& entry, const void* data, size_t size, int flags, const void* to,
                               int toLength, int* error);
// Forgets what is held back for a socket that closes.
void DropHeldDatagram(SOCKET s);
