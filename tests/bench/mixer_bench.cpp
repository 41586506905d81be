// The DirectSound mixer's cost: 32 voices playing at once, each with its own
// volume and pan, some resampled. One iteration mixes one second of output in
// device-sized chunks, so the time per iteration is the CPU share of one core
// that the mixer takes (the goal is under 1%, 10 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/dsound/sound_mixer.h"

namespace {

constexpr int kVoices = 32;
constexpr int kChunk = 1024;

void BM_MixThirtyTwoVoicesOneSecond(benchmark::State& state) {
  std::vector<std::unique_ptr<SoundVoice>> voices;
  SoundMixer mixer;
  for (int i = 0; i < kVoices; ++i) {
    auto v = std::make_unique<SoundVoice>();
    bool stereo = i % 2 == 0;
    WORD channels = stereo ? 2 : 1;
    DWORD rate = (i % 4 == 0) ? 44100 : (i % 4 == 1 ? 22050 : (i % 4 == 2 ? 48000 : 32000));
    v->format = {WAVE_FORMAT_PCM, channels, rate, rate * channels * 2, static_cast<WORD>(channels * 2), 16, 0};
    v->frames = rate;  // one second
    v->data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(v->frames) * channels * 2);
    auto* samples = reinterpret_cast<int16_t*>(v->data->data());
    for (uint32_t f = 0; f < v->frames * channels; ++f) {
      samples[f] = static_cast<int16_t>(8000 * std::sin(f * 0.01 * (i + 1)));
    }
    v->volume = -100 * i;
    v->pan = (i * 625) - 10000;
    VoiceGains(v->volume, v->pan, &v->gainLeft, &v->gainRight);
    v->playing = true;
    v->looping = true;
    mixer.AddVoice(v.get());
    voices.push_back(std::move(v));
  }
  std::vector<float> mix(kChunk * 2);
  for (auto _ : state) {
    for (int done = 0; done < kAudioOutputRate; done += kChunk) {
      std::fill(mix.begin(), mix.end(), 0.0f);
      mixer.Render(mix.data(), kChunk);
      benchmark::DoNotOptimize(mix.data());
    }
  }
  state.SetLabel("one iteration = one second of audio");
  // The share of one core the mixer takes (the goal: under 1 percent).
  // (inverted rate: the processor seconds per iteration, times 100).
  state.counters["core_percent"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixThirtyTwoVoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
