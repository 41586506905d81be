// Software renderer speed against pixman on the same pixels of a 32-bit
// screen. Blits: 64 x 64 32-bit sprites as a plain copy (against pixman's
// SRC) and alpha blended at parameter 128 from sprites with their own alpha
// (against pixman's OVER through a solid mask of 128, and plain OVER); goals:
// the copy at least as fast as SRC, the alpha blit within 1.5 times OVER.
// Shapes: filled 32 x 32 triangles and boxes in one colour at parameter 128
// (against pixman's triangle rasteriser and box fill with OVER of the same
// colour at half alpha); goal: within 2 times pixman. Each iteration draws
// 64 sprites or shapes at spread positions.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 600;
constexpr int kSprite = 64;
constexpr int kSprites = 64;

struct Canvas {
  MEMIMG screen{};
  MEMIMG sprite{};
  pixman_image_t* pixScreen = nullptr;
  pixman_image_t* pixSprite = nullptr;
  pixman_image_t* half = nullptr;
  int xs[kSprites];
  int ys[kSprites];

  explicit Canvas(bool alpha) {
    InitMemImgTables();
    CreateMemImg(&screen, kScreenW, kScreenH, -1, 0, 1, 0, 0, 0, nullptr);
    CreateMemImg(&sprite, kSprite, kSprite, -1, 0xFF00FF, 1, 0, alpha ? 1 : 0, 0, nullptr);
    std::mt19937 rng(5);
    for (int y = 0; y < kScreenH; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(screen.Pixels + y * screen.Base->Pitch);
      for (int x = 0; x < kScreenW; ++x) row[x] = static_cast<uint32_t>(rng()) & 0xFFFFFF;
    }
    for (int y = 0; y < kSprite; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(sprite.Pixels + y * sprite.Base->Pitch);
      for (int x = 0; x < kSprite; ++x) {
        // A round sprite: opaque inside, a soft edge, clear outside.
        const int dx = x - kSprite / 2;
        const int dy = y - kSprite / 2;
        const int r2 = dx * dx + dy * dy;
        const uint32_t a = r2 < 24 * 24 ? 255 : (r2 < 31 * 31 ? 128 : 0);
        const uint32_t c = static_cast<uint32_t>(rng()) & 0xFFFFFF;
        // pixman reads premultiplied colour; keep the colour below the alpha.
        const uint32_t pre = (((c & 0xFF) * a / 255)) | ((((c >> 8) & 0xFF) * a / 255) << 8) |
                             ((((c >> 16) & 0xFF) * a / 255) << 16);
        row[x] = alpha ? (a << 24) | pre : c;
      }
    }
    for (int i = 0; i < kSprites; ++i) {
      xs[i] = static_cast<int>(rng() % (kScreenW - kSprite));
      ys[i] = static_cast<int>(rng() % (kScreenH - kSprite));
    }
    pixScreen = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH,
                                         reinterpret_cast<uint32_t*>(screen.Pixels), screen.Base->Pitch);
    pixSprite = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, kSprite, kSprite,
                                         reinterpret_cast<uint32_t*>(sprite.Pixels), sprite.Base->Pitch);
    const pixman_color_t grey = {0, 0, 0, 0x8080};
    half = pixman_image_create_solid_fill(&grey);
    const int32_t area[4] = {0, 0, kScreenW, kScreenH};
    SetMemImgDrawArea(area);
    SetMemImgDrawBright(0xFFFFFF);
  }
  ~Canvas() {
    pixman_image_unref(half);
    pixman_image_unref(pixSprite);
    pixman_image_unref(pixScreen);
    ReleaseMemImg(&sprite);
    ReleaseMemImg(&screen);
  }
};

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kSprites * kSprite * kSprite);
}

void BM_SoftrenderCopy(benchmark::State& state) {
  Canvas c(false);
  SetMemImgBlendMode(0, 255);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) DrawMemImg(&c.screen, &c.sprite, c.xs[i], c.ys[i], 0, nullptr);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_SoftrenderCopy);

void BM_PixmanSrc(benchmark::State& state) {
  Canvas c(false);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      pixman_image_composite32(PIXMAN_OP_SRC, c.pixSprite, nullptr, c.pixScreen, 0, 0, 0, 0, c.xs[i], c.ys[i],
                               kSprite, kSprite);
    }
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_PixmanSrc);

void BM_SoftrenderAlpha128(benchmark::State& state) {
  Canvas c(true);
  SetMemImgBlendMode(1, 128);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) DrawMemImg(&c.screen, &c.sprite, c.xs[i], c.ys[i], 1, nullptr);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_SoftrenderAlpha128);

void BM_PixmanOverHalfMask(benchmark::State& state) {
  Canvas c(true);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      pixman_image_composite32(PIXMAN_OP_OVER, c.pixSprite, c.half, c.pixScreen, 0, 0, 0, 0, c.xs[i], c.ys[i],
                               kSprite, kSprite);
    }
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_PixmanOverHalfMask);

void BM_PixmanOver(benchmark::State& state) {
  Canvas c(true);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      pixman_image_composite32(PIXMAN_OP_OVER, c.pixSprite, nullptr, c.pixScreen, 0, 0, 0, 0, c.xs[i], c.ys[i],
                               kSprite, kSprite);
    }
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_PixmanOver);

// The same sprites without their own alpha at p 128: the halving form.
void BM_SoftrenderHalving(benchmark::State& state) {
  Canvas c(false);
  SetMemImgBlendMode(1, 128);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) DrawMemImg(&c.screen, &c.sprite, c.xs[i], c.ys[i], 0, nullptr);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_SoftrenderHalving);

constexpr int kShape = 32;
// The colour at half alpha, premultiplied as pixman takes it.
const pixman_color_t kHalfColour = {0x8080 * 0x40 / 0xFF, 0x8080 * 0x80 / 0xFF, 0x8080 * 0xC0 / 0xFF, 0x8080};

void BM_SoftrenderTriangles(benchmark::State& state) {
  Canvas c(false);
  SetMemImgBlendMode(1, 128);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      const int32_t v[3][4] = {{c.xs[i], c.ys[i], 0, 0}, {c.xs[i] + kShape, c.ys[i], 0, 0}, {c.xs[i], c.ys[i] + kShape, 0, 0}};
      DrawPolygonMemImg(&c.screen, nullptr, v, 0, nullptr, 0x004080C0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites * kShape * kShape / 2);
}
BENCHMARK(BM_SoftrenderTriangles);

void BM_PixmanTriangles(benchmark::State& state) {
  Canvas c(false);
  pixman_image_t* colour = pixman_image_create_solid_fill(&kHalfColour);
  pixman_triangle_t tris[kSprites];
  for (int i = 0; i < kSprites; ++i) {
    tris[i].p1 = {pixman_int_to_fixed(c.xs[i]), pixman_int_to_fixed(c.ys[i])};
    tris[i].p2 = {pixman_int_to_fixed(c.xs[i] + kShape), pixman_int_to_fixed(c.ys[i])};
    tris[i].p3 = {pixman_int_to_fixed(c.xs[i]), pixman_int_to_fixed(c.ys[i] + kShape)};
  }
  for (auto _ : state) {
    // One triangle a call, as the renderer draws them.
    for (int i = 0; i < kSprites; ++i) {
      pixman_composite_triangles(PIXMAN_OP_OVER, colour, c.pixScreen, PIXMAN_a8, 0, 0, 0, 0, 1, &tris[i]);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(colour);
  state.SetItemsProcessed(state.iterations() * kSprites * kShape * kShape / 2);
}
BENCHMARK(BM_PixmanTriangles);

void BM_SoftrenderBoxes(benchmark::State& state) {
  Canvas c(false);
  SetMemImgBlendMode(1, 128);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      const RECT r = {c.xs[i], c.ys[i], c.xs[i] + kShape, c.ys[i] + kShape};
      DrawFillBoxMemImg(&c.screen, &r, 0x004080C0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites * kShape * kShape);
}
BENCHMARK(BM_SoftrenderBoxes);

void BM_PixmanBoxes(benchmark::State& state) {
  Canvas c(false);
  pixman_box32_t boxes[kSprites];
  for (int i = 0; i < kSprites; ++i) boxes[i] = {c.xs[i], c.ys[i], c.xs[i] + kShape, c.ys[i] + kShape};
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) pixman_image_fill_boxes(PIXMAN_OP_OVER, c.pixScreen, &kHalfColour, 1, &boxes[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites * kShape * kShape);
}
BENCHMARK(BM_PixmanBoxes);

}  // namespace
