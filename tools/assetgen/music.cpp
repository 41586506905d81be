// The game's four pieces of music: loops of about half a minute, made from a
// chord progression by pads, bass, arpeggios, a seeded melody and drums, and
// encoded to MP3 (32 kHz mono, 64 kbps). Notes that ring past the end of a
// loop carry over into its start, so the loop has no seam.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

namespace {

constexpr int kRate = 32000;
constexpr int kBitRate = 64;
constexpr double kPeak = 0.70;

struct Chord {
  int root;  // semitones above the key
  bool minor;
};

struct Song {
  const char* name;
  double bpm;
  int bars;
  int key;  // MIDI note of the key's root in the bass octave
  std::vector<Chord> progression;  // one chord a bar, repeated
  bool minorScale;
  bool drums;
  bool drive;  // eighth-note bass and a busier kick
  Shape lead;
  uint32_t seed;
};

const Song kSongs[] = {
    {"bgm_menu", 96, 16, 36, {{0, false}, {9, true}, {5, false}, {7, false}}, false, false, false, Shape::kTriangle, 11},
    {"bgm_library", 120, 16, 41, {{0, false}, {7, false}, {9, true}, {5, false}}, false, true, false, Shape::kSquare, 23},
    {"bgm_library_after", 132, 16, 33, {{0, true}, {8, false}, {10, false}, {7, false}}, true, true, true, Shape::kSaw, 37},
    {"bgm_result", 100, 12, 34, {{0, false}, {5, false}, {7, false}, {0, false}}, false, true, false, Shape::kSquare, 41},
};

std::vector<int> ChordNotes(const Song& song, const Chord& chord) {
  int root = song.key + chord.root;
  return {root, root + (chord.minor ? 3 : 4), root + 7};
}

bool InScale(const Song& song, int note) {
  static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
  static const int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
  int degree = ((note - song.key) % 12 + 12) % 12;
  for (int s : song.minorScale ? kMinor : kMajor) {
    if (s == degree) return true;
  }
  return false;
}

// A melody of eighth notes for four bars: chord tones on the beats, steps
// of the scale between them; -1 rests and 0 holds the previous note.
std::vector<int> Motif(const Song& song, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> notes;
  int current = song.key + 36 + 4;
  for (int bar = 0; bar < 4; ++bar) {
    std::vector<int> chord = ChordNotes(song, song.progression[bar % song.progression.size()]);
    for (int slot = 0; slot < 8; ++slot) {
      uint32_t r = rng() % 100;
      if (slot % 2 == 1 && r < 30) {
        notes.push_back(0);
        continue;
      }
      if (r >= 92 && slot != 0) {
        notes.push_back(-1);
        continue;
      }
      int target;
      if (slot % 4 == 0) {
        // On the beat: the nearest chord tone above the melody's floor.
        target = chord[rng() % 3] + 36;
        while (target < song.key + 36) target += 12;
        while (target > song.key + 50) target -= 12;
      } else {
        int step = static_cast<int>(rng() % 5) - 2;
        target = current + step;
        while (!InScale(song, target)) target += step >= 0 ? 1 : -1;
        if (target < song.key + 34 || target > song.key + 52) target = current;
      }
      notes.push_back(target);
      current = target;
    }
  }
  return notes;
}

void Kick(Track& t, double at) { t.Tone(at, 0.28, 130, 45, Shape::kSine, 0.55, Envelope{0.002, 0.12, 0.05}); }

void Snare(Track& t, double at, uint32_t seed) {
  t.Noise(at, 0.18, 0.30, Envelope{0.002, 0.06, 0.05}, 0.6, true, seed);
  t.Tone(at, 0.1, 190, 170, Shape::kTriangle, 0.15, Envelope{0.002, 0.04, 0.03});
}

void Hat(Track& t, double at, double gain, uint32_t seed) {
  t.Noise(at, 0.05, gain, Envelope{0.001, 0.015, 0.01}, 0.9, true, seed);
}

std::vector<int16_t> Render(const Song& song) {
  const double beat = 60.0 / song.bpm;
  const double bar = beat * 4;
  Track t(kRate, bar * song.bars);
  t.SetWrap(true);
  std::vector<int> motifA = Motif(song, song.seed);
  std::vector<int> motifB = Motif(song, song.seed + 1);
  uint32_t noiseSeed = song.seed * 1000;
  for (int b = 0; b < song.bars; ++b) {
    const double start = b * bar;
    const Chord& chord = song.progression[b % song.progression.size()];
    std::vector<int> notes = ChordNotes(song, chord);
    // Pad: the chord in the middle octave, two slightly detuned voices.
    for (int n : notes) {
      double f = NoteFrequency(n + 24);
      t.Tone(start, bar + 0.2, f, f, Shape::kSaw, 0.045, Envelope{0.25, 1e9, 0.3});
      t.Tone(start, bar + 0.2, f * 1.004, f * 1.004, Shape::kSaw, 0.045, Envelope{0.3, 1e9, 0.3});
    }
    // Bass: the root on each beat, or on every eighth when driving.
    const int steps = song.drive ? 8 : 4;
    for (int s = 0; s < steps; ++s) {
      int n = notes[0] + (s % 4 == 3 && !song.drive ? 7 : 0);
      double f = NoteFrequency(n);
      double len = bar / steps;
      t.Tone(start + s * len, len * 0.95, f, f, Shape::kTriangle, 0.34, Envelope{0.005, len * 1.2, 0.02});
    }
    // Arpeggio up and down the chord in eighths.
    static const int kArp[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int s = 0; s < 8; ++s) {
      double f = NoteFrequency(notes[kArp[s]] + (s >= 4 ? 36 : 24));
      t.Tone(start + s * beat / 2, beat, f, f, Shape::kSine, 0.09, Envelope{0.004, 0.12, 0.05});
    }
    // Melody: phrases A A B A over each 16 bars.
    const int phrase = (b / 4) % 4;
    const std::vector<int>& motif = phrase == 2 ? motifB : motifA;
    for (int s = 0; s < 8; ++s) {
      int n = motif[static_cast<size_t>((b % 4) * 8 + s)];
      if (n <= 0) continue;
      int held = 1;
      while (s + held < 8 && motif[static_cast<size_t>((b % 4) * 8 + s + held)] == 0) ++held;
      double f = NoteFrequency(n + (phrase == 1 && s == 7 ? 2 : 0));
      double len = held * beat / 2;
      t.Tone(start + s * beat / 2, len, f, f, song.lead, 0.16, Envelope{0.01, 0.5, 0.05});
    }
    // Drums.
    for (int s = 0; s < 8; ++s) {
      double at = start + s * beat / 2;
      if (song.drums) {
        if (s == 0 || s == 4 || (song.drive && (s == 3 || s == 7))) Kick(t, at);
        if (s == 2 || s == 6) Snare(t, at, noiseSeed++);
        Hat(t, at, s % 2 == 0 ? 0.10 : 0.06, noiseSeed++);
      } else if (s % 2 == 1) {
        Hat(t, at, 0.05, noiseSeed++);
      }
    }
  }
  return t.Finish(kPeak);
}

}  // namespace

std::vector<Job> MusicJobs() {
  std::vector<Job> jobs;
  for (const Song& song : kSongs) {
    jobs.push_back([&song](std::vector<StagedFile>* files, std::string* error) {
      std::vector<uint8_t> mp3 = EncodeMp3(Render(song), kRate, kBitRate);
      if (mp3.empty()) {
        *error = std::string("cannot encode ") + song.name;
        return false;
      }
      files->push_back({std::string("bgm/") + song.name + ".mp3", std::move(mp3)});
      return true;
    });
  }
  return jobs;
}

}  // namespace assetgen
