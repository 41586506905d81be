// MP3 through a DirectShow graph, when no other try accepts the file: the
// memory reader, the system's decoder and the sample grabber are run as fast
// as the decoder goes, and every PCM sample is collected in memory.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/dshow/dshow.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/sound/mem_reader_filter.h"
#include "runtime/sound/sample_grabber_filter.h"
#include "runtime/sound/sound_convert.h"

namespace {

// The PCM buffer grows in steps of 1 MiB.
constexpr int64_t kPcmGrowthStep = 1048576;
// The first PCM buffer holds ten times the MP3 size, capped at INT_MAX.
constexpr int64_t kPcmCapacityFactor = 10;
// Completion is polled every 100 ms so that messages keep being pumped in between.
constexpr LONG kGraphWaitMs = 100;

template <typename T>
void SafeRelease(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// E_FAIL when CoCreateInstance was not loaded into the function table.
HRESULT CreateComObject(REFCLSID clsid, REFIID iid, void** object) {
  *object = nullptr;
  if (DllFunctionTable.CoCreateInstanceFunc == nullptr) return E_FAIL;
  return DllFunctionTable.CoCreateInstanceFunc(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

// Everything the graph try makes, released in one place.
struct Mp3Graph {
  // The MP3 bytes, which the stream reads in place; freed last for that reason.
  uint8_t* mp3Data = nullptr;
  Zq_CMemStream* stream = nullptr;
  // Holds the one reference from CreateMemReader.
  Zq_CMemReader* reader = nullptr;
  IBaseFilter* nullRenderer = nullptr;
  IGraphBuilder* graph = nullptr;
  Zq_CSampleGrabber* grabber = nullptr;
  IMediaFilter* mediaFilter = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* event = nullptr;

  ~Mp3Graph() {
    // The graph stops first, so that no streaming thread reads the stream
    // or calls the grabber any more.
    if (control != nullptr) control->Stop();
    SafeRelease(event);
    SafeRelease(control);
    SafeRelease(mediaFilter);
    SafeRelease(graph);
    SafeRelease(nullRenderer);
    SafeRelease(grabber);
    // The reader is released before the stream is deleted, since the reader's AsyncIo reads from
    // it.
    SafeRelease(reader);
    delete stream;
    MemFree(mp3Data);
  }
};

// Logs, frees the PCM buffer and zeroes Memory, so a failed conversion leaves no PCM behind.
int Fail(SOUNDCONV* conv, const char* message) {
  ErrorLogAdd(message);
  MemFree(conv->Memory.PcmBuffer);
  std::memset(&conv->Memory, 0, sizeof(conv->Memory));
  return -1;
}

// The first pin of the filter in the direction, with a reference.
IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins))) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  // Stops at the first match; the matching pin keeps the reference Next gave it.
  while (found == nullptr && pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION pinDirection;
    if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction) {
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  return found;
}

// The renderer Render chose is the first filter with a connected input and
// no output; what fed it now feeds the null renderer instead.
bool ReplaceRenderer(IGraphBuilder* graph, IBaseFilter* nullRenderer) {
  IEnumFilters* filters = nullptr;
  if (FAILED(graph->EnumFilters(&filters))) return false;
  IPin* upstream = nullptr;
  IBaseFilter* filter = nullptr;
  ULONG fetched = 0;
  while (upstream == nullptr && filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
    IPin* input = FindFilterPin(filter, PINDIR_INPUT);
    IPin* output = FindFilterPin(filter, PINDIR_OUTPUT);
    // Both sides are disconnected; upstream keeps its reference for the new connection, while the
    // old renderer stays in the graph unconnected.
    if (input != nullptr && output == nullptr && SUCCEEDED(input->ConnectedTo(&upstream))) {
      upstream->Disconnect();
      input->Disconnect();
    }
    SafeRelease(input);
    SafeRelease(output);
    filter->Release();
  }
  filters->Release();
  if (upstream == nullptr) return false;
  IPin* nullInput = FindFilterPin(nullRenderer, PINDIR_INPUT);
  bool connected = nullInput != nullptr && SUCCEEDED(graph->Connect(upstream, nullInput));
  SafeRelease(nullInput);
  upstream->Release();
  return connected;
}

HRESULT GrabberSampleCallback(IMediaSample* sample, REFERENCE_TIME*, REFERENCE_TIME*, BOOL, void* user) {
  SOUNDCONV* conv = static_cast<SOUNDCONV*>(user);
  SOUNDCONV_MEMORY& memory = conv->Memory;
  // A null buffer means an earlier growth failed; later samples are dropped.
  if (memory.PcmBuffer == nullptr) return S_OK;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return S_OK;
  LONG length = sample->GetActualDataLength();
  if (length <= 0) return S_OK;
  if (memory.PcmSize + length > memory.PcmCapacity) {
    int64_t capacity = memory.PcmCapacity;
    while (memory.PcmSize + length > capacity) capacity += kPcmGrowthStep;
    // The size passed to MemAlloc stays within INT_MAX; above that the growth counts as failed.
    uint8_t* grown = capacity <= INT_MAX ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(capacity))) : nullptr;
    if (grown == nullptr) {
      // The data is lost; the conversion fails once the graph has ended.
      MemFree(memory.PcmBuffer);
      memory.PcmBuffer = nullptr;
      return S_OK;
    }
    std::memcpy(grown, memory.PcmBuffer, static_cast<size_t>(memory.PcmSize));
    MemFree(memory.PcmBuffer);
    memory.PcmBuffer = grown;
    memory.PcmCapacity = capacity;
  }
  std::memcpy(memory.PcmBuffer + memory.PcmSize, data, static_cast<size_t>(length));
  memory.PcmSize += length;
  return S_OK;
}

}  // namespace

int SetupMp3DirectShowConvert(SOUNDCONV* conv) {
  // Zeroed first so that Fail's MemFree sees a null buffer on early failures.
  std::memset(&conv->Memory, 0, sizeof(conv->Memory));
  // made releases everything it holds on every return, the successful one included.
  Mp3Graph made;

  // The whole file is read into memory for the reader; these early returns do not log.
  if (ConvStreamSeek(conv, 0, kSeekEnd) != 0) return -1;
  int64_t size = ConvStreamTell(conv);
  ConvStreamSeek(conv, 0, kSeekSet);
  if (size <= 0 || size > INT_MAX) return -1;
  made.mp3Data = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(size)));
  if (made.mp3Data == nullptr || !ReadConvStream(conv, made.mp3Data, size)) return -1;

  // No rate limit, so the decoder reads as fast as it can.
  made.stream = CreateMemStream(made.mp3Data, size, kMemStreamNoLimit);
  if (made.stream == nullptr) return Fail(conv, SJIS("MP3変換用 Zq_CMemStream の作成に失敗しました"));
  CMediaType streamType;
  streamType.InitMediaType();
  // A byte stream of MPEG-1 audio, from which Render builds the parsing and decoding chain.
  streamType.SetType(&MEDIATYPE_Stream);
  streamType.SetSubtype(&MEDIASUBTYPE_MPEG1Audio);
  HRESULT hr = S_OK;
  made.reader = CreateMemReader(made.stream, &streamType, &hr);
  if (made.reader == nullptr || FAILED(hr)) return Fail(conv, SJIS("MP3変換用 Zq_CMemReader の作成に失敗しました"));

  if (FAILED(CreateComObject(CLSID_NullRenderer, IID_IBaseFilter, reinterpret_cast<void**>(&made.nullRenderer)))) {
    return Fail(conv, SJIS("MP3変換用 NullRender の作成に失敗しました"));
  }
  if (FAILED(CreateComObject(CLSID_FilterGraph, IID_IGraphBuilder, reinterpret_cast<void**>(&made.graph)))) {
    return Fail(conv, SJIS("MP3変換用 IGraphBuilder の作成に失敗しました"));
  }

  made.grabber = CreateSampleGrabber(&hr);
  if (made.grabber == nullptr) return Fail(conv, SJIS("MP3変換用 Zq_CSampleGrabber の作成に失敗しました"));
  CMediaType pcmType;
  pcmType.InitMediaType();
  pcmType.SetType(&MEDIATYPE_Audio);
  pcmType.SetSubtype(&MEDIASUBTYPE_PCM);
  pcmType.SetFormatType(&GUID_NULL);
  if (FAILED(made.grabber->SetAcceptedMediaType(&pcmType))) {
    return Fail(conv, SJIS("サンプルグラバフィルタのメディアタイプの設定に失敗しました"));
  }

  // The grabber is in the graph before Render so that Render can route the decoded audio through
  // it; when it does not, GetConnectedMediaType below fails.
  if (FAILED(made.graph->AddFilter(made.grabber, reinterpret_cast<LPCWSTR>(u"SampleGrabber")))) {
    return Fail(conv, SJIS("サンプルグラバフィルタのグラフへの追加に失敗しました"));
  }
  if (FAILED(made.graph->AddFilter(made.reader, reinterpret_cast<LPCWSTR>(u"MemFile")))) {
    return Fail(conv, SJIS("メモリファイルフィルタのグラフへの追加に失敗しました"));
  }
  IPin* readerOutput = FindFilterPin(made.reader, PINDIR_OUTPUT);
  hr = readerOutput != nullptr ? made.graph->Render(readerOutput) : E_FAIL;
  SafeRelease(readerOutput);
  if (FAILED(hr)) return Fail(conv, SJIS("グラフの構築に失敗しました"));
  // The null renderer is added only after Render, so Render cannot choose it as the renderer.
  if (FAILED(made.graph->AddFilter(made.nullRenderer, reinterpret_cast<LPCWSTR>(u"File Renderer")))) {
    return Fail(conv, SJIS("ヌルレンダラーフィルタのグラフへの追加に失敗しました"));
  }
  if (!ReplaceRenderer(made.graph, made.nullRenderer)) {
    return Fail(conv, SJIS("既存レンダラーをNullレンダラーと交換する処理が失敗しました"));
  }

  CMediaType connected;
  if (FAILED(made.grabber->GetConnectedMediaType(&connected))) {
    return Fail(conv, SJIS("音声が含まれていないか、オーディオフォーマットの取得に失敗しました。"));
  }
  // The format must hold at least WAVEFORMATEX without cbSize.
  if (connected.formattype != FORMAT_WaveFormatEx || connected.cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD)) {
    return Fail(conv, SJIS("サポート外のストリームフォーマットです。"));
  }
  WAVEFORMATEX source{};
  // At most sizeof(WAVEFORMATEX) is copied; when cbSize is absent it stays 0.
  std::memcpy(&source, connected.pbFormat, std::min<size_t>(connected.cbFormat, sizeof(source)));
  WAVEFORMATEX out{};
  out.wFormatTag = source.wFormatTag;
  out.nChannels = source.nChannels;
  out.nBlockAlign = source.nBlockAlign;
  out.nSamplesPerSec = source.nSamplesPerSec;
  // Example: 2 channels with 4-byte blocks at 44100 Hz give 176400 bytes/s and 16 bits per sample.
  out.nAvgBytesPerSec = out.nBlockAlign * out.nSamplesPerSec;
  out.wBitsPerSample = out.nChannels != 0 ? static_cast<WORD>(out.nBlockAlign * 8 / out.nChannels) : 0;
  out.cbSize = 0;
  if (source.wFormatTag != WAVE_FORMAT_PCM || !NormalizePcmFormat(&out)) {
    return Fail(conv, SJIS("サポート外のオーディオフォーマットです。"));
  }
  conv->OutFormat = out;

  // conv is passed as the callback's user value.
  if (FAILED(made.grabber->SetCallback(GrabberSampleCallback, conv))) {
    return Fail(conv, SJIS("コールバック関数を設定できません"));
  }
  int64_t capacity = std::min<int64_t>(size * kPcmCapacityFactor, INT_MAX);
  conv->Memory.PcmBuffer = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(capacity)));
  if (conv->Memory.PcmBuffer == nullptr) {
    return Fail(conv, SJIS("PCMデータを格納するメモリ領域の確保に失敗しました"));
  }
  conv->Memory.PcmCapacity = capacity;
  conv->Memory.PcmSize = 0;

  if (FAILED(made.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&made.mediaFilter)))) {
    return Fail(conv, SJIS("IMediaFilter の取得に失敗しました"));
  }
  // Without a reference clock the graph does not pace samples to real time.
  made.mediaFilter->SetSyncSource(nullptr);
  if (FAILED(made.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&made.control)))) {
    return Fail(conv, SJIS("IMediaControl の取得に失敗しました"));
  }
  if (FAILED(made.graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&made.event)))) {
    return Fail(conv, SJIS("IMediaEvent の取得に失敗しました"));
  }

  made.control->Run();
  for (;;) {
    // A nonzero result means the program is ending; the graph is stopped and the conversion fails.
    if (ProcessMessageCore() != 0) {
      made.control->Stop();
      return Fail(conv, SJIS("MP3変換の途中でソフトが終了しました"));
    }
    LONG code = 0;
    // A timeout returns another result and loops; codes other than these two keep the wait going.
    if (made.event->WaitForCompletion(kGraphWaitMs, &code) == S_OK) {
      if (code == EC_ERRORABORT) {
        made.control->Stop();
        return Fail(conv, SJIS("MP3変換の途中でエラーが発生しました"));
      }
      if (code == EC_COMPLETE) break;
    }
  }
  made.control->Stop();
  // The grabber drops the buffer when it could not grow it.
  if (conv->Memory.PcmBuffer == nullptr) {
    return Fail(conv, SJIS("PCMデータを格納するメモリ領域の再確保に失敗しました"));
  }
  // The PCM data stays in conv->Memory; made's destructor frees only the MP3 copy and the graph
  // objects.
  conv->MethodType = kSoundConvMethodMemory;
  return 0;
}
