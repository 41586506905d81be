// A started runtime for the socket tests: windowed, running while inactive,
// the log in a directory of its own, ended again after each test. Helpers
// read the runtime's log, pump like a frame loop and wait with a bound.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/winsock/winsock.h"
#include "runtime/core/async_load.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/network/network_system.h"
#include "tests/support/runtime_log.h"
#include "tests/support/test_runtime.h"

// Long enough for any loaded machine; what is due arrives within
// milliseconds.
constexpr auto kPatience = std::chrono::seconds(10);

// Runs step until it answers true or the patience runs out.
inline bool WaitFor(const std::function<bool()>& step) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!step()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// One pass of what dispatches the socket events in the calling thread: the
// message pump when the runtime runs, else the socket window's own pump.
inline void PumpNetWork() {
  if (GetMainWindowHandle() != nullptr) {
    ProcessMessage();
  } else {
    ProcessNetWorkMessage(1);
  }
}

// Pumps until done() answers true (or the patience runs out).
inline bool PumpUntil(const std::function<bool()>& done) {
  return WaitFor([&] {
    PumpNetWork();
    return done();
  });
}

inline IPV4ADDRESS Loopback() { return IPV4ADDRESS{{127, 0, 0, 1}}; }

// The port a runtime socket is bound to, host order; -1 when unknown.
inline int BoundPort(int handle) {
  NETWORKHANDLEDATA* h = GetNetWorkHandle(handle);
  if (h == nullptr) return -1;
  sockaddr_in address = {};
  int length = sizeof(address);
  if (getsockname(h->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

// Networking without the rest of the runtime: the platform functions and
// the log only. The socket window then has no parent and the test's thread
// serves it, as the main thread would.
class NetworkTest : public RuntimeLogTest {
 protected:
  void SetUp() override {
    PlatformResetSocketFaults();
    // A runtime that an earlier test ended leaves its window-closed flag,
    // which would keep networking from starting.
    WindowState.closePostedFlag = 0;
    StartLogIn(directory_);
  }
  void TearDown() override {
    TerminateNetWork();
    FreePlatformFunctions();
    PlatformResetSocketFaults();
  }
};

// The whole runtime, windowed and running while inactive: socket events
// reach the socket window through the main thread's message pump.
class RuntimeNetworkTest : public NetworkTest {
 protected:
  void SetUp() override {
    PlatformResetSocketFaults();
    SetMainScreenSize(0, 0);
    SetAlwaysRunFlag(1);
    PrepareWindowedRuntime(directory_);
    blocksBeforeStart_ = MemLiveBlockCount();
    ASSERT_EQ(LibraryInit(), 0);
  }
  void TearDown() override {
    SetAsyncLoadDefault(0);
    LibraryEnd();
    PlatformResetSocketFaults();
    SetAlwaysRunFlag(0);
  }

  int64_t blocksBeforeStart_ = 0;
};
