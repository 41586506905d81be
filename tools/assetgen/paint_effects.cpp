// Effects (the explosion sheet, the magic circle, the fortune outcomes) and
// the title pictures.
#include <cmath>
#include <random>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

const Colour kGold{0.95, 0.78, 0.30};

void Add(PictureList& list, const std::string& path, int w, int h, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, false, std::move(paint)});
}

// One 96 x 96 frame of the explosion, drawn additively: a fireball that
// swells and cools, sparks early and a ring of smoke late.
void PaintBlast(Canvas& c, double ox, double oy, int frame) {
  cairo_t* cr = c.cr();
  // t runs from 0 to 1 over the 16 frames (frame / 15).
  const double t = frame / 15.0;
  const double cx = ox + 48, cy = oy + 48;
  // The fireball grows fast and then slows: radius 10 at frame 0, 44 at frame 15, inside the 48 px
  // half cell.
  const double r = 10 + 34 * std::sqrt(t);
  // Falls to 0 at the last frame, fading the core colour and the smoke ring.
  const double fade = std::pow(1 - t, 0.8);
  // The core goes from near white to red-orange as t grows.
  Colour hot = Mix(Colour{1.0, 1.0, 0.85}, Colour{0.9, 0.25, 0.05}, t);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0.0, hot.r, hot.g, hot.b, fade);
  cairo_pattern_add_color_stop_rgba(p, 0.6, 1.0, 0.55 * (1 - t), 0.1, fade * 0.8);
  // The outer edge is transparent, so the ball has no hard rim.
  cairo_pattern_add_color_stop_rgba(p, 1.0, 0.6, 0.1, 0.0, 0.0);
  c.Circle(cx, cy, r);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  if (frame < 8) {
    // The same seed every frame gives the same ten angles, so the sparks keep their directions and
    // only lengthen (outer = r + 6 + 2 * frame).
    std::mt19937 rng(77);
    for (int i = 0; i < 10; ++i) {
      double a = (rng() % 360) * M_PI / 180;
      double inner = r * 0.6, outer = r + 6 + frame * 2;
      cairo_move_to(cr, cx + inner * std::cos(a), cy + inner * std::sin(a));
      cairo_line_to(cr, cx + outer * std::cos(a), cy + outer * std::sin(a));
    }
    // Spark alpha drops by 1/8 per frame, to 0.125 at frame 7.
    c.StrokePath(Colour{1.0, 0.9, 0.5, 1.0 - frame / 8.0}, 2);
  }
  if (frame >= 6) {
    // From frame 6 the ring radius is capped at 46; with the 4 px stroke it reaches 48, the edge
    // of the cell.
    c.Circle(cx, cy, std::min(46.0, r + 2));
    c.StrokePath(Colour{0.7, 0.5, 0.4, 0.5 * fade}, 4);
  }
}

void PaintMagicCircle(Canvas& c) {
  cairo_t* cr = c.cr();
  const double cx = 128, cy = 128;
  Colour line{0.55, 0.95, 1.0, 0.95};
  c.Circle(cx, cy, 124);
  // A soft glow filled under the rings, within radius 124.
  c.SetRadialGradient(cx, cy, 126, Colour{0.3, 0.8, 1.0, 0.0}, Colour{0.3, 0.8, 1.0, 0.35});
  cairo_fill(cr);
  c.Circle(cx, cy, 120);
  c.StrokePath(line, 3);
  c.Circle(cx, cy, 100);
  c.StrokePath(line, 2);
  c.Circle(cx, cy, 62);
  c.StrokePath(kGold, 2);
  std::vector<double> star;
  for (int i = 0; i < 5; ++i) {
    // Stepping 4π/5 skips every other pentagon corner, so the five points join as a pentagram
    // inscribed in the 100 px ring.
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back(cx + 100 * std::cos(a));
    star.push_back(cy + 100 * std::sin(a));
  }
  c.Polygon(star);
  c.StrokePath(line, 2);
  for (int i = 0; i < 5; ++i) {
    // Five energy signs evenly spaced from the top on radius 110, between the 100 and 120 px
    // rings.
    double a = -M_PI / 2 + i * 2 * M_PI / 5;
    TextStyle sign;
    sign.size = 18;
    sign.bold = true;
    sign.fill = kEnergies[i].colour.Shade(0.5);
    sign.outline = 1;
    sign.outlineColour = Colour{0.0, 0.2, 0.3};
    c.Text(kEnergies[i].kanji, cx + 110 * std::cos(a), cy + 110 * std::sin(a), sign);
  }
  for (int i = 0; i < 24; ++i) {
    // 24 ticks every 15 degrees, from the 62 px gold ring out to 70.
    double a = i * M_PI / 12;
    cairo_move_to(cr, cx + 62 * std::cos(a), cy + 62 * std::sin(a));
    cairo_line_to(cr, cx + 70 * std::cos(a), cy + 70 * std::sin(a));
  }
  c.StrokePath(kGold, 2);
}

// Each ray is a thin wedge from the centre, ±0.06 rad wide at radius 124; twist turns the first
// control point, so larger twists bend the rays more.
void PaintBurst(Canvas& c, const Colour& colour, int rays, double twist) {
  cairo_t* cr = c.cr();
  const double cx = 128, cy = 128;
  c.Circle(cx, cy, 126);
  c.SetRadialGradient(cx, cy, 126, colour.WithAlpha(0.9), colour.WithAlpha(0.0));
  cairo_fill(cr);
  for (int i = 0; i < rays; ++i) {
    double a = i * 2 * M_PI / rays;
    cairo_move_to(cr, cx, cy);
    cairo_curve_to(cr, cx + 60 * std::cos(a + twist), cy + 60 * std::sin(a + twist), cx + 100 * std::cos(a),
                   cy + 100 * std::sin(a), cx + 124 * std::cos(a + 0.06), cy + 124 * std::sin(a + 0.06));
    cairo_line_to(cr, cx + 124 * std::cos(a - 0.06), cy + 124 * std::sin(a - 0.06));
    cairo_close_path(cr);
  }
  // All rays share one path and one gradient fill over the glow.
  c.SetRadialGradient(cx, cy, 126, colour.Shade(0.6), colour.WithAlpha(0.0));
  cairo_fill(cr);
}

void PaintFortuneTitle(Canvas& c, const char* text, const Colour& fill, const Colour& rim) {
  TextStyle style;
  style.size = 56;
  style.bold = true;
  style.fill = fill;
  style.outline = 4;
  style.outlineColour = rim;
  // Centred on the canvas, so it fits any size given to it.
  c.Text(text, c.width() / 2.0, c.height() / 2.0, style);
}

}  // namespace

void AddEffectPictures(PictureList& list) {
  Add(list, "system/effect_bomb.png", 8 * 96, 2 * 96, [](Canvas& c) {
    // Frames run row by row, 8 to a row: frame 10 lands at column 2, row 1, origin (192, 96).
    for (int frame = 0; frame < 16; ++frame) PaintBlast(c, (frame % 8) * 96, (frame / 8) * 96, frame);
  });
  // PaintMagicCircle already has the painter's signature, so it is passed as is.
  Add(list, "system/effect_magic_circle.png", 256, 256, PaintMagicCircle);
  struct Fortune {
    const char* word;
    const char* title;
    Colour fill, rim, burst;
    int rays;
    double twist;
  };
  // Better fortunes get more rays and no twist; worse ones fewer, more twisted rays.
  const Fortune fortunes[] = {
      {"extremely_good", "大吉", {1.0, 0.85, 0.2}, {0.55, 0.10, 0.05}, {1.0, 0.80, 0.25}, 16, 0.0},
      {"good", "吉", {1.0, 0.65, 0.3}, {0.45, 0.15, 0.05}, {1.0, 0.60, 0.30}, 12, 0.0},
      {"bad", "凶", {0.55, 0.65, 0.85}, {0.05, 0.08, 0.20}, {0.30, 0.45, 0.85}, 8, 0.6},
      {"extremely_bad", "大凶", {0.70, 0.45, 0.85}, {0.10, 0.02, 0.15}, {0.55, 0.25, 0.75}, 6, 0.9},
  };
  for (const Fortune& f : fortunes) {
    Add(list, std::string("system/fortune_") + f.word + ".png", 200, 80,
        [f](Canvas& c) { PaintFortuneTitle(c, f.title, f.fill, f.rim); });
  }
  Add(list, "system/fortune_paper.png", 40, 64, [](Canvas& c) {
    c.Polygon({6, 2, 34, 2, 38, 62, 2, 62});
    c.FillPreserve(Colour{0.98, 0.96, 0.90});
    c.StrokePath(Colour{0.5, 0.45, 0.4}, 1.5);
    cairo_rectangle(c.cr(), 4, 14, 32, 8);
    c.FillPath(Colour{0.85, 0.12, 0.12});
    cairo_move_to(c.cr(), 20, 26);
    cairo_line_to(c.cr(), 20, 56);
    c.StrokePath(Colour{0.3, 0.3, 0.3, 0.6}, 2);
  });
  // The same table also drives the bursts, so each title and burst share one word in their file
  // names.
  for (const Fortune& f : fortunes) {
    Add(list, std::string("system/effect_fortune_") + f.word + ".png", 256, 256,
        [f](Canvas& c) { PaintBurst(c, f.burst, f.rays, f.twist); });
  }
  // The title logos stand on a white screen.
  Add(list, "system/logo_pelnoa.png", 480, 120, [](Canvas& c) {
    c.Circle(60, 60, 44);
    c.FillPreserve(Colour{0.12, 0.30, 0.60});
    c.StrokePath(Colour{0.05, 0.12, 0.30}, 3);
    // The star sits on the blue disc at the same centre.
    c.Star(60, 60, 30, 12, 6, 0);
    c.FillPath(kWhite);
    TextStyle name;
    name.size = 54;
    name.bold = true;
    name.face = Face::kPropGothic;
    name.fill = Colour{0.12, 0.20, 0.40};
    c.Text("PELNOA", 290, 54, name);
    TextStyle sub;
    sub.size = 16;
    sub.face = Face::kPropGothic;
    sub.fill = Colour{0.35, 0.40, 0.50};
    c.Text("GAME CIRCLE", 290, 96, sub);
  });
  Add(list, "system/logo_quirel.png", 480, 120, [](Canvas& c) {
    cairo_t* cr = c.cr();
    // Two curves leave (20, 100) and return to it, closing a leaf shape.
    cairo_move_to(cr, 20, 100);
    cairo_curve_to(cr, 60, 20, 110, 10, 130, 30);
    cairo_curve_to(cr, 100, 40, 70, 70, 20, 100);
    c.FillPath(Colour{0.75, 0.30, 0.15});
    TextStyle name;
    name.size = 54;
    name.bold = true;
    name.face = Face::kPropGothic;
    name.fill = Colour{0.45, 0.15, 0.08};
    c.Text("QUIREL", 300, 54, name);
    TextStyle sub;
    sub.size = 16;
    sub.face = Face::kPropGothic;
    sub.fill = Colour{0.50, 0.40, 0.35};
    c.Text("SOUND & ART", 300, 96, sub);
  });
  Add(list, "system/title_logo.png", 520, 200, [](Canvas& c) {
    for (int i = 0; i < 5; ++i) {
      // Centres run from 70 to 450 in 95 px steps, centred on x 260 like the title below.
      c.Hexagon(70 + i * 95, 50, 26, 22);
      c.FillPreserve(kEnergies[i].colour.WithAlpha(0.85));
      c.StrokePath(kEnergies[i].colour.Shade(-0.6), 2);
      TextStyle sign;
      sign.size = 22;
      sign.bold = true;
      sign.outline = 1.5;
      sign.outlineColour = kEnergies[i].colour.Shade(-0.7);
      c.Text(kEnergies[i].kanji, 70 + i * 95, 50, sign);
    }
    TextStyle title;
    title.size = 78;
    title.bold = true;
    title.face = Face::kPropGothic;
    title.fill = Colour{1.0, 0.88, 0.45};
    title.outline = 4;
    title.outlineColour = Colour{0.25, 0.10, 0.02};
    c.Text("Morvane", 260, 120, title);
    TextStyle sub;
    sub.size = 20;
    sub.bold = true;
    sub.outline = 2;
    sub.outlineColour = Colour{0.1, 0.05, 0.15};
    c.Text("五行のボードゲーム", 260, 178, sub);
  });
  Add(list, "system/title_message.png", 400, 40, [](Canvas& c) {
    TextStyle style;
    style.size = 22;
    style.bold = true;
    style.face = Face::kPropGothic;
    style.outline = 2;
    c.Text("CLICK TO START", 200, 20, style);
  });
}

}  // namespace assetgen
