// The on-screen log console: a store of text lines and the font it would draw
// them with. It starts once the display is ready and ends at the start of
// shutdown.
#include "runtime/font/log_console.h"

#include <cstring>

#include "runtime/core/log.h"
#include "runtime/font/font_handle.h"
#include "runtime/graphics/device_layer.h"

namespace {

constexpr int kConsoleLineHeight = 16;  // also the console font's size
constexpr int kConsoleFontThickness = 4;
constexpr int kConsoleFontType = 1;
constexpr int kConsoleMaxLines = 80;
constexpr int kConsoleLineBytes = 255;

struct LogConsole {
  int started = 0;
  int lineHeight = 0;
  int fontHandle = -1;
  int fontLost = 1;  // set again by the font part when the handle is deleted
  char lines[kConsoleMaxLines][kConsoleLineBytes] = {};
  int lineCount = 0;
};

LogConsole gConsole;

}  // namespace

int InitLogConsole() {
  if (CheckDisplayReady() != 1) return -1;
  if (gConsole.started) return 0;
  gConsole.started = 1;
  gConsole.lineHeight = kConsoleLineHeight;
  gConsole.fontHandle = -1;
  gConsole.fontLost = 1;
  CreateLogConsoleFont();
  gConsole.lineCount = 0;
  std::memset(gConsole.lines, 0, sizeof(gConsole.lines));
  return 0;
}

int CreateLogConsoleFont() {
  if (!gConsole.started && InitLogConsole() == -1) return 0;
  if (!gConsole.fontLost) return 0;
  FONTCREATESETTINGS settings;
  GetFontCacheSettings(&settings);
  gConsole.fontHandle = CreateFontToHandle(&settings, nullptr, gConsole.lineHeight, kConsoleFontThickness,
                                           kConsoleFontType, -1, 0, 0, -1, 0);
  gConsole.fontLost = 0;
  SetFontLostFlag(gConsole.fontHandle, &gConsole.fontLost);
  return 0;
}

int TermLogConsole() {
  if (!gConsole.started) return 0;
  if (!gConsole.fontLost) DeleteFontToHandle(gConsole.fontHandle);
  gConsole.fontLost = 1;
  gConsole.fontHandle = -1;
  gConsole.started = 0;
  return 0;
}

int GetLogConsoleLineCount() { return gConsole.lineCount; }
