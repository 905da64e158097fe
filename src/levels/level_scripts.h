#pragma once
// Scripts of single levels that tie the story to what the player does: Molly's
// game of hide-and-seek between four places (MollyController), the character
// Buddy taking over while the frog's party waits in a special molehill
// (BuddyController), and a group of moles revealing one note bundle at each
// tunnel point (TunnelBuilder). The flies decision is in flies_decision.h. Most
// operations are entry points for the level's configured events.

#include <map>
#include <vector>

#include "characters/command_facade.h"
#include "characters/intents.h"
#include "characters/party_burrow.h"
#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "input/camera/camera_states.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "puzzle/note_reveal.h"
#include "puzzle/vevazu_note.h"
#include "story/story_wrapper.h"

// Molly walks door → in-between → shovel → home as the frog hides behind the
// bushes; every place has an action (what she does when sent on from there) and
// an arrival (what she does on getting there). Her place is whichever of the
// in-between, shovel and home points lies within 0.1 of her (in the plane), the
// door otherwise. The controller sits on the object of her trigger collider: any
// body entering it while it is on sends her back to the door.
class MollyController : public Component {
 public:
  enum class MollyPosition { Door = 0, Inbetween = 1, Shovel = 2, Home = 3 };

  Ref<CharacterEventHandler> _characterEventHandler;  // Molly's
  Ref<SpriteRenderer> _spriteRenderer;                // Molly's; flipped while she looks around
  Ref<Collider> _collider;                            // Molly's trigger; off once she has the shovel
  Ref<StoryWrapper> _story;
  Ref<VevazuNote> _homeNote;                          // solved: she goes home from the shovel
  Ref<SceneObject> _storyColliderAtHome;              // the talk zone switched on when she is home
  Ref<IntGameEvent> _onShowSection;                   // raised with 4 at the shovel
  Ref<SceneObject> _backpackShovel;                   // scaled out by its EasingOnEnable
  Ref<SceneObject> _hiddenShovel;                     // switched on when she takes the shovel
  Vector3 _homePosition, _doorPosition, _inbetweenPosition, _shovelPosition;  // world points

  static constexpr float kPlaceRadius = 0.1f;       // distance in the plane that counts as "at a place"
  static constexpr float kLookAroundPeriod = 1.25f;  // seconds between two flips while she looks around
  static constexpr int kShovelSection = 4;

  template <class B>
  static void Describe(B& t) {
    t.Field("_characterEventHandler", &MollyController::_characterEventHandler);
    t.Field("_spriteRenderer", &MollyController::_spriteRenderer);
    t.Field("_collider", &MollyController::_collider);
    t.Field("_story", &MollyController::_story);
    t.Field("_homeNote", &MollyController::_homeNote);
    t.Field("_storyColliderAtHome", &MollyController::_storyColliderAtHome);
    t.Field("_onShowSection", &MollyController::_onShowSection);
    t.Field("_backpackShovel", &MollyController::_backpackShovel);
    t.Field("_hiddenShovel", &MollyController::_hiddenShovel);
    t.Field("_homePosition", &MollyController::_homePosition);
    t.Field("_doorPosition", &MollyController::_doorPosition);
    t.Field("_inbetweenPosition", &MollyController::_inbetweenPosition);
    t.Field("_shovelPosition", &MollyController::_shovelPosition);
    t.Operation("HidingFirstBush", &MollyController::HidingFirstBush);
    t.Operation("HidingSecondBush", &MollyController::HidingSecondBush);
    t.Operation("VevazuHides", &MollyController::VevazuHides);
    t.Operation("ConsiderGoingHome", &MollyController::ConsiderGoingHome);
    t.Check(&MollyController::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The frog hides behind the first bush: Molly moves on when she is at the door.
  void HidingFirstBush();
  // The same behind the second bush, when she is at the in-between point.
  void HidingSecondBush();
  // While her collider is on: the action of her place.
  void VevazuHides();
  // Once her collider is off: every routine of hers stops and she walks home.
  void ConsiderGoingHome();

  MollyPosition ClosestPosition(Vector3 p) const;
  bool IsColliderOn() const;
  bool IsBusy() const { return _routine.IsRunning(); }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override { arrival_.Reset(); }
  void OnTriggerEnter(Collider& other) override;

 private:
  using Action = void (MollyController::*)();
  void PositionArrival();
  void UpdateState();
  void Run(const std::map<MollyPosition, Action>& actions);
  void WalkTo(Vector3 point);
  void StopRecorded();
  void Flip();

  void DoorPositionAction();
  void InbetweenPositionAction();
  void ShovelPositionAction();
  void HomePositionArrival();
  void DoorPositionArrival() {}
  void InbetweenPositionArrival();
  void ShovelPositionArrival();
  Routine LookAround();
  Routine ShovelRoutine();

  std::map<MollyPosition, Action> _mollyPositionAction, _mollyPositionArrival;  // filled when she starts
  RoutineHandle _routine;
  Subscription arrival_;
  ReportOnce reported_;
};

// Two seconds after the frog has gone into a special molehill, the player steers
// Buddy instead (once per scene); VevazuReturns brings the frog's party out and
// sends the frog on `_action`, and SetVevazuProtagonist hands control back.
class BuddyController : public Component {
 public:
  Ref<PlayerEventHandler> _vevazuEventHandler;       // the frog's facade
  Ref<SceneObject> _vevazuTransform;                 // the frog's object, followed by the camera again
  Ref<CharacterMovement> _vevazuCharacterMovement;   // the frog's movement driver
  Ref<ColliderBase> _collider;                       // off while Buddy leads
  Ref<SceneObject> _followVevazu, _events, _dust, _followBuddy;
  Ref<PlayerEventHandler> _playerEventHandler;       // Buddy's, enabled while he leads
  Ref<CharacterEventHandler> _characterEventHandler; // Buddy's plain facade, enabled otherwise
  Ref<MovementAction> _action;                       // the frog's order once it is out again
  Ref<StoryWrapper> _story;

  static constexpr float kTakeoverDelay = 2;  // seconds after the frog enters the burrow
  static constexpr const char* kKnot = "auftrittBuddy";

  template <class B>
  static void Describe(B& t) {
    t.Field("_vevazuEventHandler", &BuddyController::_vevazuEventHandler);
    t.Field("_vevazuTransform", &BuddyController::_vevazuTransform);
    t.Field("_vevazuCharacterMovement", &BuddyController::_vevazuCharacterMovement);
    t.Field("_collider", &BuddyController::_collider);
    t.Field("_followVevazu", &BuddyController::_followVevazu);
    t.Field("_events", &BuddyController::_events);
    t.Field("_dust", &BuddyController::_dust);
    t.Field("_followBuddy", &BuddyController::_followBuddy);
    t.Field("_playerEventHandler", &BuddyController::_playerEventHandler);
    t.Field("_characterEventHandler", &BuddyController::_characterEventHandler);
    t.Field("_action", &BuddyController::_action);
    t.Field("_story", &BuddyController::_story);
    t.Operation("VevazuReturns", &BuddyController::VevazuReturns);
    t.Operation("SetVevazuProtagonist", &BuddyController::SetVevazuProtagonist);
    t.Check(&BuddyController::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The frog's waiting party comes out, the frog's input off meanwhile (its
  // intent lock untouched); once out, the frog gets `_action`. While the frog is
  // not in the special-molehill state: a warning naming the frog, nothing else.
  void VevazuReturns();
  // The frog leads again: its input on, the camera on it, Buddy back to his own script.
  void SetVevazuProtagonist();
  bool HasTakenOver() const { return _vevazuHidingRoutine.Id() != 0; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override { stateEntered_.Reset(); }

 private:
  MovementState_SpecialMolehill* FrogBurrow() const;
  CameraStateHandler* Camera();
  void StateEntered(MovementState& state);
  Routine Takeover();
  Routine Returning();
  static void SetActive(const Ref<SceneObject>& o, bool active) {
    if (SceneObject* object = o.Get()) object->SetActive(active);
  }
  void SetBuddyLeads(bool leads);

  Ref<CameraStateHandler> _cameraStateHandler;
  // Kept after the takeover ends: its id tells that the one takeover happened.
  RoutineHandle _vevazuHidingRoutine;
  Subscription stateEntered_;
};

// A group of moles walks from tunnel point to tunnel point and reveals one note
// bundle of `_noteSwapper` at each, then walks to the finish. The moles line up
// 0.2 apart beside each point; each leg waits until every mole has arrived (it
// does not time out). `_destinations` needs a point per bundle: with fewer, the
// builder stops at the last point and reveals no further bundle.
class TunnelBuilder : public Component {
 public:
  std::vector<Ref<CharacterEventHandler>> _moles;
  std::vector<Ref<SceneObject>> _destinations;  // the tunnel points, one per bundle
  Ref<SceneObject> _finishingDestination;
  Ref<SceneObject> _blockageClearedDestination;
  ConfiguredEvent<> _finishingEvent;            // after the finishing walk
  Ref<SwapNotes> _noteSwapper;
  float _pauseInbetween = 0;                    // seconds after each reveal

  static constexpr float kMoleSpacing = 0.2f;   // along x between two moles
  static constexpr float kFinishDelay = 1;      // seconds before the finishing walk

  template <class B>
  static void Describe(B& t) {
    t.Field("_moles", &TunnelBuilder::_moles);
    t.Field("_destinations", &TunnelBuilder::_destinations);
    t.Field("_finishingDestination", &TunnelBuilder::_finishingDestination);
    t.Field("_blockageClearedDestination", &TunnelBuilder::_blockageClearedDestination);
    t.Field("_finishingEvent", &TunnelBuilder::_finishingEvent);
    t.Field("_noteSwapper", &TunnelBuilder::_noteSwapper);
    t.Field("_pauseInbetween", &TunnelBuilder::_pauseInbetween);
    t.Operation("StartBuildingTunnel", &TunnelBuilder::StartBuildingTunnel);
    t.Operation("BlockageCleared", &TunnelBuilder::BlockageCleared);
    t.Check(&TunnelBuilder::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts the building walk unless it runs (it may run again once done).
  void StartBuildingTunnel();
  // The moles walk to the left of `_blockageClearedDestination`.
  void BlockageCleared();
  bool IsBuilding() const { return _routine.IsRunning(); }

 private:
  Routine Building();
  // Mole i to the target's position shifted by side × 0.2 × i along x (side +1:
  // right of it, -1: left); nothing without a target.
  void SendMoles(const SceneObject* target, float side);
  bool AnyMoleComputingPath() const;
  bool AnyMoleOnTheWay() const;

  RoutineHandle _routine;
  ReportOnce reported_;
};
