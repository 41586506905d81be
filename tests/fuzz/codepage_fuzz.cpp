// Code-page conversion and name matching over arbitrary bytes: sizes asked
// for must equal sizes produced, nothing may be read or written out of
// bounds, and valid UTF-8 must survive a round trip through UTF-16.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/kernel/path_namespace.h"

namespace {

// The first input byte picks a page by its value modulo these eight entries, so a byte of 9 gives
// kPages[1], CP_UTF8.
const UINT kPages[] = {932, CP_UTF8, 1252, 936, 949, 950, 50220, CP_UTF7};

// Aborts instead of returning, so the fuzzer records any broken condition as a crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Both directions first ask for the size with a null buffer, then must produce exactly that many
// units. Only UTF-8 read with MB_ERR_INVALID_CHARS is required to come back byte for byte.
void MultiByteRoundTrip(UINT page, DWORD flags, const char* bytes, int size) {
  int needed = MultiByteToWideChar(page, flags, bytes, size, nullptr, 0);
  if (needed <= 0) return;
  std::vector<WCHAR> wide(static_cast<size_t>(needed));
  Check(MultiByteToWideChar(page, flags, bytes, size, wide.data(), needed) == needed);
  // A buffer one unit short must fail with 0 rather than write part of the result. This is skipped
  // when needed is 1, since a size of 0 means a size query.
  if (needed > 1) Check(MultiByteToWideChar(page, flags, bytes, size, wide.data(), needed - 1) == 0);
  int back = WideCharToMultiByte(page, 0, wide.data(), needed, nullptr, 0, nullptr, nullptr);
  Check(back > 0);
  std::vector<char> narrow(static_cast<size_t>(back));
  Check(WideCharToMultiByte(page, 0, wide.data(), needed, narrow.data(), back, nullptr, nullptr) == back);
  if (page == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS)) {
    Check(back == size && std::memcmp(narrow.data(), bytes, static_cast<size_t>(size)) == 0);
  }
}

void WideToMultiByte(UINT page, const uint8_t* data, size_t size) {
  // An odd trailing byte is dropped: 5 body bytes give 2 WCHARs.
  std::vector<WCHAR> wide(size / 2);
  if (wide.empty()) return;
  std::memcpy(wide.data(), data, wide.size() * sizeof(WCHAR));
  int needed = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  std::vector<char> narrow(static_cast<size_t>(needed));
  Check(WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), needed, nullptr,
                            nullptr) == needed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  UINT page = kPages[data[0] % (sizeof(kPages) / sizeof(kPages[0]))];
  DWORD flags = (data[1] & 1) ? MB_ERR_INVALID_CHARS : 0;
  // Windows takes only flags of 0 for UTF-7, so the error flag would just make every call fail.
  if (page == CP_UTF7) flags = 0;
  const uint8_t* body = data + 2;
  size_t length = size - 2;
  // Bodies over 1 MiB are skipped, which keeps the int casts below in range.
  if (length == 0 || length > (1u << 20)) return 0;
  MultiByteRoundTrip(page, flags, reinterpret_cast<const char*>(body), static_cast<int>(length));
  WideToMultiByte(page, body, length);

  std::string text(reinterpret_cast<const char*>(body), length);
  // The copy stops at the first zero byte, so CharNextA walks a terminated string. Each step must
  // move forward and stay inside it.
  std::string terminated = text.c_str();  // up to the first zero byte
  for (const char* p = terminated.c_str(); *p != 0;) {
    const char* next = CharNextA(p);
    Check(next > p && next <= terminated.c_str() + terminated.size());
    p = next;
  }
  // The parts before and after the first newline go to both name comparisons. Their results are
  // discarded, and only faults count.
  size_t split = text.find('\n');
  if (split != std::string::npos) {
    (void)PlatformNameMatches(text.substr(0, split), text.substr(split + 1));
    (void)PlatformNamesEqual(text.substr(0, split), text.substr(split + 1));
  }
  (void)PlatformAnsiToUtf8(text);
  (void)PlatformUtf8ToAnsi(text);
  return 0;
}
