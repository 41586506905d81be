/*
 * Implements a COM-style media pipeline in which filters own pins, pins negotiate a media type and
 * then an allocator, and allocators hand out pooled samples that travel from output pins to the
 * input pins connected to them. On the output side a connection runs Connect, AgreeMediaType,
 * TryMediaTypes and AttemptConnection; on the input side it runs ReceiveConnection. Each step
 * calls the overridable CheckConnect, CheckMediaType, SetMediaType and CompleteConnect, and calls
 * BreakConnect to undo its work on failure. Filter state changes reach the connected pins: output
 * pins commit their allocator when activated, and both pin kinds decommit theirs when deactivated.
 * Samples from GetBuffer are reference counted, hold a reference on their allocator, and return to
 * its free list on their last release. The transform classes route pin callbacks into a filter,
 * and the in-place variant shares one allocator across both pins, copying only when the two sides
 * end up with different allocators.
 */
#include "platform/dshow/base_classes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/com/com.h"
#include "platform/dshow/interface_enumerator.h"

// ---- small helpers ----------------------------------------------------------

std::u16string WideString(LPCWSTR text) {
  // A null pointer yields an empty string; otherwise the text is read up to its terminating zero,
  // treating each WCHAR unit as a char16_t.
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// Returns a zero-terminated copy in COM task memory that the caller frees with CoTaskMemFree, or
// null when allocation fails.
LPWSTR CopyWideToTaskMemory(const std::u16string& text) {
  // size() + 1 leaves room for the terminator, which c_str() supplies, so "ab" takes 3 units, or 6
  // bytes.
  auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (out != nullptr) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return out;
}

namespace {

// Copies into a fixed buffer of capacity units, truncating when needed and always terminating. A
// 200-unit name copied into capacity 128 writes 127 units and puts the zero at index 127. capacity
// must be at least 1, or capacity - 1 wraps around.
void CopyName(WCHAR* out, size_t capacity, const std::u16string& name) {
  size_t n = std::min(name.size(), capacity - 1);
  std::memcpy(out, name.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

// Returns the value after the addition, so callers see the new count; the operation is
// sequentially consistent.
LONG AtomicAdd(volatile LONG* value, LONG delta) {
  return __atomic_add_fetch(value, delta, __ATOMIC_SEQ_CST);
}

}  // namespace

// Wakes every waiter. The flag stays set until Reset is called or, for an auto-reset event, until
// one waiter consumes it.
void CAMEvent::Set() {
  std::lock_guard<std::mutex> guard(mutex_);
  set_ = true;
  cv_.notify_all();
}

// No waiter is woken; later Wait calls block until the next Set.
void CAMEvent::Reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  set_ = false;
}

// Returns TRUE when the event was set within timeoutMs and FALSE on timeout; INFINITE waits
// without limit. The predicate makes a spurious wakeup go back to waiting.
BOOL CAMEvent::Wait(DWORD timeoutMs) {
  std::unique_lock<std::mutex> guard(mutex_);
  auto ready = [this] { return set_; };
  bool ok = timeoutMs == INFINITE ? (cv_.wait(guard, ready), true)
                                  : cv_.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
  // Auto-reset: the first waiter to get the mutex consumes the signal, and the others woken by the
  // same notify_all see the flag cleared and keep waiting.
  if (ok && !manual_) set_ = false;
  return ok ? TRUE : FALSE;
}

// ---- media types ------------------------------------------------------------

void FreeMediaType(AM_MEDIA_TYPE& type) {
  // Frees pbFormat when either field shows a block. Zeroing both afterwards makes a second call
  // harmless.
  if (type.cbFormat != 0 || type.pbFormat != nullptr) CoTaskMemFree(type.pbFormat);
  type.cbFormat = 0;
  type.pbFormat = nullptr;
  // pUnk holds a counted reference, so it is released once and then cleared.
  if (type.pUnk != nullptr) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

// Meant for types made by CreateMediaType: it frees the contents and then the struct itself, both
// of which are task memory. A null pointer is ignored.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

// Makes a deep copy. The struct is first copied bitwise, then the format block is duplicated into
// fresh task memory and pUnk gains a reference, so source and target can be freed independently.
// Whatever target held before is overwritten without being freed.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  if (target == nullptr || source == nullptr) return E_POINTER;
  *target = *source;
  // A block is copied only when both the size and the pointer are set. A size with a null pointer,
  // or the reverse, leaves the target with no format.
  if (source->cbFormat != 0 && source->pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    // The pointer copied from source has already been replaced by the null allocation result, so
    // freeing target never touches the source's block.
    if (target->pbFormat == nullptr) {
      target->cbFormat = 0;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->cbFormat = 0;
    target->pbFormat = nullptr;
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

// Allocates a whole AM_MEDIA_TYPE in task memory and deep-copies source into it; the result is
// freed with DeleteMediaType. If either allocation fails it returns null and leaves nothing
// allocated.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

// Every constructor starts from the defaults set by InitMediaType before applying a major type or
// a copy.
CMediaType::CMediaType() { InitMediaType(); }

// majorType must be non-null; all other fields keep their defaults.
CMediaType::CMediaType(const GUID* majorType) {
  InitMediaType();
  majortype = *majorType;
}

// Deep-copies a plain AM_MEDIA_TYPE. If the copy fails, the object is left with the defaults.
CMediaType::CMediaType(const AM_MEDIA_TYPE& type) {
  InitMediaType();
  Set(type);
}

// The base is value-initialized and then reset to the defaults before Set deep-copies the other
// object.
CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE() {
  InitMediaType();
  Set(type);
}

// Releases the format block and the pUnk reference this object owns.
CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  Set(type);
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& type) {
  Set(type);
  return *this;
}

// Two types are equal when the three GUIDs, the format size and the format bytes all match. The
// sample-size fields and pUnk are not compared.
bool CMediaType::operator==(const CMediaType& other) const {
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

// Replaces the contents with a deep copy. Self-assignment returns early, because freeing first
// would destroy the source. If the copy fails, the object is reset to the defaults rather than
// left half-copied.
HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  if (&type == this) return S_OK;
  FreeMediaType(*this);
  HRESULT hr = CopyMediaType(this, &type);
  if (FAILED(hr)) InitMediaType();
  return hr;
}

// A size of zero means variable-size samples, and lSampleSize then keeps its old value.
void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    bFixedSizeSamples = FALSE;
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

// Returns a format block of exactly length bytes, reusing the current block when the size already
// matches. If allocation fails, the old block and size are kept and null is returned. The returned
// block's contents are not cleared.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (length == cbFormat && pbFormat != nullptr) return pbFormat;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (block == nullptr) return nullptr;
  if (pbFormat != nullptr) CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return block;
}

// Copies length bytes from format. A length of 0 drops the format and reads nothing from format.
// Returns FALSE only when a new block cannot be allocated.
BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return TRUE;
  }
  BYTE* block = AllocFormatBuffer(length);
  if (block == nullptr) return FALSE;
  std::memcpy(block, format, length);
  return TRUE;
}

// Frees the format block and clears the size, so the pointer and size stay consistent.
void CMediaType::ResetFormatBuffer() {
  if (pbFormat != nullptr) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

// Matches against a template whose GUID_NULL fields act as wildcards. When the template names a
// format type, the format size and bytes must also be identical; otherwise the format is not
// compared at all. For example, a template holding only a major type M matches every type with
// major type M, whatever its subtype and format.
BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (!(partial->majortype == GUID_NULL) && !(majortype == partial->majortype)) return FALSE;
  if (!(partial->subtype == GUID_NULL) && !(subtype == partial->subtype)) return FALSE;
  if (!(partial->formattype == GUID_NULL)) {
    if (!(formattype == partial->formattype) || cbFormat != partial->cbFormat) return FALSE;
    if (cbFormat != 0 && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0) return FALSE;
  }
  return TRUE;
}

// A type counts as partial when its major type or its format type is unset. A missing subtype
// alone does not make it partial.
BOOL CMediaType::IsPartiallySpecified() const { return majortype == GUID_NULL || formattype == GUID_NULL; }

// Zeroes only the AM_MEDIA_TYPE base and then defaults to fixed-size samples of size 1. Nothing is
// freed, so an object that already holds a format needs FreeMediaType first.
void CMediaType::InitMediaType() {
  std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
  lSampleSize = 1;
  bFixedSizeSamples = TRUE;
}

// ---- CUnknown ----------------------------------------------------------------

CUnknown::CUnknown(const char*, LPUNKNOWN, HRESULT*) {}

// Only IID_IUnknown is answered here, and the pointer handed out is the object returned by
// GetOwner rather than this. Derived classes check their own interfaces first and fall back to
// this method.
HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown) return GetInterface(GetOwner(), object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// Returns the new count.
ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(AtomicAdd(&m_cRef, 1)); }

// Destroys the object when the count reaches zero; otherwise it returns the remaining count.
ULONG CUnknown::NonDelegatingRelease() {
  LONG left = AtomicAdd(&m_cRef, -1);
  if (left == 0) {
    // Guards against a destructor that takes and drops a reference.
    m_cRef = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

// Stores object in out and adds a reference for the caller. object must be non-null.
HRESULT GetInterface(LPUNKNOWN object, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = object;
  object->AddRef();
  return S_OK;
}

// ---- enumerators -------------------------------------------------------------

namespace {

using PinEnumerator = InterfaceEnumerator<IEnumPins, IPin, IID_IEnumPins>;

// Enumerates a private snapshot of media types. Next hands out fresh copies, so the pin can change
// afterwards without affecting an enumeration already in progress.
class MediaTypeEnumerator final : public ComObject<IEnumMediaTypes> {
 public:
  MediaTypeEnumerator(std::vector<CMediaType> types, size_t position)
      : types_(std::move(types)), position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Offer(iid, {IID_IEnumMediaTypes}, object);
  }
  // Fills up to count entries starting at the current position. The caller owns each returned type
  // and frees it with DeleteMediaType. For example, asking for 3 with 2 types left sets fetched to
  // 2 and returns S_FALSE. fetched may be null only when asking for a single item.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (types == nullptr) return E_POINTER;
    if (fetched == nullptr && count > 1) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && position_ < types_.size()) {
      types[n] = CreateMediaType(&types_[position_]);
      // A failed copy stops the loop early; entries already returned stay valid and are counted.
      if (types[n] == nullptr) break;
      ++position_;
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // Clamps at the end: skipping 5 from position 2 of 4 types leaves the position at 4 and returns
  // S_FALSE.
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    position_ = std::min(types_.size(), position_ + count);
    return position_ < types_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The clone copies both the snapshot and the current position, then moves through them
  // independently.
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new (std::nothrow) MediaTypeEnumerator(types_, position_);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<CMediaType> types_;
  size_t position_;
};

// Guards against a pin that never stops offering types.
constexpr int kMaxOfferedTypes = 64;

}  // namespace

// Builds the enumerator from the pins present at call time, leaving out any index for which GetPin
// returns null.
HRESULT CreatePinEnumerator(CBaseFilter* filter, IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  std::vector<IPin*> list;
  for (int i = 0; i < filter->GetPinCount(); ++i) {
    if (CBasePin* pin = filter->GetPin(i)) list.push_back(pin);
  }
  *pins = new (std::nothrow) PinEnumerator(std::move(list), 0);
  return *pins ? S_OK : E_OUTOFMEMORY;
}

// Collects the offered types by asking for index 0, 1, 2 and so on until the pin answers anything
// other than S_OK, VFW_S_NO_MORE_ITEMS included. A pin whose GetMediaType fails therefore yields
// an empty enumerator rather than an error.
HRESULT CreateMediaTypeEnumerator(CBasePin* pin, IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  std::vector<CMediaType> list;
  for (int i = 0; i < kMaxOfferedTypes; ++i) {
    CMediaType type;
    if (pin->GetMediaType(i, &type) != S_OK) break;
    list.push_back(type);
  }
  *types = new (std::nothrow) MediaTypeEnumerator(std::move(list), 0);
  return *types ? S_OK : E_OUTOFMEMORY;
}

// ---- CBaseFilter -------------------------------------------------------------

CBaseFilter::CBaseFilter(const char* name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* result)
    : CUnknown(name, outer, result), m_clsid(clsid), m_pLock(lock) {}

// Drops the clock reference taken by SetSyncSource.
CBaseFilter::~CBaseFilter() {
  if (m_pClock != nullptr) m_pClock->Release();
}

// Each listed interface, IUnknown included, is answered with the IBaseFilter pointer of this
// object.
HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist || iid == IID_IUnknown) {
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

// Deactivates every connected pin, keeping the first failure but still deactivating the rest, and
// always ends in State_Stopped. When the filter is already stopped, no pin is called.
HRESULT CBaseFilter::Stop() {
  CAutoLock lock(m_pLock);
  HRESULT result = S_OK;
  if (m_State != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin != nullptr && pin->IsConnected()) {
        HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  }
  m_State = State_Stopped;
  return result;
}

// From Stopped, activates each connected pin and returns the first failure with the state still
// Stopped. From Running, only the state changes to Paused.
HRESULT CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  if (m_State == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin != nullptr && pin->IsConnected()) {
        HRESULT hr = pin->Active();
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Paused;
  return S_OK;
}

// Records the start time first, then goes through Pause when stopped so the pins are active before
// they are told to run. Pause is an interface method, so a derived filter's Pause runs here too.
// From Paused, each connected pin is told to run; when already running, only the start time
// changes.
HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_pLock);
  m_tStart = start;
  if (m_State == State_Stopped) {
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  if (m_State != State_Running) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin != nullptr && pin->IsConnected()) {
        HRESULT hr = pin->Run(start);
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Running;
  return S_OK;
}

// Answers at once; the timeout argument is ignored.
HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_State;
  return S_OK;
}

// The new clock gains its reference before the old one is released, so passing the current clock
// again does not free it. Null clears the clock.
HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_pLock);
  if (clock != nullptr) clock->AddRef();
  if (m_pClock != nullptr) m_pClock->Release();
  m_pClock = clock;
  return S_OK;
}

// The caller receives a reference to the clock, or null with S_OK when no clock is set.
HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  *clock = m_pClock;
  if (m_pClock != nullptr) m_pClock->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) { return CreatePinEnumerator(this, pins); }

// Compares id exactly, case included, with each pin's Name. A null id matches only a pin whose
// name is empty. The pin found is returned with a reference.
HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  *pin = nullptr;
  std::u16string wanted = WideString(id);
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* p = GetPin(i);
    if (p != nullptr && WideString(p->Name()) == wanted) {
      *pin = p;
      p->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

// The name is copied, truncated to MAX_FILTER_NAME, and the caller receives a reference on the
// graph when there is one.
HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  CopyName(info->achName, MAX_FILTER_NAME, m_pName);
  info->pGraph = m_pGraph;
  if (m_pGraph != nullptr) m_pGraph->AddRef();
  return S_OK;
}

// Joining with a non-null graph stores the graph without taking a reference and adopts the given
// name. Leaving with null clears the name and the event sink.
HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_pLock);
  m_pGraph = graph;
  m_pSink = nullptr;
  if (graph != nullptr) {
    // The sink is the graph itself, which outlives its filters' membership:
    // no reference is kept.
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink)))) {
      m_pSink->Release();
    } else {
      m_pSink = nullptr;
    }
    m_pName = WideString(name);
  } else {
    m_pName.clear();
  }
  return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

BOOL CBaseFilter::IsActive() {
  CAutoLock lock(m_pLock);
  return m_State != State_Stopped;
}

BOOL CBaseFilter::IsStopped() { return m_State == State_Stopped; }

// Returns E_NOTIMPL when the graph offers no event sink. For EC_COMPLETE with param2 zero, this
// filter's IBaseFilter pointer is filled in as the sender.
HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_pSink;
  if (sink == nullptr) return E_NOTIMPL;
  if (code == EC_COMPLETE && param2 == 0) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(code, param1, param2);
}

// ---- CBasePin ----------------------------------------------------------------

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr, result),
      m_pName(WideString(pinName)),
      m_dir(direction),
      m_pLock(lock),
      m_pFilter(filter) {}

// Releases the reference on the connected pin if one is still held.
CBasePin::~CBasePin() {
  if (m_Connected != nullptr) m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IPin || iid == IID_IUnknown) return GetInterface(static_cast<IPin*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Pins keep no count of their own: AddRef and Release go to the owning filter, so holding a pin
// keeps its filter alive.
ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

// Entry point on the output side. It is refused while connected or when not stopped. A fully
// specified type is tried on its own; a partial type, or none, leads to negotiation over the types
// both pins enumerate.
HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (receivePin == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (type != nullptr) {
    CMediaType wanted(*type);
    return AgreeMediaType(receivePin, &wanted);
  }
  return AgreeMediaType(receivePin, nullptr);
}

// Tries the receiving pin's enumerated types first and then this pin's own, keeping only those
// that match the partial template. A pin whose enumeration fails is skipped. The result is the
// first success; otherwise it is the last error more specific than VFW_E_NO_ACCEPTABLE_TYPES, such
// as VFW_E_TYPE_NOT_ACCEPTED when a matching type was tried and refused.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
  if (type != nullptr && !type->IsPartiallySpecified()) return AttemptConnection(receivePin, type);
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  // The receiving pin's preferences first, then ours.
  for (int round = 0; round < 2; ++round) {
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = round == 0 ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
    if (FAILED(hr) || types == nullptr) continue;
    hr = TryMediaTypes(receivePin, type, types);
    types->Release();
    if (SUCCEEDED(hr)) return S_OK;
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES) last = hr;
  }
  return last;
}

// Walks the enumerator one type at a time until a connection succeeds or Next returns anything
// other than a single item. Each offered type is copied and then freed at once. The error returned
// is that of the last attempt, or VFW_E_NO_ACCEPTABLE_TYPES when no type matched.
HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* offered = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &offered, &fetched) != S_OK || fetched != 1) break;
    CMediaType candidate(*offered);
    DeleteMediaType(offered);
    if (partial != nullptr && !candidate.MatchesPartial(partial)) continue;
    HRESULT hr = AttemptConnection(receivePin, &candidate);
    if (SUCCEEDED(hr)) return S_OK;
    last = hr;
  }
  return last;
}

// Runs one complete handshake for a single type in a fixed order: CheckConnect, CheckMediaType,
// recording the peer, SetMediaType, the peer's ReceiveConnection, then CompleteConnect. Any
// failure releases the peer reference and calls BreakConnect, which undoes whatever CheckConnect
// acquired.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  if (hr == S_OK) {
    m_Connected = receivePin;
    m_Connected->AddRef();
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) {
      hr = receivePin->ReceiveConnection(this, type);
      if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receivePin);
        if (SUCCEEDED(hr)) return hr;
        // The peer has already accepted the connection, so it is told to drop it before this side
        // unwinds.
        receivePin->Disconnect();
      }
    }
  } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (m_Connected != nullptr) {
    m_Connected->Release();
    m_Connected = nullptr;
  }
  BreakConnect();
  return hr;
}

// The input side of the handshake, called from the connecting pin's AttemptConnection. It follows
// the same checks and order, without calling back to the peer. Any failure after CheckConnect
// calls BreakConnect and leaves no connection recorded.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (connector == nullptr || type == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  // Copying into a CMediaType lets the overridable checks receive the class type.
  CMediaType offered(*type);
  hr = CheckMediaType(&offered);
  if (hr != S_OK) {
    BreakConnect();
    return (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
  }
  m_Connected = connector;
  m_Connected->AddRef();
  hr = SetMediaType(&offered);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
  }
  return hr;
}

// Disconnecting is allowed only while stopped.
HRESULT CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  return DisconnectInternal();
}

// Returns S_FALSE when not connected. If BreakConnect fails, the connection is kept and the error
// is returned.
HRESULT CBasePin::DisconnectInternal() {
  if (m_Connected == nullptr) return S_FALSE;
  HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  m_Connected->Release();
  m_Connected = nullptr;
  return S_OK;
}

// When not connected, *pin receives null along with VFW_E_NOT_CONNECTED; when connected, the
// caller gets a reference.
HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

// Deep-copies the agreed type into caller memory, which the caller frees with FreeMediaType. When
// not connected, the struct is zeroed so that freeing it is harmless.
HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected == nullptr) {
    std::memset(type, 0, sizeof(*type));
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

// The caller receives a reference on the filter and must release pFilter. The name is truncated to
// MAX_PIN_NAME.
HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = m_pFilter;
  m_pFilter->AddRef();
  info->dir = m_dir;
  CopyName(info->achName, MAX_PIN_NAME, m_pName);
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

// The caller frees the id with CoTaskMemFree.
HRESULT CBasePin::QueryId(LPWSTR* id) {
  if (id == nullptr) return E_POINTER;
  *id = CopyWideToTaskMemory(m_pName);
  return *id ? S_OK : E_OUTOFMEMORY;
}

// Every check result other than S_OK, errors included, becomes S_FALSE.
HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  CMediaType offered(*type);
  return CheckMediaType(&offered) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) { return CreateMediaTypeEnumerator(this, types); }

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT CBasePin::EndOfStream() { return S_OK; }

// Stores the segment on this pin; the base class forwards nothing.
HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

// Deep-copies the type into m_mt, which is the type ConnectionMediaType later reports.
HRESULT CBasePin::SetMediaType(const CMediaType* type) { return m_mt.Set(*type); }

// Offers no types by default, so the enumerator CreateMediaTypeEnumerator builds for this pin is
// empty.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

// Refuses a peer of the same direction, such as two outputs or two inputs. A failing
// QueryDirection is passed on.
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION direction;
  HRESULT hr = pin->QueryDirection(&direction);
  if (FAILED(hr)) return hr;
  return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// Hooks for derived pins: BreakConnect undoes CheckConnect's work, and CompleteConnect runs after
// both sides have agreed on a type.
HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

// ---- CBaseOutputPin ----------------------------------------------------------

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_OUTPUT) {}

// Releases whatever a pin still connected at destruction holds.
CBaseOutputPin::~CBaseOutputPin() {
  if (m_pAllocator != nullptr) m_pAllocator->Release();
  if (m_pInputPin != nullptr) m_pInputPin->Release();
}

// Besides the direction check, the peer must offer IMemInputPin, the transport Deliver uses. The
// reference taken here is held until BreakConnect.
HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  if (FAILED(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin)))) {
    m_pInputPin = nullptr;
    return VFW_E_NO_TRANSPORT;
  }
  return S_OK;
}

// Chooses the allocator once the type is agreed. If this fails, AttemptConnection undoes the
// connection.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) { return DecideAllocator(m_pInputPin, &m_pAllocator); }

// The allocator is decommitted before it is released, so no buffers stay committed on an allocator
// others may still hold.
HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator != nullptr) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  if (m_pInputPin != nullptr) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  return S_OK;
}

// Commits the allocator for streaming. Without an allocator the connection never completed, which
// gives VFW_E_NO_ALLOCATOR.
HRESULT CBaseOutputPin::Active() {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

// Makes two attempts with the same request: first the input pin's own allocator, then one of ours
// from InitAllocator. In each attempt DecideBufferSize sizes the allocator and the input pin must
// accept it through NotifyAllocator. A failed attempt releases its allocator, so on total failure
// *allocator is null and the last error is returned.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  ALLOCATOR_PROPERTIES request{};
  // The result is ignored; a pin with no requirements, such as one answering E_NOTIMPL, leaves the
  // request zeroed.
  pin->GetAllocatorRequirements(&request);
  // A zero alignment becomes 1, because CMemAllocator::SetProperties rejects any alignment that is
  // not a positive power of two with VFW_E_BADALIGN.
  if (request.cbAlign == 0) request.cbAlign = 1;
  *allocator = nullptr;
  HRESULT hr = pin->GetAllocator(allocator);
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr)) {
      hr = pin->NotifyAllocator(*allocator, FALSE);
      if (SUCCEEDED(hr)) return S_OK;
    }
  }
  if (*allocator != nullptr) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  hr = InitAllocator(allocator);
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr)) {
      hr = pin->NotifyAllocator(*allocator, FALSE);
      if (SUCCEEDED(hr)) return S_OK;
    }
  }
  if (*allocator != nullptr) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  return hr;
}

// Creates a plain memory allocator and returns it through its IMemAllocator interface.
HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  HRESULT hr = S_OK;
  auto* memory = new (std::nothrow) CMemAllocator("Output pin allocator", nullptr, &hr);
  if (memory == nullptr) return E_OUTOFMEMORY;
  return memory->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}

// Fails with VFW_E_NO_ALLOCATOR until a connection has chosen an allocator; otherwise it may block
// in GetBuffer unless flags ask it not to wait.
HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                          DWORD flags) {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->GetBuffer(sample, start, end, flags);
}

// Returns the peer's Receive result; a CBaseInputPin peer, for example, answers S_FALSE while it
// is flushing.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (m_pInputPin == nullptr) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(sample);
}

// The stream control calls go through the connected peer's IPin interface rather than
// IMemInputPin.
HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(start, stop, rate);
}

// ---- CBaseInputPin -----------------------------------------------------------

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator != nullptr) m_pAllocator->Release();
}

// Adds IMemInputPin on top of the interfaces CBasePin answers.
HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

// Creates a plain memory allocator on the first call and keeps it, handing out another reference
// on each call. The upstream pin may use it or pick its own and report that through
// NotifyAllocator.
HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_pAllocator == nullptr) {
    HRESULT hr = S_OK;
    auto* memory = new (std::nothrow) CMemAllocator("Input pin allocator", nullptr, &hr);
    if (memory == nullptr) return E_OUTOFMEMORY;
    hr = memory->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
    if (FAILED(hr)) return hr;
  }
  *allocator = m_pAllocator;
  m_pAllocator->AddRef();
  return S_OK;
}

// Records the allocator upstream chose, referencing the new one before releasing the old, so
// notifying the same allocator twice is harmless. readOnly is stored as given.
HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (allocator == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  allocator->AddRef();
  if (m_pAllocator != nullptr) m_pAllocator->Release();
  m_pAllocator = allocator;
  m_bReadOnly = readOnly;
  return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// Only validates state: VFW_E_WRONG_STATE when stopped and S_FALSE while flushing. Derived pins
// process the sample after this returns S_OK.
HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  return CheckStreaming();
}

// Stops at the first result other than S_OK, so S_FALSE also ends the loop. For example, three
// samples with the second refused by S_FALSE leave *processed at 1 and return S_FALSE. A count of
// zero or less returns S_OK with nothing processed.
HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (samples == nullptr || processed == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  *processed = 0;
  while (count-- > 0) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

HRESULT CBaseInputPin::ReceiveCanBlock() { return S_OK; }

// While the flag is set, CheckStreaming makes Receive return S_FALSE.
HRESULT CBaseInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = TRUE;
  return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = FALSE;
  return S_OK;
}

// Decommits and drops the allocator so that a new connection negotiates afresh.
HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator != nullptr) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  return S_OK;
}

// Leaving the streaming states also ends any flush in progress.
HRESULT CBaseInputPin::Inactive() {
  m_bFlushing = FALSE;
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming() {
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  return S_OK;
}

// ---- CMediaSample ------------------------------------------------------------

CMediaSample::CMediaSample(const char*, CBaseAllocator* allocator, HRESULT*, LPBYTE buffer, LONG length)
    : m_pBuffer(buffer), m_cbBuffer(length), m_pAllocator(allocator) {}

// Frees any media type still attached; the data buffer is not freed here.
CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

HRESULT CMediaSample::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMediaSample) return GetInterface(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(AtomicAdd(&m_cRef, 1)); }

// At zero, the sample is cleared of its flags and media type and handed back to its allocator's
// free list; a sample with no allocator deletes itself. The count is not reset here, because
// GetBuffer sets it to 1 on reuse.
ULONG CMediaSample::Release() {
  LONG left = AtomicAdd(&m_cRef, -1);
  if (left == 0) {
    m_dwFlags = 0;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    // The allocator may free the sample right here: nothing is touched after.
    if (m_pAllocator != nullptr) {
      m_pAllocator->ReleaseBuffer(this);
    } else {
      delete this;
    }
  }
  return static_cast<ULONG>(left);
}

// Points the sample at a different buffer and counts its whole length as data.
HRESULT CMediaSample::SetPointer(BYTE* buffer, LONG length) {
  if (length < 0) return VFW_E_BUFFER_OVERFLOW;
  m_pBuffer = buffer;
  m_cbBuffer = length;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

LONG CMediaSample::GetSize() { return m_cbBuffer; }

// When only a start was set, the end is reported as start + 1, so a start of 1000 gives an end of
// 1001.
HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!(m_dwFlags & kTimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_Start;
  *end = (m_dwFlags & kStopValid) ? m_End : m_Start + 1;
  return S_OK;
}

// A null start clears both times; a null end leaves only the start valid.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (start == nullptr) {
    m_dwFlags &= ~(kTimeValid | kStopValid);
    return S_OK;
  }
  m_Start = *start;
  m_dwFlags |= kTimeValid;
  if (end != nullptr) {
    m_End = *end;
    m_dwFlags |= kStopValid;
  } else {
    m_dwFlags &= ~kStopValid;
  }
  return S_OK;
}

HRESULT CMediaSample::IsSyncPoint() { return (m_dwFlags & kSyncPoint) ? S_OK : S_FALSE; }

HRESULT CMediaSample::SetSyncPoint(BOOL sync) {
  m_dwFlags = sync ? (m_dwFlags | kSyncPoint) : (m_dwFlags & ~kSyncPoint);
  return S_OK;
}

HRESULT CMediaSample::IsPreroll() { return (m_dwFlags & kPreroll) ? S_OK : S_FALSE; }

HRESULT CMediaSample::SetPreroll(BOOL preroll) {
  m_dwFlags = preroll ? (m_dwFlags | kPreroll) : (m_dwFlags & ~kPreroll);
  return S_OK;
}

LONG CMediaSample::GetActualDataLength() { return m_lActual; }

// Accepts any length from 0 up to the buffer size. SetPointer and GetBuffer reset it to the full
// size.
HRESULT CMediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return S_OK;
}

// Returns a copy the caller frees with DeleteMediaType, or S_FALSE with null when the sample
// carries no type.
HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (type == nullptr) return E_POINTER;
  if (m_pMediaType == nullptr) {
    *type = nullptr;
    return S_FALSE;
  }
  *type = CreateMediaType(m_pMediaType);
  return *type ? S_OK : E_OUTOFMEMORY;
}

// The previous type is dropped first, and null just clears it.
HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
  if (type == nullptr) return S_OK;
  m_pMediaType = CreateMediaType(type);
  return m_pMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::IsDiscontinuity() { return (m_dwFlags & kDiscontinuity) ? S_OK : S_FALSE; }

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  m_dwFlags = discontinuity ? (m_dwFlags | kDiscontinuity) : (m_dwFlags & ~kDiscontinuity);
  return S_OK;
}

// The end is stored as a length and rebuilt here: start 100 and end 150 are kept as 100 and 50 and
// read back as 150.
HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!(m_dwFlags & kMediaTimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_MediaStart;
  *end = m_MediaStart + m_MediaEnd;
  return S_OK;
}

// Setting a media time needs both pointers, while a null start clears it. The length is narrowed
// to LONG.
HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (start == nullptr) {
    m_dwFlags &= ~kMediaTimeValid;
    return S_OK;
  }
  if (end == nullptr) return E_POINTER;
  m_MediaStart = *start;
  m_MediaEnd = static_cast<LONG>(*end - *start);
  m_dwFlags |= kMediaTimeValid;
  return S_OK;
}

// ---- allocators --------------------------------------------------------------

void CBaseAllocator::CSampleList::Add(CMediaSample* sample) {
  sample->m_pNext = head_;
  head_ = sample;
  ++count_;
}

// Returns null when the list is empty, and detaches the sample it removes.
CMediaSample* CBaseAllocator::CSampleList::RemoveHead() {
  CMediaSample* sample = head_;
  if (sample != nullptr) {
    head_ = sample->m_pNext;
    sample->m_pNext = nullptr;
    --count_;
  }
  return sample;
}

CBaseAllocator::CBaseAllocator(const char* name, LPUNKNOWN outer, HRESULT* result) : CUnknown(name, outer, result) {}

CBaseAllocator::~CBaseAllocator() = default;

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMemAllocator || iid == IID_IUnknown) return GetInterface(static_cast<IMemAllocator*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Stores the request as given and echoes it back in actual. This is allowed only while decommitted
// and with every sample back on the free list. m_bChanged makes the next Alloc rebuild the
// buffers.
HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  CAutoLock lock(&m_cs);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;
  m_lCount = request->cBuffers;
  m_lSize = request->cbBuffer;
  m_lAlignment = request->cbAlign;
  m_lPrefix = request->cbPrefix;
  m_bChanged = TRUE;
  *actual = *request;
  return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (properties == nullptr) return E_POINTER;
  CAutoLock lock(&m_cs);
  properties->cBuffers = m_lCount;
  properties->cbBuffer = m_lSize;
  properties->cbAlign = m_lAlignment;
  properties->cbPrefix = m_lPrefix;
  return S_OK;
}

// Committing twice does nothing. If a decommit is still waiting for samples to return, the buffers
// were never freed, so the decommit is simply cancelled. Otherwise Alloc is called, and on failure
// the allocator stays uncommitted so a later Commit can retry.
HRESULT CBaseAllocator::Commit() {
  CAutoLock lock(&m_cs);
  if (m_bCommitted) return S_OK;
  m_bCommitted = TRUE;
  if (m_bDecommitInProgress) {
    m_bDecommitInProgress = FALSE;
    return S_OK;
  }
  HRESULT hr = Alloc();
  if (FAILED(hr)) {
    m_bCommitted = FALSE;
    return hr;
  }
  return S_OK;
}

// While samples are still out, Free is deferred until ReleaseBuffer takes back the last one.
// Waiters in GetBuffer are always woken, so they see the uncommitted state and return
// VFW_E_NOT_COMMITTED.
HRESULT CBaseAllocator::Decommit() {
  CAutoLock lock(&m_cs);
  if (m_bCommitted) {
    m_bCommitted = FALSE;
    if (m_lFree.GetCount() < m_lAllocated) {
      m_bDecommitInProgress = TRUE;
    } else {
      Free();
    }
  }
  m_evFree.notify_all();
  return S_OK;
}

// Takes a free sample and waits while none is free, unless AM_GBF_NOWAIT is given, which returns
// VFW_E_TIMEOUT. The commit check is repeated on every wakeup, so a Decommit ends the wait. The
// sample is reset for reuse: count 1, a data length equal to its buffer size, no flags, and the
// given times.
HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  CMediaSample* taken = nullptr;
  {
    std::unique_lock<CCritSec> lock(m_cs);
    for (;;) {
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      taken = m_lFree.RemoveHead();
      if (taken != nullptr) break;
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      m_evFree.wait(lock);
    }
    // An outstanding sample keeps its allocator alive.
    NonDelegatingAddRef();
  }
  // Done outside the lock, since the sample has already left the free list.
  taken->m_cRef = 1;
  taken->m_lActual = taken->m_cbBuffer;
  taken->m_dwFlags = 0;
  if (start != nullptr) taken->SetTime(start, end);
  *sample = taken;
  return S_OK;
}

// Puts the sample back, wakes the waiters and completes a pending decommit when this was the last
// outstanding sample. The allocator reference taken in GetBuffer is dropped only after the lock is
// released, because that release may destroy the allocator and its lock with it.
HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  {
    CAutoLock lock(&m_cs);
    m_lFree.Add(static_cast<CMediaSample*>(sample));
    m_evFree.notify_all();
    if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
      m_bDecommitInProgress = FALSE;
      Free();
    }
  }
  NonDelegatingRelease();
  return S_OK;
}

// Only validates: a count or size of zero or less gives VFW_E_SIZENOTSET.
HRESULT CBaseAllocator::Alloc() {
  if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
  return S_OK;
}

CMemAllocator::CMemAllocator(const char* name, LPUNKNOWN outer, HRESULT* result)
    : CBaseAllocator(name, outer, result) {}

// Free keeps the memory, so ReallyFree is needed here to release the block and the free samples.
CMemAllocator::~CMemAllocator() {
  Decommit();
  ReallyFree();
}

// Normalizes the request before storing it, computing in 64 bits. With cbBuffer 1000, cbPrefix 8
// and cbAlign 16, (1000 + 8 + 15) / 16 * 16 gives 1008 bytes per sample including the prefix,
// stored as cbBuffer 1000. With cbBuffer 100, no prefix and cbAlign 64, the buffer becomes 128.
HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  // Sizes come from other filters: alignment must be a power of two and
  // the whole block must stay within reason.
  constexpr int64_t kMaxBytes = 256LL << 20;
  LONG align = request->cbAlign;
  if (align <= 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
  if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0) return E_INVALIDARG;
  int64_t size = (static_cast<int64_t>(request->cbBuffer) + request->cbPrefix + align - 1) / align * align;
  // The limit applies to the whole pool: 256 MiB across all buffers together.
  if (size * request->cBuffers > kMaxBytes) return E_OUTOFMEMORY;
  ALLOCATOR_PROPERTIES adjusted = *request;
  adjusted.cbBuffer = static_cast<LONG>(size - request->cbPrefix);
  return CBaseAllocator::SetProperties(&adjusted, actual);
}

// Builds one contiguous block holding count slots of prefix plus size bytes, with one sample per
// slot. The block is reused unchanged unless SetProperties changed the layout. For example, size
// 1008, prefix 8 and count 3 give a stride of 1016, a 3048-byte block, and data for sample 1 at
// offset 1024.
HRESULT CMemAllocator::Alloc() {
  CAutoLock lock(&m_cs);
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr)) return hr;
  if (m_pBuffer != nullptr && !m_bChanged) return S_OK;
  if (m_pBuffer != nullptr) ReallyFree();
  const size_t stride = static_cast<size_t>(m_lSize) + m_lPrefix;
  m_pBuffer = new (std::nothrow) BYTE[stride * m_lCount];
  if (m_pBuffer == nullptr) return E_OUTOFMEMORY;
  for (LONG i = 0; i < m_lCount; ++i) {
    auto* sample = new (std::nothrow)
        CMediaSample("Default memory media sample", this, &hr, m_pBuffer + stride * i + m_lPrefix, m_lSize);
    // A partly built pool is torn down completely, leaving no block and no samples.
    if (sample == nullptr) {
      ReallyFree();
      return E_OUTOFMEMORY;
    }
    m_lFree.Add(sample);
    ++m_lAllocated;
  }
  m_bChanged = FALSE;
  return S_OK;
}

// Memory is kept while decommitted, for the next commit.
void CMemAllocator::Free() {}

// Deletes the samples on the free list and the shared block, and resets the allocation count to
// zero.
void CMemAllocator::ReallyFree() {
  CAutoLock lock(&m_cs);
  while (CMediaSample* sample = m_lFree.RemoveHead()) delete sample;
  m_lAllocated = 0;
  delete[] m_pBuffer;
  m_pBuffer = nullptr;
}

// ---- transform filters -------------------------------------------------------

CTransformInputPin::CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* result,
                                       LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, result, pinName), m_pTransformFilter(filter) {}

// The filter's hook decides first; the base checks, including the direction check, run only if it
// agrees.
HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CheckConnect(pin);
}

// The filter hears about the break before the pin drops its allocator; the hook's result is
// ignored.
HRESULT CTransformInputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

// The filter completes its side first, and its failure aborts the connection.
HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

// Checks the input type on its own and, when the output is already connected, also checks that it
// can still be transformed into the output's current type. Any result other than S_OK is returned
// as it is, and the connection code treats it as a refusal.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
  HRESULT hr = m_pTransformFilter->CheckInputType(type);
  if (hr != S_OK) return hr;
  CTransformOutputPin* output = m_pTransformFilter->OutputPin();
  if (output != nullptr && output->IsConnected()) {
    return m_pTransformFilter->CheckTransform(type, &output->CurrentMediaType());
  }
  return S_OK;
}

// The pin stores its copy before the filter is told, and a failed store means the filter is never
// told.
HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBasePin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_INPUT, type);
}

// Holds the receive lock for the whole call, so Stop's StopStreaming waits for a sample still
// being processed. Samples refused by the state check, when stopped or flushing, never reach the
// filter.
HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return m_pTransformFilter->Receive(sample);
}

// Uses the same lock and state checks as Receive, so end of stream is not forwarded while flushing
// or stopped.
HRESULT CTransformInputPin::EndOfStream() {
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return m_pTransformFilter->EndOfStream();
}

// The pin starts rejecting samples before the flush is passed downstream.
HRESULT CTransformInputPin::BeginFlush() {
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->BeginFlush();
}

// Downstream ends its flush before this pin accepts samples again. If that fails, the pin stays
// flushing.
HRESULT CTransformInputPin::EndFlush() {
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  HRESULT hr = m_pTransformFilter->EndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

// Records the segment on the pin and then forwards it through the filter; the pin's own result is
// ignored.
HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return m_pTransformFilter->NewSegment(start, stop, rate);
}

CTransformOutputPin::CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* result,
                                         LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, result, pinName), m_pTransformFilter(filter) {}

// The output can connect only after the input, since its types are derived from the input's type.
HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  CTransformInputPin* input = m_pTransformFilter->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CompleteConnect(receivePin);
}

// E_INVALIDARG without an input connection becomes VFW_E_TYPE_NOT_ACCEPTED in AttemptConnection.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
  CTransformInputPin* input = m_pTransformFilter->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_INVALIDARG;
  return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBasePin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, type);
}

// Without an input connection, E_UNEXPECTED ends the enumeration at once, so no types are offered.
HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
  CTransformInputPin* input = m_pTransformFilter->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  return m_pTransformFilter->GetMediaType(position, type);
}

// Buffer sizing is left to the filter.
HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  return m_pTransformFilter->DecideBufferSize(allocator, request);
}

// The filter's own m_csFilter serves as the filter lock and, through the pin constructors, as the
// lock of both pins.
CTransformFilter::CTransformFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid) {}

// The pins are plain members deleted here; their reference counts live on the filter.
CTransformFilter::~CTransformFilter() {
  delete m_pInput;
  delete m_pOutput;
}

// Creates both pins on the first call, whatever the index. Index 0 is the input, 1 the output, and
// anything else gives null. A pin whose allocation failed comes back as null.
CBasePin* CTransformFilter::GetPin(int n) {
  HRESULT hr = S_OK;
  if (m_pInput == nullptr) {
    m_pInput = new (std::nothrow) CTransformInputPin("Transform input pin", this, &hr, u"XForm In");
  }
  if (m_pOutput == nullptr) {
    m_pOutput = new (std::nothrow) CTransformOutputPin("Transform output pin", this, &hr, u"XForm Out");
  }
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

// Makes sure both pins exist before searching them by name.
HRESULT CTransformFilter::FindPin(LPCWSTR id, IPin** pin) {
  GetPin(0);
  return CBaseFilter::FindPin(id, pin);
}

// Does nothing when already stopped. Otherwise the pins are deactivated first, and StopStreaming
// then runs under the receive lock, so it waits for any Receive in progress. An error from the
// base Stop takes precedence over one from StopStreaming.
HRESULT CTransformFilter::Stop() {
  CAutoLock lock(&m_csFilter);
  if (m_State == State_Stopped) return S_OK;
  HRESULT hr = CBaseFilter::Stop();
  CAutoLock receiving(&m_csReceive);
  HRESULT stopped = StopStreaming();
  return FAILED(hr) ? hr : stopped;
}

// When leaving Stopped, the end-of-stream flag is cleared and StartStreaming runs before the pins
// are activated; if it fails, the filter stays stopped.
HRESULT CTransformFilter::Pause() {
  CAutoLock lock(&m_csFilter);
  if (m_State == State_Stopped) {
    m_bEOSDelivered = FALSE;
    HRESULT hr = StartStreaming();
    if (FAILED(hr)) return hr;
  }
  return CBaseFilter::Pause();
}

// With no connected output there is nowhere to send anything, so these calls succeed without
// effect. m_bEOSDelivered records that end of stream went downstream.
HRESULT CTransformFilter::EndOfStream() {
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) return S_OK;
  m_bEOSDelivered = TRUE;
  return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) return S_OK;
  return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) return S_OK;
  return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) return S_OK;
  return m_pOutput->DeliverNewSegment(start, stop, rate);
}

CTransInPlaceInputPin::CTransInPlaceInputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* result,
                                             LPCWSTR pinName)
    : CTransformInputPin(objectName, filter, result, pinName), m_pTIPFilter(filter) {}

// Prefers the downstream input pin's allocator, so the same buffers can pass through without
// copying, and falls back to a private allocator.
HRESULT CTransInPlaceInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  if (output != nullptr && output->IsConnected() && output->ConnectedIMemInputPin() != nullptr) {
    HRESULT hr = output->ConnectedIMemInputPin()->GetAllocator(allocator);
    if (SUCCEEDED(hr)) return hr;
  }
  return CBaseInputPin::GetAllocator(allocator);
}

// Stores upstream's choice and then offers it downstream, passing read-only on only when
// ModifiesData is false. The downstream answer is not checked, and the call succeeds either way.
HRESULT CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  CAutoLock lock(m_pLock);
  HRESULT hr = CBaseInputPin::NotifyAllocator(allocator, readOnly);
  if (FAILED(hr)) return hr;
  // Downstream may refuse the upstream allocator; samples are then copied.
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  if (output != nullptr && output->IsConnected() && output->ConnectedIMemInputPin() != nullptr) {
    output->ConnectedIMemInputPin()->NotifyAllocator(allocator, readOnly && !m_pTIPFilter->ModifiesData());
  }
  return S_OK;
}

// Downstream must accept the very same type, since the data passes through unchanged; its S_FALSE
// counts as a refusal.
HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* type) {
  HRESULT hr = m_pTIPFilter->CheckInputType(type);
  if (hr != S_OK) return hr;
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  if (output != nullptr && output->IsConnected()) return output->GetConnected()->QueryAccept(type);
  return S_OK;
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(const char* objectName, CTransInPlaceFilter* filter,
                                               HRESULT* result, LPCWSTR pinName)
    : CTransformOutputPin(objectName, filter, result, pinName), m_pTIPFilter(filter) {}

// Only the input's exact type is accepted, compared by its GUIDs and format bytes.
HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* type) {
  CTransformInputPin* input = m_pTIPFilter->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_INVALIDARG;
  return *type == input->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers exactly one type, the input's, at position 0.
HRESULT CTransInPlaceOutputPin::GetMediaType(int position, CMediaType* type) {
  CTransformInputPin* input = m_pTIPFilter->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = input->CurrentMediaType();
  return S_OK;
}

// Reuses the input pin's allocator when downstream accepts it, so samples can be delivered without
// copying; the extra reference goes with the allocator handed to the caller. Otherwise the normal
// two-step negotiation runs.
HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  CTransformInputPin* input = m_pTIPFilter->InputPin();
  IMemAllocator* shared = input != nullptr ? input->PeekAllocator() : nullptr;
  if (shared != nullptr && SUCCEEDED(pin->NotifyAllocator(shared, input->IsReadOnly() && !m_pTIPFilter->ModifiesData()))) {
    shared->AddRef();
    *allocator = shared;
    return S_OK;
  }
  return CBaseOutputPin::DecideAllocator(pin, allocator);
}

// modifiesData is what ModifiesData reports, and when true it clears the read-only flag passed
// downstream.
CTransInPlaceFilter::CTransInPlaceFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT*,
                                         bool modifiesData)
    : CTransformFilter(name, outer, clsid), m_bModifiesData(modifiesData) {}

// Creates the pins lazily, as the base filter does, but with the in-place pin types.
CBasePin* CTransInPlaceFilter::GetPin(int n) {
  HRESULT hr = S_OK;
  if (m_pInput == nullptr) {
    m_pInput = new (std::nothrow) CTransInPlaceInputPin("TransInPlace input pin", this, &hr, u"Input");
  }
  if (m_pOutput == nullptr) {
    m_pOutput = new (std::nothrow) CTransInPlaceOutputPin("TransInPlace output pin", this, &hr, u"Output");
  }
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

// Different allocators mean incoming samples are not buffers of the downstream allocator, so
// Receive must copy them. Returns FALSE while either pin is missing.
BOOL CTransInPlaceFilter::UsingDifferentAllocators() const {
  if (m_pInput == nullptr || m_pOutput == nullptr) return FALSE;
  return m_pInput->PeekAllocator() != m_pOutput->PeekAllocator();
}

// Takes the larger of each field from the request and from the upstream allocator's properties,
// then raises any count, size or alignment of zero or less to 1. For example, a request of {1
// buffer, 0 bytes, align 0, prefix 0} with upstream {4, 4096, 16, 0} gives {4, 4096, 16, 0}. Fails
// when the allocator grants a smaller buffer than asked or no buffers at all.
HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  // The output's buffers are what the upstream chose for the input.
  ALLOCATOR_PROPERTIES wanted = *request;
  IMemAllocator* upstream = m_pInput != nullptr ? m_pInput->PeekAllocator() : nullptr;
  if (upstream != nullptr) {
    ALLOCATOR_PROPERTIES current{};
    if (SUCCEEDED(upstream->GetProperties(&current))) {
      wanted.cBuffers = std::max(wanted.cBuffers, current.cBuffers);
      wanted.cbBuffer = std::max(wanted.cbBuffer, current.cbBuffer);
      wanted.cbAlign = std::max(wanted.cbAlign, current.cbAlign);
      wanted.cbPrefix = std::max(wanted.cbPrefix, current.cbPrefix);
    }
  }
  if (wanted.cBuffers <= 0) wanted.cBuffers = 1;
  if (wanted.cbBuffer <= 0) wanted.cbBuffer = 1;
  if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < wanted.cbBuffer || actual.cBuffers < 1 ? E_FAIL : S_OK;
}

// Copies one sample into a buffer from the output allocator. It copies the data up to the smaller
// of the source length and the target size, the times, the sync, preroll and discontinuity flags,
// and the media type. Returns null when no buffer is available; the caller owns the reference on
// the returned sample.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* source) {
  IMediaSample* target = nullptr;
  REFERENCE_TIME start = 0, stop = 0;
  // A source with only a start time reports start + 1 as its end, so the copy carries an explicit
  // end.
  bool timed = source->GetTime(&start, &stop) == S_OK;
  if (FAILED(m_pOutput->GetDeliveryBuffer(&target, timed ? &start : nullptr, timed ? &stop : nullptr, 0))) {
    return nullptr;
  }
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  source->GetPointer(&from);
  target->GetPointer(&to);
  LONG length = std::min(source->GetActualDataLength(), target->GetSize());
  if (length > 0) std::memcpy(to, from, static_cast<size_t>(length));
  target->SetActualDataLength(length);
  target->SetSyncPoint(source->IsSyncPoint() == S_OK);
  target->SetPreroll(source->IsPreroll() == S_OK);
  target->SetDiscontinuity(source->IsDiscontinuity() == S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  if (source->GetMediaType(&type) == S_OK) {
    target->SetMediaType(type);
    DeleteMediaType(type);
  }
  return target;
}

// Without a connected output, the sample is only transformed and a skip (S_FALSE) is reported as
// success. Otherwise the sample is copied when the two pins use different allocators, then
// transformed, and delivered on S_OK. S_FALSE marks it skipped and it is not delivered. Only the
// copy is released here; the incoming sample stays with the caller.
HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample) {
  if (m_pOutput == nullptr || !m_pOutput->IsConnected()) {
    HRESULT hr = Transform(sample);
    return hr == S_FALSE ? S_OK : hr;
  }
  bool copied = UsingDifferentAllocators();
  if (copied) {
    sample = Copy(sample);
    if (sample == nullptr) return E_UNEXPECTED;
  }
  HRESULT hr = Transform(sample);
  if (hr == S_OK) {
    hr = m_pOutput->Deliver(sample);
  } else if (hr == S_FALSE) {
    m_bSampleSkipped = TRUE;
    hr = S_OK;
  }
  if (copied) sample->Release();
  return hr;
}
