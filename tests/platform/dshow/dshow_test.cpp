/*
 * Builds DirectShow graphs around two filters written on the base classes: a source whose output
 * pin serves an in-memory file through IAsyncReader, and an in-place collector that keeps every
 * PCM byte it is given. GraphTest::Build adds both, lets Render find the decoder chain from the
 * source, then moves the chosen renderer's connection onto a null renderer; RunToEnd runs the
 * graph with no clock and returns the completion code. The tests check that MP3 decodes to PCM at
 * its tone, that unrenderable data leaves the graph as it was, and that a read error aborts it.
 * Two tests exercise the base classes alone: partial media-type matching and the memory allocator.
 */
#include "platform/dshow/dshow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/com.h"
#include "platform/dshow/base_classes.h"
#include "tests/support/mp3_encode.h"

namespace {

// Class ids for the two test filters, passed to their base-class constructors.
constexpr CLSID kTestSource = {0x5A0E1D10, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kTestGrabber = {0x5A0E1D11, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// Declared ahead of its definition.
class MemorySource;

// An asynchronous-reader output pin over bytes in memory, like a caller's
// own source filter: it connects only to a pin that asked for IAsyncReader.
class MemoryOutputPin final : public CBasePin, public IAsyncReader {
 public:
  // data is not owned: it points into the MemorySource's vector. A negative failAfterReads never
  // fails a read.
  MemoryOutputPin(CBaseFilter* filter, CCritSec* lock, const std::vector<uint8_t>* data, int failAfterReads)
      : CBasePin("memory output", filter, lock, nullptr, u"Output", PINDIR_OUTPUT),
        data_(data),
        failAfterReads_(failAfterReads) {}

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    // Records that the peer asked for the reader; CompleteConnect refuses a connection without
    // that.
    if (iid == IID_IAsyncReader) {
      askedForReader_ = true;
      return GetInterface(static_cast<IAsyncReader*>(this), object);
    }
    return CBasePin::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT CheckMediaType(const CMediaType* type) override {
    // S_FALSE rather than an error rejects any other type.
    return type->majortype == MEDIATYPE_Stream && type->subtype == MEDIASUBTYPE_MPEG1Audio ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    // A single proposed type; position 1 and beyond end the enumeration.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_Stream);
    type->SetSubtype(&MEDIASUBTYPE_MPEG1Audio);
    return S_OK;
  }
  HRESULT CompleteConnect(IPin* pin) override { return askedForReader_ ? CBasePin::CompleteConnect(pin) : E_FAIL; }
  HRESULT BreakConnect() override {
    // Cleared so a later connection must ask for the reader again.
    askedForReader_ = false;
    return S_OK;
  }

  // Only SyncRead is served, since the request methods return E_NOTIMPL, so flushing has nothing
  // to drop.
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    // With failAfterReads_ = 2, reads 0 and 1 succeed and every later one fails; reads_ counts
    // only when a limit is set.
    if (failAfterReads_ >= 0 && reads_++ >= failAfterReads_) return E_FAIL;
    if (position < 0 || length < 0 || position > static_cast<LONGLONG>(data_->size())) return E_INVALIDARG;
    // A read past the end is cut short: 10 bytes, position 8, length 4 copies 2 and returns
    // S_FALSE; position equal to the size copies nothing.
    size_t n = std::min<size_t>(static_cast<size_t>(length), data_->size() - static_cast<size_t>(position));
    std::memcpy(buffer, data_->data() + position, n);
    return n == static_cast<size_t>(length) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override {
    *total = *available = static_cast<LONGLONG>(data_->size());
    return S_OK;
  }

 private:
  const std::vector<uint8_t>* data_;
  bool askedForReader_ = false;
  int failAfterReads_;
  int reads_ = 0;
};

class MemorySource final : public CBaseFilter {
 public:
  // The bytes are moved in; failAfterReads defaults to never failing.
  MemorySource(std::vector<uint8_t> data, int failAfterReads = -1)
      : CBaseFilter("memory source", nullptr, &lock_, kTestSource),
        data_(std::move(data)),
        pin_(this, &lock_, &data_, failAfterReads) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

 private:
  // Declared before pin_, as data_ is, so both exist when pin_ is constructed with their
  // addresses.
  CCritSec lock_;
  std::vector<uint8_t> data_;
  MemoryOutputPin pin_;
};

// A pass-through filter that keeps every PCM byte it sees.
class Collector final : public CTransInPlaceFilter {
 public:
  // The last argument states that the filter does not modify the samples it passes on.
  Collector() : CTransInPlaceFilter("collector", nullptr, kTestGrabber, nullptr, false) {}
  HRESULT CheckInputType(const CMediaType* type) override {
    // Only PCM audio is accepted, so Render must put a decoder between the source and this filter.
    return type->majortype == MEDIATYPE_Audio && type->subtype == MEDIASUBTYPE_PCM ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  // Runs on the streaming thread; the mutex guards against Bytes reading from the test thread.
  HRESULT Transform(IMediaSample* sample) override {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::lock_guard<std::mutex> guard(lock_);
    bytes_.insert(bytes_.end(), data, data + sample->GetActualDataLength());
    ++samples_;
    return S_OK;
  }
  std::vector<uint8_t> Bytes() {
    // Returns a copy taken under the lock, so the caller's vector cannot change under it.
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
  }
  // Whether what this filter delivers to was paused before this filter was.
  HRESULT STDMETHODCALLTYPE Pause() override {
    // Read before delegating, so it shows the downstream filter's state before this filter pauses.
    downstreamPausedFirst_ = DownstreamState() == State_Paused;
    return CTransInPlaceFilter::Pause();
  }
  bool DownstreamPausedFirst() const { return downstreamPausedFirst_; }

 private:
  FILTER_STATE DownstreamState() {
    // Index 1 is the transform filter's output pin, index 0 its input.
    IPin* out = GetPin(1);
    IPin* peer = nullptr;
    // An unconnected output counts as stopped.
    if (out == nullptr || out->ConnectedTo(&peer) != S_OK) return State_Stopped;
    PIN_INFO info{};
    FILTER_STATE state = State_Stopped;
    if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter != nullptr) {
      // A zero timeout reads the state without waiting for a transition to finish.
      info.pFilter->GetState(0, &state);
      info.pFilter->Release();
    }
    peer->Release();
    return state;
  }

  std::mutex lock_;
  std::vector<uint8_t> bytes_;
  int samples_ = 0;
  bool downstreamPausedFirst_ = false;
};

// Takes the object's first reference, so the caller's later Release is what frees it.
template <typename T>
T* Made(T* object) {
  object->NonDelegatingAddRef();
  return object;
}

IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  EXPECT_EQ(filter->EnumPins(&pins), S_OK);
  IPin* pin = nullptr;
  IPin* found = nullptr;
  // Stops at the first pin of the wanted direction; others are released, and the one found carries
  // a reference the caller must release; nullptr when none matches.
  while (found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    if (direction == wanted) {
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  return found;
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override {
    // Unhides any COM class a test hid, so the next test sees them all.
    PlatformResetHiddenComClasses();
    CoUninitialize();
  }

  // Builds the decoding graph as the runtime does: the source and the
  // collector, Render of the source, the chosen renderer swapped for a null
  // renderer of our own.
  HRESULT Build(IBaseFilter* source) {
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    // The fixture keeps its own reference to the collector, dropped in TearDownGraph.
    collector_ = Made(new Collector());
    EXPECT_EQ(graph_->AddFilter(collector_, reinterpret_cast<LPCWSTR>(u"SampleGrabber")), S_OK);
    EXPECT_EQ(graph_->AddFilter(source, reinterpret_cast<LPCWSTR>(u"MemFile")), S_OK);
    IPin* out = FirstPin(source, PINDIR_OUTPUT);
    // Render builds the whole chain downstream of the source's output.
    HRESULT hr = graph_->Render(out);
    out->Release();
    // On failure it returns before any swap, leaving the graph as Render left it.
    if (FAILED(hr)) return hr;

    IBaseFilter* nullRenderer = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&nullRenderer)),
              S_OK);
    // Added before enumerating; the loop skips it because its input is not connected yet.
    EXPECT_EQ(graph_->AddFilter(nullRenderer, reinterpret_cast<LPCWSTR>(u"File Renderer")), S_OK);
    IEnumFilters* filters = nullptr;
    EXPECT_EQ(graph_->EnumFilters(&filters), S_OK);
    IBaseFilter* filter = nullptr;
    bool swapped = false;
    while (!swapped && filters->Next(1, &filter, nullptr) == S_OK) {
      IPin* in = FirstPin(filter, PINDIR_INPUT);
      IPin* outPin = FirstPin(filter, PINDIR_OUTPUT);
      IPin* upstream = nullptr;
      // A renderer is taken to be a filter with an input, no output and a connected input; the
      // collector has an output, so it is skipped.
      if (in != nullptr && outPin == nullptr && in->ConnectedTo(&upstream) == S_OK) {
        // Both ends are disconnected so the upstream pin is free to connect to the null renderer.
        EXPECT_EQ(graph_->Disconnect(upstream), S_OK);
        EXPECT_EQ(graph_->Disconnect(in), S_OK);
        IPin* target = FirstPin(nullRenderer, PINDIR_INPUT);
        EXPECT_EQ(graph_->Connect(upstream, target), S_OK);
        target->Release();
        upstream->Release();
        swapped = true;
      }
      if (in) in->Release();
      if (outPin) outPin->Release();
      filter->Release();
    }
    filters->Release();
    // The graph holds its own reference to the null renderer.
    nullRenderer->Release();
    EXPECT_TRUE(swapped);
    return S_OK;
  }

  // Runs the graph without a clock until it completes; the event code.
  LONG RunToEnd() {
    IMediaFilter* mediaFilter = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    EXPECT_EQ(graph_->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mediaFilter)), S_OK);
    EXPECT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    EXPECT_EQ(graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    // With no clock, samples are rendered as soon as they arrive, so a run takes decoding time,
    // not playing time.
    EXPECT_EQ(mediaFilter->SetSyncSource(nullptr), S_OK);
    LONG code = 0;
    // Before Run there is nothing to complete, and the graph says so with VFW_E_WRONG_STATE.
    EXPECT_EQ(events->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
    EXPECT_EQ(control->Run(), S_OK);
    // At most 600 waits of 100 ms, 60 s in all, ending at the first event code.
    for (int i = 0; i < 600 && code == 0; ++i) events->WaitForCompletion(100, &code);
    EXPECT_EQ(control->Stop(), S_OK);
    mediaFilter->Release();
    control->Release();
    events->Release();
    return code;
  }

  void TearDownGraph() {
    // The graph goes first, then the fixture's own collector reference; both are nulled so a
    // second call does nothing.
    if (graph_) graph_->Release();
    if (collector_) collector_->Release();
    graph_ = nullptr;
    collector_ = nullptr;
  }

  IGraphBuilder* graph_ = nullptr;
  Collector* collector_ = nullptr;
};

TEST_F(GraphTest, DecodesMp3ToPcm) {
  const int rate = 44100;
  std::vector<uint8_t> mp3 = EncodeMp3(SineTone(rate, 2, 440, rate / 2), rate, 2, 128);
  auto* source = Made(new MemorySource(mp3));
  ASSERT_EQ(Build(source), S_OK);

  // Render put the layer's decoder between the source and the collector.
  IBaseFilter* decoder = nullptr;
  // Render put the MPEG audio decoder in the graph under this name.
  EXPECT_EQ(graph_->FindFilterByName(reinterpret_cast<LPCWSTR>(u"MPEG Audio Decoder"), &decoder), S_OK);
  if (decoder) decoder->Release();
  IPin* collectorIn = FirstPin(collector_, PINDIR_INPUT);
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(collectorIn->ConnectionMediaType(&type), S_OK);
  collectorIn->Release();
  ASSERT_TRUE(type.formattype == FORMAT_WaveFormatEx);
  ASSERT_GE(type.cbFormat, sizeof(WAVEFORMATEX));
  WAVEFORMATEX format;
  std::memcpy(&format, type.pbFormat, sizeof(format));
  FreeMediaType(type);
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  // 2 channels of 16 bits make 4 bytes per frame.
  EXPECT_EQ(format.nBlockAlign, 4);

  EXPECT_EQ(RunToEnd(), EC_COMPLETE);
  // Filters start downstream first: a decoder that streams as soon as it is
  // paused finds its renderer already taking samples and the end of stream.
  EXPECT_TRUE(collector_->DownstreamPausedFirst());
  std::vector<uint8_t> pcm = collector_->Bytes();
  // Frames are bytes / 4; they come in whole multiples of 1152, the samples per channel that one
  // MPEG-1 Layer III frame decodes to.
  size_t frames = pcm.size() / 4;
  EXPECT_EQ(frames % 1152, 0u);
  EXPECT_GE(frames, static_cast<size_t>(rate / 2));
  std::vector<int16_t> samples(pcm.size() / 2);
  std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
  // Each channel's zero crossings must give 440 Hz within 5 Hz.
  EXPECT_NEAR(ZeroCrossingFrequency(samples, 2, 0, rate), 440.0, 5.0);
  EXPECT_NEAR(ZeroCrossingFrequency(samples, 2, 1, rate), 440.0, 5.0);
  TearDownGraph();
  source->Release();
}

TEST_F(GraphTest, WhatIsNotAudioOrHasNoDecoderDoesNotRender) {
  std::vector<uint8_t> text(4000);
  // 4000 bytes repeating a 16-character line of text, which no decoder accepts.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("not an mp3 file\n"[i % 16]);
  auto* source = Made(new MemorySource(text));
  EXPECT_EQ(Build(source), VFW_E_CANNOT_RENDER);
  // Nothing that the failed try added stays in the graph.
  IBaseFilter* left = nullptr;
  EXPECT_EQ(graph_->FindFilterByName(reinterpret_cast<LPCWSTR>(u"MPEG Audio Decoder"), &left), VFW_E_NOT_FOUND);
  TearDownGraph();
  source->Release();

  // With the MP3 decoder class hidden, even valid MP3 data cannot be rendered.
  PlatformHideComClass(CLSID_Mp3DecoderFilter, true);
  std::vector<uint8_t> mp3 = EncodeMp3(SineTone(22050, 1, 440, 2205), 22050, 1, 32);
  source = Made(new MemorySource(mp3));
  EXPECT_EQ(Build(source), VFW_E_CANNOT_RENDER);
  TearDownGraph();
  source->Release();
}

TEST_F(GraphTest, AReadErrorAbortsTheGraph) {
  std::vector<uint8_t> mp3 = EncodeMp3(SineTone(44100, 1, 440, 44100 * 3), 44100, 1, 128);
  ASSERT_GT(mp3.size(), 40000u);  // more than one read piece
  // The probe reads once; the streaming thread's second read fails.
  auto* source = Made(new MemorySource(mp3, 2));
  ASSERT_EQ(Build(source), S_OK);
  // The failed read ends the run with EC_ERRORABORT, not EC_COMPLETE.
  EXPECT_EQ(RunToEnd(), EC_ERRORABORT);
  TearDownGraph();
  source->Release();
}

TEST(DshowBase, MediaTypesMatchPartially) {
  CMediaType pcm;
  pcm.SetType(&MEDIATYPE_Audio);
  pcm.SetSubtype(&MEDIASUBTYPE_PCM);
  pcm.SetFormatType(&FORMAT_WaveFormatEx);
  // Stereo 16-bit at 44100 Hz: 4 bytes per frame, 44100 × 4 = 176400 bytes per second.
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  ASSERT_TRUE(pcm.SetFormat(reinterpret_cast<BYTE*>(&format), sizeof(format)));
  struct Case {
    GUID major, sub, formatType;
    bool matches;
  } cases[] = {
      {GUID_NULL, GUID_NULL, GUID_NULL, true},
      {MEDIATYPE_Audio, GUID_NULL, GUID_NULL, true},
      {MEDIATYPE_Audio, MEDIASUBTYPE_PCM, GUID_NULL, true},
      {MEDIATYPE_Stream, GUID_NULL, GUID_NULL, false},
      {MEDIATYPE_Audio, MEDIASUBTYPE_MP3, GUID_NULL, false},
      {GUID_NULL, GUID_NULL, FORMAT_None, false},
  };
  // GUID_NULL in the partial type matches anything, while any other value must be equal;
  // FORMAT_None differs from FORMAT_WaveFormatEx, so the last case fails.
  for (const Case& c : cases) {
    CMediaType partial;
    partial.majortype = c.major;
    partial.subtype = c.sub;
    partial.formattype = c.formatType;
    EXPECT_EQ(pcm.MatchesPartial(&partial) != FALSE, c.matches);
  }
  // The copy holds its own format block, hence the different pointer, and equality compares the
  // bytes, so changing nChannels makes the two unequal.
  CMediaType copy(pcm);
  EXPECT_TRUE(copy == pcm);
  EXPECT_NE(copy.Format(), pcm.Format());
  reinterpret_cast<WAVEFORMATEX*>(copy.Format())->nChannels = 1;
  EXPECT_TRUE(copy != pcm);
}

TEST(DshowBase, AllocatorHandsOutItsSamplesAndTakesThemBack) {
  HRESULT hr = S_OK;
  // NonDelegatingQueryInterface below adds the reference that allocator->Release later drops.
  auto* memory = new CMemAllocator("test", nullptr, &hr);
  IMemAllocator* allocator = nullptr;
  ASSERT_EQ(memory->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&allocator)), S_OK);
  // Two buffers of 100 bytes with an alignment of 3 and no prefix; that alignment is refused.
  ALLOCATOR_PROPERTIES request = {2, 100, 3, 0}, actual{};
  EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_BADALIGN);
  request.cbAlign = 16;
  ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
  EXPECT_EQ(actual.cbBuffer, 112);  // rounded up to the alignment
  IMediaSample* a = nullptr;
  // No buffer can be taken before Commit.
  EXPECT_EQ(allocator->GetBuffer(&a, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  ASSERT_EQ(allocator->Commit(), S_OK);
  IMediaSample* b = nullptr;
  IMediaSample* c = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&a, nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(allocator->GetBuffer(&b, nullptr, nullptr, 0), S_OK);
  // Both buffers are out, so AM_GBF_NOWAIT fails at once instead of blocking.
  EXPECT_EQ(allocator->GetBuffer(&c, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  // Properties are fixed once committed.
  EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_ALREADY_COMMITTED);
  // 113 exceeds the 112-byte buffer.
  EXPECT_EQ(a->SetActualDataLength(113), VFW_E_BUFFER_OVERFLOW);
  a->Release();  // back to the allocator
  ASSERT_EQ(allocator->GetBuffer(&c, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
  // The released sample is the one handed out next.
  EXPECT_EQ(c, a);
  // Decommitting with samples out waits for them; the allocator lives on
  // while they do.
  EXPECT_EQ(allocator->Decommit(), S_OK);
  allocator->Release();
  b->Release();
  c->Release();
}

}  // namespace
