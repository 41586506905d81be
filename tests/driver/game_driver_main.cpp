// game_driver: the game driver on the command line, for looking at scenes
// and for runners that start several games.
//
//   game_driver --scene ID [--param P] [--frames N] [--until-end]
//               [--move F:X:Y] [--click F:X:Y] [--press F:X:Y] [--release F]
//               [--key F:CODE] [--shot F:FILE.png]
//
// Frames are counted from 1; an input given for frame F is in that frame's
// snapshot: a click holds the left button for frame F only, a press holds
// it until a release, a key (a DirectInput key code) is held for frame F
// only. --scene loading starts from the loading scene. Prints the frames run
// and the scene current at the end.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/driver/game_driver.h"

namespace {

struct FrameInput {
  std::vector<std::pair<int, int>> moves;
  std::vector<std::pair<int, int>> clicks;
  std::vector<std::pair<int, int>> presses;
  bool release = false;
  std::vector<int> keys;
  std::vector<std::string> shots;
};

int Usage() {
  std::fprintf(stderr,
               "usage: game_driver --scene ID|loading [--param P] [--frames N] [--until-end]\n"
               "                   [--move F:X:Y] [--click F:X:Y] [--press F:X:Y] [--release F] [--key F:CODE]\n"
               "                   [--shot F:FILE]\n");
  return 2;
}

bool ParseInts(const std::string& text, std::vector<int>* out) {
  out->clear();
  size_t at = 0;
  while (at <= text.size()) {
    const size_t colon = text.find(':', at);
    const std::string part = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 0);
    if (part.empty() || *end != 0) return false;
    out->push_back(static_cast<int>(value));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int scene = kDriverLoadingScene;
  bool sceneGiven = false;
  int param = 0;
  int frames = 1;
  bool untilEnd = false;
  std::map<int, FrameInput> inputs;
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--until-end") {
      untilEnd = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--scene") {
      sceneGiven = true;
      if (value == "loading") continue;
      if (!ParseInts(value, &numbers) || numbers.size() != 1) return Usage();
      scene = numbers[0];
    } else if (arg == "--param" && ParseInts(value, &numbers) && numbers.size() == 1) {
      param = numbers[0];
    } else if (arg == "--frames" && ParseInts(value, &numbers) && numbers.size() == 1) {
      frames = numbers[0];
    } else if ((arg == "--move" || arg == "--click" || arg == "--press") && ParseInts(value, &numbers) &&
               numbers.size() == 3) {
      FrameInput& in = inputs[numbers[0]];
      auto& list = arg == "--move" ? in.moves : (arg == "--click" ? in.clicks : in.presses);
      list.emplace_back(numbers[1], numbers[2]);
    } else if (arg == "--release" && ParseInts(value, &numbers) && numbers.size() == 1) {
      inputs[numbers[0]].release = true;
    } else if (arg == "--key" && ParseInts(value, &numbers) && numbers.size() == 2) {
      inputs[numbers[0]].keys.push_back(numbers[1]);
    } else if (arg == "--shot") {
      const size_t colon = value.find(':');
      if (colon == std::string::npos || !ParseInts(value.substr(0, colon), &numbers)) return Usage();
      inputs[numbers[0]].shots.push_back(value.substr(colon + 1));
    } else {
      return Usage();
    }
  }
  if (!sceneGiven) return Usage();

  GameDriver driver;
  if (!driver.Start(scene, param)) {
    std::fprintf(stderr, "game_driver: %s\n", driver.error().c_str());
    return 1;
  }
  std::vector<int> keysDown;
  bool clickToRelease = false;
  int status = 0;
  for (int frame = 1; (untilEnd || frame <= frames) && !driver.ended(); ++frame) {
    for (int key : keysDown) driver.Key(key, false);
    keysDown.clear();
    const FrameInput& in = inputs[frame];
    if (clickToRelease || in.release) driver.MouseButton(1, false);
    clickToRelease = false;
    for (const auto& [x, y] : in.moves) driver.MoveMouse(x, y);
    for (const auto& [x, y] : in.presses) driver.Click(x, y);
    for (const auto& [x, y] : in.clicks) {
      driver.Click(x, y);
      clickToRelease = true;
    }
    for (int key : in.keys) {
      driver.Key(key, true);
      keysDown.push_back(key);
    }
    if (in.shots.empty()) {
      driver.Step(1);
      continue;
    }
    const std::vector<uint32_t> pixels = driver.StepAndReadScreen();
    for (const std::string& path : in.shots) {
      if (!WriteScreenPng(path, pixels, kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "game_driver: cannot write %s\n", path.c_str());
        status = 1;
      }
    }
  }
  CScene* current = driver.scene();
  std::printf("frames %d scene %d ended %d\n", driver.framesRun(), current != nullptr ? current->sceneId : -1,
              driver.ended() ? 1 : 0);
  return status;
}
