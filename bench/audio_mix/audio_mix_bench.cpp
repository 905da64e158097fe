// Mixing cost: 64 voices for one second of 48 kHz stereo (the budget is 20 ms,
// 2% of one core). Each iteration mixes one second in device-sized buffers.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/audio.h"

namespace {

void MixVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const int buffer = static_cast<int>(state.range(1));
  AudioMixerConfig config;
  AudioMixer mixer(config);
  std::vector<float> pcm(48000 * 2 * 3);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
  auto clip = MakeAudioSamples(pcm, 2, 48000, 48000);
  std::vector<AudioSourceId> sources;
  for (int v = 0; v < voices; ++v) {
    AudioSourceId s = mixer.CreateSource();
    mixer.SetClip(s, clip);
    mixer.SetLoop(s, true);
    mixer.SetGroup(s, static_cast<AudioGroup>(v % 3));
    mixer.SetVolume(s, 0.5f);
    mixer.SetTimeSamples(s, v * 997);
    mixer.Play(s);
    sources.push_back(s);
  }
  std::vector<float> out(static_cast<size_t>(buffer) * 2);
  int frame = 0;
  for (auto _ : state) {
    for (int done = 0; done < 48000; done += buffer) {
      // A volume change per voice every 800 frames, as a 60 Hz game would send.
      if ((done / 800) != ((done + buffer) / 800))
        for (size_t v = 0; v < sources.size(); ++v) mixer.SetVolume(sources[v], 0.25f + 0.5f * ((frame + v) % 2));
      mixer.Render(out.data(), buffer);
      ++frame;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("one second of audio per iteration");
}
BENCHMARK(MixVoices)->Args({64, 512})->Args({64, 1024})->Args({16, 512})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
