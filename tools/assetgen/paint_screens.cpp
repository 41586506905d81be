// Backgrounds (1024 x 600 unless a scene draws them otherwise), dialog
// panels and the overlays of the game and result screens.
#include <cmath>
#include <random>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// Size of a full-screen picture. The fixed-layout painters below draw in these coordinates instead
// of asking the canvas for its size.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;
// Accent colour for outlines and trim in this file's panels and frames.
const Colour kGold{0.95, 0.78, 0.30};

// Appends one picture entry: its path, pixel size, opaque flag and painter. The painter is moved
// into the entry rather than called here.
void Add(PictureList& list, const std::string& path, int w, int h, bool opaque, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, opaque, std::move(paint)});
}

// Fills the whole canvas with a vertical blend, from the top colour at y = 0 to the bottom colour
// at the canvas height.
void Gradient(Canvas& c, const Colour& top, const Colour& bottom) {
  cairo_rectangle(c.cr(), 0, 0, c.width(), c.height());
  c.SetVerticalGradient(0, c.height(), top, bottom);
  cairo_fill(c.cr());
}

// A hexagon grid of outlines; rows repeat every 2 ry, so a height that is a
// multiple of it tiles.
void HexGrid(Canvas& c, double rx, double ry, const Colour& colour, double line) {
  // Columns stand 1.5 rx apart and start at -1, so a partial column covers the left edge. For rx =
  // 40 on a 1024-wide canvas the loop runs col = -1 to 17, and the last column stands at x = 1020.
  for (int col = -1; col * 1.5 * rx < c.width() + rx; ++col) {
    double x = col * 1.5 * rx;
    // Odd columns drop by ry to interlock. In C++ -1 % 2 is -1, so column -1 also counts as odd
    // and the alternation holds across zero.
    double offset = (col % 2 == 0) ? 0 : ry;
    // Rows step 2 ry and start 2 ry above the top and end 2 ry below the bottom, so shifted
    // columns leave no gap at either edge.
    for (double y = -2 * ry + offset; y < c.height() + 2 * ry; y += 2 * ry) c.Hexagon(x, y, rx, ry);
  }
  // Each hexagon only adds to the path; one stroke draws the whole grid in a single colour and
  // width.
  c.StrokePath(colour, line);
}

void Stars(Canvas& c, unsigned seed, int count, double maxY) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    double x = static_cast<double>(rng() % static_cast<unsigned>(c.width()));
    double y = static_cast<double>(rng() % static_cast<unsigned>(maxY));
    double r = 0.6 + static_cast<double>(rng() % 100) / 80.0;
    c.Circle(x, y, r);
    c.FillPath(kWhite.WithAlpha(0.35 + static_cast<double>(rng() % 60) / 100.0));
  }
}

// Fills from the bottom edge up to a curve sampled every 8 pixels. The curve is a sine with waves
// full periods across the width, scaled by a slower ripple between 0.4 and 1.0, so the crest stays
// between base - height and base. For base 600, height 60 and phase 0, the first sample is 600 -
// 60 × 0.5 × 0.7 = 579.
void Hills(Canvas& c, double base, double height, double waves, double phase, const Colour& colour) {
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 0, c.height());
  for (int x = 0; x <= c.width(); x += 8) {
    double y = base - height * (0.5 + 0.5 * std::sin(x * waves * 2 * M_PI / c.width() + phase)) *
                          (0.7 + 0.3 * std::sin(x * 0.013 + phase * 2));
    cairo_line_to(cr, x, y);
  }
  // Closing down to the bottom-right corner makes the area under the curve the filled shape.
  cairo_line_to(cr, c.width(), c.height());
  cairo_close_path(cr);
  c.FillPath(colour);
}

// Darkens toward the edges: clear inside a circle of 0.35 × height, reaching strength at 0.62 ×
// width, and held at strength beyond it because cairo pads gradient patterns by default. On 1024 ×
// 600 the radii are 210 and about 635, so a corner about 593 from the centre gets roughly 0.9 of
// strength.
void Vignette(Canvas& c, double strength) {
  cairo_pattern_t* p =
      cairo_pattern_create_radial(c.width() / 2.0, c.height() / 2.0, c.height() * 0.35, c.width() / 2.0,
                                  c.height() / 2.0, c.width() * 0.62);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, strength);
  cairo_rectangle(c.cr(), 0, 0, c.width(), c.height());
  cairo_set_source(c.cr(), p);
  cairo_fill(c.cr());
  // The source holds its own reference to the pattern, so the pattern is released once the fill is
  // done.
  cairo_pattern_destroy(p);
}

// A dialog panel that lies inside its window frame.
void Panel(Canvas& c, const Colour& tint) {
  // The outline sits 1 pixel in so the 1.5-pixel stroke stays on the canvas.
  const double w = c.width(), h = c.height();
  c.RoundRect(1, 1, w - 2, h - 2, 10);
  c.SetVerticalGradient(0, h, tint.Shade(0.1).WithAlpha(0.95), tint.Shade(-0.4).WithAlpha(0.95));
  cairo_fill(c.cr());
  // The same rounded path is built three times because the fill, the clip and the stroke each use
  // it up. The save and restore end the clip before the outline, which keeps the hexagons inside
  // the rounded corners.
  cairo_save(c.cr());
  c.RoundRect(1, 1, w - 2, h - 2, 10);
  cairo_clip(c.cr());
  HexGrid(c, 24, 20, kWhite.WithAlpha(0.05), 1);
  cairo_restore(c.cr());
  c.RoundRect(1, 1, w - 2, h - 2, 10);
  c.StrokePath(kGold.WithAlpha(0.5), 1.5);
}

void PaintModeSelect(Canvas& c) {
  cairo_t* cr = c.cr();
  Gradient(c, Colour{0.08, 0.10, 0.30}, Colour{0.28, 0.12, 0.34});
  // Stars only in the top 360 rows, well above the ridge at the bottom.
  Stars(c, 7, 120, 360);
  HexGrid(c, 40, 34, kWhite.WithAlpha(0.06), 1.5);
  // Light falling from the upper left onto the title.
  cairo_pattern_t* p = cairo_pattern_create_radial(280, 150, 20, 280, 150, 420);
  cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.90, 0.65, 0.45);
  cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.90, 0.65, 0.0);
  // The glow covers the screen but fades to nothing 420 pixels from its centre at (280, 150).
  cairo_rectangle(cr, 0, 0, kScreenWidth, kScreenHeight);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // The five energies as orbs around the lower left.
  for (int i = 0; i < 5; ++i) {
    // Angles start straight up and step 72 degrees. With y pointing down they run clockwise around
    // an ellipse 150 across and 110 high, so orb 0 sits at (280, 310). The orbs follow the order
    // of kEnergies.
    double a = -M_PI / 2 + i * 2 * M_PI / 5;
    double x = 280 + 150 * std::cos(a), y = 420 + 110 * std::sin(a);
    const Energy& e = kEnergies[i];
    c.Circle(x, y, 34);
    c.SetRadialGradient(x - 10, y - 12, 44, e.colour.Shade(0.5), e.colour.Shade(-0.4).WithAlpha(0.9));
    cairo_fill(cr);
    TextStyle sign;
    sign.size = 30;
    sign.bold = true;
    sign.outline = 2;
    sign.outlineColour = e.colour.Shade(-0.7);
    // The element's character, outlined in a dark shade of its own colour so it reads on its orb.
    c.Text(e.kanji, x, y, sign);
  }
  // A base of 600 puts the ridge on the bottom edge, rising at most 60 pixels.
  Hills(c, 600, 60, 2, 0.5, Colour{0.05, 0.04, 0.12, 0.8});
}

// Four columns, one per seat, scrolled and tiled every 1024 rows.
void PaintSeatColumn(Canvas& c, const Seat& seat) {
  // Drawn on a 256 × 1024 canvas; every repeat below divides 1024, so the column tiles vertically.
  cairo_t* cr = c.cr();
  cairo_rectangle(cr, 0, 0, c.width(), c.height());
  c.FillPath(seat.colour.Shade(-0.55));
  // Each band is a slanted strip 32 tall, its right end 128 higher than its left. Bands repeat
  // every 64 rows, and i runs from -16 to 31 so that bands starting above the top or below the
  // bottom still cover every row.
  for (int i = -16; i < 32; ++i) {
    double y = i * 64.0;
    c.Polygon({0, y, static_cast<double>(c.width()), y - 128, static_cast<double>(c.width()), y - 96, 0, y + 32});
  }
  // All bands are filled in one call, after the loop has built the whole path.
  c.FillPath(seat.colour.Shade(-0.35).WithAlpha(0.5));
  // Hexagon rows repeat every 64 rows, which divides 1024, so the grid meets itself at the seam.
  HexGrid(c, 32, 32, seat.colour.Shade(0.3).WithAlpha(0.12), 1.5);
  TextStyle label;
  label.size = 120;
  label.bold = true;
  label.face = Face::kPropGothic;
  label.fill = seat.colour.Shade(0.2).WithAlpha(0.18);
  // Labels fall at y = 128, 384, 640 and 896, one every 256 rows, so four copies fill one tile and
  // the spacing holds across the seam.
  for (int i = 0; i < 4; ++i) c.Text(seat.label, 128, 128 + i * 256.0, label);
}

void PaintGameBackground(Canvas& c, const Colour& sky, const Colour& ground, const Colour& hills, unsigned seed) {
  // Layers go back to front: sky, stars in the top 200 rows, a lighter far ridge, a darker and
  // more opaque near ridge, the grid, then the vignette over everything. The seed both places the
  // stars and shifts the phase of each ridge, so each seed gives a different skyline.
  Gradient(c, sky, ground);
  Stars(c, seed, 60, 200);
  Hills(c, 330, 90, 1.5, seed * 0.7, hills.WithAlpha(0.55));
  Hills(c, 420, 70, 2.5, seed * 1.3, hills.Shade(-0.3).WithAlpha(0.75));
  HexGrid(c, 34, 29, kWhite.WithAlpha(0.05), 1);
  Vignette(c, 0.5);
}

// Drawn over the player's portrait and under the board: a frame that keeps
// the middle clear.
void PaintGameFront(Canvas& c) {
  cairo_t* cr = c.cr();
  // The screen rectangle and an inner rounded rectangle form one path. Under the even-odd rule the
  // inner area counts as outside, so only the border (14 pixels at the sides, 10 at top and
  // bottom) is darkened and the middle stays clear.
  cairo_rectangle(cr, 0, 0, kScreenWidth, kScreenHeight);
  c.RoundRect(14, 10, kScreenWidth - 28, kScreenHeight - 20, 24);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  c.FillPath(Colour{0.03, 0.03, 0.08, 0.75});
  // The fill rule is part of the cairo state, so it goes back to winding before any later fill on
  // this canvas.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // The path is built again for the outline, and a fainter second outline runs 6 pixels further
  // in.
  c.RoundRect(14, 10, kScreenWidth - 28, kScreenHeight - 20, 24);
  c.StrokePath(kGold.WithAlpha(0.8), 2);
  c.RoundRect(20, 16, kScreenWidth - 40, kScreenHeight - 32, 20);
  c.StrokePath(kGold.WithAlpha(0.3), 1);
}

void PaintVictoryFrame(Canvas& c) {
  cairo_t* cr = c.cr();
  // Same even-odd hole as the game front, with a 24-pixel border filled by a dark gold blend.
  cairo_rectangle(cr, 0, 0, kScreenWidth, kScreenHeight);
  c.RoundRect(24, 24, kScreenWidth - 48, kScreenHeight - 48, 30);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  c.SetVerticalGradient(0, kScreenHeight, Colour{0.55, 0.40, 0.10, 0.95}, Colour{0.35, 0.22, 0.05, 0.95});
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  c.RoundRect(24, 24, kScreenWidth - 48, kScreenHeight - 48, 30);
  c.StrokePath(Colour{1.0, 0.90, 0.50}, 4);
  // One star on each corner of the inner frame: (24, 24), (24, 576), (1000, 24) and (1000, 576).
  for (double x : {24.0, kScreenWidth - 24.0}) {
    for (double y : {24.0, kScreenHeight - 24.0}) {
      c.Star(x, y, 22, 9, 8, 0);
      c.FillPreserve(Colour{1.0, 0.92, 0.55});
      c.StrokePath(Colour{0.45, 0.30, 0.05}, 1.5);
    }
  }
  // A title plate 220 wide centred on the screen, from x = 402 to 622 and y = 2 to 48. The
  // gradient spans the same rows, and the text at y = 25 sits in its middle.
  c.RoundRect(kScreenWidth / 2.0 - 110, 2, 220, 46, 12);
  c.SetVerticalGradient(2, 48, Colour{0.75, 0.55, 0.15}, Colour{0.45, 0.28, 0.05});
  cairo_fill_preserve(cr);
  c.StrokePath(Colour{1.0, 0.90, 0.50}, 3);
  TextStyle title;
  title.size = 30;
  title.bold = true;
  title.face = Face::kPropGothic;
  title.fill = Colour{1.0, 0.95, 0.70};
  title.outline = 2.5;
  title.outlineColour = Colour{0.35, 0.20, 0.02};
  c.Text("VICTORY", kScreenWidth / 2.0, 25, title);
}

// Result screens: seats in columns at 361 + 100 x seat, labels at 246.
void PaintResultSheet(Canvas& c, bool dice) {
  cairo_t* cr = c.cr();
  // Dims the whole screen behind the sheet.
  cairo_rectangle(cr, 0, 0, kScreenWidth, kScreenHeight);
  c.FillPath(Colour{0.02, 0.03, 0.10, 0.55});
  // The sheet runs from x = 120 to 904, so it is centred on 512.
  c.RoundRect(120, 60, 784, 510, 16);
  c.FillPreserve(Colour{0.05, 0.07, 0.18, 0.85});
  c.StrokePath(kGold.WithAlpha(0.6), 2);
  for (int seat = 0; seat < 4; ++seat) {
    // Column centres fall at 361, 461, 561 and 661, each band 90 wide, so seat 0 covers 316 to
    // 406.
    double x = 361 + 100 * seat;
    c.RoundRect(x - 45, 90, 90, 465, 8);
    c.FillPath(kSeats[seat].colour.WithAlpha(0.18));
  }
  // The dice sheet adds a lighter band at 746 to 836 and ruled lines for the sums 2 to 12; the
  // score sheet rules seven rows instead.
  if (dice) {
    c.RoundRect(746, 90, 90, 465, 8);
    c.FillPath(kWhite.WithAlpha(0.08));
    for (int sum = 2; sum <= 12; ++sum) {
      // For sum 2: 1 × 35.5 + 116 = 151.5, truncated to 151, plus 17 gives 168. Sum 12 gives 506 +
      // 17 = 523. Truncating drops the half pixel that even sums bring.
      double y = std::trunc((sum - 1) * 35.5 + 116) + 17;
      cairo_move_to(cr, 180, y);
      cairo_line_to(cr, 840, y);
    }
  } else {
    for (int row = 0; row < 7; ++row) {
      // Score rows stand 57 apart, from y = 202 to 544.
      double y = 174 + 57 * row + 28;
      cairo_move_to(cr, 160, y);
      cairo_line_to(cr, 760, y);
    }
  }
  // Every line from either branch is stroked in this one call.
  c.StrokePath(kWhite.WithAlpha(0.15), 1);
}

void PaintDialogArrow(Canvas& c, double cx, double cy) {
  // A left-pointing arrow 120 wide. The tip is at cx - 60 and the head reaches back to cx - 10
  // with half-height 30; a shaft 28 tall runs from there to cx + 60.
  c.Polygon({cx + 60, cy - 14, cx - 10, cy - 14, cx - 10, cy - 30, cx - 60, cy, cx - 10, cy + 30, cx - 10, cy + 14,
             cx + 60, cy + 14});
  c.FillPath(kGold.WithAlpha(0.35));
}

}  // namespace

void AddScreenPictures(PictureList& list) {
  Add(list, "system/color_white.png", 16, 16, true, [](Canvas& c) { c.FillAll(kWhite); });
  Add(list, "system/color_black.png", 16, 16, true, [](Canvas& c) { c.FillAll(kBlack); });
  Add(list, "system1/background_mode_select.png", kScreenWidth, kScreenHeight, true, PaintModeSelect);
  // A 256-wide highlight band: white fading from clear at both edges to 0.55 alpha in the middle.
  // The outline sits 3 pixels in so the 4-pixel stroke stays on the canvas.
  Add(list, "system/background_character_select_cursor.png", 256, kScreenHeight, false, [](Canvas& c) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 256, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0.0);
    cairo_rectangle(c.cr(), 0, 0, 256, kScreenHeight);
    cairo_set_source(c.cr(), p);
    cairo_fill(c.cr());
    cairo_pattern_destroy(p);
    c.RoundRect(3, 3, 250, kScreenHeight - 6, 12);
    c.StrokePath(kWhite.WithAlpha(0.9), 4);
  });
  // One 256 × 1024 column per seat, named by its label. The lambda holds a reference to an element
  // of a namespace-scope array, which lives for the whole program, so the reference stays valid
  // after the loop.
  for (const Seat& seat : kSeats) {
    Add(list, std::string("system/background_character_select_") + seat.label + ".png", 256, 1024, true,
        [&seat](Canvas& c) { PaintSeatColumn(c, seat); });
  }
  Add(list, "system/background_setting.png", kScreenWidth, kScreenHeight, true, [](Canvas& c) {
    Gradient(c, Colour{0.05, 0.16, 0.22}, Colour{0.03, 0.06, 0.12});
    HexGrid(c, 30, 26, Colour{0.5, 0.9, 1.0, 0.07}, 1.2);
    Vignette(c, 0.4);
  });
  // Dialog panels, each a little inside its window frame.
  Add(list, "system/background_buy.png", 830, 460, false, [](Canvas& c) {
    Panel(c, Colour{0.10, 0.14, 0.30});
    // A divider across the panel at y = 220, 40 pixels in from each side of the 830-wide canvas.
    cairo_move_to(c.cr(), 40, 220);
    cairo_line_to(c.cr(), 790, 220);
    c.StrokePath(kGold.WithAlpha(0.4), 1.5);
  });
  Add(list, "system/background_buy_resource.png", 730, 460, false, [](Canvas& c) {
    Panel(c, Colour{0.08, 0.20, 0.24});
    // A circle at (240, 230) with the arrow to its right pointing at it. The arrow's tip at x =
    // 300 stops 10 pixels short of the circle's edge at 290.
    c.Circle(240, 230, 50);
    c.FillPreserve(kWhite.WithAlpha(0.08));
    c.StrokePath(kGold.WithAlpha(0.5), 2);
    PaintDialogArrow(c, 360, 230);
  });
  Add(list, "system/background_trade.png", 800, 470, false, [](Canvas& c) {
    Panel(c, Colour{0.20, 0.12, 0.26});
    PaintDialogArrow(c, 400, 180);
    cairo_save(c.cr());
    // Translating to (800, 360) and flipping x maps a point (400 + dx, dy) to (400 - dx, 360 +
    // dy). The second arrow is therefore centred at (400, 360) and points right; the restore
    // undoes the flip before anything else is drawn.
    cairo_translate(c.cr(), 800, 360);
    cairo_scale(c.cr(), -1, 1);
    PaintDialogArrow(c, 400, 0);
    cairo_restore(c.cr());
  });
  Add(list, "system/background_matching.png", kScreenWidth, kScreenHeight, true, [](Canvas& c) {
    Gradient(c, Colour{0.04, 0.08, 0.18}, Colour{0.02, 0.10, 0.12});
    std::mt19937 rng(31);
    std::vector<std::pair<double, double>> nodes;
    // Forty nodes from a fixed seed, so the network comes out the same on each run.
    for (int i = 0; i < 40; ++i) nodes.emplace_back(rng() % kScreenWidth, rng() % kScreenHeight);
    // Each pair is visited once, j after i. Pairs farther apart than 230 pixels are skipped by
    // comparing squared distances, which avoids a square root.
    for (size_t i = 0; i < nodes.size(); ++i) {
      for (size_t j = i + 1; j < nodes.size(); ++j) {
        double dx = nodes[i].first - nodes[j].first, dy = nodes[i].second - nodes[j].second;
        if (dx * dx + dy * dy > 230 * 230) continue;
        cairo_move_to(c.cr(), nodes[i].first, nodes[i].second);
        cairo_line_to(c.cr(), nodes[j].first, nodes[j].second);
      }
    }
    // All links are stroked together before the nodes, so the dots cover the line ends.
    c.StrokePath(Colour{0.4, 0.8, 1.0, 0.18}, 1.2);
    for (auto& n : nodes) {
      c.Circle(n.first, n.second, 4);
      c.FillPath(Colour{0.5, 0.9, 1.0, 0.5});
    }
    Vignette(c, 0.45);
  });
  Add(list, "system/background_victory.png", kScreenWidth, kScreenHeight, false, PaintVictoryFrame);
  Add(list, "system/background_result_score.png", kScreenWidth, kScreenHeight, false,
      [](Canvas& c) { PaintResultSheet(c, false); });
  Add(list, "system/background_result_dice.png", kScreenWidth, kScreenHeight, false,
      [](Canvas& c) { PaintResultSheet(c, true); });
  Add(list, "system/front_result.png", kScreenWidth, kScreenHeight, true, [](Canvas& c) {
    Gradient(c, Colour{0.02, 0.02, 0.10}, Colour{0.12, 0.05, 0.18});
    // Here the stars spread down the full height, 220 of them from seed 5.
    Stars(c, 5, 220, kScreenHeight);
  });
  // Two pictures with the same look; the name only changes the path, and the painter ignores it.
  for (const char* name : {"score", "dice"}) {
    Add(list, std::string("system/blink_result_") + name + ".png", 96, 470, false, [](Canvas& c) {
      c.RoundRect(2, 2, 92, 466, 10);
      c.FillPreserve(kWhite.WithAlpha(0.30));
      c.StrokePath(kWhite.WithAlpha(0.9), 3);
    });
  }
  Add(list, "system/background_game_middle.png", kScreenWidth, kScreenHeight, false, [](Canvas& c) {
    // Fourteen faint circles from seed 17, with centres between y = 380 and 599 and radii of 90 to
    // 169, lighten the lower part of the screen.
    std::mt19937 rng(17);
    for (int i = 0; i < 14; ++i) {
      double x = rng() % kScreenWidth, y = 380 + rng() % 220;
      c.Circle(x, y, 90 + rng() % 80);
      c.FillPath(kWhite.WithAlpha(0.05));
    }
  });
  Add(list, "system/background_game_front.png", kScreenWidth, kScreenHeight, false, PaintGameFront);
  // The three boards share one painter and differ only in colours and seed (3, 11, 23).
  Add(list, "system/background_game_back.png", kScreenWidth, kScreenHeight, true, [](Canvas& c) {
    PaintGameBackground(c, Colour{0.06, 0.08, 0.20}, Colour{0.04, 0.05, 0.10}, Colour{0.10, 0.14, 0.30}, 3);
  });
  Add(list, "system/background_game_velmora.png", kScreenWidth, kScreenHeight, true, [](Canvas& c) {
    PaintGameBackground(c, Colour{0.10, 0.30, 0.42}, Colour{0.04, 0.16, 0.10}, Colour{0.08, 0.35, 0.20}, 11);
  });
  Add(list, "system/background_game_drask.png", kScreenWidth, kScreenHeight, true, [](Canvas& c) {
    PaintGameBackground(c, Colour{0.45, 0.18, 0.12}, Colour{0.16, 0.07, 0.05}, Colour{0.50, 0.25, 0.12}, 23);
  });
  Add(list, "system/sheet_gogyo.png", 700, 260, false, [](Canvas& c) {
    Panel(c, Colour{0.16, 0.12, 0.08});
    // The cycle of the five energies, faint behind the buttons.
    double pts[5][2];
    for (int i = 0; i < 5; ++i) {
      // Five points on an ellipse around (350, 130), starting straight up and 72 degrees apart, in
      // the order of kEnergies.
      double a = -M_PI / 2 + i * 2 * M_PI / 5;
      pts[i][0] = 350 + 110 * std::cos(a);
      pts[i][1] = 130 + 100 * std::sin(a);
    }
    for (int i = 0; i < 5; ++i) {
      cairo_move_to(c.cr(), pts[i][0], pts[i][1]);
      // (i + 1) % 5 links point 4 back to point 0, closing the pentagon.
      cairo_line_to(c.cr(), pts[(i + 1) % 5][0], pts[(i + 1) % 5][1]);
    }
    c.StrokePath(kGold.WithAlpha(0.2), 2);
    for (int i = 0; i < 5; ++i) {
      c.Circle(pts[i][0], pts[i][1], 16);
      c.FillPath(kEnergies[i].colour.WithAlpha(0.3));
    }
    TextStyle title;
    title.size = 22;
    title.bold = true;
    title.fill = kGold.WithAlpha(0.7);
    c.Text("五行", 50, 28, title);
  });
}

}  // namespace assetgen
