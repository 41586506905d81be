// The input method: its messages to the main window keep the composition
// (text, cursor, clauses, attributes), the candidate list and the open
// status; a finished composition is typed into the character ring. The
// input method is reached through the platform function table, so a missing
// "Imm32.dll" only leaves the state empty.
#include <cstddef>
#include <cstring>

#include "platform/imm/imm.h"
#include "platform/user/messages.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/input/char_input.h"

namespace {

// How long a change of the open status may keep the pump running.
constexpr int64_t kOpenStatusPumpMicroseconds = 2000;

// Both the context getter and its releaser must be present, because every path that takes a
// context gives it back. The other input method entries are checked one by one where they are
// used.
bool HasImm() {
  const DLLFUNCTIONS& d = DllFunctionTable;
  return d.ImmGetContextFunc != nullptr && d.ImmReleaseContextFunc != nullptr;
}

// The bytes of one composition part copied into a buffer; 0 when there are
// none or the input method reports an error.
int ReadPart(HIMC context, DWORD index, void* buffer, int bufferSize) {
  if (DllFunctionTable.ImmGetCompositionStringAFunc == nullptr) return 0;
  // With a buffer, the call returns the byte count of the part. A negative answer is an error and
  // reads as 0 bytes.
  LONG n = DllFunctionTable.ImmGetCompositionStringAFunc(context, index, buffer, static_cast<DWORD>(bufferSize));
  if (n < 0) return 0;
  // A count above bufferSize is clamped to it, so the caller gets a count no larger than what it
  // passed; for example, a reported 300 against a 256-byte buffer gives 256.
  return n > bufferSize ? bufferSize : static_cast<int>(n);
}

void ReadComposition(HIMC context) {
  // The count from ReadPart places the terminator, so a failed or empty read leaves an empty
  // composition.
  int n = ReadPart(context, GCS_COMPSTR, CharInput.composition, kImeStringSize);
  CharInput.composition[n] = '\0';
}

// The pointer and the size are cleared together so that CheckedCandidateList sees no list. Calling
// this again with no list only clears the fields.
void FreeCandidateList() {
  if (CharInput.candidateList != nullptr) MemFree(CharInput.candidateList);
  CharInput.candidateList = nullptr;
  CharInput.candidateListSize = 0;
}

// lParam holds the flags of the parts that changed, and they are taken in a fixed order. The
// finished text comes before the cursor, so the cursor is counted against the text still being
// composed. The clauses and attributes are read last.
LRESULT HandleComposition(HWND window, LPARAM lParam) {
  // Without the context functions the message is still answered with 0, and nothing is stored.
  if (!HasImm()) return 0;
  HIMC context = DllFunctionTable.ImmGetContextFunc(window);
  DWORD parts = static_cast<DWORD>(lParam);
  if (parts & GCS_COMPSTR) {
    CharInput.composition[0] = '\0';
    ReadComposition(context);
  }
  if (parts & GCS_RESULTSTR) {
    // The finished text borrows the composition buffer. Each byte goes to the character ring in
    // order, and then the composition is read again because the buffer was overwritten.
    int n = ReadPart(context, GCS_RESULTSTR, CharInput.composition, kImeStringSize);
    for (int i = 0; i < n; ++i) PushInputChar(static_cast<unsigned char>(CharInput.composition[i]));
    CharInput.composition[0] = '\0';
    ReadComposition(context);
  }
  if ((parts & GCS_CURSORPOS) && DllFunctionTable.ImmGetCompositionStringAFunc != nullptr) {
    // Asked with a null buffer, GCS_CURSORPOS yields the cursor as a byte offset in the
    // composition. A negative answer is taken as 0, and CountChars is given that many bytes of the
    // composition text.
    LONG bytes = DllFunctionTable.ImmGetCompositionStringAFunc(context, GCS_CURSORPOS, nullptr, 0);
    CharInput.compositionCursor = CountChars(CharInput.composition, bytes < 0 ? 0 : static_cast<int>(bytes));
  }
  if (parts & GCS_COMPCLAUSE) {
    // The clause data is an array of 4-byte offsets, so the byte count over 4 is the number of
    // entries; for example, 12 bytes gives 3.
    CharInput.clauseCount = ReadPart(context, GCS_COMPCLAUSE, CharInput.clauses, kImeClauseBytes) / 4;
  }
  if (parts & GCS_COMPATTR) {
    // The attributes are one byte per composition byte, so the byte count is the attribute count.
    CharInput.attributeCount = ReadPart(context, GCS_COMPATTR, CharInput.attributes, kImeAttributeSize);
  }
  DllFunctionTable.ImmReleaseContextFunc(window, context);
  return 0;
}

// Uses two calls: the first, with a null buffer, asks for the size, and the second fills a block
// of that size. The old list is dropped only once a nonzero size is known, so a zero answer keeps
// the previous list.
void TakeCandidateList(HWND window) {
  if (!HasImm() || DllFunctionTable.ImmGetCandidateListAFunc == nullptr) return;
  HIMC context = DllFunctionTable.ImmGetContextFunc(window);
  DWORD size = DllFunctionTable.ImmGetCandidateListAFunc(context, 0, nullptr, 0);
  if (size == 0) {
    DllFunctionTable.ImmReleaseContextFunc(window, context);
    ErrorLogFmtAdd(SJIS("漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x"),
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
    return;
  }
  // From here on, a failed fetch leaves no list at all, since the previous one is already freed.
  FreeCandidateList();
  void* list = MemAlloc(size);
  if (list == nullptr) {
    DllFunctionTable.ImmReleaseContextFunc(window, context);
    ErrorExitFmt(SJIS("漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d バイト )"),
                 static_cast<int>(size));
  }
  // A zero return means nothing was copied. The new block is freed and candidateList stays null.
  if (DllFunctionTable.ImmGetCandidateListAFunc(context, 0, static_cast<CANDIDATELIST*>(list), size) == 0) {
    MemFree(list);
    ErrorLogFmtAdd(SJIS("漢字変換候補の取得に失敗しました  BufSize:%d"), static_cast<int>(size));
  } else {
    CharInput.candidateList = list;
    // The size is kept beside the pointer so that CheckedCandidateList and GetIMECandidate can
    // bound every offset against it.
    CharInput.candidateListSize = static_cast<int>(size);
  }
  DllFunctionTable.ImmReleaseContextFunc(window, context);
}

// The open status is read once the default handling and the messages it
// caused have run, for at most 2 ms.
void TakeOpenStatus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // DefWindowProcA and the pump below can deliver another open-status notification. The guard
  // makes that inner call return at once, so only the outer call reads the status.
  if (CharInput.openStatusGuard) return;
  CharInput.openStatusGuard = 1;
  // The default handling runs first so that the status read afterwards includes its effect.
  DefWindowProcA(window, message, wParam, lParam);
  int64_t start = GetNowHiPerformanceCount();
  // The loop ends as soon as ProcessMessage returns nonzero, even before the time runs out.
  while (ProcessMessage() == 0 && GetNowHiPerformanceCount() - start < kOpenStatusPumpMicroseconds) {
  }
  CharInput.openStatusGuard = 0;
  if (!HasImm() || DllFunctionTable.ImmGetOpenStatusFunc == nullptr) return;
  HIMC context = DllFunctionTable.ImmGetContextFunc(window);
  // Any nonzero status is stored as 1.
  CharInput.imeOpen = DllFunctionTable.ImmGetOpenStatusFunc(context) ? 1 : 0;
  DllFunctionTable.ImmReleaseContextFunc(window, context);
}

// Each candidate notification fetches the whole list again. Closing the candidates frees it. Any
// other notification goes to the default handling.
LRESULT HandleNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case IMN_OPENCANDIDATE:
    case IMN_CHANGECANDIDATE:
    case IMN_SETCANDIDATEPOS:
      TakeCandidateList(window);
      return 0;
    case IMN_CLOSECANDIDATE:
      FreeCandidateList();
      return 0;
    case IMN_SETOPENSTATUS:
      TakeOpenStatus(window, message, wParam, lParam);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The candidate list as kept, checked before use: the header and the offset
// table lie inside it. Null when there is none.
const CANDIDATELIST* CheckedCandidateList() {
  const auto* list = static_cast<const CANDIDATELIST*>(CharInput.candidateList);
  if (list == nullptr) return nullptr;
  // The header is every byte before the offset table. With the usual layout of six DWORD fields it
  // is 24 bytes.
  const size_t header = offsetof(CANDIDATELIST, dwOffset);
  size_t size = static_cast<size_t>(CharInput.candidateListSize);
  // The size is checked against the header first, so the subtraction cannot wrap. For example, a
  // 40-byte list leaves (40 - 24) / 4 = 4 offset slots, so dwCount may be at most 4.
  if (size < header || list->dwCount > (size - header) / sizeof(DWORD)) return nullptr;
  return list;
}

}  // namespace

// Every input method message is answered here. Unlisted ones return 0 without default handling.
LRESULT HandleImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool vistaOrLater = SystemInfo.osCode > kOsCodeWindowsXP;
  switch (message) {
    case WM_IME_STARTCOMPOSITION:
      CharInput.compositionCursor = 0;
      CharInput.composing = 1;
      // On systems above the XP code, the open status follows the composition: a start marks it
      // open and an end marks it closed, each only when it differed.
      if (vistaOrLater && CharInput.imeOpen == 0) CharInput.imeOpen = 1;
      return 0;
    case WM_IME_ENDCOMPOSITION:
      // Clearing the text makes GetIMEComposition report nothing once composing is 0.
      CharInput.composition[0] = '\0';
      CharInput.composing = 0;
      if (vistaOrLater && CharInput.imeOpen == 1) CharInput.imeOpen = 0;
      return 0;
    case WM_IME_COMPOSITION:
      return HandleComposition(window, lParam);
    case WM_IME_SETCONTEXT:
      // The input method draws none of its own windows over the game.
      return DefWindowProcA(window, message, wParam, 0);
    case WM_IME_NOTIFY:
      return HandleNotify(window, message, wParam, lParam);
    default:
      return 0;
  }
}

// Any nonzero flag counts as 1. An unchanged value returns before WINNLSEnableIME is called. The
// stored value changes even when the function or the window is missing, and disabling also drops
// the candidates and the composition.
int SetIMEEnable(int flag) {
  int enable = flag ? 1 : 0;
  if (enable == CharInput.imeEnabled) return 0;
  if (DllFunctionTable.WINNLSEnableIMEFunc != nullptr && WindowState.mainWindow != nullptr) {
    DllFunctionTable.WINNLSEnableIMEFunc(WindowState.mainWindow, enable ? TRUE : FALSE);
  }
  CharInput.imeEnabled = enable;
  if (!enable) {
    FreeCandidateList();
    CharInput.composition[0] = '\0';
    CharInput.composing = 0;
  }
  return 0;
}

int GetIMEEnable() { return CharInput.imeEnabled; }

int GetIMEOpenStatus() { return CharInput.imeOpen; }

int RequestIMEStateReset() {
  // Only an enabled, open input method is marked. The work is done later by RunIMEStateReset.
  if (CharInput.imeEnabled && CharInput.imeOpen) CharInput.imeResetStep = 1;
  return 0;
}

int RunIMEStateReset() {
  if (CharInput.imeResetStep == 0) return 0;
  // The request is cleared first, so missing functions cancel it rather than leaving it to run
  // again.
  CharInput.imeResetStep = 0;
  const DLLFUNCTIONS& d = DllFunctionTable;
  HWND window = WindowState.mainWindow;
  if (!HasImm() || window == nullptr || d.ImmNotifyIMEFunc == nullptr || d.ImmSetOpenStatusFunc == nullptr ||
      d.ImmSetCompositionStringAFunc == nullptr) {
    return 0;
  }
  HIMC context = d.ImmGetContextFunc(window);
  // The composition's bytes are saved, the composition is cancelled, the input method is closed
  // and opened, and then the saved text is set back as the composition.
  int saved = ReadPart(context, GCS_COMPSTR, CharInput.savedComposition, kImeStringSize);
  d.ImmNotifyIMEFunc(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  d.ImmSetOpenStatusFunc(context, FALSE);
  d.ImmSetOpenStatusFunc(context, TRUE);
  d.ImmSetOpenStatusFunc(context, TRUE);
  d.ImmSetCompositionStringAFunc(context, SCS_SETSTR, CharInput.savedComposition, static_cast<DWORD>(saved), nullptr,
                                 0);
  d.ImmReleaseContextFunc(window, context);
  return 0;
}

int GetIMEComposition(char* buffer, int bufferSize, int* cursor) {
  if (cursor != nullptr) *cursor = CharInput.composing ? CharInput.compositionCursor : 0;
  // The buffer is emptied first, so it reads empty whenever 0 is returned. The cursor reads 0
  // outside a composition.
  if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
  if (!CharInput.composing) return 0;
  if (buffer != nullptr && bufferSize > 0) StrCopyS(buffer, static_cast<size_t>(bufferSize), CharInput.composition);
  return 1;
}

int GetIMECandidateCount(int* selection) {
  // Both the count and the selection come through the checked list, so a list that fails the check
  // counts as none.
  const CANDIDATELIST* list = CheckedCandidateList();
  if (selection != nullptr) *selection = list != nullptr ? static_cast<int>(list->dwSelection) : 0;
  return list != nullptr ? static_cast<int>(list->dwCount) : 0;
}

int GetIMECandidate(int index, char* buffer, int bufferSize) {
  if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
  const CANDIDATELIST* list = CheckedCandidateList();
  if (list == nullptr || index < 0 || static_cast<DWORD>(index) >= list->dwCount) return -1;
  const auto* bytes = static_cast<const char*>(CharInput.candidateList);
  size_t size = static_cast<size_t>(CharInput.candidateListSize);
  // The offsets run past the record's one declared entry.
  DWORD offsetValue = 0;
  std::memcpy(&offsetValue, bytes + offsetof(CANDIDATELIST, dwOffset) + static_cast<size_t>(index) * sizeof(DWORD),
              sizeof(offsetValue));
  size_t offset = offsetValue;
  // The offset must lie inside the kept block, and a terminator must follow it before the block
  // ends; otherwise the candidate is refused. For example, an offset of 40 with its terminator at
  // 46 gives a length of 6.
  if (offset >= size) return -1;
  const void* end = std::memchr(bytes + offset, '\0', size - offset);
  if (end == nullptr) return -1;
  int length = static_cast<int>(static_cast<const char*>(end) - (bytes + offset));
  if (buffer != nullptr && bufferSize > 0) StrCopyS(buffer, static_cast<size_t>(bufferSize), bytes + offset);
  // The full byte length is returned even when StrCopyS had to cut the text to fit the buffer.
  return length;
}
