// The filter graph manager: holds filters, connects and renders pins, runs
// and stops the graph, and collects its events.
//
// Building: Connect tries the two pins directly and then through one of the
// layer's decoders; Render completes the graph downstream of a pin with
// unconnected inputs of filters already in the graph first, then with the
// layer's filters (dshow_filters.h), recursing at most kMaxRenderDepth
// filters deep and taking back what a failed try added. Completion: when the
// graph runs, every filter with connected inputs and no outputs is a renderer
// that must report EC_COMPLETE; once all have, WaitForCompletion returns
// EC_COMPLETE. EC_ERRORABORT and EC_USERABORT end the wait at once.
//
// Files: RenderFile adds the movie file source and renders its pins, and
// gives the graph a clock (a steady system clock) unless it has one; with a
// clock, renderers show samples at their times, and the graph's position
// (IMediaSeeking) is the stream time played since the segment start, held
// while paused and at most the source's duration. Seeking pauses a running
// graph, has the source start a new segment, and runs it on. IBasicAudio
// keeps volume and balance and hands them to the graph's audio renderers
// (those that render later get them too).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/path_namespace.h"
#include "platform/dshow/base_classes.h"
#include "platform/dshow/dshow_filters.h"
#include "platform/dshow/interface_enumerator.h"

namespace {

constexpr int kMaxRenderDepth = 8;
constexpr size_t kMaxQueuedEvents = 1024;

const DSHOW_FILTER_ENTRY kGraphFilters[] = {
    {&CLSID_Mp3DecoderFilter, u"MPEG Audio Decoder"},
    {&CLSID_AudioRenderer, u"Audio Renderer"},
    {&CLSID_NullRenderer, u"Null Renderer"},
};

std::vector<IPin*> PinsOf(IBaseFilter* filter, PIN_DIRECTION wanted) {
  std::vector<IPin*> pins;
  IEnumPins* list = nullptr;
  if (FAILED(filter->EnumPins(&list))) return pins;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (list->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) {
      pins.push_back(pin);
    } else {
      pin->Release();
    }
  }
  list->Release();
  return pins;
}

void ReleaseAll(std::vector<IPin*>& pins) {
  for (IPin* pin : pins) pin->Release();
  pins.clear();
}

bool IsConnected(IPin* pin) {
  IPin* peer = nullptr;
  if (pin->ConnectedTo(&peer) != S_OK) return false;
  peer->Release();
  return true;
}

// Disconnects a pin and whatever it is connected to.
void DisconnectBoth(IPin* pin) {
  IPin* peer = nullptr;
  if (pin->ConnectedTo(&peer) == S_OK) {
    peer->Disconnect();
    peer->Release();
  }
  pin->Disconnect();
}

IBaseFilter* FilterOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  if (info.pFilter != nullptr) info.pFilter->Release();  // the graph holds it
  return info.pFilter;
}

using FilterEnumerator = InterfaceEnumerator<IEnumFilters, IBaseFilter, IID_IEnumFilters>;

// A steady clock in 100-ns units.
class SystemClock final : public IReferenceClock {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IReferenceClock) {
      *object = static_cast<IReferenceClock*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override {
    if (time == nullptr) return E_POINTER;
    *time = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count() /
            100;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

struct GraphEvent {
  LONG code;
  LONG_PTR param1;
  LONG_PTR param2;
};

class FilterGraph final : public IGraphBuilder, public IMediaControl, public IMediaEvent, public IMediaFilter,
                          public IMediaEventSink, public IMediaSeeking, public IBasicAudio {
 public:
  ~FilterGraph() {
    StopGraph();
    // Connected pins hold references to each other's filters; the graph
    // breaks those rings before it lets its filters go.
    for (Entry& e : filters_) {
      for (PIN_DIRECTION d : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        std::vector<IPin*> pins = PinsOf(e.filter, d);
        for (IPin* pin : pins) pin->Disconnect();
        ReleaseAll(pins);
      }
    }
    for (Entry& e : filters_) {
      e.filter->JoinFilterGraph(nullptr, nullptr);
      e.filter->Release();
    }
    if (clock_ != nullptr) clock_->Release();
    if (seekingSource_ != nullptr) seekingSource_->Release();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (iid == IID_IMediaControl) {
      *object = static_cast<IMediaControl*>(this);
    } else if (iid == IID_IMediaEvent) {
      *object = static_cast<IMediaEvent*>(this);
    } else if (iid == IID_IMediaFilter || iid == IID_IPersist) {
      *object = static_cast<IMediaFilter*>(this);
    } else if (iid == IID_IMediaEventSink) {
      *object = static_cast<IMediaEventSink*>(this);
    } else if (iid == IID_IMediaSeeking) {
      *object = static_cast<IMediaSeeking*>(this);
    } else if (iid == IID_IBasicAudio) {
      *object = static_cast<IBasicAudio*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IFilterGraph
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (Entry& e : filters_) {
      if (e.filter == filter) return VFW_E_WRONG_STATE;
    }
    std::u16string base = WideString(name);
    if (base.empty()) base = u"Filter";
    std::u16string unique = base;
    for (int n = 1; NameTaken(unique); ++n) {
      // Appended character by character: GCC 12 at -O3 reports a false
      // overlap in the concatenation of a literal and a number.
      unique = base;
      unique += u' ';
      for (char digit : std::to_string(n)) unique += static_cast<char16_t>(digit);
    }
    filter->AddRef();
    HRESULT hr = filter->JoinFilterGraph(static_cast<IGraphBuilder*>(this), reinterpret_cast<LPCWSTR>(unique.c_str()));
    if (FAILED(hr)) {
      filter->Release();
      return hr;
    }
    if (clock_ != nullptr) filter->SetSyncSource(clock_);
    filters_.push_back({filter, unique});
    return unique == base ? S_OK : VFW_S_DUPLICATE_NAME;
  }

  HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
      if (it->filter != filter) continue;
      for (PIN_DIRECTION d : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        std::vector<IPin*> pins = PinsOf(filter, d);
        for (IPin* pin : pins) DisconnectBoth(pin);
        ReleaseAll(pins);
      }
      filter->JoinFilterGraph(nullptr, nullptr);
      filters_.erase(it);
      filter->Release();
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }

  HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** list) override {
    if (list == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<IBaseFilter*> filters;
    for (Entry& e : filters_) filters.push_back(e.filter);
    *list = new (std::nothrow) FilterEnumerator(std::move(filters), 0);
    return *list ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
    if (filter == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::u16string wanted = WideString(name);
    for (Entry& e : filters_) {
      if (e.name == wanted) {
        *filter = e.filter;
        e.filter->AddRef();
        return S_OK;
      }
    }
    *filter = nullptr;
    return VFW_E_NOT_FOUND;
  }

  HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
    if (out == nullptr || in == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return out->Connect(in, type);
  }

  HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override {
    if (pin == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pin->Disconnect();
  }

  HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return S_OK; }

  // IGraphBuilder
  HRESULT STDMETHODCALLTYPE Connect(IPin* out, IPin* in) override {
    if (out == nullptr || in == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return ConnectThrough(out, in, 0);
  }

  HRESULT STDMETHODCALLTYPE Render(IPin* out) override {
    if (out == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    PIN_DIRECTION direction;
    if (FAILED(out->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (IsConnected(out)) return VFW_E_ALREADY_CONNECTED;
    return RenderPin(out, 0);
  }

  HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR) override {
    if (file == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    const PLATFORM_PATH path = PlatformResolveUtf8Path(PlatformUtf16ToUtf8(WideString(file)));
    if (path.error != 0) return VFW_E_NOT_FOUND;
    IBaseFilter* source = nullptr;
    HRESULT hr = CreateMediaFileSource(path.linuxPath, &source);
    if (FAILED(hr)) return hr;
    hr = AddFilter(source, reinterpret_cast<LPCWSTR>(u"Movie Source"));
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    // Every pin that renders counts; none rendering fails the whole.
    std::vector<IPin*> outputs = PinsOf(source, PINDIR_OUTPUT);
    int rendered = 0;
    for (IPin* pin : outputs) rendered += SUCCEEDED(RenderPin(pin, 0)) ? 1 : 0;
    ReleaseAll(outputs);
    if (rendered == 0) {
      RemoveFilter(source);
      source->Release();
      return VFW_E_CANNOT_RENDER;
    }
    if (seekingSource_ != nullptr) seekingSource_->Release();
    seekingSource_ = nullptr;
    source->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seekingSource_));
    source->Release();
    if (clock_ == nullptr) {
      auto* clock = new (std::nothrow) SystemClock();
      if (clock != nullptr) {
        SetSyncSource(clock);
        clock->Release();
      }
    }
    PassAudioLevels();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** filter) override {
    if (filter != nullptr) *filter = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Abort() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return S_OK; }

  // IMediaControl
  HRESULT STDMETHODCALLTYPE Run() override { return RunGraph(0); }

  HRESULT STDMETHODCALLTYPE Pause() override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ == State_Running) pausedAt_ = StreamTime();
    for (IBaseFilter* filter : DownstreamFirst()) {
      HRESULT hr = filter->Pause();
      if (FAILED(hr)) return hr;
    }
    state_ = State_Paused;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop() override {
    StopGraph();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetState(LONG, OAFilterState* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StopWhenReady() override { return Stop(); }

  // IMediaEvent
  HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override {
    if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
    std::unique_lock<std::mutex> guard(eventLock_);
    if (!WaitFor(guard, timeoutMs, [this] { return !events_.empty(); })) return E_ABORT;
    *code = events_.front().code;
    *param1 = events_.front().param1;
    *param2 = events_.front().param2;
    events_.pop_front();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE WaitForCompletion(LONG timeoutMs, LONG* code) override {
    if (code == nullptr) return E_POINTER;
    *code = 0;
    if (state_ != State_Running) return VFW_E_WRONG_STATE;
    std::unique_lock<std::mutex> guard(eventLock_);
    if (!WaitFor(guard, timeoutMs, [this] { return completion_ != 0; })) return E_ABORT;
    *code = completion_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CancelDefaultHandling(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  // IMediaFilter (the graph as a whole)
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_FilterGraph;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override { return RunGraph(start); }
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (clock != nullptr) clock->AddRef();
    if (clock_ != nullptr) clock_->Release();
    clock_ = clock;
    for (Entry& e : filters_) e.filter->SetSyncSource(clock);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
    if (clock == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    *clock = clock_;
    if (clock_ != nullptr) clock_->AddRef();
    return S_OK;
  }

  // IMediaSeeking
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override {
    if (capabilities == nullptr) return E_POINTER;
    *capabilities = seekingSource_ != nullptr ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
    if (duration == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    *duration = 0;
    return seekingSource_ != nullptr ? seekingSource_->GetDuration(duration) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override {
    if (current == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    LONGLONG duration = 0;
    if (seekingSource_ != nullptr) seekingSource_->GetDuration(&duration);
    LONGLONG position = segmentStart_ + (state_ == State_Running ? StreamTime() : pausedAt_);
    if (seekingSource_ != nullptr && position > duration) position = duration;
    *current = position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
    if (current != nullptr) GetCurrentPosition(current);
    if (stop != nullptr) GetStopPosition(stop);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) override {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (seekingSource_ == nullptr) return E_NOTIMPL;
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_AbsolutePositioning) return S_OK;
    if (current == nullptr) return E_POINTER;
    const bool running = state_ == State_Running;
    if (running) Pause();
    HRESULT hr = seekingSource_->SetPositions(current, currentFlags, stop, stopFlags);
    if (FAILED(hr)) return hr;
    LONGLONG duration = 0;
    seekingSource_->GetDuration(&duration);
    segmentStart_ = std::clamp<LONGLONG>(*current, 0, duration);
    pausedAt_ = 0;
    if (running) return RunGraph(0);
    return S_OK;
  }

  // IBasicAudio
  HRESULT STDMETHODCALLTYPE put_Volume(LONG volume) override {
    if (volume > 0 || volume < -10000) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    volume_ = volume;
    PassAudioLevels();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Volume(LONG* volume) override {
    if (volume == nullptr) return E_POINTER;
    *volume = volume_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Balance(LONG balance) override {
    if (balance > 10000 || balance < -10000) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    balance_ = balance;
    PassAudioLevels();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Balance(LONG* balance) override {
    if (balance == nullptr) return E_POINTER;
    *balance = balance_;
    return S_OK;
  }

  // IMediaEventSink: called by filters, from any thread.
  HRESULT STDMETHODCALLTYPE Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    std::lock_guard<std::mutex> guard(eventLock_);
    if (code == EC_COMPLETE) {
      if (++completed_ < renderers_) return S_OK;
      if (completion_ == 0) completion_ = EC_COMPLETE;
    } else if (code == EC_ERRORABORT || code == EC_USERABORT) {
      if (completion_ == 0) completion_ = code;
    }
    if (events_.size() < kMaxQueuedEvents) events_.push_back({code, param1, param2});
    eventReady_.notify_all();
    return S_OK;
  }

 private:
  struct Entry {
    IBaseFilter* filter;
    std::u16string name;
  };

  bool NameTaken(const std::u16string& name) const {
    for (const Entry& e : filters_) {
      if (e.name == name) return true;
    }
    return false;
  }

  template <typename Ready>
  bool WaitFor(std::unique_lock<std::mutex>& guard, LONG timeoutMs, Ready ready) {
    if (timeoutMs < 0) {
      eventReady_.wait(guard, ready);
      return true;
    }
    return eventReady_.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
  }

  // The filters with every filter downstream of each before it. A source or
  // decoder starts streaming when it pauses, so whatever it delivers to must
  // already take samples and ends of stream: a short stream could otherwise
  // end before its renderer was paused, and its EC_COMPLETE would be lost.
  std::vector<IBaseFilter*> DownstreamFirst() const {
    std::vector<IBaseFilter*> order;
    std::vector<bool> placed(filters_.size(), false);
    auto isPlaced = [&](IBaseFilter* filter) {
      for (size_t i = 0; i < filters_.size(); ++i) {
        if (filters_[i].filter == filter) return static_cast<bool>(placed[i]);
      }
      return true;  // not in this graph
    };
    while (order.size() < filters_.size()) {
      bool progress = false;
      for (size_t i = 0; i < filters_.size(); ++i) {
        if (placed[i]) continue;
        std::vector<IPin*> outputs = PinsOf(filters_[i].filter, PINDIR_OUTPUT);
        bool ready = true;
        for (IPin* out : outputs) {
          IPin* peer = nullptr;
          if (out->ConnectedTo(&peer) != S_OK) continue;
          if (!isPlaced(FilterOf(peer))) ready = false;
          peer->Release();
        }
        ReleaseAll(outputs);
        if (!ready) continue;
        placed[i] = true;
        order.push_back(filters_[i].filter);
        progress = true;
      }
      if (!progress) {
        // A loop of connections: the rest in the order they were added.
        for (size_t i = 0; i < filters_.size(); ++i) {
          if (!placed[i]) order.push_back(filters_[i].filter);
        }
        break;
      }
    }
    return order;
  }

  // The volume and balance to every filter that plays sound.
  void PassAudioLevels() {
    for (Entry& e : filters_) {
      IBasicAudio* audio = nullptr;
      if (FAILED(e.filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)))) continue;
      audio->put_Volume(volume_);
      audio->put_Balance(balance_);
      audio->Release();
    }
  }

  static bool IsRenderer(IBaseFilter* filter) {
    std::vector<IPin*> outputs = PinsOf(filter, PINDIR_OUTPUT);
    std::vector<IPin*> inputs = PinsOf(filter, PINDIR_INPUT);
    bool renderer = outputs.empty() && std::any_of(inputs.begin(), inputs.end(), IsConnected);
    ReleaseAll(outputs);
    ReleaseAll(inputs);
    return renderer;
  }

  HRESULT RunGraph(REFERENCE_TIME start) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ == State_Running) return S_OK;
    if (state_ == State_Stopped) {
      int renderers = 0;
      for (Entry& e : filters_) renderers += IsRenderer(e.filter) ? 1 : 0;
      {
        std::lock_guard<std::mutex> events(eventLock_);
        renderers_ = renderers;
        completed_ = 0;
        completion_ = renderers == 0 ? EC_COMPLETE : 0;
        events_.clear();
      }
      HRESULT hr = Pause();
      if (FAILED(hr)) {
        StopGraph();
        return hr;
      }
    }
    // With a clock, stream time goes on from where it was paused.
    if (start == 0 && clock_ != nullptr && SUCCEEDED(clock_->GetTime(&start))) start -= pausedAt_;
    runStart_ = start;
    // Running counts as started before the filters run, so that a renderer
    // that completes at once is waited for correctly.
    state_ = State_Running;
    for (IBaseFilter* filter : DownstreamFirst()) {
      HRESULT hr = filter->Run(start);
      if (FAILED(hr)) {
        StopGraph();
        return hr;
      }
    }
    return S_OK;
  }

  void StopGraph() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ == State_Stopped) return;
    // Renderers first: their inputs stop taking samples, which releases an
    // upstream thread that waits to deliver.
    for (Entry& e : filters_) {
      if (IsRenderer(e.filter)) e.filter->Stop();
    }
    for (Entry& e : filters_) e.filter->Stop();
    state_ = State_Stopped;
    pausedAt_ = 0;
  }

  // Stream time since the run began; 0 without a clock.
  REFERENCE_TIME StreamTime() {
    REFERENCE_TIME now = 0;
    if (clock_ == nullptr || FAILED(clock_->GetTime(&now))) return 0;
    return std::max<REFERENCE_TIME>(0, now - runStart_);
  }

  // Connects `out` to `in`, directly or through one of the layer's decoders.
  HRESULT ConnectThrough(IPin* out, IPin* in, int depth) {
    HRESULT direct = out->Connect(in, nullptr);
    if (SUCCEEDED(direct) || depth >= kMaxRenderDepth) return direct;
    size_t count = 0;
    const DSHOW_FILTER_ENTRY* entries = DshowGraphFilters(&count);
    for (size_t i = 0; i < count; ++i) {
      IBaseFilter* filter = AddLayerFilter(entries[i]);
      if (filter == nullptr) continue;
      std::vector<IPin*> inputs = PinsOf(filter, PINDIR_INPUT);
      std::vector<IPin*> outputs = PinsOf(filter, PINDIR_OUTPUT);
      bool done = false;
      for (IPin* middle : inputs) {
        if (FAILED(out->Connect(middle, nullptr))) continue;
        for (IPin* next : outputs) {
          if (SUCCEEDED(ConnectThrough(next, in, depth + 1))) {
            done = true;
            break;
          }
        }
        if (done) break;
        DisconnectBoth(middle);
      }
      ReleaseAll(inputs);
      ReleaseAll(outputs);
      if (done) {
        filter->Release();
        return S_OK;
      }
      RemoveFilter(filter);
      filter->Release();
    }
    return VFW_E_CANNOT_CONNECT;
  }

  // Renders every unconnected output of `filter`; a filter without outputs
  // is a renderer and needs nothing more.
  HRESULT RenderOutputs(IBaseFilter* filter, int depth) {
    std::vector<IPin*> outputs = PinsOf(filter, PINDIR_OUTPUT);
    HRESULT hr = S_OK;
    for (IPin* pin : outputs) {
      if (IsConnected(pin)) continue;
      hr = RenderPin(pin, depth);
      if (FAILED(hr)) break;
    }
    ReleaseAll(outputs);
    return hr;
  }

  // Takes back what rendering `filter`'s outputs connected downstream.
  void UndoOutputs(IBaseFilter* filter) {
    std::vector<IPin*> outputs = PinsOf(filter, PINDIR_OUTPUT);
    for (IPin* pin : outputs) DisconnectBoth(pin);
    ReleaseAll(outputs);
  }

  HRESULT RenderPin(IPin* out, int depth) {
    if (depth >= kMaxRenderDepth) return VFW_E_CANNOT_RENDER;
    IBaseFilter* owner = FilterOf(out);
    // Filters already in the graph first, in the order they were added.
    std::vector<IBaseFilter*> present;
    for (Entry& e : filters_) {
      if (e.filter != owner) present.push_back(e.filter);
    }
    for (IBaseFilter* filter : present) {
      std::vector<IPin*> inputs = PinsOf(filter, PINDIR_INPUT);
      bool done = false;
      for (IPin* in : inputs) {
        if (IsConnected(in) || FAILED(out->Connect(in, nullptr))) continue;
        if (SUCCEEDED(RenderOutputs(filter, depth + 1))) {
          done = true;
          break;
        }
        UndoOutputs(filter);
        DisconnectBoth(in);
      }
      ReleaseAll(inputs);
      if (done) return S_OK;
    }
    size_t count = 0;
    const DSHOW_FILTER_ENTRY* entries = DshowGraphFilters(&count);
    for (size_t i = 0; i < count; ++i) {
      IBaseFilter* filter = AddLayerFilter(entries[i]);
      if (filter == nullptr) continue;
      std::vector<IPin*> inputs = PinsOf(filter, PINDIR_INPUT);
      bool done = false;
      for (IPin* in : inputs) {
        if (FAILED(out->Connect(in, nullptr))) continue;
        if (SUCCEEDED(RenderOutputs(filter, depth + 1))) {
          done = true;
          break;
        }
        UndoOutputs(filter);
        DisconnectBoth(in);
      }
      ReleaseAll(inputs);
      if (!done) RemoveFilter(filter);
      filter->Release();
      if (done) return S_OK;
    }
    return VFW_E_CANNOT_RENDER;
  }

  // Creates one of the layer's filters and adds it; the caller owns the
  // returned reference.
  IBaseFilter* AddLayerFilter(const DSHOW_FILTER_ENTRY& entry) {
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(*entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&filter)))) {
      return nullptr;
    }
    if (FAILED(AddFilter(filter, reinterpret_cast<LPCWSTR>(entry.name)))) {
      filter->Release();
      return nullptr;
    }
    return filter;
  }

  std::atomic<ULONG> refs_{1};
  std::recursive_mutex lock_;  // filters, connections and state
  std::vector<Entry> filters_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  IReferenceClock* clock_ = nullptr;
  IMediaSeeking* seekingSource_ = nullptr;  // the file source's, after RenderFile
  REFERENCE_TIME runStart_ = 0;             // clock time of stream time 0
  REFERENCE_TIME pausedAt_ = 0;             // stream time held while not running
  LONGLONG segmentStart_ = 0;
  LONG volume_ = 0;
  LONG balance_ = 0;

  std::mutex eventLock_;  // events and completion; filters report from their threads
  std::condition_variable eventReady_;
  std::deque<GraphEvent> events_;
  int renderers_ = 0;
  int completed_ = 0;
  LONG completion_ = 0;
};

HRESULT CreateFilterGraph(REFIID iid, void** object) {
  auto* graph = new (std::nothrow) FilterGraph();
  if (graph == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = graph->QueryInterface(iid, object);
  graph->Release();
  return hr;
}

}  // namespace

const DSHOW_FILTER_ENTRY* DshowGraphFilters(size_t* count) {
  *count = sizeof(kGraphFilters) / sizeof(kGraphFilters[0]);
  return kGraphFilters;
}

extern const PLATFORM_COM_CLASS kClassFilterGraph = {&CLSID_FilterGraph, "Filter Graph", &CreateFilterGraph};
