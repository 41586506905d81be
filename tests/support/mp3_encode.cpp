/*
 * Makes MP3 test data and measures decoded tones. SineTone builds interleaved PCM, and EncodeMp3
 * passes it through LAME at a fixed bit rate. ZeroCrossingFrequency estimates the pitch of decoded
 * samples, so a decoder's output can be compared with the tone it came from.
 */
#include "mp3_encode.h"

#include <lame/lame.h>

#include <cmath>

std::vector<int16_t> SineTone(int rate, int channels, int hz, int frames) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    // The amplitude is 0.3*32767, about 9830, and every channel gets the same sample.
    auto v = static_cast<int16_t>(0.3 * 32767 * std::sin(2 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c) pcm[static_cast<size_t>(i) * channels + c] = v;
  }
  return pcm;
}

std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int rate, int channels, int kbps) {
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps);
  lame_set_bWriteVbrTag(lame, 0);
  lame_init_params(lame);
  int frames = static_cast<int>(pcm.size()) / channels;
  // Leaves room for 1.25 bytes per input frame plus fixed headroom, with space left for the flush.
  std::vector<uint8_t> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
  // Mono passes the one buffer as both left and right.
  int n = channels == 1 ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), static_cast<int>(out.size()))
                        : lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data()), frames, out.data(),
                                                         static_cast<int>(out.size()));
  // An encode error counts as no bytes, so the flush writes from the start.
  if (n < 0) n = 0;
  int m = lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
  if (m > 0) n += m;
  out.resize(static_cast<size_t>(n));
  lame_close(lame);
  return out;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate) {
  // Rising crossings with hysteresis, so that the quiet lead-in and tail of a
  // decoded stream add no crossings of their own.
  constexpr int kThreshold = 2000;
  size_t frames = samples.size() / channels;
  int crossings = 0;
  size_t first = 0, last = 0;
  bool low = false;
  for (size_t i = 0; i < frames; ++i) {
    int v = samples[i * channels + channel];
    if (v < -kThreshold) low = true;
    if (low && v > kThreshold) {
      low = false;
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // The span last-first holds crossings-1 whole cycles: 11 crossings over 1000 samples at 44100 Hz
  // give 441 Hz.
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}
