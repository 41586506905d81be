// The six characters: portraits, select icons and skill cut-ins, each told
// apart by the character's colour, initial and hair.
#include <cmath>
#include <random>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// Shared by the face, the neck and the face's outline.
const Colour kSkin{1.0, 0.87, 0.76};

void Add(PictureList& list, const std::string& path, int w, int h, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, false, std::move(paint)});
}

// A bust centred on x with its head of radius r at y.
void PaintBust(Canvas& c, int index, double x, double y, double r) {
  // The index picks every variation: index % 3 the back hair, index itself the fringe points,
  // index % 2 the fringe offset and the ornament. Index 4, for example, gets short hair (4 % 3 =
  // 1), a 7-point fringe and the ribbon. Parts are drawn back to front: hair, body, neck, head,
  // eyes, mouth, fringe, ornament, initial.
  cairo_t* cr = c.cr();
  const Character& ch = kCharacters[index];
  Colour hair = ch.colour.Shade(-0.25);
  Colour outline = ch.colour.Shade(-0.75);
  // Hair behind the head: long for some, short for others.
  if (index % 3 != 2) {
    double length = index % 3 == 0 ? 2.6 : 1.4;
    c.RoundRect(x - r * 1.15, y - r * 0.6, r * 2.3, r * length, r * 0.5);
    c.FillPreserve(hair.Shade(-0.15));
    c.StrokePath(outline, r * 0.04);
  }
  // Body: shoulders in the character's colour.
  cairo_move_to(cr, x - r * 2.0, y + r * 4.2);
  // Shoulders rise from the bottom edge at y + 4.2r to the neck at y + 1.3r, with curves mirrored
  // about x.
  cairo_curve_to(cr, x - r * 2.0, y + r * 1.6, x - r * 1.0, y + r * 1.3, x, y + r * 1.3);
  cairo_curve_to(cr, x + r * 1.0, y + r * 1.3, x + r * 2.0, y + r * 1.6, x + r * 2.0, y + r * 4.2);
  cairo_close_path(cr);
  c.SetVerticalGradient(y + r, y + r * 4.2, ch.colour.Shade(0.1), ch.colour.Shade(-0.45));
  cairo_fill_preserve(cr);
  c.StrokePath(outline, r * 0.04);
  c.RoundRect(x - r * 0.25, y + r * 0.7, r * 0.5, r * 0.7, r * 0.1);
  c.FillPath(kSkin.Shade(-0.1));
  // Head and face.
  c.Circle(x, y, r);
  c.FillPreserve(kSkin);
  c.StrokePath(kSkin.Shade(-0.55), r * 0.03);
  for (int side = -1; side <= 1; side += 2) {
    // The circle is built under a 1.4 vertical scale, making the eye an upright oval; cairo keeps
    // the path after the restore, so the fill still has it.
    cairo_save(cr);
    cairo_translate(cr, x + side * r * 0.38, y + r * 0.1);
    cairo_scale(cr, 1, 1.4);
    c.Circle(0, 0, r * 0.13);
    cairo_restore(cr);
    c.FillPath(ch.colour.Shade(-0.6));
    // The highlight is nudged left and up within each eye.
    c.Circle(x + side * r * 0.38 - r * 0.04, y + r * 0.03, r * 0.045);
    c.FillPath(kWhite);
  }
  // With y pointing down, the arc from 0.2π to 0.8π runs under the centre, giving a smile.
  cairo_arc(cr, x, y + r * 0.42, r * 0.18, 0.2 * M_PI, 0.8 * M_PI);
  c.StrokePath(Colour{0.6, 0.25, 0.25}, r * 0.04);
  // Fringe over the forehead, cut differently for each character.
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r * 1.04, M_PI, 2 * M_PI);
  const int points = 3 + index;
  // Goes back from right to left along a zigzag: even i lie 0.25r above the centre, odd i 0.02r
  // above; index 0 gives 3 segments whose points alternate low, high, low, high from x + r to x -
  // r. Odd indexes drop the whole zigzag by 0.1r.
  for (int i = points; i >= 0; --i) {
    double t = static_cast<double>(i) / points;
    double px = x - r + 2 * r * t;
    double py = y - r * (i % 2 == 0 ? 0.25 : 0.02) + (index % 2) * r * 0.1;
    cairo_line_to(cr, px, py);
  }
  cairo_close_path(cr);
  c.FillPreserve(hair);
  c.StrokePath(outline, r * 0.04);
  // An ornament: a ribbon, a hat brim or a pair of pins.
  if (index % 2 == 0) {
    c.Polygon({x + r * 0.5, y - r * 0.95, x + r * 1.1, y - r * 1.25, x + r * 1.1, y - r * 0.6});
    c.Polygon({x + r * 0.5, y - r * 0.95, x - r * 0.1, y - r * 1.25, x - r * 0.1, y - r * 0.6});
    c.FillPath(kWhite.Shade(-0.05));
  } else {
    c.Star(x - r * 0.7, y - r * 0.75, r * 0.22, r * 0.09, 5, 0);
    c.FillPath(Colour{1.0, 0.92, 0.4});
  }
  // The initial on the chest.
  TextStyle letter;
  letter.size = r * 1.2;
  letter.bold = true;
  letter.face = Face::kPropGothic;
  letter.outline = r * 0.05;
  letter.outlineColour = outline;
  // The initial sits at y + 2.7r on the chest.
  c.Text(ch.initial, x, y + r * 2.7, letter);
}

// Portraits: the character select shows the middle 256 columns (128-383).
void PaintPortrait(Canvas& c, int index) {
  const Character& ch = kCharacters[index];
  // The head of radius 88 at y 230 puts the body's bottom at 230 + 4.2 * 88 = 599.6, just inside
  // the 600 px canvas, and its centre x 256 keeps it in the shown columns.
  PaintBust(c, index, 256, 230, 88);
  TextStyle name;
  name.size = 40;
  name.bold = true;
  name.outline = 3;
  name.outlineColour = ch.colour.Shade(-0.7);
  // The name sits above the head, whose top is at 230 - 88 = 142.
  c.Text(ch.name, 256, 78, name);
}

void PaintIcon(Canvas& c, int index) {
  const Character& ch = kCharacters[index];
  // A 40 px disc on an 84 px canvas leaves 2 px for the 3 px white stroke, of which 1.5 px lies
  // outside the disc.
  c.Circle(42, 42, 40);
  c.SetRadialGradient(34, 30, 50, ch.colour.Shade(0.35), ch.colour.Shade(-0.4));
  cairo_fill_preserve(c.cr());
  c.StrokePath(kWhite, 3);
  TextStyle letter;
  letter.size = 40;
  letter.bold = true;
  letter.face = Face::kPropGothic;
  letter.outline = 2.5;
  letter.outlineColour = ch.colour.Shade(-0.75);
  c.Text(ch.initial, 42, 36, letter);
  TextStyle name;
  name.size = 12;
  name.bold = true;
  name.outline = 2;
  name.outlineColour = ch.colour.Shade(-0.75);
  c.Text(ch.name, 42, 66, name);
}

// A cut-in band across the middle of the screen, with speed lines.
void PaintSkill(Canvas& c, int index) {
  cairo_t* cr = c.cr();
  const Character& ch = kCharacters[index];
  const double w = c.width(), h = c.height();
  // Alpha climbs from 0 to 0.92 over the top 12% (38.4 px of 320) and falls back over the bottom
  // 12%, so the band's edges fade out.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  Colour a = ch.colour.Shade(-0.2), b = ch.colour.Shade(-0.6);
  cairo_pattern_add_color_stop_rgba(p, 0.0, a.r, a.g, a.b, 0.0);
  cairo_pattern_add_color_stop_rgba(p, 0.12, a.r, a.g, a.b, 0.92);
  cairo_pattern_add_color_stop_rgba(p, 0.88, b.r, b.g, b.b, 0.92);
  cairo_pattern_add_color_stop_rgba(p, 1.0, b.r, b.g, b.b, 0.0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // A fixed seed per character draws the same lines on every run: 40 lines with y from 40 to 279,
  // x from 0 to 1023 and length from 80 to 379; parts past x 1024 fall off the canvas.
  std::mt19937 rng(1000u + static_cast<unsigned>(index));
  for (int i = 0; i < 40; ++i) {
    double y = 40 + static_cast<double>(rng() % 240);
    double x = static_cast<double>(rng() % 1024);
    double len = 80 + static_cast<double>(rng() % 300);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + len, y);
  }
  // All forty lines are stroked together in one call.
  c.StrokePath(kWhite.WithAlpha(0.25), 2);
  cairo_save(cr);
  // The clip keeps the bust between y 20 and 300; its body would reach 120 + 4.2 * 70 = 414.
  cairo_rectangle(cr, 0, 20, w, h - 40);
  cairo_clip(cr);
  PaintBust(c, index, 200, 120, 70);
  // Restoring drops the clip before the text is drawn.
  cairo_restore(cr);
  TextStyle label;
  label.size = 34;
  label.bold = true;
  label.fill = Colour{1.0, 0.90, 0.45};
  label.outline = 2.5;
  label.outlineColour = ch.colour.Shade(-0.8);
  c.Text("必殺技", 560, 100, label);
  TextStyle skill;
  skill.size = 64;
  skill.bold = true;
  skill.outline = 4;
  skill.outlineColour = ch.colour.Shade(-0.8);
  c.Text(ch.skill, 620, 175, skill);
  // A round emblem with the initial at the right of the band.
  c.Circle(930, 120, 46);
  c.SetRadialGradient(920, 105, 56, ch.colour.Shade(0.4), ch.colour.Shade(-0.45));
  cairo_fill_preserve(cr);
  c.StrokePath(kWhite, 3);
  TextStyle letter;
  letter.size = 56;
  letter.bold = true;
  letter.face = Face::kPropGothic;
  letter.outline = 3;
  letter.outlineColour = ch.colour.Shade(-0.8);
  c.Text(ch.initial, 930, 120, letter);
  TextStyle name;
  name.size = 28;
  name.bold = true;
  name.outline = 2.5;
  name.outlineColour = ch.colour.Shade(-0.8);
  c.Text(ch.name, 860, 250, name);
}

}  // namespace

void AddCharacterPictures(PictureList& list) {
  // Six characters are assumed; each gets a portrait, an icon and a cut-in.
  for (int i = 0; i < 6; ++i) {
    const std::string file = kCharacters[i].file;
    Add(list, "system/chara_" + file + ".png", 512, 600, [i](Canvas& c) { PaintPortrait(c, i); });
    Add(list, "system/icon_" + file + ".png", 84, 84, [i](Canvas& c) { PaintIcon(c, i); });
    Add(list, "system/skill_" + file + ".png", 1024, 320, [i](Canvas& c) { PaintSkill(c, i); });
  }
}

}  // namespace assetgen
