// CSettingCardSlot: a card slot of the setting scene, a spell card that
// carries a count, the cards of its kind in the deck. A slot with no cards
// shows its picture faded; a slot with cards is drawn as a button, with its
// hover picture.
#pragma once

#include "application/rules/spell_card.h"

class CSettingCardSlot : public CSpellCard {
 public:
  CSettingCardSlot() { CSettingCardSlot::Reset(); }
  void Reset() override;
  void Draw() override;

  // Sets the kind (0, the empty card, to 18) and its pictures.
  void SetKind(int kind);

  int count = 0;
};
