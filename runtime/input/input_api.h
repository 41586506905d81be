// Input: the keyboard, the mouse buttons and wheel, up to 16 joypads with
// vibration, typed characters, the input method's composition and candidate
// list, and key-input strings (lines of text being typed and edited).
//
// Keys are named by DirectInput key codes, the positions of the PC keyboard
// (0x01 Escape, 0x02..0x0B the digits 1..0, 0x1C Return, 0x3B F1, 0xC8 Up,
// 0xCB Left, 0xCD Right, 0xD0 Down). Characters are Shift-JIS bytes.
// The mouse position is the main window's (GetMousePoint, core_api.h).
//
// A joypad is named by its input code: 1..16 for pads 1..16; adding
// kInputKeyboardBit joins the keys assigned to the pad (pad 1: the arrows or
// numeric pad for the directions, then Z X C A S D Q W Escape Space for
// buttons 1..10). No pad, or no display, is a normal state: the count is 0
// and every pad reads as still.
#pragma once

#include <cstdint>

// Key codes of the keys applications name most.
constexpr int kKeyCodeCount = 256;
constexpr int kKeyEscape = 0x01;
constexpr int kKeyBack = 0x0E;
constexpr int kKeyTab = 0x0F;
constexpr int kKeyReturn = 0x1C;
constexpr int kKeyLeftControl = 0x1D;
constexpr int kKeySpace = 0x39;
constexpr int kKeyF1 = 0x3B;
constexpr int kKeyF5 = 0x3F;
constexpr int kKeyF12 = 0x58;
constexpr int kKeyUp = 0xC8;
constexpr int kKeyPageUp = 0xC9;
constexpr int kKeyLeft = 0xCB;
constexpr int kKeyRight = 0xCD;
constexpr int kKeyDown = 0xD0;
constexpr int kKeyPageDown = 0xD1;
// The numeric pad's digits 0..9 by digit.
constexpr int kKeyNumPad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// Keyboard. GetAllKeyState fills kKeyCodeCount bytes: 1 where the key is
// down.
int CheckHitKey(int keyCode);
int GetAllKeyState(char* keyState);

// Mouse buttons held now, as bits.
constexpr int kMouseInputLeft = 0x01;
constexpr int kMouseInputRight = 0x02;
constexpr int kMouseInputMiddle = 0x04;
int GetMouseInput();
// Whole wheel steps turned since the last call, away from the user positive.
int GetMouseWheelSteps();

// Joypads.
constexpr int kMaxJoypads = 16;
constexpr int kInputKeyboardBit = 0x1000;
// Bits of GetJoypadState: the four directions, then buttons 1..28.
constexpr int kPadDown = 0x01;
constexpr int kPadLeft = 0x02;
constexpr int kPadRight = 0x04;
constexpr int kPadUp = 0x08;
constexpr int kPadButtonShift = 4;
constexpr int kPadButtons = 28;
// The stick range, and the part of it around the centre that reads 0.
constexpr int kPadStickRange = 1000;
constexpr int kPadDeadZone = 3500;  // of 10000

int GetJoypadCount();
int GetJoypadState(int inputCode);
// stick 0 is the left stick (X and Y), 1 the right one (the third and fourth
// axes); -1000..1000 each, keys assigned to the directions giving the ends.
int GetJoypadStick(int inputCode, int stick, int* x, int* y);
// Each buffer, when not null, takes up to 260 bytes.
int GetJoypadNames(int inputCode, char* instanceName, char* productName);
// power 0..10000; time in milliseconds, -1 for endless.
int StartJoypadVibration(int inputCode, int power, int time);
int StopJoypadVibration(int inputCode);

// Typed characters, oldest first. Fills two bytes; returns the character's
// byte count (1 or 2), or 0 when none is complete yet. With consume 0 the
// character stays queued.
int PopInputChar(unsigned char* out, int consume);
int ClearInputChars();

// The input method. SetIMEEnable switches it for the main window.
int SetIMEEnable(int flag);
int GetIMEEnable();
int GetIMEOpenStatus();
// 1 while a composition is under way: its text into the buffer (cut to fit,
// never inside a character) and the cursor in characters; else 0.
int GetIMEComposition(char* buffer, int bufferSize, int* cursor);
// The candidates shown now (0 when none) and the selected one.
int GetIMECandidateCount(int* selection);
// The candidate's byte length, its text into the buffer (cut to fit); -1 for
// an index outside the list.
int GetIMECandidate(int index, char* buffer, int bufferSize);

// Key-input strings: at most 256 at once, one of them active (the one that
// typed characters edit). Enter ends the active string; Escape cancels it
// when allowed. The editing keys: Backspace, Delete (Shift+Delete cuts),
// Left, Right, Home, End (Shift extends the selection), Ctrl+C, Ctrl+X,
// Ctrl+V through the clipboard.
constexpr int kMaxKeyInputStrings = 256;
constexpr int kKeyInputTyping = 0;
constexpr int kKeyInputEnded = 1;
constexpr int kKeyInputCancelled = 2;

// maxLength in bytes. Returns the handle, or -1.
int CreateKeyInputString(int maxLength, int escapeAllowed, int singleByteOnly, int numericOnly,
                         int doubleByteOnly = 0);
// Makes the string the one being typed, again from typing when it had ended;
// -1 as handle makes none active.
int ActivateKeyInputString(int handle);
int GetActiveKeyInputString();
// kKeyInputTyping, kKeyInputEnded or kKeyInputCancelled; -1 for a bad handle.
int GetKeyInputStringStatus(int handle);
// Copies the text with its terminator (the buffer takes maxLength + 1 bytes).
int GetKeyInputStringText(int handle, char* buffer);
// Replaces the text (cut to the maximum, never inside a character) and puts
// the cursor at its end.
int SetKeyInputStringText(int handle, const char* text);
int GetKeyInputStringCursor(int handle);
int SetKeyInputStringCursor(int handle, int position);
// -1 and -1 when nothing is selected.
int GetKeyInputStringSelection(int handle, int* start, int* end);
int SetKeyInputStringSelection(int handle, int start, int end);
int DeleteKeyInputString(int handle);
int DeleteAllKeyInputStrings();
// Draws the string from its display start at (x, y) in the font (-1: the
// default font): its selection on a band, the cursor as a bar while it is
// the string being typed, and the input method's composition at the cursor,
// underlined. -1 for a bad handle or font.
int DrawKeyInputString(int x, int y, int handle, int fontHandle = -1);
// The colours (GetColor values) that DrawKeyInputString uses; until set,
// white text and cursor, white on blue for the selection, yellow for the
// composition.
int SetKeyInputStringColor(uint32_t text, uint32_t cursor, uint32_t selectionBack, uint32_t selectionText,
                           uint32_t composition);
