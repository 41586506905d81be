// Character input: the ring of typed bytes that the window procedure fills,
// the input method's state (composition, cursor, clauses, attributes,
// candidate list, open status) and the key-input strings that the pump's
// editing step changes. Main thread only.
//
// Limits: the ring holds 1,024 bytes; a composition 1,024 bytes, its clause
// offsets 4,096 bytes; 256 key-input strings. Text is read double-byte
// aware under the character set in force.
#pragma once

#include "platform/base/wintypes.h"
#include "runtime/input/input_api.h"

constexpr int kCharRingSlots = 1025;  // one slot stays free: 1,024 bytes
constexpr int kImeStringSize = 1024;
constexpr int kImeClauseBytes = 4096;
constexpr int kImeAttributeSize = 1024;

// The control bytes the window procedure puts into the ring for editing
// keys, which readers take as single characters.
constexpr unsigned char kEditDelete = 0x10;
constexpr unsigned char kEditLeft = 0x1D;
constexpr unsigned char kEditRight = 0x1C;
constexpr unsigned char kEditUp = 0x1E;
constexpr unsigned char kEditDown = 0x1F;
constexpr unsigned char kEditHome = 0x1A;
constexpr unsigned char kEditEnd = 0x19;
constexpr unsigned char kEditPageUp = 0x17;
constexpr unsigned char kEditPageDown = 0x15;
// Characters that arrive as themselves.
constexpr unsigned char kCharCopy = 0x03;
constexpr unsigned char kCharBackspace = 0x08;
constexpr unsigned char kCharTab = 0x09;
constexpr unsigned char kCharReturn = 0x0D;
constexpr unsigned char kCharPaste = 0x16;
constexpr unsigned char kCharCut = 0x18;
constexpr unsigned char kCharEscape = 0x1B;

struct KEYINPUTDATA {
  int used;
  int check;
  int ended;
  int cancelled;
  int length;
  int maxLength;
  int selectStart;  // -1 without a selection
  int selectEnd;
  int displayStart;
  int cursor;
  char* text;
  int escapeAllowed;
  int singleByteOnly;
  int numericOnly;
  int doubleByteOnly;
};

struct CHARINPUTDATA {
  unsigned char ring[kCharRingSlots];
  int ringRead;
  int ringWrite;

  int imeEnabled;
  int imeOpen;
  int imeResetStep;
  int composing;
  int compositionCursor;  // characters
  char composition[kImeStringSize + 1];
  char savedComposition[kImeStringSize];
  int clauses[kImeClauseBytes / 4];
  int clauseCount;
  unsigned char attributes[kImeAttributeSize];
  int attributeCount;
  void* candidateList;  // a CANDIDATELIST in runtime memory
  int candidateListSize;
  int openStatusGuard;

  int activeKeyInput;  // -1 none
  KEYINPUTDATA keyInputs[kMaxKeyInputStrings];
};

extern CHARINPUTDATA CharInput;

// Clears the ring, the input method's state and the key-input table.
int InitCharCodeBuffer();
// Puts one byte into the ring; -1 when the ring is full.
int PushInputChar(unsigned char byte);
// The characters in the first byteCount bytes (a double-byte character
// counts once); stops at a zero byte.
int CountChars(const char* text, int byteCount);
int IsEditControlCode(unsigned char byte);

// The main window's input method messages; the message's result.
LRESULT HandleImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The main window's key, character and input method messages: keys and
// characters reach the ring and go on to the default procedure (false);
// input method messages are answered here (true, with *result).
bool HandleCharMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The window became active: when the input method is enabled and open, its
// state is applied again at the next editing step.
int RequestIMEStateReset();
// The reset sequence that RequestIMEStateReset asked for.
int RunIMEStateReset();
// The record of a valid key-input handle, else null.
KEYINPUTDATA* FindKeyInputString(int handle);
// The key-input editing step, run by the pump; 0, or -1 when the active
// handle is not valid.
int ProcessKeyInputStrings();
