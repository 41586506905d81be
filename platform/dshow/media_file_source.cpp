// The movie file source: a filter that demuxes a file with libavformat,
// decodes its first video and first audio stream with libavcodec, and pushes
// video frames (YV12, or RGB32 top-down through libswscale) and 16-bit PCM
// (of at most two channels: the first two of a file that has more, front
// left and right in FFmpeg's channel order) from a streaming thread of its
// own, each sample stamped with its time
// from the start of the segment. It seeks (IMediaSeeking) by flushing
// downstream and starting a new segment.
//
// Only the demuxers and decoders of the movie formats the runtime plays are
// taken (kDemuxers, kDecoders), and the file is read through the filter's
// own I/O, so a file can name no other file or protocol. Frames are at most
// kMaxSide pixels a side. A file that breaks while playing ends its streams
// where it broke.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/com/com.h"
#include "platform/dshow/base_classes.h"
#include "platform/dshow/dshow_filters.h"

namespace {

constexpr char kDemuxers[] = "avi,asf,mpeg,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,ogg";
constexpr char kDecoders[] =
    "theora,vp8,vp9,h264,hevc,mpeg1video,mpeg2video,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4v3,wmv1,wmv2,wmv3,vc1,"
    "mjpeg,ffv1,rawvideo,vorbis,opus,mp2,mp3,aac,wmav1,wmav2,flac,pcm_s16le,pcm_u8,pcm_s24le,pcm_f32le";
constexpr int kMaxSide = 8192;
constexpr int kIoBufferBytes = 64 * 1024;
constexpr LONG kVideoBuffers = 3;
constexpr LONG kAudioBuffers = 4;
constexpr LONG kAudioBufferBytes = 64 * 1024;
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;
constexpr AVRational kUnits = {1, static_cast<int>(kUnitsPerSecond)};

// Returns the bytes read; a read of nothing, at the end of the file or on a read error, is
// reported to libavformat as the end of the stream.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  size_t n = std::fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(opaque));
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  FILE* file = static_cast<FILE*>(opaque);
  // For AVSEEK_SIZE the size is found by seeking to the end and back, so the read position is left
  // where it was before.
  if (whence == AVSEEK_SIZE) {
    const long here = std::ftell(file);
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
  }
  // AVSEEK_FORCE is masked off so that fseek receives only SEEK_SET, SEEK_CUR or SEEK_END; the new
  // position is the result.
  if (std::fseek(file, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
  return std::ftell(file);
}

// An output pin that delivers from a thread of its own: the decoding thread
// queues each sample, so a renderer that holds a picture until its time
// does not hold back the sound decoded beside it. The queue is bounded by
// the allocator's buffers, which the decoding thread waits for.
class SourcePin final : public CBaseOutputPin {
 public:
  SourcePin(CBaseFilter* source, CCritSec* lock, bool video, LPCWSTR name)
      : CBaseOutputPin(video ? "Video out" : "Audio out", source, lock, nullptr, name),
        video_(video) {}
  ~SourcePin() override { StopDelivery(); }

  // Does nothing while a delivery thread runs. Clearing refused_ lets a pin that refused a sample
  // in an earlier run take samples again.
  void StartDelivery() {
    if (deliverer_.joinable()) return;
    std::lock_guard<std::mutex> guard(queueLock_);
    stopping_ = false;
    refused_ = false;
    deliverer_ = std::thread([this] { DeliverQueued(); });
  }
  // Ends the delivery thread (whose renderer must not hold its sample: the
  // graph stops or flushes renderers first) and drops what is queued.
  void StopDelivery() {
    {
      std::lock_guard<std::mutex> guard(queueLock_);
      stopping_ = true;
    }
    queued_.notify_all();
    if (deliverer_.joinable()) deliverer_.join();
    // Null entries are queued end-of-stream markers and hold no reference.
    for (IMediaSample* sample : queue_) {
      if (sample != nullptr) sample->Release();
    }
    queue_.clear();
  }
  // Takes the sample's reference; null queues the end of the stream. False
  // once downstream has refused a sample or delivery has stopped.
  bool Queue(IMediaSample* sample) {
    {
      std::lock_guard<std::mutex> guard(queueLock_);
      if (!stopping_ && !refused_) {
        queue_.push_back(sample);
        queued_.notify_all();
        return true;
      }
    }
    if (sample != nullptr) sample->Release();
    return false;
  }

  HRESULT CheckMediaType(const CMediaType* type) override {
    // Only the one type built by OpenVideo or OpenAudio is accepted, compared field by field.
    return *type == type_ ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = type_;
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES wanted = *request;
    // The counts and sizes asked for are raised, never lowered: a video request for 1 buffer
    // becomes kVideoBuffers (3), and each buffer is at least bufferBytes_ so that one whole frame
    // or audio block fits.
    wanted.cBuffers = std::max(wanted.cBuffers, video_ ? kVideoBuffers : kAudioBuffers);
    wanted.cbBuffer = std::max(wanted.cbBuffer, bufferBytes_);
    if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may settle on other values; a buffer smaller than one frame is refused,
    // because DeliverVideo writes a full frame into every sample.
    return actual.cbBuffer < bufferBytes_ ? E_FAIL : S_OK;
  }

  // Set by OpenVideo or OpenAudio before the pin connects; it is the pin's only media type.
  CMediaType type_;
  // The size of one whole sample: the frame size for video, kAudioBufferBytes for audio.
  LONG bufferBytes_ = 0;
  bool video_;

 private:
  void DeliverQueued() {
    for (;;) {
      IMediaSample* sample = nullptr;
      {
        std::unique_lock<std::mutex> guard(queueLock_);
        // Checking stopping_ before the queue means a stop ends the thread at once, even with
        // samples still queued; StopDelivery releases those.
        queued_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        sample = queue_.front();
        queue_.pop_front();
      }
      if (sample == nullptr) {
        // The end of the stream does not end the thread; it waits for the next sample or for the
        // stop.
        DeliverEndOfStream();
        continue;
      }
      const HRESULT hr = Deliver(sample);
      sample->Release();
      if (FAILED(hr)) {
        std::lock_guard<std::mutex> guard(queueLock_);
        // After a failed Deliver every later Queue call returns false, which makes Drain and then
        // Stream stop decoding.
        refused_ = true;
      }
    }
  }

  std::mutex queueLock_;
  std::condition_variable queued_;
  std::deque<IMediaSample*> queue_;
  bool stopping_ = false;
  bool refused_ = false;
  std::thread deliverer_;
};

class MediaFileSource final : public CBaseFilter, public IMediaSeeking {
 public:
  MediaFileSource()
      : CBaseFilter("Movie file source", nullptr, &lock_, CLSID_MediaFileSource),
        videoPin_(this, &lock_, true, reinterpret_cast<LPCWSTR>(u"Video")),
        audioPin_(this, &lock_, false, reinterpret_cast<LPCWSTR>(u"Audio")) {}
  ~MediaFileSource() override {
    StopStreaming();
    Close();
  }

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IMediaSeeking is answered here; every other interface goes to the base filter.
    if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
  }

  // Pins exist only for the streams Open could decode, so a file that has only audio has one pin,
  // numbered 0.
  int GetPinCount() override { return (hasVideo_ ? 1 : 0) + (hasAudio_ ? 1 : 0); }
  CBasePin* GetPin(int n) override {
    if (hasVideo_ && n == 0) return &videoPin_;
    if (hasAudio_ && n == (hasVideo_ ? 1 : 0)) return &audioPin_;
    return nullptr;
  }

  HRESULT STDMETHODCALLTYPE Pause() override {
    CAutoLock lock(&lock_);
    // Streaming starts only on the way from Stopped, not when a running graph pauses, so the
    // thread is never started twice.
    const bool starting = m_State == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && starting) StartStreaming();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    CAutoLock lock(&lock_);
    // The threads are stopped before the base class changes state.
    StopStreaming();
    return CBaseFilter::Stop();
  }

  // IMediaSeeking
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override {
    if (capabilities == nullptr) return E_POINTER;
    *capabilities = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
    if (duration == nullptr) return E_POINTER;
    *duration = duration_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override {
    if (current == nullptr) return E_POINTER;
    *current = segmentStart_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
    if (current != nullptr) *current = segmentStart_;
    if (stop != nullptr) *stop = duration_;
    return S_OK;
  }
  // Flushes what is on its way downstream, moves the file, and starts a new
  // segment at the position.
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
    // Only absolute positioning moves the file; any other flags are accepted and ignored.
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_AbsolutePositioning) return S_OK;
    if (current == nullptr) return E_POINTER;
    CAutoLock lock(&lock_);
    // Captured before StopStreaming, so streaming restarts afterwards only if it was running.
    const bool streaming = worker_.joinable();
    // Flushing starts first so that renderers let go of their samples; StopDelivery would
    // otherwise wait on a delivery thread held by a renderer.
    for (SourcePin* pin : ConnectedPins()) pin->DeliverBeginFlush();
    StopStreaming();
    for (SourcePin* pin : ConnectedPins()) pin->DeliverEndFlush();
    // Out-of-range positions are clamped: -5 becomes 0, and anything past the end becomes
    // duration_. When the file reports no duration, duration_ is 0 and every seek lands at the
    // start.
    segmentStart_ = std::clamp<LONGLONG>(*current, 0, duration_);
    // The position is given in AV_TIME_BASE units: 20,000,000 units of 100 ns become 2,000,000
    // microseconds. Seeking backward lands on a key frame at or before it, and SampleTime drops
    // the frames decoded between that key frame and the target.
    av_seek_frame(format_, -1, av_rescale_q(segmentStart_, kUnits, AV_TIME_BASE_Q), AVSEEK_FLAG_BACKWARD);
    // Without the flush, frames buffered in the decoder from before the seek would come out in the
    // new segment.
    if (video_ != nullptr) avcodec_flush_buffers(video_);
    if (audio_ != nullptr) avcodec_flush_buffers(audio_);
    for (SourcePin* pin : ConnectedPins()) pin->DeliverNewSegment(segmentStart_, duration_, 1.0);
    if (streaming) StartStreaming();
    return S_OK;
  }

  // Opens the file; false when it is no movie of the accepted formats.
  bool Open(const std::string& linuxPath) {
    // Every failure below returns false but leaves what it made in the members; the factory then
    // releases the filter, and its destructor frees these through Close.
    file_ = std::fopen(linuxPath.c_str(), "rb");
    if (file_ == nullptr) return false;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) return false;
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, file_, ReadPacket, nullptr, SeekFile);
    if (io_ == nullptr) {
      av_free(buffer);
      return false;
    }
    format_ = avformat_alloc_context();
    if (format_ == nullptr) return false;
    format_->pb = io_;
    // The flag keeps avformat_close_input from freeing io_, which Close frees itself.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    av_dict_set(&options, "codec_whitelist", kDecoders, 0);
    av_dict_set(&options, "protocol_whitelist", "", 0);
    const int opened = avformat_open_input(&format_, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
      format_ = nullptr;  // freed by the failed open
      return false;
    }
    // A failed stream search rejects the file even if some stream could have been decoded.
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A stream whose decoder or format is refused just leaves its pin out; the file is rejected
    // only when both are refused.
    if (videoStream_ >= 0 && OpenVideo()) hasVideo_ = true;
    if (audioStream_ >= 0 && OpenAudio()) hasAudio_ = true;
    if (!hasVideo_ && !hasAudio_) return false;
    // Container duration in microseconds becomes units of 100 ns: 2,500,000 becomes 25,000,000.
    // Without a duration, duration_ stays 0.
    if (format_->duration > 0) duration_ = av_rescale_q(format_->duration, AV_TIME_BASE_Q, kUnits);
    return true;
  }

 private:
  // Built anew on each call, so it follows connections made or broken since the last call.
  std::vector<SourcePin*> ConnectedPins() {
    std::vector<SourcePin*> pins;
    if (hasVideo_ && videoPin_.IsConnected()) pins.push_back(&videoPin_);
    if (hasAudio_ && audioPin_.IsConnected()) pins.push_back(&audioPin_);
    return pins;
  }

  AVCodecContext* OpenDecoder(int stream) {
    const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) return nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "codec_whitelist", kDecoders, 0);
    // A single thread means the decoder starts no threads of its own beside the streaming thread.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, parameters) < 0 || avcodec_open2(context, codec, &options) < 0) {
      av_dict_free(&options);
      avcodec_free_context(&context);
      return nullptr;
    }
    av_dict_free(&options);
    return context;
  }

  bool OpenVideo() {
    video_ = OpenDecoder(videoStream_);
    if (video_ == nullptr) return false;
    const int w = video_->width;
    const int h = video_->height;
    // The bounds keep the largest frame, 8192 × 8192 × 4 = 268,435,456 bytes, within a LONG.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || video_->pix_fmt == AV_PIX_FMT_NONE) return false;
    // 4:2:0 of even sizes passes as YV12; everything else becomes RGB32.
    yv12_ = (video_->pix_fmt == AV_PIX_FMT_YUV420P || video_->pix_fmt == AV_PIX_FMT_YUVJ420P) && w % 2 == 0 &&
            h % 2 == 0;
    width_ = w;
    height_ = h;
    VIDEOINFOHEADER info{};
    info.rcSource = RECT{0, 0, w, h};
    info.rcTarget = info.rcSource;
    const AVRational rate = av_guess_frame_rate(format_, format_->streams[videoStream_], nullptr);
    // The frame duration in 100 ns units: 25 frames per second gives 10,000,000 × 1 / 25 =
    // 400,000.
    if (rate.num > 0 && rate.den > 0) info.AvgTimePerFrame = av_rescale(kUnitsPerSecond, rate.den, rate.num);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biPlanes = 1;
    LONG bytes = 0;
    if (yv12_) {
      info.bmiHeader.biHeight = h;
      info.bmiHeader.biBitCount = 12;
      info.bmiHeader.biCompression = MAKEFOURCC_DSHOW('Y', 'V', '1', '2');
      // A full Y plane plus two quarter-size chroma planes: 640 × 480 gives 307,200 + 2 × 320 ×
      // 240 = 460,800 bytes.
      bytes = static_cast<LONG>(w * h + 2 * (w / 2) * (h / 2));
    } else {
      info.bmiHeader.biHeight = -h;  // top-down
      info.bmiHeader.biBitCount = 32;
      // Four bytes a pixel: 640 × 480 gives 1,228,800 bytes.
      bytes = static_cast<LONG>(w * 4 * h);
      // Size stays the same; only the pixel format changes to BGRA, the byte order of RGB32.
      scaler_ = sws_getContext(w, h, video_->pix_fmt, w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
      if (scaler_ == nullptr) return false;
    }
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    CMediaType& type = videoPin_.type_;
    type.InitMediaType();
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(yv12_ ? &MEDIASUBTYPE_YV12 : &MEDIASUBTYPE_RGB32);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetSampleSize(static_cast<ULONG>(bytes));
    type.SetTemporalCompression(FALSE);
    if (!type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof(info))) return false;
    videoPin_.bufferBytes_ = bytes;
    return true;
  }

  bool OpenAudio() {
    audio_ = OpenDecoder(audioStream_);
    if (audio_ == nullptr) return false;
    const int channels = audio_->ch_layout.nb_channels;
    const AVSampleFormat f = audio_->sample_fmt;
    const bool known = f == AV_SAMPLE_FMT_S16 || f == AV_SAMPLE_FMT_S16P || f == AV_SAMPLE_FMT_FLT ||
                       f == AV_SAMPLE_FMT_FLTP;
    // Only 16-bit and float samples, packed or planar, and 1 to 8 channels are accepted; anything
    // else leaves the file without audio.
    if (!known || channels < 1 || channels > 8 || audio_->sample_rate < 1) return false;
    // More than two channels are cut to the first two.
    const int out = std::min(channels, 2);
    // 44,100 Hz stereo gives 176,400 bytes a second and a block of 4 bytes, 2 bytes per output
    // channel.
    WAVEFORMATEX wave = {WAVE_FORMAT_PCM, static_cast<WORD>(out), static_cast<DWORD>(audio_->sample_rate),
                         static_cast<DWORD>(audio_->sample_rate * out * 2), static_cast<WORD>(out * 2), 16, 0};
    CMediaType& type = audioPin_.type_;
    type.InitMediaType();
    type.SetType(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    type.SetSampleSize(wave.nBlockAlign);
    if (!type.SetFormat(reinterpret_cast<const BYTE*>(&wave), sizeof(wave))) return false;
    // A fixed buffer; decoded frames larger than it are dropped by DeliverAudio.
    audioPin_.bufferBytes_ = kAudioBufferBytes;
    return true;
  }

  void Close() {
    if (scaler_ != nullptr) sws_freeContext(scaler_);
    // avcodec_free_context sets the pointer to null as well.
    if (video_ != nullptr) avcodec_free_context(&video_);
    if (audio_ != nullptr) avcodec_free_context(&audio_);
    if (format_ != nullptr) avformat_close_input(&format_);
    if (io_ != nullptr) {
      // Freed through io_->buffer rather than the buffer passed to avio_alloc_context, since the
      // I/O context may have replaced it.
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }

  void StartStreaming() {
    // No threads start when no pin is connected.
    if (worker_.joinable() || ConnectedPins().empty()) return;
    stop_ = false;
    // The delivery threads start before the decoder, so the pins' queues are taking samples when
    // the first frame arrives.
    for (SourcePin* pin : ConnectedPins()) pin->StartDelivery();
    worker_ = std::thread([this] { Stream(); });
  }

  // The delivery threads go first: the samples they let go free the
  // buffers that the decoding thread may be waiting for.
  void StopStreaming() {
    // Set first, so that Stream and Drain leave their loops once the delivery threads let go of
    // the buffers they are waiting for.
    stop_ = true;
    videoPin_.StopDelivery();
    audioPin_.StopDelivery();
    if (worker_.joinable()) worker_.join();
  }

  // The time of a decoded frame from the segment start; false when it lies
  // before the segment (frames decoded on the way from a key frame).
  bool SampleTime(const AVFrame* frame, int stream, REFERENCE_TIME* start) {
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) {
      *start = 0;
      return true;
    }
    int64_t begin = format_->streams[stream]->start_time;
    if (begin == AV_NOPTS_VALUE) begin = 0;
    *start = av_rescale_q(pts - begin, format_->streams[stream]->time_base, kUnits) - segmentStart_;
    return *start >= 0;
  }

  HRESULT DeliverVideo(const AVFrame* frame) {
    REFERENCE_TIME start = 0;
    // Frames before the segment are skipped without failing, so decoding continues.
    if (!SampleTime(frame, videoStream_, &start)) return S_OK;
    // A frame whose size or format differs from the negotiated type would not fit the buffer or
    // the scaler, so it is dropped.
    if (frame->width != width_ || frame->height != height_ || frame->format != video_->pix_fmt) return S_OK;
    IMediaSample* sample = nullptr;
    HRESULT hr = videoPin_.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    // A failure here, such as a decommitted allocator after a stop, ends Drain.
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (yv12_) {
      // Y, then V, then U, each plane tight.
      uint8_t* out = data;
      // In 4:2:0 data plane 1 is U and plane 2 is V; YV12 stores V before U.
      const int planes[3] = {0, 2, 1};
      for (int p : planes) {
        const int w = p == 0 ? width_ : width_ / 2;
        const int h = p == 0 ? height_ : height_ / 2;
        for (int row = 0; row < h; ++row) {
          // Copies only the visible w bytes of each row, dropping the decoder's line padding.
          std::memcpy(out, frame->data[p] + static_cast<ptrdiff_t>(row) * frame->linesize[p], static_cast<size_t>(w));
          out += w;
        }
      }
    } else {
      uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
      // The output stride is exactly four bytes a pixel, matching the tight rows of the top-down
      // RGB32 type.
      const int strides[4] = {width_ * 4, 0, 0, 0};
      sws_scale(scaler_, frame->data, frame->linesize, 0, height_, planes, strides);
    }
    sample->SetActualDataLength(videoPin_.bufferBytes_);
    // Each picture gets a stop time just after its start.
    REFERENCE_TIME end = start + 1;
    sample->SetTime(&start, &end);
    // Every uncompressed frame stands alone, so each one is a sync point.
    sample->SetSyncPoint(TRUE);
    // S_FALSE reports that the pin has refused samples or is stopping, which ends Drain.
    return videoPin_.Queue(sample) ? S_OK : S_FALSE;
  }

  HRESULT DeliverAudio(const AVFrame* frame) {
    REFERENCE_TIME start = 0;
    if (!SampleTime(frame, audioStream_, &start)) return S_OK;
    const int channels = audio_->ch_layout.nb_channels;
    if (frame->ch_layout.nb_channels != channels || frame->format != audio_->sample_fmt) return S_OK;
    const int out = std::min(channels, 2);
    // 1,024 stereo samples make 4,096 bytes; with kAudioBufferBytes at 65,536 a frame may hold at
    // most 16,384 stereo samples.
    const LONG bytes = static_cast<LONG>(frame->nb_samples) * out * 2;
    // Empty frames and frames too large for the buffer are dropped, not split.
    if (bytes <= 0 || bytes > audioPin_.bufferBytes_) return S_OK;
    IMediaSample* sample = nullptr;
    HRESULT hr = audioPin_.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    auto* pcm = reinterpret_cast<int16_t*>(data);
    const AVSampleFormat f = audio_->sample_fmt;
    const bool planar = av_sample_fmt_is_planar(f) != 0;
    for (int i = 0; i < frame->nb_samples; ++i) {
      for (int c = 0; c < out; ++c) {
        // In planar data each channel has its own plane, so index i. In packed data the channels
        // interleave: sample 2, channel 1 of six channels is at 13.
        const int at = planar ? i : i * channels + c;
        const uint8_t* plane = frame->extended_data[planar ? c : 0];
        if (f == AV_SAMPLE_FMT_S16 || f == AV_SAMPLE_FMT_S16P) {
          pcm[i * out + c] = reinterpret_cast<const int16_t*>(plane)[at];
        } else {
          // Floats are clamped to [-1, 1] and scaled, with truncation: 0.5 becomes 16,383.
          const float v = std::clamp(reinterpret_cast<const float*>(plane)[at], -1.0f, 1.0f);
          pcm[i * out + c] = static_cast<int16_t>(v * 32767.0f);
        }
      }
    }
    sample->SetActualDataLength(bytes);
    // The end time is the frame's length: 1,024 samples at 44,100 Hz give 10,000,000 × 1,024 /
    // 44,100, rounded to 232,200.
    REFERENCE_TIME end = start + av_rescale(frame->nb_samples, kUnitsPerSecond, audio_->sample_rate);
    sample->SetTime(&start, &end);
    return audioPin_.Queue(sample) ? S_OK : S_FALSE;
  }

  // Takes every frame the decoder has ready to its pin.
  bool Drain(AVCodecContext* decoder, AVFrame* frame, bool video) {
    // Stops when the decoder needs more input or is drained, or as soon as streaming is stopped.
    while (!stop_ && avcodec_receive_frame(decoder, frame) == 0) {
      const HRESULT hr = video ? DeliverVideo(frame) : DeliverAudio(frame);
      av_frame_unref(frame);
      // Any result other than S_OK, a failure or a refusal, stops the caller's loop.
      if (hr != S_OK) return false;
    }
    return true;
  }

  void Stream() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Captured once: a pin connected while streaming gets nothing until the next start.
    const bool video = hasVideo_ && videoPin_.IsConnected();
    const bool audio = hasAudio_ && audioPin_.IsConnected();
    bool running = packet != nullptr && frame != nullptr;
    while (running && !stop_) {
      const int read = av_read_frame(format_, packet);
      // A read error ends the streams just as the end of the file does.
      if (read < 0) break;  // the end, or where the file broke
      if (video && packet->stream_index == videoStream_) {
        avcodec_send_packet(video_, packet);  // a damaged packet decodes to nothing
        running = Drain(video_, frame, true);
      } else if (audio && packet->stream_index == audioStream_) {
        avcodec_send_packet(audio_, packet);
        running = Drain(audio_, frame, false);
      }
      // Packets of other streams, and of streams whose pin is unconnected, are dropped here.
      av_packet_unref(packet);
    }
    // Sending a null packet puts the decoder into draining, so it gives up the frames it still
    // holds, unless a stop or a refusal ended the loop.
    if (running && !stop_) {
      if (video) {
        avcodec_send_packet(video_, nullptr);
        Drain(video_, frame, true);
      }
      if (audio) {
        avcodec_send_packet(audio_, nullptr);
        Drain(audio_, frame, false);
      }
    }
    if (!stop_) {
      // Delivered even after a refusal, when it reaches only the pins still taking samples;
      // skipped after a stop, since the flush or stop leaves no stream to end.
      for (SourcePin* pin : ConnectedPins()) pin->Queue(nullptr);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // Shared by the filter and both pins as their state lock; Pause, Stop and SetPositions hold it.
  CCritSec lock_;
  SourcePin videoPin_;
  SourcePin audioPin_;
  FILE* file_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  bool hasVideo_ = false;
  bool hasAudio_ = false;
  bool yv12_ = false;
  int width_ = 0;
  int height_ = 0;
  // Length of the file in 100 ns units, 0 when the container gives none.
  LONGLONG duration_ = 0;
  // Start of the current segment in 100 ns units; sample times are measured from it.
  LONGLONG segmentStart_ = 0;
  std::thread worker_;
  // Read by the streaming thread while other threads set it, hence atomic.
  std::atomic<bool> stop_{false};
};

}  // namespace

HRESULT CreateMediaFileSource(const std::string& linuxPath, IBaseFilter** filter) {
  *filter = nullptr;
  // What FFmpeg would say of a damaged file goes nowhere: the graph reports.
  static std::once_flag quiet;
  // Silences FFmpeg's logging once per process, for every source filter.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto* source = new (std::nothrow) MediaFileSource();
  if (source == nullptr) return E_OUTOFMEMORY;
  // The reference is taken before Open, so the release on failure destroys the filter. On success
  // it passes to the caller.
  source->NonDelegatingAddRef();
  if (!source->Open(linuxPath)) {
    source->NonDelegatingRelease();
    return VFW_E_INVALID_FILE_FORMAT;
  }
  *filter = static_cast<IBaseFilter*>(source);
  return S_OK;
}
