/*
 * Runs the character choice for the four seats. Each frame Update first reconciles choices through
 * the player records (ExchangeChoices) and recomputes which character buttons are free. It then
 * steps the state machine, and on the owner's machine works out which seat chooses next
 * (FollowOwnerMachine). A click writes the choice into the chooser's seat record, but only the
 * owner writes GameSetup.seatCharacters directly; the other machines adopt the list the owner
 * publishes. The release, back and next buttons act after the state step, and Draw shows scrolling
 * seat columns, the chosen portraits and the buttons that fit this machine's role.
 */
#include "application/scenes/scene_character_select.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/netplay/player_record.h"
#include "application/rules/game_setup.h"
#include "runtime/runtime.h"

namespace {

// The character buttons run left to right, alternating between two heights.
struct ButtonPlace {
  int x;
  int y;
};
// Index c holds the button of character c + 1; x steps by 78 from left to right while y alternates
// between 410 and 458.
constexpr ButtonPlace kCharacterPlaces[kCharacterCount] = {{317, 410}, {395, 458}, {473, 410},
                                                           {551, 458}, {629, 410}, {707, 458}};
constexpr int kCharacterRadius = 40;

constexpr int kBackX = 60;
constexpr int kBackY = 573;
constexpr int kNextX = 964;
constexpr int kNextY = 573;
constexpr int kWideHalfWidth = 60;
constexpr int kWideHalfHeight = 20;
constexpr int kReleaseX = 774;
constexpr int kReleaseY = 525;

constexpr int kSlotNext = 38;
constexpr int kSlotBack = 39;
constexpr int kSlotRelease = 40;
constexpr int kSlotPrompt = 19;
constexpr int kSlotAllChosen = 26;
constexpr int kSlotTitle = 91;

constexpr int kWindowX = 512;
constexpr int kWindowY = 550;

// Four columns, one per seat, whose strips scroll in turn up and down.
constexpr int kColumnWidth = 256;
constexpr float kScrollSpan = 1024.0f;
constexpr int kPortraitSourceX = 128;
constexpr int kPortraitWidth = 256;
constexpr int kPortraitHeight = 600;
constexpr float kCursorAlpha = 0.5f;
constexpr int kNameX = 10;
constexpr int kNameY = 584;
constexpr int kTitleBandTop = 14;
constexpr int kTitleBandBottom = 37;
constexpr int kTitleX = 511;
constexpr int kTitleY = 25;

constexpr const char* kMenuMusic = "bgm\\bgm_menu.mp3";

// Resets the button, then gives it a hit box reaching 60 to each side and 20 above and below its
// centre, so 120 by 40 in all.
void PlaceWideButton(CButton& button, int x, int y, int image, int imageOver, int labelSlot) {
  button.Reset();
  button.x = x;
  button.y = y;
  button.hitLeft = button.hitRight = kWideHalfWidth;
  button.hitTop = button.hitBottom = kWideHalfHeight;
  button.imageNormal = image;
  button.imageOver = imageOver;
  button.SetLabel(Message(labelSlot));
}

// Every other seat state, the CPU ones and kSeatNotSet included, counts as not human.
bool IsHumanSeat(int state) { return state == kSeatLocalHuman || state == kSeatRemoteHuman; }

// Some seat is played on another machine: a room, running or broken.
bool InRoom() {
  // True as soon as IsRemoteSeat accepts one seat's state; false when every seat is local.
  for (int state : SeatState) {
    if (IsRemoteSeat(state)) return true;
  }
  return false;
}

// Returns a reference, so callers write the shared set-up directly; the seat is not range-checked
// here.
int& CharacterOf(int seat) { return GameSetup.seatCharacters[seat]; }

}  // namespace

CScene_CharacterSelect::CScene_CharacterSelect() {
  messageWindow.Place(kWindowX, 300, 100, 100);
  nextScene = kSceneSetting;
  sceneId = kSceneCharacterSelect;
  nextParam = 0;
  state = kStart;
  mySeat = MySeat;
  subState = RoomOwner;
  currentSeat = mySeat;
  // Clears every seat's pending command, so nothing left in the records is read by ExchangeChoices
  // as a choice made here.
  for (PlayerRecord& record : SeatRecords) record.command = 0;
  lastLocalChoice = currentSeat;
  playerCount = kSeatCount;
  // Seats nobody took in the room are played by the owner's CPU.
  const int cpuState = mySeat == subState ? kSeatLocalCpu : kSeatRemoteCpu;
  // Only kSeatNotSet seats change: the owner's machine marks them local CPU and every other
  // machine marks them remote CPU.
  for (int& seat : SeatState) {
    if (seat == kSeatNotSet) seat = cpuState;
  }

  for (int c = 0; c < kCharacterCount; ++c) {
    CButton& button = characterButtons[c];
    button.Reset();
    button.x = kCharacterPlaces[c].x;
    button.y = kCharacterPlaces[c].y;
    button.circleHit = 1;
    button.radius = kCharacterRadius;
    // Icon pictures are consecutive from kPictureCharacterIcon, one per character, and no hover
    // picture is set.
    button.imageNormal = kPictureCharacterIcon + c;
    button.imageOver = 0;
  }
  PlaceWideButton(backButton, kBackX, kBackY, kPictureBackButton, kPictureBackButtonOver, kSlotBack);
  PlaceWideButton(nextButton, kNextX, kNextY, kPictureNextButton, kPictureNextButtonOver, kSlotNext);
  // Next stays off until Update finds every seat holding a character.
  nextButton.enabled = 0;
  releaseButton.Reset();
  releaseButton.x = kReleaseX;
  releaseButton.y = kReleaseY;
  releaseButton.imageNormal = kPictureReleaseButton;
  releaseButton.imageOver = kPictureReleaseButtonOver;
  releaseButton.SetLabel(Message(kSlotRelease));
  // Reset comes after the earlier Place, so this second Place, at the size Reset leaves, is the
  // one that holds.
  messageWindow.Reset();
  messageWindow.Place(kWindowX, kWindowY, messageWindow.width, messageWindow.height);
  scrollDown = scrollUp = 0.0f;

  // Music is started only when none is playing, so a tune already running when this scene opens
  // carries on without a restart.
  if (CheckMusic() == 0) {
    PlayMusic(kMenuMusic, kPlayTypeLoop);
    SetVolumeMusic(BgmVolumeMirror);
  }
  fadeStep = kFadeStepIn;
}

// Falls back to seat 0 when subState is out of range; a subState of -1, for example, reads seat
// 0's record.
int CScene_CharacterSelect::OwnerSeat() const { return subState >= 0 && subState < kSeatCount ? subState : 0; }

bool CScene_CharacterSelect::IsOwner() const { return mySeat == subState; }

// Before the first game of a room there is no way back; once one has been
// played to its end, each machine may leave the room here.
bool CScene_CharacterSelect::BackOffered() const { return !NetworkActive || RoomGamesPlayed > 0; }

// Leaving alone in a room uses kLeavingRoom, which never waits for the others; otherwise kLeaving,
// whose fade-out and finish rules are in StepState.
void CScene_CharacterSelect::GoBack() {
  const bool room = InRoom();
  // Once the room is on its way to the setting together, this machine
  // goes with it: the others would wait for it there.
  if (NetworkActive && room && (state == kLeaving || state == kLeavingRoom)) return;
  nextScene = kSceneModeSelect;
  nextParam = 0;
  state = room ? kLeavingRoom : kLeaving;
}

bool CScene_CharacterSelect::SeatHoldsCharacter(int seat) const { return CharacterOf(seat) != 0; }

void CScene_CharacterSelect::ShowText(const char16_t* heading, const char16_t* body) {
  CopyText(messageWindow.heading, kMessageUnits, heading);
  messageWindow.SetMessage(body);
}

void CScene_CharacterSelect::ShowCharacterText(int character) {
  ShowText(Message(kCharacterNameBase + character), Message(kCharacterEpithetBase + character));
}

// The owner takes each remote player's choice and publishes every seat's
// character; the other machines copy the owner's list. A character outside
// 0..6 is refused and the seat keeps what it had.
void CScene_CharacterSelect::ExchangeChoices() {
  // The owner's record is where the owner publishes the list and where every other machine reads
  // it.
  const int owner = OwnerSeat();
  PlayerRecord& ownerRecord = SeatRecords[owner];
  if (IsOwner()) {
    for (int s = 0; s < playerCount; ++s) {
      const PlayerRecord& record = SeatRecords[s];
      // Only remote human seats are read from their records, each from its own byte args[s]; the
      // owner's own seat and the CPU seats are set directly in UpdateChoosing.
      if (SeatState[s] == kSeatRemoteHuman && record.command == kCommandChoice && IsCharacterOrNone(record.args[s])) {
        CharacterOf(s) = record.args[s];
      }
      // Written every frame, so the published list follows GameSetup at once, releases included.
      ownerRecord.command = kCommandChoice;
      ownerRecord.args[s] = static_cast<uint8_t>(CharacterOf(s));
    }
    return;
  }
  // A record left over from the owner's previous scene is not a choice.
  if (ownerRecord.sceneId != kSceneCharacterSelect || ownerRecord.command != kCommandChoice) return;
  for (int s = 0; s < playerCount; ++s) {
    if (IsCharacterOrNone(ownerRecord.args[s])) CharacterOf(s) = ownerRecord.args[s];
  }
}

void CScene_CharacterSelect::DisableHeldCharacters() {
  for (int s = 0; s < playerCount; ++s) {
    const int character = CharacterOf(s);
    // Character n disables button n - 1; a seat holding 0 disables nothing.
    if (character >= 1 && character <= kCharacterCount) characterButtons[character - 1].enabled = 0;
  }
}

void CScene_CharacterSelect::UpdateChoosing() {
  // Clicks count only once the fade-in has reached full brightness.
  if (fadeLevel != kFadeLevelFull) return;
  // Hover text is shown only when this machine's seat is human.
  const bool showsHover = IsHumanSeat(SeatState[mySeat]);
  bool hoverSeen = false;
  bool chosen = false;
  for (int c = 0; c < kCharacterCount; ++c) {
    CButton& button = characterButtons[c];
    button.Update();
    if (showsHover) {
      // Buttons before the hovered one write the prompt, the hovered one overwrites it, and
      // hoverSeen stops later buttons from putting the prompt back; with no hover the prompt
      // stays.
      if (button.enabled && button.hovering) {
        ShowCharacterText(c + 1);
        hoverSeen = true;
      } else if (!hoverSeen) {
        ShowText(u"", Message(kSlotPrompt));
      }
    }
    // Every button is still updated after a choice; chosen only keeps a second click in the same
    // frame from counting.
    if (chosen || !button.clicked || !button.enabled) continue;
    if (currentSeat < 0 || currentSeat >= kSeatCount) continue;
    const int character = c + 1;
    // Only the owner writes the shared set-up; elsewhere the record carries the choice to the
    // owner, and the seat's character appears once the owner's list comes back through
    // ExchangeChoices.
    if (IsOwner()) CharacterOf(currentSeat) = character;
    PlayerRecord& record = SeatRecords[currentSeat];
    record.command = kCommandChoice;
    record.args[currentSeat] = static_cast<uint8_t>(character);
    state = kChosen;
    chosen = true;
  }
}

void CScene_CharacterSelect::StepState() {
  switch (state) {
    case kStart: {
      const int mine = CharacterOf(mySeat);
      if (mine >= 1 && mine <= kCharacterCount) {
        // Back from the setting scene with the characters still set.
        state = kChosen;
        ShowCharacterText(mine);
      } else {
        state = kChoosing;
      }
      break;
    }
    case kChoosing:
      UpdateChoosing();
      break;
    case kChosen:
      // Only the owner moves on from kChosen, and not before every human seat holds a character,
      // so CPU seats are chosen for after all remote players have chosen.
      if (!IsOwner() || !allHumansChosen) break;
      // currentSeat equals playerCount once FollowOwnerMachine finds no seat of this machine left
      // without a character; then only Next is live, otherwise choosing resumes for that seat.
      if (currentSeat == playerCount) {
        nextButton.Update();
        if (nextButton.clicked && nextButton.enabled) state = kLeaving;
      } else {
        state = kChoosing;
      }
      break;
    case kLeavingRoom:
      // Finishes on its own fade-out, waiting for no other machine.
      FadeOutAndFinish();
      break;
    case kLeaving:
      fadeStep = kFadeStepOut;
      // Nothing is checked until the fade-out has reached 0.
      if (fadeLevel > 0) break;
      if (IsOwner()) {
        // The owner goes on only when NetAllAtStep reports that every machine has reached this
        // step.
        if (NetAllAtStep(this)) finished = 1;
      } else if (SeatRecords[OwnerSeat()].sceneId != kSceneCharacterSelect) {
        // The owner has gone on to the next scene.
        finished = 1;
      }
      break;
    default:
      break;
  }
}

// Seats the owner's machine chooses for, and whether every human holds a
// character; the other machines follow the owner's step into leaving.
void CScene_CharacterSelect::FollowOwnerMachine() {
  if (!IsOwner()) {
    // A non-owner joins the leaving step from the owner's syncStep, but not while it is leaving
    // the room alone.
    const PlayerRecord& owner = SeatRecords[OwnerSeat()];
    // After the communication error the owner's last record is no news.
    if (NetworkActive && owner.sceneId == kSceneCharacterSelect && owner.syncStep == kLeaving &&
        state != kLeavingRoom) {
      state = kLeaving;
    }
    return;
  }
  // The first seat, other than remote human ones, with no character yet, or playerCount when there
  // is none; for example, seats 0 and 1 held and seat 2 a CPU seat without one gives 2.
  currentSeat = playerCount;
  for (int s = 0; s < playerCount; ++s) {
    if (SeatState[s] != kSeatRemoteHuman && !SeatHoldsCharacter(s)) {
      currentSeat = s;
      break;
    }
  }
  // The highest such seat holding a character, or 0 if none, so repeated releases undo choices in
  // reverse seat order.
  lastLocalChoice = 0;
  for (int s = playerCount - 1; s >= 0; --s) {
    if (SeatState[s] != kSeatRemoteHuman && SeatHoldsCharacter(s)) {
      lastLocalChoice = s;
      break;
    }
  }
  // CPU seats are left out of this test.
  allHumansChosen = 1;
  for (int s = 0; s < playerCount; ++s) {
    if (!SeatHoldsCharacter(s) && IsHumanSeat(SeatState[s])) allHumansChosen = 0;
  }
}

void CScene_CharacterSelect::ReleaseLastChoice() {
  const int seat = lastLocalChoice;
  // A seat outside 0..kSeatCount-1 is ignored.
  if (seat < 0 || seat >= kSeatCount) return;
  // Off the owner's machine only the records change: the seat's record tells the owner, and the
  // local copy of the owner's list is zeroed too, so the next ExchangeChoices copies 0 rather than
  // the old character.
  if (IsOwner()) CharacterOf(seat) = 0;
  SeatRecords[seat].command = kCommandChoice;
  SeatRecords[seat].args[seat] = 0;
  SeatRecords[OwnerSeat()].args[seat] = 0;
  state = kChoosing;
}

void CScene_CharacterSelect::Update() {
  NetPutMouse(this);
  ExchangeChoices();

  // All buttons are re-enabled each frame before the held ones are turned off, so a released
  // character frees its button at once.
  for (CButton& button : characterButtons) button.enabled = 1;
  DisableHeldCharacters();
  bool everySeatChosen = true;
  // Next needs every seat, the CPU ones included, to hold a character.
  for (int s = 0; s < playerCount; ++s) everySeatChosen = everySeatChosen && SeatHoldsCharacter(s);
  nextButton.enabled = everySeatChosen ? 1 : 0;
  releaseButton.enabled = SeatHoldsCharacter(mySeat) ? 1 : 0;

  StepState();
  // Run again because StepState may have just taken a character, so its button is off in this
  // frame's Draw.
  DisableHeldCharacters();
  FollowOwnerMachine();
  messageWindow.Update();

  // Once leaving, a release would stop the fade-out halfway with nothing
  // left to choose from, so it is taken only before.
  releaseButton.Update();
  if (releaseButton.clicked && releaseButton.enabled && state != kLeaving && state != kLeavingRoom) {
    ReleaseLastChoice();
  }

  if (BackOffered()) {
    backButton.Update();
    if (backButton.clicked && backButton.enabled) GoBack();
  }

  // Reached on the owner's machine once FollowOwnerMachine sets currentSeat to playerCount, which
  // is kSeatCount.
  if (currentSeat == kSeatCount) ShowText(u"", Message(kSlotAllChosen));
}

void CScene_CharacterSelect::Draw() {
  // Both offsets move one pixel a frame and wrap back to 0 past 1024 either way.
  scrollDown += 1.0f;
  if (scrollDown > kScrollSpan) scrollDown = 0.0f;
  scrollUp -= 1.0f;
  if (scrollUp < -kScrollSpan) scrollUp = 0.0f;

  for (int s = 0; s < kSeatCount; ++s) {
    const int graph = ImageAt(kPictureCharacterColumn + s);
    const int x = kColumnWidth * s;
    // Seats 0 and 2 scroll down, 1 and 3 up; each strip tiles with itself.
    const int y = static_cast<int>(s % 2 == 0 ? scrollDown : scrollUp);
    const int tile = static_cast<int>(s % 2 == 0 ? -kScrollSpan : kScrollSpan);
    // The second copy, one span above or below, fills the gap; for example, scrollDown 300 draws
    // at 300 and at -724.
    DrawImage(graph, x, y, 1.0f);
    DrawImage(graph, x, y + tile, 1.0f);
  }

  // The column cursor shows only while choosing and only to a human seat's machine.
  if (state == kChoosing && currentSeat >= 0 && currentSeat < kSeatCount && IsHumanSeat(SeatState[mySeat])) {
    const int cursor = ImageAt(kPictureCharacterCursor);
    DrawImage(cursor, kColumnWidth * currentSeat, 0, kCursorAlpha);
    // An additive copy whose strength follows PulseFast lies over the half-alpha cursor, so the
    // cursor pulses.
    SetDrawBlendMode(kBlendModeAdd, static_cast<int>(PulseFast * 255));
    DrawImage(cursor, kColumnWidth * currentSeat, 0, 1.0f);
    SetDrawBlendMode(kBlendModeNone, 255);
  }

  for (int s = 0; s < kSeatCount; ++s) {
    const int character = CharacterOf(s);
    if (character < 1 || character > kCharacterCount) continue;
    // Each portrait is cut 256 by 600 from x 128 of its picture and fills its seat's column.
    DrawImageRect(ImageAt(kPicturePortrait + character), kColumnWidth * s, 0, kPortraitSourceX, 0,
                  kPortraitWidth, kPortraitHeight, 1.0f);
  }
  for (CButton& button : characterButtons) button.Draw();
  for (int s = 0; s < kSeatCount; ++s) DrawNameOutlined(s, kNameX + kColumnWidth * s, kNameY);

  // Release only for a human seat, Next only for the owner, and Back only when BackOffered allows
  // it.
  if (IsHumanSeat(SeatState[mySeat])) releaseButton.Draw();
  if (IsOwner()) nextButton.Draw();
  if (BackOffered()) backButton.Draw();

  DrawExtendGraph(0, kTitleBandTop, kScreenWidth, kTitleBandBottom, ImageAt(kPictureMenuBand), 1);
  DrawTextCentered(GameFontPair(kFontTitleEdged), kTitleX, kTitleY, Message(kSlotTitle));

  NetDrawCursors(this);
  messageWindow.Draw();
}
