/*
 * Runs the two sides of a trade as frame-driven state machines. The trader's dialog is in state 1
 * while the amounts are set with the arrows, whose enabled flags and effects come from the
 * TradeOffer. It moves to state 2 after offering, while a wishing partner is picked, and Back
 * returns it to state 1. The watcher's dialog is in state 1 until offered is true, in state 2
 * while it may accept, and in state 50 after accepting. Each Update leaves in resultId the one
 * event of that frame, or -1.
 */
#include "application/scenes/dialog_trade.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_text.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/framework/sound_effects.h"
#include "application/rules/game_constants.h"
#include "application/scenes/dialog_buttons.h"

namespace {

constexpr int kReceiveColumnX = 362;
constexpr int kPayColumnX = 662;
constexpr int kRowY = 144;
constexpr int kRowStep = 70;
constexpr int kArrowDx = 50;
constexpr int kSlotClose = 41;
constexpr int kSlotTrade = 46;
constexpr int kSlotBack = 39;
constexpr int kSlotOffer = 72;
constexpr int kSlotPay = 87;
constexpr int kSlotReceive = 88;
constexpr int kSlotWaiting = 89;
constexpr int kSlotNegotiating = 90;
constexpr int kFramesPerSecond = 60;

// Example: element 2 is drawn at y = 144 + 140 = 284.
int RowY(int element) { return kRowY + kRowStep * element; }

// The twenty arrows beside the two columns, in button order: lower and
// raise the receive amounts, then lower and raise the pay amounts.
void PlaceArrows(CButton* arrows) {
  for (int e = 0; e < kElementCount; ++e) {
    const int y = RowY(e);
    PlaceButton(arrows[kTradeLowerReceive + e], kReceiveColumnX - kArrowDx, y, kPictureArrowLeft, 0);
    PlaceButton(arrows[kTradeRaiseReceive + e], kReceiveColumnX + kArrowDx, y, kPictureArrowRight, 0);
    PlaceButton(arrows[kTradeLowerPay + e], kPayColumnX - kArrowDx, y, kPictureArrowLeft, 0);
    PlaceButton(arrows[kTradeRaisePay + e], kPayColumnX + kArrowDx, y, kPictureArrowRight, 0);
  }
  for (int k = 0; k < kTradeArrowCount; ++k) {
    // The groups of kElementCount alternate between lower and raise. With five elements, arrow 7
    // falls in group 1 and gets the right-arrow off image.
    arrows[k].imageDisabled = (k / kElementCount) % 2 == 0 ? kPictureArrowLeftOff : kPictureArrowRightOff;
    // These extents give a hit box of 24 by 30 pixels around each arrow.
    SetHitExtents(arrows[k], 12, 15, 12, 15);
  }
}

void DrawColumns(const TradeOffer& shown, const PlayerStatus* holder, bool payIsMine) {
  DrawTextCentered(LabelFont, kReceiveColumnX, 84, Message(kSlotReceive));
  DrawTextCentered(LabelFont, kPayColumnX, 84, Message(kSlotPay));
  for (int e = 0; e < kElementCount; ++e) {
    DrawImageEx(ImageAt(kPictureEnergy + e), kReceiveColumnX, RowY(e), 1.0f, 1.0, 0.0);
    DrawImageEx(ImageAt(kPictureEnergy + e), kPayColumnX, RowY(e), 1.0f, 1.0, 0.0);
    DrawNumberCentered(shown.receive[e], kReceiveColumnX, RowY(e));
    // On the trader's side a row is short when he holds none of that element. On the watcher's
    // side it is short when he holds less than the amount he would pay.
    const bool short_ = holder != nullptr && (payIsMine ? holder->energy[e] == 0 : holder->energy[e] < shown.pay[e]);
    if (short_) DrawImageEx(ImageAt(kPictureNotUsable), kPayColumnX, RowY(e), 1.0f, 1.0, 0.0);
    // The trader's short rows show only the not-usable picture; the watcher sees the amount over
    // it.
    if (!(payIsMine && short_)) DrawNumberCentered(shown.pay[e], kPayColumnX, RowY(e));
  }
}

}  // namespace

void CDialog_TradeResource::Init() {
  CScene::Init();
  countdown = kTradeFrames;
  state = 1;
  resultId = -1;
  PlaceArrows(buttons);
  PlaceButton(buttons[kTradeClose], 860, 500, kPictureButton, kPictureButtonOver, Message(kSlotClose));
  PlaceButton(buttons[kTradeOffer], 512, 500, kPictureButton, kPictureButtonOver, Message(kSlotOffer));
  buttons[kTradeOffer].enabled = 0;
  for (int s = 0; s < kSeatCount; ++s) {
    // Partners stand 100 pixels apart from x 362. Their pictures follow each seat's character and
    // are refreshed on every frame of state 2.
    PlaceButton(buttons[kTradePartnerFirst + s], 362 + 100 * s, 500, kPictureHighPowerSpot + characters[s], 0);
    buttons[kTradePartnerFirst + s].enabled = 0;
  }
  // Close and Back share a place; Draw shows Close in state 1 and Back in state 2.
  PlaceButton(buttons[kTradeBack], 860, 500, kPictureButton, kPictureButtonOver, Message(kSlotBack));
  tradeWindow.Reset();
  tradeWindow.Place(512, 300, 820, 490);
}

void CDialog_TradeResource::Update() {
  // At zero the dialog marks itself finished but still handles this frame.
  if (--countdown <= 0) {
    countdown = 0;
    finished = 1;
  }
  resultId = -1;
  // Without a status and an offer nothing is handled, though the countdown still runs.
  if (status == nullptr || offer == nullptr) return;
  if (state == 1) {
    const auto enabled = offer->ArrowsEnabled(*status);
    // The arrows' enabled flags are set before the row update, so a click on an arrow the offer
    // disallows is cleared.
    for (int k = 0; k < kTradeArrowCount; ++k) buttons[k].enabled = enabled[k];
    const int pressed = UpdateButtonRow(buttons, kTradeOffer + 1);
    // An arrow is reported only when PressArrow accepts the press.
    if (pressed >= 0 && pressed < kTradeArrowCount && offer->PressArrow(pressed, *status)) resultId = pressed;
    if (pressed == kTradeClose) finished = 1;
    // The offer button's flag is refreshed after the row update. A click on it counts only if it
    // was enabled from the last frame and CanOffer still holds after this frame's arrow press.
    buttons[kTradeOffer].enabled = offer->CanOffer();
    if (pressed == kTradeOffer && offer->CanOffer()) {
      state = 2;
      // The arrows are disabled while a partner is chosen; state 1 re-enables them from the offer
      // on its next frame.
      for (int k = 0; k < kTradeArrowCount; ++k) buttons[k].enabled = 0;
      resultId = kTradeOffer;
    }
  } else if (state == 2) {
    for (int s = 0; s < kSeatCount; ++s) {
      CButton& partner = buttons[kTradePartnerFirst + s];
      partner.imageNormal = kPictureHighPowerSpot + characters[s];
      partner.enabled = partnersWishing[s];
    }
    const int picked = UpdateButtonRow(buttons + kTradePartnerFirst, kSeatCount);
    if (picked >= 0) resultId = kTradePartnerFirst + picked;
    buttons[kTradeBack].Update();
    // Back is checked after the partners, so if both are clicked in one frame, resultId reports
    // Back.
    if (buttons[kTradeBack].clicked) {
      state = 1;
      resultId = kTradeBack;
    }
  }
  tradeWindow.Update();
}

void CDialog_TradeResource::Draw() {
  tradeWindow.Draw();
  DrawImageEx(ImageAt(kPictureTradeBackground), 512, 300, 1.0f, 1.0, 0.0);
  // Shows whole seconds left, by integer division: 1799 frames shows 29.
  DrawNumberCentered(countdown / kFramesPerSecond, 759, 499);
  // The arrows are drawn in both states; in state 2 they show their off images.
  for (int k = 0; k < kTradeArrowCount; ++k) buttons[k].Draw();
  if (offer != nullptr) DrawColumns(*offer, status, true);
  if (state == 1) {
    buttons[kTradeClose].Draw();
    buttons[kTradeOffer].Draw();
  } else {
    for (int s = 0; s < kSeatCount; ++s) buttons[kTradePartnerFirst + s].Draw();
    buttons[kTradeBack].Draw();
  }
}

void CDialog_TradeResourceClient::Init() {
  CScene::Init();
  countdown = kTradeFrames;
  state = 1;
  resultId = -1;
  view = TradeOffer{};
  offered = false;
  // The arrows stand where the trading player's are, always disabled: this
  // side only watches the amounts change.
  PlaceArrows(buttons);
  for (int k = 0; k < kTradeArrowCount; ++k) buttons[k].enabled = 0;
  PlaceButton(buttons[kTradeOffer], 500, 500, kPictureButton, kPictureButtonOver, Message(kSlotTrade));
  buttons[kTradeOffer].enabled = 0;
  tradeWindow.Reset();
  tradeWindow.Place(512, 300, 820, 490);
}

void CDialog_TradeResourceClient::Update() {
  // The watcher's countdown stops at zero without finishing the dialog.
  if (countdown > 0) --countdown;
  resultId = -1;
  CButton& tradeButton = buttons[kTradeOffer];
  if (state == 1) {
    // State 1 moves to 2 once offered is true, and the trade button is disabled on that frame.
    state = offered ? 2 : 1;
    tradeButton.enabled = 0;
  }
  // When offered turns false, the dialog returns to state 1 from any state, including 50 after
  // accepting.
  if (!offered) state = 1;
  if (state == 2) {
    const bool can = status != nullptr && ClientCanAccept(*status, view);
    // The bell rings only on the frame the button turns enabled, not while it stays enabled.
    if (can && !tradeButton.enabled) PlaySE(SoundAt(kSoundTurnBell));
    tradeButton.enabled = can;
  }
  for (int k = 0; k < kTradeArrowCount; ++k) buttons[k].Update();
  tradeButton.Update();
  // Moving to state 50 stops further reports and stops ClientCanAccept from being checked again.
  if (state == 2 && tradeButton.enabled && tradeButton.clicked) {
    resultId = kTradeOffer;
    state = 50;
  }
  tradeWindow.Update();
}

void CDialog_TradeResourceClient::Draw() {
  tradeWindow.Draw();
  DrawImageEx(ImageAt(kPictureTradeBackground), 512, 300, 1.0f, 1.0, 0.0);
  for (int k = 0; k < kTradeArrowCount; ++k) buttons[k].Draw();
  DrawColumns(view, status, false);
  if (state == 1) DrawTextCentered(LabelFont, 511, 500, Message(kSlotWaiting));
  if (state == 2) buttons[kTradeOffer].Draw();
  if (state == 50) DrawTextCentered(LabelFont, 511, 500, Message(kSlotNegotiating));
}
