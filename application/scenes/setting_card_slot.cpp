/*
 * Sets a slot's kind and pictures and draws the slot: faded when it holds no cards, as a button
 * when it does.
 */
#include "application/scenes/setting_card_slot.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"
#include "application/rules/game_constants.h"

namespace {

constexpr float kEmptySlotAlpha = 0.5f;

}  // namespace

void CSettingCardSlot::Reset() {
  CSpellCard::Reset();
  count = 0;
}

void CSettingCardSlot::SetKind(int kind) {
  // A kind that IsCardKind refuses becomes -1 and sets both pictures to 0.
  cardKind = IsCardKind(kind) ? kind : -1;
  imageNormal = imageOver = cardKind >= 0 ? kPictureCard + cardKind : 0;
}

void CSettingCardSlot::Draw() {
  if (count == 0) {
    // Picture 0 means no kind, so an empty slot without a kind draws nothing.
    if (imageNormal != 0) DrawImageEx(ImageAt(imageNormal), x, y, kEmptySlotAlpha, 1.0, 0.0);
    return;
  }
  CButton::Draw();
}
