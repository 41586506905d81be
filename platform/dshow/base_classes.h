// The filter base classes: what a filter of the caller's own (a source over
// memory, a sample grabber) is built on, and what the layer's own filters use.
//
// The classes follow the usual DirectShow base-class contract:
// - CUnknown gives reference counting and a NonDelegatingQueryInterface that
//   derived classes extend; DECLARE_IUNKNOWN forwards the interfaces' IUnknown
//   methods to it. Aggregation is not offered (the outer object is ignored).
// - CBaseFilter keeps the state, the graph and the clock, and drives its pins
//   through GetPinCount/GetPin. Pins are part of their filter: they forward
//   their reference counts to it and die with it.
// - CBasePin runs the connection protocol (Connect, AgreeMediaType,
//   AttemptConnection, ReceiveConnection) over the virtuals CheckConnect,
//   CheckMediaType, GetMediaType, SetMediaType, CompleteConnect, BreakConnect.
// - CBaseOutputPin and CBaseInputPin add the push transport (IMemInputPin)
//   and the allocator negotiation (DecideAllocator, DecideBufferSize).
// - CBaseAllocator / CMemAllocator hand out CMediaSample objects over memory;
//   a sample whose last reference goes returns to its allocator.
// - CTransInPlaceFilter passes samples through Transform on their way down,
//   sharing one allocator between its input and output when the downstream
//   pin accepts it, and copying into an output buffer otherwise.
// Locks: each filter has one CCritSec for state and connections (m_pLock);
// transform filters add m_csReceive around the streaming path.
#pragma once

#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"

// A recursive lock, as the filter code expects: one thread may take it again.
class CCritSec {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  // For waits on a condition under this lock.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* lock_;
};

// An event between threads of a graph: manual or automatic reset.
class CAMEvent {
 public:
  explicit CAMEvent(BOOL manualReset = FALSE) : manual_(manualReset != FALSE) {}
  void Set();
  void Reset();
  // True when set within the time-out (INFINITE waits for ever).
  BOOL Wait(DWORD timeoutMs = INFINITE);
  BOOL Check() { return Wait(0); }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_ = false;
};

struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

class CUnknown : public INonDelegatingUnknown {
 public:
  CUnknown(const char* objectName, LPUNKNOWN outer, HRESULT* result = nullptr);
  virtual ~CUnknown() = default;
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // The IUnknown that every interface's own methods forward to; it is also
  // the object's identity for IID_IUnknown.
  LPUNKNOWN GetOwner() const { return const_cast<Owner*>(&owner_); }

 protected:
  volatile LONG m_cRef = 0;

 private:
  struct Owner final : IUnknown {
    explicit Owner(CUnknown* self) : self(self) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      return self->NonDelegatingQueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return self->NonDelegatingAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return self->NonDelegatingRelease(); }
    CUnknown* self;
  };
  Owner owner_{this};
};

// Hands out `object` (as `iid`'s interface) with a reference.
HRESULT GetInterface(LPUNKNOWN object, void** out);

#define DECLARE_IUNKNOWN                                                                               \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {                       \
    return GetOwner()->QueryInterface(iid, object);                                                    \
  }                                                                                                    \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }                           \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }

// An AM_MEDIA_TYPE that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  CMediaType(const AM_MEDIA_TYPE& type);  // NOLINT: copies, as the SDK type does
  CMediaType(const CMediaType& type);
  ~CMediaType();
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  CMediaType& operator=(const CMediaType& type);
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }

  HRESULT Set(const AM_MEDIA_TYPE& type);
  BOOL IsValid() const { return !(majortype == GUID_NULL); }
  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  void SetSampleSize(ULONG size);
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
  ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Copies `length` bytes as the format block; false when out of memory.
  BOOL SetFormat(const BYTE* format, ULONG length);
  BYTE* AllocFormatBuffer(ULONG length);
  void ResetFormatBuffer();
  // Every part equal, except that GUID_NULL parts of `partial` match anything.
  BOOL MatchesPartial(const CMediaType* partial) const;
  BOOL IsPartiallySpecified() const;
  void InitMediaType();
};

class CBasePin;
class CBaseFilter;

class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  CBaseFilter(const char* name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* result = nullptr);
  ~CBaseFilter() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

  BOOL IsActive();
  BOOL IsStopped();
  // Sends an event to the graph, when the filter is in one.
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  IFilterGraph* GetFilterGraph() { return m_pGraph; }

 protected:
  FILTER_STATE m_State = State_Stopped;
  IReferenceClock* m_pClock = nullptr;
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  CCritSec* m_pLock;
  std::u16string m_pName;
  IFilterGraph* m_pGraph = nullptr;      // not a counted reference: the graph owns the filter
  IMediaEventSink* m_pSink = nullptr;    // the graph's sink, not counted either
};

class CBasePin : public CUnknown, public IPin {
 public:
  CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
           PIN_DIRECTION direction);
  ~CBasePin() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  // A pin lives as long as its filter: its references are the filter's.
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override = 0;
  HRESULT STDMETHODCALLTYPE EndFlush() override = 0;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // The connection protocol's hooks.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT SetMediaType(const CMediaType* type);
  // The pin's preferred types, from position 0; VFW_S_NO_MORE_ITEMS past
  // the last.
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

  BOOL IsConnected() const { return m_Connected != nullptr; }
  IPin* GetConnected() { return m_Connected; }
  CMediaType& CurrentMediaType() { return m_mt; }
  PIN_DIRECTION GetDirection() const { return m_dir; }
  BOOL IsStopped() { return m_pFilter->IsStopped(); }
  LPCWSTR Name() const { return reinterpret_cast<LPCWSTR>(m_pName.c_str()); }

 protected:
  virtual HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* type);
  virtual HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
  HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);
  HRESULT DisconnectInternal();

  std::u16string m_pName;
  IPin* m_Connected = nullptr;  // counted
  PIN_DIRECTION m_dir;
  CCritSec* m_pLock;
  CBaseFilter* m_pFilter;
  CMediaType m_mt;
  REFERENCE_TIME m_tStart = 0;
  REFERENCE_TIME m_tStop = 0x7FFFFFFFFFFFFFFFLL;
  double m_dRate = 1.0;
};

class CMediaSample;
class CBaseAllocator;

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);
  ~CBaseOutputPin() override;

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Picks the allocator: the downstream pin's when it takes our sizes, else
  // one of our own (InitAllocator); the chosen one is told to the input pin.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT InitAllocator(IMemAllocator** allocator);
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                    DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // An output pin takes none of these from upstream.
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

  IMemInputPin* ConnectedIMemInputPin() { return m_pInputPin; }
  IMemAllocator* PeekAllocator() const { return m_pAllocator; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // counted
  IMemInputPin* m_pInputPin = nullptr;    // counted
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);
  ~CBaseInputPin() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  HRESULT BreakConnect() override;
  HRESULT Inactive() override;
  // S_OK while samples may flow: not stopped and not flushing.
  virtual HRESULT CheckStreaming();

  BOOL IsReadOnly() const { return m_bReadOnly; }
  BOOL IsFlushing() const { return m_bFlushing; }
  IMemAllocator* PeekAllocator() const { return m_pAllocator; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // counted
  BOOL m_bReadOnly = FALSE;
  BOOL m_bFlushing = FALSE;
};

class CMediaSample : public IMediaSample {
 public:
  CMediaSample(const char* name, CBaseAllocator* allocator, HRESULT* result, LPBYTE buffer = nullptr,
               LONG length = 0);
  virtual ~CMediaSample();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // The last reference returns the sample to its allocator.
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT SetPointer(BYTE* buffer, LONG length);

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
  LONG STDMETHODCALLTYPE GetSize() override;
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) override;
  HRESULT STDMETHODCALLTYPE IsPreroll() override;
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) override;
  LONG STDMETHODCALLTYPE GetActualDataLength() override;
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override;
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) override;
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  // Sample property flags.
  static constexpr DWORD kSyncPoint = 0x1;
  static constexpr DWORD kPreroll = 0x2;
  static constexpr DWORD kDiscontinuity = 0x4;
  static constexpr DWORD kTimeValid = 0x10;
  static constexpr DWORD kStopValid = 0x100;
  static constexpr DWORD kMediaTimeValid = 0x20;

  CMediaSample* m_pNext = nullptr;  // the allocator's free list
  DWORD m_dwFlags = 0;
  LPBYTE m_pBuffer;
  LONG m_lActual = 0;
  LONG m_cbBuffer;
  CBaseAllocator* m_pAllocator;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_End = 0;
  LONGLONG m_MediaStart = 0;
  LONG m_MediaEnd = 0;
  AM_MEDIA_TYPE* m_pMediaType = nullptr;
  volatile LONG m_cRef = 0;
};

class CBaseAllocator : public CUnknown, public IMemAllocator {
 public:
  CBaseAllocator(const char* name, LPUNKNOWN outer, HRESULT* result);
  ~CBaseAllocator() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Commit() override;
  HRESULT STDMETHODCALLTYPE Decommit() override;
  // Waits for a free sample (AM_GBF_NOWAIT fails at once instead);
  // VFW_E_NOT_COMMITTED while decommitted.
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                      DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;

  // The free list of samples.
  class CSampleList {
   public:
    CMediaSample* Head() const { return head_; }
    void Add(CMediaSample* sample);
    CMediaSample* RemoveHead();
    int GetCount() const { return count_; }

   private:
    CMediaSample* head_ = nullptr;
    int count_ = 0;
  };

 protected:
  // Makes m_lCount samples of m_lSize bytes (called by Commit when the
  // properties changed); Free releases them once all are back.
  virtual HRESULT Alloc();
  virtual void Free() = 0;

  CCritSec m_cs;
  CSampleList m_lFree;
  std::condition_variable_any m_evFree;
  LONG m_lAllocated = 0;
  LONG m_lCount = 0;
  LONG m_lSize = 0;
  LONG m_lAlignment = 0;
  LONG m_lPrefix = 0;
  BOOL m_bChanged = FALSE;
  BOOL m_bCommitted = FALSE;
  BOOL m_bDecommitInProgress = FALSE;
};

class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(const char* name, LPUNKNOWN outer, HRESULT* result);
  ~CMemAllocator() override;

  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;

 protected:
  HRESULT Alloc() override;
  void Free() override;
  void ReallyFree();

  LPBYTE m_pBuffer = nullptr;
};

class CTransformFilter;
class CTransInPlaceFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* result, LPCWSTR pinName);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;

  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 protected:
  CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* result, LPCWSTR pinName);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 protected:
  CTransformFilter* m_pTransformFilter;
};

// A filter with one input and one output whose samples pass through a
// transformation. Derived filters make their pins in their constructor when
// they need pins of their own; GetPin makes the standard ones otherwise.
class CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid);
  ~CTransformFilter() override;

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;

  virtual HRESULT Receive(IMediaSample* sample) = 0;
  virtual HRESULT CheckInputType(const CMediaType* type) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;
  virtual HRESULT StartStreaming() { return S_OK; }
  virtual HRESULT StopStreaming() { return S_OK; }
  virtual HRESULT CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }
  virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
  virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
  virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  CTransformInputPin* InputPin() { return m_pInput; }
  CTransformOutputPin* OutputPin() { return m_pOutput; }

 protected:
  friend class CTransformInputPin;
  friend class CTransformOutputPin;

  CCritSec m_csFilter;
  CCritSec m_csReceive;
  CTransformInputPin* m_pInput = nullptr;    // owned
  CTransformOutputPin* m_pOutput = nullptr;  // owned
  BOOL m_bEOSDelivered = FALSE;
  BOOL m_bSampleSkipped = FALSE;
  BOOL m_bQualityChanged = FALSE;
};

class CTransInPlaceInputPin : public CTransformInputPin {
 public:
  CTransInPlaceInputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* result, LPCWSTR pinName);

  // With the output connected, the allocator is the downstream pin's, so one
  // buffer serves both sides.
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT CheckMediaType(const CMediaType* type) override;

 protected:
  CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceOutputPin : public CTransformOutputPin {
 public:
  CTransInPlaceOutputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* result, LPCWSTR pinName);

  HRESULT CheckMediaType(const CMediaType* type) override;
  // The one type offered: the input's.
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // Offers the input's allocator first, so that samples pass unchanged.
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;

 protected:
  CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceFilter : public CTransformFilter {
 public:
  CTransInPlaceFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* result,
                      bool modifiesData = true);

  CBasePin* GetPin(int n) override;
  HRESULT Receive(IMediaSample* sample) override;
  // Changes the sample in place; S_FALSE drops it.
  virtual HRESULT Transform(IMediaSample* sample) = 0;

  // The output takes exactly the input's type.
  HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }

  BOOL UsingDifferentAllocators() const;
  bool ModifiesData() const { return m_bModifiesData; }

 protected:
  // A copy of the sample in an output buffer, for when the two sides use
  // different allocators.
  IMediaSample* Copy(IMediaSample* source);

  bool m_bModifiesData;
};

// Makes a filter of the layer's own and hands out the interface asked for:
// the creation function of its CoCreateInstance class.
template <typename Filter>
HRESULT CreateLayerFilter(REFIID iid, void** object) {
  auto* filter = new (std::nothrow) Filter();
  if (filter == nullptr) return E_OUTOFMEMORY;
  filter->NonDelegatingAddRef();
  HRESULT hr = filter->NonDelegatingQueryInterface(iid, object);
  filter->NonDelegatingRelease();
  return hr;
}

// Enumerators over a filter's pins and a pin's preferred media types.
HRESULT CreatePinEnumerator(CBaseFilter* filter, IEnumPins** pins);
HRESULT CreateMediaTypeEnumerator(CBasePin* pin, IEnumMediaTypes** types);

// A WCHAR string copied into task memory (QueryId, QueryVendorInfo).
LPWSTR CopyWideToTaskMemory(const std::u16string& text);
std::u16string WideString(LPCWSTR text);

class CBaseRenderer;

// The one input pin of a renderer: it hands types, samples, ends of stream
// and flushes to its filter.
class CRendererInputPin : public CBaseInputPin {
 public:
  CRendererInputPin(CBaseRenderer* renderer, CCritSec* lock, HRESULT* result, LPCWSTR pinName);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

 protected:
  CBaseRenderer* m_pRenderer;
};

// A filter that takes samples on one input and shows each at its
// presentation time on the graph's clock (at once when the graph has no
// clock or the sample no time). Paused, it shows the first sample it gets
// and holds the stream until it runs; at the end of the stream it reports
// EC_COMPLETE once it runs. Derived renderers say which types they take and
// how a sample is shown; DoRenderSample runs on the streaming thread.
class CBaseRenderer : public CBaseFilter {
 public:
  CBaseRenderer(REFCLSID clsid, const char* name, LPUNKNOWN outer, HRESULT* result);
  ~CBaseRenderer() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  // The first sample that arrives while paused; renderers that show
  // pictures show it.
  virtual void OnReceiveFirstSample(IMediaSample*) {}

  HRESULT Receive(IMediaSample* sample);
  HRESULT EndOfStream();
  HRESULT BeginFlush();
  HRESULT EndFlush();

 protected:
  // Waits until the sample's time has come, the filter stops, or a flush
  // begins; true when the sample is to be shown.
  bool WaitForPresentation(IMediaSample* sample);
  // The clock's time, or -1 without a clock.
  REFERENCE_TIME ClockTime();

  CCritSec m_InterfaceLock;  // the filter's state and connections
  std::mutex m_waitLock;     // the streaming thread's waits
  std::condition_variable m_stateChanged;
  CRendererInputPin* m_pInputPin = nullptr;  // owned
  // Under m_waitLock: what the streaming thread sees of the state.
  FILTER_STATE m_waitState = State_Stopped;
  REFERENCE_TIME m_waitStart = 0;
  bool m_bFlushing = false;
  bool m_bEOS = false;
  bool m_bFirstShown = false;
};

// A renderer of pictures: the first sample received while paused is shown
// at once, so a paused graph shows its picture.
class CBaseVideoRenderer : public CBaseRenderer {
 public:
  CBaseVideoRenderer(REFCLSID clsid, const char* name, LPUNKNOWN outer, HRESULT* result);
  void OnReceiveFirstSample(IMediaSample* sample) override { DoRenderSample(sample); }
};
