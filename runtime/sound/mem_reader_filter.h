// The memory source of the MP3 decoding graph: a byte stream over a block of
// memory that it does not own (Zq_CMemStream), a queue of read requests served
// by a worker thread (AsyncIo), and the source filter "Mem Reader" whose one
// output pin hands the stream to the decoder through IAsyncReader.
#pragma once

#include <deque>

#include "platform/dshow/base_classes.h"

// The stream's rate limit when there is none.
constexpr DWORD kMemStreamNoLimit = 0xFFFFFFFF;

inline constexpr CLSID CLSID_Zq_CMemReader = {0xC553F2C0, 0x1529, 0x11D0, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

class Zq_CMemStream {
 public:
  Zq_CMemStream(const BYTE* data, LONGLONG length, DWORD kbPerSecond);

  // S_FALSE when the position lies outside the data (it is then kept).
  HRESULT SetPointer(LONGLONG position);
  // Data flows no faster than the rate limit: a read that would get ahead of
  // it sleeps until the time has come.
  HRESULT Read(BYTE* buffer, DWORD bytes, BOOL aligned, LPDWORD bytesRead);
  // The length, and in *available what the rate would have delivered by now.
  LONGLONG Size(LONGLONG* available = nullptr);
  DWORD Alignment() const { return 1; }
  void Lock() { lock_.Lock(); }
  void Unlock() { lock_.Unlock(); }

 private:
  const BYTE* data_;
  LONGLONG length_;
  LONGLONG position_ = 0;
  DWORD kbPerSecond_;
  DWORD timeStart_;
  CCritSec lock_;
};

// None when out of memory.
Zq_CMemStream* CreateMemStream(const BYTE* data, LONGLONG length, DWORD kbPerSecond);
// The stream's clock: milliseconds from the multimedia timer.
DWORD MemStreamClock();

class AsyncIo;

// One queued read.
struct AsyncRequest {
  AsyncIo* io;
  Zq_CMemStream* stream;
  BOOL aligned;
  LONGLONG position;
  LONG length;
  BYTE* buffer;
  LPVOID context;  // the media sample
  DWORD_PTR user;
  HRESULT result;

  // Serves the request on the calling thread.
  HRESULT Complete();
};

class AsyncIo {
 public:
  explicit AsyncIo(Zq_CMemStream* stream);
  ~AsyncIo();
  AsyncIo(const AsyncIo&) = delete;
  AsyncIo& operator=(const AsyncIo&) = delete;

  HRESULT Request(LONGLONG position, LONG length, BOOL aligned, BYTE* buffer, LPVOID context, DWORD_PTR user);
  HRESULT WaitForNext(DWORD timeoutMs, LPVOID* context, DWORD_PTR* user, LONG* actual);
  HRESULT SyncReadAligned(LONGLONG position, LONG length, BYTE* buffer, LONG* actual, LPVOID context);
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer);
  HRESULT Length(LONGLONG* total, LONGLONG* available);
  HRESULT BeginFlush();
  HRESULT EndFlush();
  LONG Alignment() const { return static_cast<LONG>(stream_->Alignment()); }
  bool IsAligned(LONGLONG value) const { return (value & (Alignment() - 1)) == 0; }

 private:
  friend struct AsyncRequest;
  static DWORD WINAPI WorkerStart(LPVOID self);
  void Worker();
  void ServeWorkList();
  HRESULT StartWorker();
  void StopWorker();

  Zq_CMemStream* stream_;
  CCritSec queueLock_;
  CCritSec streamLock_;
  BOOL flushing_ = FALSE;
  std::deque<AsyncRequest*> work_;
  std::deque<AsyncRequest*> done_;
  // Manual-reset events.
  HANDLE workEvent_;
  HANDLE doneEvent_;
  HANDLE allDoneEvent_;
  HANDLE stopEvent_;
  LONG inProgress_ = 0;
  BOOL waitingForInProgress_ = FALSE;
  HANDLE worker_ = nullptr;
};

class Zq_CMemReader;

class AsyncOutputPin final : public CBasePin, public IAsyncReader {
 public:
  AsyncOutputPin(HRESULT* result, Zq_CMemReader* reader, AsyncIo* io, CCritSec* lock);

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;

  // IAsyncReader (its BeginFlush and EndFlush also serve IPin).
  HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                             IMemAllocator** actual) override;
  HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override;
  HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) override;
  HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
  HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

 private:
  HRESULT InitAllocator(IMemAllocator** allocator);

  Zq_CMemReader* reader_;
  AsyncIo* io_;
  BOOL queriedForAsyncReader_ = FALSE;
};

class Zq_CMemReader final : public CBaseFilter {
 public:
  Zq_CMemReader(Zq_CMemStream* stream, const CMediaType* type, HRESULT* result);
  ~Zq_CMemReader() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &outputPin_ : nullptr; }
  const CMediaType* LoadType() const { return &type_; }

 private:
  CCritSec lock_;
  CMediaType type_;
  AsyncIo io_;
  AsyncOutputPin outputPin_;
};

// With one reference; none (and E_OUTOFMEMORY) when out of memory.
Zq_CMemReader* CreateMemReader(Zq_CMemStream* stream, const CMediaType* type, HRESULT* result);
