// A small additive synthesiser for the game's sound effects and music:
// tones with pitch glides and envelopes, filtered noise, and a mix buffer
// that ends as 16-bit PCM at a chosen peak. Noise comes from seeded
// generators, so every run gives the same samples.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace assetgen {

enum class Shape { kSine, kTriangle, kSquare, kSaw };

struct Envelope {
  double attack = 0.005;  // seconds of linear rise
  double decay = 1e9;     // time constant of the exponential fall after it
  double release = 0.01;  // linear fade at the end of the note
};

class Track {
 public:
  Track(int rate, double seconds);

  int rate() const { return rate_; }
  size_t size() const { return samples_.size(); }

  // A tone gliding exponentially from f0 to f1 over its length.
  void Tone(double at, double length, double f0, double f1, Shape shape, double gain, const Envelope& env);
  // Noise, smoothed by a one-pole low-pass (0 < smooth <= 1; 1 is white) or,
  // with highPass, with that low-pass taken away.
  void Noise(double at, double length, double gain, const Envelope& env, double smooth, bool highPass,
             uint32_t seed);
  // Samples that run past the end wrap to the start, for seamless loops.
  void SetWrap(bool wrap) { wrap_ = wrap; }

  // Scales the mix so that its largest sample stands at peak (0..1).
  std::vector<int16_t> Finish(double peak) const;

 private:
  void AddSample(int64_t index, double value);

  int rate_;
  bool wrap_ = false;
  std::vector<double> samples_;
};

double NoteFrequency(int midiNote);

// RIFF WAVE file of 16-bit mono PCM.
std::vector<uint8_t> MakeWav(const std::vector<int16_t>& pcm, int rate);
// MPEG audio layer III, mono, constant bit rate; empty on failure.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int rate, int kbps);

}  // namespace assetgen
