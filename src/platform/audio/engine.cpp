/*
 * Keeps the audio clips and ties the mixer and its output device to the game loop. Clips are
 * decoded once per path, or made from ready samples, and stay owned here until they are all
 * unloaded. The engine starts on the SDL output if one is wanted and can be opened, and otherwise
 * on the virtual device. Per frame it first starts or reopens the output, then advances the
 * virtual clock after the late update, and at the end lets the mixer reclaim what it no longer
 * uses.
 */
#include <chrono>
#include <map>
#include <thread>

#include "platform/audio/audio.h"

// --- clips ---------------------------------------------------------------------------

namespace {

std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& LoadedClips() {
  static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
  return clips;
}
std::vector<std::unique_ptr<AudioClip>>& MadeClips() {
  static std::vector<std::unique_ptr<AudioClip>> clips;
  return clips;
}

// Without a current engine, clips are decoded for the mixer's default rate.
int ClipRate() { return AudioEngine::Current() ? AudioEngine::Current()->SampleRate() : AudioMixerConfig{}.sampleRate; }

}  // namespace

// Returns the cached clip if the path was loaded before. The key is the path as given, not the
// resolved file name, so two spellings of one file give two clips. A failure is not cached, so the
// next call tries the file again, and error is written only then.
AudioClip* AudioClip::Load(const std::string& path, std::string* error) {
  auto& clips = LoadedClips();
  if (auto it = clips.find(path); it != clips.end()) return it->second.get();
  std::string file = Content::Current() ? Content::Current()->PathOf(path) : path;
  AudioDecodeResult r = DecodeAudioFile(file, ClipRate());
  if (!r.samples) {
    if (error) *error = r.error;
    return nullptr;
  }
  std::unique_ptr<AudioClip> clip(new AudioClip());
  clip->SetName(path);
  clip->path_ = path;
  clip->samples_ = std::move(r.samples);
  AudioClip* raw = clip.get();
  clips.emplace(path, std::move(clip));
  return raw;
}

AudioClip* AudioClip::Create(const std::string& name, std::shared_ptr<const AudioSamples> samples) {
  if (!samples) return nullptr;
  std::unique_ptr<AudioClip> clip(new AudioClip());
  clip->SetName(name);
  clip->samples_ = std::move(samples);
  MadeClips().push_back(std::move(clip));
  return MadeClips().back().get();
}

// Destroys the clips themselves, so the raw pointers handed out by Load and Create end here.
void AudioClip::UnloadAll() {
  LoadedClips().clear();
  MadeClips().clear();
}

// Null, an empty string and a bare "asset:" all read as no clip and count as success. Otherwise
// the prefix is cut off: "asset:sounds/hit.ogg" loads "sounds/hit.ogg". On failure out keeps its
// old value.
bool FieldTraits<Ref<AudioClip>>::Read(const ContentValue& v, Ref<AudioClip>& out, LoadContext& ctx) {
  if (v.IsNull()) {
    out = nullptr;
    return true;
  }
  if (!v.IsString()) {
    ctx.Error("expected a sound path (\"sounds/name.ogg\"), got " + v.KindName());
    return false;
  }
  std::string path = v.AsString();
  if (path.rfind("asset:", 0) == 0) path = path.substr(6);
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  std::string error;
  AudioClip* clip = AudioClip::Load(path, &error);
  if (!clip) {
    ctx.Error("cannot load the sound \"" + path + "\": " + error);
    return false;
  }
  out = clip;
  return true;
}

// Null or empty text resets the group to its default. Names must match exactly, so "music" is
// reported as unknown and out is left unchanged.
bool FieldTraits<AudioMixerGroup>::Read(const ContentValue& v, AudioMixerGroup& out, LoadContext& ctx) {
  if (v.IsNull() || (v.IsString() && v.AsString().empty())) {
    out = {};
    return true;
  }
  if (v.IsString()) {
    AudioGroup g = AudioGroupFromName(v.AsString());
    if (g != AudioGroup::None) {
      out.group = g;
      return true;
    }
    ctx.Error("unknown mixer group \"" + v.AsString() + "\" (the groups are \"Sound\", \"Music\" and \"Speech\")");
    return false;
  }
  ctx.Error("expected a mixer group name, got " + v.KindName());
  return false;
}

// --- the engine system -----------------------------------------------------------

AudioEngine* AudioEngine::s_current = nullptr;

namespace {
uint64_t s_serials = 0;
}

AudioEngine::AudioEngine(Engine& engine, AudioEngineConfig config)
    : engine_(engine), config_(config), serial_(++s_serials) {
  // The engine's rate replaces the one in the mixer settings, and must do so before the mixer is
  // built from them.
  config_.mixer.sampleRate = config_.sampleRate;
  mixer_ = std::make_unique<AudioMixer>(config_.mixer);
  if (config_.realDevice) {
    std::string error;
    device_ = SdlAudioDevice::Open(*mixer_, config_.bufferFrames, error);
    if (device_) {
      Log::Info("audio: playing through the \"" + device_->Name() + "\" output");
    } else {
      Log::Warning("audio: " + error + "; using the virtual device (no sound)");
    }
  }
  if (!device_) device_ = std::make_unique<VirtualAudioDevice>(*mixer_);
  s_current = this;
  engine_.AddSystem(this);
  // Scheduled sounds finish when the game quits, before its objects (and their
  // sources) are destroyed.
  quit_ = engine_.OnQuit.Subscribe([this] {
    if (config_.drainOnExitSeconds > 0 && !device_->IsVirtual() && !Drain(config_.drainOnExitSeconds))
      Log::Warning("audio: sounds were still playing at exit");
  });
}

AudioEngine::~AudioEngine() {
  engine_.RemoveSystem(this);
  bool real = !device_->IsVirtual();
  // The device's destructor still calls into the mixer, so it has to go first.
  device_.reset();
  // With the callback stopped the count is final: what the output was given.
  if (real) Log::Info("audio: " + std::to_string(mixer_->MixedFrames()) + " frames mixed");
  // A later engine may have taken over as the current one; its pointer must stay.
  if (s_current == this) s_current = nullptr;
}

bool AudioEngine::SetFloat(std::string_view name, float decibels) { return mixer_->SetParameter(name, decibels); }
bool AudioEngine::GetFloat(std::string_view name, float& decibels) const {
  return mixer_->GetParameter(name, decibels);
}

// The mixer is kept, and the virtual device starts from its frame count, so the clock goes on
// without a jump and scheduled voices keep their start frames.
void AudioEngine::UseVirtualDevice(const std::string& why) {
  if (device_->IsVirtual()) return;
  Log::Warning("audio: " + why + "; using the virtual device (no sound)");
  device_.reset();  // closes the callback before the virtual device takes over the mixer
  device_ = std::make_unique<VirtualAudioDevice>(*mixer_);
  OnAudioConfigurationChanged.Raise(true);
}

// Waits until the queued commands are applied and no voice is left, polling every 2 ms. Both tests
// are needed, since a Play still in the queue has no voice yet. A looping voice without an end
// time keeps this waiting until the timeout, which returns false, as does a lost device.
bool AudioEngine::Drain(double timeoutSeconds) {
  if (device_->IsVirtual()) return true;
  device_->Resume();
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (std::chrono::steady_clock::now() < until) {
    if (device_->Lost()) return false;
    if (mixer_->CommandsApplied() && mixer_->ActiveVoices() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void AudioEngine::OnPollEvents() {
  if (device_->IsVirtual()) return;
  if (!resumed_) {
    // Mixing starts with the first frame, so a scene's start-up schedules on a clock
    // that has not yet run away during loading.
    device_->Resume();
    resumed_ = true;
  }
  if (device_->Lost()) {
    std::string error;
    // Closed before the new one opens: the old destructor clears the drain hook and would
    // otherwise wipe out the one the new device has just installed.
    device_.reset();
    device_ = SdlAudioDevice::Open(*mixer_, config_.bufferFrames, error);
    if (device_) {
      // The new device starts paused, and resumed_ is already set, so the step above will not
      // start it.
      device_->Resume();
      Log::Info("audio: the output was lost; reopened \"" + device_->Name() + "\"");
      OnAudioConfigurationChanged.Raise(true);
    } else {
      device_ = std::make_unique<VirtualAudioDevice>(*mixer_);
      Log::Warning("audio: the output was lost and " + error + "; using the virtual device (no sound)");
      OnAudioConfigurationChanged.Raise(true);
    }
  }
}

void AudioEngine::OnLateUpdateEnd() {
  // The virtual device renders what this frame's commands scheduled, so the clock
  // read in the next frame is this frame's end.
  if (device_->IsVirtual()) device_->Advance(Time::UnscaledDeltaTime());
}

void AudioEngine::OnFrameEnd() {
  mixer_->Collect();
  int64_t dropped = mixer_->DroppedVoices();
  // The mixer's count is a running total; with 7 dropped and 5 already reported, the warning says
  // 2.
  if (dropped > warnedDropped_) {
    Log::Warning("audio: " + std::to_string(dropped - warnedDropped_) +
                 " sounds were not played: every voice was in use");
    warnedDropped_ = dropped;
  }
}
