// The MPEG audio decoder filter: pulls a byte stream from an upstream
// IAsyncReader and pushes 16-bit PCM downstream, decoded by libmpg123 on a
// streaming thread of its own.
//
// The input accepts MEDIATYPE_Stream with the MPEG-1 audio or MP3 subtype.
// On connection it reads the start of the stream (at most kProbeBytes) to
// find the first audio frames and with them the output format; a stream with
// none there refuses the connection, so a graph over something that is not
// MPEG audio fails to build. The streaming thread starts when the filter
// leaves the stopped state and ends the stream with EndOfStream; a reader
// error ends it with EC_ERRORABORT.
#include <mpg123.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/dshow/base_classes.h"

namespace {

// Decodes MPEG audio pulled from an upstream reader into 16-bit PCM that is pushed downstream.
// Mp3InputPin keeps the upstream IAsyncReader from CheckConnect, and in CompleteConnect it has the
// filter's Probe decode the start of the stream into format_. Mp3OutputPin offers and accepts only
// the type built from format_. Pause from the stopped state starts a worker running Stream, which
// reads kReadPiece chunks, feeds them to a decoder forced to format_ and passes each PCM run to
// DeliverPcm. Stop and the destructor set stop_, decommit the output allocator and join that
// worker, while framesSent_ carries the sample clock across DeliverPcm calls.
constexpr LONG kProbeBytes = 256 * 1024;
constexpr LONG kReadPiece = 32 * 1024;
constexpr LONG kOutputBuffers = 4;
constexpr LONG kOutputBufferBytes = 32 * 1024;
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

// mpg123_init runs once per process, however many decoders are opened and from whichever thread
// first gets here.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// A decoder that takes any MPEG rate, mono or stereo, as 16-bit samples;
// `rate`/`channels` non-zero force that output format. Every frame is
// decoded, the info frame included, with no gapless trimming.
mpg123_handle* OpenDecoder(long rate, int channels) {
  InitLibrary();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (handle == nullptr) return nullptr;
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  long flags = MPG123_QUIET | MPG123_IGNORE_INFOFRAME;
  if (channels == 1) flags |= MPG123_FORCE_MONO;
  if (channels == 2) flags |= MPG123_FORCE_STEREO;
  mpg123_param(handle, MPG123_ADD_FLAGS, flags, 0);
  if (rate != 0) mpg123_param(handle, MPG123_FORCE_RATE, rate, 0);
  // Clearing the format table first means the decoder can produce only the 16-bit formats added
  // below: the single forced rate, or else every rate mpg123 lists, in the allowed layouts.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  // A channels value of 0 allows both layouts, so the probe reports whatever the stream carries.
  int layouts = channels == 1 ? MPG123_MONO : (channels == 2 ? MPG123_STEREO : MPG123_MONO | MPG123_STEREO);
  if (rate != 0) {
    mpg123_format(handle, rate, layouts, MPG123_ENC_SIGNED_16);
  } else {
    for (size_t i = 0; i < count; ++i) mpg123_format(handle, rates[i], layouts, MPG123_ENC_SIGNED_16);
  }
  // Feed mode takes input through mpg123_feed instead of a file, which is how Probe and Stream
  // both pass on the bytes they read from the IAsyncReader.
  if (mpg123_open_feed(handle) != MPG123_OK) {
    mpg123_delete(handle);
    return nullptr;
  }
  return handle;
}

class Mp3DecoderFilter;

// Pull-model input: it never receives samples and only holds the upstream reader that the worker
// reads from synchronously.
class Mp3InputPin final : public CBasePin {
 public:
  Mp3InputPin(Mp3DecoderFilter* filter, CCritSec* lock, HRESULT* result);
  ~Mp3InputPin() override { ReleaseReader(); }

  HRESULT CheckMediaType(const CMediaType* type) override {
    if (!(type->majortype == MEDIATYPE_Stream)) return S_FALSE;
    return type->subtype == MEDIASUBTYPE_MPEG1Audio || type->subtype == MEDIASUBTYPE_MP3 ? S_OK : S_FALSE;
  }
  HRESULT CheckConnect(IPin* pin) override {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    ReleaseReader();
    // reader_ owns the reference QueryInterface adds, and ReleaseReader drops it on disconnect,
    // reconnect or destruction; the previous reader is released first so a repeated CheckConnect
    // does not keep two.
    if (FAILED(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_)))) {
      reader_ = nullptr;
      return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
  }
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override {
    ReleaseReader();
    return S_OK;
  }
  // Nothing is queued in this pin to discard, because the worker pulls data rather than receiving
  // pushed samples.
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }

  IAsyncReader* Reader() { return reader_; }

 private:
  void ReleaseReader() {
    if (reader_ != nullptr) reader_->Release();
    reader_ = nullptr;
  }

  Mp3DecoderFilter* decoder_;
  IAsyncReader* reader_ = nullptr;
};

class Mp3OutputPin final : public CBaseOutputPin {
 public:
  Mp3OutputPin(Mp3DecoderFilter* filter, CCritSec* lock, HRESULT* result);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // Asks for at least 4 buffers of 32 KiB and keeps any larger downstream request. An actual size
  // under 4 bytes is refused, so every buffer holds at least one 16-bit stereo frame and
  // DeliverPcm's whole-frame room never rounds down to zero.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES wanted = *request;
    wanted.cBuffers = std::max(wanted.cBuffers, kOutputBuffers);
    wanted.cbBuffer = std::max(wanted.cbBuffer, kOutputBufferBytes);
    if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < 4 ? E_FAIL : S_OK;
  }

 private:
  Mp3DecoderFilter* decoder_;
};

class Mp3DecoderFilter final : public CBaseFilter {
 public:
  Mp3DecoderFilter()
      : CBaseFilter("MPEG audio decoder", nullptr, &lock_, CLSID_Mp3DecoderFilter),
        input_(this, &lock_, nullptr),
        output_(this, &lock_, nullptr) {}
  ~Mp3DecoderFilter() override { StopStreaming(); }

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override { return n == 0 ? static_cast<CBasePin*>(&input_) : n == 1 ? &output_ : nullptr; }

  HRESULT STDMETHODCALLTYPE Pause() override {
    CAutoLock lock(&lock_);
    // The state is read before CBaseFilter::Pause changes it, so only the step from stopped to
    // paused starts a worker; going from running to paused keeps the existing thread.
    bool starting = m_State == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    // Without both pins connected there is no reader or downstream pin, so the filter pauses with
    // no worker.
    if (SUCCEEDED(hr) && starting && input_.IsConnected() && output_.IsConnected()) {
      // The last StopStreaming, or Stream itself, leaves stop_ true, so it must be cleared before
      // the new thread reads it.
      stop_ = false;
      worker_ = std::thread([this] { Stream(); });
    }
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Stop() override {
    CAutoLock lock(&lock_);
    // The worker is joined before the base Stop changes state, so Stream has finished by the time
    // the filter is stopped.
    StopStreaming();
    return CBaseFilter::Stop();
  }

  // Finds the output format from the start of the stream.
  HRESULT Probe(IAsyncReader* reader) {
    LONGLONG total = 0, available = 0;
    // A stream whose length is unknown or zero is refused outright.
    if (FAILED(reader->Length(&total, &available)) || total <= 0) return VFW_E_INVALID_FILE_FORMAT;
    // At most kProbeBytes are read: a 100 KiB file is read whole, a 10 MiB one only up to its
    // first 256 KiB.
    LONG bytes = static_cast<LONG>(std::min<LONGLONG>(total, kProbeBytes));
    std::vector<BYTE> head(static_cast<size_t>(bytes));
    if (FAILED(reader->SyncRead(0, bytes, head.data()))) return VFW_E_INVALID_FILE_FORMAT;
    mpg123_handle* probe = OpenDecoder(0, 0);
    if (probe == nullptr) return E_OUTOFMEMORY;
    long rate = 0;
    int channels = 0, encoding = 0;
    bool decoded = false;
    mpg123_feed(probe, head.data(), head.size());
    std::vector<BYTE> scratch(65536);
    // Drains the decoder. MPG123_NEW_FORMAT records the format and reads again, the first read
    // that yields PCM once a rate is known ends the probe with success, and any other result, such
    // as needing more input, ends it without a format.
    for (;;) {
      size_t done = 0;
      int result = mpg123_read(probe, scratch.data(), scratch.size(), &done);
      if (result == MPG123_NEW_FORMAT) {
        mpg123_getformat(probe, &rate, &channels, &encoding);
        continue;
      }
      if (done > 0 && rate != 0) {
        decoded = true;
        break;
      }
      if (result != MPG123_OK) break;
    }
    mpg123_delete(probe);
    // A 44100 Hz stereo stream gives nBlockAlign 4 and nAvgBytesPerSec 176400.
    if (!decoded || (channels != 1 && channels != 2)) return VFW_E_INVALID_FILE_FORMAT;
    WORD align = static_cast<WORD>(channels * 2);
    format_ = {WAVE_FORMAT_PCM, static_cast<WORD>(channels), static_cast<DWORD>(rate),
               static_cast<DWORD>(rate) * align, align, 16, 0};
    return S_OK;
  }

  // Builds the single PCM type the output offers from format_. nChannels stays zero until a Probe
  // succeeds, which is how an unprobed filter is detected.
  HRESULT OutputType(CMediaType* type) {
    if (format_.nChannels == 0) return VFW_E_NOT_CONNECTED;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_Audio);
    type->SetSubtype(&MEDIASUBTYPE_PCM);
    type->SetFormatType(&FORMAT_WaveFormatEx);
    type->SetSampleSize(format_.nBlockAlign);
    type->SetTemporalCompression(FALSE);
    return type->SetFormat(reinterpret_cast<const BYTE*>(&format_), sizeof(format_)) ? S_OK : E_OUTOFMEMORY;
  }

 private:
  // Order matters: stop_ is set before the decommit so a woken worker sees it and leaves its
  // loops, and the join comes after both.
  void StopStreaming() {
    stop_ = true;
    // Wakes a streaming thread that waits for a free output buffer.
    if (IMemAllocator* allocator = output_.PeekAllocator()) allocator->Decommit();
    if (worker_.joinable()) worker_.join();
  }

  void Stream();
  HRESULT DeliverPcm(const BYTE* data, size_t bytes, bool* first);

  CCritSec lock_;
  Mp3InputPin input_;
  Mp3OutputPin output_;
  // Written by Probe during connection and read by the worker without lock_; the worker only
  // starts while both pins are connected.
  WAVEFORMATEX format_{};
  std::thread worker_;
  std::atomic<bool> stop_{false};
  // PCM frames delivered since the worker started; Stream resets it, and it is the time base for
  // sample timestamps.
  LONGLONG framesSent_ = 0;
};

// Spreads one run of PCM over as many output samples as needed, each filled with whole frames and
// stamped from framesSent_. Returns the first result other than S_OK from GetDeliveryBuffer or
// Deliver, or S_OK once all bytes are sent or stop_ is set.
HRESULT Mp3DecoderFilter::DeliverPcm(const BYTE* data, size_t bytes, bool* first) {
  while (bytes > 0 && !stop_) {
    IMediaSample* sample = nullptr;
    // Blocks while every buffer is downstream; the decommit in StopStreaming makes this call fail,
    // so a stopping worker does not wait here.
    HRESULT hr = output_.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* target = nullptr;
    sample->GetPointer(&target);
    // Rounded down to whole frames so no sample ends mid-frame: a 32767-byte buffer with
    // nBlockAlign 4 takes 32764 bytes.
    size_t room = static_cast<size_t>(sample->GetSize()) / format_.nBlockAlign * format_.nBlockAlign;
    size_t n = std::min(room, bytes);
    std::memcpy(target, data, n);
    sample->SetActualDataLength(static_cast<LONG>(n));
    LONGLONG frames = static_cast<LONGLONG>(n / format_.nBlockAlign);
    // Times come from frame counts, not bytes: at 44100 Hz with 44100 frames already sent, a
    // sample of 8192 frames spans 10,000,000 to 11,857,596 units.
    REFERENCE_TIME start = framesSent_ * kUnitsPerSecond / format_.nSamplesPerSec;
    REFERENCE_TIME end = (framesSent_ + frames) * kUnitsPerSecond / format_.nSamplesPerSec;
    sample->SetTime(&start, &end);
    sample->SetSyncPoint(TRUE);
    // Only the first sample after the worker starts is marked as a discontinuity.
    sample->SetDiscontinuity(*first ? TRUE : FALSE);
    *first = false;
    hr = output_.Deliver(sample);
    sample->Release();
    // S_FALSE from downstream also ends delivery, and framesSent_ advances only for samples that
    // were accepted.
    if (hr != S_OK) return hr;
    framesSent_ += frames;
    data += n;
    bytes -= n;
  }
  return S_OK;
}

// Worker body: runs until the reader's length is consumed, stop_ is set or a failure occurs, then
// reports at most one outcome.
void Mp3DecoderFilter::Stream() {
  IAsyncReader* reader = input_.Reader();
  // The decoder is forced to the probed rate and channel count, so frames in another format later
  // in the stream still come out as format_ and the negotiated type holds.
  mpg123_handle* decoder = OpenDecoder(static_cast<long>(format_.nSamplesPerSec), format_.nChannels);
  HRESULT failure = decoder == nullptr ? E_OUTOFMEMORY : S_OK;
  LONGLONG total = 0, available = 0;
  if (SUCCEEDED(failure)) failure = reader->Length(&total, &available);
  framesSent_ = 0;
  bool first = true;
  std::vector<BYTE> piece(kReadPiece);
  std::vector<BYTE> pcm(65536);
  LONGLONG position = 0;
  // Reading stops at the length Length reported when the worker started.
  while (SUCCEEDED(failure) && !stop_ && position < total) {
    // The last piece is short: 100,000 bytes are read as three 32768-byte pieces and one of 1696.
    LONG n = static_cast<LONG>(std::min<LONGLONG>(kReadPiece, total - position));
    HRESULT hr = reader->SyncRead(position, n, piece.data());
    if (FAILED(hr)) {
      failure = hr;
      break;
    }
    position += n;
    mpg123_feed(decoder, piece.data(), static_cast<size_t>(n));
    // Each fed piece is drained completely before the next read. One piece may yield several reads
    // of up to 64 KiB of PCM, and the loop ends when the decoder needs more input or fails.
    for (;;) {
      size_t done = 0;
      int result = mpg123_read(decoder, pcm.data(), pcm.size(), &done);
      if (done > 0) {
        hr = DeliverPcm(pcm.data(), done, &first);
        if (hr != S_OK) {
          // S_FALSE: downstream is flushing or stopping; nothing is wrong.
          if (FAILED(hr)) failure = hr;
          // With stop_ set, the outer loop ends and the function returns without EndOfStream or an
          // error event.
          stop_ = true;
          break;
        }
      }
      // A format change is only reported here; the output format is forced, so reading continues.
      if (result == MPG123_NEW_FORMAT) continue;
      if (result != MPG123_OK) break;
    }
  }
  if (decoder != nullptr) mpg123_delete(decoder);
  // A stop from Stop, from the destructor or from a refused delivery ends with no event and no
  // end-of-stream.
  if (stop_) return;
  if (FAILED(failure)) {
    NotifyEvent(EC_ERRORABORT, failure, 0);
    return;
  }
  output_.DeliverEndOfStream();
}

Mp3InputPin::Mp3InputPin(Mp3DecoderFilter* filter, CCritSec* lock, HRESULT* result)
    : CBasePin("MPEG audio input", filter, lock, result, u"Input", PINDIR_INPUT), decoder_(filter) {}

HRESULT Mp3InputPin::CompleteConnect(IPin*) { return decoder_->Probe(reader_); }

Mp3OutputPin::Mp3OutputPin(Mp3DecoderFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("PCM output", filter, lock, result, u"Output"), decoder_(filter) {}

HRESULT Mp3OutputPin::CheckMediaType(const CMediaType* type) {
  CMediaType offered;
  // Before a successful Probe there is no type to compare against, so every type is refused with
  // E_UNEXPECTED.
  if (FAILED(decoder_->OutputType(&offered))) return E_UNEXPECTED;
  return *type == offered ? S_OK : S_FALSE;
}

HRESULT Mp3OutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // Exactly one type is offered, at position 0.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return decoder_->OutputType(type);
}

}  // namespace

extern const PLATFORM_COM_CLASS kClassMp3DecoderFilter = {&CLSID_Mp3DecoderFilter, "MPEG Audio Decoder",
                                                          &CreateLayerFilter<Mp3DecoderFilter>};
