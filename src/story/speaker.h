#pragma once
// Speakers: the identity assets that ink lines name in their first tag, the
// component that ties an identity to a talking character, the two variants that
// share a pool of identities among look-alike characters, and the voice babble.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"

class StoryWrapper;
class UI_Speechbubble;

// A speaker identity. Its name (the asset's file stem) is the text ink lines put in
// their speaker tag, compared exactly.
class SpeakerVisuals : public DataAsset {
 public:
  Color FontColor = {0, 0, 0, 1};                      // text colour of its dialogue bubbles
  Color BubbleColor = {1, 1, 1, 1};                    // colour of the bubble and its tail
  Vector3 SpeechbubblePositionAbove = {0, 0.5f, 0};    // anchor offset from the character, bubble above
  Vector3 SpeechbubblePositionBelow = {0, -0.1f, 0};   // anchor offset, bubble below
  bool HasTip = true;                                  // the bubble shows its tail
  Ref<AudioClip> AppearanceClip;                       // played once when a speaker with it starts
  std::vector<Ref<AudioClip>> Clips;                   // voice babble clips
  Ref<AudioClip> lastClip;                             // the clip GetRandomClip gave last (run time only)
  int frequencyLevel = 3;                              // a clip whenever the revealed count is a multiple of this

  template <class B>
  static void Describe(B& t) {
    t.Field("FontColor", &SpeakerVisuals::FontColor);
    t.Field("BubbleColor", &SpeakerVisuals::BubbleColor);
    t.Field("SpeechbubblePositionAbove", &SpeakerVisuals::SpeechbubblePositionAbove);
    t.Field("SpeechbubblePositionBelow", &SpeakerVisuals::SpeechbubblePositionBelow);
    t.Field("HasTip", &SpeakerVisuals::HasTip);
    t.Field("AppearanceClip", &SpeakerVisuals::AppearanceClip);
    t.Field("Clips", &SpeakerVisuals::Clips);
    t.Field("frequencyLevel", &SpeakerVisuals::frequencyLevel);
    t.Check(&SpeakerVisuals::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // A random babble clip, never the one given last while another clip is listed;
  // with no other clip to draw, that clip again; null without clips.
  AudioClip* GetRandomClip();
  // Clips is not empty.
  bool HasVoice() const { return !Clips.empty(); }
};

// A character that can talk: listed in DialogueHandler::s_speakers while active.
class Speaker : public Component {
 public:
  Ref<Animator> _animator;                // the character's animation controller (may be empty)
  Ref<SpeakerVisuals> _speakerEffects;    // its identity
  Ref<class DynamicSpeechSynth> _dynamicSpeechSynth;  // its voice babble (may be empty)
  Ref<AudioSource> _audioSource;          // plays the appearance sound and the babble

  template <class B>
  static void Describe(B& t) {
    t.Field("_animator", &Speaker::_animator);
    t.Field("_speakerEffects", &Speaker::_speakerEffects);
    t.Field("_dynamicSpeechSynth", &Speaker::_dynamicSpeechSynth);
    t.Field("_audioSource", &Speaker::_audioSource);
    t.Operation("LookForSpeakerEffects", &Speaker::LookForSpeakerEffects);
  }

  SpeakerVisuals* SpeakerEffects() const { return _speakerEffects.Get(); }
  // Starts the voice babble for the line handed to `speechbubble` (the text is not used).
  virtual void StartSpeaking(UI_Speechbubble* speechbubble, const std::string& line);
  // Sets the animation bool "talking" when there is a controller.
  void UpdateTalking(bool talking);
  // The bubble's anchor and whether it sits above: above when the camera's height is at
  // or above the point halfway between y - 0.5 and y + the below offset's y.
  std::pair<Vector3, bool> GetSpeechbubblePosition(Vector3 cameraPosition) const;
  // The identity's name equals `name` exactly (false without an identity).
  bool HasName(const std::string& name) const;
  // The identity's name ("" without one).
  std::string GetName() const;
  // The chick takes the identity of that name; nothing here.
  virtual void LookForSpeakerEffects(const std::string& effectsName);

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
};

// A chick whose identity follows the ink variable "pickedup_babies"; two chicks swap
// identities when one takes the other's.
class Speaker_Kueken : public Speaker {
 public:
  Ref<StoryWrapper> _story;
  std::vector<Ref<SpeakerVisuals>> _kueken;  // the chick identities, in order

  // Raised by a chick that changed identity: the chick, the identity given up, the one taken.
  static inline Event<Speaker*, SpeakerVisuals*, SpeakerVisuals*> OnUpdateSpeakerEffects;

  template <class B>
  static void Describe(B& t) {
    Speaker::Describe(t);
    t.Field("_story", &Speaker_Kueken::_story);
    t.Field("_kueken", &Speaker_Kueken::_kueken);
    t.Operation("OnPickUp", &Speaker_Kueken::OnPickUp);
    t.Check(&Speaker_Kueken::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Takes _kueken["pickedup_babies"]; a value outside the list is logged and ignored.
  void OnPickUp();
  // Another chick took `unavailableEffects`: this one, if it held it, takes `availableEffects`.
  void TryUpdateSpeakerEffects(Speaker* speaker, SpeakerVisuals* availableEffects, SpeakerVisuals* unavailableEffects);
  void LookForSpeakerEffects(const std::string& effectsName) override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription swap_;
};

// A character that claims a free identity from a shared pool, or the one an ink
// variable picks by index. While the pool has at least as many identities as such
// speakers are active, each holds a distinct identity recorded in s_speakerEffectsPair.
class Speaker_MultipleEntitites : public Speaker {
 public:
  Ref<StoryWrapper> _story;
  std::string _storyVariable;                  // ink variable holding the wanted identity's index
  std::vector<Ref<SpeakerVisuals>> _entities;  // the identity pool, in order

  // Identity -> the speaker holding it, process-wide.
  static inline std::unordered_map<const SpeakerVisuals*, Ref<Speaker>> s_speakerEffectsPair;

  template <class B>
  static void Describe(B& t) {
    Speaker::Describe(t);
    t.Field("_story", &Speaker_MultipleEntitites::_story);
    t.Field("_storyVariable", &Speaker_MultipleEntitites::_storyVariable);
    t.Field("_entities", &Speaker_MultipleEntitites::_entities);
    t.Operation("PickSpeakerEffects", &Speaker_MultipleEntitites::PickSpeakerEffects);
    t.Check(&Speaker_MultipleEntitites::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Takes _entities[_storyVariable]; a speaker holding it moves to its first free
  // identity. An index outside the pool is logged and ignored.
  void PickSpeakerEffects();
  // Takes the first identity of the pool nobody holds; keeps its own when all are held.
  void UpdateSpeakerEffects();

  void OnEnable() override;
  void OnDisable() override;

 private:
  static Speaker* Holder(const SpeakerVisuals* identity);
  void Release();  // forgets the record of its own identity
  bool warnedFull_ = false;
};

// The voice babble of one speaker: a clip at once, then one whenever the number of
// revealed characters is a multiple of the identity's frequencyLevel (for 0: only at
// 0), until the bubble stops its reveal.
class DynamicSpeechSynth : public Component {
 public:
  // Listens to the bubble's reveal (once per bubble) and plays a clip now.
  void Speak(UI_Speechbubble* speechbubble, AudioSource* audioSource, Speaker* speaker);
  // Stops listening to that bubble; clips already playing run out.
  void StopSpeaking(UI_Speechbubble* speechbubble);
  void TrySpeechSound(int maxVisibleCharacters);
  // The bubbles listened to now (tests).
  size_t ListeningTo() const { return bubbles_.size(); }

 private:
  void PlayClip();
  struct Listening {
    Ref<UI_Speechbubble> bubble;
    Subscription stopping, characters;
  };
  Ref<AudioSource> _audioSource;
  Ref<SpeakerVisuals> _effects;
  std::vector<Listening> bubbles_;
};
