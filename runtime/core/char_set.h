// Character sets: which bytes start a double-byte character. Every scan of
// runtime text (string functions, paths, archive names, typed input) steps
// over a double-byte character whole, so that a trail byte is never taken
// for "\", "/" or a letter. The set in force is one global number, chosen at
// window creation from the system's code page unless the application chose
// one before.
#pragma once

// Character set numbers. 0 and every number from 5 up follow the Shift-JIS
// rule.
constexpr int kCharSetDefault = 0;
constexpr int kCharSetShiftJis = 1;
constexpr int kCharSetKorean = 2;
constexpr int kCharSetBig5 = 3;
constexpr int kCharSetGb2312 = 4;

// The code pages that go with them.
constexpr int kCodePageShiftJis = 932;
constexpr int kCodePageGb2312 = 936;
constexpr int kCodePageKorean = 949;
constexpr int kCodePageBig5 = 950;

// What GetCharKindAt says of one byte.
constexpr int kCharKindEnd = -1;
constexpr int kCharKindSingle = 0;
constexpr int kCharKindLead = 1;
constexpr int kCharKindTrail = 2;

int SetCharSet(int charSet);
int GetCharSet();
int SetCodePage(int codePage);
int GetCodePage();

// 1 when the byte starts a double-byte character in the set, else 0.
int IsLeadByte(unsigned char byte, int charSet);
// The kind of the byte at index n of a zero-terminated string, found by a
// walk from the start; -1 when n lies at or past the end (or is negative).
int GetCharKindAt(const char* text, int n, int charSet);
// The byte count of the character at text under the current set: 2 for a
// lead byte followed by a byte that is not the terminator, else 1 (0 at the
// terminator). Scanning loops step with it.
int CharBytesAt(const char* text);
