// Network play sends each seat's 26-byte record to every other machine and
// takes in everything waiting, every frame, within a 16.7 ms frame; this
// measures one such frame through the runtime's UDP calls over loopback
// (three peers, four seats: 12 records out and in), and a TCP message
// through both rings.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/winsock/winsock.h"
#include "runtime/core/core_api.h"
#include "runtime/core/platform_functions.h"
#include "runtime/network/network_system.h"

namespace {

constexpr int kRecordSize = 26;
constexpr int kRecordsPerFrame = 12;

int BoundPort(int handle) {
  sockaddr_in address = {};
  int length = sizeof(address);
  getsockname(GetNetWorkHandle(handle)->socket, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// An earlier benchmark in this process may have ended the runtime, which
// refuses networking from then on: the benchmark is skipped, not run on
// handles it was refused.
bool Refused(benchmark::State& state, bool refused) {
  if (!refused) return false;
  state.SkipWithError("networking refused (run this benchmark on its own)");
  TerminateNetWork();
  FreePlatformFunctions();
  return true;
}

void BM_UdpFrameOfRecords(benchmark::State& state) {
  LoadPlatformFunctions();
  SetOutputLogFileFlag(0);
  int receiver = MakeUDPSocket(0);
  int sender = MakeUDPSocket(-1);
  if (Refused(state, receiver < 0 || sender < 0)) return;
  int port = BoundPort(receiver);
  IPV4ADDRESS loopback = {{127, 0, 0, 1}};
  std::vector<unsigned char> record(kRecordSize, 7);
  std::vector<unsigned char> got(kRecordSize);
  for (auto _ : state) {
    for (int i = 0; i < kRecordsPerFrame; ++i) NetWorkSendUDP(sender, loopback, port, record.data(), kRecordSize);
    ProcessNetWorkMessage(1);
    int taken = 0;
    while (CheckNetWorkRecvUDP(receiver) == 1) {
      if (NetWorkRecvUDP(receiver, nullptr, nullptr, got.data(), kRecordSize, 0) == kRecordSize) ++taken;
    }
    if (taken != kRecordsPerFrame) state.SkipWithError("a record was lost");
  }
  TerminateNetWork();
  FreePlatformFunctions();
}
BENCHMARK(BM_UdpFrameOfRecords);

void BM_TcpMessageThroughTheRings(benchmark::State& state) {
  LoadPlatformFunctions();
  SetOutputLogFileFlag(0);
  int listener = OpenTCPListenNetWork(0);
  int client = listener < 0 ? -1 : ConnectTCPNetWork(IPV4ADDRESS{{127, 0, 0, 1}}, BoundPort(listener));
  if (Refused(state, client < 0)) return;
  int server = -1;
  while ((server = GetNewAcceptTCPNetWork()) < 0 || GetTCPNetWorkState(client) != kTCPStateOpen) {
    ProcessNetWorkMessage(1);
  }
  std::vector<unsigned char> message(static_cast<size_t>(state.range(0)), 3);
  std::vector<unsigned char> got(message.size());
  for (auto _ : state) {
    NetWorkSendTCP(client, message.data(), static_cast<int>(message.size()));
    while (GetNetWorkRecvTCPSize(server) < static_cast<int>(message.size())) ProcessNetWorkMessage(1);
    NetWorkRecvTCP(server, got.data(), static_cast<int>(got.size()), 0);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  TerminateNetWork();
  FreePlatformFunctions();
}
BENCHMARK(BM_TcpMessageThroughTheRings)->Arg(26)->Arg(64 * 1024);

}  // namespace
