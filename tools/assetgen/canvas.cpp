/*
 * Provides the drawing backend for generated pictures, built on cairo, FreeType and fontconfig.
 * InitFaces fills the shared g_faces once: fontconfig locates two required families, and one
 * FreeType library opens each file twice, as a regular and a synthesised-bold cairo face.
 * Canvas::UseFace and GothicFontFile read that state, so InitFaces must succeed before any text is
 * drawn, and ReleaseFaces comes last. A Canvas owns one ARGB32 surface and its context; callers
 * build paths with the shape methods and then fill or stroke them. EncodePng turns the
 * premultiplied surface into straight RGB or RGBA PNG bytes in memory.
 */
#include "tools/assetgen/canvas.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace assetgen {

namespace {

struct FaceSet {
  FT_Library library = nullptr;
  std::string gothicFile;
  // The first index is 0 for the gothic face and 1 for the proportional one; the second index is 1
  // for bold, the layout UseFace reads.
  cairo_font_face_t* faces[2][2] = {};  // [Face][bold]
};

FaceSet g_faces;
// Only its address matters: it tags the FT_Face attached to each cairo face.
const cairo_user_data_key_t kFaceKey{};

std::string FindFontFile(const char* family, std::string* error) {
  // The family name is parsed as a pattern and gets the configuration's substitutions and defaults
  // before matching.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  if (match != nullptr) {
    // Fontconfig always answers with some font; only the family asked for
    // keeps the pictures the same on every machine.
    bool familyMatches = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      // Any of the match's family names may be the one asked for; one exact match is enough.
      if (std::strcmp(reinterpret_cast<const char*>(name), family) == 0) familyMatches = true;
    }
    FcChar8* path = nullptr;
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  // An empty result always comes with the error set.
  if (file.empty()) *error = std::string("font family not installed: ") + family;
  return file;
}

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

cairo_font_face_t* MakeFace(const std::string& file, bool bold, std::string* error) {
  FT_Face face = nullptr;
  if (FT_New_Face(g_faces.library, file.c_str(), 0, &face) != 0) {
    *error = "cannot open font file " + file;
    return nullptr;
  }
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // The cairo face takes over the FT_Face: DoneFace closes it when cairo destroys the face, so
  // callers never close it themselves.
  if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    *error = "cannot keep font face";
    return nullptr;
  }
  // Bold is emboldened by cairo from the regular outlines, not read from a separate file.
  if (bold) cairo_ft_font_face_set_synthesize(cairoFace, CAIRO_FT_SYNTHESIZE_BOLD);
  return cairoFace;
}

// Rounds to the nearest value; e.g. c 64 at a 128 gives (16320 + 64) / 128 = 128. a must not be 0,
// and the caller skips such pixels.
uint8_t Unpremultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * 255 + a / 2) / a); }

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  // The libpng write callback appends each chunk to the vector passed to png_set_write_fn.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Gives every clear pixel the average colour of its coloured neighbours, a
// few rings deep, so that bilinear filtering at the edge of a shape blends
// towards the shape's own colour instead of black.
void CarryColourIntoClearPixels(std::vector<uint8_t>& rgba, int width, int height) {
  constexpr int kRings = 3;
  std::vector<uint8_t> known(static_cast<size_t>(width) * height);
  // Starts from the pixels with any alpha at all.
  for (size_t i = 0; i < known.size(); ++i) known[i] = rgba[i * 4 + 3] != 0;
  for (int ring = 0; ring < kRings; ++ring) {
    // Writes go to next, so a pixel coloured in this ring feeds its neighbours only in the
    // following ring, and each ring reaches one pixel further out.
    std::vector<uint8_t> next = known;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        size_t i = static_cast<size_t>(y) * width + x;
        if (known[i]) continue;
        int sum[3] = {0, 0, 0};
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            size_t n = static_cast<size_t>(ny) * width + nx;
            if (!known[n]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += rgba[n * 4 + c];
            ++count;
          }
        }
        if (count == 0) continue;
        // The integer mean of the known pixels among its eight neighbours; alpha stays 0. Pixels
        // more than three rings from any coloured pixel keep their colour.
        for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = static_cast<uint8_t>(sum[c] / count);
        next[i] = 1;
      }
    }
    known.swap(next);
  }
}

}  // namespace

Colour Colour::Shade(double t) const {
  // A positive t moves toward white and a negative one toward black, by |t|; e.g. −0.25 darkens by
  // a quarter. Alpha is kept.
  Colour target = t >= 0 ? kWhite : kBlack;
  Colour out = Mix(*this, target, std::fabs(t));
  out.a = a;
  return out;
}

Colour Mix(const Colour& a, const Colour& b, double t) {
  // Linear interpolation of all four channels, alpha included; t is not clamped.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool InitFaces(std::string* error) {
  // A second call after success does nothing; ReleaseFaces clears the library so the set can be
  // built again.
  if (g_faces.library != nullptr) return true;
  if (!FcInit()) {
    *error = "fontconfig does not start";
    return false;
  }
  std::string gothic = FindFontFile("IPAGothic", error);
  if (gothic.empty()) return false;
  std::string propGothic = FindFontFile("IPAPGothic", error);
  if (propGothic.empty()) return false;
  // Both families must be found before FreeType starts.
  if (FT_Init_FreeType(&g_faces.library) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  g_faces.gothicFile = gothic;
  // files[f] pairs with faces[f]: 0 for the gothic, 1 for the proportional gothic.
  const std::string* files[2] = {&gothic, &propGothic};
  for (int f = 0; f < 2; ++f) {
    for (int bold = 0; bold < 2; ++bold) {
      g_faces.faces[f][bold] = MakeFace(*files[f], bold != 0, error);
      if (g_faces.faces[f][bold] == nullptr) return false;
    }
  }
  return true;
}

void ReleaseFaces() {
  for (auto& pair : g_faces.faces) {
    for (auto*& face : pair) {
      // Pointers are reset, so a second ReleaseFaces leaves the faces alone.
      if (face != nullptr) cairo_font_face_destroy(face);
      face = nullptr;
    }
  }
  // Cairo holds the faces in its caches until they are flushed; only then
  // are the FreeType faces done, before the library itself.
  cairo_debug_reset_static_data();
  if (g_faces.library != nullptr) FT_Done_FreeType(g_faces.library);
  g_faces.library = nullptr;
  FcFini();
}

// Empty until InitFaces has succeeded.
const std::string& GothicFontFile() { return g_faces.gothicFile; }

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  // Grey antialiasing for shapes as well as text.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_t* options = cairo_font_options_create();
  // Fixed text rendering settings, whatever the machine's font configuration.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::SetColour(const Colour& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void Canvas::FillAll(const Colour& c) {
  cairo_save(cr_);
  // SOURCE replaces every pixel, alpha included, instead of blending over it; save and restore
  // bring back the caller's operator and source.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  SetColour(c);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Canvas::SetVerticalGradient(double y0, double y1, const Colour& top, const Colour& bottom) {
  // The gradient runs down the y axis from y0 to y1; beyond them cairo's default padding repeats
  // the end colours.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr_, p);
  // Cairo holds its own reference to the source, so the pattern can be released here.
  cairo_pattern_destroy(p);
}

void Canvas::SetRadialGradient(double cx, double cy, double r, const Colour& inner, const Colour& outer) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
  cairo_set_source(cr_, p);
  cairo_pattern_destroy(p);
}

void Canvas::RoundRect(double x, double y, double w, double h, double r) {
  // The radius is clamped to half the shorter side; e.g. w 10, h 40, r 8 gives 5, a fully round
  // end.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr_);
  // Four corner arcs run clockwise from the top right in cairo's y-down space; new_sub_path keeps
  // the shape from joining the previous point.
  cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

void Canvas::Hexagon(double cx, double cy, double rx, double ry) {
  cairo_new_sub_path(cr_);
  // Pointed at left and right with flat top and bottom edges, 2 rx wide and 2 ry tall.
  cairo_move_to(cr_, cx - rx, cy);
  cairo_line_to(cr_, cx - rx / 2, cy - ry);
  cairo_line_to(cr_, cx + rx / 2, cy - ry);
  cairo_line_to(cr_, cx + rx, cy);
  cairo_line_to(cr_, cx + rx / 2, cy + ry);
  cairo_line_to(cr_, cx - rx / 2, cy + ry);
  cairo_close_path(cr_);
}

void Canvas::Circle(double cx, double cy, double r) {
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
  cairo_close_path(cr_);
}

void Canvas::Polygon(const std::vector<double>& xy) {
  cairo_new_sub_path(cr_);
  // With no current point after new_sub_path, the first line_to acts as a move; an odd trailing
  // value is ignored.
  for (size_t i = 0; i + 1 < xy.size(); i += 2) cairo_line_to(cr_, xy[i], xy[i + 1]);
  cairo_close_path(cr_);
}

void Canvas::Star(double cx, double cy, double outer, double inner, int points, double turn) {
  cairo_new_sub_path(cr_);
  for (int i = 0; i < points * 2; ++i) {
    double r = i % 2 == 0 ? outer : inner;
    // 2 × points vertices, alternately outer and inner, each π / points apart, the first straight
    // up and turned by turn; e.g. 5 points give 10 vertices 36° apart.
    double a = turn - M_PI / 2 + i * M_PI / points;
    cairo_line_to(cr_, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr_);
}

void Canvas::FillPath(const Colour& c) {
  SetColour(c);
  // cairo_fill consumes the path; FillPreserve keeps it for a following stroke.
  cairo_fill(cr_);
}

void Canvas::FillPreserve(const Colour& c) {
  SetColour(c);
  cairo_fill_preserve(cr_);
}

void Canvas::StrokePath(const Colour& c, double width) {
  SetColour(c);
  cairo_set_line_width(cr_, width);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr_);
}

void Canvas::UseFace(const TextStyle& style) {
  // Selects from the faces built by InitFaces; any face other than kPropGothic uses the gothic.
  cairo_set_font_face(cr_, g_faces.faces[style.face == Face::kPropGothic ? 1 : 0][style.bold ? 1 : 0]);
  cairo_set_font_size(cr_, style.size);
}

double Canvas::TextWidth(const std::string& utf8, const TextStyle& style) {
  UseFace(style);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, utf8.c_str(), &extents);
  // The advance, where following text would start, not the ink width.
  return extents.x_advance;
}

void Canvas::Text(const std::string& utf8, double cx, double cy, const TextStyle& style) {
  std::vector<std::string> lines;
  std::stringstream in(utf8);
  // One line per newline-separated piece; a final newline adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) return;
  UseFace(style);
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  const double lineStep = style.size * 1.2;
  // Lines are 1.2 × size apart and the block is centred on cy; e.g. 3 lines at size 20 step 24, so
  // the first slot is 24 above cy. Each baseline drops by half of ascent − descent, so the middle
  // of that span lands on its slot.
  const double firstBaseline =
      cy - lineStep * (static_cast<double>(lines.size()) - 1) / 2 + (font.ascent - font.descent) / 2;
  cairo_save(cr_);
  for (size_t i = 0; i < lines.size(); ++i) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, lines[i].c_str(), &extents);
    // Centres each line on its ink box, bearing included, not on its advance.
    double x = cx - (extents.x_bearing + extents.width / 2);
    double y = firstBaseline + lineStep * static_cast<double>(i);
    cairo_new_path(cr_);
    cairo_move_to(cr_, x, y);
    cairo_text_path(cr_, lines[i].c_str());
    if (style.outline > 0) {
      SetColour(style.outlineColour);
      // Twice the outline width, as the stroke is centred on the outline and the fill then covers
      // its inner half.
      cairo_set_line_width(cr_, style.outline * 2);
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke_preserve(cr_);
    }
    SetColour(style.fill);
    cairo_fill(cr_);
  }
  // Restores the source and line settings that the text changed.
  cairo_restore(cr_);
}

std::vector<uint8_t> Canvas::EncodePng(bool opaque) const {
  // Flushes before reading the surface's memory directly.
  cairo_surface_flush(surface_);
  const uint8_t* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      // An ARGB32 pixel is a native-endian 32-bit word with alpha in the top byte and colours
      // premultiplied by alpha.
      uint32_t p = row[x];
      uint8_t a = static_cast<uint8_t>(p >> 24);
      uint8_t* out = &rgba[(static_cast<size_t>(y) * width_ + x) * 4];
      // The colours are then taken as stored, without unpremultiplying.
      if (opaque) a = 255;  // an opaque picture keeps the colours as drawn
      out[3] = a;
      // Fully clear pixels keep colour 0 until CarryColourIntoClearPixels.
      if (a == 0) continue;
      uint8_t c[3] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
      for (int i = 0; i < 3; ++i) out[i] = a == 255 ? c[i] : Unpremultiply(c[i], a);
    }
  }
  if (!opaque) CarryColourIntoClearPixels(rgba, width_, height_);

  std::vector<uint8_t> png;
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(writer);
  // libpng reports errors by a longjmp back here, and the caller then gets an empty vector.
  if (setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    return {};
  }
  png_set_write_fn(writer, &png, WriteToVector, nullptr);
  png_set_compression_level(writer, 6);
  png_set_IHDR(writer, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, info);
  std::vector<uint8_t> row(static_cast<size_t>(width_) * 4);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* src = &rgba[static_cast<size_t>(y) * width_ * 4];
    if (opaque) {
      // RGB rows use only the first 3 × width bytes of the row buffer.
      for (int x = 0; x < width_; ++x) std::memcpy(&row[static_cast<size_t>(x) * 3], src + x * 4, 3);
    } else {
      std::memcpy(row.data(), src, row.size());
    }
    png_write_row(writer, row.data());
  }
  png_write_end(writer, info);
  png_destroy_write_struct(&writer, &info);
  return png;
}

}  // namespace assetgen
