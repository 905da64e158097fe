/*
 * Ties identity assets to talking characters and plays their voice babble. Active speakers list
 * themselves in DialogueHandler::s_speakers, and a line reaches the sound through StartSpeaking,
 * which hands bubble, audio source and speaker to DynamicSpeechSynth. The two variants keep
 * look-alikes apart differently: Speaker_Kueken broadcasts a change so that the other chick can
 * swap, while Speaker_MultipleEntitites records holders in a static map. Overrides of OnEnable and
 * OnDisable must call the base versions, or the speaker is missing from the list or stays in it.
 */
#include "story/speaker.h"

#include <algorithm>

#include "story/dialogue_handler.h"
#include "story/speechbubble.h"
#include "story/story_wrapper.h"

// ---------------------------------------------------------------------------
// SpeakerVisuals

void SpeakerVisuals::CheckContent(ContentCheck& check) const {
  if (Clips.empty()) check.Warning("Clips", "is empty; speakers with this identity babble nothing");
}

// lastClip lives on the asset, so speakers sharing an identity also share the memory of what was
// played last. A clip listed twice counts twice in the draw: with A, B, A and A played last, B
// follows, and after B the next is A.
AudioClip* SpeakerVisuals::GetRandomClip() {
  if (Clips.size() == 1) {
    lastClip = Clips[0];
    return lastClip.Get();
  }
  // Drawing again while the pick is the last clip is a uniform draw among the other
  // entries; when every entry is the last clip there is nothing else to draw.
  std::vector<AudioClip*> others;
  // Unset entries are skipped here, so a list with gaps still yields a playable clip when one is
  // left.
  for (const Ref<AudioClip>& c : Clips)
    if (c && c != lastClip) others.push_back(c.Get());
  if (others.empty()) return lastClip.Get();
  lastClip = others[static_cast<size_t>(Random::Range(0, static_cast<int>(others.size())))];
  return lastClip.Get();
}

// ---------------------------------------------------------------------------
// Speaker

void Speaker::OnEnable() { DialogueHandler::s_speakers.emplace_back(this); }

void Speaker::OnDisable() {
  auto& list = DialogueHandler::s_speakers;
  // A speaker that is not in the list is tolerated; erasing the end iterator would be undefined.
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
}

void Speaker::Start() {
  SpeakerVisuals* v = SpeakerEffects();
  AudioSource* source = _audioSource.Get();
  // Uses the identity held at this moment; one taken later plays no appearance sound here.
  if (v && v->AppearanceClip && source) source->PlayOneShot(v->AppearanceClip.Get());
}

void Speaker::StartSpeaking(UI_Speechbubble* speechbubble, const std::string&) {
  if (DynamicSpeechSynth* synth = _dynamicSpeechSynth.Get()) synth->Speak(speechbubble, _audioSource.Get(), this);
}

void Speaker::UpdateTalking(bool talking) {
  if (Animator* a = _animator.Get()) a->SetBool("talking", talking);
}

// The above offset plays no part in the choice. With the default offsets and a character at y = 2,
// the limit lies halfway between 1.5 and 1.9, at 1.7: a camera at 1.8 puts the anchor above at y =
// 2.5, one at 1.6 puts it below at 1.9.
std::pair<Vector3, bool> Speaker::GetSpeechbubblePosition(Vector3 cameraPosition) const {
  Vector3 position = GetTransform().Position();
  SpeakerVisuals* v = SpeakerEffects();
  Vector3 aboveOffset = v ? v->SpeechbubblePositionAbove : Vector3{0, 0.5f, 0};
  Vector3 belowOffset = v ? v->SpeechbubblePositionBelow : Vector3{0, -0.1f, 0};
  float threshold = ((position.y - 0.5f) + (position.y + belowOffset.y)) * 0.5f;
  if (cameraPosition.y >= threshold) return {position + aboveOffset, true};
  return {position + belowOffset, false};
}

bool Speaker::HasName(const std::string& name) const {
  SpeakerVisuals* v = SpeakerEffects();
  // Without an identity even an empty name does not match, unlike a comparison with GetName, which
  // returns an empty string then.
  return v && v->Name() == name;
}

std::string Speaker::GetName() const {
  SpeakerVisuals* v = SpeakerEffects();
  return v ? v->Name() : std::string();
}

// Speaker::Describe registers this virtual as an operation, so invoking it on a Speaker_Kueken
// runs the override.
void Speaker::LookForSpeakerEffects(const std::string&) {}

// ---------------------------------------------------------------------------
// Speaker_Kueken

void Speaker_Kueken::CheckContent(ContentCheck& check) const {
  if (_kueken.empty()) check.Warning("_kueken", "is empty; the chick keeps whatever identity it has");
  if (!_story) check.Warning("_story", "is not set; OnPickUp changes nothing");
}

void Speaker_Kueken::OnEnable() {
  Speaker::OnEnable();
  // Fills in an identity only when none is set, so one configured on the component survives its
  // first activation.
  if (!_speakerEffects && !_kueken.empty()) _speakerEffects = _kueken[0];
  swap_ = OnUpdateSpeakerEffects.Subscribe(
      [this](Speaker* speaker, SpeakerVisuals* available, SpeakerVisuals* unavailable) {
        TryUpdateSpeakerEffects(speaker, available, unavailable);
      });
}

void Speaker_Kueken::OnDisable() {
  Speaker::OnDisable();
  // An inactive chick must not take part in swaps.
  swap_.Reset();
  _speakerEffects = nullptr;  // the next activation starts as the first chick again
}

void Speaker_Kueken::OnPickUp() {
  StoryWrapper* story = _story.Get();
  if (!story) {
    Log::Error("Speaker_Kueken on '" + Owner().Name() + "': _story is not set; it keeps its identity");
    return;
  }
  int index = story->GetVariable<int>("pickedup_babies");
  if (index < 0 || static_cast<size_t>(index) >= _kueken.size() || !_kueken[static_cast<size_t>(index)]) {
    Log::Warning("Speaker_Kueken on '" + Owner().Name() + "': \"pickedup_babies\" is " + std::to_string(index) +
                 ", which names none of its " + std::to_string(_kueken.size()) + " identities; it keeps its identity");
    return;
  }
  SpeakerVisuals* old = SpeakerEffects();
  _speakerEffects = _kueken[static_cast<size_t>(index)];
  // Raised after the new identity is stored, and only on a real change. If X holds the first
  // identity and Y the second, and the variable is 1, X takes the second and Y, hearing that it is
  // gone, takes the first.
  if (SpeakerEffects() != old) OnUpdateSpeakerEffects.Raise(this, old, SpeakerEffects());
}

void Speaker_Kueken::TryUpdateSpeakerEffects(Speaker* speaker, SpeakerVisuals* availableEffects,
                                             SpeakerVisuals* unavailableEffects) {
  // The raising chick hears its own event too. It already holds the unavailable identity, so
  // without this test it would swap straight back.
  if (speaker == this || !dynamic_cast<Speaker_Kueken*>(speaker)) return;
  if (SpeakerEffects() == unavailableEffects) _speakerEffects = availableEffects;
}

// Takes the first match and keeps the current identity when none matches. No event is raised, so
// the other chicks do not react.
void Speaker_Kueken::LookForSpeakerEffects(const std::string& effectsName) {
  for (const Ref<SpeakerVisuals>& v : _kueken)
    if (v && v->Name() == effectsName) {
      _speakerEffects = v;
      return;
    }
}

// ---------------------------------------------------------------------------
// Speaker_MultipleEntitites

void Speaker_MultipleEntitites::CheckContent(ContentCheck& check) const {
  if (_entities.empty()) check.Warning("_entities", "is empty; the speaker keeps its own identity");
  if (!_story) check.Warning("_story", "is not set; PickSpeakerEffects changes nothing");
}

// A record whose speaker reference yields null counts as free.
Speaker* Speaker_MultipleEntitites::Holder(const SpeakerVisuals* identity) {
  auto it = s_speakerEffectsPair.find(identity);
  return it == s_speakerEffectsPair.end() ? nullptr : it->second.Get();
}

void Speaker_MultipleEntitites::Release() {
  const SpeakerVisuals* own = SpeakerEffects();
  // A speaker can go on showing an identity that is recorded for another one, for example after
  // being displaced while its pool was full. The holder test keeps it from erasing that other
  // record.
  if (own && Holder(own) == this) s_speakerEffectsPair.erase(own);
}

void Speaker_MultipleEntitites::OnEnable() {
  Speaker::OnEnable();
  SpeakerVisuals* own = SpeakerEffects();
  Speaker* holder = own ? Holder(own) : nullptr;
  // Searches the pool when it has no identity or another speaker holds it; otherwise it claims its
  // own, even one outside the pool.
  if (!own || (holder && holder != this)) UpdateSpeakerEffects();
  else s_speakerEffectsPair[own] = this;
}

void Speaker_MultipleEntitites::OnDisable() {
  Speaker::OnDisable();
  Release();
}

// Does not release a record the speaker still has; both callers here arrive without one.
void Speaker_MultipleEntitites::UpdateSpeakerEffects() {
  for (const Ref<SpeakerVisuals>& v : _entities) {
    if (!v || Holder(v.Get())) continue;
    _speakerEffects = v;
    s_speakerEffectsPair[v.Get()] = this;
    return;
  }
  if (!std::exchange(warnedFull_, true))
    Log::Warning("Speaker_MultipleEntitites on '" + Owner().Name() + "': every identity of its pool is held; it keeps '" +
                 GetName() + "'");
}

void Speaker_MultipleEntitites::PickSpeakerEffects() {
  StoryWrapper* story = _story.Get();
  if (!story) {
    Log::Error("Speaker_MultipleEntitites on '" + Owner().Name() + "': _story is not set; it keeps its identity");
    return;
  }
  int index = story->GetVariable<int>(_storyVariable);
  if (index < 0 || static_cast<size_t>(index) >= _entities.size() || !_entities[static_cast<size_t>(index)]) {
    Log::Warning("Speaker_MultipleEntitites on '" + Owner().Name() + "': \"" + _storyVariable + "\" is " +
                 std::to_string(index) + ", which names none of its " + std::to_string(_entities.size()) +
                 " identities; it keeps its identity");
    return;
  }
  SpeakerVisuals* wanted = _entities[static_cast<size_t>(index)].Get();
  Speaker* holder = Holder(wanted);
  if (holder == this) return;
  // The order matters. With a pool of P and Q, A holding P, B holding Q and index 1 picked on A,
  // Q's record is dropped, P is released and Q is recorded for A. Only then does B search, so it
  // finds P free and cannot claim Q again.
  s_speakerEffectsPair.erase(wanted);
  Release();
  _speakerEffects = wanted;
  s_speakerEffectsPair[wanted] = this;
  if (auto* displaced = dynamic_cast<Speaker_MultipleEntitites*>(holder)) displaced->UpdateSpeakerEffects();
}

// ---------------------------------------------------------------------------
// DynamicSpeechSynth

void DynamicSpeechSynth::Speak(UI_Speechbubble* speechbubble, AudioSource* audioSource, Speaker* speaker) {
  if (speechbubble) {
    StopSpeaking(speechbubble);  // never listened to twice
    Listening l;
    l.bubble = speechbubble;
    l.stopping = speechbubble->StoppingDisplayLine.Subscribe([this](UI_Speechbubble* b) { StopSpeaking(b); });
    l.characters = speechbubble->OnMaxVisibleCharactersChanged.Subscribe([this](int n) { TrySpeechSound(n); });
    bubbles_.push_back(std::move(l));
  }
  // One source and one identity serve all bubbles listened to, so the latest call decides for them
  // all. The identity is captured here; a change during the line is heard from the next Speak on.
  _audioSource = audioSource;
  _effects = speaker ? speaker->SpeakerEffects() : nullptr;
  PlayClip();
}

// Also sweeps out entries whose bubble no longer exists. Erasing an entry drops both of its
// subscriptions.
void DynamicSpeechSynth::StopSpeaking(UI_Speechbubble* speechbubble) {
  bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(),
                                [&](const Listening& l) { return !l.bubble || l.bubble == speechbubble; }),
                 bubbles_.end());
}

void DynamicSpeechSynth::TrySpeechSound(int maxVisibleCharacters) {
  SpeakerVisuals* v = _effects.Get();
  if (!v) return;
  int every = v->frequencyLevel;
  // Zero is handled apart because a remainder by zero is undefined. With 3, the counts 0, 3 and 6
  // play a clip; a reveal that jumps from 2 to 4 plays none, since only the reported count is
  // tested.
  bool due = every == 0 ? maxVisibleCharacters == 0 : maxVisibleCharacters % every == 0;
  if (due) PlayClip();
}

void DynamicSpeechSynth::PlayClip() {
  SpeakerVisuals* v = _effects.Get();
  AudioSource* source = _audioSource.Get();
  if (!v || !source) return;
  if (AudioClip* clip = v->GetRandomClip()) source->PlayOneShot(clip);
}
