#pragma once
// Talk zones: a pair of trigger volumes around a character that starts its knot on
// the current level's story when the player walks in and stops it when the player
// walks away; the zone that never switches itself off; a collider switched off
// while dialogue runs; and the animal that starts a knot once the player lingered.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/triggers.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "story/story_wrapper.h"

class DialogueHandler;
class DialogueHinter;

// Waiting (enter zone on, exit zone off) or talking (exit zone on, enter zone off).
// A body tagged "Player" entering the enter zone stops the frog, turns the hinter's
// sprite towards it and starts `_knot`; leaving the exit zone while the zone can
// still talk stops that knot's dialogue. When a dialogue finishes the knot (or a
// stitch of it, which the runner reports by the bare knot), the zone switches itself
// off, moves to the knot's ".2ndtime" stitch, or stays as it was. The story is the
// current level's, taken at the zone's first frame.
class StoryCollider : public Component {
 public:
  enum class KnotFinishedBehaviour { disable = 0, secondTime = 1, unchanged = 2 };

  // For content checks: the story of the level record whose scene is `scenePath`, null
  // when no record names it. The scene flow sets it; unset, the zones' knots go unchecked.
  static inline std::function<const StoryWrapper*(Content&, const std::string& scenePath)> s_levelStoryForCheck;

  std::string _knot;                   // knot or knot.stitch; gains ".2ndtime" on the second visit
  Ref<DialogueHinter> _hint;           // optional speaker hint of this character
  KnotFinishedBehaviour _knotFinishedBehaviour = KnotFinishedBehaviour::disable;
  Ref<TriggerZone> _enterZone;         // the inner volume
  Ref<TriggerZone> _exitZone;          // the outer volume
  ConfiguredEvent<Rigidbody*> _event;  // with the entering player's body
  ConfiguredEvent<> _closingEvent;     // on the switch to the second visit, or switching off while talking

  template <class B>
  static void Describe(B& t) {
    t.Field("_knot", &StoryCollider::_knot);
    t.Field("_hint", &StoryCollider::_hint);
    t.Field("_knotFinishedBehaviour", &StoryCollider::_knotFinishedBehaviour);
    t.Field("_enterZone", &StoryCollider::_enterZone);
    t.Field("_exitZone", &StoryCollider::_exitZone);
    t.Field("_event", &StoryCollider::_event);
    t.Field("_closingEvent", &StoryCollider::_closingEvent);
    t.Operation("ResetStoryCollider", &StoryCollider::ResetStoryCollider);
    t.Operation("Disable", &StoryCollider::Disable);
    t.Operation("CloseStoryCollider", &StoryCollider::CloseStoryCollider);
    t.Check(&StoryCollider::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The first-frame set-up again (story, zones), then the hint back unless it shows.
  void ResetStoryCollider();
  // With a hint: closes it and both zones, waits while the hinter exists, then
  // deactivates the zone's object. Without a hint nothing happens.
  void Disable();
  // With a hint: closes it and deactivates the zone's object. Without one nothing happens.
  void CloseStoryCollider();

  const std::string& Knot() const { return _knot; }
  bool IsTalking() const { return _isTalking; }
  StoryWrapper* Story() const { return _story.Get(); }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 protected:
  // A dialogue ran out of content with these knots.
  virtual void FinishedKnot(const std::vector<std::string>& knotList);
  // The `disable` ending: only while talking, the closing event, then the object goes off.
  virtual void DisableGameObject();
  virtual void HandleExitZoneExit(Collider& other);
  // Back to waiting: the knot's dialogue stops and the hint returns.
  void ExitZone();
  bool CanTalkTo() const;

  bool _isTalking = false;

 private:
  void FindHandler();
  void LoadStory();
  void HandleEnterZoneEnter(Collider& other);
  void TryStopCharacterMovement(Collider& other);
  void LookAtProtagonist(Collider& other);
  bool KnotIsBeingFinished(const std::vector<std::string>& knotList) const;
  void SetKnotToSecondTime();
  bool InstantiateMutedHint() const;
  void SetZones(bool enterActive);
  void CloseHintIfShowing();
  Routine CloseWithHint();

  Ref<StoryWrapper> _story;
  Ref<DialogueHandler> _handler;
  bool reportedNoStory_ = false;
  SubscriptionSet subs_;
};

template <>
struct EnumNames<StoryCollider::KnotFinishedBehaviour> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"disable", 0}, {"secondTime", 1}, {"unchanged", 2}};
};

// A talk zone that never switches itself off: its `disable` ending only fires the
// closing event, and leaving counts only while talking.
class StoryColliderStaysActive : public StoryCollider {
 protected:
  void DisableGameObject() override;
  void HandleExitZoneExit(Collider& other) override;
};

// Switches `_collider` off whenever a dialogue enters a knot and on again when any
// dialogue finishes (a stopped dialogue leaves it off).
class DisableColliderOnStory : public Component {
 public:
  Ref<ColliderBase> _collider;

  template <class B>
  static void Describe(B& t) {
    t.Field("_collider", &DisableColliderOnStory::_collider);
    t.Operation("EnableCollider", &DisableColliderOnStory::EnableCollider);
    t.Check(&DisableColliderOnStory::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void EnableCollider(bool enable);

  void Start() override;

 private:
  // For the component's whole life from its first frame.
  SubscriptionSet subs_;
  Ref<DialogueHandler> _dialogueHandler;
};

// Starts `_knot` once the player has lingered `_waitUntilHinting` seconds in the enter
// trigger's area (the wait repeats while a dialogue holds the story), once until the
// player leaves the exit trigger. Contacts are not filtered by tag: the triggers'
// layers decide who counts.
class HintingAnimal : public Component {
 public:
  Ref<StoryWrapper> _story;
  std::string _knot;
  float _waitUntilHinting = 5;  // seconds of scaled time
  Ref<TriggerZone> _enterTrigger;
  Ref<TriggerZone> _exitTrigger;

  template <class B>
  static void Describe(B& t) {
    t.Field("_story", &HintingAnimal::_story);
    t.Field("_knot", &HintingAnimal::_knot);
    t.Field("_waitUntilHinting", &HintingAnimal::_waitUntilHinting);
    t.Field("_enterTrigger", &HintingAnimal::_enterTrigger);
    t.Field("_exitTrigger", &HintingAnimal::_exitTrigger);
    t.Operation("GiveHint", ValueKind::Float,
                [](HintingAnimal& h, const Value& v) { h.GiveHint(ValueAs<float>(v)); });
    t.Check(&HintingAnimal::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts the delayed knot unless one is already recorded (waiting or started).
  void GiveHint(float delay);
  bool HintRecorded() const { return hintRecorded_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void GiveHint(Collider& other);
  void StopGivingHint(Collider& other);
  Routine GiveDelayedHint(float delay);

  Ref<DialogueHandler> _dialogueHandler;
  RoutineHandle _hintingRoutine;
  // The routine stays recorded after it started the knot, until the player leaves.
  bool hintRecorded_ = false;
  SubscriptionSet subs_;
};
