// The null renderer: takes samples of any type and drops them, and tells the
// graph when its stream has ended. It never waits on a clock.
#include <new>

#include "platform/com/com.h"
#include "platform/dshow/base_classes.h"
#include "platform/dshow/dshow_filters.h"

namespace {

class NullRenderer;

class NullRendererInputPin final : public CBaseInputPin {
 public:
  NullRendererInputPin(NullRenderer* filter, CCritSec* lock, HRESULT* result);

  // Accepts every valid media type, since nothing is done with the data.
  HRESULT CheckMediaType(const CMediaType* type) override { return type->IsValid() ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;

 private:
  NullRenderer* renderer_;
};

class NullRenderer final : public CBaseFilter {
 public:
  NullRenderer() : CBaseFilter("Null Renderer", nullptr, &lock_, CLSID_NullRenderer), pin_(this, &lock_, nullptr) {}

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

  // A pending end is dropped on Stop, so a later Run does not report a stream that ended before
  // the stop.
  HRESULT STDMETHODCALLTYPE Stop() override {
    CAutoLock lock(&lock_);
    endPending_ = false;
    return CBaseFilter::Stop();
  }

  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override {
    CAutoLock lock(&lock_);
    HRESULT hr = CBaseFilter::Run(start);
    // The end reached while paused is reported once the graph runs, as a
    // renderer does.
    if (SUCCEEDED(hr) && endPending_) {
      endPending_ = false;
      NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return hr;
  }

  // When running, EC_COMPLETE is sent at once; when paused, it is held in endPending_ until Run;
  // when stopped, it is dropped.
  void StreamEnded() {
    CAutoLock lock(&lock_);
    if (m_State == State_Running) {
      NotifyEvent(EC_COMPLETE, S_OK, 0);
    } else if (m_State == State_Paused) {
      endPending_ = true;
    }
  }

  // Called before the base flush, so an end reached before the flush is not reported after it.
  void Flushed() {
    CAutoLock lock(&lock_);
    endPending_ = false;
  }

 private:
  CCritSec lock_;
  NullRendererInputPin pin_;
  bool endPending_ = false;
};

NullRendererInputPin::NullRendererInputPin(NullRenderer* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("Null renderer input", filter, lock, result, u"In"), renderer_(filter) {}

HRESULT NullRendererInputPin::EndOfStream() {
  // An end that arrives while CheckStreaming refuses, such as when stopped or flushing, is
  // rejected and not recorded.
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  renderer_->StreamEnded();
  return S_OK;
}

HRESULT NullRendererInputPin::BeginFlush() {
  renderer_->Flushed();
  return CBaseInputPin::BeginFlush();
}

}  // namespace

extern const PLATFORM_COM_CLASS kClassNullRenderer = {&CLSID_NullRenderer, "Null Renderer",
                                                      &CreateLayerFilter<NullRenderer>};
