// GetGlyphOutlineA and GetGlyphOutlineW: one glyph of the selected font as a
// monochrome or grey-level bitmap, with its GDI metrics.
//
// The outline comes from FreeType (hinted for the target: monochrome for
// GGO_BITMAP, grey otherwise), gets the font's synthetic bold and slant, then
// the caller's MAT2, and is rasterised into GDI's layout: rows top-down, each
// padded to 4 bytes, 1 bit per pixel with the high bit first, or 1 byte per
// pixel holding a coverage level of 0..4, 0..16 or 0..64. The black box and
// origin are measured on the rendered pixels, so the box is exactly the
// bitmap's: its outermost rows and columns carry ink.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/gdi/code_page_text.h"
#include "platform/gdi/font_internal.h"

namespace {

// A bitmap beyond this (a 2,048-pixel square of grey) is refused: text is
// drawn far smaller, while a hostile font or MAT2 could ask for gigabytes.
constexpr uint64_t kMaxGlyphPixels = uint64_t{4} << 20;
constexpr FT_Fixed kOne = 0x10000;
constexpr DWORD kError = static_cast<DWORD>(GDI_ERROR);

int LevelsOf(UINT format) {
  switch (format) {
    case GGO_GRAY2_BITMAP:
      return 4;
    case GGO_GRAY4_BITMAP:
      return 16;
    case GGO_GRAY8_BITMAP:
      return 64;
    default:
      return 0;
  }
}

FT_Fixed FixedOf(FIXED f) { return static_cast<FT_Fixed>(f.value) * kOne + f.fract; }

bool IsIdentity(const MAT2& m) {
  return FixedOf(m.eM11) == kOne && FixedOf(m.eM12) == 0 && FixedOf(m.eM21) == 0 &&
         FixedOf(m.eM22) == kOne;
}

// Nothing to draw (a space): GDI reports a 1 x 1 box and no bytes.
DWORD Empty(GLYPHMETRICS* metrics) {
  metrics->gmBlackBoxX = 1;
  metrics->gmBlackBoxY = 1;
  return 0;
}

// Hinting can close a stem thinner than a pixel to nothing: at some sizes
// the grid-fitted underscore of a gothic face is a bar of zero height. GDI's
// scan converter keeps such a stem as one row (or column) of pixels, the one
// whose centre lies nearest the stem's middle; this does the same on the
// outline, so that both the monochrome and the grey rasterisers draw it.
// The unhinted outline (the same points in the same order) gives the
// stem's middle. Returns false when the glyph cannot be loaded again.
bool KeepCollapsedStem(FT_Face face, FT_UInt index, FT_Int32 flags) {
  FT_Outline* outline = &face->glyph->outline;
  if (outline->n_points == 0 || (flags & FT_LOAD_NO_HINTING) != 0) return true;
  FT_BBox hinted;
  FT_Outline_Get_CBox(outline, &hinted);
  const bool flatX = hinted.xMax == hinted.xMin;
  const bool flatY = hinted.yMax == hinted.yMin;
  if (!flatX && !flatY) return true;
  std::vector<FT_Vector> points(outline->points, outline->points + outline->n_points);
  if (FT_Load_Glyph(face, index, flags | FT_LOAD_NO_HINTING) != 0) return false;
  FT_Outline* plain = &face->glyph->outline;
  if (static_cast<size_t>(plain->n_points) != points.size()) return FT_Load_Glyph(face, index, flags) == 0;
  FT_BBox unhinted;
  FT_Outline_Get_CBox(plain, &unhinted);
  // Maps one axis of the unhinted points into the pixel (of the two beside
  // the flat edge) whose centre is nearest their middle.
  auto widen = [&](FT_Pos edge, FT_Pos low, FT_Pos high, FT_Pos FT_Vector::*axis) {
    if (high <= low) return;
    const FT_Pos middle = (low + high) / 2;
    FT_Pos start = edge & ~63;
    if ((edge & 63) == 0 && middle < edge) start -= 64;
    for (size_t i = 0; i < points.size(); ++i) {
      points[i].*axis = start + (plain->points[i].*axis - low) * 64 / (high - low);
    }
  };
  if (flatX) widen(hinted.xMin, unhinted.xMin, unhinted.xMax, &FT_Vector::x);
  if (flatY) widen(hinted.yMin, unhinted.yMin, unhinted.yMax, &FT_Vector::y);
  if (FT_Load_Glyph(face, index, flags) != 0) return false;
  std::copy(points.begin(), points.end(), face->glyph->outline.points);
  return true;
}

SHORT RoundPixels(FT_Pos value) {
  long pixels = std::lround(static_cast<double>(value) / 64.0);
  return static_cast<SHORT>(std::clamp(pixels, -32768L, 32767L));
}

// The area around the glyph origin that a glyph may ink (26.6 pixels):
// from one em before the em square to one em past it in both directions,
// through the font's slant and the caller's matrix.
FT_BBox CellReach(const gdi::Font& font, const MAT2& matrix) {
  const FT_Pos em = static_cast<FT_Pos>(std::max(font.ppem, 1)) * 64 + font.emboldenX;
  FT_Vector corners[4] = {{-em, -em}, {2 * em, -em}, {-em, 2 * em}, {2 * em, 2 * em}};
  FT_BBox reach = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  for (FT_Vector& c : corners) {
    if (font.oblique) {
      FT_Matrix shear = {kOne, gdi::kObliqueShear, 0, kOne};
      FT_Vector_Transform(&c, &shear);
    }
    if (!IsIdentity(matrix)) {
      FT_Matrix m = {FixedOf(matrix.eM11), FixedOf(matrix.eM21), FixedOf(matrix.eM12), FixedOf(matrix.eM22)};
      FT_Vector_Transform(&c, &m);
    }
    reach.xMin = std::min(reach.xMin, c.x);
    reach.yMin = std::min(reach.yMin, c.y);
    reach.xMax = std::max(reach.xMax, c.x);
    reach.yMax = std::max(reach.yMax, c.y);
  }
  return reach;
}

DWORD GlyphOutline(HDC dc, bool fromCodePage, UINT character, UINT format, GLYPHMETRICS* metrics,
                   DWORD bufferSize, LPVOID buffer, const MAT2* matrix) {
  if (metrics == nullptr || matrix == nullptr) return kError;
  UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  bool mono = kind == GGO_BITMAP;
  int levels = LevelsOf(kind);
  if (kind != GGO_METRICS && !mono && levels == 0) return kError;
  std::shared_ptr<gdi::Font> font = gdi::SelectedFont(dc);
  if (font == nullptr) return kError;

  bool byIndex = (format & GGO_GLYPH_INDEX) != 0;
  char32_t code = character;
  if (!byIndex && fromCodePage) code = gdi::DecodeCodePageCharacter(font->codePage, character);

  std::lock_guard<std::mutex> guard(gdi::FreeTypeLock());
  FT_Face face = gdi::FaceOf(font->face);
  if (FT_Activate_Size(font->size) != 0) return kError;
  // A character the font lacks shows its missing-glyph box, as in GDI.
  FT_UInt index = byIndex ? character : code != 0 ? FT_Get_Char_Index(face, code) : 0;
  if (index >= static_cast<FT_UInt>(face->num_glyphs)) return kError;
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if ((format & GGO_UNHINTED) != 0) flags |= FT_LOAD_NO_HINTING;
  if (FT_Load_Glyph(face, index, flags) != 0) return kError;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return kError;
  if (!KeepCollapsedStem(face, index, flags)) return kError;
  FT_GlyphSlot slot = face->glyph;

  FT_Outline* outline = &slot->outline;
  FT_Vector advance = {slot->advance.x, 0};
  if (font->emboldenX != 0) {
    FT_Outline_EmboldenXY(outline, font->emboldenX, 0);
    advance.x += font->emboldenX;
  }
  if (font->oblique) {
    FT_Matrix shear = {kOne, gdi::kObliqueShear, 0, kOne};
    FT_Outline_Transform(outline, &shear);
  }
  if (!IsIdentity(*matrix)) {
    // GDI's x' = eM11 x + eM21 y, y' = eM12 x + eM22 y.
    FT_Matrix m = {FixedOf(matrix->eM11), FixedOf(matrix->eM21), FixedOf(matrix->eM12),
                   FixedOf(matrix->eM22)};
    FT_Outline_Transform(outline, &m);
    FT_Vector_Transform(&advance, &m);
  }
  *metrics = GLYPHMETRICS{};
  metrics->gmCellIncX = RoundPixels(advance.x);
  metrics->gmCellIncY = RoundPixels(advance.y);

  FT_BBox box;
  if (FT_Outline_Get_BBox(outline, &box) != 0) return kError;
  // Only what a character cell can show is drawn: the em square with one em
  // around it on every side, slanted and transformed as the outline was. A
  // damaged font's far-flung points would otherwise make every glyph a
  // bitmap of millions of pixels.
  const FT_BBox reach = CellReach(*font, *matrix);
  box.xMin = std::max(box.xMin, reach.xMin);
  box.yMin = std::max(box.yMin, reach.yMin);
  box.xMax = std::min(box.xMax, reach.xMax);
  box.yMax = std::min(box.yMax, reach.yMax);
  int64_t xMin = box.xMin & ~63;
  int64_t yMin = box.yMin & ~63;
  int64_t width = (((box.xMax + 63) & ~63) - xMin) / 64;
  int64_t height = (((box.yMax + 63) & ~63) - yMin) / 64;
  if (outline->n_points == 0 || width <= 0 || height <= 0) return Empty(metrics);
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxGlyphPixels) return kError;

  // Rasterise at full depth, then trim to the pixels that keep ink at the
  // asked-for depth, so that the black box is exactly the bitmap's.
  std::vector<unsigned char> raster(static_cast<size_t>(width * height), 0);
  FT_Bitmap target{};
  target.rows = static_cast<unsigned>(height);
  target.width = static_cast<unsigned>(width);
  target.pitch = static_cast<int>(width);
  target.buffer = raster.data();
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  target.num_grays = 256;
  if (mono) {
    target.pixel_mode = FT_PIXEL_MODE_MONO;
    target.num_grays = 2;
    target.pitch = static_cast<int>((width + 7) / 8);
  }
  FT_Outline_Translate(outline, static_cast<FT_Pos>(-xMin), static_cast<FT_Pos>(-yMin));
  if (FT_Outline_Get_Bitmap(gdi::FreeTypeLibrary(), outline, &target) != 0) return kError;
  const int depth = kind == GGO_METRICS ? LevelsOf(GGO_GRAY8_BITMAP) : levels;
  if (!mono) {
    for (unsigned char& v : raster) v = static_cast<unsigned char>((v * depth + 127) / 255);
  }
  auto level = [&](int64_t x, int64_t y) -> int {
    if (mono) return (raster[static_cast<size_t>(y * target.pitch + x / 8)] >> (7 - x % 8)) & 1;
    return raster[static_cast<size_t>(y * width + x)];
  };
  int64_t left = width, right = -1, top = height, bottom = -1;
  for (int64_t y = 0; y < height; ++y) {
    const unsigned char* row = raster.data() + y * target.pitch;
    const size_t rowBytes = static_cast<size_t>(mono ? (width + 7) / 8 : width);
    if (std::all_of(row, row + rowBytes, [](unsigned char v) { return v == 0; })) continue;
    top = std::min(top, y);
    bottom = y;
    for (int64_t x = 0; x < left; ++x) {
      if (level(x, y) != 0) left = x;
    }
    for (int64_t x = width - 1; x > right; --x) {
      if (level(x, y) != 0) right = x;
    }
  }
  if (right < 0) return Empty(metrics);
  const int64_t boxWidth = right - left + 1;
  const int64_t boxHeight = bottom - top + 1;
  metrics->gmBlackBoxX = static_cast<UINT>(boxWidth);
  metrics->gmBlackBoxY = static_cast<UINT>(boxHeight);
  metrics->gmptGlyphOrigin.x = static_cast<LONG>(xMin / 64 + left);
  metrics->gmptGlyphOrigin.y = static_cast<LONG>(yMin / 64 + height - top);
  if (kind == GGO_METRICS) return 0;

  uint64_t pitch = mono ? (static_cast<uint64_t>(boxWidth) + 31) / 32 * 4 : (static_cast<uint64_t>(boxWidth) + 3) & ~uint64_t{3};
  uint64_t size = pitch * static_cast<uint64_t>(boxHeight);
  if (buffer == nullptr || bufferSize == 0) return static_cast<DWORD>(size);
  if (bufferSize < size) return kError;
  auto* pixels = static_cast<unsigned char*>(buffer);
  std::memset(pixels, 0, static_cast<size_t>(size));
  for (int64_t y = 0; y < boxHeight; ++y) {
    unsigned char* row = pixels + static_cast<size_t>(y) * pitch;
    for (int64_t x = 0; x < boxWidth; ++x) {
      int v = level(left + x, top + y);
      if (mono) {
        row[x / 8] |= static_cast<unsigned char>(v << (7 - x % 8));
      } else {
        row[x] = static_cast<unsigned char>(v);
      }
    }
  }
  return static_cast<DWORD>(size);
}

}  // namespace

DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix) {
  return GlyphOutline(dc, true, character, format, metrics, bufferSize, buffer, matrix);
}

DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix) {
  return GlyphOutline(dc, false, character & 0xFFFF, format, metrics, bufferSize, buffer, matrix);
}
