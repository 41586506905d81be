// The players' status panels with their signs, and the skill gauge.
#include <cmath>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// Accent colour for trim, the turn marker and lit signs.
const Colour kGold{0.95, 0.78, 0.30};

// Appends a picture entry with the opaque flag set to false, so every picture in this file is
// marked as having transparency.
void Add(PictureList& list, const std::string& path, int w, int h, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, false, std::move(paint)});
}

// Bold text with a 1.5 outline. Callers set the outline colour and may override the size, face or
// outline width.
TextStyle Bold(double size) {
  TextStyle style;
  style.size = size;
  style.bold = true;
  style.outline = 1.5;
  return style;
}

// A status frame: the panel behind a player's energies, signs and name.
void PaintStatusFrame(Canvas& c) {
  // Two outlines. The outer path sits 2 pixels in so its 2-pixel stroke stays on the canvas, and a
  // faint gold one runs 4 pixels further in.
  const double w = c.width(), h = c.height();
  c.RoundRect(2, 2, w - 4, h - 4, 12);
  c.SetVerticalGradient(0, h, Colour{0.08, 0.10, 0.22, 0.80}, Colour{0.03, 0.04, 0.10, 0.85});
  cairo_fill_preserve(c.cr());
  c.StrokePath(Colour{0.75, 0.82, 1.0, 0.8}, 2);
  c.RoundRect(6, 6, w - 12, h - 12, 9);
  c.StrokePath(kGold.WithAlpha(0.35), 1);
}

void PaintSeatTag(Canvas& c, const Seat& seat) {
  // On the 40 × 28 canvas the tag leaves 1 pixel on each side for the stroke, and the label is
  // centred at (20, 14).
  c.RoundRect(1, 1, 38, 26, 6);
  c.SetVerticalGradient(0, 28, seat.colour.Shade(0.3), seat.colour.Shade(-0.3));
  cairo_fill_preserve(c.cr());
  c.StrokePath(seat.colour.Shade(-0.6), 1.5);
  TextStyle style = Bold(14);
  style.face = Face::kPropGothic;
  style.outlineColour = seat.colour.Shade(-0.7);
  c.Text(seat.label, 20, 14, style);
}

// The point badge; the game writes the points on it.
void PaintPointBadge(Canvas& c, const Seat& seat) {
  // A star centred in the 48 × 48 badge, with a darkened disc of radius 14 in the middle as ground
  // for the number.
  c.Star(24, 24, 23, 17, 10, 0);
  c.SetRadialGradient(20, 18, 26, seat.colour.Shade(0.4), seat.colour.Shade(-0.35));
  cairo_fill_preserve(c.cr());
  c.StrokePath(seat.colour.Shade(-0.65), 1.5);
  c.Circle(24, 24, 14);
  c.FillPreserve(Colour{0, 0, 0, 0.35});
  c.StrokePath(kWhite.WithAlpha(0.8), 1.5);
}

void PaintEnergyIcon(Canvas& c, const Colour& colour, const char* sign) {
  // Everything scales from the canvas size, so one painter serves both the 28- and 56-pixel icons.
  // The sign is 0.55 × width (15.4 or 30.8), and the radius is width / 2 - 1.5 so the 1.5-pixel
  // outline stays inside.
  const double w = c.width(), h = c.height();
  c.Circle(w / 2, h / 2, w / 2 - 1.5);
  c.SetRadialGradient(w * 0.4, h * 0.35, w * 0.6, colour.Shade(0.4), colour.Shade(-0.3));
  cairo_fill_preserve(c.cr());
  c.StrokePath(colour.Shade(-0.65), 1.5);
  TextStyle style = Bold(w * 0.55);
  style.outlineColour = colour.Shade(-0.75);
  c.Text(sign, w / 2, h / 2, style);
}

// Award signs: lit gold while held, dark grey otherwise. The music button
// of the menu reuses the bypass pair, its label drawn in the middle, so the
// symbol keeps to the left end.
void PaintAwardSign(Canvas& c, bool on, bool card) {
  cairo_t* cr = c.cr();
  // Lit signs use gold with a white outline; dark ones use grey with a near-black outline.
  Colour base = on ? Colour{0.85, 0.62, 0.12} : Colour{0.30, 0.30, 0.34};
  c.RoundRect(2, 2, 76, 26, 8);
  c.SetVerticalGradient(2, 28, base.Shade(0.3), base.Shade(-0.3));
  cairo_fill_preserve(cr);
  c.StrokePath(on ? kWhite : Colour{0.15, 0.15, 0.18}, 1.5);
  // The card variant draws a small card at the left end. The other variant draws a bent stroke
  // from (6, 22) up to (12, 10) and on to (20, 16).
  if (card) {
    c.RoundRect(7, 6, 12, 18, 2);
    c.FillPreserve(on ? Colour{0.20, 0.16, 0.45} : Colour{0.45, 0.45, 0.48});
    c.StrokePath(on ? kGold.Shade(0.4) : Colour{0.6, 0.6, 0.62}, 1.2);
  } else {
    cairo_move_to(cr, 6, 22);
    cairo_line_to(cr, 12, 10);
    cairo_line_to(cr, 20, 16);
    c.StrokePath(on ? kWhite : Colour{0.6, 0.6, 0.62}, 3);
  }
}

}  // namespace

void AddStatusPictures(PictureList& list) {
  Add(list, "system/status_my_turn.png", 64, 64, [](Canvas& c) {
    // A glow from clear at the centre to gold at the rim, radius 31 on a 64-pixel canvas, with a
    // white ring at radius 24.
    c.Circle(32, 32, 31);
    c.SetRadialGradient(32, 32, 31, kGold.WithAlpha(0.0), kGold.WithAlpha(0.85));
    cairo_fill(c.cr());
    c.Circle(32, 32, 24);
    c.StrokePath(kWhite.WithAlpha(0.9), 2.5);
  });
  // Four identical frames, one file per seat; PaintStatusFrame does not use the seat.
  for (const Seat& seat : kSeats) {
    Add(list, std::string("system/status_") + seat.label + ".png", 400, 150, PaintStatusFrame);
  }
  for (const Seat& seat : kSeats) {
    Add(list, std::string("system/status_color_") + seat.label + ".png", 40, 28,
        [&seat](Canvas& c) { PaintSeatTag(c, seat); });
  }
  for (const Seat& seat : kSeats) {
    Add(list, std::string("system/status_point_") + seat.label + ".png", 48, 48,
        [&seat](Canvas& c) { PaintPointBadge(c, seat); });
  }
  for (const Character& ch : kCharacters) {
    // One tile per character: the initial drawn large at y = 28 and the katakana name drawn small
    // at y = 53, near the bottom.
    Add(list, std::string("system/status_") + ch.file + ".png", 64, 64, [&ch](Canvas& c) {
      c.RoundRect(2, 2, 60, 60, 10);
      c.SetVerticalGradient(2, 62, ch.colour.Shade(0.3), ch.colour.Shade(-0.35));
      cairo_fill_preserve(c.cr());
      c.StrokePath(kWhite.WithAlpha(0.85), 2);
      TextStyle style = Bold(34);
      style.face = Face::kPropGothic;
      style.outline = 2;
      style.outlineColour = ch.colour.Shade(-0.7);
      c.Text(ch.initial, 32, 28, style);
      TextStyle name = Bold(10);
      name.outlineColour = ch.colour.Shade(-0.7);
      c.Text(ch.name, 32, 53, name);
    });
  }
  // Each energy gets a 28-pixel status icon and a 56-pixel card icon from the same painter.
  for (const Energy& e : kEnergies) {
    Add(list, std::string("system/status_") + e.colourName + ".png", 28, 28,
        [&e](Canvas& c) { PaintEnergyIcon(c, e.colour, e.kanji); });
    Add(list, std::string("system/resource_") + e.cardName + ".png", 56, 56,
        [&e](Canvas& c) { PaintEnergyIcon(c, e.colour, e.kanji); });
  }
  Add(list, "system/status_curse.png", 28, 28, [](Canvas& c) { PaintEnergyIcon(c, kCurseColour, "呪"); });
  Add(list, "system/resource_curse.png", 56, 56, [](Canvas& c) { PaintEnergyIcon(c, kCurseColour, "呪"); });
  // A grey icon with a cross, drawn like an energy icon.
  Add(list, "system/resource_disenable.png", 56, 56,
      [](Canvas& c) { PaintEnergyIcon(c, Colour{0.45, 0.45, 0.48}, "×"); });
  Add(list, "system/status_special_card_on.png", 80, 30, [](Canvas& c) { PaintAwardSign(c, true, true); });
  Add(list, "system/status_special_card_off.png", 80, 30, [](Canvas& c) { PaintAwardSign(c, false, true); });
  Add(list, "system/status_road_on.png", 80, 30, [](Canvas& c) { PaintAwardSign(c, true, false); });
  Add(list, "system/status_road_off.png", 80, 30, [](Canvas& c) { PaintAwardSign(c, false, false); });
  // The gauge frame stands at (6, 257) around a meter of 12 x 200 at (10, 263).
  Add(list, "system/spell_gauge.png", 20, 212, [](Canvas& c) {
    // The frame is 20 × 212, so the meter lies 4 pixels in and 6 down. Ticks at y = 6 + 20 i for i
    // = 1 to 9 (26 to 186) mark the tenths of the 200-pixel meter; the ends need none.
    c.RoundRect(1, 1, 18, 210, 5);
    c.FillPreserve(Colour{0.02, 0.03, 0.08, 0.65});
    c.StrokePath(Colour{0.80, 0.85, 0.95}, 2);
    for (int i = 1; i < 10; ++i) {
      cairo_move_to(c.cr(), 2, 6 + i * 20.0);
      cairo_line_to(c.cr(), 5, 6 + i * 20.0);
    }
    c.StrokePath(kWhite.WithAlpha(0.6), 1);
  });
  Add(list, "system/spell_meter.png", 12, 200, [](Canvas& c) {
    // The filling meter, shading from light cyan at the top to blue at the bottom.
    cairo_rectangle(c.cr(), 0, 0, 12, 200);
    c.SetVerticalGradient(0, 200, Colour{0.45, 0.95, 1.0}, Colour{0.10, 0.35, 0.90});
    cairo_fill(c.cr());
  });
  Add(list, "system/spell_meter_full.png", 12, 200, [](Canvas& c) {
    cairo_rectangle(c.cr(), 0, 0, 12, 200);
    c.SetVerticalGradient(0, 200, Colour{1.0, 0.95, 0.55}, Colour{0.95, 0.45, 0.10});
    cairo_fill(c.cr());
    // Ten diagonal hatches, one per 20 rows, each rising 8 pixels across the 12-pixel width.
    for (int i = 0; i < 10; ++i) {
      cairo_move_to(c.cr(), 0, 12 + i * 20.0);
      cairo_line_to(c.cr(), 12, 4 + i * 20.0);
    }
    c.StrokePath(kWhite.WithAlpha(0.6), 1.5);
  });
}

}  // namespace assetgen
