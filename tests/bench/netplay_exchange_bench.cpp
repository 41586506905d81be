// The record exchange of a four-machine game, as one machine sees it: the
// server's seat 0 is played here, seats 1 and 2 by players and seat 3 by a
// spectator's CPU on three other machines. Each frame the frame loop sends
// this machine's record to every other machine and takes in what arrived;
// here the three other machines' records arrive over loopback from the game
// port (the peers share the loopback address). Reported per machine: the
// frame time of the exchange (send, socket pump and intake), and the
// datagrams and bytes it sends a second at 60 frames a second, payload and
// on the wire (with the IPv4 and UDP headers). Goals: the exchange under
// 0.2 ms a frame, under 50 KB a second per machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "application/framework/scene.h"
#include "application/netplay/player_record.h"
#include "application/netplay/record_intake.h"
#include "runtime/core/core_api.h"
#include "runtime/core/platform_functions.h"
#include "runtime/network/network_system.h"

namespace {

constexpr int kFramesPerSecond = 60;
constexpr int kUdpIpHeaderBytes = 28;
constexpr int kGamePhase = 14;

void BM_FourMachineRecordExchange(benchmark::State& state) {
  LoadPlatformFunctions();
  SetOutputLogFileFlag(0);
  ResetNetworkGlobals();
  UdpHandle = MakeUDPSocket(UdpPort);
  if (UdpHandle < 0) {
    state.SkipWithError("the game port is taken");
    return;
  }
  const IPV4ADDRESS loopback = {{127, 0, 0, 1}};
  const int states[kSeatCount] = {kSeatLocalHuman, kSeatRemoteHuman, kSeatRemoteHuman, kSeatRemoteCpu};
  for (int s = 0; s < kSeatCount; ++s) {
    SeatState[s] = states[s];
    if (s > 0) PeerAddresses[s] = loopback;
  }
  MySeat = 0;
  NetworkActive = 1;
  CScene scene;
  scene.sceneId = kSceneGame;
  scene.state = kGamePhase;
  scene.playerCount = kSeatCount;

  PlayerRecord peers[kSeatCount] = {};
  for (int s = 1; s < kSeatCount; ++s) {
    peers[s].seat = static_cast<uint8_t>(s);
    peers[s].sceneId = kSceneGame;
    peers[s].syncStep = kGamePhase;
    peers[s].kind = kRecordKind;
  }
  long sent = 0;
  long frames = 0;
  for (auto _ : state) {
    // What the other three machines sent during the frame.
    for (int s = 1; s < kSeatCount; ++s) NetWorkSendUDP(UdpHandle, loopback, UdpPort, &peers[s], kPlayerRecordSize);
    const int refusedBefore = RecordsRefused;
    const auto start = std::chrono::steady_clock::now();
    NetSendRecords(&scene);
    ProcessNetWorkMessage(1);
    NetReceiveRecords(&scene);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // This machine's own records come back over loopback and are refused as
    // its own seat: one for each datagram it sent.
    sent += RecordsRefused - refusedBefore;
    ++frames;
    if (!NetworkActive || scene.state == 0) state.SkipWithError("the exchange stopped");
  }
  const double perFrame = frames > 0 ? static_cast<double>(sent) / static_cast<double>(frames) : 0.0;
  state.counters["datagrams_per_frame"] = perFrame;
  state.counters["datagrams_per_s"] = perFrame * kFramesPerSecond;
  state.counters["payload_bytes_per_s"] = perFrame * kFramesPerSecond * kPlayerRecordSize;
  state.counters["wire_bytes_per_s"] = perFrame * kFramesPerSecond * (kPlayerRecordSize + kUdpIpHeaderBytes);
  DeleteUDPSocket(UdpHandle);
  ResetNetworkGlobals();
  TerminateNetWork();
  FreePlatformFunctions();
}
BENCHMARK(BM_FourMachineRecordExchange)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
