/*
 * A DirectShow in-place transform filter that hands each sample to a caller-set callback.
 * Timestamps are shifted by the input pin's segment start, and the first sample after a flush is
 * flagged as a discontinuity. The caller may supply one delivery buffer before either pin
 * connects; the input pin then offers its own allocator, whose single sample wraps that buffer.
 * Accepted input types can be narrowed by major type, subtype and format type. The callback and
 * accepted type share one lock with Transform.
 */
#include "runtime/sound/sample_grabber_filter.h"

#include <new>

// ---- SampleGrabberAllocator ----------------------------------------------------

SampleGrabberAllocator::SampleGrabberAllocator(HRESULT* result, BYTE* buffer, LONG size)
    : CBaseAllocator("SampleGrabberAllocator", nullptr, result), buffer_(buffer), bufferSize_(size) {}

// Decommits, then deletes the sample.
SampleGrabberAllocator::~SampleGrabberAllocator() {
  Decommit();
  ReallyFree();
}

// After the base Alloc, an existing unchanged allocation is kept. Otherwise exactly one buffer no
// larger than the caller's buffer is required, and one sample wraps the whole caller buffer.
HRESULT SampleGrabberAllocator::Alloc() {
  CAutoLock lock(&m_cs);
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr)) return hr;
  if (m_lAllocated != 0 && !m_bChanged) return S_OK;
  if (m_lCount != 1 || m_lSize > bufferSize_) return E_INVALIDARG;
  ReallyFree();
  auto* sample = new (std::nothrow) CMediaSample("SampleGrabber sample", this, &hr, buffer_, bufferSize_);
  if (sample == nullptr) return E_OUTOFMEMORY;
  m_lFree.Add(sample);
  m_lAllocated = 1;
  m_bChanged = FALSE;
  return S_OK;
}

// The sample stays for the next commit; the buffer is the caller's.
void SampleGrabberAllocator::Free() {}

// Deletes every sample on the free list.
void SampleGrabberAllocator::ReallyFree() {
  CAutoLock lock(&m_cs);
  while (CMediaSample* sample = m_lFree.RemoveHead()) delete sample;
  m_lAllocated = 0;
}

// ---- SampleGrabberInputPin -----------------------------------------------------

SampleGrabberInputPin::SampleGrabberInputPin(Zq_CSampleGrabber* filter, HRESULT* result)
    : CTransInPlaceInputPin("SampleGrabberInputPin", filter, result, u"Input") {}

// Drops the reference taken when SetDeliveryBuffer stored the allocator.
SampleGrabberInputPin::~SampleGrabberInputPin() {
  if (ownAllocator_ != nullptr) ownAllocator_->Release();
}

// Hands out the pin's own allocator with an added reference when one is set; otherwise the base
// allocator.
HRESULT SampleGrabberInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (ownAllocator_ != nullptr) {
    ownAllocator_->AddRef();
    *allocator = ownAllocator_;
    return S_OK;
  }
  return CTransInPlaceInputPin::GetAllocator(allocator);
}

// Requires exactly one buffer, a non-null pointer and a positive size. The new allocator replaces
// the old one only after SetProperties succeeds.
HRESULT SampleGrabberInputPin::SetDeliveryBuffer(const ALLOCATOR_PROPERTIES& properties, BYTE* buffer) {
  if (properties.cBuffers != 1 || buffer == nullptr || properties.cbBuffer <= 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  auto* made = new (std::nothrow) SampleGrabberAllocator(&hr, buffer, properties.cbBuffer);
  if (made == nullptr) return E_OUTOFMEMORY;
  // This reference is the one ownAllocator_ keeps; on failure its Release destroys the allocator.
  made->AddRef();
  ALLOCATOR_PROPERTIES wanted = properties;
  ALLOCATOR_PROPERTIES actual;
  hr = made->SetProperties(&wanted, &actual);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  if (ownAllocator_ != nullptr) ownAllocator_->Release();
  ownAllocator_ = made;
  return S_OK;
}

// ---- Zq_CSampleGrabber ---------------------------------------------------------

Zq_CSampleGrabber::Zq_CSampleGrabber(HRESULT* result)
    : CTransInPlaceFilter("SampleGrabber", nullptr, CLSID_Zq_CSampleGrabber, result, false) {
  HRESULT hr = S_OK;
  m_pInput = new (std::nothrow) SampleGrabberInputPin(this, &hr);
  m_pOutput = new (std::nothrow) CTransInPlaceOutputPin("SampleGrabberOutputPin", this, &hr, u"Output");
  if (result != nullptr && (m_pInput == nullptr || m_pOutput == nullptr)) *result = E_OUTOFMEMORY;
  // An empty accepted type makes CheckInputType accept every type.
  accepted_.InitMediaType();
}

// A GUID_NULL field in accepted_ matches anything.
HRESULT Zq_CSampleGrabber::CheckInputType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  CAutoLock lock(&callbackLock_);
  if (accepted_.majortype != GUID_NULL && accepted_.majortype != type->majortype) return VFW_E_TYPE_NOT_ACCEPTED;
  if (accepted_.subtype != GUID_NULL && accepted_.subtype != type->subtype) return VFW_E_TYPE_NOT_ACCEPTED;
  if (accepted_.formattype != GUID_NULL && accepted_.formattype != type->formattype) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

// With no callback set, samples pass through untouched. The callback's result becomes Transform's
// result.
HRESULT Zq_CSampleGrabber::Transform(IMediaSample* sample) {
  CAutoLock lock(&callbackLock_);
  if (callback_ == nullptr) return S_OK;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  sample->GetTime(&start, &stop);
  REFERENCE_TIME offset = static_cast<SampleGrabberInputPin*>(m_pInput)->SegmentStart();
  start += offset;
  stop += offset;
  BOOL discontinuity = discontinuityPending_ || sample->IsDiscontinuity() == S_OK;
  discontinuityPending_ = FALSE;
  return callback_(sample, &start, &stop, discontinuity, user_);
}

// The lock is released before the base EndFlush runs.
HRESULT Zq_CSampleGrabber::EndFlush() {
  {
    CAutoLock lock(&callbackLock_);
    discontinuityPending_ = TRUE;
  }
  return CTransInPlaceFilter::EndFlush();
}

// Null resets accepted_ so every type is accepted. Only the three GUIDs are copied, not any format
// block.
HRESULT Zq_CSampleGrabber::SetAcceptedMediaType(const CMediaType* type) {
  CAutoLock lock(&callbackLock_);
  if (type == nullptr) {
    accepted_.InitMediaType();
    return S_OK;
  }
  accepted_.InitMediaType();
  accepted_.majortype = type->majortype;
  accepted_.subtype = type->subtype;
  accepted_.formattype = type->formattype;
  return S_OK;
}

HRESULT Zq_CSampleGrabber::GetConnectedMediaType(CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  if (m_pInput == nullptr || !m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
  *type = m_pInput->CurrentMediaType();
  return S_OK;
}

HRESULT Zq_CSampleGrabber::SetCallback(SAMPLEGRABBERCALLBACK callback, void* user) {
  CAutoLock lock(&callbackLock_);
  callback_ = callback;
  user_ = user;
  return S_OK;
}

// Refused while either pin is connected, so the buffer can only be set before connection.
HRESULT Zq_CSampleGrabber::SetDeliveryBuffer(const ALLOCATOR_PROPERTIES& properties, BYTE* buffer) {
  CAutoLock lock(&m_csFilter);
  if ((m_pInput != nullptr && m_pInput->IsConnected()) || (m_pOutput != nullptr && m_pOutput->IsConnected())) {
    return E_INVALIDARG;
  }
  return static_cast<SampleGrabberInputPin*>(m_pInput)->SetDeliveryBuffer(properties, buffer);
}

// Returns the filter holding one reference. On failure it returns null, with the error written to
// result when result is given.
Zq_CSampleGrabber* CreateSampleGrabber(HRESULT* result) {
  HRESULT hr = S_OK;
  auto* grabber = new (std::nothrow) Zq_CSampleGrabber(&hr);
  if (grabber == nullptr) hr = E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete grabber;
    if (result != nullptr) *result = hr;
    return nullptr;
  }
  grabber->NonDelegatingAddRef();
  if (result != nullptr) *result = S_OK;
  return grabber;
}
