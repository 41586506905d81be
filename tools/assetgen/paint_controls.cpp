// Buttons in their states, the arrow cursors, the window frame and the bands.
#include <cmath>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

const Colour kNavy{0.06, 0.09, 0.20};
const Colour kGold{0.95, 0.78, 0.30};

// A button face. "Lit" is the state under the pointer ("on" in the file
// names): brighter, with a white rim and a glow; the normal state is darker
// with a dark rim. The game shows a disabled button at reduced opacity.
void PaintButtonFace(Canvas& c, const Colour& base, bool lit, double x, double y, double w, double h) {
  cairo_t* cr = c.cr();
  Colour face = lit ? base.Shade(0.12) : base.Shade(-0.1);
  if (lit) {
    c.RoundRect(x - 2.5, y - 2.5, w + 5, h + 5, 11);
    c.FillPath(Colour{1.0, 0.95, 0.6, 0.55});
  }
  c.RoundRect(x, y, w, h, 9);
  c.SetVerticalGradient(y, y + h, face.Shade(0.2), face.Shade(-0.35));
  cairo_fill_preserve(cr);
  c.StrokePath(lit ? Colour{1.0, 0.97, 0.75} : face.Shade(-0.6), 2);
  c.RoundRect(x + 3, y + 3, w - 6, h / 2 - 3, 6);
  c.FillPath(kWhite.WithAlpha(lit ? 0.22 : 0.12));
}

void PaintButton(Canvas& c, const Colour& base, bool lit) {
  PaintButtonFace(c, base, lit, 3, 3, c.width() - 6, c.height() - 6);
}

// The wide buttons point the way they lead: on to the next screen, or back.
void PaintArrowButton(Canvas& c, const Colour& base, bool lit, bool left) {
  PaintButton(c, base, lit);
  const double h = c.height(), x = left ? 18 : c.width() - 18;
  const double d = left ? -1 : 1;
  c.Polygon({x - d * 6, h / 2 - 9, x + d * 4, h / 2, x - d * 6, h / 2 + 9});
  c.FillPath(kWhite.WithAlpha(lit ? 0.95 : 0.7));
}

// Arrows: bright gold when usable, flat grey when not.
void PaintCursor(Canvas& c, int direction, bool usable) {
  cairo_t* cr = c.cr();
  const double w = c.width(), h = c.height();
  std::vector<double> tri;
  switch (direction) {
    case 0: tri = {w - 4, 3, 4, h / 2, w - 4, h - 3}; break;  // left
    case 1: tri = {4, 3, w - 4, h / 2, 4, h - 3}; break;      // right
    case 2: tri = {4, h - 4, w / 2, 4, w - 4, h - 4}; break;  // up
    default: tri = {4, 4, w / 2, h - 4, w - 4, 4}; break;     // down
  }
  Colour colour = usable ? Colour{1.0, 0.80, 0.22} : Colour{0.50, 0.50, 0.52, 0.75};
  c.Polygon(tri);
  c.SetVerticalGradient(0, h, colour.Shade(0.35), colour.Shade(-0.2));
  cairo_fill_preserve(cr);
  c.StrokePath(usable ? Colour{0.45, 0.25, 0.0} : Colour{0.25, 0.25, 0.28, 0.8}, 2);
}

void Add(PictureList& list, const std::string& path, int w, int h, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, false, std::move(paint)});
}

}  // namespace

void AddControlPictures(PictureList& list) {
  struct Pair {
    const char* word;
    Colour colour;
  };
  // Small buttons fit the action row, whose buttons stand 85 pixels apart.
  const Pair pairs[] = {
      {"", {0.20, 0.36, 0.66}},
      {"red_", {0.66, 0.15, 0.15}},
      {"yellow_", {0.72, 0.52, 0.04}},
      {"action_", {0.16, 0.50, 0.26}},
  };
  for (const Pair& p : pairs) {
    for (int lit = 1; lit >= 0; --lit) {
      Add(list, std::string("system/button_") + p.word + (lit ? "on" : "off") + ".png", 80, 40,
          [p, lit](Canvas& c) { PaintButton(c, p.colour, lit != 0); });
    }
  }
  struct Wide {
    const char* word;
    Colour colour;
    bool left;
  };
  // Wide buttons have a 120 x 40 hit box.
  const Wide wides[] = {
      {"red", {0.66, 0.15, 0.15}, false},
      {"blue", {0.20, 0.36, 0.66}, false},
      {"red_L", {0.66, 0.15, 0.15}, true},
      {"blue_L", {0.20, 0.36, 0.66}, true},
  };
  for (const Wide& w : wides) {
    for (int lit = 0; lit < 2; ++lit) {
      Add(list, std::string("system/button_") + w.word + (lit ? "_over" : "") + ".png", 128, 46,
          [w, lit](Canvas& c) { PaintArrowButton(c, w.colour, lit != 0, w.left); });
    }
  }
  const char* directions[] = {"left", "right", "up", "down"};
  for (int d = 0; d < 4; ++d) {
    int w = d < 2 ? 28 : 48, h = d < 2 ? 32 : 28;
    for (int usable = 1; usable >= 0; --usable) {
      Add(list, std::string("system/cursor_") + directions[d] + (usable ? "" : "_disenable") + ".png", w, h,
          [d, usable](Canvas& c) { PaintCursor(c, d, usable != 0); });
    }
  }
  // Nine 12 x 12 pieces: the corners round, the edges and the middle even
  // along the direction in which they are stretched.
  Add(list, "system/window_normal.png", 36, 36, [](Canvas& c) {
    c.RoundRect(1, 1, 34, 34, 9);
    c.FillPreserve(kNavy.WithAlpha(0.88));
    c.StrokePath(Colour{0.60, 0.74, 0.98}, 2);
    c.RoundRect(4.5, 4.5, 27, 27, 6);
    c.StrokePath(kGold.WithAlpha(0.45), 1);
  });
  Add(list, "system/band_menu.png", 64, 24, [](Canvas& c) {
    cairo_rectangle(c.cr(), 0, 0, 64, 24);
    c.SetVerticalGradient(0, 24, kNavy.Shade(0.15).WithAlpha(0.92), kNavy.Shade(-0.3).WithAlpha(0.92));
    cairo_fill(c.cr());
    cairo_rectangle(c.cr(), 0, 1, 64, 1.5);
    cairo_rectangle(c.cr(), 0, 21.5, 64, 1.5);
    c.FillPath(kGold);
  });
  Add(list, "system/band_window.png", 64, 192, [](Canvas& c) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 192);
    cairo_pattern_add_color_stop_rgba(p, 0.0, kNavy.r, kNavy.g, kNavy.b, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.25, kNavy.r, kNavy.g, kNavy.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 0.75, kNavy.r, kNavy.g, kNavy.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1.0, kNavy.r, kNavy.g, kNavy.b, 0.0);
    cairo_rectangle(c.cr(), 0, 0, 64, 192);
    cairo_set_source(c.cr(), p);
    cairo_fill(c.cr());
    cairo_pattern_destroy(p);
    cairo_rectangle(c.cr(), 0, 46, 64, 2);
    cairo_rectangle(c.cr(), 0, 144, 64, 2);
    c.FillPath(kGold.WithAlpha(0.8));
  });
  Add(list, "system1/mode_select_band.png", 300, 48, [](Canvas& c) {
    Colour plum{0.22, 0.10, 0.30};
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 300, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.0, plum.r, plum.g, plum.b, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.2, plum.r, plum.g, plum.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 0.8, plum.r, plum.g, plum.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1.0, plum.r, plum.g, plum.b, 0.0);
    cairo_rectangle(c.cr(), 0, 4, 300, 40);
    cairo_set_source(c.cr(), p);
    cairo_fill(c.cr());
    cairo_pattern_destroy(p);
    cairo_pattern_t* line = cairo_pattern_create_linear(0, 0, 300, 0);
    cairo_pattern_add_color_stop_rgba(line, 0.0, kGold.r, kGold.g, kGold.b, 0.0);
    cairo_pattern_add_color_stop_rgba(line, 0.5, kGold.r, kGold.g, kGold.b, 1.0);
    cairo_pattern_add_color_stop_rgba(line, 1.0, kGold.r, kGold.g, kGold.b, 0.0);
    cairo_rectangle(c.cr(), 0, 42, 300, 2);
    cairo_set_source(c.cr(), line);
    cairo_fill(c.cr());
    cairo_pattern_destroy(line);
  });
}

}  // namespace assetgen
