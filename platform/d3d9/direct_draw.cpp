// The DirectDraw 7 object (CLSID_DirectDraw7) and the 60 Hz vertical-blank
// clock behind WaitForVerticalBlank.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/com/com.h"
#include "platform/d3d9/ddraw.h"

namespace {

using Clock = std::chrono::steady_clock;

// Also the value that GetMonitorFrequency reports, so the reported rate and the blank spacing
// always agree.
constexpr int64_t kFramesPerSecond = 60;
// How long after a blank GetVerticalBlankStatus still reports one.
constexpr int64_t kBlankLengthNs = 500000;

// Blanks are whole sixtieths of a second from one start shared by every
// object, so that all waits in the process agree on where they fall.
Clock::time_point ClockStart() {
  // A function-local static, so it is set once, on the first call from any thread, and every later
  // call returns that same instant.
  static const Clock::time_point start = Clock::now();
  return start;
}

// Signed nanoseconds from the shared start; a time before the start would give a negative value.
int64_t SinceStartNs(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t - ClockStart()).count();
}

// Test mode: while set, time comes from gManualNs and not from the steady clock, so waits end at
// once and results repeat.
std::atomic<bool> gManual{false};
std::atomic<int64_t> gManualNs{0};

// Both sources give nanoseconds since ClockStart, so callers need not know which mode is active.
int64_t NowNs() { return gManual ? gManualNs.load() : SinceStartNs(Clock::now()); }

// The time of blank number n, computed without accumulating rounding.
Clock::time_point BlankTime(int64_t n) {
  // For example, n = 1 gives 16666666 ns, and n = 3 gives exactly 50000000 ns, not the 49999998
  // that adding the rounded step three times would give.
  return ClockStart() + std::chrono::nanoseconds(n * 1000000000 / kFramesPerSecond);
}

void WaitForNextBlank() {
  int64_t now = NowNs();
  // The index of the blank at or before now, plus one; for example, now = 20000000 ns gives
  // 1200000000000 / 1000000000 = 1, so the wait runs to blank 2 at 33333333 ns.
  int64_t next = now * kFramesPerSecond / 1000000000 + 1;
  // In manual mode the clock is moved forward to the blank and not slept on, so a test never
  // blocks.
  if (gManual) {
    gManualNs = SinceStartNs(BlankTime(next));
  } else {
    std::this_thread::sleep_until(BlankTime(next));
  }
}

class DirectDraw7 final : public IDirectDraw7 {
 public:
  // *object is cleared before the interface check, so a failed query leaves it null; only IUnknown
  // and IDirectDraw7 are accepted.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDirectDraw7) return E_NOINTERFACE;
    *object = static_cast<IDirectDraw7*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Returns the count after the decrement; the object is gone once that count is 0, so callers
  // must not touch it afterwards.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  HRESULT STDMETHODCALLTYPE Initialize(GUID* driver) override {
    if (initialised_) return DDERR_ALREADYINITIALIZED;
    if (driver != nullptr) return DDERR_INVALIDPARAMS;  // only the primary display
    // Calling ClockStart here pins the shared start no later than the first initialisation, so
    // blanks are not counted from the first wait.
    ClockStart();
    initialised_ = true;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD flags) override {
    if (!initialised_) return DDERR_NOTINITIALIZED;
    // The window handle is ignored; only the flags are checked.
    bool normal = (flags & DDSCL_NORMAL) != 0;
    bool exclusive = (flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) != 0;
    // Either normal, or full-screen and exclusive together.
    if (normal == exclusive) return DDERR_INVALIDPARAMS;
    // FULLSCREEN alone sets exclusive and clears normal, so it passes the first check but fails
    // here because EXCLUSIVE is missing.
    if (exclusive && (flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) != (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) {
      return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE) override {
    if (!initialised_) return DDERR_NOTINITIALIZED;
    // The event handle is ignored as well, since the event form is refused.
    if (flags == DDWAITVB_BLOCKBEGINEVENT) return DDERR_UNSUPPORTED;
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) return DDERR_INVALIDPARAMS;
    // BLOCKBEGIN and BLOCKEND both wait for the same next blank boundary; the two are not told
    // apart.
    WaitForNextBlank();
    return DD_OK;
  }

  // The pointer is checked before initialisation, the reverse of the order WaitForVerticalBlank
  // uses, so a null pointer gives DDERR_INVALIDPARAMS even before Initialize.
  HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(BOOL* inBlank) override {
    if (inBlank == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialised_) return DDERR_NOTINITIALIZED;
    int64_t now = NowNs();
    // The most recent blank at or before now; for example, now = 16900000 ns gives index 1 at
    // 16666666 ns, 233334 ns ago, which is less than kBlankLengthNs, so the status is TRUE.
    int64_t last = SinceStartNs(BlankTime(now * kFramesPerSecond / 1000000000));
    *inBlank = now - last < kBlankLengthNs ? TRUE : FALSE;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetMonitorFrequency(DWORD* frequency) override {
    if (frequency == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialised_) return DDERR_NOTINITIALIZED;
    *frequency = static_cast<DWORD>(kFramesPerSecond);
    return DD_OK;
  }

 private:
  ~DirectDraw7() = default;
  std::atomic<ULONG> refs_{1};
  bool initialised_ = false;
};

// The object starts at one reference and QueryInterface adds one on success; the Release then
// drops the creator's reference, so on success the caller holds the only one, and on failure the
// count reaches 0 and the object is deleted.
HRESULT CreateDirectDraw7(REFIID iid, void** object) {
  auto* dd = new DirectDraw7;
  HRESULT hr = dd->QueryInterface(iid, object);
  dd->Release();
  return hr;
}

}  // namespace

void PlatformSetManualVerticalBlankClock(bool manual) {
  // Switching on seeds the manual clock from the real time so that time does not jump back;
  // switching on while already manual keeps the current value.
  if (manual && !gManual) gManualNs = SinceStartNs(Clock::now());
  gManual = manual;
}

// Microseconds become nanoseconds; this has an effect only while manual mode is on, and a negative
// amount moves the clock back.
void PlatformAdvanceVerticalBlankClock(int64_t microseconds) { gManualNs += microseconds * 1000; }

// Truncates to whole microseconds in either mode.
int64_t PlatformVerticalBlankClockMicros() { return NowNs() / 1000; }

// A registry entry that pairs the class ID with the factory above.
extern const PLATFORM_COM_CLASS kClassDirectDraw7 = {&CLSID_DirectDraw7, "DirectDraw7", &CreateDirectDraw7};
