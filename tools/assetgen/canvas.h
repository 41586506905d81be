// A drawing surface over cairo with the shapes and lettering the game's
// pictures share, and its encoding to PNG.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;

  // Mixes towards white (t > 0) or black (t < 0) by |t|.
  Colour Shade(double t) const;
  Colour WithAlpha(double alpha) const { return {r, g, b, alpha}; }
};

constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kBlack{0, 0, 0, 1};

Colour Mix(const Colour& a, const Colour& b, double t);

enum class Face {
  kGothic,      // fixed-width Japanese gothic
  kPropGothic,  // proportional gothic, for Latin headings
};

struct TextStyle {
  double size = 16;
  Colour fill = kWhite;
  double outline = 0;  // width of a dark rim drawn under the letters
  Colour outlineColour = kBlack;
  bool bold = false;
  Face face = Face::kGothic;
};

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void SetColour(const Colour& c);
  void FillAll(const Colour& c);
  // A vertical gradient from top to bottom colour over the rectangle.
  void SetVerticalGradient(double y0, double y1, const Colour& top, const Colour& bottom);
  void SetRadialGradient(double cx, double cy, double r, const Colour& inner, const Colour& outer);

  // Paths; the caller fills or strokes.
  void RoundRect(double x, double y, double w, double h, double r);
  // Hexagon with corners left and right (flat top and bottom), half width rx
  // and half height ry.
  void Hexagon(double cx, double cy, double rx, double ry);
  void Circle(double cx, double cy, double r);
  void Polygon(const std::vector<double>& xy);
  // Regular star of n points.
  void Star(double cx, double cy, double outer, double inner, int points, double turn);

  void FillPath(const Colour& c);
  void FillPreserve(const Colour& c);
  void StrokePath(const Colour& c, double width);

  // Text centred on (cx, cy) by its ink; lines split at "\n".
  void Text(const std::string& utf8, double cx, double cy, const TextStyle& style);
  // Width of one line of text in pixels.
  double TextWidth(const std::string& utf8, const TextStyle& style);

  // The picture as PNG: RGBA (straight alpha, colour carried into clear
  // pixels so that filtering shows no dark fringe) or RGB when opaque.
  std::vector<uint8_t> EncodePng(bool opaque) const;

 private:
  void UseFace(const TextStyle& style);

  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Locates the fonts through fontconfig; false with a reason when the
// Japanese gothic font is not installed. Call once before drawing text.
bool InitFaces(std::string* error);
void ReleaseFaces();
// File of the fixed-width Japanese gothic, for the bitmap fonts.
const std::string& GothicFontFile();

}  // namespace assetgen
