// The plain image draw's transparent-run path: a whole source with a current
// run table is drawn by stepping over its transparent runs in one move and
// drawing its opaque and translucent runs with the general rules. It has none
// of the clipped path's special forms.
#include "runtime/softrender/blend_vector.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/image_walk.h"

namespace memimg {

namespace {

constexpr uint32_t kRunKindShift = 6;
constexpr uint32_t kRunLengthMask = 0x3F;
constexpr uint32_t kKindSkip = 0;
constexpr uint32_t kKindTranslucent = 2;
constexpr uint32_t kKindRowEnd = 3;

// The key whose loop draws a run: an alpha source's opaque run is drawn as a
// direct source's pixels (the rule without the alpha factor), its
// translucent run as an alpha source's without the trans flag.
template <LoopKey K, bool A>
constexpr LoopKey RunKey() {
  LoopKey k = K;
  k.trans = false;
  if (K.source == Source::kAlpha && !A) k.source = Source::kDirect;
  return k;
}

template <LoopKey K, bool A>
inline void RunPixels(const BlendContext& c, const uint8_t*& sp, uint8_t*& dp, const uint8_t*& bp, int count) {
  int i = 0;
  constexpr LoopKey kRun = RunKey<K, A>();
  if constexpr (kVectorLoop<kRun>) {
    i = VectorRow<kRun>(c, sp, dp, count);
    sp += i * kSourceStride<K>;
    dp += i * (K.bits / 8);
  }
  for (; i < count; ++i) {
    const uint32_t cell = ReadCell<K>(sp);
    uint32_t w = 0;
    if constexpr (K.blend) w = c.curve[*bp];
    uint32_t a = 0;
    if constexpr (A) a = AlphaOf<K>(cell);
    StoreDest<K.bits>(dp, Blend<K, A>(c, ColourOf<K>(c, cell), LoadDest<K.bits>(dp), w, a));
    sp += kSourceStride<K>;
    dp += K.bits / 8;
    if constexpr (K.blend) ++bp;
  }
}

template <LoopKey K>
struct RunLoop {
  static void Run(const ImageWalk& wk, const BlendContext& c) {
    const uint8_t* run = wk.runs;
    const uint8_t* const end = wk.runs + wk.runBytes;
    for (int y = 0; y < wk.height; ++y) {
      const uint8_t* sp = wk.src + static_cast<ptrdiff_t>(y) * wk.srcPitch;
      uint8_t* dp = wk.dst + static_cast<ptrdiff_t>(y) * wk.dstPitch;
      const uint8_t* bp = K.blend ? wk.blend + static_cast<ptrdiff_t>(y) * wk.blendPitch : nullptr;
      // The table comes from this image's own pixels, but a run never
      // reaches past the row it belongs to.
      int left = wk.width;
      for (;;) {
        if (run == end) return;
        const uint32_t byte = *run++;
        const uint32_t kind = byte >> kRunKindShift;
        if (kind == kKindRowEnd) break;
        int n = static_cast<int>(byte & kRunLengthMask) + 1;
        if (n > left) n = left;
        left -= n;
        if (kind == kKindSkip) {
          sp += n * kSourceStride<K>;
          dp += n * (K.bits / 8);
          if constexpr (K.blend) bp += n;
        } else if constexpr (K.source == Source::kAlpha) {
          if (kind == kKindTranslucent) {
            RunPixels<K, true>(c, sp, dp, bp, n);
          } else {
            RunPixels<K, false>(c, sp, dp, bp, n);
          }
        } else {
          RunPixels<K, false>(c, sp, dp, bp, n);
        }
      }
    }
  }
};

using RunFn = void (*)(const ImageWalk&, const BlendContext&);
constexpr auto kRunLoops = LoopTable<RunLoop, RunFn>();

}  // namespace

void DrawImageRuns(const ImageWalk& walk, const BlendContext& c, const LoopKey& key) {
  LoopKey k = key;
  k.trans = false;
  kRunLoops[static_cast<size_t>(IndexOfKey(k))](walk, c);
}

}  // namespace memimg
