// The input method calls of "Imm32.dll", carried by SDL2's text-editing
// events.
//
// While the system's input method composes, SDL2 reports the text being
// edited; this service keeps it in the active code page and sends
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and WM_IME_ENDCOMPOSITION to the
// window being typed into, which reads the composition back with
// ImmGetCompositionStringA from inside its procedure. Text that finishes a
// composition is claimed from the window service (it does not also become
// WM_CHAR) and told as the result string (GCS_RESULTSTR); text typed outside a
// composition is the window service's, as WM_CHAR. SDL2 tells nothing of
// candidate lists; the list the calls report is the one a test hook offers,
// announced with WM_IME_NOTIFY.
//
// The open status mirrors what is seen: a composition opens it, and
// ImmSetOpenStatus sets it (closing cancels the composition).
#pragma once

#include "platform/base/wintypes.h"

// ImmGetCompositionStringA indices.
constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPREADATTR = 0x0002;
constexpr DWORD GCS_COMPREADCLAUSE = 0x0004;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_COMPCLAUSE = 0x0020;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_DELTASTART = 0x0100;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTREADCLAUSE = 0x0400;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD GCS_RESULTCLAUSE = 0x1000;

constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// Composition attributes, one byte per byte of the composition.
constexpr BYTE ATTR_INPUT = 0x00;
constexpr BYTE ATTR_TARGET_CONVERTED = 0x01;
constexpr BYTE ATTR_CONVERTED = 0x02;
constexpr BYTE ATTR_TARGET_NOTCONVERTED = 0x03;

// ImmSetCompositionStringA.
constexpr DWORD SCS_SETSTR = GCS_COMPREADSTR | GCS_COMPSTR;
constexpr DWORD SCS_CHANGEATTR = GCS_COMPREADATTR | GCS_COMPATTR;
constexpr DWORD SCS_CHANGECLAUSE = GCS_COMPREADCLAUSE | GCS_COMPCLAUSE;

// ImmNotifyIME actions and their values.
constexpr DWORD NI_OPENCANDIDATE = 0x0010;
constexpr DWORD NI_CLOSECANDIDATE = 0x0011;
constexpr DWORD NI_SELECTCANDIDATESTR = 0x0012;
constexpr DWORD NI_CHANGECANDIDATELIST = 0x0013;
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CONVERT = 0x0002;
constexpr DWORD CPS_REVERT = 0x0003;
constexpr DWORD CPS_CANCEL = 0x0004;

// WM_IME_NOTIFY notifications (wParam).
constexpr WPARAM IMN_CLOSESTATUSWINDOW = 0x0001;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 0x0002;
constexpr WPARAM IMN_CHANGECANDIDATE = 0x0003;
constexpr WPARAM IMN_CLOSECANDIDATE = 0x0004;
constexpr WPARAM IMN_OPENCANDIDATE = 0x0005;
constexpr WPARAM IMN_SETCONVERSIONMODE = 0x0006;
constexpr WPARAM IMN_SETSENTENCEMODE = 0x0007;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
constexpr WPARAM IMN_SETCANDIDATEPOS = 0x0009;

// Conversion and sentence modes.
constexpr DWORD IME_CMODE_ALPHANUMERIC = 0x0000;
constexpr DWORD IME_CMODE_NATIVE = 0x0001;
constexpr DWORD IME_CMODE_KATAKANA = 0x0002;
constexpr DWORD IME_CMODE_FULLSHAPE = 0x0008;
constexpr DWORD IME_CMODE_ROMAN = 0x0010;
constexpr DWORD IME_SMODE_NONE = 0x0000;
constexpr DWORD IME_SMODE_PHRASEPREDICT = 0x0008;

// Candidate list styles.
constexpr DWORD IME_CAND_UNKNOWN = 0;
constexpr DWORD IME_CAND_READ = 1;

// A candidate list: the header, dwCount offsets from the start of the record
// to each candidate, then the zero-terminated candidates.
struct CANDIDATELIST {
  DWORD dwSize;
  DWORD dwStyle;
  DWORD dwCount;
  DWORD dwSelection;
  DWORD dwPageStart;
  DWORD dwPageSize;
  DWORD dwOffset[1];
};
using LPCANDIDATELIST = CANDIDATELIST*;

HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence);
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
// Bytes of the asked-for part copied (at most bufferSize), or with a size of
// 0 the bytes it takes; GCS_CURSORPOS answers the cursor's byte offset.
LONG ImmGetCompositionStringA(HIMC context, DWORD index, LPVOID buffer, DWORD bufferSize);
// Only an empty string is taken (it cancels the composition): text cannot be
// handed to the system's input method.
BOOL ImmSetCompositionStringA(HIMC context, DWORD index, LPVOID composition, DWORD compositionSize,
                              LPVOID reading, DWORD readingSize);
// The size of candidate list `index` (0 only), or with a buffer large enough
// the list itself; 0 when there is none.
DWORD ImmGetCandidateListA(HIMC context, DWORD index, LPCANDIDATELIST list, DWORD bufferSize);

// Test hooks: offer a candidate list (UTF-8 candidates) to the window as the
// input method would, with IMN_OPENCANDIDATE the first time and
// IMN_CHANGECANDIDATE after; close it with IMN_CLOSECANDIDATE.
void PlatformImeShowCandidates(HWND window, const char* const* candidates, int count, int selection);
void PlatformImeHideCandidates(HWND window);
