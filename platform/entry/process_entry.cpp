// The process entry: takes the quit signals, builds the command line and the
// instance and calls the application's WinMain, whose result becomes the
// exit code.
#include <string>

#include "platform/base/entry.h"
#include "platform/kernel/module.h"
#include "platform/user/quit_request.h"

namespace {
constexpr int kShowDefault = 10;
}

int main(int argc, char** argv) {
  PlatformCatchQuitSignals();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  return WinMain(instance, nullptr, commandLine.data(), kShowDefault);
}
