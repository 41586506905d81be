// The board: hexagonal panels, number chips, ports, buildings, bypasses, the
// protagonist pieces and the dice.
#include <cmath>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// Panels are drawn at 1.25 times their size on a grid 85 pixels across and
// 100 down; a hexagon 92 x 80 fills it.
constexpr int kPanelWidth = 96;
constexpr int kPanelHeight = 84;
// Half sizes of 46 by 40 give the 92 by 80 hexagon, which leaves a 2-pixel margin on each side of
// the 96 by 84 panel.
constexpr double kHexRx = 46;
constexpr double kHexRy = 40;

// Texture drawn over a terrain or energy panel, inside the hexagon clip that PaintPanel sets.
enum class Grain { kNone, kBricks, kTrees, kFlames, kSheen, kWaves, kDunes, kPeaks };

// Draws across the whole panel rectangle and relies on the caller's clip to keep the strokes
// inside the hexagon. dark is the base colour darkened by 45% at alpha 0.35, and light is white at
// alpha 0.22.
void PaintGrain(Canvas& c, Grain grain, const Colour& base) {
  cairo_t* cr = c.cr();
  const double cx = kPanelWidth / 2.0, cy = kPanelHeight / 2.0;
  Colour dark = base.Shade(-0.45).WithAlpha(0.35);
  Colour light = kWhite.WithAlpha(0.22);
  cairo_set_line_width(cr, 1.5);
  switch (grain) {
    case Grain::kNone:
      break;
    case Grain::kBricks:
      // Nine courses 9 pixels apart, from y 6 to 78. Vertical joints fall every 18 pixels and are
      // offset by 9 on odd rows, so the bricks are staggered. The whole pattern is stroked once at
      // the end.
      for (int row = 0; row < 9; ++row) {
        double y = 6 + row * 9.0;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, kPanelWidth, y);
        for (double x = (row % 2) * 9.0; x < kPanelWidth; x += 18) {
          cairo_move_to(cr, x, y);
          cairo_line_to(cr, x, y + 9);
        }
      }
      c.StrokePath(dark, 1);
      break;
    case Grain::kTrees:
      // Six triangles 14 pixels apart, from x 14 to 84, on baselines that alternate between 62 and
      // 54. Each one is filled as soon as it is built.
      for (int i = 0; i < 6; ++i) {
        double x = 14 + i * 14.0, y = i % 2 == 0 ? 62 : 54;
        c.Polygon({x, y - 12, x + 6, y, x - 6, y});
        c.FillPath(dark);
      }
      break;
    case Grain::kFlames:
      // Four curves, starting at x 10, 32, 54 and 76, rise from y 80 to 34 with a sideways kink.
      for (int i = 0; i < 4; ++i) {
        double x0 = 10 + i * 22.0;
        cairo_move_to(cr, x0, 80);
        cairo_curve_to(cr, x0 + 10, 60, x0 - 6, 50, x0 + 6, 34);
      }
      c.StrokePath(light, 2);
      break;
    case Grain::kSheen:
      // Starting at i = -4 (x = -64) lets the diagonals, which lean 40 pixels to the right over
      // the full height, cover the lower left corner as well.
      for (int i = -4; i < 8; ++i) {
        cairo_move_to(cr, i * 16.0, kPanelHeight);
        cairo_line_to(cr, i * 16.0 + 40, 0);
      }
      c.StrokePath(light, 3);
      break;
    case Grain::kWaves:
      // Four rows from y 46 to 73 of 12-pixel arcs that rise 4 pixels. The last arc starts at x 96
      // and runs past the edge, where the clip cuts it.
      for (int row = 0; row < 4; ++row) {
        double y = 46 + row * 9.0;
        cairo_move_to(cr, 0, y);
        for (double x = 0; x <= kPanelWidth; x += 12) cairo_curve_to(cr, x + 3, y - 4, x + 9, y - 4, x + 12, y);
      }
      c.StrokePath(light, 1.5);
      break;
    case Grain::kDunes:
      for (int row = 0; row < 4; ++row) {
        double y = 40 + row * 11.0;
        cairo_move_to(cr, 0, y);
        cairo_curve_to(cr, cx - 20, y - 10, cx + 10, y + 8, kPanelWidth, y - 4);
      }
      c.StrokePath(dark, 1.5);
      break;
    case Grain::kPeaks:
      // Both triangles go into one path and are filled in a single call.
      c.Polygon({20, 70, 40, 40, 60, 70});
      c.Polygon({46, 70, 64, 46, 82, 70});
      c.FillPath(dark);
      (void)cy;
      break;
  }
}

// A panel of one colour with its sign in the upper half; the number chip
// lies in the lower half.
void PaintPanel(Canvas& c, const Colour& base, const std::string& sign, Grain grain) {
  // Order matters here. The gradient fill keeps the hexagon path, and cairo_clip then consumes it
  // as the clip. Grain, inner ring and sign are drawn inside the clip. The outer rim comes after
  // the restore, so the clip does not cut its outer half.
  cairo_t* cr = c.cr();
  const double cx = kPanelWidth / 2.0, cy = kPanelHeight / 2.0;
  c.Hexagon(cx, cy, kHexRx, kHexRy);
  // The gradient runs from the base lightened by 28% at the top of the hexagon (y 2) to the base
  // darkened by 18% at its bottom (y 82).
  c.SetVerticalGradient(cy - kHexRy, cy + kHexRy, base.Shade(0.28), base.Shade(-0.18));
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  PaintGrain(c, grain, base);
  c.Hexagon(cx, cy, kHexRx - 6, kHexRy - 5);
  c.StrokePath(kWhite.WithAlpha(0.35), 1.5);
  // An empty sign, as the desert has, leaves the panel without a letter.
  if (!sign.empty()) {
    TextStyle style;
    style.size = 26;
    style.bold = true;
    style.fill = kWhite.WithAlpha(0.75);
    style.outline = 1.5;
    style.outlineColour = base.Shade(-0.6).WithAlpha(0.8);
    c.Text(sign, cx, cy - 15, style);
  }
  cairo_restore(cr);
  c.Hexagon(cx, cy, kHexRx - 1, kHexRy - 1);
  c.StrokePath(base.Shade(-0.55), 2.5);
}

// Translucent white face with a solid 4-pixel white rim, inset 2 pixels from the full hexagon.
void PaintWhitePanel(Canvas& c) {
  const double cx = kPanelWidth / 2.0, cy = kPanelHeight / 2.0;
  c.Hexagon(cx, cy, kHexRx - 2, kHexRy - 2);
  c.FillPreserve(kWhite.WithAlpha(0.35));
  c.StrokePath(kWhite, 4);
}

void PaintProtagonistPanel(Canvas& c, const Protagonist& p) {
  cairo_t* cr = c.cr();
  const double cx = kPanelWidth / 2.0, cy = kPanelHeight / 2.0;
  Colour ivory{0.97, 0.94, 0.84};
  c.Hexagon(cx, cy, kHexRx, kHexRy);
  c.SetVerticalGradient(cy - kHexRy, cy + kHexRy, ivory, ivory.Shade(-0.12));
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  // Rays of the five energies behind the emblem: the panel yields none.
  for (int i = 0; i < 10; ++i) {
    // Ten 18-degree wedges start every 36 degrees from a point 12 pixels above centre. They reach
    // 80 pixels, well past the clipped hexagon, and cycle the five energy colours twice.
    double a0 = i * M_PI / 5, a1 = a0 + M_PI / 10;
    cairo_move_to(cr, cx, cy - 12);
    cairo_line_to(cr, cx + 80 * std::cos(a0), cy - 12 + 80 * std::sin(a0));
    cairo_line_to(cr, cx + 80 * std::cos(a1), cy - 12 + 80 * std::sin(a1));
    cairo_close_path(cr);
    c.FillPath(kEnergies[i % 5].colour.WithAlpha(0.22));
  }
  // The emblem is a 15-pixel disc in the protagonist's colour, with its mark centred on it.
  c.Circle(cx, cy - 14, 15);
  c.FillPreserve(p.colour);
  c.StrokePath(p.colour.Shade(-0.5), 2);
  TextStyle style;
  style.size = 20;
  style.bold = true;
  style.outline = 1;
  style.outlineColour = p.colour.Shade(-0.6);
  c.Text(p.mark, cx, cy - 14, style);
  cairo_restore(cr);
  c.Hexagon(cx, cy, kHexRx - 1.5, kHexRy - 1.5);
  c.StrokePath(p.colour.Shade(-0.3), 3);
}

void PaintChip(Canvas& c, int number) {
  // Chips for 6 and 8 get red ink and a 2-pixel ring in that ink; the others get dark ink and a
  // 1.5-pixel brown ring.
  const bool hot = number == 6 || number == 8;
  Colour ink = hot ? Colour{0.85, 0.08, 0.08} : Colour{0.15, 0.10, 0.05};
  c.Circle(16, 16, 15);
  c.SetRadialGradient(13, 12, 18, Colour{1.0, 0.98, 0.90}, Colour{0.90, 0.84, 0.68});
  cairo_fill_preserve(c.cr());
  c.StrokePath(hot ? ink : Colour{0.40, 0.28, 0.15}, hot ? 2 : 1.5);
  TextStyle style;
  style.size = 15;
  style.bold = true;
  style.fill = ink;
  style.face = Face::kPropGothic;
  c.Text(std::to_string(number), 16, 13.5, style);
  // As many dots as ways two dice make the number.
  int dots = 6 - std::abs(7 - number);
  // Centres the row of dots on x = 16 at a 3.5-pixel pitch. For 7 there are six dots, x0 = 16 - 5
  // * 1.75 = 7.25, and the last dot sits at 24.75. For 2 or 12 a single dot sits at 16.
  double x0 = 16 - (dots - 1) * 1.75;
  for (int i = 0; i < dots; ++i) {
    c.Circle(x0 + i * 3.5, 25, 1.3);
    c.FillPath(ink);
  }
}

// Kinds 0 to 4 take their energy's colour; kind 5 and above take a pale blue-grey.
Colour PortColour(int kind) { return kind < 5 ? kEnergies[kind].colour : Colour{0.85, 0.87, 0.92}; }

// One cell of the port sheet: kind by row, six frames of turning sparks by
// column that loop without a seam.
void PaintPortCell(Canvas& c, double ox, double oy, int kind, int frame) {
  // Each cell is 128 pixels square, with its centre 64 pixels in from the cell's corner.
  const double cx = ox + 64, cy = oy + 64;
  Colour colour = PortColour(kind);
  // Six frames span one full sine period, so the halo radius swings by up to about 1.7 pixels
  // around 44 and comes back to the frame 0 value.
  double pulse = 2 * std::sin(frame * 2 * M_PI / 6);
  c.Circle(cx, cy, 44 + pulse);
  // The gradient is clear at the centre and reaches 0.45 alpha at radius 52, so the glow shows
  // mainly as a rim around the dark disc drawn next.
  c.SetRadialGradient(cx, cy, 52, colour.WithAlpha(0.0), colour.WithAlpha(0.45));
  cairo_fill(c.cr());
  c.Circle(cx, cy, 36);
  c.FillPreserve(Colour{0.05, 0.06, 0.12, 0.70});
  c.StrokePath(colour, 5);
  c.Circle(cx, cy, 30);
  c.StrokePath(colour.Shade(0.5).WithAlpha(0.7), 1.5);
  for (int i = 0; i < 6; ++i) {
    // Sparks sit 60 degrees apart and turn 10 degrees a frame. After six frames they have moved
    // one spacing, onto the places frame 0 used, which makes the loop seamless.
    double a = (frame * 10 + i * 60) * M_PI / 180;
    c.Star(cx + 44 * std::cos(a), cy + 44 * std::sin(a), 6, 2, 4, a);
    c.FillPath(kWhite.WithAlpha(0.9));
  }
  TextStyle sign;
  sign.size = 26;
  sign.bold = true;
  sign.outline = 2;
  sign.outlineColour = colour.Shade(-0.6);
  // Kind 5 shows the generic sign and a 3:1 rate; each energy port shows its kanji and 2:1.
  c.Text(kind < 5 ? kEnergies[kind].kanji : "全", cx, cy - 7, sign);
  TextStyle rate;
  rate.size = 13;
  rate.bold = true;
  rate.face = Face::kPropGothic;
  rate.fill = colour.Shade(0.5);
  c.Text(kind < 5 ? "2:1" : "3:1", cx, cy + 17, rate);
}

// Site marker for a port on the board: a glow fading outward to 0.6 alpha, and a 4-pixel ring in
// the port's colour.
void PaintPortSite(Canvas& c, const Colour& colour) {
  c.Circle(32, 32, 30);
  c.SetRadialGradient(32, 32, 31, colour.WithAlpha(0.0), colour.WithAlpha(0.6));
  cairo_fill(c.cr());
  c.Circle(32, 32, 26);
  c.StrokePath(colour, 4);
}

void PaintPop(Canvas& c, const Colour& colour) {
  // A four-point gem shape in a 24-pixel square, with a lighter facet across its top.
  c.Polygon({12, 1, 22, 9, 12, 23, 2, 9});
  c.SetVerticalGradient(1, 23, colour.Shade(0.45), colour.Shade(-0.25));
  cairo_fill_preserve(c.cr());
  c.StrokePath(colour.Shade(-0.6), 1.2);
  c.Polygon({12, 3, 19, 9, 5, 9});
  c.FillPath(kWhite.WithAlpha(0.45));
}

void PaintGem(Canvas& c, int kind) {
  cairo_t* cr = c.cr();
  const double cx = 16, cy = 16;
  std::vector<double> outline;
  // Octagon vertices start at 22.5 degrees, so the flat sides face up, down, left and right, at
  // radius 14.
  for (int i = 0; i < 8; ++i) {
    double a = M_PI / 8 + i * M_PI / 4;
    outline.push_back(cx + 14 * std::cos(a));
    outline.push_back(cy + 14 * std::sin(a));
  }
  if (kind < 5) {
    Colour colour = kEnergies[kind].colour;
    c.Polygon(outline);
    c.SetRadialGradient(12, 11, 20, colour.Shade(0.55), colour.Shade(-0.2));
    cairo_fill(cr);
  } else {
    c.Polygon(outline);
    c.FillPath(kWhite);
    // The all-kinds gem is split into five 72-degree slices, one per energy, starting straight up
    // at -90 degrees.
    for (int i = 0; i < 5; ++i) {
      cairo_move_to(cr, cx, cy);
      cairo_arc(cr, cx, cy, 14.5, -M_PI / 2 + i * 2 * M_PI / 5, -M_PI / 2 + (i + 1) * 2 * M_PI / 5);
      cairo_close_path(cr);
      c.FillPath(kEnergies[i].colour.Shade(0.2));
    }
  }
  c.Polygon(outline);
  c.StrokePath(Colour{0.1, 0.1, 0.1, 0.8}, 1.5);
  // Translucent white facet near the top of the gem as a highlight.
  c.Polygon({cx - 6, cy - 7, cx + 6, cy - 7, cx + 3, cy - 2, cx - 3, cy - 2});
  c.FillPath(kWhite.WithAlpha(0.55));
}

void PaintRoad(Canvas& c, const Colour& colour) {
  cairo_t* cr = c.cr();
  c.RoundRect(2, 2, 12, 48, 5);
  // A horizontal gradient across the 12-pixel bar's width, light at the left and dark at the
  // right.
  cairo_pattern_t* p = cairo_pattern_create_linear(2, 0, 14, 0);
  Colour hi = colour.Shade(0.4), lo = colour.Shade(-0.3);
  cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, p);
  // cairo_set_source keeps its own reference, so the pattern can be released before the fill.
  cairo_pattern_destroy(p);
  cairo_fill_preserve(cr);
  c.StrokePath(colour.Shade(-0.65), 1.5);
}

// Seat marker: a shaded disc with a dark rim and a white inner ring.
void PaintSeatBase(Canvas& c, const Colour& colour) {
  c.Circle(18, 18, 16);
  c.SetRadialGradient(14, 13, 20, colour.Shade(0.35), colour.Shade(-0.25));
  cairo_fill_preserve(c.cr());
  c.StrokePath(colour.Shade(-0.6), 2);
  c.Circle(18, 18, 11.5);
  c.StrokePath(kWhite.WithAlpha(0.7), 1.5);
}

// A power spot: a house; a high power spot: a castle. Both carry the
// owner's character colour and initial.
void PaintHouse(Canvas& c, double scale, const Character& ch, bool namePlate) {
  // The shape and initial are laid out in a 28-unit space and scaled together. The restore comes
  // before the name plate, so the name stays unscaled and sits 9 pixels above the canvas bottom.
  cairo_t* cr = c.cr();
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  c.Polygon({4, 13, 14, 3, 24, 13, 24, 25, 4, 25});
  c.SetVerticalGradient(3, 25, ch.colour.Shade(0.35), ch.colour.Shade(-0.2));
  cairo_fill_preserve(cr);
  c.StrokePath(ch.colour.Shade(-0.65), 1.6);
  TextStyle style;
  style.size = 11;
  style.bold = true;
  style.face = Face::kPropGothic;
  style.outline = 1;
  style.outlineColour = ch.colour.Shade(-0.7);
  c.Text(ch.initial, 14, 18.5, style);
  cairo_restore(cr);
  if (namePlate) {
    TextStyle name;
    name.size = 12;
    name.bold = true;
    name.outline = 1.5;
    c.Text(ch.name, c.width() / 2.0, c.height() - 9, name);
  }
}

void PaintCity(Canvas& c, double scale, const Character& ch, bool namePlate) {
  cairo_t* cr = c.cr();
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  // A 36-unit outline of a castle with three towers.
  c.Polygon({3, 33, 3, 10, 6, 6, 9, 10, 9, 16, 14, 16, 14, 6, 18, 2, 22, 6, 22, 16, 27, 16, 27, 10, 30, 6, 33, 10,
             33, 33});
  c.SetVerticalGradient(2, 33, ch.colour.Shade(0.35), ch.colour.Shade(-0.25));
  cairo_fill_preserve(cr);
  c.StrokePath(ch.colour.Shade(-0.65), 1.6);
  // Dark arched doorway under the initial.
  c.Polygon({15, 33, 15, 27, 18, 24, 21, 27, 21, 33});
  c.FillPath(ch.colour.Shade(-0.6));
  TextStyle style;
  style.size = 11;
  style.bold = true;
  style.face = Face::kPropGothic;
  style.outline = 1;
  style.outlineColour = ch.colour.Shade(-0.7);
  c.Text(ch.initial, 18, 20, style);
  cairo_restore(cr);
  if (namePlate) {
    TextStyle name;
    name.size = 12;
    name.bold = true;
    name.outline = 1.5;
    c.Text(ch.name, c.width() / 2.0, c.height() - 9, name);
  }
}

// The large building pictures are dialog buttons: the building on a
// backing of the character's colour, with the name below.
void PaintBuildingButton(Canvas& c, const Character& ch, bool city) {
  // A 90-pixel rounded backing shaded from the character colour darkened by 35% down to 65%, with
  // a lighter rim.
  c.RoundRect(3, 3, 90, 90, 14);
  c.SetVerticalGradient(3, 93, ch.colour.Shade(-0.35), ch.colour.Shade(-0.65));
  cairo_fill_preserve(c.cr());
  c.StrokePath(ch.colour.Shade(0.3), 2.5);
  cairo_save(c.cr());
  // Offsets centre each building on x = 48. The house spans 4 to 24 units, which is 8 to 48 at
  // scale 2 and 28 to 68 after the shift of 20. The city spans 3 to 33, which is 4.5 to 49.5 at
  // scale 1.5 and 25.5 to 70.5 after the shift of 21. Both end above the name at y = 82.
  cairo_translate(c.cr(), city ? 21 : 20, city ? 10 : 12);
  Canvas* inner = &c;
  if (city) {
    PaintCity(*inner, 1.5, ch, false);
  } else {
    PaintHouse(*inner, 2.0, ch, false);
  }
  cairo_restore(c.cr());
  TextStyle name;
  name.size = 12;
  name.bold = true;
  name.outline = 1.5;
  c.Text(ch.name, 48, 82, name);
}

// Centred on the canvas. A halo fades from clear at the centre to half-opaque white at r + width,
// and a solid ring of the given width is drawn at r. For the house marker, r = 10 and width = 3
// give a halo out to 13 in a 32-pixel square.
void PaintGlowRing(Canvas& c, double r, double width) {
  const double cx = c.width() / 2.0, cy = c.height() / 2.0;
  c.Circle(cx, cy, r + width);
  c.SetRadialGradient(cx, cy, r + width, kWhite.WithAlpha(0.0), kWhite.WithAlpha(0.5));
  cairo_fill(c.cr());
  c.Circle(cx, cy, r);
  c.StrokePath(kWhite, width);
}

// The three protagonist pieces, four frames each of a 128-pixel sheet.
void PaintProtagonist(Canvas& c, int kind, int frame) {
  cairo_t* cr = c.cr();
  const Protagonist& p = kProtagonists[kind];
  // Lifts the figure by 0, 3, 5 and 3 pixels over the four frames, so frame 4 would fall back to
  // frame 0.
  const double bob[4] = {0, -3, -5, -3};
  // Each frame is drawn in its own 128-pixel column. base is the figure's foot line, 8 pixels
  // above the sheet bottom before the lift.
  const double cx = 64 + frame * 128, base = 120 + bob[frame];
  Colour body = p.colour;
  Colour skin{1.0, 0.88, 0.76};
  if (kind == 1) {
    // A hooded wisp that floats; its tail waves.
    double wave = std::sin(frame * M_PI / 2) * 6;
    cairo_move_to(cr, cx - 26, base - 50);
    cairo_curve_to(cr, cx - 30, base - 100, cx + 30, base - 100, cx + 26, base - 50);
    cairo_curve_to(cr, cx + 24, base - 20, cx + 10 + wave, base - 10, cx + wave, base);
    cairo_curve_to(cr, cx - 12 + wave, base - 12, cx - 24, base - 20, cx - 26, base - 50);
    cairo_close_path(cr);
    c.SetVerticalGradient(base - 100, base, body.Shade(0.3), body.Shade(-0.4));
    cairo_fill_preserve(cr);
    c.StrokePath(body.Shade(-0.7), 2);
    c.Circle(cx, base - 62, 15);
    c.FillPath(skin.Shade(-0.1));
  } else {
    // A round figure: the first with a scarf, the third with a glowing orb.
    cairo_move_to(cr, cx - 24, base);
    cairo_curve_to(cr, cx - 30, base - 40, cx + 30, base - 40, cx + 24, base);
    cairo_close_path(cr);
    c.SetVerticalGradient(base - 40, base, body.Shade(0.2), body.Shade(-0.35));
    cairo_fill_preserve(cr);
    c.StrokePath(body.Shade(-0.7), 2);
    c.Circle(cx, base - 50, 20);
    c.FillPreserve(skin);
    c.StrokePath(skin.Shade(-0.5), 1.5);
    if (kind == 0) {
      c.Polygon({cx - 22, base - 36, cx + 22, base - 36, cx + 20, base - 28, cx - 20, base - 28});
      c.FillPath(Colour{0.85, 0.12, 0.12});
      c.Polygon({cx - 22, base - 66, cx, base - 92, cx + 22, base - 66});
      c.FillPreserve(body.Shade(0.1));
      c.StrokePath(body.Shade(-0.7), 1.5);
    } else {
      // Alpha at the orb's rim runs 0.55, 0.9, 0.55 and 0.2 over the frames.
      double glow = 0.55 + 0.35 * std::sin(frame * M_PI / 2);
      c.Circle(cx + 22, base - 22, 12);
      c.SetRadialGradient(cx + 19, base - 25, 14, Colour{0.85, 1.0, 1.0, 1.0}, body.Shade(0.2).WithAlpha(glow));
      cairo_fill(cr);
      // Upper half circle of radius 22 over the 20-pixel head, 4 pixels higher, filled as a hood.
      cairo_arc(cr, cx, base - 54, 22, M_PI, 2 * M_PI);
      cairo_close_path(cr);
      c.FillPath(body.Shade(-0.3));
    }
  }
  // The wisp's face is at base - 62, so its eyes sit just above it; the round figures' eyes sit at
  // the head centre.
  double eyeY = kind == 1 ? base - 64 : base - 50;
  for (int side = -1; side <= 1; side += 2) {
    // The circle is built under a 1 by 1.5 scale to make an upright ellipse. cairo stores path
    // points in device space, so the restore before the fill keeps the ellipse shape.
    cairo_save(cr);
    cairo_translate(cr, cx + side * 7, eyeY);
    cairo_scale(cr, 1, 1.5);
    c.Circle(0, 0, 2.8);
    cairo_restore(cr);
    c.FillPath(Colour{0.1, 0.08, 0.12});
  }
  TextStyle mark;
  mark.size = 14;
  mark.bold = true;
  mark.outline = 1.5;
  mark.outlineColour = body.Shade(-0.7);
  // The mark goes on the body: higher on the wisp, near the feet on the round figures.
  c.Text(p.mark, cx, kind == 1 ? base - 30 : base - 16, mark);
}

void PaintShadow(Canvas& c) {
  cairo_t* cr = c.cr();
  cairo_save(cr);
  // The 31-pixel circle is squashed to about 11 pixels tall around the middle of the 64 by 24
  // canvas. The gradient is set under the same scale, so its fade follows the ellipse.
  cairo_translate(cr, 32, 12);
  cairo_scale(cr, 1, 0.36);
  c.Circle(0, 0, 31);
  c.SetRadialGradient(0, 0, 31, kBlack.WithAlpha(0.9), kBlack.WithAlpha(0.0));
  cairo_fill(cr);
  cairo_restore(cr);
}

// Dice faces: white with black pips (a large red one for 1); the red set
// shows faces that a card or skill has fixed.
void PaintDie(Canvas& c, int face, bool red) {
  Colour body = red ? Colour{0.82, 0.12, 0.12} : Colour{0.98, 0.98, 0.96};
  c.RoundRect(2, 2, 32, 32, 7);
  c.SetVerticalGradient(2, 34, body.Shade(0.15), body.Shade(-0.15));
  cairo_fill_preserve(c.cr());
  c.StrokePath(red ? Colour{0.95, 0.80, 0.25} : Colour{0.25, 0.25, 0.28}, 2);
  // Pip positions on a 3 by 3 grid, one row per face; row 0 is empty, so faces index it directly.
  static const int kPips[7][6][2] = {
      {},
      {{1, 1}},
      {{0, 0}, {2, 2}},
      {{0, 0}, {1, 1}, {2, 2}},
      {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
      {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}},
  };
  Colour pip = red ? kWhite : Colour{0.08, 0.08, 0.10};
  // A white die's single pip is red and, from the radius below, larger.
  if (face == 1 && !red) pip = Colour{0.85, 0.08, 0.08};
  for (int i = 0; i < face; ++i) {
    // Grid steps 0, 1 and 2 map to 9, 18 and 27, which centres the pips on the body spanning 2 to
    // 34.
    double x = 9 + kPips[face][i][0] * 9.0, y = 9 + kPips[face][i][1] * 9.0;
    c.Circle(x, y, face == 1 ? 5 : 3.2);
    c.FillPath(pip);
  }
}

void Add(PictureList& list, const std::string& path, int w, int h, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, false, std::move(paint)});
}

}  // namespace

// Registers every board picture with its path, size and painter. The terrain and energy lambdas
// copy their entries, since terrains and grains are locals that end with this function. The
// protagonist, seat and character lambdas hold references into those tables, so the entries must
// outlive the list.
void AddBoardPictures(PictureList& list) {
  Add(list, "system/panel_boader.png", kPanelWidth, kPanelHeight, [](Canvas& c) {
    c.Hexagon(kPanelWidth / 2.0, kPanelHeight / 2.0, kHexRx - 1.5, kHexRy - 1.5);
    c.StrokePath(Colour{0.15, 0.12, 0.10, 0.9}, 3);
  });
  struct Terrain {
    const char* file;
    Colour colour;
    const char* sign;
    Grain grain;
  };
  // The desert's empty sign leaves its panel without a letter.
  const Terrain terrains[] = {
      {"hills", {0.72, 0.42, 0.26}, "丘", Grain::kBricks},   {"forest", {0.12, 0.45, 0.20}, "森", Grain::kTrees},
      {"pasture", {0.55, 0.80, 0.35}, "牧", Grain::kNone},   {"fields", {0.88, 0.72, 0.30}, "畑", Grain::kDunes},
      {"mountains", {0.55, 0.56, 0.60}, "山", Grain::kPeaks}, {"desert", {0.90, 0.80, 0.55}, "", Grain::kDunes},
  };
  for (const Terrain& t : terrains) {
    Add(list, std::string("system/panel_") + t.file + ".png", kPanelWidth, kPanelHeight,
        [t](Canvas& c) { PaintPanel(c, t.colour, t.sign, t.grain); });
  }
  Add(list, "system/panel_white.png", kPanelWidth, kPanelHeight, PaintWhitePanel);
  const Grain grains[5] = {Grain::kBricks, Grain::kTrees, Grain::kFlames, Grain::kSheen, Grain::kWaves};
  for (int e = 0; e < 5; ++e) {
    Add(list, std::string("system/panel_") + kEnergies[e].colourName + ".png", kPanelWidth, kPanelHeight,
        [e, grains](Canvas& c) { PaintPanel(c, kEnergies[e].colour, kEnergies[e].kanji, grains[e]); });
  }
  for (const Protagonist& p : kProtagonists) {
    Add(list, std::string("system/panel_") + p.panelFile + ".png", kPanelWidth, kPanelHeight,
        [&p](Canvas& c) { PaintProtagonistPanel(c, p); });
  }
  // One chip for each total from 2 to 12, 7 included.
  for (int n = 2; n <= 12; ++n) {
    Add(list, "system/chip_" + std::to_string(n) + ".png", 32, 32, [n](Canvas& c) { PaintChip(c, n); });
  }
  // A 6 by 6 sheet of 128-pixel cells, one row per port kind and one column per animation frame.
  Add(list, "system/port.png", 6 * 128, 6 * 128, [](Canvas& c) {
    for (int kind = 0; kind < 6; ++kind) {
      for (int frame = 0; frame < 6; ++frame) PaintPortCell(c, frame * 128, kind * 128, kind, frame);
    }
  });
  // Site markers and gems exist for all six kinds; pops exist only for the five energies.
  for (int kind = 0; kind < 6; ++kind) {
    std::string word = kind < 5 ? kEnergies[kind].colourName : "all";
    Add(list, "system/port_" + word + ".png", 64, 64, [kind](Canvas& c) { PaintPortSite(c, PortColour(kind)); });
    Add(list, "system/gem_" + word + ".png", 32, 32, [kind](Canvas& c) { PaintGem(c, kind); });
    if (kind < 5) {
      Add(list, "system/pop_" + word + ".png", 24, 24, [kind](Canvas& c) { PaintPop(c, kEnergies[kind].colour); });
    }
  }
  Add(list, "system/port_base_add.png", 64, 64, [](Canvas& c) {
    c.Circle(32, 32, 31);
    c.SetRadialGradient(32, 32, 31, kWhite.WithAlpha(0.9), kWhite.WithAlpha(0.0));
    cairo_fill(c.cr());
  });
  for (int s = 0; s < 4; ++s) {
    const Seat& seat = kSeats[s];
    Add(list, std::string("system/road_") + seat.label + ".png", 16, 52,
        [&seat](Canvas& c) { PaintRoad(c, seat.colour); });
    Add(list, std::string("system/house_") + seat.label + ".png", 36, 36,
        [&seat](Canvas& c) { PaintSeatBase(c, seat.colour); });
  }
  for (const Character& ch : kCharacters) {
    Add(list, std::string("system/house_") + ch.file + ".png", 28, 28,
        [&ch](Canvas& c) { PaintHouse(c, 1.0, ch, false); });
    Add(list, std::string("system/city_") + ch.file + ".png", 36, 36,
        [&ch](Canvas& c) { PaintCity(c, 1.0, ch, false); });
    Add(list, std::string("system/house_buy_") + ch.file + ".png", 96, 96,
        [&ch](Canvas& c) { PaintBuildingButton(c, ch, false); });
    Add(list, std::string("system/city_buy_") + ch.file + ".png", 96, 96,
        [&ch](Canvas& c) { PaintBuildingButton(c, ch, true); });
  }
  Add(list, "system/allocable_house.png", 32, 32, [](Canvas& c) { PaintGlowRing(c, 10, 3); });
  Add(list, "system/allocable_road.png", 24, 24, [](Canvas& c) { PaintGlowRing(c, 6, 3); });
  Add(list, "system/vertex_mark.png", 12, 12, [](Canvas& c) {
    c.Circle(6, 6, 3.5);
    c.FillPreserve(kWhite.WithAlpha(0.9));
    c.StrokePath(Colour{0.1, 0.1, 0.15, 0.8}, 1.2);
  });
  // Each protagonist gets a four-frame 512 by 128 sheet and a matching shadow picture.
  for (int kind = 0; kind < 3; ++kind) {
    const std::string sheet = std::string("system/thief_") + kProtagonists[kind].sheetFile;
    Add(list, sheet + ".png", 4 * 128, 128, [kind](Canvas& c) {
      for (int frame = 0; frame < 4; ++frame) PaintProtagonist(c, kind, frame);
    });
    Add(list, sheet + "_shadow.png", 64, 24, PaintShadow);
  }
  // Twelve dice pictures: dice1 to dice6, then the red set dice1r to dice6r.
  for (int red = 0; red < 2; ++red) {
    for (int face = 1; face <= 6; ++face) {
      Add(list, "system/dice" + std::to_string(face) + (red ? "r" : "") + ".png", 36, 36,
          [face, red](Canvas& c) { PaintDie(c, face, red != 0); });
    }
  }
}

}  // namespace assetgen
