/*
 * Builds test movies whose frames and sound tell their own time. EncodeTheoraMovie drives the
 * Theora encoder and, when sound is asked for, a Vorbis encoder beside it. It writes all header
 * pages first, then after each frame's video pages it writes the audio pages up to that frame's
 * end. EncodeFfmpegMovie opens one encoder per track through AddTrack, then sends pictures and 10
 * ms PCM blocks in time order through the muxer. The luma, grey and level functions give the
 * values that readers check against.
 */
#include "tests/support/movie_encode.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

// Cycles every 18 frames from 24 up to 228 in steps of 12, so frame 19 looks like frame 1.
int MovieFrameLuma(int frame) { return 24 + 12 * (frame % 18); }

int MovieFrameGrey(int frame) {
  // Maps studio-range luma to full range and rounds: frame 0's luma 24 gives (24-16)*1.164+0.5 =
  // 9.8, so grey 9.
  const int grey = static_cast<int>((MovieFrameLuma(frame) - 16) * 1.164 + 0.5);
  return grey > 255 ? 255 : grey;
}

// Searches only the first 18 frames, or fewer in a shorter movie, since luma repeats after that.
// The comparison is strict, so on a tie the earlier frame wins.
int MovieFrameOfGrey(int grey, int frames) {
  int best = 0;
  for (int f = 0; f < frames && f < 18; ++f) {
    if (std::abs(MovieFrameGrey(f) - grey) < std::abs(MovieFrameGrey(best) - grey)) best = f;
  }
  return best;
}

namespace {

// Appends a finished page, header then body, to the output bytes.
void Emit(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// Vorbis encoder and Ogg stream state. total is the number of mono samples to encode at rate, and
// written is how many have been fed so far.
struct VorbisTrack {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  int rate = 22050;
  int64_t total = 0;
  int64_t written = 0;
};

}  // namespace

std::vector<uint8_t> EncodeTheoraMovie(const MovieSpec& spec) {
  th_info info;
  th_info_init(&info);
  // Coded frame sizes round up to multiples of 16 while the picture keeps the asked size: width 33
  // is coded as 48.
  info.frame_width = static_cast<ogg_uint32_t>((spec.width + 15) & ~15);
  info.frame_height = static_cast<ogg_uint32_t>((spec.height + 15) & ~15);
  info.pic_width = static_cast<ogg_uint32_t>(spec.width);
  info.pic_height = static_cast<ogg_uint32_t>(spec.height);
  info.pic_x = 0;
  info.pic_y = 0;
  info.fps_numerator = static_cast<ogg_uint32_t>(spec.fpsNumerator);
  info.fps_denominator = static_cast<ogg_uint32_t>(spec.fpsDenominator);
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = spec.chroma == 3 ? TH_PF_444 : (spec.chroma == 2 ? TH_PF_422 : TH_PF_420);
  info.quality = 63;
  int shift = 0;
  while ((1 << shift) < spec.keyInterval) ++shift;
  info.keyframe_granule_shift = shift;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  std::vector<uint8_t> out;
  // If the encoder rejects the settings, the result is an empty movie.
  if (encoder == nullptr) return out;
  ogg_uint32_t keyInterval = static_cast<ogg_uint32_t>(spec.keyInterval);
  th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyInterval, sizeof(keyInterval));

  ogg_stream_state video;
  ogg_stream_init(&video, 0x7E0);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  ogg_page page;
  // The first header alone on the first page, as every Ogg file begins.
  th_encode_flushheader(encoder, &comment, &packet);
  ogg_stream_packetin(&video, &packet);
  ogg_stream_flush(&video, &page);
  Emit(&out, page);

  VorbisTrack audio;
  const bool withAudio = spec.audioSeconds100 > 0;
  if (withAudio) {
    vorbis_info_init(&audio.info);
    vorbis_encode_init_vbr(&audio.info, 1, audio.rate, 0.3f);
    vorbis_comment_init(&audio.comment);
    vorbis_analysis_init(&audio.dsp, &audio.info);
    vorbis_block_init(&audio.dsp, &audio.block);
    ogg_stream_init(&audio.stream, 0xA0D);
    ogg_packet h, c, b;
    // The Vorbis identification header goes out on its own page right after Theora's, so both
    // streams open before any other header page. The comment and setup headers wait in the stream.
    vorbis_analysis_headerout(&audio.dsp, &audio.comment, &h, &c, &b);
    ogg_stream_packetin(&audio.stream, &h);
    ogg_stream_flush(&audio.stream, &page);
    Emit(&out, page);
    ogg_stream_packetin(&audio.stream, &c);
    ogg_stream_packetin(&audio.stream, &b);
    // Samples to encode: 150 hundredths at 22050 Hz give 33075.
    audio.total = static_cast<int64_t>(audio.rate) * spec.audioSeconds100 / 100;
  }
  while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&video, &packet);
  while (ogg_stream_flush(&video, &page) != 0) Emit(&out, page);
  // Audio's remaining headers are flushed after all the video headers, so every header page comes
  // before the first data page.
  if (withAudio) {
    while (ogg_stream_flush(&audio.stream, &page) != 0) Emit(&out, page);
  }

  // Feeds the tone up to sample, never past total, in chunks of at most 1024. It then takes out
  // every block and packet the encoder can finish. last ends the input so the final blocks come
  // out too. The targets must rise from call to call, because written only grows.
  auto audioUpTo = [&](int64_t sample, bool last) {
    if (!withAudio) return;
    while (audio.written < sample && audio.written < audio.total) {
      const int n = static_cast<int>(std::min<int64_t>(1024, std::min(sample, audio.total) - audio.written));
      float** buffer = vorbis_analysis_buffer(&audio.dsp, n);
      for (int i = 0; i < n; ++i) {
        // A 440 Hz sine at 0.3 of full scale in the one channel. It is phased by the absolute
        // sample index, so chunks join without a jump.
        buffer[0][i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (audio.written + i) / audio.rate));
      }
      vorbis_analysis_wrote(&audio.dsp, n);
      audio.written += n;
    }
    // A zero-length write marks the end of the audio stream.
    if (last) vorbis_analysis_wrote(&audio.dsp, 0);
    while (vorbis_analysis_blockout(&audio.dsp, &audio.block) == 1) {
      vorbis_analysis(&audio.block, nullptr);
      vorbis_bitrate_addblock(&audio.block);
      ogg_packet p;
      while (vorbis_bitrate_flushpacket(&audio.dsp, &p)) ogg_stream_packetin(&audio.stream, &p);
    }
    // A page per video frame's worth of sound: the streams interleave as a
    // muxer lays them out.
    while (ogg_stream_flush(&audio.stream, &page) != 0) Emit(&out, page);
  };

  // Chroma is full width only for 4:4:4 and full height except for 4:2:0; a 32x32 picture in 4:2:0
  // has 16x16 chroma planes.
  const int cw = info.pixel_fmt == TH_PF_444 ? static_cast<int>(info.frame_width) : static_cast<int>(info.frame_width) / 2;
  const int ch = info.pixel_fmt == TH_PF_420 ? static_cast<int>(info.frame_height) / 2 : static_cast<int>(info.frame_height);
  std::vector<uint8_t> y(info.frame_width * info.frame_height);
  // Chroma stays at 128 (no colour) unless textured frames overwrite it.
  std::vector<uint8_t> u(static_cast<size_t>(cw) * ch, 128);
  std::vector<uint8_t> v(static_cast<size_t>(cw) * ch, 128);
  for (int f = 0; f < spec.frames; ++f) {
    if (spec.textured) {
      // Gradients that move from frame to frame, with noise: pictures that
      // cost a decoder what camera pictures do.
      uint32_t noise = 2463534242u + static_cast<uint32_t>(f);
      // Runs one xorshift step per pixel, seeded by the frame number. Luma stays within 16..222,
      // since the gradient adds at most 199 and the noise at most 7.
      for (size_t row = 0; row < info.frame_height; ++row) {
        for (size_t x = 0; x < info.frame_width; ++x) {
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          y[row * info.frame_width + x] = static_cast<uint8_t>(16 + ((x + row * 2 + f * 3) % 200) + (noise & 7));
        }
      }
      for (size_t i = 0; i < u.size(); ++i) {
        u[i] = static_cast<uint8_t>(96 + (i + f) % 64);
        v[i] = static_cast<uint8_t>(160 - (i / 3 + f) % 64);
      }
    } else {
      // The whole padded luma plane takes this frame's value.
      std::memset(y.data(), MovieFrameLuma(f), y.size());
    }
    th_ycbcr_buffer buffer;
    buffer[0] = {static_cast<int>(info.frame_width), static_cast<int>(info.frame_height),
                 static_cast<int>(info.frame_width), y.data()};
    buffer[1] = {cw, ch, cw, u.data()};
    buffer[2] = {cw, ch, cw, v.data()};
    th_encode_ycbcr_in(encoder, buffer);
    // The last frame's packets are taken out with the end-of-stream flag.
    const bool lastFrame = f + 1 == spec.frames;
    while (th_encode_packetout(encoder, lastFrame ? 1 : 0, &packet) > 0) ogg_stream_packetin(&video, &packet);
    // Small pages: a few frames each, so the index holds many pages.
    while (ogg_stream_flush(&video, &page) != 0) Emit(&out, page);
    // Encodes audio up to the end of frame f: at 30/1 fps and 22050 Hz, frame 0 asks for 735
    // samples.
    audioUpTo(static_cast<int64_t>(f + 1) * audio.rate * spec.fpsDenominator / spec.fpsNumerator, false);
  }
  // Encodes whatever sound is left after the last frame and closes the audio stream.
  audioUpTo(audio.total, true);
  ogg_stream_clear(&video);
  th_comment_clear(&comment);
  th_encode_free(encoder);
  th_info_clear(&info);
  if (withAudio) {
    ogg_stream_clear(&audio.stream);
    vorbis_block_clear(&audio.block);
    vorbis_dsp_clear(&audio.dsp);
    vorbis_comment_clear(&audio.comment);
    vorbis_info_clear(&audio.info);
  }
  return out;
}

// Levels rise in steps of 64 and cycle every 500 blocks: block 3 gives 256, and block 499 gives
// the top level, 32000, which fits in 16 bits.
int MovieAudioLevel(int block) { return 64 * (block % 500 + 1); }

namespace {

// A muxer stream paired with the encoder context that feeds it.
struct FfmpegTrack {
  AVStream* stream = nullptr;
  AVCodecContext* context = nullptr;
};

// Opens an encoder for a new stream of the container; null context on
// failure.
FfmpegTrack AddTrack(AVFormatContext* format, const AVCodec* codec, const std::function<void(AVCodecContext*)>& set) {
  FfmpegTrack track;
  track.stream = avformat_new_stream(format, nullptr);
  track.context = avcodec_alloc_context3(codec);
  // The caller checks for a null context; set fills the size, format and time base before the
  // codec opens.
  if (track.stream == nullptr || track.context == nullptr) return track;
  set(track.context);
  // Containers that want global headers need the flag set before opening, so the encoder puts its
  // headers in extradata.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) track.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(track.context, codec, nullptr) < 0) {
    avcodec_free_context(&track.context);
    return track;
  }
  // Copies the opened encoder's parameters to the stream and starts the stream in the encoder's
  // time base; the muxer may change that time base when it writes the header.
  avcodec_parameters_from_context(track.stream->codecpar, track.context);
  track.stream->time_base = track.context->time_base;
  return track;
}

}  // namespace

std::string EncodeFfmpegMovie(const MovieSpec& spec, const std::string& container, const std::string& path) {
  const bool avi = container == "avi";
  const bool video = spec.frames > 0;
  const bool audio = spec.audioSeconds100 > 0;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, container.c_str(), path.c_str()) < 0) return "no muxer";
  // 4:2:0 halves the chroma both ways, so an odd width or height switches to 4:4:4.
  const bool odd = (spec.width % 2) != 0 || (spec.height % 2) != 0;
  // Holds the first step that failed. Once it is set, every later encoding step is skipped, but
  // the cleanup at the end still runs.
  std::string failure;
  FfmpegTrack pictures;
  FfmpegTrack sound;
  if (video) {
    // AVI gets raw frames and other containers get lossless FFV1, so the luma read back matches
    // what was written.
    const AVCodec* codec = avcodec_find_encoder(avi ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_FFV1);
    if (codec == nullptr) failure = "no encoder";
    if (failure.empty()) {
      pictures = AddTrack(format, codec, [&](AVCodecContext* c) {
        c->width = spec.width;
        c->height = spec.height;
        // One tick per frame, so a picture's pts is its frame number.
        c->time_base = AVRational{spec.fpsDenominator, spec.fpsNumerator};
        c->pix_fmt = avi ? AV_PIX_FMT_BGR24 : (odd ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P);
      });
      if (pictures.context == nullptr) failure = "encoder open";
    }
  }
  if (audio && failure.empty()) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (codec == nullptr) failure = "no audio encoder";
    if (failure.empty()) {
      sound = AddTrack(format, codec, [&](AVCodecContext* c) {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = kMovieAudioRate;
        av_channel_layout_default(&c->ch_layout, 2);
        // One tick per sample, so a block's pts is the index of its first sample.
        c->time_base = AVRational{1, kMovieAudioRate};
      });
      if (sound.context == nullptr) failure = "audio encoder open";
    }
  }
  if (failure.empty() && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) failure = "file";
  if (failure.empty() && avformat_write_header(format, nullptr) < 0) failure = "header";
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Takes every packet the encoder has ready, converts its times from the encoder's time base to
  // the stream's, and hands it to the interleaving muxer.
  auto drain = [&](FfmpegTrack& track) {
    while (avcodec_receive_packet(track.context, packet) == 0) {
      av_packet_rescale_ts(packet, track.context->time_base, track.stream->time_base);
      packet->stream_index = track.stream->index;
      av_interleaved_write_frame(format, packet);
    }
  };
  auto writePicture = [&](int f) {
    frame->format = pictures.context->pix_fmt;
    frame->width = spec.width;
    frame->height = spec.height;
    // Gets a fresh buffer on each call, because av_frame_unref released the previous one after
    // sending.
    if (av_frame_get_buffer(frame, 0) < 0) {
      failure = "frame";
      return;
    }
    if (avi) {
      // All three bytes equal make grey. The frames are flat, so they look the same whichever way
      // the rows run.
      const int grey = MovieFrameGrey(f);
      for (int row = 0; row < spec.height; ++row) std::memset(frame->data[0] + row * frame->linesize[0], grey, spec.width * 3);
    } else {
      // The chroma size follows the pixel format chosen in the setter: full size for 4:4:4, half
      // each way for 4:2:0.
      const int chromaHeight = odd ? spec.height : spec.height / 2;
      const int chromaWidth = odd ? spec.width : spec.width / 2;
      for (int row = 0; row < spec.height; ++row) {
        std::memset(frame->data[0] + row * frame->linesize[0], MovieFrameLuma(f), spec.width);
      }
      for (int row = 0; row < chromaHeight; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], 128, chromaWidth);
        std::memset(frame->data[2] + row * frame->linesize[2], 128, chromaWidth);
      }
    }
    frame->pts = f;
    avcodec_send_frame(pictures.context, frame);
    av_frame_unref(frame);
    drain(pictures);
  };
  // Block b holds 441 stereo samples at one level, positive on the left and negated on the right,
  // starting at sample b*441.
  auto writeBlock = [&](int b) {
    frame->format = AV_SAMPLE_FMT_S16;
    frame->nb_samples = kMovieAudioBlock;
    frame->sample_rate = kMovieAudioRate;
    av_channel_layout_default(&frame->ch_layout, 2);
    if (av_frame_get_buffer(frame, 0) < 0) {
      failure = "audio frame";
      return;
    }
    auto* pcm = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < kMovieAudioBlock; ++i) {
      pcm[2 * i] = static_cast<int16_t>(MovieAudioLevel(b));
      pcm[2 * i + 1] = static_cast<int16_t>(-MovieAudioLevel(b));
    }
    frame->pts = static_cast<int64_t>(b) * kMovieAudioBlock;
    avcodec_send_frame(sound.context, frame);
    av_frame_unref(frame);
    drain(sound);
  };
  // Pictures and sound in the order of their times.
  const int blocks = audio ? spec.audioSeconds100 : 0;
  int f = 0;
  int b = 0;
  // audioSeconds100 counts the 10 ms blocks. The loop runs until both tracks are done or a step
  // fails.
  while (failure.empty() && ((video && f < spec.frames) || b < blocks)) {
    // Frame f starts at f*den/num seconds and block b at b/100 seconds, compared in integers, with
    // ties going to the picture. At 30 fps frame 1 scores 100 and block 4 scores 120, so frame 1
    // comes after blocks 0 to 3.
    const bool pictureFirst = video && f < spec.frames &&
                              (b >= blocks || static_cast<int64_t>(f) * spec.fpsDenominator * 100 <=
                                                  static_cast<int64_t>(b) * spec.fpsNumerator);
    if (pictureFirst) {
      writePicture(f++);
    } else {
      writeBlock(b++);
    }
  }
  if (failure.empty()) {
    // Sending null flushes each opened encoder, and draining writes its last packets before the
    // trailer.
    for (FfmpegTrack* track : {&pictures, &sound}) {
      if (track->context == nullptr) continue;
      avcodec_send_frame(track->context, nullptr);
      drain(*track);
    }
    av_write_trailer(format);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&pictures.context);
  avcodec_free_context(&sound.context);
  // Closes the file only if avio_open opened it.
  if (format->pb != nullptr) avio_closep(&format->pb);
  avformat_free_context(format);
  return failure;
}
