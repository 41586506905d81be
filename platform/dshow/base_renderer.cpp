// The renderer base classes: one input pin, samples shown at their
// presentation time on the graph's clock, the end of the stream reported
// once the graph runs.
#include <algorithm>
#include <chrono>

#include "platform/dshow/base_classes.h"

namespace {

// How long a wait for a sample's time sleeps at most before it looks at the
// clock again (the clock is read, never waited on).
constexpr REFERENCE_TIME kMaxWaitSlice = 10 * 10000;  // 10 ms

}  // namespace

// The pin keeps the renderer as a back-pointer and shares its interface lock, so pin and filter
// calls serialize on one critical section.
CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, CCritSec* lock, HRESULT* result, LPCWSTR pinName)
    : CBaseInputPin("Renderer input", renderer, lock, result, pinName), m_pRenderer(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* type) { return m_pRenderer->CheckMediaType(type); }

HRESULT CRendererInputPin::SetMediaType(const CMediaType* type) {
  // The base pin records the type first, so the renderer hears only of types the base accepted.
  HRESULT hr = CBaseInputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pRenderer->SetMediaType(type);
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Only S_OK goes on to rendering; any other code, success codes included, is handed back
  // untouched.
  if (hr != S_OK) return hr;
  return m_pRenderer->Receive(sample);
}

HRESULT CRendererInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return m_pRenderer->EndOfStream();
}

HRESULT CRendererInputPin::BeginFlush() {
  // The renderer's BeginFlush wakes a Receive that is blocked on its sample's time. EndFlush runs
  // in reverse order, so the renderer is ready again before the pin takes samples.
  CBaseInputPin::BeginFlush();
  return m_pRenderer->BeginFlush();
}

HRESULT CRendererInputPin::EndFlush() {
  m_pRenderer->EndFlush();
  return CBaseInputPin::EndFlush();
}

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter(name, outer, &m_InterfaceLock, clsid, result) {
  // The filter owns the pin and deletes it in its destructor.
  m_pInputPin = new CRendererInputPin(this, &m_InterfaceLock, result, reinterpret_cast<LPCWSTR>(u"In"));
}

CBaseRenderer::~CBaseRenderer() { delete m_pInputPin; }

CBasePin* CBaseRenderer::GetPin(int n) { return n == 0 ? m_pInputPin : nullptr; }

HRESULT CBaseRenderer::Stop() {
  CAutoLock lock(&m_InterfaceLock);
  {
    std::lock_guard<std::mutex> wait(m_waitLock);
    m_waitState = State_Stopped;
    m_bEOS = false;
    m_bFirstShown = false;
  }
  m_stateChanged.notify_all();
  return CBaseFilter::Stop();
}

HRESULT CBaseRenderer::Pause() {
  CAutoLock lock(&m_InterfaceLock);
  HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr)) return hr;
  {
    std::lock_guard<std::mutex> wait(m_waitLock);
    m_waitState = State_Paused;
  }
  m_stateChanged.notify_all();
  return hr;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start) {
  CAutoLock lock(&m_InterfaceLock);
  HRESULT hr = CBaseFilter::Run(start);
  if (FAILED(hr)) return hr;
  bool ended = false;
  {
    std::lock_guard<std::mutex> wait(m_waitLock);
    m_waitState = State_Running;
    // Sample start times are added to m_waitStart. The end flag is read and cleared under the
    // lock, so Run reports it at most once.
    m_waitStart = start;
    ended = m_bEOS;
    m_bEOS = false;
  }
  m_stateChanged.notify_all();
  // The end reached while paused is reported once the graph runs.
  if (ended) NotifyEvent(EC_COMPLETE, S_OK, 0);
  return hr;
}

REFERENCE_TIME CBaseRenderer::ClockTime() {
  IReferenceClock* clock = m_pClock;
  REFERENCE_TIME now = 0;
  // -1 means there is no clock or the read failed; WaitForPresentation then draws the sample at
  // once.
  if (clock == nullptr || FAILED(clock->GetTime(&now))) return -1;
  return now;
}

// Returns true to draw the sample and false once stopped or flushing. It holds m_waitLock except
// around the first-sample callback, and it checks the state again after every wake.
bool CBaseRenderer::WaitForPresentation(IMediaSample* sample) {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
  std::unique_lock<std::mutex> wait(m_waitLock);
  for (;;) {
    if (m_waitState == State_Stopped || m_bFlushing) return false;
    if (m_waitState == State_Paused) {
      if (!m_bFirstShown) {
        m_bFirstShown = true;
        // The lock is dropped for the callback so Stop or BeginFlush can still take it.
        wait.unlock();
        OnReceiveFirstSample(sample);
        wait.lock();
        continue;
      }
      m_stateChanged.wait(wait);
      continue;
    }
    const REFERENCE_TIME now = ClockTime();
    if (!timed || now < 0) return true;
    const REFERENCE_TIME due = m_waitStart + start;
    if (now >= due) return true;
    // For example, with start 2,000,000, sample start 5,000,000 and now 6,000,000, due is
    // 7,000,000. The slice is capped at 100,000 (10 ms) and waited as 10,001 µs; dividing 100-ns
    // units by 10 gives µs, and the +1 avoids a zero wait.
    const REFERENCE_TIME slice = std::min(due - now, kMaxWaitSlice);
    m_stateChanged.wait_for(wait, std::chrono::microseconds(slice / 10 + 1));
  }
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  if (!WaitForPresentation(sample)) return S_FALSE;
  {
    std::lock_guard<std::mutex> wait(m_waitLock);
    // The lock was released after waiting, so the state is checked again before drawing.
    if (m_waitState == State_Stopped || m_bFlushing) return S_FALSE;
  }
  return DoRenderSample(sample);
}

HRESULT CBaseRenderer::EndOfStream() {
  bool running = false;
  {
    std::lock_guard<std::mutex> wait(m_waitLock);
    running = m_waitState == State_Running;
    // The end is reported at once when running; otherwise it is remembered for Run.
    if (!running) m_bEOS = true;
  }
  if (running) NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

HRESULT CBaseRenderer::BeginFlush() {
  {
    std::lock_guard<std::mutex> wait(m_waitLock);
    m_bFlushing = true;
    m_bEOS = false;
  }
  m_stateChanged.notify_all();
  return S_OK;
}

HRESULT CBaseRenderer::EndFlush() {
  std::lock_guard<std::mutex> wait(m_waitLock);
  m_bFlushing = false;
  // This lets the first sample after a flush be shown again while paused.
  m_bFirstShown = false;
  return S_OK;
}

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID clsid, const char* name, LPUNKNOWN outer, HRESULT* result)
    : CBaseRenderer(clsid, name, outer, result) {}
