// The audio renderer: plays PCM (8 or 16 bits, one or two channels, any
// rate) through the process's audio output (platform/dsound/audio_output.h),
// in step with the graph's clock, and answers IBasicAudio for its volume
// and balance.
//
// Samples are copied into a queue of at most half a second, ahead of their
// time: Receive blocks while the queue is full, so the source runs no
// further ahead. The audio output's thread takes them from the queue while
// the filter runs and holds its place while it is paused. Each sample
// carries its stream time; whenever what would be heard next drifts more
// than kDriftTolerance from the clock's stream time, the renderer catches up
// by dropping what is late or waits with silence for what is early, so the
// sound keeps to the clock that the video renderer shows its pictures by.
// A flush, a stop or a seek empties the queue; the end of the stream is
// reported once the queue has been played.
//
// Without an audio device the renderer refuses its connection, and a graph
// takes the null renderer instead: the movie plays silent.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/com.h"
#include "platform/dshow/base_classes.h"
#include "platform/dshow/dshow_filters.h"
#include "platform/dsound/audio_output.h"
#include "platform/dsound/sound_mixer.h"

namespace {

constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;
constexpr REFERENCE_TIME kDriftTolerance = kUnitsPerSecond * 6 / 100;  // 60 ms
constexpr DWORD kMinRate = 1000;
constexpr DWORD kMaxRate = 192000;

struct QueuedSample {
  std::shared_ptr<std::vector<uint8_t>> data;
  uint32_t frames;
  REFERENCE_TIME start;  // stream time of its first frame
};

class AudioRenderer;

class AudioRendererInputPin final : public CBaseInputPin {
 public:
  AudioRendererInputPin(AudioRenderer* renderer, CCritSec* lock);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

 private:
  AudioRenderer* renderer_;
};

class AudioRenderer final : public CBaseFilter, public IBasicAudio, private AudioSource {
 public:
  AudioRenderer() : CBaseFilter("Audio Renderer", nullptr, &lock_, CLSID_AudioRenderer), pin_(this, &lock_) {}
  ~AudioRenderer() override {
    ReleaseOutput();
    if (clock_ != nullptr) clock_->Release();
  }

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
  }

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

  HRESULT STDMETHODCALLTYPE Stop() override {
    CAutoLock lock(&lock_);
    {
      std::lock_guard<std::mutex> queue(queueLock_);
      state_ = State_Stopped;
      EmptyQueue();
    }
    space_.notify_all();
    return CBaseFilter::Stop();
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    CAutoLock lock(&lock_);
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr)) {
      std::lock_guard<std::mutex> queue(queueLock_);
      state_ = State_Paused;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override {
    CAutoLock lock(&lock_);
    HRESULT hr = CBaseFilter::Run(start);
    if (SUCCEEDED(hr)) {
      std::lock_guard<std::mutex> queue(queueLock_);
      state_ = State_Running;
      runStart_ = start;
      ReportEndIfPlayed();  // an end reached while paused
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override {
    CAutoLock lock(&lock_);
    std::lock_guard<std::mutex> queue(queueLock_);
    if (clock != nullptr) clock->AddRef();
    if (clock_ != nullptr) clock_->Release();
    clock_ = clock;
    return CBaseFilter::SetSyncSource(clock);
  }

  // IBasicAudio: hundredths of a decibel, as DirectSound takes them.
  HRESULT STDMETHODCALLTYPE put_Volume(LONG volume) override {
    if (volume > 0 || volume < -10000) return E_INVALIDARG;
    std::lock_guard<std::mutex> queue(queueLock_);
    volume_ = volume;
    VoiceGains(volume_, balance_, &voice_.gainLeft, &voice_.gainRight);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Volume(LONG* volume) override {
    if (volume == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> queue(queueLock_);
    *volume = volume_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Balance(LONG balance) override {
    if (balance > 10000 || balance < -10000) return E_INVALIDARG;
    std::lock_guard<std::mutex> queue(queueLock_);
    balance_ = balance;
    VoiceGains(volume_, balance_, &voice_.gainLeft, &voice_.gainRight);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Balance(LONG* balance) override {
    if (balance == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> queue(queueLock_);
    *balance = balance_;
    return S_OK;
  }

  // The connection's format is settled; the output is taken for as long as
  // the pin stays connected.
  HRESULT Connected(const WAVEFORMATEX& format) {
    if (!AudioOutputAcquire()) return VFW_E_NO_AUDIO_HARDWARE;
    {
      std::lock_guard<std::mutex> queue(queueLock_);
      voice_.format = format;
      voice_.frequency = 0;
      voice_.looping = false;
    }
    AudioOutputAddSource(this);
    outputHeld_ = true;
    return S_OK;
  }
  void ReleaseOutput() {
    if (!outputHeld_) return;
    AudioOutputRemoveSource(this);  // never called again once this returns
    AudioOutputRelease();
    outputHeld_ = false;
  }

  // On the streaming thread: waits for room in the queue, then keeps a copy.
  HRESULT Queue(IMediaSample* sample) {
    BYTE* bytes = nullptr;
    if (FAILED(sample->GetPointer(&bytes)) || bytes == nullptr) return S_OK;
    const LONG length = std::min(sample->GetActualDataLength(), sample->GetSize());
    std::unique_lock<std::mutex> queue(queueLock_);
    const WAVEFORMATEX format = voice_.format;
    const uint32_t frames = length > 0 ? static_cast<uint32_t>(length) / format.nBlockAlign : 0;
    if (frames == 0) return S_OK;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    if (FAILED(sample->GetTime(&start, &end))) start = nextStart_;  // untimed: right after the one before
    nextStart_ = start + static_cast<REFERENCE_TIME>(frames) * kUnitsPerSecond / format.nSamplesPerSec;
    queue.unlock();
    auto data = std::make_shared<std::vector<uint8_t>>(bytes, bytes + static_cast<size_t>(frames) * format.nBlockAlign);
    queue.lock();
    const uint64_t room = format.nSamplesPerSec / 2;
    space_.wait(queue, [&] { return state_ == State_Stopped || flushing_ || queuedFrames_ < room; });
    if (state_ == State_Stopped || flushing_) return S_FALSE;
    queue_.push_back({std::move(data), frames, start});
    queuedFrames_ += frames;
    return S_OK;
  }

  void StreamEnded() {
    std::lock_guard<std::mutex> queue(queueLock_);
    ended_ = true;
    ReportEndIfPlayed();
  }

  void BeginFlushing() {
    {
      std::lock_guard<std::mutex> queue(queueLock_);
      flushing_ = true;
      EmptyQueue();
    }
    space_.notify_all();
  }
  void EndFlushing() {
    std::lock_guard<std::mutex> queue(queueLock_);
    flushing_ = false;
    nextStart_ = 0;
  }

 private:
  // With queueLock_ held.
  void EmptyQueue() {
    queue_.clear();
    queuedFrames_ = 0;
    voice_.data.reset();
    voice_.position = 0;
    carry_ = 0;
    ended_ = false;
    endReported_ = false;
  }

  void PopSample() {
    queuedFrames_ -= queue_.front().frames;
    queue_.pop_front();
    voice_.data.reset();
    space_.notify_all();
  }

  void ReportEndIfPlayed() {
    if (state_ != State_Running || !ended_ || endReported_ || !queue_.empty()) return;
    endReported_ = true;
    NotifyEvent(EC_COMPLETE, S_OK, 0);
  }

  // Stream time now, or -1 without a clock.
  REFERENCE_TIME StreamTime() {
    REFERENCE_TIME now = 0;
    if (clock_ == nullptr || FAILED(clock_->GetTime(&now))) return -1;
    return now - runStart_;
  }

  // On the audio output's thread, under its lock.
  void Render(float* mix, int frames) override {
    std::lock_guard<std::mutex> queue(queueLock_);
    if (state_ != State_Running) return;
    const REFERENCE_TIME now = StreamTime();
    const uint64_t rate = voice_.format.nSamplesPerSec;
    const uint64_t step = (rate << 32) / kAudioOutputRate;
    int done = 0;
    while (done < frames && !queue_.empty()) {
      const QueuedSample& sample = queue_.front();
      if (voice_.data != sample.data) {
        voice_.data = sample.data;
        voice_.frames = sample.frames;
        voice_.position = carry_;
        carry_ = 0;
      }
      if (now >= 0) {
        const REFERENCE_TIME due = sample.start + static_cast<REFERENCE_TIME>((voice_.position >> 32) *
                                                                              kUnitsPerSecond / rate);
        const REFERENCE_TIME heard = now + static_cast<REFERENCE_TIME>(done) * kUnitsPerSecond / kAudioOutputRate;
        if (due > heard + kDriftTolerance) {
          // Early: silence until it is due.
          const REFERENCE_TIME wait = (due - heard) * kAudioOutputRate / kUnitsPerSecond;
          done += static_cast<int>(std::min<REFERENCE_TIME>(wait, frames - done));
          continue;
        }
        if (due < heard - kDriftTolerance) {
          // Late: go on from the frame due now.
          const uint64_t target = static_cast<uint64_t>((heard - sample.start) * static_cast<REFERENCE_TIME>(rate) /
                                                        kUnitsPerSecond);
          if (target >= sample.frames) {
            PopSample();
            continue;
          }
          voice_.position = target << 32;
        }
      }
      const uint64_t end = static_cast<uint64_t>(sample.frames) << 32;
      const uint64_t left = (end - voice_.position + step - 1) / step;  // output frames to its end
      const int n = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(frames - done)));
      const uint64_t after = voice_.position + static_cast<uint64_t>(n) * step;
      voice_.playing = true;
      MixVoice(voice_, mix + 2 * static_cast<size_t>(done), n, kAudioOutputRate, 1.0f, 1.0f);
      done += n;
      if (after >= end) {
        carry_ = after - end;  // the fraction of a frame that runs into the next sample
        PopSample();
      }
    }
    ReportEndIfPlayed();
  }

  CCritSec lock_;
  AudioRendererInputPin pin_;
  bool outputHeld_ = false;  // under lock_ (connections) or in the destructor

  // What the streaming thread, the audio thread and the graph share.
  std::mutex queueLock_;
  std::condition_variable space_;
  FILTER_STATE state_ = State_Stopped;
  IReferenceClock* clock_ = nullptr;  // counted
  REFERENCE_TIME runStart_ = 0;
  std::deque<QueuedSample> queue_;
  uint64_t queuedFrames_ = 0;
  REFERENCE_TIME nextStart_ = 0;
  SoundVoice voice_;      // the sample at the head of the queue
  uint64_t carry_ = 0;    // 32.32 position the next sample starts at
  bool flushing_ = false;
  bool ended_ = false;
  bool endReported_ = false;
  LONG volume_ = 0;
  LONG balance_ = 0;
};

AudioRendererInputPin::AudioRendererInputPin(AudioRenderer* renderer, CCritSec* lock)
    : CBaseInputPin("Audio renderer input", renderer, lock, nullptr, u"Audio Input pin (rendered)"),
      renderer_(renderer) {}

HRESULT AudioRendererInputPin::CheckMediaType(const CMediaType* type) {
  if (type->majortype != MEDIATYPE_Audio || type->subtype != MEDIASUBTYPE_PCM ||
      type->formattype != FORMAT_WaveFormatEx || type->pbFormat == nullptr ||
      type->cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD)) {
    return S_FALSE;
  }
  WAVEFORMATEX f{};
  std::memcpy(&f, type->pbFormat, std::min<size_t>(type->cbFormat, sizeof(f)));
  const bool taken = f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
                     (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
                     f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= kMinRate &&
                     f.nSamplesPerSec <= kMaxRate;
  return taken ? S_OK : S_FALSE;
}

HRESULT AudioRendererInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  WAVEFORMATEX f{};
  std::memcpy(&f, m_mt.pbFormat, std::min<size_t>(m_mt.cbFormat, sizeof(f)));
  return renderer_->Connected(f);
}

HRESULT AudioRendererInputPin::BreakConnect() {
  renderer_->ReleaseOutput();
  return CBaseInputPin::BreakConnect();
}

HRESULT AudioRendererInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return renderer_->Queue(sample);
}

HRESULT AudioRendererInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  renderer_->StreamEnded();
  return S_OK;
}

HRESULT AudioRendererInputPin::BeginFlush() {
  renderer_->BeginFlushing();
  return CBaseInputPin::BeginFlush();
}

HRESULT AudioRendererInputPin::EndFlush() {
  renderer_->EndFlushing();
  return CBaseInputPin::EndFlush();
}

}  // namespace

extern const PLATFORM_COM_CLASS kClassAudioRenderer = {&CLSID_AudioRenderer, "Audio Renderer",
                                                       &CreateLayerFilter<AudioRenderer>};
