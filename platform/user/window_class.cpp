// Window classes: a process-wide list keyed by name without regard to ASCII
// case; the instance handle is recorded but not part of the key, since the
// program is one module.
#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Codes passed to SetLastError when a name is registered twice, when a lookup or unregister finds
// no class, and when an unregister finds windows of the class still open.
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClassDoesNotExist = 1411;
constexpr DWORD kErrorClassHasWindows = 1412;
// RegisterClassExA refuses any cbClsExtra or cbWndExtra above this, as well as any negative count.
constexpr int kMaxExtraBytes = 40;  // the platform's limit for class and window extra bytes

// A name that is an integer resource is really an atom and matches only the class holding that
// atom; any other pointer is text compared by AnsiEqualNoCase, so "Button" matches "BUTTON".
bool NameMatches(const WindowClass& c, LPCSTR name) {
  if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  return AnsiEqualNoCase(c.name.c_str(), name);
}

// Scans the shared list in registration order and returns the first match, or null for a null
// name; every caller shown here takes State().lock first.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
  if (name == nullptr) return nullptr;
  for (auto& c : State().classes) {
    if (NameMatches(*c, name)) return c;
  }
  return nullptr;
}

}  // namespace

namespace user_internal {

// Walks both strings in step and folds only ASCII 'A'..'Z'. For example, "AbC" against "aBc" folds
// both to "abc", reaches the two terminators together, and returns true.
bool AnsiEqualNoCase(const char* a, const char* b) {
  // The second byte of a double-byte character may look like an ASCII
  // letter; it has no case, so the pair compares exactly.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (;;) {
    auto x = static_cast<unsigned char>(*a);
    auto y = static_cast<unsigned char>(*b);
    if (IsDBCSLeadByte(x)) {
      if (x != y || a[1] != b[1]) return false;
      // Both strings end right after a matching lead byte, so stop here rather than step past the
      // terminator.
      if (a[1] == '\0') return true;
      a += 2;
      b += 2;
      continue;
    }
    if (fold(x) != fold(y)) return false;
    // Folded bytes already match here, and only 0 folds to 0, so both strings end together.
    if (x == 0) return true;
    ++a;
    ++b;
  }
}

// Exposes the file-local lookup to other files; the caller must hold State().lock as the local
// callers do.
std::shared_ptr<WindowClass> FindWindowClassLocked(LPCSTR name) { return FindClassLocked(name); }

}  // namespace user_internal

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // Atom names are refused because the atom is handed out below, not chosen by the caller.
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpszClassName == nullptr ||
      IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == '\0' || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0 || wc->cbClsExtra > kMaxExtraBytes || wc->cbWndExtra > kMaxExtraBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UserState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The duplicate check and the push_back run under one lock, so two threads cannot both register
  // one name.
  if (FindClassLocked(wc->lpszClassName)) {
    SetLastError(kErrorClassAlreadyExists);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  // The counter only grows, so an atom freed by UnregisterClassA is not handed out again by this
  // code.
  c->atom = s.nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->classExtra = wc->cbClsExtra;
  c->windowExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->smallIcon = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  s.classes.push_back(c);
  return c->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Zero-initialised, so hIconSm stays null; cbSize is set so the Ex validation accepts the copy.
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof(ex);
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  UserState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    // A null name matches nothing and ends in the does-not-exist error.
    if (className != nullptr && NameMatches(**it, className)) {
      if ((*it)->windowCount > 0) {
        SetLastError(kErrorClassHasWindows);
        return FALSE;
      }
      s.classes.erase(it);
      return TRUE;
    }
  }
  SetLastError(kErrorClassDoesNotExist);
  return FALSE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* wc) {
  if (wc == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(State().lock);
  auto c = FindClassLocked(className);
  if (!c) {
    SetLastError(kErrorClassDoesNotExist);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->classExtra;
  wc->cbWndExtra = c->windowExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  // Echoes the caller's pointer, which may be an atom value rather than the stored text.
  wc->lpszClassName = className;
  wc->hIconSm = c->smallIcon;
  return TRUE;
}
