// The sample grabber of the MP3 decoding graph: an in-place filter that takes
// only the media type it is told to accept and hands every sample that
// passes to a callback. Its input can offer an allocator over a caller's
// own buffer.
#pragma once

#include "platform/dshow/base_classes.h"

inline constexpr CLSID CLSID_Zq_CSampleGrabber = {0x2FA4F053, 0x6D60, 0x4CB0, {0x95, 0x03, 0x8E, 0x89, 0x23, 0x4F, 0x3F, 0x73}};

// Called on the streaming thread for every sample; its result is the
// transform's.
using SAMPLEGRABBERCALLBACK = HRESULT (*)(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          BOOL discontinuity, void* user);

class Zq_CSampleGrabber;

// Hands out one sample over the caller's delivery buffer.
class SampleGrabberAllocator final : public CBaseAllocator {
 public:
  SampleGrabberAllocator(HRESULT* result, BYTE* buffer, LONG size);
  ~SampleGrabberAllocator() override;

 protected:
  HRESULT Alloc() override;
  void Free() override;

 private:
  void ReallyFree();

  BYTE* buffer_;
  LONG bufferSize_;
};

class SampleGrabberInputPin final : public CTransInPlaceInputPin {
 public:
  SampleGrabberInputPin(Zq_CSampleGrabber* filter, HRESULT* result);
  ~SampleGrabberInputPin() override;

  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT SetDeliveryBuffer(const ALLOCATOR_PROPERTIES& properties, BYTE* buffer);
  REFERENCE_TIME SegmentStart() const { return m_tStart; }

 private:
  SampleGrabberAllocator* ownAllocator_ = nullptr;  // counted
};

class Zq_CSampleGrabber final : public CTransInPlaceFilter {
 public:
  explicit Zq_CSampleGrabber(HRESULT* result);

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT Transform(IMediaSample* sample) override;
  HRESULT EndFlush() override;

  HRESULT SetAcceptedMediaType(const CMediaType* type);
  HRESULT GetConnectedMediaType(CMediaType* type);
  HRESULT SetCallback(SAMPLEGRABBERCALLBACK callback, void* user);
  HRESULT SetDeliveryBuffer(const ALLOCATOR_PROPERTIES& properties, BYTE* buffer);

 private:
  CCritSec callbackLock_;
  CMediaType accepted_;
  SAMPLEGRABBERCALLBACK callback_ = nullptr;
  void* user_ = nullptr;
  BOOL discontinuityPending_ = TRUE;
};

// With one reference; none when out of memory.
Zq_CSampleGrabber* CreateSampleGrabber(HRESULT* result);
