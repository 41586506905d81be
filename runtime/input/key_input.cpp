// Key-input strings: a fixed table of 256 lines of text, named by handles of
// the key-input kind, and the editing step that types the characters of the
// ring into the active one. Positions are byte offsets that always fall on
// the start of a character.
#include <climits>
#include <cstring>

#include "runtime/core/char_set.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/handle_manager.h"
#include "runtime/core/string_functions.h"
#include "runtime/input/char_input.h"
#include "runtime/input/input_system.h"

namespace {

int gNextCheck = 1;

int MakeHandle(int slot, int check) { return kHandleKindKeyInput | (check << kHandleCheckShift) | slot; }

// Returns null for a negative handle, one of another kind, a slot past the table, an unused slot
// or a stale check. For example, a handle made for slot 3 with check 5 stops matching once slot 3
// is deleted and created again with check 6.
KEYINPUTDATA* FindKeyInput(int handle) {
  if (handle < 0 || (handle & kHandleKindBits) != kHandleKindKeyInput) return nullptr;
  int slot = handle & kHandleSlotBits;
  if (slot >= kMaxKeyInputStrings) return nullptr;
  KEYINPUTDATA& input = CharInput.keyInputs[slot];
  if (!input.used || input.check != (handle & kHandleCheckBits) >> kHandleCheckShift) return nullptr;
  return &input;
}

bool IsTrailAt(const char* text, int position) {
  return position >= 0 && GetCharKindAt(text, position, GetCharSet()) == kCharKindTrail;
}

// A position moved back onto the start of its character, inside the text.
int CharStartAtOrBefore(const KEYINPUTDATA& input, int position) {
  if (position < 0) return 0;
  if (position > input.length) return input.length;
  return IsTrailAt(input.text, position) ? position - 1 : position;
}

// The byte count of the character that ends at the position.
int CharBytesBefore(const KEYINPUTDATA& input, int position) { return IsTrailAt(input.text, position - 1) ? 2 : 1; }

// A selection that has shrunk to nothing acts as none.
bool HasSelection(const KEYINPUTDATA& input) {
  // A selectStart of -1 marks no selection.
  return input.selectStart != -1 && input.selectStart != input.selectEnd;
}

void ClearSelection(KEYINPUTDATA& input) { input.selectStart = input.selectEnd = -1; }

// Shifts the tail left over the removed bytes and writes the terminator again; the caller keeps at
// + count within length.
void RemoveBytes(KEYINPUTDATA& input, int at, int count) {
  std::memmove(input.text + at, input.text + at + count, static_cast<size_t>(input.length - at - count));
  input.length -= count;
  input.text[input.length] = '\0';
}

// Orders the two ends and snaps both onto character starts before removing. The cursor goes to the
// lower end, and displayStart is pulled back so drawing never starts past the shortened text. For
// example, a selection of 5..2 removes bytes 2..4 and leaves the cursor at 2.
void DeleteSelection(KEYINPUTDATA& input) {
  if (!HasSelection(input)) {
    ClearSelection(input);
    return;
  }
  int from = input.selectStart < input.selectEnd ? input.selectStart : input.selectEnd;
  int to = input.selectStart < input.selectEnd ? input.selectEnd : input.selectStart;
  from = CharStartAtOrBefore(input, from);
  to = CharStartAtOrBefore(input, to);
  RemoveBytes(input, from, to - from);
  input.cursor = from;
  ClearSelection(input);
  if (input.displayStart > input.length) input.displayStart = input.length;
}

// Copies the raw byte range without snapping it to character starts; when the allocation fails,
// nothing reaches the clipboard.
void CopySelection(const KEYINPUTDATA& input) {
  if (!HasSelection(input)) return;
  int from = input.selectStart < input.selectEnd ? input.selectStart : input.selectEnd;
  int to = input.selectStart < input.selectEnd ? input.selectEnd : input.selectStart;
  auto* copy = static_cast<char*>(MemAlloc(static_cast<size_t>(to - from) + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, input.text + from, static_cast<size_t>(to - from));
  copy[to - from] = '\0';
  SetClipboardText(copy);
  MemFree(copy);
}

// Queues the clipboard's text as typed characters, which the editing loop
// then takes like any others.
void PasteClipboard() {
  // A null buffer asks only for the size; a second call with a buffer returns 0 when the text was
  // written.
  int size = GetClipboardText(nullptr);
  if (size <= 0) return;
  auto* text = static_cast<char*>(MemAlloc(static_cast<size_t>(size)));
  if (text == nullptr) return;
  if (GetClipboardText(text) == 0) {
    // Bytes go into the ring one at a time, so the editing loop sees a two-byte character as it
    // would a typed one. Pushing stops at the terminator or at the reported size, whichever comes
    // first.
    for (int i = 0; i < size && text[i] != '\0'; ++i) PushInputChar(static_cast<unsigned char>(text[i]));
  }
  MemFree(text);
}

bool ShiftHeld() {
  // Read without the inactive wait of the public key calls: the editing
  // step runs inside the pump, which cannot wait for itself.
  UpdateKeyboardInputState(1);
  return ((InputSystem.keyState[DIK_LSHIFT] | InputSystem.keyState[DIK_RSHIFT]) & kKeyDownBit) != 0;
}

// When extending with no selection yet, the old cursor becomes the anchor; later moves change only
// selectEnd. For example, with the cursor at 4, Shift+Left over a one-byte character gives
// selectStart 4, selectEnd 3 and cursor 3.
void MoveCursor(KEYINPUTDATA& input, int to, bool extend) {
  if (extend) {
    if (!HasSelection(input)) input.selectStart = input.cursor;
    input.selectEnd = to;
  } else {
    ClearSelection(input);
  }
  input.cursor = to;
}

// Numeric strings take digits, a '-' only while the cursor is at 0, and one '.' in the whole text.
// The other two flags reject one width of character each.
bool Accepts(const KEYINPUTDATA& input, const unsigned char* character, int bytes) {
  if (input.numericOnly) {
    if (bytes != 1) return false;
    unsigned char c = character[0];
    if (c >= '0' && c <= '9') return true;
    if (c == '-') return input.cursor == 0;
    if (c == '.') return std::memchr(input.text, '.', static_cast<size_t>(input.length)) == nullptr;
    return false;
  }
  if (bytes == 1 && input.doubleByteOnly) return false;
  if (bytes == 2 && input.singleByteOnly) return false;
  return true;
}

// Drops whole characters from the end until `bytes` more fit.
void MakeRoom(KEYINPUTDATA& input, int bytes) {
  // Each pass drops the last character and keeps the cursor inside the text. For example, with
  // maxLength 5 and five one-byte characters, typing a two-byte character drops two of them,
  // leaving length 3.
  while (input.length > 0 && input.length + bytes > input.maxLength) {
    bool cursorAtEnd = input.cursor == input.length;
    RemoveBytes(input, input.length - CharBytesBefore(input, input.length), CharBytesBefore(input, input.length));
    if (cursorAtEnd || input.cursor > input.length) input.cursor = input.length;
  }
}

void TypeCharacter(KEYINPUTDATA& input, const unsigned char* character, int bytes) {
  // The selection is removed before the character is checked, so a rejected character still
  // deletes it.
  DeleteSelection(input);
  if (!Accepts(input, character, bytes)) return;
  // One that cannot fit even an empty text leaves the text alone.
  if (bytes > input.maxLength) return;
  MakeRoom(input, bytes);
  // The move count includes the terminator, so the text stays terminated after the insert.
  std::memmove(input.text + input.cursor + bytes, input.text + input.cursor,
               static_cast<size_t>(input.length - input.cursor) + 1);
  std::memcpy(input.text + input.cursor, character, static_cast<size_t>(bytes));
  input.cursor += bytes;
  input.length += bytes;
}

// Clearing the active handle stops ProcessKeyInputStrings from editing this string on later
// passes.
void EndInput(KEYINPUTDATA& input, bool cancelled) {
  input.ended = 1;
  if (cancelled) input.cancelled = 1;
  CharInput.activeKeyInput = -1;
}

// Edit codes arrive through the same character ring as typed text and are told apart by their
// first byte.
void EditWith(KEYINPUTDATA& input, const unsigned char* character, int bytes) {
  switch (character[0]) {
    case kCharCopy:
      CopySelection(input);
      break;
    case kCharCut:
      if (HasSelection(input)) {
        CopySelection(input);
        DeleteSelection(input);
      }
      break;
    case kCharPaste:
      PasteClipboard();
      break;
    case kCharBackspace:
      if (HasSelection(input)) {
        DeleteSelection(input);
      } else if (input.cursor > 0) {
        ClearSelection(input);
        int n = CharBytesBefore(input, input.cursor);
        // CharBytesBefore tells a one-byte character from the two-byte one ending at the cursor,
        // so Backspace removes the whole character.
        RemoveBytes(input, input.cursor - n, n);
        input.cursor -= n;
      }
      break;
    case kEditDelete:
      if (HasSelection(input)) {
        // Shift+Delete with a selection cuts it to the clipboard; plain Delete only removes it.
        if (ShiftHeld()) CopySelection(input);
        DeleteSelection(input);
      } else if (input.cursor < input.length) {
        ClearSelection(input);
        RemoveBytes(input, input.cursor, CharBytesAt(input.text + input.cursor));
      }
      break;
    case kEditLeft:
      if (input.cursor > 0) MoveCursor(input, input.cursor - CharBytesBefore(input, input.cursor), ShiftHeld());
      break;
    case kEditRight:
      if (input.cursor < input.length) {
        MoveCursor(input, input.cursor + CharBytesAt(input.text + input.cursor), ShiftHeld());
      }
      break;
    case kEditHome:
      MoveCursor(input, 0, ShiftHeld());
      break;
    case kEditEnd:
      MoveCursor(input, input.length, ShiftHeld());
      break;
    case kCharReturn:
      EndInput(input, false);
      break;
    case kCharEscape:
      if (input.escapeAllowed) EndInput(input, true);
      break;
    // The text is a single line, so Tab and vertical moves are swallowed.
    case kCharTab:
    case kEditUp:
    case kEditDown:
    case kEditPageUp:
    case kEditPageDown:
      break;
    default:
      // Other control characters (Ctrl+A and the like) are not text.
      if (bytes == 1 && character[0] < 0x20) break;
      TypeCharacter(input, character, bytes);
      break;
  }
}

}  // namespace

KEYINPUTDATA* FindKeyInputString(int handle) { return FindKeyInput(handle); }

// The input method reset runs on every call, even with no active string. A stale active handle
// returns -1.
int ProcessKeyInputStrings() {
  RunIMEStateReset();
  if (CharInput.activeKeyInput == -1) return 0;
  KEYINPUTDATA* input = FindKeyInput(CharInput.activeKeyInput);
  if (input == nullptr) return -1;
  // Characters left in the ring after Return or Escape stay there for the next string that is
  // activated.
  while (!input->ended) {
    unsigned char character[2];
    int bytes = PopInputChar(character, 1);
    if (bytes == 0) return 0;
    EditWith(*input, character, bytes);
  }
  return 0;
}

int CreateKeyInputString(int maxLength, int escapeAllowed, int singleByteOnly, int numericOnly, int doubleByteOnly) {
  // INT_MAX is refused because the buffer takes maxLength + 1 bytes.
  if (maxLength <= 0 || maxLength == INT_MAX) return -1;
  int slot = 0;
  while (slot < kMaxKeyInputStrings && CharInput.keyInputs[slot].used) ++slot;
  if (slot == kMaxKeyInputStrings) return -1;
  // The buffer is zeroed, so the new text starts empty and terminated; the memset below also
  // starts length, cursor and displayStart at 0.
  auto* text = static_cast<char*>(MemCalloc(static_cast<size_t>(maxLength) + 1));
  if (text == nullptr) return -1;
  KEYINPUTDATA& input = CharInput.keyInputs[slot];
  std::memset(&input, 0, sizeof(input));
  input.used = 1;
  input.check = gNextCheck;
  // The check wraps to 0 at kHandleCheckLimit so it always fits the handle's check bits.
  gNextCheck = gNextCheck + 1 >= kHandleCheckLimit ? 0 : gNextCheck + 1;
  input.maxLength = maxLength;
  input.text = text;
  ClearSelection(input);
  input.escapeAllowed = escapeAllowed ? 1 : 0;
  input.singleByteOnly = singleByteOnly ? 1 : 0;
  input.numericOnly = numericOnly ? 1 : 0;
  input.doubleByteOnly = doubleByteOnly ? 1 : 0;
  return MakeHandle(slot, input.check);
}

int ActivateKeyInputString(int handle) {
  // Passing -1 only deactivates; the input method setting is left as it is.
  if (handle == -1) {
    CharInput.activeKeyInput = -1;
    return 0;
  }
  KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr) return -1;
  // Activating again clears the ended and cancelled marks but keeps the text and the cursor.
  input->ended = 0;
  input->cancelled = 0;
  CharInput.activeKeyInput = handle;
  // Composed text is of no use where only single-byte characters go.
  SetIMEEnable(input->singleByteOnly || input->numericOnly ? 0 : 1);
  return 0;
}

int GetActiveKeyInputString() { return CharInput.activeKeyInput; }

int GetKeyInputStringStatus(int handle) {
  const KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr) return -1;
  if (!input->ended) return kKeyInputTyping;
  return input->cancelled ? kKeyInputCancelled : kKeyInputEnded;
}

int GetKeyInputStringText(int handle, char* buffer) {
  const KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr || buffer == nullptr) return -1;
  // The buffer must hold length + 1 bytes, at most maxLength + 1.
  std::memcpy(buffer, input->text, static_cast<size_t>(input->length) + 1);
  return 0;
}

int SetKeyInputStringText(int handle, const char* text) {
  KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr || text == nullptr) return -1;
  // The copy is bounded by the buffer size, maxLength + 1. The length is then measured from what
  // was stored, and the cursor goes to its end.
  StrCopyS(input->text, static_cast<size_t>(input->maxLength) + 1, text);
  input->length = StrLen(input->text);
  input->cursor = input->length;
  input->displayStart = 0;
  ClearSelection(*input);
  return 0;
}

int GetKeyInputStringCursor(int handle) {
  const KEYINPUTDATA* input = FindKeyInput(handle);
  return input != nullptr ? input->cursor : -1;
}

int SetKeyInputStringCursor(int handle, int position) {
  KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr) return -1;
  // The position is clamped to the text and snapped back onto a character start.
  input->cursor = CharStartAtOrBefore(*input, position);
  return 0;
}

int GetKeyInputStringSelection(int handle, int* start, int* end) {
  const KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr) return -1;
  if (start != nullptr) *start = input->selectStart;
  if (end != nullptr) *end = input->selectEnd;
  return 0;
}

int SetKeyInputStringSelection(int handle, int start, int end) {
  KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr) return -1;
  // A -1 at either end clears the whole selection.
  if (start == -1 || end == -1) {
    ClearSelection(*input);
    return 0;
  }
  input->selectStart = CharStartAtOrBefore(*input, start);
  input->selectEnd = CharStartAtOrBefore(*input, end);
  return 0;
}

int DeleteKeyInputString(int handle) {
  KEYINPUTDATA* input = FindKeyInput(handle);
  if (input == nullptr) return -1;
  MemFree(input->text);
  // Zeroing the record frees the slot for CreateKeyInputString.
  std::memset(input, 0, sizeof(*input));
  if (CharInput.activeKeyInput == handle) CharInput.activeKeyInput = -1;
  // The input method is turned off only once no string is left in use.
  for (const KEYINPUTDATA& other : CharInput.keyInputs) {
    if (other.used) return 0;
  }
  SetIMEEnable(0);
  return 0;
}

int DeleteAllKeyInputStrings() {
  for (int slot = 0; slot < kMaxKeyInputStrings; ++slot) {
    const KEYINPUTDATA& input = CharInput.keyInputs[slot];
    // Each handle is rebuilt from the slot and its check, so every string goes through the same
    // freeing path as a single delete.
    if (input.used) DeleteKeyInputString(MakeHandle(slot, input.check));
  }
  CharInput.activeKeyInput = -1;
  // The runtime ends here: a candidate list still kept goes too.
  if (CharInput.candidateList != nullptr) {
    MemFree(CharInput.candidateList);
    CharInput.candidateList = nullptr;
    CharInput.candidateListSize = 0;
  }
  return 0;
}
