// Text from a warm glyph cache: 1,000 characters of mixed kana, kanji and
// ASCII a frame (25 lines of 40) drawn with DrawStringToHandle, against the
// same glyph rectangles of the same cache graphic drawn straight through
// the graphics core with DrawRectGraph, in the same order and with the same
// draw brightness per rectangle, on a 1024 x 600 windowed screen, in the
// same run. Each iteration draws one frame of each kind, both presented with
// ScreenFlip. Reported per frame: the milliseconds of the draw calls (up to
// the flush of the vertex batch) and of the whole frame, for text and for
// bare quads, their ratios, and the device draw calls of each.
//
// Arguments: the font type (0 plain, 3 anti-aliased with an edge: an edged
// glyph is two rectangles, edge then body) and the body colour (0 white,
// 1 yellow). The edge is dark red. A white body between coloured edges
// switches the graphics core's colour modulation on and off at every
// rectangle, which ends the vertex batch each time: the quads pay it too.
//
// Goal: text costs at most 1.5x the bare quads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/core/core_api.h"
#include "runtime/core/text_encoding.h"
#include "runtime/font/font_api.h"
#include "runtime/font/font_handle.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/bench/bench_runtime.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kLines = 25;
constexpr int kCharsPerLine = 40;
constexpr int kFontSize = 16;
constexpr int kLineStep = 22;

// UTF-8 characters to cycle through: hiragana, katakana, kanji, ASCII.
const char* const kCharacters[] = {
    "ゲ", "ー", "ム", "の", "開", "始", "S", "t", "a", "r", "t", " ", "1", "2", "3", "か", "な",
    "カ", "ナ", "漢", "字", "表", "示", "p", "o", "w", "e", "r", "!", "エ", "ネ", "ル", "ギ", "ー",
    "札", "魔", "法", "x", "y", "z", "電", "源", "点", "へ", "ろ", "ヘ", "ロ", "?", "#", "盤", "面"};

// Line i as Shift-JIS: 40 characters starting i steps into the cycle.
std::vector<std::string> Lines() {
  constexpr int kCharacterCount = static_cast<int>(sizeof(kCharacters) / sizeof(kCharacters[0]));
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    std::string line;
    for (int c = 0; c < kCharsPerLine; ++c) {
      line += ConvertLiteralToSjis(kCharacters[(i * 7 + c) % kCharacterCount]);
    }
    lines.push_back(line);
  }
  return lines;
}

// One glyph rectangle as the text path draws it.
struct GlyphQuad {
  int x, y, srcX, srcY, w, h;
};

// The rectangles of the lines from the font's (warm) cache, placed as the
// text path places them.
std::vector<GlyphQuad> QuadsOf(const std::vector<std::string>& lines, int handle) {
  const FONTHANDLEDATA* font = GetFontRecord(handle);
  std::vector<GlyphQuad> quads;
  std::vector<FONTCHARRECORD> records;
  for (int i = 0; i < kLines; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    records.resize(line.size() + 1);
    int count = 0;
    PrepareFontGlyphs(-1, line.c_str(), handle, records.data(), &count);
    const int x = 8;
    const int y = 8 + i * kLineStep - font->heightCorrection / 2;
    int advance = 0;
    for (int r = 0; r < count; ++r) {
      const FONTCHARMAP& map = font->charMap[FontCharCode(records[static_cast<size_t>(r)])];
      if (!map.inUse) continue;
      const FONTSLOT* slot = map.slot;
      if (slot->blackBoxWidth != 0 && slot->blackBoxHeight != 0) {
        quads.push_back({x + advance + slot->originX, y + slot->topOffset,
                         (slot->index / font->cellsPerColumn) * font->cellWidth + 1,
                         (slot->index % font->cellsPerColumn) * font->cellWidth + 1, slot->blackBoxWidth,
                         slot->blackBoxHeight});
      }
      advance += slot->advance + font->spacing;
    }
  }
  return quads;
}

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_TextAgainstBareQuads(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const int bodyRed = 255;
  const int bodyGreen = 255;
  const int bodyBlue = state.range(1) == 0 ? 255 : 0;
  const int edgeRed = 120;
  const int edgeGreen = 20;
  const int edgeBlue = 20;
  if (!StartBenchRuntime(state, kWidth, kHeight, 32)) return;
  SetDrawScreen(-2);
  const int font = CreateFontToHandle("", kFontSize, -1, type, -1, 1);
  const FONTHANDLEDATA* record = GetFontRecord(font);
  if (font < 0 || record == nullptr || !record->textureCache) {
    LibraryEnd();
    state.SkipWithError("no font with a texture cache");
    return;
  }
  const std::vector<std::string> lines = Lines();
  const uint32_t body = GetColor(bodyRed, bodyGreen, bodyBlue);
  const uint32_t edge = GetColor(edgeRed, edgeGreen, edgeBlue);
  auto drawText = [&] {
    for (int i = 0; i < kLines; ++i) {
      DrawStringToHandle(8, 8 + i * kLineStep, lines[static_cast<size_t>(i)].c_str(), body, font, edge);
    }
  };
  // Warm: every glyph made and the cache picture on the device.
  drawText();
  ScreenFlip();
  const int64_t made = GetFontGlyphMakeCount();
  const std::vector<GlyphQuad> quads = QuadsOf(lines, font);
  const bool edged = (record->fontType & kFontTypeEdge) != 0 && record->edgeGraph >= 0;
  auto drawQuads = [&] {
    for (const GlyphQuad& q : quads) {
      if (edged) {
        SetDrawBright(edgeRed, edgeGreen, edgeBlue);
        DrawRectGraph(q.x, q.y, q.srcX, q.srcY, q.w, q.h, record->edgeGraph, 1, 0);
      }
      SetDrawBright(bodyRed, bodyGreen, bodyBlue);
      DrawRectGraph(q.x, q.y, q.srcX, q.srcY, q.w, q.h, record->cacheGraph, 1, 0);
    }
    SetDrawBright(255, 255, 255);
  };

  Clock::duration textDraw{};
  Clock::duration textFrame{};
  Clock::duration quadDraw{};
  Clock::duration quadFrame{};
  int64_t textCalls = 0;
  int64_t quadCalls = 0;
  for (auto _ : state) {
    for (int kind = 0; kind < 2; ++kind) {
      ClearVertexBatchDrawCount();
      const Clock::time_point start = Clock::now();
      ClearDrawScreen();
      if (kind == 0) {
        drawText();
      } else {
        drawQuads();
      }
      RenderVertexBuffer(0);
      const Clock::time_point drawn = Clock::now();
      (kind == 0 ? textCalls : quadCalls) += GetVertexBatchDrawCount();
      ScreenFlip();
      const Clock::time_point end = Clock::now();
      (kind == 0 ? textDraw : quadDraw) += drawn - start;
      (kind == 0 ? textFrame : quadFrame) += end - start;
    }
    ProcessMessage();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["glyph quads/frame"] = static_cast<double>(quads.size());
  state.counters["glyphs made"] = static_cast<double>(GetFontGlyphMakeCount() - made);
  state.counters["text draw calls"] = static_cast<double>(textCalls) / frames;
  state.counters["quads draw calls"] = static_cast<double>(quadCalls) / frames;
  state.counters["text draw ms"] = Millis(textDraw) / frames;
  state.counters["quads draw ms"] = Millis(quadDraw) / frames;
  state.counters["draw ratio"] = Millis(textDraw) / Millis(quadDraw);
  state.counters["text frame ms"] = Millis(textFrame) / frames;
  state.counters["quads frame ms"] = Millis(quadFrame) / frames;
  state.counters["frame ratio"] = Millis(textFrame) / Millis(quadFrame);
  LibraryEnd();
}
BENCHMARK(BM_TextAgainstBareQuads)
    ->Args({kFontTypeNormal, 0})
    ->Args({kFontTypeAntialiasEdge, 1})
    ->Args({kFontTypeAntialiasEdge, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
