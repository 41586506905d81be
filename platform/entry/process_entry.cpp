// The process entry: builds the command line and the instance and calls the
// application's WinMain, whose result becomes the exit code.
#include <string>

#include "platform/base/entry.h"

namespace {
constexpr int kShowDefault = 10;
}

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // The instance of the program itself; the window service accepts any
  // non-null value as the program's instance.
  static char instanceMarker;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(&instanceMarker);
  return WinMain(instance, nullptr, commandLine.data(), kShowDefault);
}
