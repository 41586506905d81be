/*
 * Holds pictures and other drawing while a pass is open and replays them when it closes, regrouped
 * into batches of equal key. HoldPicture and HoldDraw append to one list, each item with the
 * screen box it may touch and a key; EndDrawPass runs Group over that list and sends each batch in
 * turn, setting each picture's own blend state before it. The sheet map filled by SetGraphSheet
 * decides which graphics share a key. BeginDrawPass sends any pass still open before it starts a
 * new one, so held drawing is not dropped.
 */
#include "application/framework/draw_pass.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/runtime.h"

namespace {

// Filtering reaches a little beyond a picture's corners.
constexpr int kBoxMargin = 2;

// One held item: a picture with the blend state it was held under, or a callable with a key no
// other item shares, plus the box either may touch.
struct Held {
  bool picture;
  HeldPicture p;
  std::function<void()> other;
  int mode, param;
  long long key;  // sheet and blend state; other drawing has one of its own
  ScreenBox box;
};

// Items sent together in list order; bounds is the union of their boxes, a quick reject before the
// items are tested one by one.
struct Batch {
  long long key;
  ScreenBox bounds;
  std::vector<size_t> items;
};

struct PassState {
  bool open = false;
  std::vector<Held> held;
  // Counts down from -1, so each HoldDraw item gets a distinct negative key and two of them never
  // share a batch.
  long long nextOwnKey = -1;
};

PassState& Pass() {
  static PassState pass;
  return pass;
}

std::unordered_map<int, int>& Sheets() {
  static std::unordered_map<int, int> sheets;
  return sheets;
}

// Overlap on half-open boxes: two boxes that only meet along an edge do not touch.
bool Touch(const ScreenBox& a, const ScreenBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ScreenBox Union(const ScreenBox& a, const ScreenBox& b) {
  return ScreenBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

ScreenBox Widen(double left, double top, double right, double bottom) {
  return ScreenBox{static_cast<int>(std::floor(left)) - kBoxMargin, static_cast<int>(std::floor(top)) - kBoxMargin,
                 static_cast<int>(std::ceil(right)) + kBoxMargin, static_cast<int>(std::ceil(bottom)) + kBoxMargin};
}

ScreenBox BoxOf(const HeldPicture& p) {
  switch (p.kind) {
    case HeldPicture::kWhole:
    case HeldPicture::kRect:
      return Widen(p.x, p.y, p.x + p.width, p.y + p.height);
    case HeldPicture::kStretched:
      return Widen(std::min(p.x, p.x2), std::min(p.y, p.y2), std::max(p.x, p.x2), std::max(p.y, p.y2));
    case HeldPicture::kRotated:
    default: {
      // Half extents of the rotated rectangle plus one pixel; e.g. width 40, height 20, scale 1
      // and a quarter turn give c near 0 and s near 1, so ex is 10 + 1 = 11 and ey 20 + 1 = 21.
      const double c = std::fabs(std::cos(p.angle));
      const double s = std::fabs(std::sin(p.angle));
      const double hw = p.width * std::fabs(p.scale) / 2.0;
      const double hh = p.height * std::fabs(p.scale) / 2.0;
      const double ex = c * hw + s * hh + 1.0;
      const double ey = s * hw + c * hh + 1.0;
      return Widen(p.x - ex, p.y - ey, p.x + ex, p.y + ey);
    }
  }
}

// Draws with the transparency flag under whatever blend state the caller has just set.
void DrawHeld(const HeldPicture& p) {
  switch (p.kind) {
    case HeldPicture::kWhole:
      DrawGraph(p.x, p.y, p.graph, 1);
      break;
    case HeldPicture::kRect:
      DrawRectGraph(p.x, p.y, p.srcX, p.srcY, p.width, p.height, p.graph, 1, 0);
      break;
    case HeldPicture::kRotated:
      DrawRotateGraph(p.x, p.y, p.scale, p.angle, p.graph, 1, 0);
      break;
    case HeldPicture::kStretched:
      DrawExtendGraph(p.x, p.y, p.x2, p.y2, p.graph, 1);
      break;
  }
}

// Each item joins the earliest batch of its key that it may move up to: it
// goes after that batch's items and before every later batch's, so no item
// of a later batch may share a pixel with it, or their order would count.
std::vector<Batch> Group(const std::vector<Held>& held) {
  std::vector<Batch> batches;
  for (size_t i = 0; i < held.size(); ++i) {
    const Held& h = held[i];
    int target = -1;
    // Walks batches from the newest back: a batch with the same key becomes the target, and the
    // walk stops at the first batch with an item overlapping this one, because moving past it
    // would swap overlapping drawing. E.g. A (key 1), then B (key 2) over A's corner, then C (key
    // 1) elsewhere: C reaches past B into A's batch; had C overlapped B, it would stop there and
    // open a new batch. An overlapping batch of the same key still takes the item, since it goes
    // after that batch's items.
    for (int b = static_cast<int>(batches.size()) - 1; b >= 0; --b) {
      if (batches[b].key == h.key) target = b;
      if (!Touch(batches[b].bounds, h.box)) continue;
      const auto& items = batches[b].items;
      if (std::any_of(items.begin(), items.end(), [&](size_t k) { return Touch(held[k].box, h.box); })) break;
    }
    if (target < 0) {
      batches.push_back(Batch{h.key, h.box, {i}});
    } else {
      batches[target].items.push_back(i);
      batches[target].bounds = Union(batches[target].bounds, h.box);
    }
  }
  return batches;
}

}  // namespace

void BeginDrawPass() {
  PassState& pass = Pass();
  // A pass still open is sent rather than thrown away.
  if (pass.open) EndDrawPass();
  pass.open = true;
  pass.held.clear();
  pass.nextOwnKey = -1;
}

bool IsDrawPassOpen() { return Pass().open; }

void EndDrawPass() {
  PassState& pass = Pass();
  if (!pass.open) return;
  pass.open = false;
  int endMode = kBlendModeNone;
  int endParam = 255;
  // The blend state at the end, which may differ from that at BeginDrawPass; the held pictures
  // change it, so it is put back afterwards.
  GetDrawBlendMode(&endMode, &endParam);
  for (const Batch& batch : Group(pass.held)) {
    for (size_t k : batch.items) {
      const Held& h = pass.held[k];
      if (h.picture) {
        SetDrawBlendMode(h.mode, h.param);
        DrawHeld(h.p);
      } else {
        // Other drawing runs under whatever blend state the previous item left, as its own stored
        // mode is never applied.
        h.other();
      }
    }
  }
  pass.held.clear();
  SetDrawBlendMode(endMode, endParam);
}

bool HoldPicture(const HeldPicture& picture) {
  PassState& pass = Pass();
  if (!pass.open) return false;
  Held h;
  h.picture = true;
  h.p = picture;
  // A part keeps the size it was given; the other kinds take the graphic's full size, which BoxOf
  // needs for whole and rotated pictures.
  if (picture.kind != HeldPicture::kRect) GetGraphSize(picture.graph, &h.p.width, &h.p.height);
  GetDrawBlendMode(&h.mode, &h.param);
  // Pictures of one sheet under one blend state need no change between them.
  const int sheet = GraphSheetOf(picture.graph);
  // A graphic with no sheet gets 2^32 plus its handle, above any int sheet number, so it never
  // shares a key with a sheet; e.g. graph 5 gives 2^32 + 5.
  const long long texture = sheet >= 0 ? sheet : (1LL << 32) + picture.graph;
  // Key layout: parameter in the low 8 bits, mode from bit 8, texture from bit 12; e.g. sheet 3,
  // mode 1, param 128 gives 12288 + 256 + 128 = 12672.
  h.key = (texture << 12) | (static_cast<long long>(h.mode) << 8) | h.param;
  h.box = BoxOf(h.p);
  pass.held.push_back(std::move(h));
  return true;
}

void HoldDraw(const ScreenBox& box, std::function<void()> draw) {
  PassState& pass = Pass();
  if (!pass.open) {
    draw();
    return;
  }
  Held h;
  h.picture = false;
  h.other = std::move(draw);
  h.mode = kBlendModeNone;
  h.param = 255;
  h.key = pass.nextOwnKey--;
  h.box = box;
  pass.held.push_back(std::move(h));
}

void SetGraphSheet(int graph, int sheet) {
  // Negative graphic handles are ignored; setting a graphic again replaces its sheet.
  if (graph >= 0) Sheets()[graph] = sheet;
}

int GraphSheetOf(int graph) {
  const auto found = Sheets().find(graph);
  return found != Sheets().end() ? found->second : -1;
}

void ForgetGraphSheets() { Sheets().clear(); }
