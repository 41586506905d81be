/*
 * Passes the exchange's sends, waits and receives straight to the runtime's UDP calls on the
 * game's socket handle, UdpHandle.
 */
#include "application/netplay/record_transport.h"

#include "application/netplay/player_record.h"

int UdpRecordTransport::Send(const IPV4ADDRESS& to, int port, const void* data, int size) {
  return NetWorkSendUDP(UdpHandle, to, port, data, size);
}

bool UdpRecordTransport::Waiting() { return CheckNetWorkRecvUDP(UdpHandle) == 1; }

int UdpRecordTransport::Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) {
  return NetWorkRecvUDP(UdpHandle, from, fromPort, buffer, size, 0);
}
