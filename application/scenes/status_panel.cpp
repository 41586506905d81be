/*
 * Draws a seat's status panel, the hand of spell cards with an enlarged copy of the hovered card,
 * and the skill gauge. Positions count from the viewing seat: position 0 is drawn at full size and
 * the others at 0.64. Every item offset is scaled from the panel origin, which StatusPanelOrigin
 * keeps on screen.
 */
#include "application/scenes/status_panel.h"

#include <cstdio>

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "application/framework/picture_indices.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"

namespace {

constexpr int kPanelHeight = 150;

// Item offsets from the panel's origin.
constexpr int kColourDx = 20, kColourDy = 120;
constexpr int kEnergyDx = 158, kEnergyDy = 124, kEnergyStep = 31, kCurseDx = 155;
constexpr int kAwardDx = 158, kAwardDy = 70, kAwardStep = 100;
constexpr int kBadgeDx = 35, kBadgeDy = 99;
constexpr int kPointsDx = 38, kPointsDy = 95;
constexpr int kTurnDx = 112, kTurnDy = 120;
constexpr int kTotalDx = 363, kTotalDy = 128;
constexpr int kNameDx = 120, kNameDy = 20;

// Adding kSeatCount keeps the value non-negative: with four seats, seat 1 seen from seat 3 gives
// (1 - 3 + 4) % 4 = 2.
int PositionOf(const StatusPanelView& v) { return (v.seat - v.viewingSeat + kSeatCount) % kSeatCount; }

// An integer in decimal in the given font, centred on (x, y).
void DrawNumberIn(const FontPair& font, int value, int x, int y) {
  // Twelve bytes hold any 32-bit int in decimal with its sign and terminator.
  char buffer[12];
  char16_t text[12];
  std::snprintf(buffer, sizeof(buffer), "%d", value);
  int n = 0;
  // The digits and minus sign are ASCII, so each one widens to char16_t unchanged.
  for (; buffer[n] != 0; ++n) text[n] = static_cast<char16_t>(buffer[n]);
  text[n] = 0;
  DrawTextCentered(font, x, y, text);
}

}  // namespace

// The other seats' panels are drawn smaller in the screen's corners, so the
// board between them stays in sight; my own panel has its full size.
constexpr float kOtherPanelScale = 0.64f;
constexpr int kPanelWidth = 400;

float PanelScale(int position) { return position == 0 ? 1.0f : kOtherPanelScale; }

void StatusPanelOrigin(const PlayerStatus& player, int& x, int& y) {
  const int position = (player.seatIndex - player.mySeat + kSeatCount) % kSeatCount;
  const float s = PanelScale(position);
  x = player.panelX;
  y = player.panelY;
  const int width = static_cast<int>(kPanelWidth * s);
  const int height = static_cast<int>(kPanelHeight * s);
  // A panel that runs past the right edge, or any positive x, is pinned to the right edge. A
  // scaled panel is 256 wide (400 × 0.64), so it ends at kScreenWidth - 256.
  if (x + width > kScreenWidth || x > 0) x = kScreenWidth - width;
  // y is moved up only when the panel runs past the bottom.
  if (y + height > kScreenHeight) y = kScreenHeight - height;
}

void DrawStatusPanel(const StatusPanelView& v) {
  // A null player or a value that is not a seat draws nothing.
  if (v.player == nullptr || !IsSeat(v.seat)) return;
  const PlayerStatus& p = *v.player;
  int ox = 0;
  int oy = 0;
  StatusPanelOrigin(p, ox, oy);
  const int position = PositionOf(v);
  const float s = PanelScale(position);
  // Offsets are scaled and truncated: kEnergyDx 158 at 0.64 lands at ox + 101.
  auto X = [&](int dx) { return ox + static_cast<int>(static_cast<float>(dx) * s); };
  auto Y = [&](int dy) { return oy + static_cast<int>(static_cast<float>(dy) * s); };
  // The colour is drawn first, so the frame covers it where they overlap.
  DrawImageStretched(ImageAt(kPictureStatusColour + v.seat), X(kColourDx), Y(kColourDy), X(kColourDx + 40),
                     Y(kColourDy + 28));
  DrawImageStretched(ImageAt(kPictureStatusFrame + position), ox, oy, X(kPanelWidth), Y(kPanelHeight));
  const FontPair edged = GameFontPair(kFontNormalEdged);
  // Amounts are shown on the viewer's own panel, or on any panel whose energy is open.
  const bool showAmounts = position == 0 || v.energyOpen;
  // Runs kElementCount + 1 times; the last pass draws the curse energy at kCurseDx.
  for (int e = 0; e <= kElementCount; ++e) {
    const int ex = X(kEnergyDx + (e < kElementCount ? e * kEnergyStep : kCurseDx));
    const int ey = Y(kEnergyDy);
    DrawImageEx(ImageAt(e < kElementCount ? kPictureStatusEnergy + e : kPictureStatusCurse), ex, ey, 1.0f, s, 0.0);
    if (showAmounts) DrawNumberIn(edged, e < kElementCount ? p.energy[e] : p.curseEnergy, ex, ey);
  }
  // The picture pair is on (+0) when the points are positive and off (+1) otherwise; the same
  // holds for the road picture.
  DrawImageEx(ImageAt(kPictureSpecialCardOn + (p.specialCardPoints > 0 ? 0 : 1)), X(kAwardDx), Y(kAwardDy), 1.0f, s, 0.0);
  DrawNumberCentered(p.specialCount, X(kAwardDx + 30), Y(kAwardDy));
  DrawImageEx(ImageAt(kPictureRoadOn + (p.longestBypassPoints > 0 ? 0 : 1)), X(kAwardDx + kAwardStep), Y(kAwardDy),
              1.0f, s, 0.0);
  DrawNumberCentered(p.bypassLength, X(kAwardDx + kAwardStep + 30), Y(kAwardDy));
  DrawImageEx(ImageAt(kPicturePointBadge + v.seat), X(kBadgeDx), Y(kBadgeDy), 1.0f, s, 0.0);
  DrawNumberIn(GameFontPair(kFontTitle), p.PointTotal(), X(kPointsDx), Y(kPointsDy));
  // Only the current seat gets the pulsing turn sign, and the power spot is drawn at the same
  // point after it.
  if (v.seat == v.currentSeat) DrawImageEx(ImageAt(kPictureTurnSign), X(kTurnDx), Y(kTurnDy), PulseFast, s, 0.0);
  DrawImageEx(ImageAt(kPicturePowerSpot + v.character), X(kTurnDx), Y(kTurnDy), 1.0f, s, 0.0);
  DrawNumberCentered(p.DiscardTotal(), X(kTotalDx), Y(kTotalDy));
  if (SeatRecords[v.seat].name[0] != 0) DrawNameOutlined(v.seat, X(kNameDx), Y(kNameDy));
}

void DrawHand(PlayerStatus& player) {
  int mouseX = 0;
  int mouseY = 0;
  GetMousePoint(&mouseX, &mouseY);
  const CSpellCard* over = nullptr;
  // Every card is drawn first; the last hit in hand order wins, so the card drawn on top is the
  // one enlarged.
  for (CSpellCard& card : player.hand) {
    card.Draw();
    if (card.HitsPoint(mouseX, mouseY)) over = &card;
  }
  if (over != nullptr) DrawImageEx(ImageAt(kPictureBigCard + over->cardKind), 512, 200, 1.0f, 0.8, 0.0);
}

void DrawSkillGauge(int shownGauge) {
  DrawImage(ImageAt(kPictureGaugeFrame), 6, 257, 1.0f);
  // At 100 or more the full meter is shown. From 1 to 99 the meter is 2 px per point and grows up
  // from y 463: 50 gives height 100 from y 363. Zero or less shows only the frame.
  if (shownGauge >= 100) {
    DrawImage(ImageAt(kPictureGaugeMeterFull), 10, 263, 1.0f);
  } else if (shownGauge > 0) {
    DrawImageRect(ImageAt(kPictureGaugeMeter), 10, 463 - 2 * shownGauge, 0, 0, 12, 2 * shownGauge, 1.0f);
  }
}
