// A DirectShow reference clock that moves only when a test moves it, for
// checking what a graph shows and plays at a chosen stream time. It lives
// on the test's stack: its references are not counted.
#pragma once

#include <atomic>

#include "platform/dshow/dshow.h"

class ManualReferenceClock final : public IReferenceClock {
 public:
  static constexpr REFERENCE_TIME kMillisecond = 10000;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IReferenceClock) return E_NOINTERFACE;
    *object = static_cast<IReferenceClock*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override {
    *time = now;
    return S_OK;
  }

  // Any start will do: stream times are differences.
  std::atomic<REFERENCE_TIME> now{10000 * kMillisecond};
};

// Makes the clock the graph's and every filter's in it.
inline HRESULT UseManualClock(IUnknown* graph, ManualReferenceClock* clock) {
  IMediaFilter* filter = nullptr;
  HRESULT hr = graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
  if (FAILED(hr)) return hr;
  hr = filter->SetSyncSource(clock);
  filter->Release();
  return hr;
}
