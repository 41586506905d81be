/*
 * Runs the game set-up screen that every seat of a network game shares: a rules page of switches,
 * then a main page with the board preview, the protagonist and the card slots, and last the
 * drawing of the spell-card deck. The master takes the input; it is the machine whose own seat is
 * the current seat and is played by a local human. Once NetAllAtStep(this) holds, the master
 * changes the set-up, writes a command into its own seat record and moves to a new state.
 * Followers do not act on the pages' input. They read the master's record, apply its command once
 * the master's published step has moved on, and adopt that step. Barrier states hold the master
 * until NetAllAtStep holds again. A shuffled board crosses as a list of values, five bytes at a
 * time, and the deck is drawn card by card on the master and copied by the followers.
 */
#include "application/scenes/scene_setting.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "application/framework/input_edges.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/framework/sound_effects.h"
#include "application/netplay/player_record.h"
#include "application/rules/setting_board.h"
#include "application/scenes/dialog_buttons.h"
#include "runtime/runtime.h"

namespace {

// The rules page: switches in a column, their labels to the left.
constexpr int kRulesX = 687;
// Switch i stands at (687, 150 + 100i). Its label is drawn 350 to the left and 16 higher, so the
// first label starts at (337, 134).
constexpr int kRulesFirstY = 150;
constexpr int kRulesLabelOffset = 350;
constexpr int kRulesStepY = 100;
constexpr int kRulesLabelRaise = 16;
// These are the message slots of the switch labels, in switch order; slots 43 and 44 are the
// switches' on and off texts.
constexpr int kRuleLabelSlots[kRuleSwitchCount] = {80, 83, 81, 82};
constexpr int kSlotOn = 43;
constexpr int kSlotOff = 44;

constexpr int kNextX = 964;
constexpr int kNextY = 573;
constexpr int kGameStartY = 580;
constexpr int kBackX = 60;
constexpr int kBackY = 573;
constexpr int kWideHalfWidth = 60;
constexpr int kWideHalfHeight = 20;
constexpr int kSlotNext = 38;
constexpr int kSlotBack = 39;
constexpr int kSlotGameStart = 42;

// The protagonist: its picture between two arrows, its texts to the right.
constexpr int kProtagonistX = 590;
constexpr int kProtagonistY = 80;
constexpr int kArrowOffset = 60;
constexpr int kArrowHalfWidth = 12;
constexpr int kArrowHalfHeight = 15;
constexpr float kProtagonistFrameTicks = 8.0f;
constexpr int kProtagonistTextX = 680;
constexpr int kProtagonistKindCount = 3;

// The card grid: two rows of five, a count with its minus and plus below.
constexpr int kCardGridX = 554;
constexpr int kCardGridY = 244;
constexpr int kCardStepX = 100;
constexpr int kCardStepY = 180;
constexpr int kCardColumns = 5;
constexpr int kCountOffsetX = 30;
constexpr int kCountOffsetY = 80;
constexpr int kCountHalfSize = 12;
constexpr int kSpecialBadgeDrop = 13;

// The board preview: 7 x 7 cells, rows slanting up to the right.
constexpr int kBoardCentreX = 248;
constexpr int kBoardCentreY = 130;
constexpr int kBoardRowStepX = 85;
constexpr int kBoardColumnStepY = 100;
constexpr int kBoardRowStepY = 50;
constexpr float kBoardPreviewScale = 1.25f;
constexpr int kCellHitRadius = 50;
constexpr int kPanelShown = 8;  // kinds below it are drawn

constexpr int kPanelShuffleX = 68;
constexpr int kChipShuffleX = 428;
constexpr int kShuffleY = 500;
constexpr int kSlotChipShuffle = 106;
constexpr int kSlotPanelShuffle = 107;

struct PanelPlace {
  int x, y, width, height;
};
// The board, protagonist, card and rules panels, indexed by the four names below; each entry goes
// to Place as x, y, width and height.
constexpr PanelPlace kPanels[4] = {{248, 280, 460, 512}, {754, 80, 498, 112}, {754, 352, 498, 368}, {512, 300, 750, 420}};
constexpr int kBoardPanel = 0;
constexpr int kProtagonistPanel = 1;
constexpr int kCardPanel = 2;
constexpr int kRulesPanel = 3;

constexpr int kTitleBandTop = 14;
constexpr int kTitleBandBottom = 37;
constexpr int kTitleX = 511;
constexpr int kTitleY = 25;
constexpr int kSlotTitle = 92;
constexpr int kSlotFollowerNote = 84;
constexpr int kFollowerNoteX = 511;
constexpr int kFollowerNoteY = 579;
constexpr int kSlotWait = 108;
constexpr int kWaitBandFrame = 50;  // the band's frame at which it stands still, fully shown
constexpr int kWaitBandY = 300;

// The loading screen of the deck building.
constexpr int kLoadingX = 943;
constexpr int kLoadingPictureX = 944;
constexpr int kLoadingPictureY = 505;
constexpr int kLoadingFloat = 10;
constexpr int kLoadingTextY = 564;
constexpr int kLoadingProgressY = 584;
constexpr int kLoadingPercentX = 965;
constexpr int kSlotNowLoading = 109;
constexpr int kLoadingProtagonist = 2;

// Wide buttons get a hit box of 60 by 20 on each side of their centre, set after PlaceButton.
void PlaceWideButton(CButton& button, int x, int y, int image, int imageOver, int labelSlot) {
  PlaceButton(button, x, y, image, imageOver, Message(labelSlot));
  SetHitExtents(button, kWideHalfWidth, kWideHalfHeight, kWideHalfWidth, kWideHalfHeight);
}

// Guards FollowMasterStep: a step read from the master's record is adopted only when it is one of
// this scene's states.
bool IsSceneState(int step) {
  return step == CScene_Setting::kStart || step == CScene_Setting::kRules || step == CScene_Setting::kRulesDecided ||
         (step >= CScene_Setting::kMain && step <= CScene_Setting::kLeaving);
}

bool IsMainPage(int state) {
  return state == CScene_Setting::kMain || state == CScene_Setting::kMainChanged ||
         state == CScene_Setting::kLeavingMain ||
         (state >= CScene_Setting::kCardChoice && state <= CScene_Setting::kTransferEnd);
}

bool IsProtagonistKind(int kind) { return kind >= 1 && kind <= kProtagonistKindCount; }

bool IsCell(int value) { return value >= 0 && value < kBoardCells; }

}  // namespace

// Construction empties the spell-card deck and idles every seat's command, so no follower acts
// here on a command written before this scene.
CScene_Setting::CScene_Setting() {
  sceneId = kSceneSetting;
  nextScene = kSceneCharacterSelect;
  nextParam = 0;
  state = kStart;
  currentSeat = 0;
  mySeat = MySeat;
  // subState carries the room owner's seat, and Update turns it into currentSeat on each frame.
  subState = RoomOwner;
  playerCount = kSeatCount;

  SpellCardDeck.clear();
  for (PlayerRecord& record : SeatRecords) record.command = kCommandIdle;
  transferList.clear();
  transferIndex = 0;

  for (int i = 0; i < kRuleSwitchCount; ++i) {
    PlaceButton(ruleButtons[i], kRulesX, kRulesFirstY + kRulesStepY * i, kPictureButton, kPictureButtonOver,
                Message(kSlotOn));
  }
  PlaceWideButton(ruleButtons[kRuleNext], kNextX, kNextY, kPictureNextButton, kPictureNextButtonOver, kSlotNext);
  PlaceWideButton(ruleButtons[kRuleBack], kBackX, kBackY, kPictureBackButton, kPictureBackButtonOver, kSlotBack);

  cardDialog = std::make_unique<CDialog_Setting_SelectSpellCard>();
  cardDialog->Init();
  const CardSlots defaults = DefaultCardSlots();
  for (int i = 0; i < kCardSlotCount; ++i) {
    CSettingCardSlot& slot = cardSlots[i];
    slot.Reset();
    // Slots sit on a grid with steps of 100 by 180. Slot 7 is column 2, row 1, at (754, 424); its
    // plus is at (784, 504) and its minus at (724, 504).
    slot.x = kCardGridX + kCardStepX * (i % kCardColumns);
    slot.y = kCardGridY + kCardStepY * (i / kCardColumns);
    slot.SetKind(defaults[i].kind);
    slot.count = defaults[i].count;
    // countButtons holds the plus buttons from index 0 and the minus buttons from
    // kCountMinusFirst, followed by the start and back buttons.
    PlaceButton(countButtons[i], slot.x + kCountOffsetX, slot.y + kCountOffsetY, kPictureArrowRight, kPictureArrowRightOff);
    PlaceButton(countButtons[kCountMinusFirst + i], slot.x - kCountOffsetX, slot.y + kCountOffsetY, kPictureArrowLeft,
                kPictureArrowLeftOff);
    for (CButton* b : {&countButtons[i], &countButtons[kCountMinusFirst + i]}) {
      SetHitExtents(*b, kCountHalfSize, kCountHalfSize, kCountHalfSize, kCountHalfSize);
    }
  }
  PlaceWideButton(countButtons[kGameStart], kNextX, kGameStartY, kPictureStartButton, kPictureStartButtonOver,
                  kSlotGameStart);
  PlaceWideButton(countButtons[kMainBack], kBackX, kBackY, kPictureBackButton, kPictureBackButtonOver, kSlotBack);

  PlaceButton(protagonistArrows[0], kProtagonistX - kArrowOffset, kProtagonistY, kPictureArrowLeft, 0);
  PlaceButton(protagonistArrows[1], kProtagonistX + kArrowOffset, kProtagonistY, kPictureArrowRight, 0);
  for (CButton& arrow : protagonistArrows) {
    SetHitExtents(arrow, kArrowHalfWidth, kArrowHalfHeight, kArrowHalfWidth, kArrowHalfHeight);
  }
  for (CLand& land : cells) land.Reset();
  LayOutCells();
  PlaceButton(panelShuffleButton, kPanelShuffleX, kShuffleY, kPictureButton, kPictureButtonOver, Message(kSlotPanelShuffle));
  PlaceButton(chipShuffleButton, kChipShuffleX, kShuffleY, kPictureButton, kPictureButtonOver, Message(kSlotChipShuffle));

  RefreshCountButtons();

  for (int p = 0; p < 4; ++p) {
    panels[p].Reset();
    panels[p].Place(kPanels[p].x, kPanels[p].y, kPanels[p].width, kPanels[p].height);
  }
  waitBand.Reset();
  waitBand.y = kWaitBandY;
  waitBand.Show(Message(kSlotWait));
  // Starting the band at kWaitBandFrame means the transfer states show it fully and still whenever
  // they draw it.
  waitBand.frame = kWaitBandFrame;
  // cardTotal stays 0 until kLeavingMain counts the slots; while it is 0, the loading screen reads
  // 100.
  cardTotal = 0;
}

CScene_Setting::~CScene_Setting() = default;

bool CScene_Setting::IsMaster() const {
  return IsSeat(currentSeat) && mySeat == currentSeat && SeatState[currentSeat] == kSeatLocalHuman;
}

CardSlots CScene_Setting::Slots() const {
  CardSlots slots{};
  for (int i = 0; i < kCardSlotCount; ++i) slots[i] = {cardSlots[i].cardKind, cardSlots[i].count};
  return slots;
}

// An out-of-range mySeat falls back to seat 0's record instead of indexing outside the array.
PlayerRecord& CScene_Setting::MyRecord() { return SeatRecords[IsSeat(mySeat) ? mySeat : 0]; }

// Returns null until the current seat is valid and its record reports this scene, so a follower
// ignores anything the master wrote in an earlier scene.
const PlayerRecord* CScene_Setting::MasterRecord() const {
  if (!IsSeat(currentSeat)) return nullptr;
  const PlayerRecord& master = SeatRecords[currentSeat];
  return master.sceneId == kSceneSetting ? &master : nullptr;
}

// Each argument is cut to one byte, as the record stores it; cell indices and card kinds below 256
// pass unchanged.
void CScene_Setting::WriteCommand(int code, int arg0, int arg1) {
  PlayerRecord& record = MyRecord();
  record.command = static_cast<uint8_t>(code);
  record.args[0] = static_cast<uint8_t>(arg0);
  record.args[1] = static_cast<uint8_t>(arg1);
}

void CScene_Setting::FollowMasterStep() {
  const PlayerRecord* master = MasterRecord();
  if (master != nullptr && master->syncStep != state && IsSceneState(master->syncStep)) state = master->syncStep;
}

// Cell i takes row r = i / side and column c = i % side, with x = 248 + 85(r - 3) and y = 130 +
// 100c - 50r. On the 7 x 7 board, centre cell 24 (r = 3, c = 3) lands at (248, 280), the board
// panel's centre. Kinds of kPanelShown and above are laid out but disabled.
void CScene_Setting::LayOutCells() {
  for (int i = 0; i < kBoardCells; ++i) {
    const int r = i / kBoardSide;
    const int c = i % kBoardSide;
    BoardCell& cell = cellData[i];
    cell.x = kBoardCentreX + kBoardRowStepX * (r - 3);
    cell.y = kBoardCentreY + kBoardColumnStepY * c - kBoardRowStepY * r;
    cell.hitRadius = kCellHitRadius;
    cell.scale = kBoardPreviewScale;
    // setupKind keeps the kind at layout time and is what the land drawing reads; clicks change
    // only kind.
    cell.kind = cell.setupKind = GameSetup.boardKinds[i];
    cell.chip = GameSetup.boardChips[i];
    cell.active = cell.kind < kPanelShown;
    CLand& land = cells[i];
    land.cell = &cell;
    land.x = cell.x;
    land.y = cell.y;
    land.radius = kCellHitRadius;
    land.enabled = cell.active ? 1 : 0;
  }
}

// Every count button active, then each slot's limits: no minus at 0, no
// plus at the limit, neither for the empty card (which holds no cards).
void CScene_Setting::RefreshCountButtons() {
  // Everything before kGameStart is switched on first, so the limits below switch off only what
  // applies this frame.
  for (int i = 0; i < kGameStart; ++i) countButtons[i].enabled = 1;
  for (int i = 0; i < kCardSlotCount; ++i) {
    CSettingCardSlot& slot = cardSlots[i];
    if (slot.count <= 0) countButtons[kCountMinusFirst + i].enabled = 0;
    if (slot.count >= kCardSlotCountLimit) countButtons[i].enabled = 0;
    if (slot.cardKind <= kCardNone) {
      countButtons[i].enabled = countButtons[kCountMinusFirst + i].enabled = 0;
      slot.count = 0;
    }
  }
}

void CScene_Setting::ShowSwitchPictures() {
  for (int i = 0; i < kRuleSwitchCount; ++i) {
    const bool on = GameSetup.ruleSwitches[i] != 0;
    ruleButtons[i].imageNormal = on ? kPictureButton : kPictureRedButton;
    ruleButtons[i].imageOver = on ? kPictureButtonOver : kPictureRedButtonOver;
  }
}

void CScene_Setting::Update() {
  // An invalid room owner seat makes seat 0 the current seat.
  currentSeat = IsSeat(subState) ? subState : 0;
  NetPutMouse(this);
  for (int i = 0; i < kRuleSwitchCount; ++i) {
    // Labels are rebuilt from GameSetup on every frame, so a switch that FollowRules toggled shows
    // its new text without further code.
    ruleButtons[i].SetLabel(Message(GameSetup.ruleSwitches[i] ? kSlotOn : kSlotOff));
  }
  protagonistCounter += 1;
  // The counter wraps at 8 ticks times kThiefFrameCount, which keeps counter / 8 a valid animation
  // frame for the main page and the loading screen.
  if (protagonistCounter >= static_cast<int>(kProtagonistFrameTicks * kThiefFrameCount)) protagonistCounter = 0;
  StepState();
  for (CWindow& panel : panels) panel.Update();
}

void CScene_Setting::StepState() {
  const bool master = IsMaster();
  switch (state) {
    case kCommunicationError:
      LeaveAfterError();
      break;
    case kStart:
      state = kRules;
      fadeStep = kFadeStepIn;
      break;
    case kRules:
      // nextScene is set here and again on the main page. As a result, kLeaving reached through
      // the rules page's Back leads to character select, and kLeaving reached after the deck leads
      // to the game.
      nextScene = kSceneCharacterSelect;
      nextParam = 0;
      ShowSwitchPictures();
      if (fadeLevel != kFadeLevelFull) break;
      if (!master) {
        FollowRules();
      } else if (NetAllAtStep(this)) {
        RulesInput();
      }
      break;
    case kRulesDecided:
      if (!master) {
        FollowMasterStep();
      } else if (NetAllAtStep(this)) {
        // The master's own record says which rules button was pressed: Next leads to the main
        // page, Back to kLeaving, and a switch back to the rules page for the next click.
        const int button = MyRecord().args[0];
        MyRecord().command = kCommandIdle;
        state = button == kRuleNext ? kMain : button == kRuleBack ? kLeaving : kRules;
      }
      break;
    case kMain:
      UpdateMainPage();
      break;
    case kMainChanged:
    // At these barriers the master clears its command and moves on only once NetAllAtStep holds;
    // the followers then adopt its new step.
    case kTransferBarrier:
      if (!master) {
        FollowMasterStep();
      } else if (NetAllAtStep(this)) {
        MyRecord().command = kCommandIdle;
        if (state == kMainChanged) {
          state = kMain;
        } else {
          // While values remain, another chunk is sent; once transferIndex reaches the list's
          // size, the transfer ends.
          state = transferIndex >= static_cast<int>(transferList.size()) ? kTransferEnd : kTransferSend;
        }
      }
      break;
    case kLeavingMain:
      // Waits for the fade-out started by the game start to reach 0. cardTotal is fixed here,
      // before any card is drawn, and serves as the loading screen's 100 %.
      if (fadeLevel > 0) break;
      cardTotal = CardSlotTotal(Slots());
      if (!master) {
        FollowMasterStep();
      } else if (NetAllAtStep(this)) {
        state = kDeckDraw;
      }
      break;
    case kDeckDraw:
      if (!master) {
        FollowDeck();
      } else if (NetAllAtStep(this)) {
        DrawDeckCard();
      }
      break;
    case kDeckBarrier:
      if (!master) {
        const PlayerRecord* m = MasterRecord();
        // A follower in the deck barrier goes back to drawing when the master does; any other step
        // of the master means the deck is complete, and the follower leaves.
        if (m != nullptr && m->syncStep != state) state = m->syncStep == kDeckDraw ? kDeckDraw : kLeaving;
      } else if (NetAllAtStep(this)) {
        // kCommandDeckComplete from DrawDeckCard ends the deck; otherwise the card command is
        // cleared before the next draw.
        if (MyRecord().command == kCommandDeckComplete) {
          state = kLeaving;
        } else {
          state = kDeckDraw;
          MyRecord().command = kCommandIdle;
        }
      }
      break;
    case kCardChoice:
      if (!master) {
        const PlayerRecord* m = MasterRecord();
        if (m != nullptr && m->syncStep != state) {
          // The chosen kind reaches a follower only as the master leaves the dialog, and only when
          // both the slot and the kind pass their checks.
          if (m->command == kCommandCardKind && IsCardSlot(m->args[0]) && IsCardKind(m->args[1])) {
            cardSlots[m->args[0]].SetKind(m->args[1]);
          }
          FollowMasterStep();
        }
      } else if (NetAllAtStep(this)) {
        CardChoice();
      }
      break;
    case kTransferSend:
      if (!master) {
        const PlayerRecord* m = MasterRecord();
        // A chunk is taken only while the master sits in kTransferBarrier with a chunk command.
        // Moving to the barrier at once keeps the same chunk from being appended twice.
        if (m != nullptr && m->command == kCommandTransferChunk && m->syncStep == kTransferBarrier) {
          TakeTransferChunk(*m);
          state = kTransferBarrier;
        }
      } else if (NetAllAtStep(this)) {
        SendTransferChunk();
      }
      break;
    case kTransferEnd:
      if (!master) {
        const PlayerRecord* m = MasterRecord();
        if (m != nullptr && m->syncStep != state) {
          // Applies the collected board, when ApplyBoardTransfer accepts it, before following the
          // master back to kMain.
          EndTransfer();
          FollowMasterStep();
        }
      } else if (NetAllAtStep(this)) {
        // The master already laid out its cells again in ShuffleInput, so here it only drops the
        // list.
        transferIndex = 0;
        transferList.clear();
        state = kMain;
      }
      break;
    case kLeaving:
      // The special card is the kind in slot 0, the slot drawn with the badge.
      GameSetup.specialCardKind = cardSlots[0].cardKind;
      // The master finishes once NetAllAtStep holds. A follower finishes when the master's record
      // has left this scene or the current seat is invalid.
      if (master) {
        if (NetAllAtStep(this)) finished = 1;
      } else if (!IsSeat(currentSeat) || SeatRecords[currentSeat].sceneId != kSceneSetting) {
        // The master has gone on to the next scene.
        finished = 1;
      }
      break;
    default:
      break;
  }
}

// The network game is over: the rules page's back button, shown under the
// error, leads to the mode select, where a new game can begin.
void CScene_Setting::LeaveAfterError() {
  CButton& back = ruleButtons[kRuleBack];
  back.Update();
  // The flag latches the click, so the fade-out keeps running on later frames when the button no
  // longer reports one.
  if (back.clicked && back.enabled) leavingAfterError_ = true;
  if (!leavingAfterError_) return;
  nextScene = kSceneModeSelect;
  nextParam = 0;
  FadeOutAndFinish();
}

// Every click on the rules page draws a new first seat; a switch toggles.
void CScene_Setting::RulesInput() {
  // Each clicked button overwrites the command and the first seat, so if two buttons are clicked
  // in one frame, only the last is sent. Toggling only lastClicked keeps the master's switches
  // equal to what FollowRules does with args[0]. Next and Back, at indices from kRuleSwitchCount
  // on, toggle nothing.
  int lastClicked = -1;
  for (int i = 0; i < kRuleButtonCount; ++i) {
    CButton& button = ruleButtons[i];
    button.Update();
    if (!button.clicked || !button.enabled) continue;
    // The drawn seat is both the command's second argument and the master's own first seat;
    // followers take it from args[1].
    const int first = GetRandom(kSeatCount - 1);
    WriteCommand(kCommandRules, i, first);
    GameSetup.firstSeat = first;
    state = kRulesDecided;
    lastClicked = i;
  }
  if (lastClicked >= 0 && lastClicked < kRuleSwitchCount) {
    GameSetup.ruleSwitches[lastClicked] = GameSetup.ruleSwitches[lastClicked] ? 0 : 1;
  }
}

void CScene_Setting::FollowRules() {
  const PlayerRecord* m = MasterRecord();
  if (m == nullptr || m->command != kCommandRules || m->syncStep != kRulesDecided) return;
  const int button = m->args[0];
  if (button < kRuleSwitchCount) GameSetup.ruleSwitches[button] = GameSetup.ruleSwitches[button] ? 0 : 1;
  // A first seat out of range is ignored, and the follower keeps its own.
  if (IsSeat(m->args[1])) GameSetup.firstSeat = m->args[1];
  state = kRulesDecided;
}

void CScene_Setting::UpdateMainPage() {
  nextScene = kSceneGame;
  nextParam = 0;
  // Every machine updates the widgets so that their clicked and repeat flags are current, but only
  // the master acts on them.
  RefreshCountButtons();
  for (CButton& arrow : protagonistArrows) arrow.Update();
  for (CButton& button : countButtons) button.Update();
  for (CSettingCardSlot& slot : cardSlots) slot.Update();
  for (CLand& land : cells) land.Update();
  if (!IsMaster()) {
    FollowMain();
  } else if (NetAllAtStep(this)) {
    MainInput();
  }
}

// One change a frame: the first input taken leaves the page's state, and
// the command it wrote is the one the followers read.
void CScene_Setting::MainInput() {
  // The checks run in this order and stop at the first one that takes input. So a cell click hides
  // that frame's shuffle, arrow and card input, and the start and back buttons are read only when
  // none of the four took input.
  if (CellInput() || ShuffleInput() || ProtagonistInput() || CardInput()) return;
  CButton& start = countButtons[kGameStart];
  if (start.clicked && start.enabled) {
    WriteCommand(kCommandGameStart);
    state = kLeavingMain;
    fadeStep = kFadeStepOut;
    return;
  }
  CButton& back = countButtons[kMainBack];
  if (back.clicked && back.enabled) {
    WriteCommand(kCommandBackToRules);
    // Back goes straight to kRules with no barrier. Followers reach kRules through FollowMain,
    // whose switch ignores this command.
    state = kRules;
  }
}

bool CScene_Setting::CellInput() {
  // Hit test against a circle: a click 30 right of and 30 below a cell's centre gives 1800, which
  // is below 50 * 50 = 2500, so that cell steps.
  if (!IsMouseClicked(kMouseLeft)) return false;
  int mx = 0;
  int my = 0;
  GetMousePoint(&mx, &my);
  for (int i = 0; i < kBoardCells; ++i) {
    BoardCell& cell = cellData[i];
    if (cell.kind >= kPanelShown) continue;
    const int dx = mx - cell.x;
    const int dy = my - cell.y;
    if (dx * dx + dy * dy >= cell.hitRadius * cell.hitRadius) continue;
    cell.kind = NextCellElement(cell.kind);
    GameSetup.boardKinds[i] = cell.kind;
    PlaySE(SoundAt(kSoundMousePush));
    // Only the cell index is sent, and each follower steps its own copy with NextCellElement, so
    // the boards must already agree.
    WriteCommand(kCommandCellStep, i);
    state = kMainChanged;
    return true;
  }
  return false;
}

bool CScene_Setting::ShuffleInput() {
  panelShuffleButton.Update();
  chipShuffleButton.Update();
  const bool panels = panelShuffleButton.clicked && panelShuffleButton.enabled;
  const bool chips = chipShuffleButton.clicked && chipShuffleButton.enabled;
  if (!panels && !chips) return false;
  // If both buttons report a click, only the panels are shuffled.
  if (panels) {
    ShufflePanels(GameSetup);
  } else {
    ShuffleChips(GameSetup);
  }
  LayOutCells();
  // In single play the board is changed in place and the page stays.
  if (NetworkActive) BeginTransfer();
  return true;
}

bool CScene_Setting::ProtagonistInput() {
  CButton& left = protagonistArrows[0];
  CButton& right = protagonistArrows[1];
  // Using repeat rather than clicked lets a held arrow keep stepping. Kinds wrap within 1..3: left
  // from 1 gives 3, and right from 3 gives 1.
  if (left.repeat && left.enabled) {
    const int kind = GameSetup.protagonistKind - 1;
    GameSetup.protagonistKind = kind < 1 ? kProtagonistKindCount : kind;
  } else if (right.repeat && right.enabled) {
    const int kind = GameSetup.protagonistKind + 1;
    GameSetup.protagonistKind = kind > kProtagonistKindCount ? 1 : kind;
  } else {
    return false;
  }
  WriteCommand(kCommandProtagonist, GameSetup.protagonistKind);
  state = kMainChanged;
  return true;
}

bool CScene_Setting::CardInput() {
  for (int i = 0; i < kCardSlotCount; ++i) {
    CSettingCardSlot& slot = cardSlots[i];
    const CButton& plus = countButtons[i];
    const CButton& minus = countButtons[kCountMinusFirst + i];
    // Each slot's plus is checked before its minus, and the first slot with input wins; the count
    // checks guard against a count already at its limit this frame.
    if (plus.repeat && plus.enabled && slot.count < kCardSlotCountLimit) {
      slot.count += 1;
      WriteCommand(kCommandCountUp, i);
      state = kMainChanged;
      return true;
    }
    if (minus.repeat && minus.enabled && slot.count > 0) {
      slot.count -= 1;
      WriteCommand(kCommandCountDown, i);
      state = kMainChanged;
      return true;
    }
  }
  // A slot click opens the dialog for that slot only when no count changed in this frame.
  for (int i = 0; i < kCardSlotCount; ++i) {
    if (cardSlots[i].clicked && cardSlots[i].enabled) {
      OpenCardDialog(i);
      state = kCardChoice;
      return true;
    }
  }
  return false;
}

void CScene_Setting::OpenCardDialog(int slot) {
  cardDialog->Init();
  cardDialog->editedSlot = slot;
  // A follower opens the dialog with slot -1; in both cases the dialog gets a copy of every slot's
  // chosen kind.
  cardDialog->ownerSeat = currentSeat;
  for (int i = 0; i < kCardSlotCount; ++i) cardDialog->chosenKinds[i] = cardSlots[i].cardKind;
}

// A follower applies the master's change once the master has left the page
// for its barrier, then takes its step.
void CScene_Setting::FollowMain() {
  const PlayerRecord* m = MasterRecord();
  // A command is applied only once the master's step has left kMain. FollowMasterStep then takes
  // the follower off kMain, so the same command is not applied again.
  if (m == nullptr || m->syncStep == kMain) return;
  const int a0 = m->args[0];
  switch (m->command) {
    case kCommandCellStep:
      // These checks repeat the master's own conditions, so a bad index is dropped instead of
      // being used.
      if (IsCell(a0) && cellData[a0].kind < kPanelShown) {
        cellData[a0].kind = NextCellElement(cellData[a0].kind);
        GameSetup.boardKinds[a0] = cellData[a0].kind;
      }
      break;
    case kCommandProtagonist:
      if (IsProtagonistKind(a0)) GameSetup.protagonistKind = a0;
      break;
    case kCommandCountUp:
      if (IsCardSlot(a0) && cardSlots[a0].count < kCardSlotCountLimit) cardSlots[a0].count += 1;
      break;
    case kCommandCountDown:
      if (IsCardSlot(a0) && cardSlots[a0].count > 0) cardSlots[a0].count -= 1;
      break;
    case kCommandGameStart:
      // The game start only starts the follower's fade-out; its step then follows the master to
      // kLeavingMain.
      fadeStep = kFadeStepOut;
      break;
    default:
      break;
  }
  if (m->syncStep == kCardChoice) OpenCardDialog(-1);
  FollowMasterStep();
}

void CScene_Setting::CardChoice() {
  cardDialog->Update();
  // Nothing happens until the dialog reports finished. The command is written even when the slot
  // or kind fails the check, and the followers' checks then drop it too.
  if (!cardDialog->finished) return;
  const int slot = cardDialog->editedSlot;
  const int kind = cardDialog->resultId;
  if (IsCardSlot(slot) && IsCardKind(kind)) cardSlots[slot].SetKind(kind);
  WriteCommand(kCommandCardKind, slot, kind);
  state = kMainChanged;
}

void CScene_Setting::BeginTransfer() {
  const auto values = BoardTransferValues(GameSetup);
  // The master's whole board is sent as values rather than as a shuffle command.
  transferList.assign(values.begin(), values.end());
  transferIndex = 0;
  WriteCommand(kCommandTransferBegin);
  state = kTransferSend;
}

// Up to five values a chunk: four argument bytes and the fifth.
void CScene_Setting::SendTransferChunk() {
  PlayerRecord& record = MyRecord();
  record.command = kCommandTransferChunk;
  // Each chunk holds five bytes, and zeros fill it once the list has run out. Twelve values make
  // chunks of 5, 5, and 2 followed by three zeros, and transferIndex ends at 12.
  uint8_t* bytes[kTransferChunk] = {&record.args[0], &record.args[1], &record.args[2], &record.args[3], &record.arg5};
  for (int k = 0; k < kTransferChunk; ++k) {
    const bool has = transferIndex < static_cast<int>(transferList.size());
    *bytes[k] = has ? static_cast<uint8_t>(transferList[transferIndex]) : 0;
    if (has) ++transferIndex;
  }
  state = kTransferBarrier;
}

void CScene_Setting::TakeTransferChunk(const PlayerRecord& master) {
  // A chunk that would push the list past kTransferListLimit is dropped, and StepState still moves
  // the follower to the barrier. Padding zeros are appended too, so twelve values arrive as
  // fifteen bytes.
  if (static_cast<int>(transferList.size()) + kTransferChunk > kTransferListLimit) return;
  const uint8_t bytes[kTransferChunk] = {master.args[0], master.args[1], master.args[2], master.args[3], master.arg5};
  transferList.insert(transferList.end(), bytes, bytes + kTransferChunk);
  // transferIndex counts the bytes received, and EndTransfer applies the board only when it is
  // above 0.
  transferIndex += kTransferChunk;
}

// The board arrived whole and in its domains, or the follower keeps its own.
void CScene_Setting::EndTransfer() {
  if (transferIndex > 0 && ApplyBoardTransfer(transferList.data(), transferList.size(), GameSetup)) LayOutCells();
  transferIndex = 0;
  transferList.clear();
}

// One card a pass, each slot drawn in proportion to the cards it has left;
// a missed draw changes nothing and the next frame draws again.
void CScene_Setting::DrawDeckCard() {
  const int slot = DrawCardSlot(Slots());
  // After a missed draw the state stays at kDeckDraw. After a card, the slot's count drops, so
  // later draws see fewer cards left.
  if (slot == kDrawMissed) return;
  if (slot == kNoCardLeft) {
    WriteCommand(kCommandDeckComplete);
  } else {
    const int kind = cardSlots[slot].cardKind;
    SpellCardDeck.push_back(kind);
    cardSlots[slot].count -= 1;
    WriteCommand(kCommandDeckCard, kind);
  }
  state = kDeckBarrier;
}

void CScene_Setting::FollowDeck() {
  const PlayerRecord* m = MasterRecord();
  if (m == nullptr || m->syncStep != kDeckBarrier) return;
  const int kind = m->args[0];
  // The follower only appends the kind; its own slot counts stay as they were.
  if (m->command == kCommandDeckCard && kind > kCardNone && IsCardKind(kind)) SpellCardDeck.push_back(kind);
  state = kDeckBarrier;
}

void CScene_Setting::Draw() {
  DrawImage(ImageAt(kPictureSettingBackground), 0, 0, 1.0f);
  if (IsMainPage(state)) {
    for (int p : {kBoardPanel, kProtagonistPanel, kCardPanel}) panels[p].Draw();
    DrawProtagonistTexts();
  }
  if (state == kRules || state == kRulesDecided) DrawRulesPage();
  if (IsMainPage(state)) DrawMainPage();
  if (state == kCardChoice) cardDialog->Draw();
  if (state >= kTransferSend && state <= kTransferEnd) waitBand.Draw();
  if (state == kCommunicationError) ruleButtons[kRuleBack].Draw();
  if (!IsMaster()) {
    DrawTextCentered(GameFontPair(kFontNormal), kFollowerNoteX, kFollowerNoteY, Message(kSlotFollowerNote));
  }
  NetDrawCursors(this);
  if (state == kDeckDraw || state == kDeckBarrier) {
    DrawLoadingScreen();
  } else if (state == kLeaving) {
    // Zeroing fadeLevel and drawing black over the whole screen keeps the last frames dark until
    // the scene finishes.
    fadeLevel = 0;
    DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, ImageAt(kPictureBlack), 1);
  }
}

void CScene_Setting::DrawRulesPage() {
  panels[kRulesPanel].Draw();
  const FontPair title = GameFontPair(kFontTitle);
  for (int i = 0; i < kRuleSwitchCount; ++i) {
    const CButton& button = ruleButtons[i];
    DrawTextBox(title.file, title.page, button.x - kRulesLabelOffset, button.y - kRulesLabelRaise,
                Message(kRuleLabelSlots[i]));
  }
  for (int i = 0; i < kRuleSwitchCount; ++i) ruleButtons[i].Draw();
  // Next and Back are drawn only for the master, the one machine whose rules clicks are read.
  if (IsMaster()) {
    ruleButtons[kRuleNext].Draw();
    ruleButtons[kRuleBack].Draw();
  }
  DrawExtendGraph(0, kTitleBandTop, kScreenWidth, kTitleBandBottom, ImageAt(kPictureMenuBand), 1);
  DrawTextCentered(GameFontPair(kFontTitleEdged), kTitleX, kTitleY, Message(kSlotTitle));
}

void CScene_Setting::DrawProtagonistTexts() {
  struct Line {
    int slot;
    int y;
  };
  // Row k holds kind k's lines: one, two or three message slots, each with its height. Zero
  // entries fill the short rows and are skipped when drawn.
  static constexpr Line kLines[kProtagonistKindCount + 1][3] = {
      {}, {{27, 60}}, {{28, 40}, {29, 80}}, {{30, 20}, {31, 60}, {32, 100}}};
  const int kind = GameSetup.protagonistKind;
  if (!IsProtagonistKind(kind)) return;
  const FontPair font = GameFontPair(kFontNormal);
  for (const Line& line : kLines[kind]) {
    if (line.slot != 0) DrawTextBox(font.file, font.page, kProtagonistTextX, line.y, Message(line.slot));
  }
}

void CScene_Setting::DrawMainPage() {
  const int kind = IsProtagonistKind(GameSetup.protagonistKind) ? GameSetup.protagonistKind : 1;
  const int frame = static_cast<int>(static_cast<float>(protagonistCounter) / kProtagonistFrameTicks);
  DrawImageEx(ThiefFrames[kind][frame % kThiefFrameCount], kProtagonistX, kProtagonistY, 1.0f, 1.0, 0.0);
  const FontPair countFont = GameFontPair(kFontNormalEdged);
  for (CSettingCardSlot& slot : cardSlots) {
    slot.Draw();
    DrawNumberCentered(slot.count, slot.x, slot.y + kCountOffsetY, countFont);
  }
  // The special card's badge lies on its slot.
  DrawImageEx(ImageAt(kPictureSpecialCardBadge), cardSlots[0].x, cardSlots[0].y + kSpecialBadgeDrop, 1.0f, 1.0, 0.0);
  if (IsMaster()) {
    for (CButton& arrow : protagonistArrows) arrow.Draw();
    for (CButton& button : countButtons) button.Draw();
    panelShuffleButton.Draw();
    chipShuffleButton.Draw();
  }
  for (CLand& land : cells) {
    // Cells are drawn by setupKind, which is fixed at the last LayOutCells, not by the clicked
    // kind.
    if (land.cell == nullptr || land.cell->setupKind >= kPanelShown) continue;
    land.protagonistKindOfSetup = GameSetup.protagonistKind;
    land.Draw();
    land.revealed = true;
    land.DrawTop();
  }
}

// The deck building's screen: black, the floating protagonist and the
// share of the deck built so far.
void CScene_Setting::DrawLoadingScreen() {
  // The loading screen forces full brightness, because kLeavingMain waited for the fade to reach
  // 0.
  fadeLevel = kFadeLevelFull;
  SetDrawBright(kFadeLevelFull, kFadeLevelFull, kFadeLevelFull);
  DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, ImageAt(kPictureBlack), 1);
  const int frame = static_cast<int>(static_cast<float>(protagonistCounter) / kProtagonistFrameTicks);
  const int floatY = static_cast<int>(kLoadingFloat * PulseSlowSine);
  DrawImageEx(ThiefFrames[kLoadingProtagonist][frame % kThiefFrameCount], kLoadingPictureX,
              kLoadingPictureY + floatY, 1.0f, 1.0, 0.0);
  const FontPair font = GameFontPair(kFontNormalEdged);
  DrawTextCentered(font, kLoadingX, kLoadingTextY, Message(kSlotNowLoading));
  // Progress is the deck's size times 100 over cardTotal: 7 cards of 20 show 35. With cardTotal 0,
  // it shows 100.
  const int progress = cardTotal > 0 ? static_cast<int>(SpellCardDeck.size()) * 100 / cardTotal : 100;
  DrawNumberCentered(progress, kLoadingX, kLoadingProgressY, font);
  DrawTextCentered(font, kLoadingPercentX, kLoadingProgressY, u"%");
}
