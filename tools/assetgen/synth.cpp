/*
 * Implements the synthesiser. Tone and Noise add samples into a double mix buffer through
 * AddSample, Finish normalises it to 16-bit PCM, and MakeWav or EncodeMp3 wrap that PCM as a file.
 * The oscillators read one-period wave tables built once, on the first Oscillator call, as a
 * function-local static; the language makes that initialisation thread-safe for parallel jobs. All
 * timing is in seconds and is turned into sample indexes with the track's rate.
 */
#include "tools/assetgen/synth.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// One period of each shape, read with linear interpolation: far cheaper
// than computing the harmonics of every sample.
constexpr int kTableSize = 4096;

struct WaveTables {
  std::vector<double> sine, square, saw;
  // One extra entry past the period lets Lookup read i + 1 at the last index, and entry kTableSize
  // repeats the start of the period.
  WaveTables() : sine(kTableSize + 1), square(kTableSize + 1), saw(kTableSize + 1) {
    for (int i = 0; i <= kTableSize; ++i) {
      double p = static_cast<double>(i) / kTableSize;
      sine[i] = std::sin(2 * M_PI * p);
      // Rounded edges keep the square and saw from buzzing at high notes.
      square[i] = std::tanh(4 * sine[i]);
      double s = 0;
      // The first six harmonics of a saw, each at 1/k, scaled by 0.55.
      for (int k = 1; k <= 6; ++k) s += std::sin(2 * M_PI * k * p) / k;
      saw[i] = s * 0.55;
    }
  }
};

// p must lie in [0, 1), which keeps i at most kTableSize - 1 and i + 1 inside the table. For
// example, p = 0.25 reads exactly index 1024.
double Lookup(const std::vector<double>& table, double p) {
  double x = p * kTableSize;
  int i = static_cast<int>(x);
  double f = x - i;
  return table[i] + (table[i + 1] - table[i]) * f;
}

double Oscillator(Shape shape, double phase) {
  static const WaveTables tables;
  double p = phase - std::floor(phase);
  switch (shape) {
    case Shape::kSine: return Lookup(tables.sine, p);
    // The triangle is cheap enough to compute directly: -1 at p = 0, 0 at 0.25, 1 at 0.5 and 0 at
    // 0.75.
    case Shape::kTriangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Shape::kSquare: return Lookup(tables.square, p);
    case Shape::kSaw: return Lookup(tables.saw, p);
  }
  // Reached only for a value outside the four shapes.
  return 0;
}

// A linear rise to 1 over attack, then an exponential fall with time constant decay. Within
// release of length, the level is also scaled linearly down to 0 at the end. With Pluck(0.12) on a
// 0.5 s note the level is 1 at 3 ms, about 0.37 at 0.123 s, and fades out over the last 10 ms.
double EnvelopeAt(const Envelope& env, double t, double length) {
  double a = t < env.attack ? t / env.attack : std::exp(-(t - env.attack) / env.decay);
  double left = length - t;
  if (left < env.release) a *= std::max(0.0, left / env.release);
  return a;
}

// Little-endian, low byte first; only the low 16 bits of v are written.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A chunk's four-character tag (or two in a row), byte by byte.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (; *tag != '\0'; ++tag) out.push_back(static_cast<uint8_t>(*tag));
}

// A little-endian 32-bit value, written as two 16-bit halves with the low half first.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// The length is rounded up to whole samples: 0.45 s at 22,050 Hz is 9922.5, so the buffer holds
// 9923 zeros.
Track::Track(int rate, double seconds)
    : rate_(rate), samples_(static_cast<size_t>(std::ceil(seconds * rate)), 0.0) {}

void Track::AddSample(int64_t index, double value) {
  const int64_t n = static_cast<int64_t>(samples_.size());
  // With wrap on, an index of n + 5 lands at 5. A negative index stays negative under % and is
  // dropped below, as are indexes past the end when wrap is off.
  if (wrap_) index %= n;
  if (index >= 0 && index < n) samples_[static_cast<size_t>(index)] += value;
}

void Track::Tone(double at, double length, double f0, double f1, Shape shape, double gain, const Envelope& env) {
  const int64_t start = std::llround(at * rate_);
  const int64_t count = std::llround(length * rate_);
  double phase = 0;
  // A constant per-sample ratio makes the glide exponential. From 200 to 1600 Hz over 0.8 s the
  // ratio is 8^(1/17640), so the pitch doubles every third of the tone. With a count of 0 nothing
  // is written.
  const double step = count > 0 ? std::pow(f1 / f0, 1.0 / static_cast<double>(count)) : 1.0;
  double f = f0;
  for (int64_t i = 0; i < count; ++i, f *= step) {
    double t = static_cast<double>(i) / rate_;
    // Accumulating phase, rather than computing f * t, keeps the waveform continuous as the
    // frequency changes.
    phase += f / rate_;
    // t counts from the tone's own start, so the envelope is timed per note.
    AddSample(start + i, gain * EnvelopeAt(env, t, length) * Oscillator(shape, phase));
  }
}

void Track::Noise(double at, double length, double gain, const Envelope& env, double smooth, bool highPass,
                  uint32_t seed) {
  std::mt19937 rng(seed);
  const int64_t start = std::llround(at * rate_);
  const int64_t count = std::llround(length * rate_);
  double low = 0;
  for (int64_t i = 0; i < count; ++i) {
    // Maps the 32-bit generator output to [-1, 1].
    double white = static_cast<double>(rng()) / 4294967295.0 * 2 - 1;
    // A one-pole low-pass: smooth 1 copies white exactly, and smaller values follow it more
    // slowly.
    low += smooth * (white - low);
    double v = highPass ? white - low : low;
    AddSample(start + i, gain * EnvelopeAt(env, static_cast<double>(i) / rate_, length) * v);
  }
}

std::vector<int16_t> Track::Finish(double peak) const {
  double largest = 0;
  for (double s : samples_) largest = std::max(largest, std::fabs(s));
  const double scale = largest > 0 ? peak * 32767 / largest : 0;
  std::vector<int16_t> pcm(samples_.size());
  for (size_t i = 0; i < samples_.size(); ++i) {
    pcm[i] = static_cast<int16_t>(std::clamp(std::lround(samples_[i] * scale), -32767L, 32767L));
  }
  return pcm;
}

// MIDI numbering: note 69 is 440 Hz and each semitone multiplies by 2^(1/12), so note 81 gives 880
// Hz.
double NoteFrequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// A 44-byte header, then the samples. For 1764 samples the data chunk holds 3528 bytes and the
// RIFF size field is 36 + 3528 = 3564, the file length less 8.
std::vector<uint8_t> MakeWav(const std::vector<int16_t>& pcm, int rate) {
  std::vector<uint8_t> out;
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVEfmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(rate));
  // Bytes per second, then 2 bytes per sample frame and 16 bits per sample, matching one 16-bit
  // channel.
  Put32(out, static_cast<uint32_t>(rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : pcm) Put16(out, static_cast<uint16_t>(s));
  return out;
}

// Returns empty on any setup or encoding failure, closing the encoder first.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int rate, int kbps) {
  lame_t lame = lame_init();
  if (lame == nullptr) return {};
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, kbps);
  lame_set_quality(lame, 5);
  // No information frame: the file is plain audio frames from its start.
  lame_set_bWriteVbrTag(lame, 0);
  std::vector<uint8_t> out;
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  constexpr size_t kChunk = 8192;
  // Output room per call of 1.25 times the chunk's samples plus 7200 bytes.
  std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
  // The encoder takes its samples as short, so each chunk is copied into this buffer, which is
  // passed as both channel arguments.
  std::vector<short> left(kChunk);
  for (size_t at = 0; at < pcm.size(); at += kChunk) {
    size_t n = std::min(kChunk, pcm.size() - at);
    std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.begin() + static_cast<std::ptrdiff_t>(at + n),
              left.begin());
    int made = lame_encode_buffer(lame, left.data(), left.data(), static_cast<int>(n), buffer.data(),
                                  static_cast<int>(buffer.size()));
    if (made < 0) {
      lame_close(lame);
      return {};
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + made);
  }
  // Flushing emits the frames still held inside the encoder; a zero or negative count adds
  // nothing.
  int made = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  if (made > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + made);
  lame_close(lame);
  return out;
}

}  // namespace assetgen
