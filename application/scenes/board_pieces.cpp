/*
 * Draws the board's pieces from the board data they point at: panels with their chips and
 * protagonist, corners with signs, ports and houses, bypasses on edges, and animated port tiles.
 * CLand, CHouse and CRoad take the position of their cell, corner or edge and do nothing while
 * that pointer is null. Drawing comes in layers (Draw, DrawHighlight, DrawTop), and holding the
 * second mouse button lights the panels and hides the protagonist.
 */
#include "application/scenes/board_pieces.h"

#include "application/framework/asset_tables.h"
#include "application/framework/draw_blend.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/picture_indices.h"
#include "application/framework/sound_effects.h"
#include "runtime/runtime.h"

namespace {

// Pictures of the board.
constexpr int kPictureStartPanel[] = {kPicturePanelDesert, kPicturePanelProtagonist + 1, kPicturePanelProtagonist + 2,
                                       kPicturePanelProtagonist + 3};  // by protagonist kind

constexpr int kDropStep = 5;
constexpr int kDropInvisible = -32;
constexpr int kSoundPanelFall = 16;

bool RightHeld() { return InputSnapshot.MouseNow[1] != 0; }

void Additive(int param) { BeginBlend(kBlendModeAdd, param); }

}  // namespace

void CLand::Reset() {
  x = y = 0;
  radius = 40;
  revealed = false;
  enabled = 0;
  dropY = 0;
  animCounter = 0;
  ticksPerFrame = 8.0f;
  fallSoundPlayed = false;
}

void CLand::Update() {
  if (!enabled || cell == nullptr) return;
  x = cell->x;
  y = cell->y;
  // A negative dropY rises by 5 each update until it clamps at 0, so -40 reaches 0 after eight
  // updates.
  if (dropY < 0) dropY = dropY + kDropStep > 0 ? 0 : dropY + kDropStep;
}

void CLand::Draw() {
  if (!enabled || cell == nullptr) return;
  float alpha = 1.0f;
  if (dropY < kDropInvisible) {
    alpha = 0.001f;
  } else if (dropY < 0) {
    // The panel fades in over the last 32 pixels: dropY -16 gives alpha 0.5, and below -32 the
    // panel is all but invisible.
    alpha = 1.0f + static_cast<float>(dropY) / 32.0f;
  }
  // The fall sound plays once, at the first draw with dropY below -27; a drop that starts at -27
  // or higher never plays it.
  if (dropY - kDropStep < kDropInvisible && !fallSoundPlayed && dropY < 0) {
    PlaySE(SoundAt(kSoundPanelFall));
    fallSoundPlayed = true;
  }
  const int dx = x;
  const int dy = y + dropY;
  // A setup kind of kPanelNoElement shows the start panel for the set-up's protagonist kind, using
  // 0 for any value outside 1..3; an element picture then goes on top.
  if (cell->setupKind == kPanelNoElement) {
    const int kind = protagonistKindOfSetup >= 1 && protagonistKindOfSetup <= 3 ? protagonistKindOfSetup : 0;
    DrawImageEx(ImageAt(kPictureStartPanel[kind]), dx, dy, alpha, 1.0, 0.0);
  }
  if (IsElement(cell->kind)) DrawImageEx(ImageAt(kPicturePanelElement + cell->kind), dx, dy, alpha, 1.0, 0.0);
}

void CLand::DrawHighlight() {
  if (!enabled || cell == nullptr) return;
  if (cell->elementCandidate || cell->moveCandidate || cell->highlight) {
    DrawImageEx(ImageAt(kPicturePanelWhite), x, y, PulseFast * 0.6f, 1.0, 0.0);
  } else if (RightHeld()) {
    DrawImageEx(ImageAt(kPicturePanelWhite), x, y, 0.9f, 1.0, 0.0);
  }
}

void CLand::DrawTop() {
  if (!enabled || !revealed || cell == nullptr) return;
  if (cell->chip >= 2 && cell->chip <= 12) DrawImageEx(ImageAt(kPictureChip + cell->chip), x, y + 32, 1.0f, 1.0, 0.0);
  // With 8 ticks a frame the counter wraps at 32, so frame runs 0..3: a counter of 17 gives frame
  // 2.
  if (++animCounter >= static_cast<int>(ticksPerFrame * 4)) animCounter = 0;
  const int frame = static_cast<int>(static_cast<float>(animCounter) / ticksPerFrame);
  // While the button is held the chips stay but the protagonist is hidden.
  if (RightHeld()) return;
  switch (cell->protagonist) {
    case kProtagonistDouble:
      DrawImageEx(ImageAt(kPictureProtagonistShadow), x, y + 54, 0.3f, 1.0, 0.0);
      DrawImageEx(ThiefFrames[1][frame], x, y - 20, 1.0f, 1.0, 0.0);
      break;
    case kProtagonistThief:
      DrawImageEx(ImageAt(kPictureProtagonistShadow + 1), x - 6, y + 30, 0.3f, PulseSlowSine * 0.125 + 0.6, 0.0);
      DrawImageEx(ThiefFrames[2][frame], x - 6, y - 30 + static_cast<int>(10 * PulseSlowSine), 1.0f, 1.0, 0.0);
      break;
    case kProtagonistFortune:
      DrawImageEx(ImageAt(kPictureProtagonistShadow + 2), x, y + 54, 0.3f, 1.0, 0.0);
      DrawImageEx(ThiefFrames[3][frame], x, y - 22, 1.0f, 1.0, 0.0);
      break;
    default:
      break;
  }
}

void CHouse::Reset() {
  x = y = 0;
  radius = 10;
  enabled = 0;
  shown = false;
  animCounter = 0;
}

void CHouse::Update() {
  if (!enabled || corner == nullptr) return;
  x = corner->x;
  y = corner->y;
  animCounter += 3;
}

void CHouse::Draw() {
  if (!enabled || corner == nullptr) return;
  if (shown) DrawImageEx(ImageAt(kPictureCornerSign), x, y, 1.0f, 1.0, 0.0);
  const int port = corner->portKind;
  if (shown && port >= 0 && port <= kPortGeneral) {
    // p runs 0..98 and repeats every 50 frames; the port picture fades as it grows, and an
    // additive copy fades with it. At p 50 the first picture draws at alpha 0.5 and a scale of
    // about 0.42.
    const int p = (FrameCount * 2) % 100;
    DrawImageEx(ImageAt(kPicturePort + port), x, y, static_cast<float>(100 - p) / 100.0f, p / 180.0 * 1.5, 0.0);
    Additive((100 - p) * 255 / 100);
    DrawImageEx(ImageAt(kPicturePort + port), x, y, 1.0f, p / 120.0 * 1.5, 0.0);
    EndBlend();
    DrawImageEx(ImageAt(kPictureGem + port), x, y, 1.0f, 0.75, 0.0);
  }
  // The house is drawn after the port so it sits on top; an empty corner or an invalid owner shows
  // no house.
  if (corner->level == kLevelNone || !IsSeat(corner->owner)) return;
  DrawImageEx(ImageAt(kPictureSeatHouse + corner->owner), x, y, 1.0f, 1.2, 0.0);
  const int character = corner->ownerCharacter;
  // A power spot always shows its picture; any other level shows it for 20 of every 60 updates and
  // the high picture for the other 40.
  if (corner->level == kLevelPowerSpot || (animCounter / 60) % 3 == 0) {
    DrawImageEx(ImageAt(kPicturePowerSpot + character), x, y, 1.0f, 1.0, 0.0);
  } else {
    DrawImageEx(ImageAt(kPictureHighPowerSpot + character), x, y, 1.0f, 1.0, 0.0);
  }
}

void CHouse::DrawHighlight() {
  if (!enabled || corner == nullptr || !corner->candidate) return;
  DrawImageEx(ImageAt(kPictureFreeCorner), x, y, RightHeld() ? 1.0f : PulseFast, 1.0, 0.0);
}

void CRoad::Reset() {
  x = y = 0;
  radius = 10;
  enabled = 0;
}

void CRoad::Draw() {
  if (edge == nullptr || !edge->active) return;
  // The position follows the edge even when it has no owner and nothing is drawn.
  x = edge->x;
  y = edge->y;
  if (!IsSeat(edge->owner)) return;
  // The bypass picture lies along the edge.
  DrawImageEx(ImageAt(kPictureBypass + edge->owner), x, y, 1.0f, 1.0, edge->angle);
}

void CRoad::DrawHighlight() {
  if (edge == nullptr || !edge->active || !edge->candidate) return;
  DrawImageEx(ImageAt(kPictureFreeEdge), edge->x, edge->y, 1.0f, 1.0, 0.0);
}

void CPort::Reset() {
  ticksPerFrame = 7.0f;
  x = y = 0;
  yOffset = -12;
  radius = 40;
  portKind = kPortNone;
  frameCount = 6;
  animCounter = 0;
}

void CPort::Draw() {
  if (!enabled || portKind < 0 || portKind > kPortGeneral) return;
  // Six frames of 7 ticks each: the counter wraps at 42 and frame runs 0..5, indexing the six
  // tiles stored for each port kind.
  if (++animCounter >= static_cast<int>(static_cast<float>(frameCount) * ticksPerFrame)) animCounter = 0;
  const int frame = static_cast<int>(static_cast<float>(animCounter) / ticksPerFrame);
  const int tile = PortTiles[portKind * 6 + frame];
  DrawImageEx(tile, x, y + yOffset, 1.0f, 1.0, 0.0);
  Additive(static_cast<int>(PulseSlow * 255 * 0.5));
  DrawImageEx(tile, x, y + yOffset, 1.0f, 1.2, 0.0);
  EndBlend();
}
