/*
 * Resets and draws one hand card: face down it shows its own picture, and nothing when it has no
 * valid kind; face up it draws as a button, covered by the not-usable picture while pressed is 0.
 */
#include "application/rules/spell_card.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"
#include "application/rules/game_constants.h"

namespace {

constexpr int kCardHalfWidth = 40;
constexpr int kCardHalfHeight = 64;

}  // namespace

void CSpellCard::Reset() {
  CButton::Reset();
  hitLeft = hitRight = kCardHalfWidth;
  hitTop = hitBottom = kCardHalfHeight;
  faceUp = 0;
  cardKind = -1;
  enabled = 1;
  clicked = 0;
  pressed = 0;
}

void CSpellCard::Draw() {
  if (!faceUp) {
    if (IsCardKind(cardKind)) CObject::Draw();
    return;
  }
  CButton::Draw();
  if (!pressed) DrawImageEx(ImageAt(kPictureNotUsable), x, y, 1.0f, 1.0, 0.0);
}

CSpellCard MakeSpellCard(int kind) {
  CSpellCard card;
  card.cardKind = kind;
  // Both the current and the normal picture are the card picture offset from kPictureCard by the
  // kind.
  card.imageIndex = kPictureCard + kind;
  card.imageNormal = kPictureCard + kind;
  card.x = kHandOffScreenX;
  card.y = kHandY;
  return card;
}
