/*
 * Runs one game of the board. The constructor builds a rules session from the set-up and ties the
 * view objects for cells, corners, edges and ports to the session's board. Each Update advances
 * the session, which asks this scene for human choices through the HumanInput methods; each of
 * them returns a not-yet value (-1 or false) until its dialog finishes. After the session step the
 * scene plays the sounds, effects and music the session requested, shows the phase's text and
 * mirrors the phase into state. The game ends with a fade once the session asks for one, and Draw
 * layers the background, board, panels, effects, dialogs and result screens.
 */
#include "application/scenes/scene_game.h"

#include <iterator>
#include <string>

#include "application/framework/asset_tables.h"
#include "application/framework/draw_blend.h"
#include "application/framework/draw_pass.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "application/framework/input_edges.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/framework/sound_effects.h"
#include "application/netplay/player_record.h"
#include "application/rules/game_setup.h"
#include "application/rules/spell_card_deck.h"
#include "application/scenes/dialog_buttons.h"
#include "application/scenes/status_panel.h"
#include "runtime/runtime.h"

namespace {

// Message slots.
constexpr int kSlotYourTurn = 1;
constexpr int kSlotSetUp = 2;
constexpr int kSlotWinner = 33;
constexpr int kSlotBack = 39;
constexpr int kSlotClose = 86;
constexpr int kSlotScoreTitle = 94;
constexpr int kSlotDiceTitle = 95;
constexpr int kSlotScoreRows = 97;
constexpr int kSlotDiceSum = 104;
constexpr int kSlotDiceTotal = 105;
constexpr int kSlotWaiting = 110;

constexpr char kMusicGame[] = "bgm\\bgm_library.mp3";
constexpr char kMusicLate[] = "bgm\\bgm_library_after.mp3";
constexpr char kMusicResult[] = "bgm\\bgm_result.mp3";
constexpr int kMusicLoop = 3;
constexpr int kMusicBackground = 1;

// The back button under the communication error, where the front end's
// back buttons sit.
constexpr int kBackX = 60;
constexpr int kBackY = 573;
constexpr int kBackHalfWidth = 60;
constexpr int kBackHalfHeight = 20;

constexpr int kMessageX = 904;
constexpr int kMessageY = 180;
constexpr int kBandY = 300;

// The text of the phase on my own turn: (first phase, last phase, slot).
struct PhaseText {
  int first;
  int last;
  int slot;
};
// Ranges are inclusive and searched in order, the first holding the phase winning; on my own turn
// phase 9 gives slot 113, while phase 12, in no range, gives none.
constexpr PhaseText kMyTurnTexts[] = {
    {3, 4, 111},   {5, 6, 112},   {8, 9, 113},   {10, 11, 114}, {36, 37, 114}, {14, 14, 115}, {15, 15, 117},
    {20, 20, 118}, {21, 21, 119}, {22, 22, 120}, {23, 23, 121}, {24, 24, 122}, {28, 28, 124}, {29, 30, 125},
    {31, 32, 126}, {33, 35, 128}, {38, 39, 129}, {42, 43, 133}, {44, 45, 134}, {46, 46, 135}, {47, 47, 136},
    {48, 49, 137}, {54, 56, 138}, {58, 58, 139}, {59, 59, 140}, {60, 60, 141}, {61, 65, 142}, {66, 66, 147},
    {67, 67, 148}, {68, 68, 149},
};
// On another seat's turn only these phases have their own text; UpdateMessageWindow shows the
// waiting slot for all the rest.
constexpr PhaseText kOtherTurnTexts[] = {{14, 14, 116}, {29, 30, 125}, {31, 32, 127}, {38, 39, 130}, {54, 56, 138}};

// The dialog kinds the session asks for.
enum DialogKind { kAction, kBuy, kExchange, kDiscard, kVictim, kElement, kDice, kTrade, kTradeClient };

// Result screens: the columns of the seats and the rows of the records.
constexpr int kColumnX = 361;
constexpr int kColumnStep = 100;
constexpr int kScoreRowY[] = {174, 231, 288, 345, 402, 459, 516};
constexpr int kLabelX = 246;
constexpr int kTotalX = 791;

// A linear search that returns -1 when no entry's range holds the phase.
int TextSlot(const PhaseText* table, int count, int phase) {
  for (int k = 0; k < count; ++k) {
    if (phase >= table[k].first && phase <= table[k].last) return table[k].slot;
  }
  return -1;
}

void DrawNumberAt(int value, int x, int y) { DrawNumberCentered(value, x, y); }

}  // namespace

CScene_DiceTest::CScene_DiceTest() {
  // The deck as the setting scene built it, on every machine the same: an
  // empty one plays a game without spell cards.
  backgroundChoice_ = GameSetup.backgroundChoice == 2 ? 2 : 1;
  Build(GameRulesSetup::FromGameSetup(GameSetup, SpellCardDeck));
}

CScene_DiceTest::CScene_DiceTest(const GameRulesSetup& setup) { Build(setup); }

CScene_DiceTest::~CScene_DiceTest() = default;

void CScene_DiceTest::Build(const GameRulesSetup& setup) {
  // subState holds the room owner's seat, as in the character select; Update copies it into the
  // session every frame.
  mySeat = MySeat;
  subState = RoomOwner;
  sceneId = kSceneGame;
  nextScene = kSceneCharacterSelect;
  nextParam = 0;
  state = kPhaseStart;
  playerCount = kSeatCount;
  SeatRecords[mySeat].command = 0;
  PlayMusic(kMusicGame, kMusicLoop);
  SetVolumeMusic(BgmVolumeMirror);
  // From here on the rules state lives in session.game, and the scene's views read from it.
  session.Start(setup, mySeat, SeatState, SeatRecords, SeatStepTrails, SeatEchoes);
  currentSeat = session.game.currentSeat;
  const Board& board = session.game.board;
  for (int i = 0; i < kCellCount; ++i) {
    cells_[i].Reset();
    // Each view keeps the address of its cell in session.game.board, so it reads the live cell
    // every frame rather than a copy.
    cells_[i].cell = &board.cells[i];
    cells_[i].enabled = board.cells[i].active;
    // A cell's drop starts from its entryDelay.
    cells_[i].dropY = board.cells[i].entryDelay;
    cells_[i].protagonistKindOfSetup = setup.board.protagonistKind;
    cells_[i].Update();
  }
  for (int c = 0; c < kCornerCount; ++c) {
    corners_[c].Reset();
    corners_[c].corner = &board.corners[c];
    corners_[c].enabled = board.corners[c].active;
  }
  for (int e = 0; e < kEdgeCount; ++e) {
    edges_[e].Reset();
    edges_[e].edge = &board.edges[e];
  }
  // Ports copy their position and kind once and do not follow the board afterwards.
  for (int p = 0; p < kPortCount; ++p) {
    ports_[p].Reset();
    ports_[p].x = board.ports[p].x;
    ports_[p].y = board.ports[p].y;
    ports_[p].portKind = board.ports[p].kind;
  }
  messageWindow_.Reset();
  messageWindow_.x = kMessageX;
  messageWindow_.y = kMessageY;
  // The set-up band waits for the opening (phase 2), which shows it to a
  // human who places first; until then it holds its text only.
  band_.Reset();
  band_.y = kBandY;
  CopyText(band_.text, kMessageUnits, Message(kSlotSetUp));
  PlaceButton(spellCardButton_, 54, 430, kPictureCardButton, kPictureCardButtonOver);
  spellCardButton_.hitLeft = spellCardButton_.hitRight = 20;
  spellCardButton_.hitTop = spellCardButton_.hitBottom = 32;
  PlaceButton(closeButton_, 80, 570, kPictureButton, kPictureButtonOver);
  closeButton_.SetLabel(Message(kSlotClose));
  PlaceButton(backButton, kBackX, kBackY, kPictureBackButton, kPictureBackButtonOver, Message(kSlotBack));
  backButton.hitLeft = backButton.hitRight = kBackHalfWidth;
  backButton.hitTop = backButton.hitBottom = kBackHalfHeight;
  magicCircle_ = MagicCircleEffect();
  // The effects queue their sounds into the game's list, which PlayRequests plays and then clears.
  magicCircle_.sounds = &session.game.sounds;
  for (CEffect_Fortune* fortune : fortuneEffects_) fortune->sounds = &session.game.sounds;
  fadeStep = kFadeStepIn;
}

// ---- Update ----

bool CScene_DiceTest::ClickNow() const { return !band_.shown() && IsMouseClicked(kMouseLeft); }

void CScene_DiceTest::Update() {
  // A communication error (state 0, set by the record exchange) ends the
  // network game: the rules stop and the error stays on screen, instead of
  // the next phase hiding it, until the player leaves by its back button.
  if (state == 0) {
    LeaveAfterError();
    return;
  }
  magicCircle_.Update();
  fortunePaper_.Update();
  for (CEffect_Fortune* fortune : fortuneEffects_) fortune->Update();
  NetPutMouse(this);

  for (int i = 0; i < kCellCount; ++i) {
    cells_[i].revealed = session.boardRevealed;
    cells_[i].Update();
  }
  for (CHouse& corner : corners_) {
    corner.shown = session.boardRevealed;
    corner.Update();
  }
  band_.Update();

  // The spell-card button: only on my own turn at the action choice, with a
  // card in my hand. My hand takes the mouse and slides in while shown; a
  // second card in one turn is refused unless the rules allow several.
  PlayerStatus& me = session.game.players[mySeat];
  spellCardButton_.enabled = session.game.phase == kPhaseAction && session.game.currentSeat == mySeat &&
                             SeatState[mySeat] == kSeatLocalHuman && !me.hand.empty();
  spellCardButton_.Update();
  // Twelve zero-filled units hold any int's digits, at most 11 with a sign, and still end in 0; a
  // count of 3 gives u"3".
  char16_t count[12] = {};
  const std::string digits = std::to_string(me.CardCount());
  for (size_t k = 0; k < digits.size(); ++k) count[k] = static_cast<char16_t>(digits[k]);
  spellCardButton_.SetLabel(count);
  // Cards are usable when the rule allows several a turn or none has been used this turn.
  me.UpdateHand(session.game.RuleOn(kRuleSeveralSpellCards) || session.cardsUsedThisTurn == 0);

  if (RecordIntakeFull) session.NoteFullIntake();
  // The session advances the rules with this scene as its source of human input, reaching the
  // HumanInput methods below.
  session.Update(this);
  // A stalled exchange becomes the communication error, and the return skips the rest of the
  // frame, so state is not then set from the phase below.
  if (NetworkActive && session.Stalled()) {
    NetCommunicationError(this);
    return;
  }
  // Run after session.Update so that requests made in this frame take effect in it.
  PlayRequests();
  UpdateMessageWindow();

  // state mirrors the phase every frame; only the error paths above leave it alone.
  state = session.game.phase;
  currentSeat = session.game.currentSeat;
  session.roomOwner = subState;
  // fadeStarted_ makes the fade-out start once; the finish checks begin when fadeLevel falls below
  // 1.
  if (session.fadeOut) {
    if (!fadeStarted_) {
      fadeStarted_ = 1;
      fadeStep = kFadeStepOut;
    }
    if (fadeLevel < 1) {
      StopMusic();
      const bool owner = mySeat == subState;
      // The owner waits for NetAllAtStep; the other machines wait until the owner's record shows
      // it has left this scene.
      if ((owner && NetAllAtStep(this)) || (!owner && SeatRecords[subState].sceneId != kSceneGame)) finished = 1;
      // The character select offers its back button once this count is above zero.
      if (finished) RoomGamesPlayed += 1;
    }
  }
}

// To the mode select, which starts the next game from a fresh network
// state; the game's music stops, so that the menu's starts there.
void CScene_DiceTest::LeaveAfterError() {
  backButton.Update();
  // The click is latched, so the fade-out it starts goes on in later frames without another click.
  if (backButton.clicked && backButton.enabled) leavingAfterError_ = true;
  if (!leavingAfterError_) return;
  nextScene = kSceneModeSelect;
  nextParam = 0;
  FadeOutAndFinish();
  if (finished) StopMusic();
}

void CScene_DiceTest::PlayRequests() {
  // Each queued sound plays once, because the list is emptied straight after.
  for (int sound : session.game.sounds) PlaySE(SoundAt(sound));
  session.game.sounds.clear();
  if (session.setupBandRequested) band_.Show(Message(kSlotSetUp));
  if (session.turnBandRequested) band_.Show(Message(kSlotYourTurn));
  // -1 when there is no protagonist cell; then none of the three cell effects below starts this
  // frame.
  const int hit = session.game.board.ProtagonistCell();
  const BoardCell* cell = hit >= 0 ? &session.game.board.cells[hit] : nullptr;
  if (session.magicCircleRequested && cell != nullptr) magicCircle_.Start(cell->x, cell->y);
  if (session.fortunePaperRequested && cell != nullptr) fortunePaper_.Start(cell->x, cell->y);
  // Only indices 0..3 start a fortune effect; any other value, -1 included, starts none.
  if (session.fortuneEffectRequested >= 0 && session.fortuneEffectRequested < 4 && cell != nullptr) {
    fortuneEffects_[session.fortuneEffectRequested]->Start(cell->x, cell->y);
  }
  if (session.breakEffectRequested) {
    // The sprite restarts from frame 0 at the break position; DrawEffects plays it and moves it
    // away again at its end.
    spriteFrame_ = 0;
    spriteX_ = session.breakX;
    spriteY_ = session.breakY;
  }
  switch (session.music) {
    case GameMusic::kLateGame:
      PlayMusic(kMusicLate, kMusicLoop);
      SetVolumeMusic(BgmVolumeMirror);
      break;
    case GameMusic::kResult:
      PlayMusic(kMusicResult, kMusicBackground);
      SetVolumeMusic(BgmVolumeMirror);
      break;
    case GameMusic::kStop:
      StopMusic();
      break;
    default:
      break;
  }
}

void CScene_DiceTest::UpdateMessageWindow() {
  const int phase = session.game.phase;
  int slot = -1;
  // On my own turn a phase missing from kMyTurnTexts clears the window, and on another's it shows
  // the waiting text; phase 14 gives slot 115 on my turn and 116 otherwise.
  if (session.game.currentSeat == mySeat) {
    slot = TextSlot(kMyTurnTexts, static_cast<int>(std::size(kMyTurnTexts)), phase);
  } else {
    slot = TextSlot(kOtherTurnTexts, static_cast<int>(std::size(kOtherTurnTexts)), phase);
    if (slot < 0) slot = kSlotWaiting;
  }
  // Result phases always clear the window.
  if (phase >= kPhaseResult) slot = -1;
  if (slot < 0) {
    messageWindow_.Reset();
  } else {
    messageWindow_.SetMessage(Message(slot));
  }
  // The position is set again every frame, after any Reset.
  messageWindow_.x = kMessageX;
  messageWindow_.y = kMessageY;
}

// ---- HumanInput ----

bool CScene_DiceTest::Opening(int dialog) {
  // True only on the first call for a new pair of phase and dialog, so each dialog is opened or
  // reset once per phase and then kept across frames.
  if (dialogPhase_ == session.game.phase && dialogKind_ == dialog) return false;
  dialogPhase_ = session.game.phase;
  dialogKind_ = dialog;
  return true;
}

bool CScene_DiceTest::BoardClick(int& x, int& y) {
  // Clicks are ignored while the band shows, and the mouse position is read only on a click frame.
  if (!ClickNow()) return false;
  GetMousePoint(&x, &y);
  return true;
}

bool CScene_DiceTest::Proceed() { return ClickNow(); }

int CScene_DiceTest::ActionChoice(int stage, bool skillUsable) {
  // The stage and flags are refreshed every frame; trading is offered only in network play.
  if (Opening(kAction)) actionDialog_.Init();
  actionDialog_.stage = stage;
  actionDialog_.skillUsable = skillUsable;
  actionDialog_.tradeAllowed = NetworkActive != 0;
  // -1 means no choice yet; the dialog takes no input while the band is on screen.
  if (band_.shown()) return -1;
  actionDialog_.Update();
  if (!actionDialog_.finished) return -1;
  Closed();
  return actionDialog_.choice;
}

bool CScene_DiceTest::OpenHand() { return spellCardButton_.enabled && spellCardButton_.clicked; }

int CScene_DiceTest::HandChoice(const std::vector<int>& /*hand*/) {
  closeButton_.Update();
  // Closing returns -2 and resets the action dialog, so the action choice starts over.
  if (closeButton_.clicked) {
    actionDialog_.Init();
    return -2;
  }
  // The cards took the mouse in this frame's Update.
  for (const CSpellCard& card : session.game.players[mySeat].hand) {
    if (card.enabled && card.clicked) return card.cardKind;
  }
  return -1;
}

int CScene_DiceTest::BuyChoice(const std::array<bool, 10>& enabled) {
  if (Opening(kBuy)) {
    const int seat = session.game.currentSeat;
    // Opened once per buy phase with the current seat, its character and the deck's size.
    buyDialog_.Open(seat, session.game.Character(seat), enabled, static_cast<int>(session.game.deck.size()));
  }
  buyDialog_.Update();
  if (!buyDialog_.finished) return -1;
  Closed();
  return buyDialog_.choice;
}

int CScene_DiceTest::ExchangePayment(const std::array<bool, kElementCount>& payable, int wanted) {
  if (Opening(kExchange)) exchangeDialog_.Open(session.game.players[session.game.currentSeat], wanted, payable);
  exchangeDialog_.Update();
  if (!exchangeDialog_.finished) return -1;
  Closed();
  return exchangeDialog_.resultId;
}

int CScene_DiceTest::DiscardChoice(int seat, int toThrow) {
  // Only Init is tied to the opening; Open runs every frame with the seat's current status, and
  // the dialog's result id goes back as it stands, without Closed().
  if (Opening(kDiscard)) discardDialog_.Init();
  discardDialog_.Open(session.game.players[seat], toThrow);
  discardDialog_.Update();
  return discardDialog_.resultId;
}

int CScene_DiceTest::VictimChoice(const std::array<bool, kSeatCount>& enabled) {
  if (Opening(kVictim)) selectPlayerDialog_.Open(session.game.characters, enabled);
  selectPlayerDialog_.Update();
  if (!selectPlayerDialog_.finished) return -1;
  Closed();
  return selectPlayerDialog_.choice;
}

int CScene_DiceTest::ElementChoice(const std::array<bool, kElementCount>& enabled, int count) {
  if (Opening(kElement)) selectResourceDialog_.Open(enabled, count);
  selectResourceDialog_.Update();
  if (!selectResourceDialog_.finished) return -1;
  Closed();
  return selectResourceDialog_.choice;
}

bool CScene_DiceTest::DiceChoice(int& face1, int& face2) {
  if (Opening(kDice)) selectDiceDialog_.Init();
  selectDiceDialog_.Update();
  if (!selectDiceDialog_.finished) return false;
  Closed();
  face1 = selectDiceDialog_.diceButtons[0].faceValue;
  face2 = selectDiceDialog_.diceButtons[1].faceValue;
  return true;
}

int CScene_DiceTest::TradeStep(TradeOffer& offer, const std::array<bool, kSeatCount>& wishing) {
  if (Opening(kTrade)) {
    tradeDialog_.characters = session.game.characters;
    tradeDialog_.Init();
  }
  tradeDialog_.status = &session.game.players[session.game.currentSeat];
  tradeDialog_.offer = &offer;
  // Wishes are compared with the previous frame's flags before those are replaced, so the bell
  // rings when a wish turns on, not while it stays on.
  for (int s = 0; s < kSeatCount; ++s) {
    // A partner's button lighting up rings the bell.
    if (wishing[s] && !tradeDialog_.partnersWishing[s]) PlaySE(SoundAt(kSoundTurnBell));
  }
  tradeDialog_.partnersWishing = wishing;
  tradeDialog_.Update();
  // A finished dialog ends the trade with kTradeClose; otherwise the dialog's result id goes to
  // the session.
  if (tradeDialog_.finished) {
    Closed();
    return kTradeClose;
  }
  // The step phase between presses must not reopen the dialog.
  dialogPhase_ = kPhaseTrade;
  return tradeDialog_.resultId;
}

bool CScene_DiceTest::TradeWish(const TradeOffer& view, bool offered) {
  if (Opening(kTradeClient)) tradeClientDialog_.Init();
  // Held at kPhaseTrade as in TradeStep, so the later trade phases keep the same client dialog.
  dialogPhase_ = kPhaseTrade;
  tradeClientDialog_.status = &session.game.players[mySeat];
  tradeClientDialog_.view = view;
  tradeClientDialog_.offered = offered;
  tradeClientDialog_.Update();
  return tradeClientDialog_.state == 50;
}

// ---- Draw ----

void CScene_DiceTest::DrawBoard() {
  // The call order sets the layers: cells, their highlights, edges, corners, ports, then cell tops
  // over these; the corner and edge highlights come last and only on my turn.
  for (CLand& cell : cells_) cell.Draw();
  for (CLand& cell : cells_) cell.DrawHighlight();
  for (CRoad& edge : edges_) edge.Draw();
  for (CHouse& corner : corners_) corner.Draw();
  for (CPort& port : ports_) port.Draw();
  for (CLand& cell : cells_) cell.DrawTop();
  if (session.game.currentSeat == mySeat) {
    for (CHouse& corner : corners_) corner.DrawHighlight();
    for (CRoad& edge : edges_) edge.DrawHighlight();
  }
}

void CScene_DiceTest::DrawEffects() {
  magicCircle_.Draw();
  fortunePaper_.Draw();
  for (CEffect_Fortune* fortune : fortuneEffects_) fortune->Draw();
  for (CMissile& missile : session.game.missiles) missile.Draw();
  // spriteFrame_ counts drawn frames; past kBombFrameCount * spriteFrameTime_ it restarts at 0 and
  // the sprite moves to (1124, 700).
  if (++spriteFrame_ >= static_cast<int>(kBombFrameCount * spriteFrameTime_)) {
    spriteFrame_ = 0;
    spriteX_ = 1124;
    spriteY_ = 700;
  }
  BeginBlend(kBlendModeAdd, 255);
  // The picture index is the frame count divided by spriteFrameTime_; with a frame time of 2,
  // frame 5 shows picture 2.
  DrawImageEx(BombFrames[static_cast<int>(static_cast<float>(spriteFrame_) / spriteFrameTime_)], spriteX_, spriteY_,
              1.0f, 1.0, 0.0);
  EndBlend();
}

void CScene_DiceTest::DrawPhaseDialog() {
  const int phase = session.game.phase;
  const bool mine = session.game.currentSeat == mySeat;
  // In a discard, the discarder's seat.
  const bool targetHere = IsSeat(session.game.targetPlayer) && SeatState[session.game.targetPlayer] == kSeatLocalHuman;
  if (phase == kPhaseCardCutIn) session.spellCardEffect.Draw();
  if (phase == kPhaseSkillCutIn) session.skillEffect.Draw();
  // The discard dialogs are drawn for a local human target whichever seat is current.
  if ((phase == kPhaseDiscard || phase == kPhaseDiscardNext || phase == kPhaseSamuraiDiscard ||
       phase == kPhaseSamuraiNext) &&
      targetHere && discardDialog_.status != nullptr) {
    discardDialog_.Draw();
  }
  if (phase == kPhaseSamurai && targetHere) discardDialog_.DrawSheet();
  // While trading, the current seat sees the offer dialog and a local human elsewhere sees the
  // client dialog; no other dialog is drawn.
  if (phase >= kPhaseTrade && phase <= kPhaseTradeDone) {
    if (mine) {
      tradeDialog_.Draw();
    } else if (SeatState[mySeat] == kSeatLocalHuman) {
      tradeClientDialog_.Draw();
    }
    return;
  }
  // Every other dialog belongs to the current seat only.
  if (!mine) return;
  switch (phase) {
    case kPhaseAction:
      actionDialog_.Draw();
      break;
    case kPhaseCardChoice:
      closeButton_.Draw();
      break;
    case kPhaseBuy:
      buyDialog_.Draw();
      break;
    case kPhaseExchange:
      exchangeDialog_.Draw();
      break;
    case kPhaseChooseVictim:
      selectPlayerDialog_.Draw();
      break;
    case kPhaseChooseStolen:
    case kPhaseMonopoly:
    case kPhaseChangeElement:
      selectResourceDialog_.Draw();
      break;
    case kPhasePlenty:
    case kPhasePlentyStep:
    case kPhaseChangeEnergy:
    case kPhaseChangeEnergyStep:
      // A flag here: units of the card are left to take.
      if (session.game.targetPlayer > 0) selectResourceDialog_.Draw();
      break;
    case kPhaseCoverUp:
    case kPhaseCoverUpStep:
    case kPhaseCoverUpAgain:
      selectDiceDialog_.Draw();
      break;
    default:
      break;
  }
}

void CScene_DiceTest::DrawResult() {
  const int phase = session.game.phase;
  // A winner that is not a seat falls back to seat 0.
  const int winner = IsSeat(session.game.winner) ? session.game.winner : 0;
  const FontPair title = GameFontPair(kFontTitle);
  DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, ImageAt(kPictureResultFront), 1);
  if (phase == kPhaseResult || phase == kPhaseResultWinner) {
    // The winner's portrait and texts sit 1024 to 1524 pixels right of the session's banner
    // position; the victory background is drawn after them.
    const int bx = session.bannerX;
    const int by = session.bannerY;
    DrawImageEx(ImageAt(kPicturePortrait + session.game.Character(winner)), bx + 1024, by - 50, 1.0f, 1.0, 0.0);
    DrawTextBox(title.file, title.page, bx + 1324, by - 180, Message(kSlotWinner));
    DrawTextCentered(LabelFont, bx + 1524, by - 80, Message(kCharacterNameBase + session.game.Character(winner)));
    DrawNameOutlined(winner, bx + 1524, by - 40);
    DrawImage(ImageAt(kPictureVictoryBackground), 0, 0, 1.0f);
    return;
  }
  // The fade phase draws only the front picture.
  if (phase == kPhaseResultFade) return;
  const bool score = phase == kPhaseResultScore;
  DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, ImageAt(score ? kPictureScoreBackground : kPictureDiceRecordBackground), 1);
  DrawExtendGraph(0, 14, kScreenWidth, 37, ImageAt(kPictureMenuBand), 1);
  DrawTextCentered(title, 511, 25, Message(score ? kSlotScoreTitle : kSlotDiceTitle));
  // The blink under my own column pulses at half of PulseFast.
  DrawImageEx(ImageAt(score ? kPictureScoreBlink : kPictureDiceRecordBlink), 362 + kColumnStep * mySeat, 300,
              PulseFast * 0.5f, 1.0, 0.0);
  const int iconY = score ? 118 : 116;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    DrawImageEx(ImageAt(kPicturePowerSpot + session.game.Character(seat)), 362 + kColumnStep * seat, iconY, 1.0f,
                1.0, 0.0);
  }
  if (score) {
    // Seven rows, one per label slot from 97 to 103, each showing the four seats' values in the
    // same order as values.
    for (int row = 0; row < 7; ++row) {
      DrawTextCentered(LabelFont, kLabelX, kScoreRowY[row], Message(kSlotScoreRows + row));
      for (int seat = 0; seat < kSeatCount; ++seat) {
        const PlayerStatus& p = session.game.players[seat];
        const int values[] = {p.PointTotal(), p.powerSpots,   p.highPowerSpots, p.specialCount,
                              p.bypassLength, p.gainedTotal, p.lostTotal};
        DrawNumberAt(values[row], kColumnX + kColumnStep * seat, kScoreRowY[row]);
      }
    }
    return;
  }
  DrawTextCentered(LabelFont, kLabelX, 112, Message(kSlotDiceSum));
  DrawTextCentered(LabelFont, kTotalX, 112, Message(kSlotDiceTotal));
  for (int sum = 2; sum <= 12; ++sum) {
    // Rows step 35.5 pixels: sum 2 sits at 151 and sum 12 at 506 after truncation.
    const int y = static_cast<int>((sum - 1) * 35.5 + 116);
    DrawNumberAt(sum, kLabelX, y);
    int total = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
      // The total column adds the four seats' counts for that sum.
      const int n = session.game.diceRecord[seat][sum];
      total += n;
      DrawNumberAt(n, kColumnX + kColumnStep * seat, y);
    }
    DrawNumberAt(total, kTotalX, y);
  }
}

void CScene_DiceTest::Draw() {
  // The board and the status panels are one pass: their pictures go out
  // grouped by sheet and blend state wherever no two of them overlap.
  BeginDrawPass();
  // The background picture offset is 1 or 2, chosen at construction.
  DrawImage(ImageAt(kPictureGameBackground + backgroundChoice_), 0, 0, 1.0f);
  DrawImageEx(ImageAt(kPicturePortrait + session.game.Character(mySeat)), session.bannerX, session.bannerY, 1.0f, 1.0,
              0.0);
  DrawImage(ImageAt(kPictureGameFront), 0, 0, 1.0f);
  DrawBoard();
  if (session.game.actionMode == 2) session.diceManager.Draw();
  for (int seat = 0; seat < kSeatCount; ++seat) {
    StatusPanelView view;
    view.player = &session.game.players[seat];
    view.seat = seat;
    view.viewingSeat = mySeat;
    view.currentSeat = session.game.currentSeat;
    view.character = session.game.Character(seat);
    view.energyOpen = session.game.RuleOn(kRuleEnergyOpen);
    DrawStatusPanel(view);
  }
  if (session.game.RuleOn(kRuleUseSkills)) DrawSkillGauge(session.game.players[mySeat].shownGauge);
  // The pass ends before the card button, hand, effects and dialogs, which draw in call order.
  EndDrawPass();
  spellCardButton_.Draw();
  if (session.game.phase == kPhaseCardChoice) {
    DrawExtendGraph(0, 350, kScreenWidth, 700, ImageAt(kPictureWindowBand), 1);
    DrawHand(session.game.players[mySeat]);
  } else {
    // Outside the card choice the hand is hidden every frame.
    session.game.players[mySeat].HideHand();
  }
  DrawEffects();
  // While mouse button 1 is held, the phase dialogs are hidden.
  if (InputSnapshot.MouseNow[1] == 0) DrawPhaseDialog();
  messageWindow_.Draw();
  // The band shows only while a local human seat is current.
  if (SeatState[session.game.currentSeat] == kSeatLocalHuman) band_.Draw();
  if (session.game.phase >= kPhaseResult) DrawResult();
  // The back button appears only in the error state, where LeaveAfterError updates it.
  if (state == 0) backButton.Draw();
  NetDrawCursors(this);
  // The developer's line: the phase, the current seat and the target, in
  // the colour of the current seat's state.
  if (InputSnapshot.MouseNow[1] && InputSnapshot.KeysNow[kKeyPageUp] && InputSnapshot.KeysNow[kKeyPageDown]) {
    static const int kColours[5][3] = {{255, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}, {0, 255, 255}};
    const int seatState = SeatState[session.game.currentSeat];
    // Seat states outside 1..4 use the first colour.
    const int* c = kColours[seatState >= 1 && seatState <= 4 ? seatState : 0];
    DrawFormatString(432, 20, GetColor(c[0], c[1], c[2]), "S[%d]M[%d]C[%d]", session.game.phase,
                     session.game.currentSeat, session.game.targetPlayer);
  }
}
