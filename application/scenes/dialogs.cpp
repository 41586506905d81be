/*
 * Implements the game's small modal dialogs: the turn's action choice, buying, picking a player or
 * an element, discarding, exchanging energy at the player's rates, setting two dice and choosing
 * spell cards during set-up. Most follow one pattern. Init places the buttons and frame, and Open
 * calls Init and then applies the caller's pictures and enabled flags. Update passes the buttons
 * to UpdateButtonRow, stores the clicked index in choice or resultId and sets finished. Draw shows
 * the frame, the buttons and the not-usable picture over disabled ones. Discarding reports each
 * click without finishing, and its Open keeps a pointer to the player's status.
 */
#include "application/scenes/dialogs.h"

#include "application/framework/asset_tables.h"
#include "application/framework/draw_blend.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "application/framework/input_edges.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/framework/sound_effects.h"
#include "application/netplay/player_record.h"
#include "application/rules/dice.h"
#include "application/scenes/dialog_buttons.h"
#include "runtime/runtime.h"

namespace {

// Message slots.
constexpr int kSlotClose = 41;
constexpr int kSlotActionFirst = 45;  // build, trade, end, skill, dice
constexpr int kSlotEnergyName = 55;   // + element
constexpr int kSlotBuildName = 64;    // bypass, power spot, high power spot, spell card
constexpr int kSlotColumnObject = 68;
constexpr int kSlotColumnCost = 69;
constexpr int kSlotColumnExchange = 70;
constexpr int kSlotCost = 71;
constexpr int kSlotDiceControl = 85;
constexpr int kSlotPay = 87;
constexpr int kSlotReceive = 88;

// The action dialog: build, trade, end, skill, dice.
struct ButtonPlace {
  int x;
  int y;
  int normal;
  int over;
};
// Indices 0 to 4 are build, trade, end, skill and dice. Build and dice share a place and are never
// drawn together.
constexpr ButtonPlace kActionButtons[CDialog_Action::kButtons] = {
    {885, 360, 312, 311}, {800, 360, 312, 311}, {970, 360, 308, 307}, {120, 470, 309, 309}, {885, 360, 307, 307}};

// The buy dialog: close, the four purchases, the five exchanges.
constexpr int kBuyRowY = 160;
constexpr int kBuyX[] = {275, 425, 575, 725};
constexpr int kExchangeRowY = 405;
constexpr int kExchangeX[] = {210, 358, 506, 654, 802};
constexpr int kBuyCloseX = 890;
constexpr int kBuyCloseY = 510;

constexpr int kChoiceX[] = {287, 437, 587, 737};
constexpr int kChoiceY = 300;
constexpr int kElementX[] = {352, 432, 512, 592, 672};
constexpr int kElementY = 320;
constexpr int kCurseX = 800;
constexpr int kCountX = 511;
constexpr int kCountY = 239;

constexpr int kExchangeX0 = 602;
constexpr int kExchangeY0 = 175;
constexpr int kExchangeStepY = 61;

void DrawCentered(int slot, int x, int y) { DrawTextCentered(LabelFont, x, y, Message(slot)); }

}  // namespace

// ---- Action ----

void CDialog_Action::Init() {
  CScene::Init();
  choice = -1;
  stage = 1;
  for (int k = 0; k < kButtons; ++k) {
    const ButtonPlace& p = kActionButtons[k];
    PlaceButton(buttons[k], p.x, p.y, p.normal, p.over, Message(kSlotActionFirst + k));
  }
  // Skill starts disabled; Update sets it from skillUsable on every frame.
  buttons[3].enabled = 0;
}

void CDialog_Action::Update() {
  // Stage 2, after the roll, enables build, end and, when tradeAllowed, trade, and disables dice.
  // Stage 1 does the reverse. Skill follows skillUsable in both stages.
  const bool rolled = stage == 2;
  buttons[0].enabled = rolled;
  buttons[1].enabled = rolled && tradeAllowed;
  buttons[2].enabled = rolled;
  buttons[3].enabled = skillUsable;
  buttons[4].enabled = !rolled;
  const int clicked = UpdateButtonRow(buttons, kButtons);
  if (clicked >= 0) {
    choice = clicked;
    finished = 1;
  }
}

void CDialog_Action::Draw() {
  if (stage == 1) {
    buttons[4].Draw();
  } else {
    // Indices 0 to 2 are build, trade and end.
    for (int k = 0; k < 3; ++k) buttons[k].Draw();
  }
  if (buttons[3].enabled) buttons[3].Draw();
}

// ---- Buy ----

void CDialog_Buy::Init() {
  CScene::Init();
  choice = -1;
  // Close is at index 0, the purchases at 1 to 4 (their pictures set by Open), and the exchanges
  // from kBuyExchangeFirst.
  PlaceButton(buttons[0], kBuyCloseX, kBuyCloseY, kPictureButton, kPictureButtonOver, Message(kSlotClose));
  for (int k = 0; k < 4; ++k) PlaceButton(buttons[1 + k], kBuyX[k], kBuyRowY, 0, 0);
  for (int e = 0; e < kElementCount; ++e) {
    PlaceButton(buttons[kBuyExchangeFirst + e], kExchangeX[e], kExchangeRowY, kPictureEnergy + e, 0);
  }
  frame.Reset();
  frame.Place(512, 300, 850, 480);
}

void CDialog_Buy::Open(int seat, int character, const std::array<bool, kBuyChoiceCount>& enabled, int left) {
  // Init runs first, so nothing from an earlier opening remains.
  Init();
  deckLeft = left;
  // The bypass picture follows the seat; the spot pictures follow the character.
  buttons[kBuyBypass].imageNormal = kPictureBypass + seat;
  buttons[kBuyPowerSpot].imageNormal = kPictureBuyPowerSpot + character;
  buttons[kBuyHighPowerSpot].imageNormal = kPictureBuyHighPowerSpot + character;
  buttons[kBuySpellCard].imageNormal = kPictureCardButton;
  for (int k = 0; k < kBuyChoiceCount; ++k) buttons[k].enabled = enabled[k];
}

void CDialog_Buy::Update() {
  const int clicked = UpdateButtonRow(buttons, kBuyChoiceCount);
  if (clicked >= 0) {
    choice = clicked;
    finished = 1;
    // Only the four purchases play a sound; close and the exchanges are silent.
    if (clicked >= kBuyBypass && clicked <= kBuySpellCard) PlaySE(SoundAt(kSoundBuy));
  }
  frame.Update();
}

void CDialog_Buy::Draw() {
  frame.Draw();
  DrawImageEx(ImageAt(kPictureBuyBackground), 512, 300, 1.0f, 1.0, 0.0);
  DrawCentered(kSlotColumnObject, kBuyX[0] - 92, kBuyRowY);
  DrawCentered(kSlotColumnCost, kBuyX[0] - 92, kBuyRowY + 110);
  DrawCentered(kSlotColumnExchange, kExchangeX[0] - 92 + 20, kExchangeRowY);
  for (int k = 0; k < kBuyChoiceCount; ++k) {
    buttons[k].Draw();
    if (!buttons[k].enabled) DrawNotUsable(buttons[k]);
  }
  for (int k = 0; k < 4; ++k) {
    const CButton& b = buttons[1 + k];
    DrawCentered(kSlotBuildName + k, b.x, b.y + 50);
    const Energies& cost = BuyCost(1 + k);
    // The cost icons are centred under the button, 24 pixels apart and in element order. Example:
    // three units under x 275 stand at 251, 275 and 299.
    int units = 0;
    for (int e : cost) units += e;
    int drawn = 0;
    for (int e = 0; e < kElementCount; ++e) {
      for (int n = 0; n < cost[e]; ++n, ++drawn) {
        const int x = b.x - (units - 1) * 12 + drawn * 24;
        DrawImageEx(ImageAt(kPictureEnergy + e), x, b.y + 110, 1.0f, 0.5, 0.0);
      }
    }
  }
  for (int e = 0; e < kElementCount; ++e) {
    const CButton& b = buttons[kBuyExchangeFirst + e];
    DrawCentered(kSlotEnergyName + e, b.x, b.y + 50);
  }
  // The number left in the deck stands above the fourth purchase, the spell card.
  DrawNumberCentered(deckLeft, kBuyX[3] + 50, kBuyRowY - 50);
}

// ---- Player and energy choice ----

void CDialog_SelectPlayer::Init() {
  CScene::Init();
  choice = -1;
  for (int s = 0; s < kSeatCount; ++s) PlaceButton(buttons[s], kChoiceX[s], kChoiceY, 0, 0);
  frame.Reset();
  frame.Place(512, 300, 800, 300);
}

void CDialog_SelectPlayer::Open(const std::array<int, kSeatCount>& characters,
                                const std::array<bool, kSeatCount>& enabled) {
  Init();
  for (int s = 0; s < kSeatCount; ++s) {
    // The picture follows each seat's character.
    buttons[s].imageNormal = kPictureBuyPowerSpot + characters[s];
    buttons[s].enabled = enabled[s];
  }
}

void CDialog_SelectPlayer::Update() {
  const int clicked = UpdateButtonRow(buttons, kSeatCount);
  if (clicked >= 0) {
    choice = clicked;
    finished = 1;
  }
  frame.Update();
}

void CDialog_SelectPlayer::Draw() {
  frame.Draw();
  for (CButton& b : buttons) {
    b.Draw();
    if (!b.enabled) DrawNotUsable(b);
  }
}

void CDialog_SelectResource::Init() {
  CScene::Init();
  choice = -1;
  // count defaults to 1; Open replaces it with the caller's number.
  count = 1;
  for (int e = 0; e < kElementCount; ++e) PlaceButton(buttons[e], kElementX[e], kElementY, kPictureEnergy + e, 0);
  frame.Reset();
  frame.Place(512, 300, 750, 420);
}

void CDialog_SelectResource::Open(const std::array<bool, kElementCount>& enabled, int n) {
  Init();
  count = n;
  for (int e = 0; e < kElementCount; ++e) buttons[e].enabled = enabled[e];
}

void CDialog_SelectResource::Update() {
  const int clicked = UpdateButtonRow(buttons, kElementCount);
  if (clicked >= 0) {
    choice = clicked;
    finished = 1;
  }
  frame.Update();
}

void CDialog_SelectResource::Draw() {
  frame.Draw();
  DrawImageEx(ImageAt(kPictureElementSheet), 512, 300, 1.0f, 1.0, 0.0);
  for (CButton& b : buttons) {
    b.Draw();
    if (!b.enabled) DrawNotUsable(b);
  }
  // count is only shown here; nothing in this dialog counts it down.
  DrawNumberCentered(count, kCountX, kCountY);
}

// ---- Discard ----

void CDialog_DiscardResource::Init() {
  CScene::Init();
  resultId = -1;
  for (int e = 0; e < kElementCount; ++e) PlaceButton(buttons[e], kElementX[e], kElementY, kPictureEnergy + e, 0);
  // Index kElementCount is the curse energy button.
  PlaceButton(buttons[kElementCount], kCurseX, kElementY, kPictureCurseEnergy, 0);
  frame.Reset();
  frame.Place(512, 300, 800, 300);
}

void CDialog_DiscardResource::Open(const PlayerStatus& player, int n) {
  // Open does not run Init and keeps only a pointer, so the player's status must outlive the
  // dialog's use. The buttons placed by the last Init are reused.
  status = &player;
  toThrow = n;
}

void CDialog_DiscardResource::Update() {
  resultId = -1;
  if (status != nullptr) {
    // The enabled flags follow the holdings on every frame, so an element spent down to zero
    // cannot be clicked on the next frame.
    for (int e = 0; e < kElementCount; ++e) buttons[e].enabled = status->energy[e] > 0;
    buttons[kElementCount].enabled = status->curseEnergy > 0;
  }
  // resultId is the clicked element (kElementCount for curse) or -1. finished is not set here, so
  // one opening can report several discards.
  resultId = UpdateButtonRow(buttons, kElementCount + 1);
  frame.Update();
}

void CDialog_DiscardResource::DrawSheet() {
  frame.Draw();
  DrawImageEx(ImageAt(kPictureElementSheet), 512, 300, 1.0f, 1.0, 0.0);
}

void CDialog_DiscardResource::Draw() {
  DrawSheet();
  for (int k = 0; k <= kElementCount; ++k) {
    CButton& b = buttons[k];
    b.Draw();
    // Without a status, every button gets the not-usable picture instead of a count.
    if (!b.enabled || status == nullptr) {
      DrawNotUsable(b);
    } else {
      DrawNumberCentered(k < kElementCount ? status->energy[k] : status->curseEnergy, b.x, b.y);
    }
  }
  DrawTextCentered(GameFontPair(kFontTitle), kCountX, kCountY, u"");
  DrawNumberCentered(toThrow, kCountX, kCountY);
}

// ---- Exchange ----

void CDialog_BuyResource::Init() {
  CScene::Init();
  targetElement = -1;
  resultId = -1;
  // Every rate starts at kPlainRate; Open replaces them with the player's effective rates.
  exchangeRate.fill(kPlainRate);
  for (int e = 0; e < kElementCount; ++e) {
    PlaceButton(buttons[e], kExchangeX0, kExchangeY0 + kExchangeStepY * e, kPictureEnergy + e, 0);
  }
  PlaceButton(buttons[kElementCount], 820, 500, kPictureButton, kPictureButtonOver, Message(kSlotClose));
  frame.Reset();
  frame.Place(512, 300, 750, 480);
}

void CDialog_BuyResource::Open(const PlayerStatus& player, int wanted,
                               const std::array<bool, kElementCount>& payable) {
  Init();
  targetElement = wanted;
  for (int e = 0; e < kElementCount; ++e) {
    exchangeRate[e] = player.EffectiveRate(e);
    // payable comes from the caller, not from the rates shown.
    buttons[e].enabled = payable[e];
  }
}

void CDialog_BuyResource::Update() {
  const int clicked = UpdateButtonRow(buttons, kElementCount + 1);
  if (clicked >= 0) {
    // An index from 0 to kElementCount - 1 is the element paid with; kElementCount is the close
    // button.
    resultId = clicked;
    finished = 1;
  }
  frame.Update();
}

void CDialog_BuyResource::Draw() {
  frame.Draw();
  DrawImageEx(ImageAt(kPictureExchangeBackground), 512, 300, 1.0f, 1.0, 0.0);
  DrawCentered(kSlotReceive, 386, 124);
  DrawCentered(kSlotPay, 631, 124);
  for (CButton& b : buttons) b.Draw();
  for (int e = 0; e < kElementCount; ++e) {
    const CButton& b = buttons[e];
    // The rate stands beside each element. Example: for the first button it is drawn at (602 + 40,
    // 175 + 15) = (642, 190).
    DrawNumberCentered(exchangeRate[e], b.x + 40, b.y + 15);
    DrawCentered(kSlotCost, b.x + 70, b.y + 15);
    if (!b.enabled) DrawNotUsable(b);
  }
  // The wanted element is shown only when it is a valid element, so the -1 left by Init draws
  // nothing.
  if (IsElement(targetElement)) DrawImageEx(ImageAt(kPictureEnergy + targetElement), 387, 300, 1.0f, 1.0, 0.0);
}

// ---- Dice control ----

void CButton_Dice::Reset() {
  CButton::Reset();
  faceValue = 1;
}

void CButton_Dice::Update() {
  colour = GetColor(255, 255, 255);
  clicked = 0;
  pressed = 0;
  // Enabled is not checked, so a die turns on a click in any state.
  if (!IsMouseOver()) {
    hovering = 0;
    return;
  }
  if (IsMouseClicked(kMouseLeft)) {
    if (pushSound != 0) PlaySE(SoundAt(pushSound));
    // The faces cycle from kDieFaces back to 1. Example: with six faces, 6 becomes 1 and 3 becomes
    // 4.
    faceValue = faceValue % kDieFaces + 1;
    clicked = 1;
  }
  if (!hovering) {
    if (pushSound != 0) PlaySE(SoundAt(overSound));
    hovering = 1;
  }
  colour = GetColor(255, 0, 0);
}

void CButton_Dice::DrawImage() {
  if (imageNormal == 0) return;
  if (enabled) {
    DrawImageEx(ImageAt(hovering && imageOver != 0 ? imageOver : imageNormal), x, y, 1.0f, 1.0, 0.0);
  } else if (imageDisabled != 0) {
    DrawImageEx(ImageAt(imageDisabled), x, y, 1.0f, 1.0, 0.0);
  } else {
    // Without a disabled image, a disabled die is drawn at half alpha.
    DrawImageEx(ImageAt(imageNormal), x, y, 0.5f, 1.0, 0.0);
  }
}

void CDialog_SelectDice::Init() {
  CScene::Init();
  PlaceButton(closeButton, 750, 450, kPictureButton, kPictureButtonOver, Message(kSlotClose));
  for (int k = 0; k < 2; ++k) {
    diceButtons[k].Reset();
    diceButtons[k].x = 472 + 80 * k;
    diceButtons[k].y = 300;
    // Only the horizontal hit extents change, to 15; the vertical ones keep what Reset gave them.
    diceButtons[k].hitLeft = diceButtons[k].hitRight = 15;
  }
  resultId = -1;
  frame.Reset();
  frame.Place(512, 300, 600, 400);
}

void CDialog_SelectDice::Update() {
  closeButton.Update();
  for (CButton_Dice& die : diceButtons) {
    die.imageNormal = kPictureDieLit + die.faceValue;
    die.imageOver = 0;
    die.imageDisabled = 0;
    die.Update();
  }
  if (!closeButton.enabled) closeButton.clicked = 0;
  if (closeButton.clicked) {
    // Closing is the only way out; the chosen faces stay in each die's faceValue.
    resultId = 0;
    finished = 1;
  }
  frame.Update();
}

void CDialog_SelectDice::Draw() {
  frame.Draw();
  closeButton.Draw();
  for (CButton_Dice& die : diceButtons) {
    // The picture is set again before drawing, so a click in this frame shows its new face at
    // once.
    die.imageNormal = kPictureDieLit + die.faceValue;
    die.Draw();
  }
  DrawCentered(kSlotDiceControl, 511, 449);
}

// ---- Spell-card choice of the set-up ----

void CDialog_Setting_SelectSpellCard::Init() {
  CScene::Init();
  chosenKinds.fill(-1);
  editedSlot = -1;
  resultId = -1;
  for (int k = 0; k < kCardKindCount; ++k) {
    // The cards run eight to a row, 80 pixels apart, with rows 128 apart. Example: card 9 stands
    // at (480, 278).
    PlaceButton(cardButtons[k], 400 + 80 * (k % 8), 150 + 128 * (k / 8), kPictureCard + k, 0);
    // These extents give a hit box of 80 by 128 pixels, matching the spacing of the grid.
    SetHitExtents(cardButtons[k], 40, 64, 40, 64);
  }
}

void CDialog_Setting_SelectSpellCard::Update() {
  // Which kinds may be clicked is recomputed each frame from the kinds already chosen and the slot
  // being edited.
  const auto choosable = ChoosableCardKinds(chosenKinds, editedSlot);
  for (int k = 0; k < kCardKindCount; ++k) cardButtons[k].enabled = choosable[k];
  const int clicked = UpdateButtonRow(cardButtons, kCardKindCount);
  if (clicked >= 0) {
    resultId = clicked;
    finished = 1;
  }
}

void CDialog_Setting_SelectSpellCard::Draw() {
  // Darkens the whole screen with black at 216 of 255 before the cards are drawn.
  SetDrawBlendMode(kBlendModeAlpha, 216);
  DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, ImageAt(kPictureBlack), 1);
  EndBlend();
  for (CButton& b : cardButtons) b.Draw();
  DrawImageEx(ImageAt(kPictureCardPreviewFrame), 180, 300, 1.0f, 1.0, 0.0);
  // An ownerSeat outside the seats falls back to seat 0.
  PlayerRecord& owner = SeatRecords[IsSeat(ownerSeat) ? ownerSeat : 0];
  if (SeatState[IsSeat(ownerSeat) ? ownerSeat : 0] != kSeatLocalHuman) {
    // For a seat that is not a local human, the card shown comes from the seat record's arg5; an
    // out-of-range value shows kind 0.
    const int kind = owner.arg5 < kCardKindCount ? owner.arg5 : 0;
    DrawImageEx(ImageAt(kPictureBigCard + kind), 180, 300, 1.0f, 1.0, 0.0);
    return;
  }
  int shown = 0;
  for (int k = 0; k < kCardKindCount; ++k) {
    // The last card under the pointer wins; with none under it, kind 0 is shown.
    if (cardButtons[k].overNow) {
      shown = k;
      resultId = k;
    }
  }
  DrawImageEx(ImageAt(kPictureBigCard + shown), 180, 300, 1.0f, 1.0, 0.0);
  // Draw also writes the hovered kind into resultId and into the owner's record, the same field
  // the branch above reads for seats that are not local humans.
  owner.arg5 = static_cast<uint8_t>(shown);
}
