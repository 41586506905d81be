/*
 * Serves a block of memory to a DirectShow graph as an asynchronous reader. Zq_CMemStream keeps a
 * read position and an optional rate limit over the bytes. AsyncIo turns reads into AsyncRequest
 * objects, which a worker thread started by the first Request moves from work_ to done_, under
 * queueLock_ and signalled by manual-reset events. AsyncOutputPin maps IAsyncReader calls onto
 * AsyncIo, turning sample times into byte ranges. Zq_CMemReader owns the media type, the AsyncIo
 * and the pin; each Request is answered by a later WaitForNext, and a flush hands queued requests
 * back unserved.
 */
#include "runtime/sound/mem_reader_filter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kernel/kernel.h"
#include "runtime/core/platform_functions.h"

namespace {

// Sample times are divided by this to give byte offsets: a start time of 20,000,000 is byte 2.
constexpr LONGLONG kUnitsPerSecond = 10000000;  // reference time per byte position

}  // namespace

// Gives 0 when timeGetTime was not loaded into the function table.
DWORD MemStreamClock() {
  return DllFunctionTable.timeGetTimeFunc != nullptr ? DllFunctionTable.timeGetTimeFunc() : 0;
}

// ---- Zq_CMemStream -------------------------------------------------------------

Zq_CMemStream::Zq_CMemStream(const BYTE* data, LONGLONG length, DWORD kbPerSecond)
    : data_(data), length_(length), kbPerSecond_(kbPerSecond), timeStart_(MemStreamClock()) {}

// length_ itself is accepted, so a read there copies nothing and reports 0 bytes.
HRESULT Zq_CMemStream::SetPointer(LONGLONG position) {
  CAutoLock lock(&lock_);
  if (position < 0 || position > length_) return S_FALSE;
  position_ = position;
  return S_OK;
}

HRESULT Zq_CMemStream::Read(BYTE* buffer, DWORD bytes, BOOL, LPDWORD bytesRead) {
  CAutoLock lock(&lock_);
  // count is the smaller of the request and what remains: 4096 asked with 1000 left gives 1000.
  LONGLONG left = std::max<LONGLONG>(length_ - position_, 0);
  DWORD count = static_cast<DWORD>(std::min<LONGLONG>(bytes, left));
  // A limit of 0 is treated like no limit, which also keeps the division below from dividing by
  // zero.
  if (kbPerSecond_ != kMemStreamNoLimit && kbPerSecond_ != 0) {
    // Bytes over kilobytes per second are milliseconds since the start.
    LONGLONG due = (position_ + count) / kbPerSecond_;
    // Taking the difference as a DWORD keeps it right across a wrap of the millisecond counter.
    LONGLONG elapsed = static_cast<DWORD>(MemStreamClock() - timeStart_);
    // The sleep happens while lock_ is held, so other reads on this stream wait as well.
    if (elapsed < due) Sleep(static_cast<DWORD>(due - elapsed));
  }
  if (count != 0) std::memcpy(buffer, data_ + position_, count);
  position_ += count;
  if (bytesRead != nullptr) *bytesRead = count;
  return S_OK;
}

LONGLONG Zq_CMemStream::Size(LONGLONG* available) {
  if (available != nullptr) {
    if (kbPerSecond_ == kMemStreamNoLimit) {
      *available = length_;
    } else {
      // Example: 500 ms at 16 kB/s gives 8000 bytes available, capped at the length.
      uint64_t elapsed = static_cast<DWORD>(MemStreamClock() - timeStart_);
      uint64_t delivered = elapsed * kbPerSecond_;
      *available = static_cast<LONGLONG>(std::min<uint64_t>(static_cast<uint64_t>(length_), delivered));
    }
  }
  return length_;
}

Zq_CMemStream* CreateMemStream(const BYTE* data, LONGLONG length, DWORD kbPerSecond) {
  return new (std::nothrow) Zq_CMemStream(data, length, kbPerSecond);
}

// ---- AsyncRequest and AsyncIo --------------------------------------------------

HRESULT AsyncRequest::Complete() {
  // Holding the stream's lock across SetPointer and Read keeps another request from moving the
  // position in between; both take the same critical section again on this thread, which it
  // allows.
  stream->Lock();
  // A position outside the data gives S_FALSE, and nothing is read.
  HRESULT hr = stream->SetPointer(position);
  if (hr == S_OK) {
    DWORD read = 0;
    hr = stream->Read(buffer, static_cast<DWORD>(length), aligned, &read);
    // A short read shrinks length to what was copied and marks the request S_FALSE; WaitForNext
    // later decides whether that counts as whole.
    if (SUCCEEDED(hr) && read != static_cast<DWORD>(length)) {
      length = static_cast<LONG>(read);
      hr = S_FALSE;
    }
  }
  stream->Unlock();
  result = hr;
  return hr;
}

// The four events start unsignalled. No thread is started here; the first Request starts it.
AsyncIo::AsyncIo(Zq_CMemStream* stream)
    : stream_(stream),
      workEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      doneEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      allDoneEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      stopEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

// The worker is stopped first so it no longer touches the queues while their requests are deleted.
AsyncIo::~AsyncIo() {
  StopWorker();
  for (AsyncRequest* request : work_) delete request;
  for (AsyncRequest* request : done_) delete request;
  for (HANDLE event : {workEvent_, doneEvent_, allDoneEvent_, stopEvent_}) {
    if (event != nullptr) CloseHandle(event);
  }
}

DWORD WINAPI AsyncIo::WorkerStart(LPVOID self) {
  static_cast<AsyncIo*>(self)->Worker();
  return 0;
}

// stopEvent_ comes first: when both events are set, the wait reports the lower index, so stopping
// wins. Any result other than the work event, failures included, ends the thread.
void AsyncIo::Worker() {
  const HANDLE events[2] = {stopEvent_, workEvent_};
  for (;;) {
    DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0 + 1) return;
    ServeWorkList();
  }
}

// Each request is taken under queueLock_ but served outside it, so Request and WaitForNext can run
// meanwhile. inProgress_ counts requests taken but not yet in done_, which BeginFlush waits on.
void AsyncIo::ServeWorkList() {
  for (;;) {
    AsyncRequest* request = nullptr;
    {
      CAutoLock lock(&queueLock_);
      if (work_.empty()) {
        // Resetting the manual-reset event when the queue is empty puts the worker back to sleep.
        ResetEvent(workEvent_);
        return;
      }
      request = work_.front();
      work_.pop_front();
      if (work_.empty()) ResetEvent(workEvent_);
      ++inProgress_;
    }
    request->Complete();
    CAutoLock lock(&queueLock_);
    done_.push_back(request);
    SetEvent(doneEvent_);
    // allDoneEvent_ is set only when a flush is waiting for the last served request.
    if (--inProgress_ == 0 && waitingForInProgress_) SetEvent(allDoneEvent_);
  }
}

// Called from Request under queueLock_; a non-null worker_ means the thread is already running.
HRESULT AsyncIo::StartWorker() {
  if (worker_ != nullptr) return S_OK;
  worker_ = CreateThread(nullptr, 0, WorkerStart, this, 0, nullptr);
  return worker_ != nullptr ? S_OK : E_OUTOFMEMORY;
}

void AsyncIo::StopWorker() {
  if (worker_ == nullptr) return;
  SetEvent(stopEvent_);
  WaitForSingleObject(worker_, INFINITE);
  CloseHandle(worker_);
  worker_ = nullptr;
}

HRESULT AsyncIo::Request(LONGLONG position, LONG length, BOOL aligned, BYTE* buffer, LPVOID context,
                         DWORD_PTR user) {
  // The stream's alignment is 1, so the mask is 0 and every value passes this check.
  if (aligned && (!IsAligned(position) || !IsAligned(length) || !IsAligned(reinterpret_cast<LONG_PTR>(buffer)))) {
    return VFW_E_BADALIGN;
  }
  // The result starts as VFW_E_TIMEOUT, which is what a request carries when a flush returns it
  // unserved.
  auto* request = new (std::nothrow) AsyncRequest{this, stream_, aligned, position, length, buffer, context, user,
                                                  VFW_E_TIMEOUT};
  if (request == nullptr) return E_OUTOFMEMORY;
  CAutoLock lock(&queueLock_);
  // No new request is queued during a flush.
  if (flushing_) {
    delete request;
    return VFW_E_WRONG_STATE;
  }
  HRESULT hr = StartWorker();
  if (FAILED(hr)) {
    delete request;
    return hr;
  }
  work_.push_back(request);
  SetEvent(workEvent_);
  return S_OK;
}

HRESULT AsyncIo::WaitForNext(DWORD timeoutMs, LPVOID* context, DWORD_PTR* user, LONG* actual) {
  *context = nullptr;
  *user = 0;
  *actual = 0;
  AsyncRequest* request = nullptr;
  for (;;) {
    // Each pass waits the full timeout again.
    if (WaitForSingleObject(doneEvent_, timeoutMs) != WAIT_OBJECT_0) return VFW_E_TIMEOUT;
    CAutoLock lock(&queueLock_);
    if (!done_.empty()) {
      request = done_.front();
      done_.pop_front();
      // During a flush doneEvent_ is left set, so every waiter wakes, drains done_, and then gets
      // VFW_E_WRONG_STATE.
      if (done_.empty() && !flushing_) ResetEvent(doneEvent_);
      break;
    }
    if (flushing_) return VFW_E_WRONG_STATE;
    // Woken with nothing to take and not flushing: reset and wait again.
    ResetEvent(doneEvent_);
  }
  *context = request->context;
  *user = request->user;
  *actual = request->length;
  HRESULT hr = request->result;
  if (hr == S_FALSE) {
    // Short only because the stream ends there: that is a whole read.
    hr = request->position + request->length == stream_->Size() ? S_OK : E_FAIL;
  }
  delete request;
  return hr;
}

// Served on the calling thread, bypassing the queue; unlike WaitForNext, a short read stays
// S_FALSE.
HRESULT AsyncIo::SyncReadAligned(LONGLONG position, LONG length, BYTE* buffer, LONG* actual, LPVOID context) {
  if (!IsAligned(position) || !IsAligned(length) || !IsAligned(reinterpret_cast<LONG_PTR>(buffer))) {
    return VFW_E_BADALIGN;
  }
  AsyncRequest request{this, stream_, TRUE, position, length, buffer, context, 0, VFW_E_TIMEOUT};
  HRESULT hr = request.Complete();
  *actual = request.length;
  return hr;
}

// Also served directly; the count read is not returned, and a short read gives S_FALSE.
HRESULT AsyncIo::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  AsyncRequest request{this, stream_, FALSE, position, length, buffer, nullptr, 0, VFW_E_TIMEOUT};
  return request.Complete();
}

HRESULT AsyncIo::Length(LONGLONG* total, LONGLONG* available) {
  *total = stream_->Size(available);
  return S_OK;
}

// Queued requests move to done_ unserved, any request being served is waited for, and then
// doneEvent_ is set so waiters drain done_.
HRESULT AsyncIo::BeginFlush() {
  bool wait = false;
  {
    CAutoLock lock(&queueLock_);
    flushing_ = TRUE;
    // Queued requests come back unserved, with their time-out result.
    while (!work_.empty()) {
      done_.push_back(work_.front());
      work_.pop_front();
    }
    ResetEvent(workEvent_);
    if (inProgress_ > 0) {
      waitingForInProgress_ = TRUE;
      ResetEvent(allDoneEvent_);
      wait = true;
    }
  }
  if (wait) {
    // The wait happens outside queueLock_ because the worker needs that lock to finish its
    // request.
    WaitForSingleObject(allDoneEvent_, INFINITE);
    CAutoLock lock(&queueLock_);
    waitingForInProgress_ = FALSE;
  }
  SetEvent(doneEvent_);
  return S_OK;
}

// After the flush, doneEvent_ stays set only when unclaimed requests remain in done_.
HRESULT AsyncIo::EndFlush() {
  CAutoLock lock(&queueLock_);
  flushing_ = FALSE;
  if (done_.empty()) {
    ResetEvent(doneEvent_);
  } else {
    SetEvent(doneEvent_);
  }
  return S_OK;
}

// ---- AsyncOutputPin ------------------------------------------------------------

AsyncOutputPin::AsyncOutputPin(HRESULT* result, Zq_CMemReader* reader, AsyncIo* io, CCritSec* lock)
    : CBasePin("Async output pin", reader, lock, result, u"Output", PINDIR_OUTPUT), reader_(reader), io_(io) {}

// Records that the peer asked for IAsyncReader; CompleteConnect refuses the connection otherwise.
HRESULT AsyncOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IAsyncReader) {
    queriedForAsyncReader_ = TRUE;
    return GetInterface(static_cast<IAsyncReader*>(this), object);
  }
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

// One media type is offered, the reader's own, at position 0.
HRESULT AsyncOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = *reader_->LoadType();
  return S_OK;
}

// The major type must match; the subtype is compared only when the reader's is not GUID_NULL.
HRESULT AsyncOutputPin::CheckMediaType(const CMediaType* type) {
  const CMediaType* own = reader_->LoadType();
  if (type->majortype != own->majortype) return S_FALSE;
  if (own->subtype != GUID_NULL && type->subtype != own->subtype) return S_FALSE;
  return S_OK;
}

HRESULT AsyncOutputPin::CompleteConnect(IPin* receivePin) {
  // Only a pin that reads through IAsyncReader can use this one.
  if (!queriedForAsyncReader_) return E_FAIL;
  return CBasePin::CompleteConnect(receivePin);
}

// Clearing the flag makes the next connection ask for IAsyncReader again.
HRESULT AsyncOutputPin::BreakConnect() {
  queriedForAsyncReader_ = FALSE;
  return CBasePin::BreakConnect();
}

// AddRef, query and Release leave the caller holding the one reference; when the query fails, the
// Release deletes the allocator.
HRESULT AsyncOutputPin::InitAllocator(IMemAllocator** allocator) {
  HRESULT hr = S_OK;
  auto* made = new (std::nothrow) CMemAllocator("Async output allocator", nullptr, &hr);
  if (made == nullptr) return E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete made;
    return hr;
  }
  made->NonDelegatingAddRef();
  hr = made->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
  made->NonDelegatingRelease();
  return hr;
}

HRESULT AsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                         IMemAllocator** actual) {
  if (properties == nullptr || actual == nullptr) return E_POINTER;
  *actual = nullptr;
  ALLOCATOR_PROPERTIES wanted = *properties;
  // An alignment of 0, or one the stream cannot meet, is replaced by the stream's own.
  if (wanted.cbAlign == 0 || !io_->IsAligned(wanted.cbAlign)) wanted.cbAlign = io_->Alignment();
  if (preferred != nullptr) {
    ALLOCATOR_PROPERTIES got;
    // The peer's allocator is used when it accepts the properties with a usable alignment;
    // otherwise an own CMemAllocator is made.
    if (SUCCEEDED(preferred->SetProperties(&wanted, &got)) && io_->IsAligned(got.cbAlign)) {
      preferred->AddRef();
      *actual = preferred;
      return S_OK;
    }
  }
  IMemAllocator* own = nullptr;
  HRESULT hr = InitAllocator(&own);
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES got;
  hr = own->SetProperties(&wanted, &got);
  if (SUCCEEDED(hr) && !io_->IsAligned(got.cbAlign)) hr = E_FAIL;
  if (FAILED(hr)) {
    own->Release();
    return hr;
  }
  *actual = own;
  return S_OK;
}

namespace {

// The byte range a sample asks for: its times over 10,000,000, cut to the
// stream's end (rounded up to the alignment); the sample's stop time follows.
HRESULT SampleRange(IMediaSample* sample, AsyncIo* io, LONGLONG* position, LONG* length) {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  HRESULT hr = sample->GetTime(&start, &stop);
  if (FAILED(hr)) return hr;
  *position = start / kUnitsPerSecond;
  LONGLONG bytes = stop / kUnitsPerSecond - *position;
  LONGLONG total = 0;
  LONGLONG available = 0;
  io->Length(&total, &available);
  LONGLONG align = io->Alignment();
  // Rounds total up to the alignment; with alignment 1 it stays unchanged.
  total = (total + align - 1) / align * align;
  // Example: total 1000, sample from byte 896 for 512 bytes: bytes becomes 104 and the stop time
  // is reset to 10,000,000,000.
  if (*position + bytes > total) {
    bytes = std::max<LONGLONG>(total - *position, 0);
    stop = (*position + bytes) * kUnitsPerSecond;
    sample->SetTime(&start, &stop);
  }
  // The range must fit a LONG.
  if (bytes < 0 || bytes > 0x7FFFFFFF) return E_INVALIDARG;
  *length = static_cast<LONG>(bytes);
  return S_OK;
}

}  // namespace

// The sample itself is the request's context, so WaitForNext hands the same sample back.
HRESULT AsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user) {
  if (sample == nullptr) return E_POINTER;
  LONGLONG position = 0;
  LONG length = 0;
  HRESULT hr = SampleRange(sample, io_, &position, &length);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (FAILED(hr)) return hr;
  return io_->Request(position, length, TRUE, buffer, sample, user);
}

// The sample's data length is set to what was read even when the result is a failure.
HRESULT AsyncOutputPin::WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) {
  if (sample == nullptr || user == nullptr) return E_POINTER;
  *sample = nullptr;
  LONG actual = 0;
  LPVOID context = nullptr;
  HRESULT hr = io_->WaitForNext(timeoutMs, &context, user, &actual);
  auto* done = static_cast<IMediaSample*>(context);
  if (done != nullptr) {
    done->SetActualDataLength(actual);
    *sample = done;
  }
  return hr;
}

// Same byte range as Request, but read at once on this thread.
HRESULT AsyncOutputPin::SyncReadAligned(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  LONGLONG position = 0;
  LONG length = 0;
  HRESULT hr = SampleRange(sample, io_, &position, &length);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (FAILED(hr)) return hr;
  LONG actual = 0;
  hr = io_->SyncReadAligned(position, length, buffer, &actual, sample);
  sample->SetActualDataLength(actual);
  return hr;
}

// Goes straight to the stream, with no alignment check.
HRESULT AsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  if (buffer == nullptr) return E_POINTER;
  if (length < 0) return E_INVALIDARG;
  return io_->SyncRead(position, length, buffer);
}

HRESULT AsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) {
  if (total == nullptr || available == nullptr) return E_POINTER;
  return io_->Length(total, available);
}

HRESULT AsyncOutputPin::BeginFlush() { return io_->BeginFlush(); }

HRESULT AsyncOutputPin::EndFlush() { return io_->EndFlush(); }

// ---- Zq_CMemReader -------------------------------------------------------------

Zq_CMemReader::Zq_CMemReader(Zq_CMemStream* stream, const CMediaType* type, HRESULT* result)
    : CBaseFilter("Mem Reader", nullptr, &lock_, CLSID_Zq_CMemReader, result),
      type_(*type),
      io_(stream),
      outputPin_(result, this, &io_, &lock_) {}

// Members go in reverse order: the pin first, then io_, whose destructor stops the worker thread.
Zq_CMemReader::~Zq_CMemReader() = default;

// The reader is returned even when construction set a failing hr; callers check *result too.
Zq_CMemReader* CreateMemReader(Zq_CMemStream* stream, const CMediaType* type, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* reader = new (std::nothrow) Zq_CMemReader(stream, type, &hr);
  if (reader == nullptr) {
    if (result != nullptr) *result = E_OUTOFMEMORY;
    return nullptr;
  }
  reader->NonDelegatingAddRef();
  if (result != nullptr) *result = hr;
  return reader;
}
