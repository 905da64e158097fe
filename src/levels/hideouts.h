#pragma once
// Hideouts: spots where a character hides. Tapped, a Hideout sends the frog
// there; on arrival the frog is drawn behind it, a circular timer sprite fills
// for a second and fades, and after the hiding time the hideout raises its
// events. A GroupHiding is a set of spots used at once by the frog and the
// whole line following it: every member is given the nearest free spot
// (greedily, the frog first, then the line in order), the followers leave the
// line and walk to theirs, and the group event fires the hiding time after the
// frog's arrival. A new order to the frog cancels the hiding and the followers
// line up behind it again in their old order.

#include <memory>
#include <optional>
#include <vector>

#include "characters/command_facade.h"
#include "characters/followers.h"
#include "characters/intents.h"
#include "foundation/game_events.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// The circular timer sprite shown while hiding: "_timer" fills 0 to 1 over one
// second of frame time, then "_alpha" fades 1 to 0 over a third of a second and
// the timer's object deactivates itself. Written to the sprite's own material.
class HideoutTimer : public Component {
 public:
  Ref<SpriteRenderer> _spriteRenderer;  // the timer sprite (none: the one on this object)
  float _timer = 0;                     // seconds counted (not configured)

  static constexpr float kFadeRate = 3.0f;  // fade progress per second

  template <class B>
  static void Describe(B& t) {
    t.Field("_spriteRenderer", &HideoutTimer::_spriteRenderer);
    t.Operation("StopHidingTimer", &HideoutTimer::StopHidingTimer);
  }

  // Takes the sprite's own material instance.
  void Awake() override;
  // ResetTimer, then the fill starts.
  void OnEnable() override;
  // Stops the fill; starts the fade-out unless one runs.
  void StopHidingTimer();
  // `_timer`, "_timer" 0 and "_alpha" 1.
  void ResetTimer();

  Material* TimerMaterial() const { return _timerMaterial; }
  bool IsFilling() const { return _timerRoutine.IsRunning(); }
  bool IsFading() const { return _fadeOutRoutine.IsRunning(); }

 private:
  Routine TimerRoutine();
  Routine FadeOutRoutine();
  void SetProperty(const char* name, float value);
  Material* _timerMaterial = nullptr;  // owned by the sprite renderer
  RoutineHandle _timerRoutine;
  RoutineHandle _fadeOutRoutine;
};

// A single hiding spot.
class Hideout : public IntentSource {
 public:
  Ref<HideoutTimer> _hideoutTimer;  // shown while hiding
  Ref<GameEvent> _OnHiding;         // raised when the hiding time has passed
  float _hidingTime = 2;            // seconds from arrival to the hiding events

  template <class B>
  static void Describe(B& t) {
    t.Field("_hideoutTimer", &Hideout::_hideoutTimer);
    t.Field("_OnHiding", &Hideout::_OnHiding);
    t.Field("_hidingTime", &Hideout::_hidingTime);
    t.Operation("Hide", ValueKind::None, [](Hideout& h, const Value&) { h.Hide(nullptr); });
  }

  // Raised just before `_OnHiding`.
  Event<> OnHiding;

  // A new HideIntent for this spot.
  IntentRef GetIntent() override;
  // Restarts the hiding routine: the character hides (drawn behind), the timer
  // shows, and after `_hidingTime` the hiding events fire.
  void StartHiding(CharacterEventHandler& character);
  // Stops the hiding; an active timer fades out.
  void CancelHiding(CharacterEventHandler& character);
  // OnHiding, then `_OnHiding`.
  void Hide(CharacterEventHandler* character);
  bool IsHiding() const { return hidingRoutine_.IsRunning(); }

 private:
  Routine HidingRoutine(Ref<CharacterEventHandler> character);
  RoutineHandle hidingRoutine_;
};

// Walk to a hideout and hide there; the intent stays current while hiding, so
// the next order cancels the hiding.
class HideIntent : public ICharacterIntent {
 public:
  explicit HideIntent(Hideout* hideout) : _hideOut(hideout) {}
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override;
  void OnAssigned(CharacterEventHandler& handler) override;
  // StartHiding, then arrived.
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler& handler) override;
  // OnAssigned again unless arrived.
  void Recalculate(CharacterEventHandler& handler) override;
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_hideOut); }

 private:
  Ref<Hideout> _hideOut;
  bool _arrived = false;
};

// Fires its event when its hideout's hiding time has passed; by default once
// (its object deactivates itself).
class HideoutEvent : public Component {
 public:
  Ref<Hideout> _hideout;
  ConfiguredEvent<> _event;
  bool _disableAfterwards = true;

  template <class B>
  static void Describe(B& t) {
    t.Field("_hideout", &HideoutEvent::_hideout);
    t.Field("_event", &HideoutEvent::_event);
    t.Field("_disableAfterwards", &HideoutEvent::_disableAfterwards);
    t.Operation("Raise", &HideoutEvent::Raise);
    t.Check(&HideoutEvent::CheckContent);
  }

  void OnEnable() override;
  void OnDisable() override { subscription_.Reset(); }
  void Raise();

 private:
  void CheckContent(ContentCheck& check) const;
  Subscription subscription_;
};

// One spot of a group hiding and who took it.
struct PossibleHideout {
  Ref<::Hideout> Hideout;                // the spot (only its position is used)
  Ref<CharacterEventHandler> Character;  // the character hiding there
  Ref<::Follower> Follower;              // that character's follower link, when taken out of the line
  Ref<CanBeFollowed> Lead;               // the link that follower was following
};

// A set of spots used at once by the frog and its line.
class GroupHiding : public IntentSource {
 public:
  std::vector<Ref<Hideout>> _hideouts;  // the spots, in preference order for ties
  Ref<HideoutTimer> _hideoutTimer;      // one timer for the group
  Ref<IntGameEvent> _OnHiding;          // raised with `_index` when the hiding time has passed
  int _index = 0;
  float _hidingTime = 2;                // seconds from the lead's arrival to `_OnHiding`

  template <class B>
  static void Describe(B& t) {
    t.Field("_hideouts", &GroupHiding::_hideouts);
    t.Field("_hideoutTimer", &GroupHiding::_hideoutTimer);
    t.Field("_OnHiding", &GroupHiding::_OnHiding);
    t.Field("_index", &GroupHiding::_index);
    t.Field("_hidingTime", &GroupHiding::_hidingTime);
    t.Operation("Hide", ValueKind::None, [](GroupHiding& g, const Value&) { g.Hide(nullptr); });
  }

  const std::vector<Ref<Hideout>>& Hideouts() const { return _hideouts; }

  // A new GroupHidingCoordinatorIntent for this group (given to the tapping lead).
  IntentRef GetIntent() override;
  // Restarts the group hiding routine (the lead arrived).
  void StartHiding(CharacterEventHandler& character);
  // `_OnHiding` with `_index`.
  void Hide(CharacterEventHandler* character);
  // Stops the group hiding; an active timer fades out; every given character's
  // draw order goes back to normal.
  void CancelHiding(const std::vector<CharacterEventHandler*>& characters);
  bool IsHiding() const { return hidingRoutine_.IsRunning(); }

 private:
  Routine HidingRoutine(Ref<CharacterEventHandler> character);
  RoutineHandle hidingRoutine_;
};

// The lead's intent of a group hiding: it assigns the spots and sends every
// member to its spot; the lead's arrival starts the hiding of the whole group.
class GroupHidingCoordinatorIntent : public ICharacterIntent {
 public:
  using Slot = std::shared_ptr<PossibleHideout>;

  // One free slot per spot of `hideouts`, in order.
  GroupHidingCoordinatorIntent(GroupHiding* group, const std::vector<Ref<Hideout>>& hideouts);

  // The lead takes the nearest spot, then each follower in line order the
  // nearest left (leaving the line); then everyone is sent to their spots.
  void OnAssigned(CharacterEventHandler& lead) override;
  // The spot of the first slot this character took; its own position when none.
  std::optional<Vector3> GetDestination(CharacterEventHandler& character) override;
  // Unless hidden: every character with a slot walks to its spot.
  void Recalculate(CharacterEventHandler& character) override;
  // The group hiding starts (also while followers are on their way).
  void OnArrived(CharacterEventHandler& character) override;
  // The followers taken out rejoin in their old order; the hiding is cancelled.
  void OnCancelled(CharacterEventHandler& character) override;
  bool IsValid(CharacterEventHandler&) override { return true; }

  bool IsHidden() const { return _isHidden; }
  void SetHidden(bool hidden) { _isHidden = hidden; }
  // The Character of every taken slot, in taken order.
  std::vector<CharacterEventHandler*> GetHiddenCharacters() const;
  // The free slot whose spot is nearest (ties to the earlier slot); none when
  // no slot is free.
  Slot FindClosestHideout(const Transform& character) const;
  // Moves a free slot to the end of the taken ones and records who took it;
  // any other slot, or none, is ignored.
  void ClaimSlot(CharacterEventHandler* character, const Slot& slot, Follower* follower, CanBeFollowed* lead);
  void AssignLeader(CharacterEventHandler* character, const Slot& slot) {
    ClaimSlot(character, slot, nullptr, nullptr);
  }
  // Takes the follower out of the line (noting whom it followed), then claims.
  void AssignFollower(Follower* follower, CharacterEventHandler* character, const Slot& slot);
  // The links behind `lead` in line order (the lead itself never listed).
  static std::vector<CanBeFollowed*> FollowerSnapshot(CanBeFollowed* lead);

  const std::vector<Slot>& PossibleHideouts() const { return _possibleHideouts; }
  const std::vector<Slot>& TakenHideouts() const { return _takenHideouts; }

 private:
  Ref<GroupHiding> _groupHiding;
  std::vector<Slot> _possibleHideouts;
  std::vector<Slot> _takenHideouts;
  bool _isHidden = false;
};
