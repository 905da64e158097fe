#pragma once
// Dialogue starters: small scene components that start ink knots besides the talk
// zones: after a delay at the scene's start, once a set of components reported in,
// at most once per pause time, and the ambient one-liner shown over a character
// while the player passes by.

#include <string>
#include <vector>

#include "foundation/triggers.h"
#include "platform/content/content.h"
#include "story/story_wrapper.h"

class DialogueHandler;
class Speaker;
class SpeakerVisuals;
class UI_Speechbubble;

// Starts `_knot` `_delay` seconds (scaled) after its first frame, then deactivates
// its own object. Without a knot it warns and switches off at once.
class DialogueOnStart : public Component {
 public:
  Ref<StoryWrapper> _storyOnStart;
  std::string _knot;
  float _delay = 1;  // seconds of scaled time after the first frame

  template <class B>
  static void Describe(B& t) {
    t.Field("_storyOnStart", &DialogueOnStart::_storyOnStart);
    t.Field("_knot", &DialogueOnStart::_knot);
    t.Field("_delay", &DialogueOnStart::_delay);
    t.Check(&DialogueOnStart::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Start() override;

 private:
  Routine StartAtKnot();
};

// Starts `_knot` once every component of `_required` reported through
// StatisfyCondition: `_dialogueStart` fires, then the knot starts, exactly once.
class ConditionalDialogueStarter : public Component {
 public:
  Ref<StoryWrapper> _story;
  std::string _knot;
  ConfiguredEvent<> _dialogueStart;         // fired right before the knot starts
  std::vector<Ref<Component>> _required;    // the components that must report

  template <class B>
  static void Describe(B& t) {
    t.Field("_story", &ConditionalDialogueStarter::_story);
    t.Field("_knot", &ConditionalDialogueStarter::_knot);
    t.Field("_dialogueStart", &ConditionalDialogueStarter::_dialogueStart);
    t.Field("_required", &ConditionalDialogueStarter::_required);
    t.Operation("StatisfyCondition", ValueKind::Object, [](ConditionalDialogueStarter& s, const Value& v) {
      s.StatisfyCondition(ValueAs<Component*>(v));
    });
    t.Check(&ConditionalDialogueStarter::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // `component` reports in; a component not (or no longer) missing is ignored.
  void StatisfyCondition(Component* component);
  // The components still missing.
  const std::vector<Ref<Component>>& Missing() const { return _requiredList; }

  void Start() override;

 private:
  void FillRequiredList();
  std::vector<Ref<Component>> _requiredList;
  bool filled_ = false;
};

// Starts `_knot` on request, at most once per `_pauseTime` seconds and only while the
// runner holds no story.
class RecurringDialogue : public Component {
 public:
  Ref<StoryWrapper> _storyWrapper;
  std::string _knot;
  float _pauseTime = 30;  // seconds of scaled frame time after a start in which requests are ignored

  template <class B>
  static void Describe(B& t) {
    t.Field("_storyWrapper", &RecurringDialogue::_storyWrapper);
    t.Field("_knot", &RecurringDialogue::_knot);
    t.Field("_pauseTime", &RecurringDialogue::_pauseTime);
    t.Operation("TryPlayingDialogue", &RecurringDialogue::TryPlayingDialogue);
    t.Check(&RecurringDialogue::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void TryPlayingDialogue();
  bool IsPausing() const { return _timerRoutine.IsRunning(); }

  void Awake() override;

 private:
  Routine PlayAndPause();
  Ref<DialogueHandler> _dialogueHandler;
  RoutineHandle _timerRoutine;
};

// An ambient line in a bubble over `_speaker` while the player passes: entering the
// enter trigger shows the first line of `_knot` (unless any one-liner is up or
// pausing, or a dialogue holds the story); leaving the exit trigger closes it. After
// a line has closed, no one-liner anywhere shows for a random 5 to 10 seconds of
// game time. That pause is a process-wide deadline, so it also runs out when the
// scene or the one-liner's object goes away meanwhile.
class OneLiner : public Component {
 public:
  Ref<StoryWrapper> _storyWrapper;
  std::string _knot;
  Ref<Speaker> _speaker;
  Ref<SpeakerVisuals> _speakerVisuals;  // colours and offsets copied into the speaker's identity
  Ref<TriggerZone> _enterTrigger;
  Ref<TriggerZone> _exitTrigger;

  // Set while a one-liner's bubble is up or the pause after it runs.
  static inline bool s_hasBubble = false;
  // Game time at which the pause after the last closed line ends; negative while a
  // bubble is up (no pause running).
  static inline double s_nextLineAllowedAt = -1;

  template <class B>
  static void Describe(B& t) {
    t.Field("_storyWrapper", &OneLiner::_storyWrapper);
    t.Field("_knot", &OneLiner::_knot);
    t.Field("_speaker", &OneLiner::_speaker);
    t.Field("_speakerVisuals", &OneLiner::_speakerVisuals);
    t.Field("_enterTrigger", &OneLiner::_enterTrigger);
    t.Field("_exitTrigger", &OneLiner::_exitTrigger);
    t.Check(&OneLiner::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // True while a one-liner's bubble is up or the pause after it runs (clears the flag
  // once the pause is over).
  static bool HasBubble();
  // The bubble this one-liner shows, if any.
  UI_Speechbubble* Line() const { return _oneLiner.Get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ShowLine(Collider& other);
  void HandOverPause();
  void HideLine(Collider& other);
  void OverrideSpeakerEffects();
  Routine CloseBubbleRoutine();
  // Starts the pause before the next one-liner.
  void AllowNextLine();
  void SetTriggers(bool enterActive);

  Ref<DialogueHandler> _dialogueHandler;
  Ref<UI_Speechbubble> _oneLiner;
  RoutineHandle _closeBubbleRoutine;
  bool holdsPause_ = false;  // this one-liner's line set s_hasBubble and its pause has not started
  SubscriptionSet subs_;
};
