// The audio toolkit on the virtual device: gain products, fades, falloff, the
// two-source looper's seams, transitions and fades, and the one-shot players.

#include <gtest/gtest.h>

#include <cmath>

#include "Audio/audio_toolkit.h"
#include "support/game_test.h"

namespace {

constexpr int kRate = 48000;
constexpr double kFrameSeconds = 1.0 / 60.0;

class AudioToolkitTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterAudioTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    GameTest::SetUp();
    AudioEngineConfig config;
    config.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), config);
    static_cast<VirtualAudioDevice&>(audio_->Device()).SetCapture(&capture_);
  }
  void TearDown() override {
    audio_.reset();
    GameTest::TearDown();
    AudioClip::UnloadAll();
  }
  static AudioClip* Constant(const char* name, double seconds, float value) {
    size_t frames = static_cast<size_t>(std::llround(seconds * kRate));
    return AudioClip::Create(name, MakeAudioSamples(std::vector<float>(frames * 2, value), 2, kRate, kRate));
  }
  double Now() const { return audio_->DspTime(); }
  // Steps until the audio clock reaches `t` (it advances by whole frames).
  void StepUntil(double t) {
    while (Now() < t - 1e-9) Step();
  }
  float Left(double t) const { return capture_[2 * static_cast<size_t>(std::llround(t * kRate))]; }
  // A source "A" whose volume a gain fader on the same object drives.
  GainFader* LoadFader() {
    LoadScene(R"({"objects": [
      {"id": "a", "name": "A", "components": [
        {"type": "AudioSource"}, {"type": "DrivenAudioSource", "fields": {"_source": "@a/AudioSource"}},
        {"type": "GainFader", "fields": {"_drivenSources": ["@a/DrivenAudioSource"]}}]}]})");
    return FindComponent<GainFader>("A");
  }

  std::unique_ptr<AudioEngine> audio_;
  std::vector<float> capture_;
};

// --- gains, fades, falloff -----------------------------------------------------------

TEST_F(AudioToolkitTest, VolumeIsTheProductOfTheGains) {
  LoadScene(R"({"objects": [
    {"id": "a", "name": "A", "components": [
      {"type": "AudioSource"}, {"type": "DrivenAudioSource", "fields": {"_source": "@a/AudioSource"}}]}]})");
  auto* driven = FindComponent<DrivenAudioSource>("A");
  auto* source = FindComponent<AudioSource>("A");
  source->SetVolume(0.3f);
  Step();
  EXPECT_EQ(source->Volume(), 1.0f) << "an empty stack is 1";
  auto g1 = std::make_shared<FloatRef>();
  auto g2 = std::make_shared<FloatRef>();
  g1->Value = 0.5f;
  g2->Value = 0.5f;
  driven->Volume.Add(g1);
  driven->Volume.Add(g2);
  EXPECT_EQ(source->Volume(), 1.0f) << "gains reach the source at the end of the frame";
  Step();
  EXPECT_EQ(source->Volume(), 0.25f);
  g2->Value = 0.2f;
  Step();
  EXPECT_FLOAT_EQ(source->Volume(), 0.1f);
}

TEST_F(AudioToolkitTest, FaderFadesFromWhereverTheGainIs) {
  GainFader* fader = LoadFader();
  auto* source = FindComponent<AudioSource>("A");
  Step();
  fader->FadeTo(0.2f, 2.0f);
  EXPECT_FLOAT_EQ(fader->Gain(), 1.0f) << "the first step is the start value";
  Step(60);
  EXPECT_NEAR(fader->Gain(), 0.6f, 0.01f);
  EXPECT_NEAR(source->Volume(), fader->Gain(), 1e-6f);
  // A FadeIn in the middle restarts from the current value towards 1 over 0.2 s.
  float mid = fader->Gain();
  fader->FadeIn();
  EXPECT_FLOAT_EQ(fader->Gain(), mid);
  Step(6);
  EXPECT_NEAR(fader->Gain(), mid + (1 - mid) * 0.5f, 0.01f);
  Step(7);
  EXPECT_EQ(fader->Gain(), 1.0f);
  EXPECT_FALSE(fader->IsFading());

  fader->FadeTo(0.2f, 2.0f);
  StepUntil(Now() + 2.2);
  EXPECT_EQ(fader->Gain(), 0.2f) << "exactly the end value";

  // A zero duration: the start value first, the target one frame later.
  fader->FadeTo(0.7f, 0);
  EXPECT_EQ(fader->Gain(), 0.2f);
  Step();
  EXPECT_EQ(fader->Gain(), 0.7f);

  // SetGain does not stop a fade; the fade overwrites it on its next step.
  fader->FadeOut();
  fader->SetGain(0.9f);
  EXPECT_EQ(fader->Gain(), 0.9f);
  Step();
  EXPECT_LT(fader->Gain(), 0.7f);
}

TEST_F(AudioToolkitTest, AFadeOutlivesAComponentDisableAndTheNextFadeReplacesIt) {
  GainFader* fader = LoadFader();
  Step();
  fader->FadeTo(0, 2.0f);
  Step(30);
  fader->SetEnabled(false);
  EXPECT_TRUE(fader->IsFading()) << "only the object's deactivation ends the fade";
  float disabledAt = fader->Gain();
  Step(10);
  EXPECT_LT(fader->Gain(), disabledAt) << "and it goes on moving the gain";

  fader->SetEnabled(true);
  fader->FadeTo(1, 0.5f);
  StepSeconds(2.5f);  // past the end of the old fade
  EXPECT_EQ(fader->Gain(), 1.0f) << "the old fade was stopped, not left to pull the gain to 0";
  EXPECT_FALSE(fader->IsFading());
}

TEST_F(AudioToolkitTest, FalloffByPlanarDistanceFromTheMainCamera) {
  struct Case { float reference, rollOff, distance, gain; } cases[] = {
      {1.25f, 1, 2.5f, 0.5f}, {1.25f, 1, 1.0f, 1.0f}, {1.25f, 1, 1.25f, 1.0f},
      {1.25f, 1, 5.0f, 0.25f}, {1.25f, 2, 2.5f, 0.25f}, {2.0f, 0.5f, 8.0f, 0.5f}};
  for (auto c : cases)
    EXPECT_NEAR(AudioFalloff2D::GainAt(c.distance, c.reference, c.rollOff), c.gain, 1e-6f) << c.distance;

  // A camera 1.5 and 2 away in x and y (2.5 in the plane) and far away in z.
  LoadScene(R"({"objects": [
    {"id": "cam", "name": "Camera", "tag": "MainCamera", "transform": {"position": [1.5, 2, -10]}},
    {"id": "a", "name": "A", "components": [
      {"type": "AudioSource", "fields": {"_clip": "sounds/hum.ogg", "_loop": true}},
      {"type": "DrivenAudioSource", "fields": {"_source": "@a/AudioSource"}},
      {"type": "AudioFalloff2D", "fields": {"_drivenSources": ["@a/DrivenAudioSource"], "_playOnEnable": true}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* source = FindComponent<AudioSource>("A");
  EXPECT_TRUE(source->IsPlaying()) << "played when activated";
  Step();
  EXPECT_NEAR(source->Volume(), 0.5f, 1e-6f);
  Find("Camera")->GetTransform().SetPosition({0.6f, 0.8f, 3});
  Step();
  EXPECT_EQ(source->Volume(), 1.0f);
}

// --- the looper ------------------------------------------------------------------------

class LooperTest : public AudioToolkitTest {
 protected:
  void SetUp() override {
    AudioToolkitTest::SetUp();
    LoadScene(R"({"objects": [
      {"id": "a", "name": "A", "components": [
        {"type": "AudioSource"}, {"type": "DrivenAudioSource", "fields": {"_source": "@a/AudioSource"}}]},
      {"id": "b", "name": "B", "components": [
        {"type": "AudioSource"}, {"type": "DrivenAudioSource", "fields": {"_source": "@b/AudioSource"}}]},
      {"id": "m", "name": "Music", "components": [
        {"type": "DualAudioSourceLooper", "fields": {"_a": "@a/DrivenAudioSource", "_b": "@b/DrivenAudioSource"}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    looper_ = FindComponent<DualAudioSourceLooper>("Music");
    a_ = FindComponent<AudioSource>("A");
    b_ = FindComponent<AudioSource>("B");
  }
  DualAudioSourceLooper* looper_ = nullptr;
  AudioSource* a_ = nullptr;
  AudioSource* b_ = nullptr;
};

TEST_F(LooperTest, CopiesOverlapByTheCrossfadeAndJoinSeamlessly) {
  AudioClip* clip = Constant("ten", 10.0, 1.0f);
  looper_->PlayLoop(clip);
  EXPECT_EQ(looper_->_nextStartTime, 10.0);
  StepUntil(8.5);
  EXPECT_FALSE(b_->IsPlaying());
  // The crossfade's gains follow the audio time the routine read in each frame.
  while (Now() < 10.0 + kFrameSeconds) {
    double seen = Now();
    Step();
    float t = static_cast<float>((seen - 8.5) / 1.5);
    if (seen < 8.5) continue;
    if (seen >= 10.0) {
      EXPECT_EQ(looper_->CurrentGain().Value, 1.0f) << "swapped at " << seen;
      EXPECT_EQ(looper_->NextGain().Value, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(looper_->_gainA->Value, 1 - t) << seen;
      EXPECT_FLOAT_EQ(looper_->_gainB->Value, t) << seen;
    }
  }
  // The second copy started on the sample of 8.5 s; the first one ended at 10 s.
  StepUntil(11.0);
  EXPECT_EQ(b_->TimeSamples(), std::llround(2.5 * kRate));
  EXPECT_FALSE(a_->IsPlaying());
  EXPECT_EQ(looper_->_nextStartTime, 18.5);
  StepUntil(17.5);
  EXPECT_TRUE(a_->IsPlaying());
  EXPECT_EQ(a_->TimeSamples(), std::llround(0.5 * kRate)) << "the third copy started at 17 s";
  // Linear gains that sum to 1 over copies of a constant clip: no gap, no bump.
  for (double t = 0.0; t < 17.4; t += 0.001) {
    ASSERT_NEAR(Left(t), 1.0f, 0.015f) << "at " << t << " s";
  }
}

// A clip shorter than the crossfade: copies overlap by half the clip, so each
// cycle still moves the seam forward (overlapping by the whole crossfade, the
// seams ran into the past and the loop never left its first frame).
TEST_F(LooperTest, AClipShorterThanTheCrossfadeOverlapsByHalfOfItself) {
  AudioClip* clip = Constant("short", 0.4, 1.0f);
  looper_->PlayLoop(clip);
  StepUntil(0.2 + kFrameSeconds);
  EXPECT_TRUE(b_->IsPlaying()) << "the second copy starts halfway through the first";
  StepUntil(2.0);
  EXPECT_NEAR(looper_->_nextStartTime, 2.2, 0.2 + 1e-9) << "a cycle of 0.2 s";
  EXPECT_GT(looper_->_nextStartTime, Now());
  AudioClip* empty = Constant("empty", 0, 1.0f);
  looper_->PlayLoop(empty);
  Step(3);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "the clip has no length; it is not looped"), 1) << Logs().Text();
}

TEST_F(LooperTest, TransitionCrossfadesToTheNewClip) {
  // Idle: the new clip starts at once, without a crossfade.
  AudioClip* first = Constant("first", 10.0, 0.5f);
  looper_->TransitionTo(first);
  Step();
  EXPECT_TRUE(a_->IsPlaying());
  EXPECT_EQ(Left(0.0), 0.5f);

  StepUntil(3.0);
  AudioClip* second = Constant("second", 6.0, 0.25f);
  const double call = Now();
  looper_->TransitionTo(second);
  EXPECT_FALSE(looper_->_loopRoutine.IsRunning());
  StepUntil(call + 0.1 + kFrameSeconds);
  EXPECT_EQ(b_->TimeSamples(), std::llround(kFrameSeconds * kRate)) << "started 0.1 s after the call";
  StepUntil(call + 0.85);
  EXPECT_NEAR(looper_->_gainB->Value, 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(looper_->_gainA->Value + looper_->_gainB->Value, 1.0f);
  StepUntil(call + 1.6 - kFrameSeconds);
  EXPECT_LT(looper_->_gainB->Value, 1.0f) << "still crossfading until 1.6 s after the call";
  StepUntil(call + 1.6 + 2 * kFrameSeconds);
  EXPECT_EQ(looper_->_current.Get(), FindComponent<DrivenAudioSource>("B"));
  EXPECT_EQ(looper_->CurrentGain().Value, 1.0f);
  EXPECT_TRUE(looper_->_loopRoutine.IsRunning());
  EXPECT_DOUBLE_EQ(looper_->_nextStartTime, call + 0.1 + 6.0);
  EXPECT_FALSE(a_->IsPlaying()) << "no voice keeps playing the old clip";
  // The new loop's next seam: the new start + length - 1.5 s.
  StepUntil(call + 0.1 + 4.5 + kFrameSeconds);
  EXPECT_TRUE(a_->IsPlaying());
  EXPECT_EQ(a_->Clip(), second);
}

TEST_F(LooperTest, ALoopOutlivesAComponentDisableAndARestartReplacesIt) {
  AudioClip* clip = Constant("ten", 10.0, 1.0f);
  looper_->PlayLoop(clip);
  StepUntil(3.0);
  looper_->SetEnabled(false);
  EXPECT_TRUE(looper_->_loopRoutine.IsRunning()) << "a disabled looper loops on";
  looper_->SetEnabled(true);
  const double restart = Now();
  looper_->PlayLoop(clip);  // its seam is 8.5 s from now, not at 8.5 s
  StepUntil(8.5 + 2 * kFrameSeconds);
  EXPECT_FALSE(b_->IsPlaying()) << "no stale seam of the old loop";
  EXPECT_EQ(looper_->_gainA->Value, 1.0f);
  StepUntil(restart + 8.5 + kFrameSeconds);
  EXPECT_TRUE(b_->IsPlaying());
  EXPECT_EQ(b_->TimeSamples(), std::llround((Now() - (restart + 8.5)) * kRate)) << "on the new loop's seam";

  // The object's deactivation ends the loop and forgets it: a transition then starts at once.
  Find("Music")->SetActive(false);
  Find("Music")->SetActive(true);
  EXPECT_EQ(looper_->_loopRoutine.Id(), 0u);
  AudioClip* next = Constant("next", 4.0, 0.5f);
  looper_->TransitionTo(next);
  EXPECT_EQ(looper_->_current->Source()->Clip(), next);
  EXPECT_EQ(looper_->CurrentGain().Value, 1.0f);
  EXPECT_TRUE(looper_->_loopRoutine.IsRunning());
}

// Requests that come while a transition runs: exactly one routine drives the gains afterwards.
TEST_F(LooperTest, ATransitionOrFadeOutDuringATransitionReplacesIt) {
  AudioClip* first = Constant("first", 10.0, 1.0f);
  AudioClip* second = Constant("second", 6.0, 0.5f);
  AudioClip* third = Constant("third", 5.0, 0.25f);

  // A second TransitionTo mid-crossfade finds no loop (the transition cleared it) and plays its clip at once.
  looper_->PlayLoop(first);
  StepUntil(3.0);
  looper_->TransitionTo(second);
  StepUntil(3.6);
  ASSERT_GT(looper_->NextGain().Value, 0.0f);
  const double call = Now();
  DrivenAudioSource* current = looper_->_current.Get();
  looper_->TransitionTo(third);
  EXPECT_EQ(looper_->_current.Get(), current);
  EXPECT_EQ(current->Source()->Clip(), third);
  EXPECT_EQ(looper_->CurrentGain().Value, 1.0f);
  EXPECT_EQ(looper_->NextGain().Value, 0.0f);
  StepUntil(3.0 + 1.6 + 0.5);  // past the end of the first transition
  EXPECT_EQ(looper_->_current.Get(), current) << "the stopped transition swaps nothing";
  EXPECT_EQ(looper_->CurrentGain().Value, 1.0f);
  EXPECT_EQ(looper_->NextGain().Value, 0.0f);
  EXPECT_FALSE(looper_->_next->Source()->IsPlaying());
  EXPECT_DOUBLE_EQ(looper_->_nextStartTime, call + 5.0);

  // A FadeOut mid-crossfade ends the transition: no loop starts once it would have ended.
  looper_->PlayLoop(first);
  StepUntil(Now() + 1.0);
  const double start = Now();
  looper_->TransitionTo(second);
  StepUntil(start + 0.6);
  looper_->FadeOut(0.5f);
  StepUntil(start + 0.6 + 0.5 + kFrameSeconds);
  EXPECT_EQ(looper_->CurrentGain().Value, 0.0f);
  EXPECT_FALSE(a_->IsPlaying());
  EXPECT_FALSE(b_->IsPlaying());
  const float next = looper_->NextGain().Value;
  StepUntil(start + 2.5);
  EXPECT_EQ(looper_->_loopRoutine.Id(), 0u) << "idle";
  EXPECT_FALSE(a_->IsPlaying());
  EXPECT_FALSE(b_->IsPlaying());
  EXPECT_EQ(looper_->NextGain().Value, next) << "nothing moves the gains any more";
}

TEST_F(LooperTest, FadeOutThenANewLoopIsAudibleFromItsStart) {
  looper_->PlayLoop(Constant("first", 10.0, 1.0f));
  StepUntil(2.0);
  looper_->FadeOut(-1);
  const double t0 = Now();
  StepUntil(t0 + 0.75);
  EXPECT_NEAR(looper_->CurrentGain().Value, 0.5f, 0.02f);
  StepUntil(t0 + 1.5 + kFrameSeconds);
  EXPECT_EQ(looper_->CurrentGain().Value, 0.0f);
  EXPECT_FALSE(a_->IsPlaying());
  EXPECT_FALSE(b_->IsPlaying());

  // A loop started after the fade is heard at once, not only after its first seam.
  const double start = Now();
  looper_->TransitionTo(Constant("second", 4.0, 0.5f));
  Step();
  EXPECT_EQ(looper_->CurrentGain().Value, 1.0f);
  Step();
  EXPECT_EQ(Left(start), 0.5f);
  EXPECT_EQ(Left(start + kFrameSeconds), 0.5f);
}

TEST_F(LooperTest, LoopFromAnOffsetReachesItsFirstSeamEarlier) {
  AudioClip* clip = Constant("ten", 10.0, 1.0f);
  looper_->PlayLoopFromTime(clip, 3.0f);
  Step();
  EXPECT_EQ(a_->TimeSamples(), 3 * kRate + 800);
  EXPECT_DOUBLE_EQ(looper_->_nextStartTime, 7.0);
  StepUntil(5.5);
  EXPECT_FALSE(b_->IsPlaying());
  StepUntil(5.5 + kFrameSeconds);
  EXPECT_TRUE(b_->IsPlaying());
  EXPECT_EQ(b_->TimeSamples(), 800) << "started on the seam's sample";

  // The starter is the same call from a configured event.
  auto* starter = Find("Music")->AddComponent<DualAudioSourceStarter>();
  starter->_dualAudioSourceLooper = looper_;
  starter->_clip = clip;
  starter->_offset = 1.0f;
  starter->StartLoop();
  EXPECT_DOUBLE_EQ(looper_->_nextStartTime, Now() + 9.0);
}

TEST_F(LooperTest, PlaysOnAwakeAndStopLoopKeepsTheCrossfadePath) {
  // A second looper that loops the clip already on its first source when created.
  LoadScene(R"({"objects": [
    {"id": "c", "name": "C", "components": [
      {"type": "AudioSource", "fields": {"_clip": "sounds/hum.ogg"}},
      {"type": "DrivenAudioSource", "fields": {"_source": "@c/AudioSource"}}]},
    {"id": "d", "name": "D", "components": [
      {"type": "AudioSource"}, {"type": "DrivenAudioSource", "fields": {"_source": "@d/AudioSource"}}]},
    {"id": "m", "name": "Ambience", "components": [
      {"type": "DualAudioSourceLooper", "fields": {"_a": "@c/DrivenAudioSource", "_b": "@d/DrivenAudioSource",
                                                   "_crossfadeTime": 0.05, "_playOnAwake": true}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* ambience = FindComponent<DualAudioSourceLooper>("Ambience");
  auto* c = FindComponent<AudioSource>("C");
  auto* d = FindComponent<AudioSource>("D");
  EXPECT_TRUE(c->IsPlaying());
  EXPECT_EQ(d->Clip(), c->Clip()) << "both sources get the clip";
  StepUntil(0.5);
  EXPECT_TRUE(c->IsPlaying() || d->IsPlaying()) << "still looping after copies of 0.2 s";

  // StopLoop silences both; the stopped loop still counts for TransitionTo, which
  // then fades the new clip in on the next source after 0.1 s.
  ambience->StopLoop();
  Step();
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_FALSE(d->IsPlaying());
  AudioClip* clip = Constant("next", 2.0, 0.5f);
  ambience->TransitionTo(clip);
  Step();
  AudioSource* incoming = ambience->_next == FindComponent<DrivenAudioSource>("C") ? c : d;
  EXPECT_EQ(incoming->Clip(), clip);
  EXPECT_TRUE(incoming->IsPlaying()) << "scheduled 0.1 s ahead";
  StepUntil(Now() + 0.3);
  EXPECT_EQ(ambience->CurrentGain().Value, 1.0f);
  EXPECT_EQ(ambience->_current->Source(), incoming);
}

// --- one-shot players ------------------------------------------------------------------

class PlayersTest : public AudioToolkitTest {
 protected:
  void SetUp() override {
    AudioToolkitTest::SetUp();
    LoadScene(R"({"objects": [{"id": "p", "name": "Player", "components": [
      {"type": "AudioSource"},
      {"type": "PlaySound", "fields": {"_audioSource": "@p/AudioSource", "_clip": "sounds/tick.wav"}},
      {"type": "PlayRandomSound", "fields": {"_audioSource": "@p/AudioSource",
                                             "_clips": ["sounds/tick.wav", "sounds/hum.ogg"]}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    source_ = FindComponent<AudioSource>("Player");
    random_ = FindComponent<PlayRandomSound>("Player");
    single_ = FindComponent<PlaySound>("Player");
  }
  AudioSource* source_ = nullptr;
  PlayRandomSound* random_ = nullptr;
  PlaySound* single_ = nullptr;
};

TEST_F(PlayersTest, RandomVolumeOnlyWhileIdleAndOneShotsOverlap) {
  random_->PlayRandomAudio(true);
  float v = source_->Volume();
  EXPECT_GE(v, 0.9f);
  EXPECT_LE(v, 1.0f);
  EXPECT_TRUE(random_->IsPlaying());
  random_->PlayRandomAudio(true);  // still playing: keeps the volume, overlaps
  single_->PlayAudio(true);
  EXPECT_EQ(source_->Volume(), v);
  Step();
  EXPECT_EQ(audio_->Mixer().ActiveVoices(), 3);
  StepUntil(1.0);
  EXPECT_FALSE(single_->IsPlaying());

  source_->SetVolume(0.5f);
  random_->PlayRandomAudio(false);
  single_->PlayAudio(false);
  EXPECT_EQ(source_->Volume(), 0.5f) << "no randomisation asked";
  StepUntil(2.0);
  // An empty list plays nothing but still follows the volume rule.
  random_->_clips.clear();
  random_->PlayRandomAudio(true);
  EXPECT_FALSE(random_->IsPlaying());
  EXPECT_GE(source_->Volume(), 0.9f);
}

TEST_F(PlayersTest, ClipsArePickedUniformlyRepeatsIncluded) {
  // Three clips told apart by their level.
  random_->_clips = {Constant("one", 0.01, 0.125f), Constant("two", 0.01, 0.25f), Constant("three", 0.01, 0.5f)};
  auto& device = static_cast<VirtualAudioDevice&>(audio_->Device());
  int counts[3] = {0, 0, 0};
  int repeats = 0, last = -1;
  for (int i = 0; i < 3000; ++i) {
    source_->Stop();
    random_->PlayRandomAudio(false);
    device.RenderFrames(1);
    float level = capture_.back();
    int picked = level == 0.125f ? 0 : level == 0.25f ? 1 : level == 0.5f ? 2 : -1;
    ASSERT_GE(picked, 0) << level;
    ++counts[picked];
    if (picked == last) ++repeats;
    last = picked;
  }
  for (int c : counts) EXPECT_NEAR(c, 1000, 100);
  EXPECT_NEAR(repeats, 1000, 100) << "the same clip may come twice in a row";
}

}  // namespace

// --- volume slider relay -----------------------------------------------------------------

class AudioSliderTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterUiTypes(Registry());
    RegisterAudioTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    GameTest::SetUp();
    UiConfig c;
    c.screenSize = {800, 600};
    ui_ = std::make_unique<UiSystem>(c);
    GetEngine().AddSystem(ui_.get());
  }
  void TearDown() override {
    GetEngine().RemoveSystem(ui_.get());
    ui_.reset();
    GameTest::TearDown();
  }
  std::unique_ptr<UiSystem> ui_;
};

TEST_F(AudioSliderTest, RelaysEachValueChangeWithItsGroupAndTheRelease) {
  // A 200 x 20 slider in the middle of an 800 x 600 overlay; its changes go to the relay.
  LoadScene(R"({ "objects": [
    { "id": "events", "components": [ { "type": "EventSystem" } ] },
    { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
    { "id": "slider", "parent": "canvas", "components": [
      { "type": "RectTransform", "fields": { "_sizeDelta": [200, 20] } },
      { "type": "Image" },
      { "type": "Slider", "fields": { "_value": 1,
          "_onValueChanged": [ { "target": "@slider/AudioSlider", "method": "SetLevel" } ] } },
      { "type": "AudioSlider", "fields": { "_group": "Music" } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  auto* slider = FindComponent<Slider>("slider");
  auto* relay = FindComponent<AudioSlider>("slider");
  ASSERT_TRUE(slider && relay);
  int finished = 0;
  Subscription onFinished = relay->_OnDragFinished.AddListener([&] { ++finished; });
  std::vector<std::pair<AudioGroup, float>> heard;
  Subscription onChanged = AudioSlider::OnValueChanged.Subscribe(
      [&](AudioMixerGroup g, float v) { heard.push_back({g.group, v}); });

  slider->SetValue(0.25f);
  slider->SetValue(0.25f);  // no change, no notification
  slider->SetValueWithoutNotify(0.5f);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, AudioGroup::Music);
  EXPECT_FLOAT_EQ(heard[0].second, 0.25f);

  // A drag: press a quarter along (the value jumps there), move to the middle, release.
  EventSystem& events = *EventSystem::Current();
  events.PointerDown(0, {350, 300});
  events.PointerMove(0, {400, 300});
  EXPECT_EQ(finished, 0);
  events.PointerUp(0, {400, 300});
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_FLOAT_EQ(heard[1].second, 0.25f);
  EXPECT_FLOAT_EQ(heard[2].second, 0.5f);
}
