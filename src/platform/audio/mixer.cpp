/*
 * Mixes voices into stereo float buffers while the main thread controls the sources through a
 * command queue. The main thread keeps a mirror of each source, which answers queries and filters
 * out unchanged settings; the audio side owns the source states and the voices. Commands are
 * numbered, and the number of the last one applied tells the main thread whether to trust its own
 * expectation or the state reported through atomics. That number also decides when samples may be
 * released and source slots reused. The audio side runs in Render or in a drain that excludes
 * Render.
 */
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/audio/audio.h"

namespace {

// The end test in Render is a less-than against the buffer's last frame, which this value never
// passes.
constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "AudioMixer: %s\n", what);
  std::abort();
}

}  // namespace

const char* AudioGroupName(AudioGroup group) {
  switch (group) {
    case AudioGroup::Sound: return "Sound";
    case AudioGroup::Music: return "Music";
    case AudioGroup::Speech: return "Speech";
    case AudioGroup::None: break;
  }
  // No group gives an empty name, which AudioGroupFromName turns back into None.
  return "";
}

AudioGroup AudioGroupFromName(std::string_view name) {
  if (name == "Sound") return AudioGroup::Sound;
  if (name == "Music") return AudioGroup::Music;
  if (name == "Speech") return AudioGroup::Speech;
  return AudioGroup::None;
}

// Levels at or below the silence floor become exactly 0. Above it, 20 dB is a factor of ten in
// amplitude, and 0 dB is a gain of 1.
float DecibelToGain(float decibels) {
  if (!(decibels > kSilentDecibels)) return 0.0f;  // also catches NaN
  return std::pow(10.0f, decibels / 20.0f);
}

// ---------------------------------------------------------------------------
// Internal state.

struct AudioMixer::Command {
  enum class Kind : uint8_t { SetClip, SetVolume, SetLoop, SetGroup, Play, OneShot, SetEnd, Seek, Stop, Free };
  Kind kind = Kind::Stop;
  uint32_t slot = 0;
  // A bare pointer that owns nothing; while the command is queued, the entry in retained_ keeps
  // the samples alive.
  const AudioSamples* samples = nullptr;
  int64_t a = 0;  // Play: scheduled frame (-1: now); SetEnd: end frame; Seek: clip frame; flags
  int64_t b = 0;  // Play: start offset in clip frames
  float value = 0;
  // Numbers start at 1, so 0 can mean that nothing was applied.
  uint64_t seq = 0;
};

// One sounding (or scheduled) play of a clip.
struct AudioMixer::Voice {
  const AudioSamples* samples = nullptr;
  uint32_t slot = 0;
  int64_t startFrame = 0;  // mixer frame of its first sample
  int64_t pos = 0;         // next clip frame to play
  int64_t endFrame = kNoEnd;
  float scale = 1;
  float lastGain = -1;  // gain at the end of the last render (-1: none yet)
  bool started = false;
  bool main = false;  // the source's own play (else a one-shot)
  // Where this voice stands in active_, so that EndVoice can remove it without a search.
  int activeIndex = -1;
};

// What the audio side knows of a source, and what it reports back.
struct AudioMixer::SourceState {
  const AudioSamples* samples = nullptr;
  float volume = 1;
  bool loop = false;
  // With -1 no group gain is applied.
  int8_t group = -1;
  int mainVoice = -1;
  int oneShots = 0;
  // The atomics are written by the audio side and read by the main thread; the plain fields above
  // belong to the audio side alone.
  std::atomic<int64_t> position{0};
  std::atomic<int> mainActive{0};
  std::atomic<int> oneShotCount{0};
};

// What the main thread knows of a source. While the source's last play-state
// command is still queued, its expectations stand in for the audio side's report.
struct AudioMixer::SourceMirror {
  // Goes up when the source is destroyed, so that old ids for the slot stop matching.
  uint32_t generation = 1;
  bool alive = false;
  std::shared_ptr<const AudioSamples> samples;
  float volume = 1;
  bool loop = false;
  AudioGroup group = AudioGroup::None;
  // Clip frame at which the next Play begins; used once, then back to 0.
  int64_t startOffset = 0;
  // Number of the last command that changed the play state. While it is above the applied number,
  // the expect fields below are the answer to queries.
  uint64_t stateSeq = 0;
  bool expectMain = false;
  bool expectOneShot = false;
  int64_t expectPosition = 0;
};

// Single producer (main thread), single consumer (the audio callback, or whoever
// holds the device lock).
class AudioMixer::Queue {
 public:
  // Rounds the capacity up to a power of two, at least 2, so that a mask can replace the modulo:
  // 1000 becomes 1024 slots with mask 1023.
  explicit Queue(int capacity) {
    size_t n = 1;
    while (n < static_cast<size_t>(std::max(capacity, 2))) n <<= 1;
    items_.resize(n);
    mask_ = n - 1;
  }
  bool Push(const Command& c) {
    size_t head = head_.load(std::memory_order_relaxed);
    size_t tail = tail_.load(std::memory_order_acquire);
    // Both counters run on without wrapping at the capacity, so their difference is the fill
    // level: with 1024 slots, a difference of 1024 means full.
    if (head - tail > mask_) return false;
    items_[head & mask_] = c;
    // The release makes the written item visible to a Pop that sees the new head. The tail store
    // in Pop does the same for a slot that has been read and may be overwritten.
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  bool Pop(Command& c) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    size_t head = head_.load(std::memory_order_acquire);
    if (tail == head) return false;
    c = items_[tail & mask_];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

 private:
  std::vector<Command> items_;
  size_t mask_ = 0;
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
};

// ---------------------------------------------------------------------------

AudioMixer::AudioMixer(AudioMixerConfig config)
    : config_(config),
      mirrors_(static_cast<size_t>(std::max(config.maxSources, 1))),
      queue_(std::make_unique<Queue>(config.commandCapacity)),
      sources_(static_cast<size_t>(std::max(config.maxSources, 1))),
      voices_(static_cast<size_t>(std::max(config.maxVoices, 1))) {
  if (config_.sampleRate <= 0) Fail("the sample rate must be positive");
  for (auto& g : groupGain_) g.store(1.0f);
  // Filled from high to low, because slots are taken from the back: the first source gets slot 0.
  for (size_t i = mirrors_.size(); i-- > 0;) freeSlots_.push_back(static_cast<uint32_t>(i));
  for (size_t i = voices_.size(); i-- > 0;) freeVoices_.push_back(static_cast<int>(i));
  // active_ cannot grow past the number of voices, so adding one while rendering does not
  // allocate.
  active_.reserve(voices_.size());
}

AudioMixer::~AudioMixer() = default;

int64_t AudioMixer::FrameAt(double seconds) const {
  return static_cast<int64_t>(std::llround(seconds * config_.sampleRate));
}

// --- main thread -------------------------------------------------------------

AudioMixer::SourceMirror& AudioMixer::Mirror(AudioSourceId id) {
  if (id.index >= mirrors_.size() || !mirrors_[id.index].alive || mirrors_[id.index].generation != id.generation)
    Fail("use of a destroyed or unknown audio source");
  return mirrors_[id.index];
}
const AudioMixer::SourceMirror& AudioMixer::Mirror(AudioSourceId id) const {
  return const_cast<AudioMixer*>(this)->Mirror(id);
}

bool AudioMixer::IsAlive(AudioSourceId id) const {
  return id.index < mirrors_.size() && mirrors_[id.index].alive && mirrors_[id.index].generation == id.generation;
}

// Numbers the command and queues it. Callers read nextSeq_ right afterwards as the number of their
// own command, so nothing else may be pushed in between.
void AudioMixer::Push(const Command& command) {
  Command c = command;
  c.seq = ++nextSeq_;
  if (queue_->Push(c)) return;
  // Full: have the queued commands applied now, then queue this one.
  if (drainHook_) drainHook_();
  else ApplyPending();
  if (!queue_->Push(c)) Fail("the command queue stays full");
}

// Keeps the samples alive for the audio side. Called after Push, so that lastSeq is the number of
// the command that carries the pointer, or a later one.
void AudioMixer::Retain(const std::shared_ptr<const AudioSamples>& samples) {
  if (!samples) return;
  auto& r = retained_[samples.get()];
  r.samples = samples;
  r.lastSeq = nextSeq_;
}

bool AudioMixer::CommandsApplied() const { return Applied() >= nextSeq_; }

AudioSourceId AudioMixer::CreateSource() {
  // Brings back the slots of destroyed sources whose Free has been applied by now.
  Collect();
  if (freeSlots_.empty()) Fail("too many audio sources");
  uint32_t slot = freeSlots_.back();
  freeSlots_.pop_back();
  SourceMirror& m = mirrors_[slot];
  uint32_t generation = m.generation;
  m = SourceMirror{};
  m.generation = generation;
  m.alive = true;
  return AudioSourceId{slot, generation};
}

// Unlike the other calls, this accepts an id that is already dead and does nothing.
void AudioMixer::DestroySource(AudioSourceId id) {
  if (!IsAlive(id)) return;
  SourceMirror& m = mirrors_[id.index];
  Push({Command::Kind::Free, id.index});
  m.alive = false;
  m.samples.reset();
  if (++m.generation == 0) m.generation = 1;
  // The slot waits until Free has been applied. A new source starts with stateSeq 0 and reads the
  // audio side's report at once, so it would otherwise show the old source as still playing.
  pendingFree_.push_back({id.index, nextSeq_});
}

bool AudioMixer::MainPlaying(const SourceMirror& m) const {
  // The slot comes from the position in mirrors_, so m must be an element of it and not a copy.
  size_t slot = static_cast<size_t>(&m - mirrors_.data());
  if (m.stateSeq > Applied()) return m.expectMain;
  return sources_[slot].mainActive.load(std::memory_order_relaxed) != 0;
}

bool AudioMixer::IsPlaying(AudioSourceId id) const {
  const SourceMirror& m = Mirror(id);
  if (m.stateSeq > Applied()) return m.expectMain || m.expectOneShot;
  const SourceState& s = sources_[id.index];
  return s.mainActive.load(std::memory_order_relaxed) != 0 || s.oneShotCount.load(std::memory_order_relaxed) > 0;
}

namespace {
// Whether one-shots of the source still sound, for the expectation of a new state.
template <class M, class S>
bool OneShotsSounding(const M& m, const S& s, uint64_t applied) {
  // Has to be asked before stateSeq is overwritten, as the old expectation may still be the valid
  // one.
  if (m.stateSeq > applied) return m.expectOneShot;
  return s.oneShotCount.load(std::memory_order_relaxed) > 0;
}
}  // namespace

// Setting the clip it already has does nothing, so a running play is not cut off. A different one
// ends the main play and clears the start offset, while one-shots go on with their own samples.
void AudioMixer::SetClip(AudioSourceId id, std::shared_ptr<const AudioSamples> samples) {
  SourceMirror& m = Mirror(id);
  if (m.samples == samples) return;
  bool oneShots = OneShotsSounding(m, sources_[id.index], Applied());
  Push({Command::Kind::SetClip, id.index, samples.get()});
  Retain(samples);
  m.samples = std::move(samples);
  m.stateSeq = nextSeq_;
  m.expectMain = false;
  m.expectOneShot = oneShots;
  m.startOffset = 0;
}

const std::shared_ptr<const AudioSamples>& AudioMixer::Clip(AudioSourceId id) const { return Mirror(id).samples; }

void AudioMixer::SetVolume(AudioSourceId id, float volume) {
  SourceMirror& m = Mirror(id);
  // NaN and infinities become silence, and 1.5 becomes 1. The play state is not affected, so
  // stateSeq stays as it is.
  volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (m.volume == volume) return;
  m.volume = volume;
  Command c{Command::Kind::SetVolume, id.index};
  c.value = volume;
  Push(c);
}
float AudioMixer::Volume(AudioSourceId id) const { return Mirror(id).volume; }

void AudioMixer::SetLoop(AudioSourceId id, bool loop) {
  SourceMirror& m = Mirror(id);
  if (m.loop == loop) return;
  m.loop = loop;
  Command c{Command::Kind::SetLoop, id.index};
  c.a = loop ? 1 : 0;
  Push(c);
}
bool AudioMixer::Loop(AudioSourceId id) const { return Mirror(id).loop; }

void AudioMixer::SetGroup(AudioSourceId id, AudioGroup group) {
  SourceMirror& m = Mirror(id);
  if (m.group == group) return;
  m.group = group;
  Command c{Command::Kind::SetGroup, id.index};
  c.a = static_cast<int64_t>(group);
  Push(c);
}
AudioGroup AudioMixer::Group(AudioSourceId id) const { return Mirror(id).group; }

void AudioMixer::Play(AudioSourceId id) { StartPlay(id, -1); }

// Negative times are raised to frame 0, because -1 would mean to start at once.
void AudioMixer::PlayScheduled(AudioSourceId id, double time) { StartPlay(id, std::max<int64_t>(FrameAt(time), 0)); }

// Restarts the source's main play from the stored offset and leaves its one-shots sounding.
// Without a clip nothing is queued. A scheduled play counts as playing from now on, even before
// its first frame. If no voice is free when the command is applied, the audio side's report
// replaces that expectation.
void AudioMixer::StartPlay(AudioSourceId id, int64_t startFrame) {
  SourceMirror& m = Mirror(id);
  if (!m.samples) return;
  bool oneShots = OneShotsSounding(m, sources_[id.index], Applied());
  Command c{Command::Kind::Play, id.index};
  c.a = startFrame;  // -1: at once
  c.b = m.startOffset;
  Push(c);
  m.stateSeq = nextSeq_;
  m.expectMain = true;
  m.expectOneShot = oneShots;
  m.expectPosition = m.startOffset;
  m.startOffset = 0;
}

// The end belongs to the current main play, sounding or scheduled; the next Play gets a fresh
// voice without one.
void AudioMixer::SetScheduledEndTime(AudioSourceId id, double time) {
  SourceMirror& m = Mirror(id);
  if (!MainPlaying(m)) return;
  Command c{Command::Kind::SetEnd, id.index};
  c.a = FrameAt(time);
  Push(c);
}

void AudioMixer::PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioSamples> samples, float volumeScale) {
  SourceMirror& m = Mirror(id);
  if (!samples) return;
  bool main = MainPlaying(m);
  Command c{Command::Kind::OneShot, id.index, samples.get()};
  // There is no upper limit here: a scale of 2 doubles the source's volume for this sound.
  c.value = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  Push(c);
  Retain(samples);
  // Read before stateSeq moves on, since TimeSamples would then return an expectation that has not
  // been filled in yet.
  int64_t position = TimeSamples(id);
  m.stateSeq = nextSeq_;
  m.expectMain = main;
  m.expectOneShot = true;
  m.expectPosition = position;
}

// Ends the main play and the one-shots, and forgets a stored start offset.
void AudioMixer::Stop(AudioSourceId id) {
  SourceMirror& m = Mirror(id);
  Push({Command::Kind::Stop, id.index});
  m.stateSeq = nextSeq_;
  m.expectMain = false;
  m.expectOneShot = false;
  m.startOffset = 0;
}

// While the main play is on, gives its position, which is the expected one as long as the command
// is queued. Otherwise gives the offset at which the next Play will begin.
int64_t AudioMixer::TimeSamples(AudioSourceId id) const {
  const SourceMirror& m = Mirror(id);
  if (m.stateSeq > Applied()) return m.expectMain ? m.expectPosition : m.startOffset;
  const SourceState& s = sources_[id.index];
  if (s.mainActive.load(std::memory_order_relaxed)) return s.position.load(std::memory_order_relaxed);
  return m.startOffset;
}

// Limits the position to the clip's length, then either stores it for the next Play or sends a
// Seek to the running one. A seek leaves the start and end frames of the play alone.
void AudioMixer::SetTimeSamples(AudioSourceId id, int64_t frames) {
  SourceMirror& m = Mirror(id);
  frames = std::max<int64_t>(frames, 0);
  if (m.samples) frames = std::min(frames, m.samples->FrameCount());
  if (!MainPlaying(m)) {
    m.startOffset = frames;
    return;
  }
  bool oneShots = OneShotsSounding(m, sources_[id.index], Applied());
  Command c{Command::Kind::Seek, id.index};
  c.a = frames;
  Push(c);
  m.stateSeq = nextSeq_;
  m.expectMain = true;
  m.expectOneShot = oneShots;
  m.expectPosition = frames;
}

double AudioMixer::Time(AudioSourceId id) const {
  const SourceMirror& m = Mirror(id);
  // Positions count clip frames, so the clip's own rate applies: 24000 frames at 48000 Hz are 0.5
  // s.
  int rate = m.samples ? m.samples->sampleRate : config_.sampleRate;
  return static_cast<double>(TimeSamples(id)) / rate;
}

void AudioMixer::SetTime(AudioSourceId id, double seconds) {
  const SourceMirror& m = Mirror(id);
  int rate = m.samples ? m.samples->sampleRate : config_.sampleRate;
  SetTimeSamples(id, static_cast<int64_t>(std::max(seconds, 0.0) * rate));
}

// Goes around the queue: the gain is an atomic that Render reads at the start of a buffer. The
// decibels are stored as given, so GetParameter returns the same number.
bool AudioMixer::SetParameter(std::string_view name, float decibels) {
  AudioGroup g = AudioGroupFromName(name);
  if (g == AudioGroup::None) return false;
  int i = static_cast<int>(g);
  groupDecibels_[i] = decibels;
  groupGain_[i].store(DecibelToGain(decibels), std::memory_order_relaxed);
  return true;
}

bool AudioMixer::GetParameter(std::string_view name, float& decibels) const {
  AudioGroup g = AudioGroupFromName(name);
  if (g == AudioGroup::None) return false;
  decibels = groupDecibels_[static_cast<int>(g)];
  return true;
}

// Releases samples and slots on the main thread, so that the audio callback does not have to free
// memory.
void AudioMixer::Collect() {
  uint64_t applied = Applied();
  for (auto it = retained_.begin(); it != retained_.end();) {
    // Both tests are needed: a queued command is not yet counted in mixerUses, and an applied one
    // may have left the samples with a source or a voice.
    if (it->second.lastSeq <= applied && it->first->mixerUses.load(std::memory_order_relaxed) == 0)
      it = retained_.erase(it);
    else
      ++it;
  }
  for (size_t i = 0; i < pendingFree_.size();) {
    if (pendingFree_[i].seq <= applied) {
      freeSlots_.push_back(pendingFree_[i].slot);
      // The last entry moves into this place, so i stays to check it too.
      pendingFree_[i] = pendingFree_.back();
      pendingFree_.pop_back();
    } else {
      ++i;
    }
  }
}

// --- audio side ----------------------------------------------------------------

void AudioMixer::Hold(const AudioSamples* samples) {
  if (samples) samples->mixerUses.fetch_add(1, std::memory_order_relaxed);
}
void AudioMixer::Drop(const AudioSamples* samples) {
  if (samples) samples->mixerUses.fetch_sub(1, std::memory_order_relaxed);
}

// Returns a reset voice that is already in active_, or -1 if none is free. Sounding voices are not
// taken over for new ones; the new sound is counted as dropped instead.
int AudioMixer::AllocVoice() {
  if (freeVoices_.empty()) {
    droppedVoices_.fetch_add(1, std::memory_order_relaxed);
    return -1;
  }
  int v = freeVoices_.back();
  freeVoices_.pop_back();
  voices_[v] = Voice{};
  voices_[v].activeIndex = static_cast<int>(active_.size());
  active_.push_back(v);
  return v;
}

void AudioMixer::EndVoice(int vi) {
  Voice& v = voices_[vi];
  SourceState& s = sources_[v.slot];
  if (v.main) {
    s.mainVoice = -1;
    s.position.store(0, std::memory_order_relaxed);
    s.mainActive.store(0, std::memory_order_relaxed);
  } else {
    --s.oneShots;
    s.oneShotCount.store(s.oneShots, std::memory_order_relaxed);
  }
  Drop(v.samples);
  v.samples = nullptr;
  int ai = v.activeIndex;
  int last = active_.back();
  // Removal by swapping with the last: ending voice 4 in {4, 7, 9} leaves {9, 7}, and voice 9 gets
  // index 0.
  active_[ai] = last;
  voices_[last].activeIndex = ai;
  active_.pop_back();
  // Comes after the swap, because the voice may itself be the last one and has then just been
  // given its old index again.
  v.activeIndex = -1;
  freeVoices_.push_back(vi);
}

void AudioMixer::StopMainVoice(SourceState& s) {
  if (s.mainVoice >= 0) EndVoice(s.mainVoice);
}

void AudioMixer::StopAllVoices(uint32_t slot) {
  for (size_t i = 0; i < active_.size();) {
    if (voices_[active_[i]].slot == slot) EndVoice(active_[i]);  // swaps another voice into i
    else ++i;
  }
}

// Carries out one command on the audio side. bufferStart is the first frame not yet mixed, so
// changes take effect at the start of the next buffer.
void AudioMixer::Apply(const Command& c, int64_t bufferStart) {
  SourceState& s = sources_[c.slot];
  switch (c.kind) {
    case Command::Kind::SetClip:
      StopMainVoice(s);
      Drop(s.samples);
      s.samples = c.samples;
      Hold(s.samples);
      break;
    case Command::Kind::SetVolume: s.volume = c.value; break;
    case Command::Kind::SetLoop: s.loop = c.a != 0; break;
    case Command::Kind::SetGroup: s.group = static_cast<int8_t>(c.a); break;
    case Command::Kind::Play: {
      StopMainVoice(s);
      if (!s.samples) break;
      int vi = AllocVoice();
      if (vi < 0) break;
      Voice& v = voices_[vi];
      v.samples = s.samples;
      Hold(v.samples);
      v.slot = c.slot;
      v.main = true;
      // A start that has already passed is moved up: frame 900 with the buffer at 1000 starts at
      // 1000, without skipping any of the clip.
      v.startFrame = c.a < 0 ? bufferStart : std::max(c.a, bufferStart);
      v.pos = std::clamp<int64_t>(c.b, 0, s.samples->FrameCount());
      s.mainVoice = vi;
      s.position.store(v.pos, std::memory_order_relaxed);
      s.mainActive.store(1, std::memory_order_relaxed);
      break;
    }
    case Command::Kind::OneShot: {
      int vi = AllocVoice();
      if (vi < 0) break;
      Voice& v = voices_[vi];
      // The samples come with the command, so a one-shot is independent of the source's clip, but
      // Render still applies the source's volume and group to it.
      v.samples = c.samples;
      Hold(v.samples);
      v.slot = c.slot;
      v.scale = c.value;
      v.startFrame = bufferStart;
      ++s.oneShots;
      s.oneShotCount.store(s.oneShots, std::memory_order_relaxed);
      break;
    }
    case Command::Kind::SetEnd:
      if (s.mainVoice >= 0) voices_[s.mainVoice].endFrame = c.a;
      break;
    case Command::Kind::Seek:
      if (s.mainVoice >= 0) {
        Voice& v = voices_[s.mainVoice];
        v.pos = std::clamp<int64_t>(c.a, 0, v.samples->FrameCount());
        s.position.store(v.pos, std::memory_order_relaxed);
      }
      break;
    case Command::Kind::Stop: StopAllVoices(c.slot); break;
    case Command::Kind::Free:
      StopAllVoices(c.slot);
      Drop(s.samples);
      s.samples = nullptr;
      // These must equal the defaults of a new SourceMirror. The setters skip values the mirror
      // already has, so a leftover volume or loop flag would stay with the slot's next source.
      s.volume = 1;
      s.loop = false;
      s.group = -1;
      break;
  }
}

void AudioMixer::PublishActive() {
  activeVoices_.store(static_cast<int>(active_.size()), std::memory_order_release);
}

// Empties the queue. As the queue allows a single consumer, this must not run at the same time as
// Render.
void AudioMixer::ApplyPending() {
  int64_t bufferStart = mixedFrames_.load(std::memory_order_relaxed);
  Command c;
  uint64_t last = 0;
  while (queue_->Pop(c)) {
    Apply(c, bufferStart);
    last = c.seq;
  }
  // The voice count goes out before the command number, so that Drain does not find a Play applied
  // while its voice is still uncounted.
  PublishActive();
  if (last) appliedSeq_.store(last, std::memory_order_release);
}

// Overwrites out with the next frames of interleaved stereo and moves the clock on by that many.
// With zero or fewer frames the commands are still applied.
void AudioMixer::Render(float* out, int frames) {
  ApplyPending();
  if (frames <= 0) return;
  const int64_t B = mixedFrames_.load(std::memory_order_relaxed);
  const int64_t n = frames;
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  // Copied once, so that a change from the main thread cannot give voices different group gains
  // within one buffer.
  float groupGain[kAudioGroupCount];
  for (int g = 0; g < kAudioGroupCount; ++g) groupGain[g] = groupGain_[g].load(std::memory_order_relaxed);

  for (size_t i = 0; i < active_.size();) {
    const int vi = active_[i];
    Voice& v = voices_[vi];
    SourceState& s = sources_[v.slot];
    int64_t i0 = 0;
    if (!v.started) {
      if (v.startFrame >= B + n) {  // scheduled beyond this buffer
        ++i;
        continue;
      }
      // With B at 1000 and 512 frames, a voice starting at 1200 begins at index 200; an end at
      // 1400 makes i1 400, so 200 frames sound.
      i0 = std::max<int64_t>(v.startFrame - B, 0);
      v.started = true;
    }
    bool ends = false;
    int64_t i1 = n;
    if (v.endFrame < B + n) {
      // An end before the start leaves an empty range, and the voice finishes without a sound.
      i1 = std::max(i0, v.endFrame - B);
      ends = true;
    }
    const bool loop = v.main && s.loop;
    const float target = s.volume * v.scale * (s.group >= 0 ? groupGain[s.group] : 1.0f);
    // Volume changes glide over the buffer instead of stepping, which would click.
    const float g0 = v.lastGain < 0 ? target : v.lastGain;
    const float step = i1 > i0 ? (target - g0) / static_cast<float>(i1 - i0) : 0.0f;
    const float* data = v.samples->interleaved.data();
    const int64_t F = v.samples->FrameCount();
    float g = g0;
    for (int64_t k = i0; k < i1;) {
      if (v.pos >= F) {
        // The test for an empty clip matters: looping over zero frames would never move k forward.
        if (loop && F > 0) {
          v.pos = 0;
        } else {
          ends = true;
          break;
        }
      }
      // The longest stretch before the clip or the output range ends. A looping clip of 300 frames
      // at position 250 fills 512 frames in runs of 50, 300 and 162.
      const int64_t run = std::min(i1 - k, F - v.pos);
      float* o = out + 2 * k;
      const float* d = data + 2 * v.pos;
      if (step == 0.0f) {
        for (int64_t j = 0; j < 2 * run; ++j) o[j] += g * d[j];
      } else {
        for (int64_t j = 0; j < run; ++j) {
          o[2 * j] += g * d[2 * j];
          o[2 * j + 1] += g * d[2 * j + 1];
          g += step;
        }
      }
      k += run;
      v.pos += run;
    }
    // Takes the exact target and not g, so rounding from the added steps does not carry over into
    // the next buffer.
    v.lastGain = target;
    // A clip that runs out exactly at the end of the range is finished now, not one buffer later.
    if (!loop && v.pos >= F) ends = true;
    // Has to come before EndVoice, which sets the position back to 0.
    if (v.main) s.position.store(v.pos, std::memory_order_relaxed);
    if (ends) {
      EndVoice(vi);  // swaps another voice into i
      continue;
    }
    ++i;
  }
  PublishActive();
  // Moved on last, after the voices were mixed against the old start frame B.
  mixedFrames_.store(B + n, std::memory_order_release);
}
