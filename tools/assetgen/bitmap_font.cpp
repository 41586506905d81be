/*
 * Renders one bitmap font style into two files. FreeType rasterises each requested character, and
 * the line height is measured over all inked glyphs. Each glyph gets a cell as tall as the line,
 * with room for a rim or shadow. The cells are packed in rows on the narrowest power-of-two page
 * and coloured into a BGRA DDS picture. An SFF table then maps every UTF-16 unit to a record of
 * its cell. FontJobs wraps one RenderBitmapFont call per kBitmapFonts entry as a Job and reads the
 * gothic file path that InitFaces must have set first.
 */
#include "tools/assetgen/bitmap_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/font_characters.h"

namespace assetgen {

const BitmapFontStyle kBitmapFonts[4] = {
    {"font_normal", 16, 0, false},
    {"font_normal_e", 16, 1, false},
    {"font_title", 22, 0, true},
    {"font_title_e", 22, 2, true},
};

namespace {

constexpr int kMaxPageSide = 2048;
// The DDS header size field; after the 4-byte "DDS " magic, pixel data starts at byte 128.
constexpr uint32_t kDdsHeaderSize = 124;
// DDS header flags: caps, height, width, pitch, pixel format.
constexpr uint32_t kDdsFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;
constexpr uint32_t kDdsPixelFormatSize = 32;
// DDS pixel-format flags for uncompressed RGB with an alpha channel.
constexpr uint32_t kDdsRgbWithAlpha = 0x40 | 0x1;
constexpr uint32_t kDdsCapsTexture = 0x1000;

struct Glyph {
  char16_t code;
  // At most 255, since the table stores it in one byte.
  int width;  // cell width: the advance plus the rim
  std::vector<float> fill;  // coverage, width x cell height
};

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr int kPageRowGrain = 16;

// Rounds v up to a multiple of grain, e.g. 630 with grain 16 gives 640.
int RoundUp(int v, int grain) { return (v + grain - 1) / grain * grain; }

std::vector<uint8_t> MakeDds(int width, int height, const std::vector<uint8_t>& bgra) {
  std::vector<uint8_t> out(4 + kDdsHeaderSize, 0);
  out[0] = 'D';
  out[1] = 'D';
  out[2] = 'S';
  out[3] = ' ';
  const size_t h = 4;
  Put32(out, h + 0, kDdsHeaderSize);
  Put32(out, h + 4, kDdsFlags);
  Put32(out, h + 8, static_cast<uint32_t>(height));
  Put32(out, h + 12, static_cast<uint32_t>(width));
  // The pitch: bytes per row, four per pixel with no padding.
  Put32(out, h + 16, static_cast<uint32_t>(width) * 4);
  Put32(out, h + 72, kDdsPixelFormatSize);
  Put32(out, h + 76, kDdsRgbWithAlpha);
  Put32(out, h + 84, 32);
  // 32 bits per pixel; the masks put blue, green, red and alpha in bytes 0 to 3 of each
  // little-endian pixel, the order of bgra.
  Put32(out, h + 88, 0x00FF0000);
  Put32(out, h + 92, 0x0000FF00);
  Put32(out, h + 96, 0x000000FF);
  Put32(out, h + 100, 0xFF000000);
  Put32(out, h + 104, kDdsCapsTexture);
  out.insert(out.end(), bgra.begin(), bgra.end());
  return out;
}

// The rim: the coverage widened by the edge width, under the letter.
std::vector<float> Widen(const std::vector<float>& fill, int width, int height, int edge) {
  std::vector<float> out(fill.size(), 0);
  // Example: edge 1 gives reach 2, so all eight neighbours count; edge 2 gives reach 6, which
  // keeps (2, 1) at 5 but drops the corner (2, 2) at 8.
  const int reach = edge * edge + edge;  // a round pen: corners of the square fall away
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float best = 0;
      for (int dy = -edge; dy <= edge; ++dy) {
        for (int dx = -edge; dx <= edge; ++dx) {
          if (dx * dx + dy * dy > reach) continue;
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          // Each rim pixel takes the strongest coverage within the pen, a dilation of the letter.
          best = std::max(best, fill[static_cast<size_t>(ny) * width + nx]);
        }
      }
      out[static_cast<size_t>(y) * width + x] = best;
    }
  }
  return out;
}

}  // namespace

bool RenderBitmapFont(const std::string& fontFile, const BitmapFontStyle& style,
                      const std::vector<char16_t>& characters, BitmapFontFiles* out, std::string* error) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Each call starts and closes its own FreeType library, so jobs on different threads share no
  // FreeType state.
  if (FT_Init_FreeType(&library) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, style.pixelSize) != 0) {
    FT_Done_FreeType(library);
    *error = "cannot open font file " + fontFile;
    return false;
  }
  // The line reaches from the highest ink above the baseline to the lowest
  // below it over all the glyphs, at least the font's own ascent and
  // descent, so that no glyph loses a row (the underscore lies low).
  struct Rendered {
    char16_t code;
    int advance, left, top;
    int rows, width, pitch;
    std::vector<uint8_t> pixels;
  };
  std::vector<Rendered> rendered;
  const double units = face->units_per_EM;
  int ascent = static_cast<int>(std::lround(style.pixelSize * face->ascender / units));
  int descent = static_cast<int>(std::lround(-style.pixelSize * face->descender / units));
  for (char16_t code : characters) {
    // Characters the font lacks, that fail to load or that have no positive advance are left out
    // and keep no map entry.
    if (FT_Get_Char_Index(face, code) == 0) continue;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advance is 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel,
    // e.g. 600 (9.375 px) gives 9.
    Rendered r{code, static_cast<int>((slot->advance.x + 32) >> 6), slot->bitmap_left, slot->bitmap_top,
               static_cast<int>(bitmap.rows), static_cast<int>(bitmap.width), bitmap.pitch, {}};
    if (r.advance <= 0) continue;
    for (int row = 0; row < r.rows; ++row) {
      const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      // Copies width bytes per row and drops the pitch padding, so r.pixels is tightly packed.
      r.pixels.insert(r.pixels.end(), line, line + r.width);
    }
    if (r.rows > 0) {
      ascent = std::max(ascent, r.top);
      // bitmap_top counts the rows above the baseline, so rows − top is how far the glyph reaches
      // below it.
      descent = std::max(descent, r.rows - r.top);
    }
    rendered.push_back(std::move(r));
  }
  const int lineHeight = ascent + descent;
  // Only warm styles without a rim get a shadow; it adds one pixel to the right and one below.
  const int shadow = style.warm && style.edge == 0 ? 1 : 0;
  const int cellHeight = lineHeight + 2 * style.edge + shadow;

  std::vector<Glyph> glyphs;
  for (const Rendered& r : rendered) {
    // Cell width: the advance, plus the rim on both sides, plus the shadow column.
    Glyph glyph{r.code, r.advance + 2 * style.edge + shadow, {}};
    if (glyph.width > 255) continue;
    glyph.fill.assign(static_cast<size_t>(glyph.width) * cellHeight, 0.0f);
    for (int row = 0; row < r.rows; ++row) {
      // The glyph's top row sits ascent − top rows under the line's top, after the rim; e.g.
      // ascent 14, top 12 and edge 1 give row 3.
      int y = style.edge + ascent - r.top + row;
      if (y < 0 || y >= cellHeight) continue;
      for (int col = 0; col < r.width; ++col) {
        int x = style.edge + r.left + col;
        if (x < 0 || x >= glyph.width) continue;
        glyph.fill[static_cast<size_t>(y) * glyph.width + x] = r.pixels[static_cast<size_t>(row) * r.width + col] / 255.0f;
      }
    }
    glyphs.push_back(std::move(glyph));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  // Glyph indices must stay below kSffNoGlyph, the map's empty marker.
  if (glyphs.empty() || glyphs.size() >= kSffNoGlyph) {
    *error = std::string("no glyphs for ") + style.name;
    return false;
  }

  // Rows of cells across the narrowest page, a power of two wide, that is
  // no taller than wide.
  int pageWidth = 256, pageHeight = 0;
  std::vector<std::pair<int, int>> places;
  for (;; pageWidth *= 2) {
    places.clear();
    int x = 0, y = 0;
    for (const Glyph& g : glyphs) {
      // Shelf packing in character order: a cell that would cross the right edge starts a new row.
      if (x + g.width > pageWidth) {
        x = 0;
        y += cellHeight;
      }
      places.emplace_back(x, y);
      x += g.width;
    }
    pageHeight = RoundUp(y + cellHeight, kPageRowGrain);
    // Example: 2000 cells 16 wide and 20 tall need 2500 rows at width 256, 1260 at 512 and 640 at
    // 1024, where the loop stops. The height test comes before the size limit, so a 2048-wide page
    // is still accepted.
    if (pageHeight <= pageWidth) break;
    if (pageWidth >= kMaxPageSide) {
      *error = std::string("glyphs do not fit one page: ") + style.name;
      return false;
    }
  }

  std::vector<uint8_t> bgra(static_cast<size_t>(pageWidth) * pageHeight * 4, 0);
  for (size_t i = 0; i < static_cast<size_t>(pageWidth) * pageHeight; ++i) {
    // Clear pixels keep the letter colour, so that filtering shows no fringe.
    bgra[i * 4 + 0] = bgra[i * 4 + 1] = bgra[i * 4 + 2] = style.edge > 0 ? 0 : 255;
  }
  for (size_t gi = 0; gi < glyphs.size(); ++gi) {
    const Glyph& g = glyphs[gi];
    std::vector<float> rim;
    if (style.edge > 0) rim = Widen(g.fill, g.width, cellHeight, style.edge);
    for (int y = 0; y < cellHeight; ++y) {
      // Warm letters run from white at the top of the line to gold below.
      double t = std::clamp(static_cast<double>(y - style.edge) / lineHeight, 0.0, 1.0);
      Colour letter = style.warm ? Mix(kWhite, Colour{1.0, 0.80, 0.38}, t) : kWhite;
      for (int x = 0; x < g.width; ++x) {
        size_t i = static_cast<size_t>(y) * g.width + x;
        float fill = g.fill[i];
        float under = 0;
        if (style.edge > 0) {
          under = rim[i];
        } else if (shadow && x > 0 && y > 0) {
          // 60 % of the coverage one pixel up and left, so the shadow falls one pixel down and to
          // the right.
          under = 0.6f * g.fill[static_cast<size_t>(y - 1) * g.width + (x - 1)];
        }
        // The letter over its dark rim or shadow.
        float alpha = fill + under * (1 - fill);
        size_t p = (static_cast<size_t>(places[gi].second + y) * pageWidth + places[gi].first + x) * 4;
        // Pixels with no coverage keep the background colour and zero alpha.
        if (alpha <= 0) continue;
        // The letter's share of alpha carries its colour and the rest is black; e.g. fill 0.5 over
        // rim 1 gives the letter colour at half brightness.
        double share = fill / alpha;
        bgra[p + 0] = static_cast<uint8_t>(std::lround(letter.b * share * 255));
        bgra[p + 1] = static_cast<uint8_t>(std::lround(letter.g * share * 255));
        bgra[p + 2] = static_cast<uint8_t>(std::lround(letter.r * share * 255));
        bgra[p + 3] = static_cast<uint8_t>(std::lround(alpha * 255));
      }
    }
  }
  out->page = MakeDds(pageWidth, pageHeight, bgra);

  std::vector<uint8_t>& table = out->table;
  table.assign(kSffRecordOffset + kSffRecordSize * glyphs.size(), 0);
  table[0] = 'S';
  table[1] = 'F';
  table[2] = 'F';
  // The cell height, since every glyph is drawn a full cell tall; it is stored in one byte.
  table[kSffLineHeightOffset] = static_cast<uint8_t>(cellHeight);
  // All 65,536 map entries start as none, so characters left out above map to kSffNoGlyph.
  for (uint32_t code = 0; code < 0x10000; ++code) Put16(table, kSffMapOffset + 2 * code, kSffNoGlyph);
  for (size_t gi = 0; gi < glyphs.size(); ++gi) {
    // A character listed twice maps to the later glyph; both records stay in the table.
    Put16(table, kSffMapOffset + 2 * glyphs[gi].code, static_cast<uint32_t>(gi));
    size_t r = kSffRecordOffset + kSffRecordSize * gi;
    Put16(table, r, static_cast<uint32_t>(places[gi].first));
    Put16(table, r + 2, static_cast<uint32_t>(places[gi].second));
    table[r + 4] = static_cast<uint8_t>(glyphs[gi].width);
    // Each record fills six of its ten bytes: x and y as 16-bit values, then width and height; the
    // rest stay zero.
    table[r + 5] = static_cast<uint8_t>(cellHeight);
  }
  return true;
}

std::vector<Job> FontJobs() {
  std::vector<Job> jobs;
  for (const BitmapFontStyle& style : kBitmapFonts) {
    // The style is captured by reference; it points into the static kBitmapFonts array, which
    // outlives the jobs.
    jobs.push_back([&style](std::vector<StagedFile>* files, std::string* error) {
      BitmapFontFiles made;
      // GothicFontFile is empty until InitFaces has succeeded.
      if (!RenderBitmapFont(GothicFontFile(), style, FontCharacters(), &made, error)) return false;
      files->push_back({std::string("font/") + style.name + ".sff", std::move(made.table)});
      files->push_back({std::string("font/") + style.name + "_00.dds", std::move(made.page)});
      return true;
    });
  }
  return jobs;
}

}  // namespace assetgen
