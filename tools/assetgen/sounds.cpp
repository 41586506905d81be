// The game's 26 sound effects, synthesised: short, 16-bit mono PCM at
// 22,050 Hz, with peaks a few decibels below full scale (quieter for the
// pointer's ticks) so that they sit well under the game's effect volume.
#include <cmath>
#include <functional>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

namespace {

// Sample rate of every effect; SoundJobs passes it to both Track and MakeWav, so the two always
// agree.
constexpr int kRate = 22050;
constexpr double kPeak = 0.70;       // about -3 dB full scale
constexpr double kSoftPeak = 0.40;   // about -8 dB: pointer ticks
constexpr double kVoicePeak = 0.50;  // voices are dense: about -6 dB

// One effect: the name becomes the file snd/<name>.wav, seconds fixes the track length (samples
// that fall after it are dropped), peak goes to Track::Finish, and make paints tones and noise
// into the track.
struct Effect {
  const char* name;
  double seconds;
  double peak;
  std::function<void(Track&)> make;
};

// A struck envelope: a 3 ms rise, an exponential fall with the given time constant, and a 10 ms
// fade at the end.
Envelope Pluck(double decay) { return {0.003, decay, 0.01}; }
// With a decay constant of 1e9 seconds the level barely falls, so the note holds between its
// linear attack and its release.
Envelope Swell(double attack, double release) { return {attack, 1e9, release}; }

// A bell: inharmonic partials that die at different speeds.
void Bell(Track& t, double at, double f, double gain, double decay) {
  // Each row is a frequency ratio and a relative gain. Dividing the decay by the ratio makes the
  // upper partials die sooner: decay 0.3 gives 0.45 s for the fundamental and about 0.16 s for the
  // 2.76 partial, each ringing for decay * 4 seconds.
  const double partials[][2] = {{1.0, 1.0}, {2.76, 0.5}, {5.40, 0.3}, {8.93, 0.15}};
  for (auto& p : partials) t.Tone(at, decay * 4, f * p[0], f * p[0], Shape::kSine, gain * p[1], Pluck(decay / p[0] * 1.5));
}

// Each note starts step seconds after the one before and rings 0.5 s as a pluck. In card_use the
// notes start at 0.25, 0.31, 0.37 and 0.43 s, and the last one is cut off at the track's 0.7 s
// end.
void Arpeggio(Track& t, double at, const std::vector<int>& notes, double step, double gain, Shape shape) {
  for (size_t i = 0; i < notes.size(); ++i) {
    double f = NoteFrequency(notes[i]);
    t.Tone(at + i * step, 0.5, f, f, shape, gain, Pluck(0.12));
  }
}

// A vowel-like voice: a buzz through three formant bands, made as the sum
// of its harmonics weighted by their distance to the formants.
void Voice(Track& t, double at, double length, double f0, double f1, const double formants[3], double gain) {
  // Harmonic k glides from f0*k to f1*k. Its weight is a Gaussian bump per formant, 18% of the
  // formant wide, with the second and third formants counting a half and a third. For f0 260 and a
  // formant at 800, k = 3 sits 20 Hz off, so d is about -0.14 and the weight about 0.98.
  for (int k = 1; k <= 24; ++k) {
    double weight = 0;
    for (int i = 0; i < 3; ++i) {
      double d = (f0 * k - formants[i]) / (formants[i] * 0.18);
      weight += std::exp(-d * d) / (i + 1);
    }
    // Harmonics far from every formant would add nothing audible, so they are skipped to save
    // work.
    if (weight < 0.01) continue;
    // Dividing by k makes the higher harmonics weaker. Finish normalises the total, so only the
    // balance between harmonics matters.
    t.Tone(at, length, f0 * k, f1 * k, Shape::kSine, gain * weight / k * 3, Swell(0.03, 0.12));
  }
}

// Built once, on the first call. The static storage keeps each Effect alive for the whole program,
// which the reference captured in SoundJobs relies on. The list order is the job order.
const std::vector<Effect>& Effects() {
  static const std::vector<Effect> effects = {
      {"mouse_over", 0.08, kSoftPeak,
       [](Track& t) { t.Tone(0, 0.08, 1500, 1800, Shape::kSine, 1, Pluck(0.02)); }},
      {"mouse_push", 0.12, kPeak,
       [](Track& t) {
         t.Tone(0, 0.10, 900, 600, Shape::kTriangle, 1, Pluck(0.03));
         t.Noise(0, 0.02, 0.4, Pluck(0.005), 1, true, 1);
       }},
      {"dice_show", 0.45, kPeak,
       [](Track& t) {
         // Seven rattling clicks 45 ms apart, with gains falling from 0.6 to 0.3 and each with its
         // own seed so no two share a waveform. Then a low thud at 0.32 s glides from 180 to 90
         // Hz.
         for (int i = 0; i < 7; ++i) t.Noise(i * 0.045, 0.03, 0.6 - i * 0.05, Pluck(0.008), 0.5, true, 10 + i);
         t.Tone(0.32, 0.12, 180, 90, Shape::kSine, 0.9, Pluck(0.04));
       }},
      {"turn_bell", 1.2, kPeak, [](Track& t) { Bell(t, 0, 880, 1, 0.3); Bell(t, 0.18, 1318.5, 0.7, 0.3); }},
      {"card_use", 0.7, kPeak,
       [](Track& t) {
         // A slowly swelling dark noise bed (smooth 0.15) sits under a rising arpeggio that enters
         // at 0.25 s.
         t.Noise(0, 0.35, 0.6, Swell(0.2, 0.15), 0.15, false, 3);
         Arpeggio(t, 0.25, {84, 88, 91, 96}, 0.06, 0.5, Shape::kSine);
       }},
      {"skill_gauge_full", 0.8, kPeak,
       [](Track& t) { Arpeggio(t, 0, {72, 76, 79, 84, 88, 91}, 0.07, 0.7, Shape::kTriangle); }},
      {"skill_use", 1.0, kPeak,
       [](Track& t) {
         // A saw sweeps from 200 to 1600 Hz under swelling noise. At 0.6 s a sine held at the
         // sweep's top enters and ends exactly at the track's 1.0 s end.
         t.Tone(0, 0.8, 200, 1600, Shape::kSaw, 0.5, Swell(0.05, 0.2));
         t.Noise(0, 0.8, 0.4, Swell(0.6, 0.2), 0.3, false, 4);
         t.Tone(0.6, 0.4, 1600, 1600, Shape::kSine, 0.4, Pluck(0.15));
       }},
      {"skill_gain", 0.4, kPeak,
       [](Track& t) { Arpeggio(t, 0, {91, 96, 100}, 0.05, 0.6, Shape::kSine); }},
      {"skill_ydris", 0.7, kVoicePeak,
       [](Track& t) {
         const double a[3] = {800, 1150, 2900};
         // The pitch rises from 260 to 330 Hz here and falls from 220 to 180 Hz in skill_varda,
         // each with a different formant set.
         Voice(t, 0, 0.55, 260, 330, a, 0.8);
       }},
      {"skill_varda", 0.7, kVoicePeak,
       [](Track& t) {
         const double o[3] = {450, 800, 2830};
         Voice(t, 0, 0.55, 220, 180, o, 0.8);
       }},
      {"result", 1.6, kPeak,
       [](Track& t) {
         // The arpeggio's last note enters at 0.24 s. The held chord starts at 0.4 s and, lasting
         // 1.1 s, ends just before the 1.6 s end of the track.
         Arpeggio(t, 0, {67, 72, 76}, 0.12, 0.6, Shape::kSquare);
         for (int n : {72, 76, 79, 84}) {
           double f = NoteFrequency(n);
           t.Tone(0.4, 1.1, f, f, Shape::kSquare, 0.35, Envelope{0.01, 0.6, 0.2});
         }
       }},
      {"clap", 1.6, kPeak,
       [](Track& t) {
         // A fixed seed places the 60 claps the same way on every run. They fall at millisecond
         // steps from 0 to 1.399 s, with gains from 0.30 to 0.69 and seeds 100 to 159.
         std::mt19937 rng(5);
         for (int i = 0; i < 60; ++i) {
           double at = (rng() % 1400) / 1000.0;
           t.Noise(at, 0.03, 0.3 + (rng() % 40) / 100.0, Pluck(0.008), 0.6, true, 100 + i);
         }
       }},
      {"get_energy", 0.35, kPeak,
       [](Track& t) {
         t.Tone(0, 0.08, 1319, 1319, Shape::kSquare, 0.4, Pluck(0.05));
         t.Tone(0.07, 0.28, 1976, 1976, Shape::kSquare, 0.4, Pluck(0.1));
       }},
      {"get_victory_point", 0.9, kPeak,
       [](Track& t) {
         Arpeggio(t, 0, {76, 79}, 0.12, 0.6, Shape::kTriangle);
         // NoteFrequency(84) is about 1046.5 Hz. The note enters at 0.24 s, two arpeggio steps in,
         // and with its 0.6 s length ends at 0.84 s, inside the 0.9 s track.
         t.Tone(0.24, 0.6, NoteFrequency(84), NoteFrequency(84), Shape::kTriangle, 0.7, Envelope{0.01, 0.3, 0.1});
       }},
      {"bound_energy", 0.12, kSoftPeak,
       [](Track& t) { t.Tone(0, 0.12, 500, 900, Shape::kSine, 1, Pluck(0.04)); }},
      {"panel_move", 0.35, kPeak,
       [](Track& t) {
         t.Noise(0, 0.3, 0.7, Envelope{0.08, 0.1, 0.05}, 0.08, false, 6);
         t.Tone(0.18, 0.15, 140, 70, Shape::kSine, 0.8, Pluck(0.05));
       }},
      {"magic_circle", 1.4, kPeak,
       [](Track& t) {
         for (int n : {72, 76, 79, 83}) {
           double f = NoteFrequency(n);
           // The upper end sits 0.3% above the start, so each chord tone drifts slightly sharp
           // across its 1.3 s, while the octave partial above it stays fixed.
           t.Tone(0, 1.3, f, f * 1.003, Shape::kSine, 0.35, Envelope{0.4, 0.6, 0.3});
           t.Tone(0, 1.3, f * 2, f * 2, Shape::kSine, 0.1, Envelope{0.5, 0.5, 0.3});
         }
       }},
      {"fortune_paper_throw", 0.5, kPeak,
       [](Track& t) { t.Noise(0, 0.5, 1, Envelope{0.15, 0.12, 0.1}, 0.25, true, 7); }},
      {"fortune_extreme_good", 1.3, kPeak,
       [](Track& t) {
         Arpeggio(t, 0, {72, 76, 79, 84, 88, 91, 96}, 0.06, 0.6, Shape::kTriangle);
         Bell(t, 0.45, 2093, 0.4, 0.25);
       }},
      {"fortune_good", 0.9, kPeak, [](Track& t) { Arpeggio(t, 0, {72, 76, 79}, 0.1, 0.7, Shape::kTriangle); }},
      {"fortune_bad", 1.0, kPeak,
       [](Track& t) { Arpeggio(t, 0, {67, 63, 60}, 0.18, 0.7, Shape::kTriangle); }},
      {"fortune_extreme_bad", 1.5, kPeak,
       [](Track& t) {
         // Two falling saws beat against each other over soft low-passed noise: they are 6.5 Hz
         // apart at the start and 4 Hz apart at the end.
         t.Tone(0, 1.4, 110, 70, Shape::kSaw, 0.6, Envelope{0.05, 0.8, 0.3});
         t.Tone(0, 1.4, 116.5, 74, Shape::kSaw, 0.5, Envelope{0.05, 0.8, 0.3});
         t.Noise(0, 1.2, 0.3, Envelope{0.1, 0.5, 0.3}, 0.05, false, 8);
       }},
      {"dice7", 1.0, kPeak,
       [](Track& t) {
         // Four clicks, a shorter run than dice_show's (seeds 20 to 23), then two square tones
         // from 0.2 s that sag slightly in pitch.
         for (int i = 0; i < 4; ++i) t.Noise(i * 0.045, 0.03, 0.5, Pluck(0.008), 0.5, true, 20 + i);
         t.Tone(0.2, 0.8, 98, 92, Shape::kSquare, 0.6, Envelope{0.01, 0.4, 0.2});
         t.Tone(0.2, 0.8, 138.6, 130, Shape::kSquare, 0.4, Envelope{0.01, 0.4, 0.2});
       }},
      {"discard", 0.4, kPeak,
       [](Track& t) { t.Tone(0, 0.35, 900, 200, Shape::kTriangle, 0.8, Envelope{0.005, 0.2, 0.05}); }},
      {"buy", 0.6, kPeak,
       [](Track& t) {
         t.Noise(0, 0.04, 0.5, Pluck(0.01), 0.7, true, 9);
         Bell(t, 0.03, 1568, 0.6, 0.15);
         Bell(t, 0.13, 2093, 0.5, 0.2);
       }},
      {"break", 0.9, kPeak,
       [](Track& t) {
         // A noise burst with a hard attack and a 0.18 s fall, over a low sine dropping from 120
         // to 45 Hz.
         t.Noise(0, 0.85, 1, Envelope{0.002, 0.18, 0.1}, 0.35, false, 11);
         t.Tone(0, 0.4, 120, 45, Shape::kSine, 0.9, Pluck(0.12));
       }},
  };
  return effects;
}

}  // namespace

// Makes one job per effect. Each job renders its track, normalises it to the effect's peak, stores
// it as a WAV under snd/ and always reports success.
std::vector<Job> SoundJobs() {
  std::vector<Job> jobs;
  for (const Effect& effect : Effects()) {
    // The captured reference stays valid because the effect lives in the static list returned by
    // Effects.
    jobs.push_back([&effect](std::vector<StagedFile>* files, std::string*) {
      Track track(kRate, effect.seconds);
      effect.make(track);
      files->push_back({std::string("snd/") + effect.name + ".wav", MakeWav(track.Finish(effect.peak), kRate)});
      return true;
    });
  }
  return jobs;
}

}  // namespace assetgen
