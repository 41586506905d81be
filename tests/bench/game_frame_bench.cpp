// The game's typical frame through the public drawing calls: a full-screen
// background, 49 hex panels, 60 pieces (alpha-blended, a third of them
// rotated) and 300 glyph quads cut from a glyph sheet with DrawRectGraph,
// then ScreenFlip, on a 1024 x 600 windowed screen with bilinear drawing and
// the magenta colour key, as the game sets it up. Reported: frames per
// second, device draw calls (DrawPrimitiveUP) and all device calls per
// frame.
//
// The same quads sent straight through the Direct3D stand-in, with the
// states set once, are the raw throughput to compare with (together with
// the SDL2 renderer baseline of the quads benchmark in the same run).
//
// Goals: at least 60% of the raw frames per second, and fewer than 20
// device draw calls per frame.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/display/window_link.h"
#include "runtime/core/core_api.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/bench/bench_device.h"
#include "tests/bench/bench_runtime.h"
#include "tests/support/picture_encode.h"

namespace {

// The screen size and the sizes of the panels, pieces, glyphs and sheets. The raw benchmark reuses
// them for its texture coordinates.
constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kPanels = 49;
// Four 64-pixel panels fill the 256-wide sheet, and four rows of 56 take its top 224 rows.
constexpr int kPanelW = 64;
constexpr int kPanelH = 56;
constexpr int kPieces = 60;
// Eight 32 x 32 pieces fill one row, from sheet row 224 to 255.
constexpr int kPieceSide = 32;
constexpr int kGlyphs = 300;
constexpr int kGlyphSide = 16;
constexpr int kSheetSide = 256;
// A fixed handle value only passed to OpenBenchDevice, different from the quads benchmark's.
const HWND kRawWindow = reinterpret_cast<HWND>(0xBE9D);

// Hexagon-ish panels and round pieces on a magenta key, in one sheet.
uint32_t SheetTexel(int x, int y) {
  // The top 224 rows are a 4 x 4 grid of panels. px is in -32..31 and py in -28..27. A texel is
  // inside the diamond when 2|px| + |py| < 64. Each sheet column adds 0x301000 to the green base
  // colour.
  if (y < 4 * kPanelH) {
    const int px = x % kPanelW - kPanelW / 2;
    const int py = y % kPanelH - kPanelH / 2;
    // For example, at px = 10, py = 20 the sum is 40 < 64, so the texel is inside.
    const bool inside = (px < 0 ? -px : px) * 2 + (py < 0 ? -py : py) < kPanelW;
    return inside ? 0x208040u + static_cast<uint32_t>((x / kPanelW) * 0x301000) : 0xFF00FFu;
  }
  const int px = x % kPieceSide - kPieceSide / 2;
  const int py = (y - 4 * kPanelH) % kPieceSide - kPieceSide / 2;
  // Below the panels, each piece is a disc whose squared radius is under 200, about 14 pixels.
  // Everything else is magenta, the colour the runtime keys out.
  return px * px + py * py < 200 ? 0xC03020u : 0xFF00FFu;
}

// Glyph-like strokes, white on the key.
uint32_t GlyphTexel(int x, int y) { return ((x * 7 + y * 3) % 11 < 4) ? 0xFFFFFFu : 0xFF00FFu; }

// Both benchmarks build this scene, so they draw identical positions and glyph cells.
struct Scene {
  std::vector<int> panelX, panelY, pieceX, pieceY, glyphX, glyphY, glyphCell;
  Scene() {
    // The seed is fixed and pieces draw their numbers before glyphs, so the layout repeats from
    // run to run.
    std::mt19937 random(7);
    for (int i = 0; i < kPanels; ++i) {
      // Panels lie in seven rows of seven, 48 pixels apart, with odd rows shifted 24. For example,
      // i = 8 (column 1, row 1) lands at (192, 82).
      panelX.push_back(120 + (i % 7) * 48 + ((i / 7) % 2) * 24);
      panelY.push_back(40 + (i / 7) * 42);
    }
    for (int i = 0; i < kPieces; ++i) {
      pieceX.push_back(static_cast<int>(random() % (kWidth - kPieceSide)));
      pieceY.push_back(static_cast<int>(random() % (kHeight - kPieceSide)));
    }
    for (int i = 0; i < kGlyphs; ++i) {
      // There are 25 glyphs per row in 12 rows. They run from x = 600 to 984, and from y = 300
      // down to 498, with rows 18 pixels apart.
      glyphX.push_back(600 + (i % 25) * kGlyphSide);
      glyphY.push_back(300 + (i / 25) * (kGlyphSide + 2));
      // The cell is one of the 16 x 16 = 256 glyph cells of the sheet.
      glyphCell.push_back(static_cast<int>(random() % ((kSheetSide / kGlyphSide) * (kSheetSide / kGlyphSide))));
    }
  }
};

void BM_GameFrameThroughTheRuntime(benchmark::State& state) {
  // The colour depth is 16 bits, matching the R5G6B5 back buffer of the raw benchmark.
  if (!StartBenchRuntime(state, kWidth, kHeight, 16)) return;
  SetDrawScreen(-2);
  SetDrawMode(1);
  // The magenta key is set before the pictures below are created.
  SetTransColor(255, 0, 255);
  const std::vector<uint8_t> background = EncodeRgbPng(
      kWidth, kHeight, [](int x, int y) { return static_cast<uint32_t>(((x / 4) << 16) | ((y / 3) << 8) | 60); });
  const std::vector<uint8_t> sheet = EncodeRgbPng(kSheetSide, kSheetSide, SheetTexel);
  const std::vector<uint8_t> glyphs = EncodeRgbPng(kSheetSide, kSheetSide, GlyphTexel);
  const int backgroundGraph = CreateGraphFromMem(background.data(), static_cast<int>(background.size()));
  const int sheetGraph = CreateGraphFromMem(sheet.data(), static_cast<int>(sheet.size()));
  const int glyphGraph = CreateGraphFromMem(glyphs.data(), static_cast<int>(glyphs.size()));
  int panels[16];
  int pieces[8];
  bool ok = backgroundGraph >= 0 && sheetGraph >= 0 && glyphGraph >= 0;
  // ok stops the loop at the first failed handle, so no later sub-graph is cut from a bad sheet.
  for (int i = 0; ok && i < 16; ++i) {
    // Panel i comes from grid cell (i % 4, i / 4) of the sheet. For example, i = 5 is cut at (64,
    // 56).
    panels[i] = CreateSubGraph((i % 4) * kPanelW, (i / 4) * kPanelH, kPanelW, kPanelH, sheetGraph);
    ok = panels[i] >= 0;
  }
  for (int i = 0; ok && i < 8; ++i) {
    pieces[i] = CreateSubGraph(i * kPieceSide, 4 * kPanelH, kPieceSide, kPieceSide, sheetGraph);
    ok = pieces[i] >= 0;
  }
  if (!ok) {
    // The runtime is shut down before skipping, as on every exit after it started.
    LibraryEnd();
    state.SkipWithError("the pictures did not load");
    return;
  }
  const Scene scene;
  const int cellsPerRow = kSheetSide / kGlyphSide;
  int64_t drawCalls = 0;
  int64_t deviceCalls = 0;
  // Ten pumps first clear what start-up queued, so that it is not counted in a steady frame.
  for (int i = 0; i < 10; ++i) ProcessMessage();
  for (auto _ : state) {
    ClearVertexBatchDrawCount();
    // The device call count only grows, so the frame's share is its difference across the frame.
    const int64_t callsBefore = GetD3DDeviceCallCount();
    ClearDrawScreen();
    SetDrawBlendMode(0, 255);
    DrawGraph(0, 0, backgroundGraph, 0);
    for (int i = 0; i < kPanels; ++i) DrawGraph(scene.panelX[i], scene.panelY[i], panels[i % 16], 1);
    // Pieces blend at 220. The raw benchmark matches this with a vertex alpha of 0xDC.
    SetDrawBlendMode(1, 220);
    for (int i = 0; i < kPieces; ++i) {
      // Every third piece (20 of 60) is drawn rotated by 0.1 * i radians about its centre at scale
      // 1.
      if (i % 3 == 0) {
        DrawRotateGraph(scene.pieceX[i] + kPieceSide / 2, scene.pieceY[i] + kPieceSide / 2, 1.0, 0.1 * i,
                        pieces[i % 8], 1, 0);
      } else {
        DrawGraph(scene.pieceX[i], scene.pieceY[i], pieces[i % 8], 1);
      }
    }
    SetDrawBlendMode(0, 255);
    for (int i = 0; i < kGlyphs; ++i) {
      const int cell = scene.glyphCell[i];
      // The cell number picks the source rectangle. For example, cell 37 is cut at (80, 32).
      DrawRectGraph(scene.glyphX[i], scene.glyphY[i], (cell % cellsPerRow) * kGlyphSide,
                    (cell / cellsPerRow) * kGlyphSide, kGlyphSide, kGlyphSide, glyphGraph, 1, 0);
    }
    ScreenFlip();
    // The counts are read after ScreenFlip, so they include the batch it flushes.
    drawCalls += GetVertexBatchDrawCount();
    deviceCalls += GetD3DDeviceCallCount() - callsBefore;
    ProcessMessage();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["draw calls/frame"] = static_cast<double>(drawCalls) / frames;
  state.counters["device calls/frame"] = static_cast<double>(deviceCalls) / frames;
  LibraryEnd();
}
BENCHMARK(BM_GameFrameThroughTheRuntime)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 410 quads of the same sizes as three DrawPrimitiveUP calls (one
// per texture) with the states set once, straight through the stand-in.
void BM_GameFrameRawStandIn(benchmark::State& state) {
  // R5G6B5 matches the runtime benchmark's 16-bit screen.
  BenchDevice bench = OpenBenchDevice(kRawWindow, "frame", kWidth, kHeight, D3DFMT_R5G6B5);
  if (bench.device == nullptr) {
    state.SkipWithError("no display or no device");
    return;
  }
  IDirect3DDevice9* device = bench.device;
  // Three textures as the runtime holds them: background 1024 x 1024, two
  // sheets of 256 x 256.
  IDirect3DTexture9* textures[3] = {};
  // The background texture is square. Its quad samples v only up to 600 / 1024, about 0.586.
  const int sides[3][2] = {{1024, 1024}, {kSheetSide, kSheetSide}, {kSheetSide, kSheetSide}};
  for (int t = 0; t < 3; ++t) {
    device->CreateTexture(sides[t][0], sides[t][1], 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
    D3DLOCKED_RECT lock;
    textures[t]->LockRect(0, &lock, nullptr, 0);
    for (int y = 0; y < sides[t][1]; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch);
      for (int x = 0; x < sides[t][0]; ++x) {
        // The sheets get full alpha here, so magenta is drawn rather than keyed out. The
        // background is a flat opaque grey.
        row[x] = t == 0 ? 0xFF404040u : ((t == 1 ? SheetTexel(x, y) : GlyphTexel(x, y)) | 0xFF000000u);
      }
    }
    textures[t]->UnlockRect(0);
  }
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
  };
  std::vector<Vertex> batch;
  // Each quad appends six vertices, shifted half a pixel, with the same winding as the quads
  // benchmark: (tl, tr, bl) and (br, bl, tr).
  auto quad = [&](float x, float y, float w, float h, float u0, float v0, float u1, float v1, D3DCOLOR c) {
    const float x0 = x - 0.5f;
    const float y0 = y - 0.5f;
    const Vertex tl{x0, y0, 0, 1, c, u0, v0};
    const Vertex tr{x0 + w, y0, 0, 1, c, u1, v0};
    const Vertex bl{x0, y0 + h, 0, 1, c, u0, v1};
    const Vertex br{x0 + w, y0 + h, 0, 1, c, u1, v1};
    batch.insert(batch.end(), {tl, tr, bl, br, bl, tr});
  };
  // Each flush binds one texture, draws everything batched since the last flush (vertices / 3
  // triangles), and empties the batch.
  auto flush = [&](int texture) {
    device->SetTexture(0, textures[texture]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(batch.size() / 3), batch.data(), sizeof(Vertex));
    batch.clear();
  };
  const Scene scene;
  // Each glyph cell is 16 / 256 = 0.0625 of the sheet in u and v.
  const float cell = static_cast<float>(kGlyphSide) / kSheetSide;
  const int cellsPerRow = kSheetSide / kGlyphSide;
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    device->BeginScene();
    quad(0, 0, kWidth, kHeight, 0, 0, static_cast<float>(kWidth) / 1024, static_cast<float>(kHeight) / 1024,
         0xFFFFFFFFu);
    // The background is drawn alone with its own texture. Panels and pieces then share the sheet
    // texture in one call, making three draw calls per frame.
    flush(0);
    // pw is 0.25 and ph is 0.21875. For example, panel k = 5 samples u 0.25..0.5 and v
    // 0.21875..0.4375.
    const float pw = static_cast<float>(kPanelW) / kSheetSide;
    const float ph = static_cast<float>(kPanelH) / kSheetSide;
    for (int i = 0; i < kPanels; ++i) {
      const int k = i % 16;
      quad(static_cast<float>(scene.panelX[i]), static_cast<float>(scene.panelY[i]), kPanelW, kPanelH, (k % 4) * pw,
           (k / 4) * ph, (k % 4 + 1) * pw, (k / 4 + 1) * ph, 0xFFFFFFFFu);
    }
    const float ps = static_cast<float>(kPieceSide) / kSheetSide;
    // Pieces are all axis-aligned here. Their v runs from 4 * ph = 0.875 to 1.0, the bottom row of
    // the sheet.
    for (int i = 0; i < kPieces; ++i) {
      const int k = i % 8;
      quad(static_cast<float>(scene.pieceX[i]), static_cast<float>(scene.pieceY[i]), kPieceSide, kPieceSide, k * ps,
           4 * ph, (k + 1) * ps, 4 * ph + ps, 0xDCFFFFFFu);
    }
    flush(1);
    for (int i = 0; i < kGlyphs; ++i) {
      const int c = scene.glyphCell[i];
      quad(static_cast<float>(scene.glyphX[i]), static_cast<float>(scene.glyphY[i]), kGlyphSide, kGlyphSide,
           (c % cellsPerRow) * cell, (c / cellsPerRow) * cell, (c % cellsPerRow + 1) * cell,
           (c / cellsPerRow + 1) * cell, 0xFFFFFFFFu);
    }
    flush(2);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  device->SetTexture(0, nullptr);
  // The textures were unbound first, so each release drops the last reference this code holds.
  for (IDirect3DTexture9* t : textures) t->Release();
  CloseBenchDevice(&bench);
}
BENCHMARK(BM_GameFrameRawStandIn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
