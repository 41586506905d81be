// Filled boxes: an axis-aligned box, given by two corners in any order or as
// the whole image, filled with one colour under the blend mode, clipped to
// the draw area. The colour takes the draw bright by a shift of 8.
#include "runtime/core/math3d.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/shape_pixel.h"

namespace memimg {

namespace {

struct BoxWalk {
  uint8_t* first;
  int pitch;
  int width;
  int height;
};

template <int Bits, int Mode>
struct BoxLoop {
  static void Run(const BoxWalk& b, const BlendContext& c, uint32_t colour) {
    for (int y = 0; y < b.height; ++y) FlatRow<Bits, Mode>(c, colour, b.first + static_cast<ptrdiff_t>(y) * b.pitch, b.width);
  }
};

using BoxFn = void (*)(const BoxWalk&, const BlendContext&, uint32_t);
constexpr auto kBoxLoops = FlatLoopTable<BoxLoop, BoxFn>();

}  // namespace

}  // namespace memimg

void DrawFillBoxMemImg(MEMIMG* dest, const RECT* rect, uint32_t color) {
  using namespace memimg;
  if (!CheckShapeDestination(dest)) return;
  RECT box = {0, 0, dest->Width, dest->Height};
  if (rect != nullptr) {
    box.left = rect->left < rect->right ? rect->left : rect->right;
    box.right = rect->left < rect->right ? rect->right : rect->left;
    box.top = rect->top < rect->bottom ? rect->top : rect->bottom;
    box.bottom = rect->top < rect->bottom ? rect->bottom : rect->top;
  }
  RECT area;
  if (!DrawAreaIn(dest, &area)) return;
  ClipRect(&box, &area);
  BoxWalk b{};
  b.width = box.right - box.left;
  b.height = box.bottom - box.top;
  if (b.width <= 0 || b.height <= 0) return;
  const int bits = DepthOf(dest->Base);
  b.pitch = dest->Base->Pitch;
  b.first = dest->Pixels + static_cast<ptrdiff_t>(box.top) * b.pitch + static_cast<ptrdiff_t>(box.left) * (bits / 8);
  const int mode = LoopModeNow(false);
  if (mode < 0) return;
  const uint32_t colour = BrightByShift(bits, bits == 16 ? color & 0xFFFF : color);
  kBoxLoops[static_cast<size_t>(FlatIndex(bits, mode))](b, MakeBlendContext(nullptr), colour);
}
