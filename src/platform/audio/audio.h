#pragma once
// The audio engine: our own mixer, fed to the SDL audio callback or to a virtual
// device that the frame clock advances (headless runs and tests).
//
//   AudioMixer mixer;                          // 48 kHz stereo float
//   auto clip = DecodeAudioFile("content/sounds/ping.wav", mixer.SampleRate());
//   AudioSourceId s = mixer.CreateSource();
//   mixer.SetClip(s, clip.samples);
//   mixer.PlayScheduled(s, mixer.Clock() + 0.5);  // starts on the exact sample
//   VirtualAudioDevice device(mixer);
//   device.Advance(1.0 / 60.0);                // renders one frame's worth of audio
//
// Threads: every AudioMixer operation except Render is for the main thread.
// Render runs on the audio thread (or on the main thread for the virtual device);
// commands reach it through a single-producer ring buffer and it allocates nothing.
// The audio clock counts mixed frames, so it is monotonic and survives a reopened
// device.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

// ---------------------------------------------------------------------------
// Decoded audio.

// The samples of a clip: interleaved stereo float at the mixer's rate. Shared by
// the clip and by every voice that plays it; immutable once made.
struct AudioSamples {
  std::vector<float> interleaved;  // left, right, left, right, ...
  int sampleRate = 48000;          // frames per second of `interleaved` (the mixer's rate)
  int sourceSampleRate = 48000;    // rate of the file it was decoded from
  int sourceChannels = 2;          // channels of the file it was decoded from

  int64_t FrameCount() const { return static_cast<int64_t>(interleaved.size() / 2); }
  double LengthSeconds() const { return sampleRate > 0 ? static_cast<double>(FrameCount()) / sampleRate : 0.0; }

  // Written by the mixer only: how many source states and voices hold these samples.
  mutable std::atomic<int> mixerUses{0};
};

struct AudioDecodeResult {
  std::shared_ptr<const AudioSamples> samples;  // null on failure
  std::string error;                            // why it failed
};

// Decodes a WAV (through SDL) or OGG Vorbis (through stb_vorbis) file, picked by
// content, and converts it to stereo float at `sampleRate`.
AudioDecodeResult DecodeAudioFile(const std::string& path, int sampleRate);
AudioDecodeResult DecodeAudioMemory(const void* data, size_t size, int sampleRate);
// Samples made in code: `channels` (1 or 2) interleaved floats at `rate`,
// converted to stereo at `sampleRate`.
std::shared_ptr<const AudioSamples> MakeAudioSamples(const std::vector<float>& interleaved, int channels, int rate,
                                                     int sampleRate);

// ---------------------------------------------------------------------------
// The mixer.

// Output groups of the mixer; each has a gain set by its decibel parameter.
enum class AudioGroup : int8_t { None = -1, Sound = 0, Music = 1, Speech = 2 };
constexpr int kAudioGroupCount = 3;
// "Sound", "Music", "Speech" (the group and its parameter share the name); "" for None.
const char* AudioGroupName(AudioGroup group);
// The group of that name, or None for any other name.
AudioGroup AudioGroupFromName(std::string_view name);
// 10^(dB/20); -80 dB and below is silence (0).
float DecibelToGain(float decibels);
constexpr float kSilentDecibels = -80.0f;

// Names one source of a mixer. A destroyed source's id goes stale (its generation
// no longer matches) and using it is a programmer's error.
struct AudioSourceId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no source
  bool IsValid() const { return generation != 0; }
  bool operator==(const AudioSourceId&) const = default;
};

struct AudioMixerConfig {
  int sampleRate = 48000;      // frames per second of the mix (and of every decoded clip)
  int maxSources = 1024;       // sources alive at once
  int maxVoices = 256;         // voices (main plays and one-shots) sounding or scheduled at once
  int commandCapacity = 8192;  // commands queued between two renders
};

class AudioMixer {
 public:
  explicit AudioMixer(AudioMixerConfig config = {});
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int SampleRate() const { return config_.sampleRate; }

  // The audio clock: seconds of audio mixed so far (frames / rate). A time at or
  // below it has passed: something scheduled there starts with the next render.
  double Clock() const { return static_cast<double>(MixedFrames()) / config_.sampleRate; }
  int64_t MixedFrames() const { return mixedFrames_.load(std::memory_order_acquire); }
  // The first frame of a clock time (rounded to the nearest frame).
  int64_t FrameAt(double seconds) const;

  // --- sources (main thread)
  AudioSourceId CreateSource();
  // Stops everything the source plays and frees it; the id goes stale.
  void DestroySource(AudioSourceId id);
  bool IsAlive(AudioSourceId id) const;

  // Setting a clip stops the source's own play (not its one-shots) first, so no
  // voice keeps playing the old clip; the start offset goes back to 0.
  void SetClip(AudioSourceId id, std::shared_ptr<const AudioSamples> samples);
  const std::shared_ptr<const AudioSamples>& Clip(AudioSourceId id) const;
  void SetVolume(AudioSourceId id, float volume);  // linear gain, clamped to [0, 1]
  float Volume(AudioSourceId id) const;
  void SetLoop(AudioSourceId id, bool loop);
  bool Loop(AudioSourceId id) const;
  void SetGroup(AudioSourceId id, AudioGroup group);
  AudioGroup Group(AudioSourceId id) const;

  // Plays the clip from the start offset with the next render (restarting a play in progress).
  void Play(AudioSourceId id);
  // Plays the clip from the start offset on the frame of clock time `time`; a time
  // already passed starts with the next render.
  void PlayScheduled(AudioSourceId id, double time);
  // Ends the source's own play on the frame of `time` (a time passed: at once).
  // Ignored when the source is not playing or scheduled.
  void SetScheduledEndTime(AudioSourceId id, double time);
  // Plays `samples` once beside whatever the source plays, at volume * volumeScale.
  void PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioSamples> samples, float volumeScale = 1.0f);
  // Stops the source's play and its one-shots; the start offset goes back to 0.
  void Stop(AudioSourceId id);
  // From scheduling (or a one-shot) until stop or end.
  bool IsPlaying(AudioSourceId id) const;

  // Playback position of the source's own play in frames of its clip; while not
  // playing, the start offset of the next play. Setting it seeks a play in
  // progress, or sets the offset of the next one.
  int64_t TimeSamples(AudioSourceId id) const;
  void SetTimeSamples(AudioSourceId id, int64_t frames);
  double Time(AudioSourceId id) const;
  void SetTime(AudioSourceId id, double seconds);

  // --- groups and parameters (main thread)
  // Named decibel parameters "Sound", "Music" and "Speech": each sets its group's gain.
  bool SetParameter(std::string_view name, float decibels);
  bool GetParameter(std::string_view name, float& decibels) const;

  // --- state reported by the audio side
  int ActiveVoices() const { return activeVoices_.load(std::memory_order_acquire); }
  // Voices refused since creation because every voice was in use.
  int64_t DroppedVoices() const { return droppedVoices_.load(std::memory_order_relaxed); }
  // True once every command sent so far has reached the audio side.
  bool CommandsApplied() const;

  // Releases clips that no command or voice refers to any more (main thread; once a frame).
  void Collect();

  // Called when the command queue is full, to apply what is queued now (the device
  // locks its callback around ApplyPending). Without one, a full queue asserts.
  void SetDrainHook(std::function<void()> hook) { drainHook_ = std::move(hook); }
  // Applies queued commands without mixing: only while Render cannot run.
  void ApplyPending();

  // --- the audio side
  // Mixes `frames` stereo frames into `out` (overwritten). Allocates nothing.
  void Render(float* out, int frames);

 private:
  // Queues a play of the source from its start offset at the mix frame (-1: at once).
  void StartPlay(AudioSourceId id, int64_t startFrame);
  struct Command;
  struct Voice;
  struct SourceState;
  struct SourceMirror;
  class Queue;

  SourceMirror& Mirror(AudioSourceId id);
  const SourceMirror& Mirror(AudioSourceId id) const;
  void Push(const Command& c);
  void Retain(const std::shared_ptr<const AudioSamples>& samples);
  uint64_t Applied() const { return appliedSeq_.load(std::memory_order_acquire); }
  bool MainPlaying(const SourceMirror& m) const;
  // Audio side.
  void Apply(const Command& c, int64_t bufferStart);
  int AllocVoice();
  void EndVoice(int voiceIndex);
  void StopMainVoice(SourceState& s);
  void StopAllVoices(uint32_t slot);
  void Hold(const AudioSamples* samples);
  void Drop(const AudioSamples* samples);
  void PublishActive();

  AudioMixerConfig config_;

  // Main-thread side.
  std::vector<SourceMirror> mirrors_;
  std::vector<uint32_t> freeSlots_;
  struct PendingFree { uint32_t slot; uint64_t seq; };
  std::vector<PendingFree> pendingFree_;
  struct Retained { std::shared_ptr<const AudioSamples> samples; uint64_t lastSeq; };
  std::unordered_map<const AudioSamples*, Retained> retained_;
  uint64_t nextSeq_ = 0;
  float groupDecibels_[kAudioGroupCount] = {0, 0, 0};
  std::function<void()> drainHook_;

  // Shared between the two sides.
  std::unique_ptr<Queue> queue_;
  std::atomic<int64_t> mixedFrames_{0};
  std::atomic<uint64_t> appliedSeq_{0};
  std::atomic<int> activeVoices_{0};
  std::atomic<int64_t> droppedVoices_{0};
  std::atomic<float> groupGain_[kAudioGroupCount];

  // Audio side.
  std::vector<SourceState> sources_;
  std::vector<Voice> voices_;
  std::vector<int> freeVoices_;
  std::vector<int> active_;
};

// ---------------------------------------------------------------------------
// Devices: where mixed audio goes.

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual bool IsVirtual() const = 0;
  virtual const std::string& Name() const = 0;
  // Virtual devices mix `seconds` more audio; real ones play on their own.
  virtual void Advance(double /*seconds*/) {}
  // Real devices: starts the callback (devices open paused); no-op when running.
  virtual void Resume() {}
  // Real devices: true once the output was lost (unplugged, server gone).
  virtual bool Lost() const { return false; }
};

// A device with no sound card: the frame clock advances it, so the audio clock
// follows frame time to the frame and tests can read every mixed sample.
class VirtualAudioDevice final : public AudioDevice {
 public:
  explicit VirtualAudioDevice(AudioMixer& mixer, int maxChunkFrames = 1024);
  ~VirtualAudioDevice() override;
  bool IsVirtual() const override { return true; }
  const std::string& Name() const override { return name_; }
  // Mixes up to the frame of (total seconds advanced so far), in chunks.
  void Advance(double seconds) override;
  // Mixes exactly `frames` more frames.
  void RenderFrames(int64_t frames);
  // When set, every mixed frame is appended here (interleaved stereo).
  void SetCapture(std::vector<float>* capture) { capture_ = capture; }

 private:
  AudioMixer& mixer_;
  std::string name_ = "virtual";
  std::vector<float> buffer_;
  int maxChunk_;
  double advancedSeconds_ = 0;
  int64_t startFrame_;
  std::vector<float>* capture_ = nullptr;
};

// The SDL output device. Opens paused; `Resume` starts the callback.
class SdlAudioDevice final : public AudioDevice {
 public:
  // Opens the default output for the mixer (its rate, float, stereo; SDL converts
  // to whatever the hardware wants). Null with `error` set when none opens.
  static std::unique_ptr<SdlAudioDevice> Open(AudioMixer& mixer, int bufferFrames, std::string& error);
  ~SdlAudioDevice() override;
  bool IsVirtual() const override { return false; }
  const std::string& Name() const override { return name_; }
  void Resume() override;
  bool Lost() const override;

 private:
  SdlAudioDevice(AudioMixer& mixer) : mixer_(mixer) {}
  static void Callback(void* self, uint8_t* stream, int bytes);
  AudioMixer& mixer_;
  uint32_t device_ = 0;
  bool ownsSubsystem_ = false;
  std::string name_;
};

// ===========================================================================
// The audio engine in the running game: clips as content, the AudioSource
// component and the engine system that owns the mixer and its device.

// A decoded sound file of content/ ("sounds/ping.ogg"). Loaded once per path and
// kept for the rest of the run; content names clips by that path.
class AudioClip final : public Object {
 public:
  // The clip at `path` (relative to the content root), decoding it on first use;
  // null with `error` set when it cannot be read.
  static AudioClip* Load(const std::string& path, std::string* error = nullptr);
  // A clip made in code (tests, generated tones); owned like loaded ones.
  static AudioClip* Create(const std::string& name, std::shared_ptr<const AudioSamples> samples);
  // Forgets every loaded clip (references to them go empty).
  static void UnloadAll();

  const std::shared_ptr<const AudioSamples>& Samples() const { return samples_; }
  double Length() const { return samples_->LengthSeconds(); }  // seconds
  int Frequency() const { return samples_->sampleRate; }       // frames per second of its samples
  int64_t FrameCount() const { return samples_->FrameCount(); }
  const std::string& Path() const { return path_; }

 private:
  AudioClip() = default;
  std::string path_;
  std::shared_ptr<const AudioSamples> samples_;
};

// Clip fields read a content path: "sounds/ping.ogg" (or "asset:sounds/ping.ogg").
template <>
struct FieldTraits<Ref<AudioClip>> {
  static bool Read(const ContentValue& v, Ref<AudioClip>& out, LoadContext& ctx);
  static const char* Kind() { return "sound"; }
};

// A mixer group named in content: "Sound", "Music" or "Speech" (null or "" for none).
struct AudioMixerGroup {
  AudioGroup group = AudioGroup::None;
  const char* Name() const { return AudioGroupName(group); }
  bool operator==(const AudioMixerGroup&) const = default;
};
template <>
struct FieldTraits<AudioMixerGroup> {
  static bool Read(const ContentValue& v, AudioMixerGroup& out, LoadContext& ctx);
  static const char* Kind() { return "mixer group"; }
};

struct AudioEngineConfig {
  bool realDevice = true;       // open the SDL output; false: the virtual device
  int sampleRate = 48000;       // frames per second of the mix
  int bufferFrames = 1024;      // frames per SDL callback (about 21 ms)
  AudioMixerConfig mixer;       // its sampleRate is replaced by the one above
  // Real devices: on destruction, wait up to this many seconds of wall time for
  // playing and scheduled sounds to end (0: stop at once).
  double drainOnExitSeconds = 0;
};

// The audio of the running game: owns the mixer and its device and hooks into the
// frame. A real device starts mixing at the first frame; the virtual one is
// advanced by each frame's unscaled time after LateUpdate. A lost or unopenable
// real device falls back to the virtual one with a warning.
class AudioEngine final : public EngineSystem {
 public:
  AudioEngine(Engine& engine, AudioEngineConfig config = {});
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // The audio engine of this process; null when none exists (sources stay silent).
  static AudioEngine* Current() { return s_current; }
  // Raised after the output changed (argument: the device itself was changed),
  // for whoever has to set the mixer up again.
  static inline Event<bool> OnAudioConfigurationChanged;

  AudioMixer& Mixer() { return *mixer_; }
  AudioDevice& Device() { return *device_; }
  bool UsesVirtualDevice() const { return device_->IsVirtual(); }
  // The audio clock in seconds (see AudioMixer::Clock).
  double DspTime() const { return mixer_->Clock(); }
  int SampleRate() const { return mixer_->SampleRate(); }

  // Mixer parameters "Sound", "Music" and "Speech" in decibels; false for other names.
  bool SetFloat(std::string_view name, float decibels);
  bool GetFloat(std::string_view name, float& decibels) const;

  // Gives up the real device and goes on with the virtual one; raises the notification.
  void UseVirtualDevice(const std::string& why);
  // Real devices: waits (up to `timeoutSeconds` of wall time) until nothing plays
  // or is scheduled, so a run can end after its sounds have been heard.
  bool Drain(double timeoutSeconds);

  int Order() const override { return 50; }
  void OnPollEvents() override;
  void OnLateUpdateEnd() override;
  void OnFrameEnd() override;

  // Which engine a source belongs to (sources made under another engine go silent).
  uint64_t Serial() const { return serial_; }

 private:
  Subscription quit_;
  static AudioEngine* s_current;
  Engine& engine_;
  AudioEngineConfig config_;
  std::unique_ptr<AudioMixer> mixer_;
  std::unique_ptr<AudioDevice> device_;
  uint64_t serial_;
  int64_t warnedDropped_ = 0;
  bool resumed_ = false;
};

// Plays clips on its scene object: its own clip (once, looped, scheduled on the
// audio clock) and any number of overlapping one-shots. Stops when disabled.
class AudioSource final : public Component {
 public:
  Ref<AudioClip> _clip;          // the clip Play plays
  float _volume = 1;             // linear gain 0..1
  bool _loop = false;            // Play repeats the clip until stopped
  bool _playOnAwake = false;     // Play whenever the component is enabled
  AudioMixerGroup _outputGroup;  // the mixer group it plays through (none: straight out)

  ~AudioSource() override;

  void Play();
  // Plays the clip from the start offset at clock time `time` (AudioEngine::DspTime),
  // on the exact sample; a time already passed starts at once.
  void PlayScheduled(double time);
  // Ends the clip's play on the sample of clock time `time`.
  void SetScheduledEndTime(double time);
  void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
  void Stop();
  // From a Play or one-shot (scheduled ones included) until stopped or ended.
  bool IsPlaying() const;

  AudioClip* Clip() const { return _clip.Get(); }
  // A new clip stops the clip playing now (one-shots go on).
  void SetClip(AudioClip* clip);
  float Volume() const { return _volume; }
  void SetVolume(float volume);
  bool Loop() const { return _loop; }
  void SetLoop(bool loop);
  AudioMixerGroup OutputGroup() const { return _outputGroup; }
  void SetOutputGroup(AudioMixerGroup group);
  // Playback position of the clip in frames; before a play, where it starts.
  int64_t TimeSamples() const;
  void SetTimeSamples(int64_t frames);
  // The same in seconds.
  double Time() const;
  void SetTime(double seconds);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_clip", &AudioSource::_clip);
    t.Field("_volume", &AudioSource::_volume);
    t.Field("_loop", &AudioSource::_loop);
    t.Field("_playOnAwake", &AudioSource::_playOnAwake);
    t.Field("_outputGroup", &AudioSource::_outputGroup);
    t.Operation("Play", &AudioSource::Play);
    t.Operation("Stop", &AudioSource::Stop);
    t.Operation("PlayScheduled", ValueKind::Float,
                [](AudioSource& s, const Value& v) { s.PlayScheduled(ValueAs<float>(v)); });
  }

 private:
  // The mixer source, made on first use under the current engine (null: no engine).
  AudioMixer* Mixer() const;
  void Release();
  mutable AudioSourceId id_;
  mutable uint64_t engineSerial_ = 0;
};

// Plays a source's clip at a fixed time of the audio clock, scheduled at its first
// frame: a timed cue in an authored scene (and the executable's sound check).
class AudioClockCue final : public Component {
 public:
  Ref<AudioSource> _source;  // whose clip plays
  float _time = 0;           // audio-clock seconds of the clip's first sample

  void Start() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_source", &AudioClockCue::_source);
    t.Field("_time", &AudioClockCue::_time);
  }
};

void RegisterAudioTypes(TypeRegistry& registry);
