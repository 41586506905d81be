/*
 * Wraps the runtime's load and draw calls for scenes and widgets. Loads go through a path cache
 * per kind; picture draws first pass ApplyAlpha, which changes the blend state only when the alpha
 * differs from DrawAlphaCache, then either hold the picture in an open draw pass or draw it at
 * once. Boxes and circles switch to normal blending first. Code that sets the blend state directly
 * must also set DrawAlphaCache, as EndBlend does, or the cache no longer tells what is in force.
 */
#include "application/framework/game_draw.h"

#include <map>
#include <string>

#include "application/framework/draw_pass.h"
#include "application/framework/game_globals.h"
#include "runtime/runtime.h"

namespace {

// Turning degrees into radians uses the single-precision 3.1415 the game's
// rotations were tuned with, not pi.
constexpr double kDegreesToRadians = static_cast<double>(3.1415f) / 180.0;
constexpr int kSoundPlayBuffers = 3;

std::map<std::string, int>& GraphNameCache() {
  static std::map<std::string, int> cache;
  return cache;
}

std::map<std::string, int>& SoundNameCache() {
  static std::map<std::string, int> cache;
  return cache;
}

template <typename Loader>
int LoadCached(std::map<std::string, int>& cache, const char* path, Loader load) {
  // Keyed by the exact path string, so two spellings of one file load twice; a failed load is not
  // cached, so a later call tries again.
  auto found = cache.find(path);
  if (found != cache.end()) return found->second;
  const int handle = load(path);
  if (handle >= 0) cache.emplace(path, handle);
  return handle;
}

// The alpha rule: additive and subtractive blending set by the caller stay
// in force; otherwise the blend state follows the alpha when it changes.
// False when nothing is to be drawn.
bool ApplyAlpha(float alpha) {
  int mode = kBlendModeNone;
  GetDrawBlendMode(&mode, nullptr);
  // Additive and subtractive blending keep their parameter whatever the alpha, and the cache is
  // left alone; e.g. alpha 0 under additive blending still draws.
  if (mode == kBlendModeAdd || mode == kBlendModeSubtract) return true;
  if (alpha <= 0.0f) return false;
  // Compared with the cached alpha, not the runtime's state: 0.5 twice sets the blend once, with
  // parameter 127 (127.5 truncated); 0.5 then 1.0 goes back to none.
  if (alpha != DrawAlphaCache) {
    DrawAlphaCache = alpha;
    if (alpha < 1.0f) {
      SetDrawBlendMode(kBlendModeAlpha, static_cast<int>(alpha * 255.0f));
    } else {
      SetDrawBlendMode(kBlendModeNone, 255);
    }
  }
  return true;
}

// A picture of a valid graphic is held while a draw pass is open; false
// otherwise (an invalid graphic then fails in the runtime's draw).
bool Held(const HeldPicture& picture) {
  // A graphic whose size query fails is not held, so the runtime's own draw call meets it.
  return IsDrawPassOpen() && GetGraphSize(picture.graph, nullptr, nullptr) == 0 && HoldPicture(picture);
}

}  // namespace

int LoadGraphCached(const char* path) {
  return LoadCached(GraphNameCache(), path, [](const char* p) { return LoadGraph(p, 0); });
}

int LoadSoundCached(const char* path) {
  return LoadCached(SoundNameCache(), path, [](const char* p) { return LoadSoundMem(p, kSoundPlayBuffers, -1); });
}

void AddGraphToCache(const char* path, int handle) {
  // Replaces any handle already cached under the path; negative handles are ignored.
  if (handle >= 0) GraphNameCache()[path] = handle;
}

void ForgetLoadCaches() {
  GraphNameCache().clear();
  SoundNameCache().clear();
}

int DrawImage(int graph, int x, int y, float alpha) {
  if (!ApplyAlpha(alpha)) return -1;
  // Returns 0 when held, as the runtime has not drawn it yet.
  if (Held(HeldPicture{HeldPicture::kWhole, graph, x, y, 0, 0, 0, 0, 0, 0, 1.0, 0.0})) return 0;
  return DrawGraph(x, y, graph, 1);
}

int DrawImageRect(int graph, int x, int y, int srcX, int srcY, int width, int height, float alpha) {
  if (!ApplyAlpha(alpha)) return -1;
  if (Held(HeldPicture{HeldPicture::kRect, graph, x, y, 0, 0, srcX, srcY, width, height, 1.0, 0.0})) return 0;
  return DrawRectGraph(x, y, srcX, srcY, width, height, graph, 1, 0);
}

int DrawImageEx(int graph, int x, int y, float alpha, double scale, double angleDegrees) {
  if (!ApplyAlpha(alpha)) return -1;
  // E.g. 90 degrees becomes 90 × 3.1415 / 180 ≈ 1.57075 radians, a little under a quarter turn.
  const double angle = angleDegrees * kDegreesToRadians;
  if (Held(HeldPicture{HeldPicture::kRotated, graph, x, y, 0, 0, 0, 0, 0, 0, scale, angle})) return 0;
  return DrawRotateGraph(x, y, scale, angle, graph, 1, 0);
}

// No alpha step: the picture is drawn under whatever blend state and cache are in force.
int DrawImageStretched(int graph, int x1, int y1, int x2, int y2) {
  if (Held(HeldPicture{HeldPicture::kStretched, graph, x1, y1, x2, y2, 0, 0, 0, 0, 1.0, 0.0})) return 0;
  return DrawExtendGraph(x1, y1, x2, y2, graph, 1);
}

int DrawImageExF(int graph, float x, float y, float alpha, double scale, double angleDegrees) {
  // Coordinates truncate toward zero: 10.9 becomes 10 and -0.5 becomes 0.
  return DrawImageEx(graph, static_cast<int>(x), static_cast<int>(y), alpha, scale, angleDegrees);
}

void SetNormalBlend() {
  // Relies on the cache: when it already reads 1.0 the runtime is not called.
  if (DrawAlphaCache != 1.0f) {
    DrawAlphaCache = 1.0f;
    SetDrawBlendMode(kBlendModeNone, 255);
  }
}

int DrawBoxF(float x1, float y1, float x2, float y2, uint32_t colour, int fill) {
  SetNormalBlend();
  return DrawBox(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2), colour,
                 fill);
}

int DrawCircleF(float x, float y, float radiusX, float radiusY, uint32_t colour) {
  SetNormalBlend();
  return DrawCircle(static_cast<int>(x), static_cast<int>(y), static_cast<int>(radiusX), static_cast<int>(radiusY),
                    colour, 0);
}
