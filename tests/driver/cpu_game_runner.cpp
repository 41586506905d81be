// The CPU-game runner: a test driver that plays one game of four CPU seats
// headless and prints it. Not part of the game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/driver/cpu_game.h"
#include "tests/driver/game_driver.h"

namespace {

constexpr char kUsage[] =
    "usage: cpu_game_runner [--seed N] [--frames N] [--draw [--screenshots N]]\n"
    "\n"
    "Plays one game with all four seats played by the CPU on the standard\n"
    "board, the default rule switches and the default deck of 25 cards, the\n"
    "random generator seeded with N (default 1), headless and without frame\n"
    "pacing, until the first result screen or the frame limit (default\n"
    "400000 frames, about 111 minutes of play). With --draw the game runs\n"
    "through the game scene in the game's own frame loop and is drawn every\n"
    "frame on a hidden screen (the game's archives must have been built);\n"
    "the same seed plays the same game either way. With --screenshots N the\n"
    "back buffer of every Nth drawn frame is saved as cpu_game_<frame>.png in\n"
    "the build's screenshot folder.\n"
    "\n"
    "Output, one line per finished turn:\n"
    "  turn T seat S dice A+B | s0 E,W,F,M,Wa cC pP | s1 ... | s3 ...\n"
    "with the turn number, the seat whose turn it was, its last roll, and\n"
    "for each seat its five energies (earth, wood, fire, metal, water), its\n"
    "curse energy and its points; then the final line\n"
    "  result winner W turns T frames F hash H\n"
    "(\"unfinished\" and winner -1 when the frame limit came first), where H\n"
    "is a 64-bit hash of the final state: two runs with one seed print the\n"
    "same lines.\n"
    "\n"
    "Exit status: 0 when a result screen was reached, 1 when the frame limit\n"
    "came first, 2 on a bad command line or when the game did not start.\n";

// Accepts only a whole, non-negative, base-10 number. "", "12x" and "-3" all fail.
bool ParseNumber(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  CpuGameOptions options;
  CpuGameScreenshots screenshots;
  bool draw = false;
  // Each option that takes a value needs one after it and skips it with ++i. A value that fails to
  // parse, or such an option given last, falls through to the usage text and exit status 2.
  for (int i = 1; i < argc; ++i) {
    long value = 0;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // The seed must fit the 32-bit uint32_t field.
    if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0 && ParseNumber(argv[i + 1], value) &&
        value <= 0xFFFFFFFFL) {
      options.seed = static_cast<uint32_t>(value);
      ++i;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--screenshots") == 0 && ParseNumber(argv[i + 1], value) &&
               value > 0) {
      screenshots.every = value;
      // Each saved file appends its frame number to this prefix, e.g. cpu_game_100.png.
      screenshots.prefix = std::string(MORVANE_SCREENSHOT_DIRECTORY) + "/cpu_game_";
      ++i;
    } else if (std::strcmp(argv[i], "--draw") == 0) {
      draw = true;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--frames") == 0 && ParseNumber(argv[i + 1], value)) {
      options.frameLimit = value;
      ++i;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // Checked after the loop, so --screenshots and --draw may come in either order.
  if (screenshots.every > 0 && !draw) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto print = [](const std::string& line) { std::puts(line.c_str()); };
  // The headless run needs no GameDriver, so none is started.
  if (!draw) return RunCpuGame(options, print).reachedResult ? 0 : 1;
  GameDriver driver;
  if (!driver.Start(kDriverLoadingScene)) {
    std::fprintf(stderr, "cpu_game_runner: the game did not start: %s\n", driver.error().c_str());
    return 2;
  }
  // Two frames of the loading scene are stepped before RunDrawnCpuGame switches to the game scene.
  driver.Step(2);
  return RunDrawnCpuGame(driver, options, print, screenshots).reachedResult ? 0 : 1;
}
