// Sprite throughput: 2,000 textured, alpha-blended 64 x 64 quads a frame on a
// 1024 x 600 window, drawn through the Direct3D stand-in as the runtime's
// vertex batch sends them (runs of 389 quads per DrawPrimitiveUP), against
// SDL2's own OpenGL renderer drawing the same quads with SDL_RenderGeometry
// and with SDL_RenderCopy, on the same GL driver, in the same run. Each
// iteration is one frame including the present; the rate is frames/s.
//
// The goal: the stand-in's frames per second at least those of SDL2's
// renderer.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/display/window_link.h"
#include "tests/bench/bench_device.h"

namespace {

// The window is 1024 x 600 and every sprite is a 64 x 64 square.
constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kQuads = 2000;
constexpr int kSprite = 64;
// The batch buffer holds 389 x 6 = 2,334 vertices. 2,000 quads make five full runs (1,945 quads)
// and a last run of 55, so each frame makes six DrawPrimitiveUP calls.
constexpr int kQuadsPerBatch = 389;  // the runtime's one-texture batch: 2,340 vertices
// A fixed handle value that is only passed to OpenBenchDevice; the frame benchmark uses a
// different one.
const HWND kBenchWindow = reinterpret_cast<HWND>(0xBE9C);

// One quad's top-left corner in pixels and its vertex alpha. Both renderers draw the same list.
struct Sprite {
  float x, y;
  uint8_t alpha;
};

// The fixed seed gives both benchmarks the same 2,000 sprites. With x in 0..959 and y in 0..535,
// every 64 x 64 quad stays inside the window. Alpha runs from 64 to 255.
std::vector<Sprite> Sprites() {
  std::mt19937 random(42);
  std::vector<Sprite> sprites(kQuads);
  for (Sprite& s : sprites) {
    s.x = static_cast<float>(random() % (kWidth - kSprite));
    s.y = static_cast<float>(random() % (kHeight - kSprite));
    s.alpha = static_cast<uint8_t>(64 + random() % 192);
  }
  return sprites;
}

// A soft-edged disc: alpha falls off towards the edges.
std::vector<uint32_t> SpritePixels() {
  // The pixels are ARGB packed into one 32-bit word, row by row. This is the layout of
  // D3DFMT_A8R8G8B8 and SDL_PIXELFORMAT_ARGB8888.
  std::vector<uint32_t> pixels(kSprite * kSprite);
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      int dx = x - kSprite / 2, dy = y - kSprite / 2;
      // This is the squared distance from the centre (32, 32). 1,024 is 32 squared, so alpha falls
      // linearly with it to zero at radius 32. For example, d = 512 gives 255 - 127 = 128.
      int d = dx * dx + dy * dy;
      uint32_t a = d >= 1024 ? 0 : 255 - d * 255 / 1024;
      // Red is x * 4 and green is y * 4 (0..252 each); blue is a fixed 0x80.
      pixels[y * kSprite + x] = (a << 24) | (static_cast<uint32_t>(x * 4) << 16) | (y * 4 << 8) | 0x80;
    }
  }
  return pixels;
}

SDL_Window* OpenWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // The window is hidden and created for OpenGL. A failed creation comes back as nullptr, which
  // the caller treats as no display.
  return SDL_CreateWindow("quads", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

void BM_StandInQuads(benchmark::State& state) {
  BenchDevice bench = OpenBenchDevice(kBenchWindow, "quads", kWidth, kHeight, D3DFMT_X8R8G8B8);
  if (bench.device == nullptr) {
    state.SkipWithError("no display or no device");
    return;
  }
  IDirect3DDevice9* device = bench.device;
  IDirect3DTexture9* texture = nullptr;
  device->CreateTexture(kSprite, kSprite, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  D3DLOCKED_RECT lock;
  texture->LockRect(0, &lock, nullptr, 0);
  std::vector<uint32_t> pixels = SpritePixels();
  for (int y = 0; y < kSprite; ++y) {
    // Rows are copied one at a time because the locked pitch may be wider than the 256 bytes of a
    // texture row.
    std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch, &pixels[y * kSprite], kSprite * 4);
  }
  texture->UnlockRect(0);

  // The states the runtime's alpha-blend mode sets.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // With the reference at 0 and GREATER, fully transparent texels are discarded before blending.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // The colour comes from the texture alone, and the alpha is texture alpha times diffuse alpha.
  // That is how each sprite's vertex alpha fades it.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTexture(0, texture);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);

  // The field order matches the FVF set above: position with rhw, diffuse colour, then one texture
  // coordinate pair.
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
  };
  std::vector<Sprite> sprites = Sprites();
  std::vector<Vertex> batch(kQuadsPerBatch * 6);
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 40), 1.0f, 0);
    device->BeginScene();
    int inBatch = 0;
    for (int i = 0; i < kQuads; ++i) {
      const Sprite& s = sprites[i];
      // Shifting by half a pixel puts texel centres on pixel centres under Direct3D 9's
      // rasterization rules.
      float x0 = s.x - 0.5f, y0 = s.y - 0.5f, x1 = x0 + kSprite, y1 = y0 + kSprite;
      // The vertex colour is white with the sprite's alpha, so only the alpha stage changes the
      // result.
      D3DCOLOR c = static_cast<D3DCOLOR>(s.alpha) << 24 | 0xFFFFFF;
      Vertex* v = &batch[inBatch * 6];
      v[0] = {x0, y0, 0, 1, c, 0, 0};
      v[1] = {x1, y0, 0, 1, c, 1, 0};
      v[2] = {x0, y1, 0, 1, c, 0, 1};
      v[3] = {x1, y1, 0, 1, c, 1, 1};
      // The second triangle reuses the bottom-left and top-right corners, giving (tl, tr, bl) and
      // (br, bl, tr).
      v[4] = v[2];
      v[5] = v[1];
      // A run is drawn when it is full or at the last sprite, so the final partial run of 55 is
      // not lost. inBatch * 2 is the triangle count.
      if (++inBatch == kQuadsPerBatch || i == kQuads - 1) {
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, inBatch * 2, batch.data(), sizeof(Vertex));
        inBatch = 0;
      }
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // kIsRate divides the iteration count by the elapsed time, giving frames per second.
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The texture is unbound before its release so the device no longer refers to it.
  device->SetTexture(0, nullptr);
  texture->Release();
  CloseBenchDevice(&bench);
}
// Real time is measured because the device and the present do work that the process's CPU time
// does not show.
BENCHMARK(BM_StandInQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// SDL2's renderer: argument 0 draws all quads with one SDL_RenderGeometry,
// 1 with one SDL_RenderCopy each.
void BM_SdlRendererQuads(benchmark::State& state) {
  SDL_Window* window = OpenWindow();
  if (window == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  // The hints are set before SDL_CreateRenderer, which reads them. With vsync off, the present
  // does not cap the rate at the display refresh.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    SDL_DestroyWindow(window);
    state.SkipWithError((std::string("no SDL2 OpenGL renderer: ") + SDL_GetError()).c_str());
    return;
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSprite, kSprite);
  std::vector<uint32_t> pixels = SpritePixels();
  // The pitch of 256 bytes is one 64-pixel row of 4-byte pixels.
  SDL_UpdateTexture(texture, nullptr, pixels.data(), kSprite * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);

  std::vector<Sprite> sprites = Sprites();
  std::vector<SDL_Vertex> vertices(kQuads * 4);
  std::vector<int> indices(kQuads * 6);
  // The argument is fixed for the whole run and chooses the geometry path or the copy path.
  bool geometry = state.range(0) == 0;
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 40, 255);
    SDL_RenderClear(renderer);
    if (geometry) {
      for (int i = 0; i < kQuads; ++i) {
        const Sprite& s = sprites[i];
        SDL_Color c{255, 255, 255, s.alpha};
        // No half-pixel shift is applied here, since SDL's renderer uses its own pixel convention.
        float x0 = s.x, y0 = s.y, x1 = x0 + kSprite, y1 = y0 + kSprite;
        // The vertices and indices are rebuilt every frame, so this path pays the same per-frame
        // build cost as the Direct3D path.
        SDL_Vertex* v = &vertices[i * 4];
        v[0] = {{x0, y0}, c, {0, 0}};
        v[1] = {{x1, y0}, c, {1, 0}};
        v[2] = {{x0, y1}, c, {0, 1}};
        v[3] = {{x1, y1}, c, {1, 1}};
        int* k = &indices[i * 6];
        // Six indices per quad select its four vertices with the same winding as the Direct3D
        // triangles.
        k[0] = i * 4;
        k[1] = i * 4 + 1;
        k[2] = i * 4 + 2;
        k[3] = i * 4 + 3;
        k[4] = i * 4 + 2;
        k[5] = i * 4 + 1;
      }
      SDL_RenderGeometry(renderer, texture, vertices.data(), kQuads * 4, indices.data(), kQuads * 6);
    } else {
      for (const Sprite& s : sprites) {
        // The alpha mod is set before each copy so every sprite gets its own alpha. The integer
        // rectangle loses nothing because the positions are whole numbers.
        SDL_SetTextureAlphaMod(texture, s.alpha);
        SDL_Rect dest{static_cast<int>(s.x), static_cast<int>(s.y), kSprite, kSprite};
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
      }
    }
    SDL_RenderPresent(renderer);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}
// Both arguments are registered, so the geometry and copy variants appear side by side.
BENCHMARK(BM_SdlRendererQuads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
