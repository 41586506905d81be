// Energy cards, spell cards (normal and large) and the card furniture.
#include <cmath>
#include <string>

#include "tools/assetgen/palette.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// Cards are 80 x 128, the hit box of a card button; large cards three times
// that, drawn full size in the previews and cut-ins.
constexpr int kCardWidth = 80;
constexpr int kCardHeight = 128;
// Serves both as the pixel multiplier for the large picture size and as the scale s handed to
// PaintSpellCard, so a large card is 240 x 384.
constexpr int kBig = 3;

// Gold is shared by the spell card rims, the card back, the frame pictures and the mini card
// outline.
const Colour kGold{0.95, 0.78, 0.30};
const Colour kIndigo{0.17, 0.14, 0.40};

// The sign drawn in the middle of a spell card: a character or a shape.
struct Sigil {
  // Drawn as given by Canvas::Text; the default case leaves it empty, which draws no sign.
  const char* text;
  // Tints the circle's radial gradient and, shaded darker, the sign's outline.
  Colour colour;
};

// Maps a spell kind to its sign; kinds 8 to 12 borrow the energies' own signs, so kind 10 takes
// kEnergies[2]. Kind 0 and any kind above 18 fall to the default.
Sigil SigilOf(int kind) {
  switch (kind) {
    case 1: return {"騎", {0.70, 0.75, 0.90}};
    case 2: return {"豊", {0.55, 0.85, 0.35}};
    case 3: return {"道", {0.85, 0.65, 0.35}};
    case 4: return {"独", {0.95, 0.60, 0.20}};
    case 5: return {"★", {1.00, 0.85, 0.25}};
    case 6: return {"奇", {0.60, 0.90, 1.00}};
    case 7: return {"呪", {0.75, 0.35, 0.90}};
    case 8: case 9: case 10: case 11: case 12: return {kEnergies[kind - 8].kanji, kEnergies[kind - 8].colour};
    case 13: return {"破", {0.90, 0.35, 0.30}};
    case 14: return {"賽", {0.95, 0.95, 0.95}};
    case 15: return {"侍", {0.90, 0.25, 0.25}};
    case 16: return {"変", {0.40, 0.80, 0.70}};
    case 17: return {"壊", {0.80, 0.45, 0.25}};
    case 18: return {"換", {0.95, 0.80, 0.45}};
    default: return {"", kWhite};
  }
}

// Measures the text in bold at the given size and, when it is wider than width, scales the size
// down in proportion: a name 91 px wide at size 13 against a width of 70 gets 13 * 70 / 91 = 10.
// Text that already fits keeps its size; it is never enlarged.
double FitSize(Canvas& c, const std::string& text, double size, double width) {
  // Bold matches the name style in PaintSpellCard, so the measured width is the width that will be
  // drawn.
  TextStyle probe;
  probe.size = size;
  probe.bold = true;
  double w = c.TextWidth(text, probe);
  return w > width ? size * width / w : size;
}

// Draws spell card kind at scale s: kind 0 as a dashed empty slot with only its name, every other
// kind as an indigo card with a gold rim, a lit sign and its name; any s other than 1 also prints
// the rule text.
void PaintSpellCard(Canvas& c, int kind, double s) {
  cairo_t* cr = c.cr();
  const double w = kCardWidth * s, h = kCardHeight * s;
  const SpellCard& card = kSpellCards[kind];
  if (kind == 0) {
    c.RoundRect(2 * s, 2 * s, w - 4 * s, h - 4 * s, 7 * s);
    c.FillPreserve(Colour{0.25, 0.25, 0.30, 0.55});
    const double dash[] = {4 * s, 3 * s};
    // The dash stays set on the cairo context until it is cleared again below; without that reset
    // every later stroke on this canvas would be dashed.
    cairo_set_dash(cr, dash, 2, 0);
    c.StrokePath(Colour{0.75, 0.75, 0.80}, 2 * s);
    cairo_set_dash(cr, nullptr, 0, 0);
    TextStyle style;
    style.size = 14 * s;
    style.bold = true;
    style.fill = Colour{0.80, 0.80, 0.85};
    c.Text(card.name, w / 2, h / 2, style);
    return;
  }
  Sigil sigil = SigilOf(kind);
  c.RoundRect(1 * s, 1 * s, w - 2 * s, h - 2 * s, 8 * s);
  // Lighter at the top, darker at the bottom; fill_preserve keeps the rounded outline so the gold
  // rim is stroked on the same path.
  c.SetVerticalGradient(0, h, kIndigo.Shade(0.15), kIndigo.Shade(-0.35));
  cairo_fill_preserve(cr);
  c.StrokePath(kGold, 2.5 * s);
  c.RoundRect(5 * s, 5 * s, w - 10 * s, h - 10 * s, 5 * s);
  c.StrokePath(kGold.WithAlpha(0.45), 1 * s);
  // The sign in a lit circle; the large card has room for the rule below.
  const double cy = s == 1 ? 50 : 150, r = s == 1 ? 25 : 66;
  // These positions are in final pixels and not multiplied by s: at s = 1 the circle sits at (40,
  // 50) with radius 25, at s = 3 at (120, 150) with radius 66.
  c.Circle(w / 2, cy, r);
  // The gradient centre sits a third of the radius above the circle's centre, so the top of the
  // circle is lit.
  c.SetRadialGradient(w / 2, cy - r / 3, r * 1.2, sigil.colour.Shade(-0.1).WithAlpha(0.9),
                      sigil.colour.Shade(-0.75).WithAlpha(0.9));
  cairo_fill_preserve(cr);
  c.StrokePath(kGold, 1.5 * s);
  TextStyle sign;
  // The sign scales with the circle: 28.75 at s = 1, 75.9 at s = 3.
  sign.size = r * 1.15;
  sign.bold = true;
  sign.outline = 1.5 * s;
  sign.outlineColour = sigil.colour.Shade(-0.8);
  c.Text(sigil.text, w / 2, cy, sign);
  TextStyle name;
  name.bold = true;
  name.outline = 1.2 * s;
  name.outlineColour = kIndigo.Shade(-0.6);
  name.fill = kGold.Shade(0.5);
  if (s == 1) {
    // A 70 px limit on the 80 px card leaves 5 px each side; the large card's 210 of 240 leaves
    // 15.
    name.size = FitSize(c, card.name, 13, 70);
    c.Text(card.name, w / 2, 100, name);
  } else {
    name.size = FitSize(c, card.name, 30, 210);
    c.Text(card.name, w / 2, 42, name);
    TextStyle rule;
    // The rule text keeps size 17 and is not fitted to the card's width.
    rule.size = 17;
    rule.fill = kWhite;
    c.Text(card.text, w / 2, 295, rule);
  }
}

// Energy cards have one size only; every colour comes from e.colour, lighter or darker.
void PaintEnergyCard(Canvas& c, const Energy& e) {
  cairo_t* cr = c.cr();
  c.RoundRect(1, 1, kCardWidth - 2, kCardHeight - 2, 8);
  c.SetVerticalGradient(0, kCardHeight, e.colour.Shade(0.25), e.colour.Shade(-0.3));
  cairo_fill_preserve(cr);
  c.StrokePath(e.colour.Shade(-0.6), 2.5);
  // A white panel over the upper part; its centre (40, 7 + 84 / 2 = 49) is where the circle and
  // the sign go.
  c.RoundRect(7, 7, kCardWidth - 14, 84, 6);
  c.FillPath(Colour{1, 1, 1, 0.85});
  c.Circle(40, 49, 28);
  c.FillPreserve(e.colour);
  c.StrokePath(e.colour.Shade(-0.5), 2);
  TextStyle sign;
  sign.size = 34;
  sign.bold = true;
  sign.outline = 1.5;
  sign.outlineColour = e.colour.Shade(-0.7);
  c.Text(e.kanji, 40, 49, sign);
  TextStyle label;
  label.size = 11;
  label.bold = true;
  label.outline = 1.5;
  label.outlineColour = e.colour.Shade(-0.7);
  // The label sits at y 110, below the panel, which ends at y 91.
  c.Text(e.label, 40, 110, label);
}

// The back of a spell card: the hand's button and the buy button.
void PaintCardBack(Canvas& c, bool lit) {
  cairo_t* cr = c.cr();
  // Sizes come from the canvas, so the same painter serves any button size; both backs use 56 x
  // 80.
  const double w = c.width(), h = c.height();
  Colour base = lit ? kIndigo.Shade(0.3) : kIndigo;
  c.RoundRect(2, 2, w - 4, h - 4, 7);
  c.SetVerticalGradient(0, h, base.Shade(0.2), base.Shade(-0.3));
  cairo_fill_preserve(cr);
  c.StrokePath(lit ? kWhite : kGold, lit ? 3 : 2);
  // Star and ring are sized from the width only: on a 56 px canvas the ring radius is 56 * 0.42 =
  // 23.52.
  c.Star(w / 2, h / 2, w * 0.36, w * 0.15, 5, 0);
  c.FillPath(kGold.WithAlpha(lit ? 0.55 : 0.35));
  c.Circle(w / 2, h / 2, w * 0.42);
  c.StrokePath(kGold.WithAlpha(0.5), 1.2);
}

// Only records the path, the size and the painter; nothing is drawn here.
void Add(PictureList& list, const std::string& path, int w, int h, std::function<void(Canvas&)> paint) {
  list.push_back({path, w, h, false, std::move(paint)});
}

}  // namespace

void AddCardPictures(PictureList& list) {
  for (const Energy& e : kEnergies) {
    // The lambda holds a reference to the kEnergies element and reads it when it paints.
    Add(list, std::string("system/card_") + e.cardName + ".png", kCardWidth, kCardHeight,
        [&e](Canvas& c) { PaintEnergyCard(c, e); });
  }
  // Every kind, kind 0 included, yields two entries, the normal card and the _big one.
  for (int kind = 0; kind < static_cast<int>(kSpellCards.size()); ++kind) {
    // A directory d and file f give d/card_f.png and d/card_f_big.png.
    const std::string base = std::string(kSpellCards[kind].directory) + "/card_" + kSpellCards[kind].file;
    Add(list, base + ".png", kCardWidth, kCardHeight, [kind](Canvas& c) { PaintSpellCard(c, kind, 1); });
    Add(list, base + "_big.png", kCardWidth * kBig, kCardHeight * kBig,
        [kind](Canvas& c) { PaintSpellCard(c, kind, kBig); });
  }
  // Only a gold rim; the inside stays transparent.
  Add(list, "system/card_waku.png", kCardWidth, kCardHeight, [](Canvas& c) {
    c.RoundRect(2, 2, kCardWidth - 4, kCardHeight - 4, 8);
    c.StrokePath(kGold, 4);
  });
  Add(list, "system/card_special.png", 72, 22, [](Canvas& c) {
    // A banner whose two short ends are notched inward to x 66 and x 6 at mid height.
    c.Polygon({0, 0, 72, 0, 66, 11, 72, 22, 0, 22, 6, 11});
    c.SetVerticalGradient(0, 22, Colour{0.90, 0.15, 0.20}, Colour{0.60, 0.05, 0.10});
    cairo_fill_preserve(c.cr());
    c.StrokePath(kGold, 1.5);
    TextStyle style;
    style.size = 11;
    style.bold = true;
    style.face = Face::kPropGothic;
    style.fill = kGold.Shade(0.4);
    c.Text("SPECIAL", 36, 11, style);
  });
  Add(list, "system/road_mini.png", 24, 24, [](Canvas& c) {
    c.RoundRect(9, 1, 6, 22, 3);
    c.FillPreserve(Colour{0.85, 0.70, 0.45});
    c.StrokePath(Colour{0.35, 0.25, 0.10}, 1.2);
  });
  Add(list, "system/card_none_mini.png", 24, 32, [](Canvas& c) {
    c.RoundRect(1, 1, 22, 30, 3);
    c.FillPreserve(kIndigo);
    c.StrokePath(kGold, 1.2);
  });
  Add(list, "system/button_card.png", 56, 80, [](Canvas& c) { PaintCardBack(c, false); });
  Add(list, "system/button_card_over.png", 56, 80, [](Canvas& c) { PaintCardBack(c, true); });
  // 24 px larger than a large card each way (264 x 408), leaving a 12 px margin around it.
  Add(list, "system/select_card_waku.png", kCardWidth * kBig + 24, kCardHeight * kBig + 24, [](Canvas& c) {
    const double w = c.width(), h = c.height();
    c.RoundRect(3, 3, w - 6, h - 6, 14);
    c.StrokePath(kGold, 6);
    c.RoundRect(10, 10, w - 20, h - 20, 10);
    c.StrokePath(kGold.Shade(0.4).WithAlpha(0.7), 1.5);
    // One gold diamond in each corner, 12 px in from the edges, each reaching 9 px from its
    // centre.
    for (double x : {12.0, w - 12}) {
      for (double y : {12.0, h - 12}) {
        c.Polygon({x, y - 9, x + 9, y, x, y + 9, x - 9, y});
        c.FillPreserve(kGold.Shade(0.3));
        c.StrokePath(kGold.Shade(-0.5), 1);
      }
    }
  });
  Add(list, "system/not_usable.png", 64, 64, [](Canvas& c) {
    c.Circle(32, 32, 30);
    c.FillPath(Colour{0, 0, 0, 0.55});
    c.Circle(32, 32, 22);
    c.StrokePath(Colour{0.95, 0.20, 0.15}, 6);
    // The slash ends are 15.5 px from the centre on both axes, about 22 px away, so it runs from
    // ring to ring across the disc.
    cairo_move_to(c.cr(), 16.5, 47.5);
    cairo_line_to(c.cr(), 47.5, 16.5);
    c.StrokePath(Colour{0.95, 0.20, 0.15}, 6);
  });
}

}  // namespace assetgen
