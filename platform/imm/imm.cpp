/*
 * Keeps one process-wide input-method state, fed by SDL2 text-editing and text-input events
 * through OnSdlEvent and read or changed by the Imm calls below. Every entry point opens a
 * Session, which holds the state's mutex for the call and queues window messages in the outbox.
 * Those messages go out, in the order they were queued, only when the Session ends and the lock is
 * free. Input contexts are per-window handles, but they all share the single open status,
 * composition, result and candidate list. A context counts only if some window holds it in the
 * map, which WindowOfLocked checks at the start of each Imm call.
 */
#include "platform/imm/imm.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/user/messages.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/window.h"

namespace {

// Context handles count up from here, so no handle is null and none is handed out twice while the
// process runs.
constexpr uintptr_t kFirstContext = 0x1000;
// Candidates per page in ImmGetCandidateListA, where dwPageStart rounds the selection down to a
// multiple of it.
constexpr DWORD kCandidatePageSize = 9;

// A window message queued under the lock and sent by ~Session once the lock is released.
struct Outgoing {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The one state every context shares; the code here touches its fields only while lock is held,
// through a Session.
struct ImeState {
  std::mutex lock;
  // Messages to send once the lock is given up: the window reads the state
  // back from inside its procedure.
  std::vector<Outgoing> outbox;
  // One input context per window, made on first ask.
  std::map<HWND, HIMC> contexts;
  // The handle the next window without a context is given.
  uintptr_t nextContext = kFirstContext;
  // Set by the first composition or by ImmSetOpenStatus, and shared by all windows rather than
  // kept per window.
  bool open = false;
  bool composing = false;
  // The window that got WM_IME_STARTCOMPOSITION; the result and WM_IME_ENDCOMPOSITION go to it
  // even if later editing events name another window.
  HWND composingWindow = nullptr;
  std::string composition;  // active code page
  // One byte per byte of composition, either ATTR_INPUT or ATTR_TARGET_CONVERTED.
  std::vector<BYTE> attributes;
  // Either empty or {0, size}, so the whole composition is one clause.
  std::vector<DWORD> clauses;
  DWORD cursor = 0;  // bytes
  // The last finished composition's text; ClearCompositionLocked leaves it alone, so it stays
  // readable until the next result replaces it.
  std::string result;
  bool candidatesShown = false;
  std::vector<std::string> candidates;  // active code page
  // Index into candidates; ImmNotifyIME only ever sets it below candidates.size().
  DWORD selection = 0;
};

// Built on the first call, so any caller gets a constructed state, even one running during static
// initialization.
ImeState& State() {
  static ImeState state;
  return state;
}

// Holds the state for one call and then sends what the call produced. The
// messages are sent, as the platform's input method does, so that a window
// reads the composition exactly as it stood when it was told.
class Session {
 public:
  // Locks on construction, so each Imm call and each event holds the mutex for its whole body.
  Session() : state_(State()), held_(state_.lock) {}
  // The outbox is taken and the lock given up before anything is sent. A window procedure that
  // calls back into ImmGetCompositionStringA opens its own Session, and that would deadlock on the
  // non-recursive mutex if it were still held. Messages queued by such nested calls go out when
  // their own Session ends.
  ~Session() {
    std::vector<Outgoing> out;
    out.swap(state_.outbox);
    held_.unlock();
    for (const Outgoing& m : out) SendMessageA(m.window, m.message, m.wParam, m.lParam);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ImeState& state() { return state_; }

 private:
  ImeState& state_;
  std::unique_lock<std::mutex> held_;
};

// Only queues the message; a null window queues nothing.
void Send(ImeState& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr) s.outbox.push_back({window, message, wParam, lParam});
}

// Reverse lookup by a linear scan of the map. It gives nullptr for a null or unknown context,
// which every Imm call treats as failure.
HWND WindowOfLocked(ImeState& s, HIMC context) {
  if (context == nullptr) return nullptr;
  for (const auto& [window, c] : s.contexts) {
    if (c == context) return window;
  }
  return nullptr;
}

// Length of a UTF-8 sequence from its lead byte, for example 3 for 0xE3. A continuation or invalid
// lead counts as one byte, so the caller always advances.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Takes SDL2's edited text (UTF-8, cursor and selection in characters) into
// the active code page, with the cursor in bytes, the selected characters
// marked as the conversion target and the whole as one clause.
void SetCompositionLocked(ImeState& s, const char* text, int start, int length) {
  // Characters are converted one at a time so that each byte of the code-page text can be tied to
  // the character index SDL2 counts in.
  s.composition.clear();
  s.attributes.clear();
  s.cursor = 0;
  size_t n = std::strlen(text);
  int index = 0;
  for (size_t i = 0; i < n; ++index) {
    // The min keeps a sequence cut short at the end of the text inside the string.
    size_t step = std::min(Utf8Length(static_cast<unsigned char>(text[i])), n - i);
    std::string bytes = PlatformUtf8ToAnsi(std::string_view(text + i, step));
    i += step;
    // A length of 0 means no selection, so no byte is marked as the target.
    bool target = length > 0 && index >= start && index < start + length;
    s.composition += bytes;
    s.attributes.insert(s.attributes.end(), bytes.size(), target ? ATTR_TARGET_CONVERTED : ATTR_INPUT);
    // The cursor goes after the last character before start. Example: two characters that convert
    // to two bytes each, with start 1: the cursor is set to 2 after index 0 and left there, and
    // with length 1 the second character's two attribute bytes are the target.
    if (index < start) s.cursor = static_cast<DWORD>(s.composition.size());
  }
  // A start at or past the character count puts the cursor after the last byte, while a start of 0
  // leaves it at 0.
  if (start >= index) s.cursor = static_cast<DWORD>(s.composition.size());
  s.clauses.clear();
  if (!s.composition.empty()) s.clauses = {0, static_cast<DWORD>(s.composition.size())};
}

// The result string is kept.
void ClearCompositionLocked(ImeState& s) {
  s.composition.clear();
  s.attributes.clear();
  s.clauses.clear();
  s.cursor = 0;
}

// Ends a composition under way, telling its window.
void EndCompositionLocked(ImeState& s) {
  // The text is cleared even when no composition is under way, and only then is the end message
  // queued, so the window reads an empty composition when it is told.
  ClearCompositionLocked(s);
  if (!s.composing) return;
  s.composing = false;
  Send(s, s.composingWindow, WM_IME_ENDCOMPOSITION, 0, 0);
}

// Runs for every SDL event. The type check comes before the Session, so unrelated events never
// take the lock.
void OnSdlEvent(const SDL_Event& event, void*) {
  if (event.type != SDL_TEXTEDITING && event.type != SDL_TEXTEDITING_EXT && event.type != SDL_TEXTINPUT) return;
  Session session;
  ImeState& s = session.state();
  if (event.type == SDL_TEXTINPUT) {
    // Text that finishes a composition is the composition's result, told
    // to the window here and not typed as characters by the window service.
    // Text typed outside a composition is left to become WM_CHAR.
    if (s.composing) {
      // Marks the event as taken, so the window service does not also turn it into WM_CHAR.
      PlatformClaimCurrentSdlEvent();
      s.result = PlatformUtf8ToAnsi(event.text.text);
      ClearCompositionLocked(s);
      // The wParam of WM_IME_COMPOSITION is the string's last byte, or 0 when the string is empty.
      WPARAM last = s.result.empty() ? 0 : static_cast<BYTE>(s.result.back());
      Send(s, s.composingWindow, WM_IME_COMPOSITION, last, static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTCLAUSE));
      // Queued after the composition message, so the window reads the result first and gets
      // WM_IME_ENDCOMPOSITION after it.
      EndCompositionLocked(s);
    }
    return;
  }
  // Long compositions come in the extended event, whose text the window
  // service frees once every listener has seen it.
  bool extended = event.type == SDL_TEXTEDITING_EXT;
  HWND window = PlatformGetHwndFromSdlWindowId(extended ? event.editExt.windowID : event.edit.windowID);
  const char* text = extended ? event.editExt.text : event.edit.text;
  int start = extended ? event.editExt.start : event.edit.start;
  int length = extended ? event.editExt.length : event.edit.length;
  // Events for a window the service does not know, or without text, are dropped.
  if (window == nullptr || text == nullptr) return;
  // An empty edit ends the composition without any result.
  if (text[0] == '\0') {
    EndCompositionLocked(s);
    return;
  }
  // The first composition opens the status and tells the window, ahead of WM_IME_STARTCOMPOSITION.
  if (!s.open) {
    s.open = true;
    Send(s, window, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
  }
  if (!s.composing) {
    s.composing = true;
    s.composingWindow = window;
    Send(s, window, WM_IME_STARTCOMPOSITION, 0, 0);
  }
  SetCompositionLocked(s, text, start, length);
  WPARAM last = 0;
  if (!s.composition.empty()) last = static_cast<BYTE>(s.composition.back());
  // Each message carries the whole composition again, which is why ImmGetCompositionStringA
  // answers 0 for GCS_DELTASTART.
  Send(s, window, WM_IME_COMPOSITION, last,
       static_cast<LPARAM>(GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS | GCS_DELTASTART));
}

// The composition events reach this service from the start: nothing asks
// for an input context before the first composition announces itself.
const bool kListening = [] {
  // Set during static initialization, so long compositions can come as SDL_TEXTEDITING_EXT events
  // from the first one on.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  PlatformAddSdlEventListener(OnSdlEvent, nullptr);
  return true;
}();

// With bufferSize 0 the full size is answered and nothing is written. Otherwise at most bufferSize
// bytes are copied and that count is returned, so a short buffer gets a cut-off copy rather than
// an error. Example: a 6-byte composition into a 4-byte buffer copies 4 and returns 4.
LONG CopyOut(const void* data, size_t size, LPVOID buffer, DWORD bufferSize) {
  if (bufferSize == 0) return static_cast<LONG>(size);
  if (buffer == nullptr) return IMM_ERROR_GENERAL;
  size_t n = std::min<size_t>(size, bufferSize);
  if (n > 0) std::memcpy(buffer, data, n);
  return static_cast<LONG>(n);
}

}  // namespace

// IsWindow is checked before locking. A window gets the same context on every call.
HIMC ImmGetContext(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  Session session;
  ImeState& s = session.state();
  auto it = s.contexts.find(window);
  if (it != s.contexts.end()) return it->second;
  HIMC context = reinterpret_cast<HIMC>(s.nextContext++);
  s.contexts.emplace(window, context);
  return context;
}

// Succeeds only when the context belongs to that window. The context stays in the map and keeps
// working afterwards.
BOOL ImmReleaseContext(HWND window, HIMC context) {
  Session session;
  ImeState& s = session.state();
  return context != nullptr && WindowOfLocked(s, context) == window;
}

// The open status is shared by all contexts; the context is only checked for being known.
BOOL ImmGetOpenStatus(HIMC context) {
  Session session;
  ImeState& s = session.state();
  return WindowOfLocked(s, context) != nullptr && s.open;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  Session session;
  ImeState& s = session.state();
  HWND window = WindowOfLocked(s, context);
  if (window == nullptr) return FALSE;
  bool wanted = open != FALSE;
  // Setting the status it already has sends nothing.
  if (wanted == s.open) return TRUE;
  s.open = wanted;
  // Closing during a composition cancels it in SDL2 as well, and WM_IME_ENDCOMPOSITION is queued
  // ahead of IMN_SETOPENSTATUS.
  if (!wanted && s.composing) {
    SDL_ClearComposition();
    EndCompositionLocked(s);
  }
  Send(s, window, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
  return TRUE;
}

BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence) {
  Session session;
  ImeState& s = session.state();
  if (WindowOfLocked(s, context) == nullptr) return FALSE;
  if (conversion != nullptr) {
    *conversion = s.open ? IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE | IME_CMODE_ROMAN : IME_CMODE_ALPHANUMERIC;
  }
  if (sentence != nullptr) *sentence = IME_SMODE_PHRASEPREDICT;
  return TRUE;
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value) {
  Session session;
  ImeState& s = session.state();
  HWND window = WindowOfLocked(s, context);
  if (window == nullptr) return FALSE;
  // Only cancelling, closing candidate list 0 and selecting in list 0 are carried out. Each needs
  // the matching state, and every other request returns FALSE.
  if (action == NI_COMPOSITIONSTR && index == CPS_CANCEL) {
    SDL_ClearComposition();
    EndCompositionLocked(s);
    return TRUE;
  }
  if (action == NI_CLOSECANDIDATE && index == 0 && s.candidatesShown) {
    s.candidatesShown = false;
    s.candidates.clear();
    Send(s, window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    return TRUE;
  }
  // A selection past the end of the list is refused.
  if (action == NI_SELECTCANDIDATESTR && index == 0 && s.candidatesShown && value < s.candidates.size()) {
    s.selection = value;
    Send(s, window, WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
    return TRUE;
  }
  // Finishing or converting the system's composition from here is not
  // something SDL2 offers.
  return FALSE;
}

LONG ImmGetCompositionStringA(HIMC context, DWORD index, LPVOID buffer, DWORD bufferSize) {
  Session session;
  ImeState& s = session.state();
  if (WindowOfLocked(s, context) == nullptr) return IMM_ERROR_GENERAL;
  switch (index) {
    case GCS_COMPSTR:
      return CopyOut(s.composition.data(), s.composition.size(), buffer, bufferSize);
    case GCS_COMPATTR:
      return CopyOut(s.attributes.data(), s.attributes.size(), buffer, bufferSize);
    case GCS_COMPCLAUSE:
      return CopyOut(s.clauses.data(), s.clauses.size() * sizeof(DWORD), buffer, bufferSize);
    case GCS_CURSORPOS:
      // Answers the byte offset itself and ignores the buffer.
      return static_cast<LONG>(s.cursor);
    case GCS_DELTASTART:
      return 0;
    case GCS_RESULTSTR:
      return CopyOut(s.result.data(), s.result.size(), buffer, bufferSize);
    case GCS_RESULTCLAUSE: {
      // The result as one clause, with offsets 0 and its length; an empty result gives no clause
      // bytes.
      DWORD clause[2] = {0, static_cast<DWORD>(s.result.size())};
      return CopyOut(clause, s.result.empty() ? 0 : sizeof(clause), buffer, bufferSize);
    }
    case GCS_COMPREADSTR:
    case GCS_COMPREADATTR:
    case GCS_COMPREADCLAUSE:
    case GCS_RESULTREADSTR:
    case GCS_RESULTREADCLAUSE:
      // SDL2 does not tell the reading of the text.
      return IMM_ERROR_NODATA;
    default:
      return IMM_ERROR_GENERAL;
  }
}

BOOL ImmSetCompositionStringA(HIMC context, DWORD index, LPVOID composition, DWORD compositionSize, LPVOID,
                              DWORD) {
  Session session;
  ImeState& s = session.state();
  if (WindowOfLocked(s, context) == nullptr || index != SCS_SETSTR) return FALSE;
  // Only SCS_SETSTR with a null, zero-size or zero-first-byte string gets this far, and it cancels
  // the composition.
  if (composition != nullptr && compositionSize > 0 && *static_cast<const char*>(composition) != '\0') return FALSE;
  SDL_ClearComposition();
  EndCompositionLocked(s);
  return TRUE;
}

DWORD ImmGetCandidateListA(HIMC context, DWORD index, LPCANDIDATELIST list, DWORD bufferSize) {
  Session session;
  ImeState& s = session.state();
  if (WindowOfLocked(s, context) == nullptr || index != 0 || !s.candidatesShown) return 0;
  // The header is every field before dwOffset; the offsets follow it, then the strings. Example:
  // candidates "ab" and "c" take 24 + 2 * 4 = 32 bytes for the header and offsets, plus 3 and 2
  // bytes of text, 37 in all, with offsets 32 and 35.
  const size_t header = offsetof(CANDIDATELIST, dwOffset);
  size_t size = header + s.candidates.size() * sizeof(DWORD);
  for (const auto& c : s.candidates) size += c.size() + 1;
  if (bufferSize == 0) return static_cast<DWORD>(size);
  // A buffer that is too small gets nothing, unlike the cut-off copy CopyOut makes.
  if (list == nullptr || bufferSize < size) return 0;
  auto* bytes = reinterpret_cast<BYTE*>(list);
  // Zeroing first leaves no byte of the record unset.
  std::memset(bytes, 0, size);
  list->dwSize = static_cast<DWORD>(size);
  list->dwStyle = IME_CAND_READ;
  list->dwCount = static_cast<DWORD>(s.candidates.size());
  list->dwSelection = s.selection;
  // Example: a selection of 10 gives a page start of 9.
  list->dwPageStart = s.selection / kCandidatePageSize * kCandidatePageSize;
  list->dwPageSize = std::min<DWORD>(kCandidatePageSize, list->dwCount);
  size_t at = header + s.candidates.size() * sizeof(DWORD);
  for (size_t i = 0; i < s.candidates.size(); ++i) {
    DWORD offset = static_cast<DWORD>(at);
    // The offsets are written through the byte pointer, because dwOffset is declared with a single
    // element.
    std::memcpy(bytes + header + i * sizeof(DWORD), &offset, sizeof(offset));
    std::memcpy(bytes + at, s.candidates[i].c_str(), s.candidates[i].size() + 1);
    at += s.candidates[i].size() + 1;
  }
  return static_cast<DWORD>(size);
}

void PlatformImeShowCandidates(HWND window, const char* const* candidates, int count, int selection) {
  Session session;
  ImeState& s = session.state();
  s.candidates.clear();
  for (int i = 0; i < count; ++i) s.candidates.push_back(PlatformUtf8ToAnsi(candidates[i]));
  // A selection out of range falls back to 0.
  s.selection = selection >= 0 && selection < count ? static_cast<DWORD>(selection) : 0;
  // The notification is chosen from the shown flag before the flag is set. Sending waits for
  // ~Session, so the window already sees the new list when it is told.
  Send(s, window, WM_IME_NOTIFY, s.candidatesShown ? IMN_CHANGECANDIDATE : IMN_OPENCANDIDATE, 1);
  s.candidatesShown = true;
}

void PlatformImeHideCandidates(HWND window) {
  Session session;
  ImeState& s = session.state();
  // Nothing is sent when no list is shown.
  if (!s.candidatesShown) return;
  s.candidatesShown = false;
  s.candidates.clear();
  Send(s, window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
}
