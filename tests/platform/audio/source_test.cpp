// The audio engine in the frame: AudioSource components from scene JSON, the
// virtual device on the frame clock, and the fallback from a real device.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio.h"
#include "support/game_test.h"

namespace {

// Step() advances one 60 Hz frame, which is 800 audio frames at this rate.
constexpr int kRate = 48000;

// Joins the engine's frame loop to a virtual device whose whole output is kept in memory, so the
// tests can tie component calls to exact frames. The capture is not cleared between steps: index 0
// stays the first frame mixed.
class AudioSourceTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterAudioTypes(Registry());
    GameTest::SetUp();
    AudioEngineConfig config;
    // The cast below is valid only because this setting makes the engine create the virtual
    // device.
    config.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), config);
    static_cast<VirtualAudioDevice&>(audio_->Device()).SetCapture(&capture_);
  }
  void TearDown() override {
    // The audio engine was built on the game engine, so it goes before the base class takes that
    // down. Clips are unloaded last, when the scene's sources no longer need them.
    audio_.reset();
    GameTest::TearDown();
    AudioClip::UnloadAll();
  }
  // The first captured frame (left channel) that is not silent, or -1.
  int64_t FirstSound() const {
    // The capture is interleaved stereo, so the index moves by two and is halved to give a frame.
    // The search starts at the beginning on every call, so it can find a later sound only while
    // everything before it was silent.
    for (size_t i = 0; i < capture_.size(); i += 2)
      if (capture_[i] != 0.0f) return static_cast<int64_t>(i / 2);
    return -1;
  }
  AudioClip* Constant(const char* name, int frames, float value) {
    return AudioClip::Create(name, MakeAudioSamples(std::vector<float>(static_cast<size_t>(frames) * 2, value), 2,
                                                    kRate, kRate));
  }

  std::unique_ptr<AudioEngine> audio_;
  std::vector<float> capture_;
};

TEST_F(AudioSourceTest, SceneSourcePlaysItsClipThroughItsGroup) {
  LoadScene(R"({"objects": [
    {"id": "s", "name": "Speaker", "components": [
      {"type": "AudioSource", "fields": {"_clip": "sounds/tick.wav", "_outputGroup": "Music",
                                          "_volume": 0.5, "_playOnAwake": true}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* source = FindComponent<AudioSource>("Speaker");
  ASSERT_TRUE(source && source->Clip());
  EXPECT_EQ(source->Clip()->Frequency(), kRate);
  EXPECT_NEAR(source->Clip()->Length(), 0.05, 1e-3);
  EXPECT_EQ(source->OutputGroup().group, AudioGroup::Music);
  EXPECT_TRUE(source->IsPlaying());
  // The source started playing on load, but no frame has been mixed yet, so the whole first tick
  // is already silent.
  audio_->SetFloat("Music", -80);
  Step(1);
  EXPECT_EQ(FirstSound(), -1) << "the Music group is silent at -80 dB";
  audio_->SetFloat("Music", 0);
  source->Play();
  Step(1);
  // The first tick of 800 frames was silent, so the sound has to begin on the very first frame of
  // the second.
  EXPECT_EQ(FirstSound(), 800);
  // Five ticks are 4000 frames, more than the clip's 0.05 s or 2400 frames.
  Step(5);
  EXPECT_FALSE(source->IsPlaying());
  // Disabling the component stops it.
  source->Play();
  Step(1);
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, BadSoundFieldsAreLoadErrors) {
  LoadScene(R"({"objects": [
    {"id": "s", "name": "Speaker", "components": [
      {"type": "AudioSource", "fields": {"_clip": "sounds/missing.ogg", "_outputGroup": "Voices"}}]}]})");
  // The bad clip and the bad group are counted separately: the first error does not stop the
  // remaining fields from being read, and the component is still created.
  EXPECT_EQ(LoadErrors(), 2);
  EXPECT_TRUE(Logs().Contains("cannot load the sound \"sounds/missing.ogg\"")) << Logs().Text();
  EXPECT_TRUE(Logs().Contains("unknown mixer group \"Voices\"")) << Logs().Text();
  auto* source = FindComponent<AudioSource>("Speaker");
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->Clip());
  source->Play();  // carries on, silently
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, VirtualDeviceFollowsTheFrameClockToTheSample) {
  LoadScene(R"({"objects": [{"id": "s", "name": "Speaker", "components": [{"type": "AudioSource"}]}]})");
  auto* source = FindComponent<AudioSource>("Speaker");
  source->SetClip(Constant("beep", 100, 1.0f));
  Step(60);
  EXPECT_EQ(audio_->Mixer().MixedFrames(), kRate);
  EXPECT_DOUBLE_EQ(audio_->DspTime(), 1.0);
  // The start is 1.25 s, frame 60000, and the end lies 40 frames later, so frames 60000 to 60039
  // sound.
  source->PlayScheduled(audio_->DspTime() + 0.25);
  source->SetScheduledEndTime(audio_->DspTime() + 0.25 + 40.0 / kRate);
  EXPECT_TRUE(source->IsPlaying());
  // 30 ticks are 24000 frames and take the clock to 1.5 s, past the scheduled end.
  Step(30);
  EXPECT_EQ(FirstSound(), kRate + kRate / 4);
  EXPECT_EQ(capture_[2 * (kRate + kRate / 4 + 39)], 1.0f);
  EXPECT_EQ(capture_[2 * (kRate + kRate / 4 + 40)], 0.0f) << "cut by the scheduled end";
  // The clock does not follow the time scale.
  Time::SetTimeScale(0);
  Step(60);
  // The time scale is static state, so it is put back before the check and a failure cannot leave
  // it at zero. The clock gained a full second meanwhile, 1.5 to 2.5.
  Time::SetTimeScale(1);
  EXPECT_NEAR(audio_->DspTime(), 2.5, 1e-6);
}

TEST_F(AudioSourceTest, NewClipStopsThePlayingOne) {
  LoadScene(R"({"objects": [{"id": "s", "name": "Speaker", "components": [{"type": "AudioSource"}]}]})");
  auto* source = FindComponent<AudioSource>("Speaker");
  source->SetClip(Constant("long", kRate, 0.5f));
  // Looping means the first clip would never end by itself, so its silence later can come only
  // from SetClip().
  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(Constant("shot", 2000, 0.25f));
  Step(1);
  source->SetClip(Constant("other", kRate, 0.125f));
  EXPECT_TRUE(source->IsPlaying()) << "the one-shot goes on";
  Step(1);
  // Frame 799 is the last before the change and carries loop and one-shot together, 0.5 + 0.25.
  // Frame 800 has the one-shot alone.
  EXPECT_EQ(capture_[2 * 799], 0.75f);
  EXPECT_EQ(capture_[2 * 800], 0.25f) << "only the one-shot is left";
  Step(2);
  // Four ticks make 3200 frames, beyond the 2000 of the one-shot. The new clip was set but not
  // played, so nothing is left.
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, AnUnopenableDeviceFallsBackToTheVirtualOne) {
  audio_.reset();
  // The driver name has to be in place while the engine opens its device, and it is restored right
  // after so that the second engine below can open one.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioEngine fallback(GetEngine());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(fallback.UsesVirtualDevice());
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "using the virtual device"), 1) << Logs().Text();
  Step(3);
  // The fallback has to run on the frame clock like a virtual device asked for directly: three
  // ticks of 800 frames.
  EXPECT_EQ(fallback.Mixer().MixedFrames(), 3 * 800);

  // A working device, given up later, notifies its listeners.
  AudioEngine real(GetEngine());
  ASSERT_FALSE(real.UsesVirtualDevice()) << Logs().Text();
  int changes = 0;
  bool deviceChanged = false;
  // The handler captures the two locals by reference. They are declared before the subscription,
  // so they outlive it when the scope ends.
  Subscription sub = AudioEngine::OnAudioConfigurationChanged.Subscribe([&](bool changed) {
    ++changes;
    deviceChanged = changed;
  });
  real.UseVirtualDevice("test");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(deviceChanged);
  EXPECT_TRUE(real.UsesVirtualDevice());
}

}  // namespace
