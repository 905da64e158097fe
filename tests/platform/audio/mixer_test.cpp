// The mixer driven directly and through the virtual device: scheduling to the
// sample, ends, offsets, one-shots, groups and the audio clock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio.h"

namespace {

// At this rate a 60 Hz tick is 48000 / 60 = 800 frames, so the second tick of a capture begins at
// frame 800 and the third at 1600.
constexpr int kRate = 48000;

// A stereo clip whose every sample is `value`.
std::shared_ptr<const AudioSamples> Constant(int frames, float value) {
  return MakeAudioSamples(std::vector<float>(static_cast<size_t>(frames) * 2, value), 2, kRate, kRate);
}
// A mono clip whose frame i holds (i + 1) / 1024, so a sample tells its position.
std::shared_ptr<const AudioSamples> Ramp(int frames) {
  std::vector<float> v(static_cast<size_t>(frames));
  // Counting from 1 keeps the first frame distinct from silence. Dividing by a power of two keeps
  // the small integers exact in a float, and frames past 1023 go above 1.0, so these values also
  // rely on the capture not being clipped.
  for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i + 1) / 1024.0f;
  return MakeAudioSamples(v, 1, kRate, kRate);
}

// Left channel of frame i of a capture.
float Left(const std::vector<float>& capture, int64_t frame) { return capture[static_cast<size_t>(frame) * 2]; }

// Declaration order matters: the device holds a reference to the mixer and a pointer to the
// capture, so both are built before it and destroyed after it.
struct Mix {
  AudioMixer mixer;
  std::vector<float> capture;
  VirtualAudioDevice device{mixer, 256};  // small chunks, so buffers straddle the schedule
  Mix() { device.SetCapture(&capture); }
  // Runs whole frames of a 60 Hz frame clock.
  void Frames(int n) {
    // A tick of 800 frames is not a multiple of the 256-frame chunk, so ticks and chunks end at
    // different places.
    for (int i = 0; i < n; ++i) device.Advance(1.0 / 60.0);
  }
  AudioSourceId Source(std::shared_ptr<const AudioSamples> clip) {
    AudioSourceId s = mixer.CreateSource();
    mixer.SetClip(s, std::move(clip));
    return s;
  }
};

TEST(AudioMixer, ScheduledClipsJoinWithoutGapOrOverlap) {
  Mix m;
  AudioSourceId a = m.Source(Constant(1000, 0.5f));
  AudioSourceId b = m.Source(Constant(700, 0.25f));
  // Start times that fall inside frames and buffers; b begins on a's last frame + 1.
  const double startA = 4801.0 / kRate;
  // Frame 4801 is one past a tick boundary (6 * 800 = 4800) and 193 frames into a 256-frame block
  // (18 * 256 = 4608), so a start rounded to either would show up in the comparison below.
  m.mixer.PlayScheduled(a, startA);
  m.mixer.PlayScheduled(b, startA + 1000.0 / kRate);
  m.Frames(10);
  // Ten ticks of 800 frames, two floats to a frame. Asserting the size first keeps the indexing
  // below in range.
  ASSERT_EQ(m.capture.size(), 8000u * 2);
  for (int64_t f = 0; f < 8000; ++f) {
    // Clip a covers 4801 to 5800 and clip b 5801 to 6500. One frame of overlap would read 0.75 and
    // a gap would read 0, so exact equality catches both.
    float expected = f < 4801 ? 0.0f : f < 5801 ? 0.5f : f < 6501 ? 0.25f : 0.0f;
    ASSERT_EQ(Left(m.capture, f), expected) << "frame " << f;
    ASSERT_EQ(m.capture[static_cast<size_t>(f) * 2 + 1], expected) << "frame " << f;
  }
  EXPECT_FALSE(m.mixer.IsPlaying(a));
  EXPECT_FALSE(m.mixer.IsPlaying(b));
}

TEST(AudioMixer, PassedTimeStartsWithTheNextBuffer) {
  Mix m;
  AudioSourceId s = m.Source(Constant(100, 1.0f));
  m.device.RenderFrames(1000);
  // Frame 48 is 952 frames behind the clock, which already stands at 1000.
  m.mixer.PlayScheduled(s, 48.0 / kRate);  // long past
  m.device.RenderFrames(1000);
  EXPECT_EQ(Left(m.capture, 999), 0.0f);
  EXPECT_EQ(Left(m.capture, 1000), 1.0f);
  // The full 100 frames sound, 1000 to 1099. Being late moves the clip and does not skip into it;
  // skipping 952 frames of a 100-frame clip would leave nothing to hear.
  EXPECT_EQ(Left(m.capture, 1099), 1.0f);
  EXPECT_EQ(Left(m.capture, 1100), 0.0f);
  // Play() is the same as a time already passed.
  m.mixer.Play(s);
  // 2000 frames are mixed by now, so the new play has to begin exactly at capture index 2000.
  m.device.RenderFrames(10);
  EXPECT_EQ(Left(m.capture, 2000), 1.0f);
}

TEST(AudioMixer, ScheduledEndCutsALoopOnTheExactFrame) {
  Mix m;
  AudioSourceId s = m.Source(Ramp(300));
  m.mixer.SetLoop(s, true);
  m.mixer.PlayScheduled(s, 0.0);
  m.device.RenderFrames(100);
  // The end is set on a voice that has already rendered 100 frames, so it has to reach a play in
  // progress and not just one still waiting to start.
  m.mixer.SetScheduledEndTime(s, 1234.0 / kRate);
  m.device.RenderFrames(2000);
  // The loop wraps to its first frame and is cut before frame 1234.
  EXPECT_FLOAT_EQ(Left(m.capture, 299), 300 / 1024.0f);
  EXPECT_FLOAT_EQ(Left(m.capture, 300), 1 / 1024.0f);
  // 1233 = 4 * 300 + 33, so the last audible frame is frame 33 of the fifth pass, which holds 34 /
  // 1024.
  EXPECT_FLOAT_EQ(Left(m.capture, 1233), (1233 % 300 + 1) / 1024.0f);
  EXPECT_EQ(Left(m.capture, 1234), 0.0f);
  EXPECT_FALSE(m.mixer.IsPlaying(s));
  // An end time already passed stops at once; without a play it is ignored.
  m.mixer.Play(s);
  m.device.RenderFrames(10);
  // The source still loops, so without this end time it would go on sounding at frame 2110.
  m.mixer.SetScheduledEndTime(s, 0.0);
  m.device.RenderFrames(10);
  EXPECT_EQ(Left(m.capture, 2110), 0.0f);
  EXPECT_FALSE(m.mixer.IsPlaying(s));
}

TEST(AudioMixer, IsPlayingFromSchedulingUntilStopOrEnd) {
  Mix m;
  AudioSourceId s = m.Source(Constant(480, 1.0f));
  EXPECT_FALSE(m.mixer.IsPlaying(s));
  m.mixer.PlayScheduled(s, 0.5);
  EXPECT_TRUE(m.mixer.IsPlaying(s)) << "before the audio side saw the command";
  // Six ticks bring the clock to 4800 frames, 0.1 s, well short of the start at 0.5 s.
  m.Frames(6);
  EXPECT_TRUE(m.mixer.IsPlaying(s)) << "scheduled, not yet sounding";
  // 30 ticks are now mixed, exactly 24000 frames or 0.5 s. The start is the first frame not yet
  // rendered, so the source still counts as playing though nothing has sounded.
  m.Frames(24);
  EXPECT_TRUE(m.mixer.IsPlaying(s)) << "starts on the first frame after this render";
  m.Frames(1);  // 0.5 s + 480 frames has passed
  EXPECT_FALSE(m.mixer.IsPlaying(s));

  m.mixer.Play(s);
  m.Frames(1);
  m.mixer.Stop(s);
  EXPECT_FALSE(m.mixer.IsPlaying(s)) << "a stop counts at once";
  m.Frames(1);
  EXPECT_FALSE(m.mixer.IsPlaying(s));

  // One-shots count as playing, and Stop ends them too.
  AudioSourceId o = m.mixer.CreateSource();
  // This source has no clip of its own; a one-shot brings the samples with the call.
  m.mixer.PlayOneShot(o, Constant(2000, 0.5f));
  EXPECT_TRUE(m.mixer.IsPlaying(o));
  m.Frames(1);
  EXPECT_TRUE(m.mixer.IsPlaying(o));
  // Three ticks make 2400 frames, which passes the end of the 2000-frame clip.
  m.Frames(2);
  EXPECT_FALSE(m.mixer.IsPlaying(o));
  m.mixer.PlayOneShot(o, Constant(2000, 0.5f));
  m.Frames(1);
  m.mixer.Stop(o);
  EXPECT_FALSE(m.mixer.IsPlaying(o));
  // The two queries answer from different sides: IsPlaying() reflects the stop immediately, while
  // ActiveVoices() still counts the voice until a render has taken in the command.
  EXPECT_EQ(m.mixer.ActiveVoices(), 1) << "stop reaches the audio side with the next render";
  m.Frames(1);
  EXPECT_EQ(m.mixer.ActiveVoices(), 0);
}

TEST(AudioMixer, StartOffsetAndPlaybackPosition) {
  Mix m;
  AudioSourceId s = m.Source(Ramp(48000));
  // A position set while nothing plays becomes the start offset of the next play, and it can be
  // read back before any render.
  m.mixer.SetTimeSamples(s, 100);
  EXPECT_EQ(m.mixer.TimeSamples(s), 100);
  m.mixer.Play(s);
  EXPECT_EQ(m.mixer.TimeSamples(s), 100);
  m.device.RenderFrames(50);
  // Clip frame 100 holds 101 / 1024, so the first output frame is the requested one and not its
  // neighbour.
  EXPECT_FLOAT_EQ(Left(m.capture, 0), 101 / 1024.0f);
  EXPECT_EQ(m.mixer.TimeSamples(s), 150);
  EXPECT_DOUBLE_EQ(m.mixer.Time(s), 150.0 / kRate);
  // Seeking a play in progress.
  m.mixer.SetTime(s, 0.5);
  // 0.5 s * 48000 = 24000. The new position is reported before the next render carries out the
  // seek.
  EXPECT_EQ(m.mixer.TimeSamples(s), 24000);
  m.device.RenderFrames(1);
  EXPECT_FLOAT_EQ(Left(m.capture, 50), 24001 / 1024.0f);
  // A stop forgets the position: the next play starts from the beginning.
  m.mixer.Stop(s);
  // The position drops to 0 at the stop itself, without waiting for a render.
  EXPECT_EQ(m.mixer.TimeSamples(s), 0);
  m.mixer.Play(s);
  m.device.RenderFrames(1);
  EXPECT_FLOAT_EQ(Left(m.capture, 51), 1 / 1024.0f);
}

TEST(AudioMixer, SettingTheClipStopsTheOldOne) {
  Mix m;
  auto oldClip = Constant(48000, 0.5f);
  AudioSourceId s = m.Source(oldClip);
  m.mixer.Play(s);
  m.Frames(1);
  // No render comes between the change and the check below, so the source has to stop on the
  // calling side first; the voice itself goes with the next render.
  m.mixer.SetClip(s, Constant(48000, 0.25f));
  EXPECT_FALSE(m.mixer.IsPlaying(s));
  m.Frames(1);
  // Frame 800 is the first one rendered after the change, so the old clip may not leak even one
  // frame into the new tick.
  EXPECT_EQ(Left(m.capture, 800), 0.0f) << "no voice keeps playing the old clip";
  EXPECT_EQ(m.mixer.ActiveVoices(), 0);
  m.mixer.Play(s);
  m.Frames(1);
  EXPECT_EQ(Left(m.capture, 1600), 0.25f);
  // Setting the clip it already has changes nothing.
  m.mixer.SetClip(s, m.mixer.Clip(s));
  EXPECT_TRUE(m.mixer.IsPlaying(s));
}

TEST(AudioMixer, OneShotsOverlapAndFollowTheSourceVolume) {
  Mix m;
  AudioSourceId s = m.mixer.CreateSource();
  m.mixer.SetVolume(s, 0.5f);
  m.mixer.PlayOneShot(s, Constant(1000, 0.5f));
  m.device.RenderFrames(100);
  m.mixer.PlayOneShot(s, Constant(1000, 0.5f), 0.5f);
  m.device.RenderFrames(1000);
  EXPECT_FLOAT_EQ(Left(m.capture, 50), 0.25f);
  // The first shot gives 0.5 * 0.5 = 0.25. The second has its own scale as well, 0.5 * 0.5 * 0.5 =
  // 0.125. At frame 150 both sound and add up; at 1050 the first has ended and the second runs on
  // to 1099.
  EXPECT_FLOAT_EQ(Left(m.capture, 150), 0.25f + 0.125f);
  EXPECT_FLOAT_EQ(Left(m.capture, 1050), 0.125f);
}

TEST(AudioMixer, DecibelParametersSetGroupGains) {
  // Gain is 10^(dB / 20), so -20 dB gives 0.1. The formula would give 1e-4 at -80 dB, but from
  // there down the gain is expected to be zero, while -79.9 dB still follows the curve.
  struct Case { float db; float gain; } cases[] = {
      {0, 1}, {-6.0206f, 0.5f}, {-20, 0.1f}, {6.0206f, 2}, {-79.9f, 1.0116e-4f}, {-80, 0}, {-200, 0}};
  // The tolerance is relative, plus a tiny absolute part. At gain 0 just 1e-9 remains, far below
  // the 1e-4 that an uncut -80 dB would give.
  for (auto c : cases) EXPECT_NEAR(DecibelToGain(c.db), c.gain, c.gain * 1e-4f + 1e-9f) << c.db << " dB";

  Mix m;
  AudioSourceId music = m.Source(Constant(48000, 1.0f));
  AudioSourceId sound = m.Source(Constant(48000, 1.0f));
  AudioSourceId loose = m.Source(Constant(48000, 1.0f));
  m.mixer.SetGroup(music, AudioGroup::Music);
  m.mixer.SetGroup(sound, AudioGroup::Sound);
  EXPECT_TRUE(m.mixer.SetParameter("Music", -6.0206f));
  EXPECT_TRUE(m.mixer.SetParameter("Sound", -80));
  EXPECT_FALSE(m.mixer.SetParameter("Master", 0)) << "only the three groups have parameters";
  // Starting from a value that neither query should return shows that GetParameter() really writes
  // its output. For "Speech" the variable still holds the Music level, so the 0 is a fresh write
  // too.
  float db = 1;
  EXPECT_TRUE(m.mixer.GetParameter("Music", db));
  EXPECT_FLOAT_EQ(db, -6.0206f);
  EXPECT_TRUE(m.mixer.GetParameter("Speech", db));
  EXPECT_EQ(db, 0);
  // The three sources sound one after another in windows of ten frames, and the checks read the
  // middle of each window: frames 5, 15 and 25.
  m.mixer.Play(music);
  m.device.RenderFrames(10);
  m.mixer.Stop(music);
  m.mixer.Play(sound);
  m.device.RenderFrames(10);
  m.mixer.Stop(sound);
  m.mixer.Play(loose);
  m.device.RenderFrames(10);
  EXPECT_NEAR(Left(m.capture, 5), 0.5f, 1e-4f);
  EXPECT_EQ(Left(m.capture, 15), 0.0f) << "-80 dB is silent";
  EXPECT_EQ(Left(m.capture, 25), 1.0f) << "a source without a group goes straight out";
}

TEST(AudioMixer, VolumeChangesGlideOverOneBuffer) {
  Mix m;
  AudioSourceId s = m.Source(Constant(48000, 1.0f));
  m.mixer.Play(s);
  m.device.RenderFrames(100);
  m.mixer.SetVolume(s, 0.0f);
  // 256 frames is exactly one device chunk, so the whole glide falls on capture frames 100 to 355.
  m.device.RenderFrames(256);
  m.device.RenderFrames(10);
  EXPECT_EQ(Left(m.capture, 99), 1.0f);
  EXPECT_GT(Left(m.capture, 100), 0.9f);
  // Frame 228 is 128 frames into the 256-frame glide, the halfway point between 1 and 0. Frame 356
  // opens the next buffer and has to be exactly 0.
  EXPECT_NEAR(Left(m.capture, 228), 0.5f, 0.01f);
  EXPECT_LT(Left(m.capture, 355), 0.01f);
  EXPECT_EQ(Left(m.capture, 356), 0.0f);
}

TEST(AudioMixer, ClockCountsMixedFramesAcrossDevices) {
  AudioMixer mixer;
  EXPECT_EQ(mixer.Clock(), 0.0);
  {
    VirtualAudioDevice d(mixer);
    // 1.0 / 60.0 has no exact binary form, so a device that dropped the fraction at each step
    // could fall short of 48000 after 60 steps.
    for (int i = 0; i < 60; ++i) d.Advance(1.0 / 60.0);
    EXPECT_EQ(mixer.MixedFrames(), 48000) << "no rounding drift over many frames";
    // A step of 0.013 s is 624 frames, so seven steps add 4368.
    for (int i = 0; i < 7; ++i) d.Advance(0.013);
    EXPECT_EQ(mixer.MixedFrames(), 48000 + std::llround(7 * 0.013 * kRate));
  }
  double before = mixer.Clock();
  VirtualAudioDevice again(mixer);  // a reopened device continues the clock
  again.Advance(0.5);
  EXPECT_DOUBLE_EQ(mixer.Clock(), before + 0.5);
  // The clock stands near 1.59 s here, so this converts a time far ahead of it: 8.5 * 48000 =
  // 408000.
  EXPECT_EQ(mixer.FrameAt(8.5), 408000);
}

TEST(AudioMixer, ClipsAreReleasedOnceNothingPlaysThem) {
  Mix m;
  std::weak_ptr<const AudioSamples> weak;
  AudioSourceId s = m.mixer.CreateSource();
  {
    auto clip = Constant(100, 1.0f);
    // The weak pointer watches the clip without owning it. Once the inner scope ends, only the
    // mixer side can be keeping the samples alive.
    weak = clip;
    m.mixer.PlayOneShot(s, clip);
  }
  m.mixer.Collect();
  EXPECT_FALSE(weak.expired()) << "a queued one-shot keeps its clip";
  m.device.RenderFrames(50);
  m.mixer.Collect();
  EXPECT_FALSE(weak.expired()) << "a sounding one-shot keeps its clip";
  // 150 frames are rendered by now, past the clip's 100. The release is looked for after
  // Collect(), which is called again once the voice has ended.
  m.device.RenderFrames(100);
  m.mixer.Collect();
  EXPECT_TRUE(weak.expired());
}

TEST(AudioMixer, LimitsAndStaleIds) {
  AudioMixerConfig config;
  config.maxVoices = 2;
  config.commandCapacity = 4;
  AudioMixer mixer(config);
  VirtualAudioDevice device(mixer);
  AudioSourceId s = mixer.CreateSource();
  auto clip = Constant(1000, 0.1f);
  // Three one-shots compete for two voices. The one that finds no voice is dropped and counted,
  // not kept for later.
  for (int i = 0; i < 3; ++i) mixer.PlayOneShot(s, clip);
  device.RenderFrames(10);
  EXPECT_EQ(mixer.ActiveVoices(), 2);
  EXPECT_EQ(mixer.DroppedVoices(), 1);
  // More commands than the queue holds between renders: the queue is drained, none lost.
  for (int i = 0; i < 100; ++i) mixer.SetVolume(s, static_cast<float>(i) / 100.0f);
  mixer.SetVolume(s, 1.0f);
  // The volume is read back with no render in between, so the getter does not wait for the audio
  // side.
  EXPECT_FLOAT_EQ(mixer.Volume(s), 1.0f);
  mixer.DestroySource(s);
  EXPECT_FALSE(mixer.IsAlive(s));
  device.RenderFrames(10);
  // The clips are 1000 frames long and just 20 have been rendered, so the voices can be gone only
  // because their source was destroyed.
  EXPECT_EQ(mixer.ActiveVoices(), 0);
  AudioSourceId t = mixer.CreateSource();
  EXPECT_TRUE(mixer.IsAlive(t));
  // A new source must never compare equal to a destroyed one, or an old id kept somewhere would
  // control the new source.
  EXPECT_FALSE(t == s);
  EXPECT_FALSE(mixer.IsPlaying(t));
}

TEST(AudioDecode, WavAndOggAreConvertedToTheMixerRate) {
  struct Case { const char* file; int sourceRate; int channels; double seconds; } cases[] = {
      {"tests/platform/audio/data/tone_44k_mono.wav", 44100, 1, 0.1},
      {"tests/platform/audio/data/tone_22k_stereo.ogg", 22050, 2, 0.5},
      {"tests/platform/audio/data/pulse_48k.wav", 48000, 2, 0.05},
  };
  for (auto c : cases) {
    AudioDecodeResult r = DecodeAudioFile(c.file, kRate);
    // The loop stops here on failure because the lines below dereference the samples.
    ASSERT_TRUE(r.samples) << c.file << ": " << r.error;
    EXPECT_EQ(r.samples->sampleRate, kRate);
    EXPECT_EQ(r.samples->sourceSampleRate, c.sourceRate);
    EXPECT_EQ(r.samples->sourceChannels, c.channels);
    // 0.002 s is 96 frames at 48 kHz, the room left for lengths that shift a little in decoding
    // and rate conversion.
    EXPECT_NEAR(r.samples->LengthSeconds(), c.seconds, 0.002) << c.file;
    float peak = 0;
    for (float v : r.samples->interleaved) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.06f) << c.file;
  }
  AudioDecodeResult missing = DecodeAudioFile("tests/platform/audio/data/none.wav", kRate);
  EXPECT_FALSE(missing.samples);
  EXPECT_NE(missing.error.find("none.wav"), std::string::npos);
  // The header is well formed, with a RIFF size of 4 that covers just the WAVE tag, but no valid
  // chunk follows. The decoder has to return empty samples even though the signature matches.
  const char junk[] = "RIFF\x04\0\0\0WAVEjunkjunk";
  EXPECT_FALSE(DecodeAudioMemory(junk, sizeof junk, kRate).samples);
  const char ogg[] = "OggS but not really";
  EXPECT_FALSE(DecodeAudioMemory(ogg, sizeof ogg, kRate).samples);
  // Four bytes that match neither signature, for the case where no format is recognised.
  EXPECT_FALSE(DecodeAudioMemory("text", 4, kRate).samples);
}

TEST(SdlAudioDevice, DummyDriverRunsTheMixer) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  ASSERT_STREQ(driver ? driver : "", "dummy") << "the test environment's driver";
  AudioMixer mixer;
  std::string error;
  auto device = SdlAudioDevice::Open(mixer, 512, error);
  ASSERT_TRUE(device) << error;
  EXPECT_FALSE(device->IsVirtual());
  EXPECT_EQ(mixer.MixedFrames(), 0) << "a device opens paused";
  AudioSourceId s = mixer.CreateSource();
  mixer.SetClip(s, Constant(480, 1.0f));
  // The paused device has not moved the clock, so time 0.0 is still ahead and the clip starts with
  // the first mixed frame after Resume().
  mixer.PlayScheduled(s, 0.0);
  device->Resume();
  // SDL pulls the audio on its own time, so the test polls. The clip lasts 10 ms, and the limit of
  // 200 waits of 5 ms, about a second, keeps a stuck device from hanging the run.
  for (int i = 0; i < 200 && mixer.IsPlaying(s); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(mixer.IsPlaying(s));
  EXPECT_GT(mixer.Clock(), 0.0);
  EXPECT_FALSE(device->Lost());
}

}  // namespace
