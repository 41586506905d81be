// The datagram service under the record exchange: the game's UDP socket in
// the program, a simulated network in the tests. Results as the runtime's
// UDP calls give them: a byte count, or below 0 for a failure.
#pragma once

#include "runtime/runtime.h"

class RecordTransport {
 public:
  constexpr RecordTransport() = default;
  virtual ~RecordTransport() = default;
  RecordTransport(const RecordTransport&) = delete;
  RecordTransport& operator=(const RecordTransport&) = delete;

  virtual int Send(const IPV4ADDRESS& to, int port, const void* data, int size) = 0;
  // A datagram waits to be received.
  virtual bool Waiting() = 0;
  // Takes the next datagram (at most `size` bytes of it) with its sender.
  virtual int Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) = 0;
};

// The game's one UDP socket, `UdpHandle`, made by the matching scene.
class UdpRecordTransport : public RecordTransport {
 public:
  constexpr UdpRecordTransport() = default;
  int Send(const IPV4ADDRESS& to, int port, const void* data, int size) override;
  bool Waiting() override;
  int Receive(IPV4ADDRESS* from, int* fromPort, void* buffer, int size) override;
};
