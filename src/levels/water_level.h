#pragma once
// The pond levels, in which water lines rise and fall. A WaterheightController
// owns one line, moves it at constant speed and hands every height to the water
// shader of its notes. Around it: a trigger that sends a line to a preset
// height, a world fact added once a line has arrived high enough, garbage that
// bobs on the line until the pond is drained, the pond finale that evens out and
// raises all lines and reveals two rows of notes, the drain sequence that walks
// the frog and installs the final navigation mesh, and small scene pieces (a
// pipe's water, fish animations, an object shown only while a target stands off
// water, a sampling of the managed links after each mesh swap). Every public
// operation is an entry point for configured and animation events.

#include <vector>

#include "characters/command_facade.h"
#include "characters/intents.h"
#include "characters/navmesh_upkeep.h"
#include "foundation/report_once.h"
#include "foundation/world_facts.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/navigation/navigation.h"
#include "platform/render/render.h"
#include "puzzle/note_reveal.h"
#include "puzzle/shader_drivers.h"

// Owns one water line. An animated change moves the line at `_speed` units per
// second and ends with OnWaterHeightReached; an immediate one raises nothing.
// Every animated change runs on its own: a running one is not stopped, so two
// changes on one line both write heights until each has arrived.
class WaterheightController : public Component {
 public:
  Ref<SetWaterVevazuNotes> _setWaterVevazuNotes;  // receives every new height
  float _initialWaterLine = -1.3f;                 // the height when the level starts
  float _speed = 0.1f;                             // units per second of an animated change; 0 or less: at once

  template <class B>
  static void Describe(B& t) {
    t.Field("_setWaterVevazuNotes", &WaterheightController::_setWaterVevazuNotes);
    t.Field("_initialWaterLine", &WaterheightController::_initialWaterLine);
    t.Field("_speed", &WaterheightController::_speed);
    t.Operation("SetNewWaterline", &WaterheightController::SetNewWaterline);
    t.Operation("SetNewWaterlineImmediately", &WaterheightController::SetNewWaterlineImmediately);
    // The routine's content form starts it on this controller, as SetNewWaterline does.
    t.Operation("AnimateWaterline", ValueKind::Float, [](WaterheightController& c, const Value& v) {
      c.StartRoutine(c.AnimateWaterline(ValueAs<float>(v)));
    });
    t.Check(&WaterheightController::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised with the height when an animated change arrives (inside the call that
  // started it when the line already stands there).
  Event<float> OnWaterHeightReached;

  float Waterline() const { return _waterline; }
  // Starts an animated change to `heigth` on this controller.
  void SetNewWaterline(float heigth);
  // Sets and passes on the height at once; no event.
  void SetNewWaterlineImmediately(float height);
  // The animated change to `height` (callers start it on this controller): every
  // frame the line moves by frame time · `_speed` toward it, then it stands there
  // exactly and OnWaterHeightReached is raised. With `_speed` 0 or less (a content
  // error; logged once) the change arrives at once.
  Routine AnimateWaterline(float height);

  void Awake() override;
  void Start() override;

 private:
  // Sets the line and hands it to the shader driver.
  void Apply(float height);
  // The arrival: the exact height, passed on, then the event.
  void Arrive(float height);

  float _waterline = 0;  // the current height (the initial line from the first Awake on)
  ReportOnce reported_;
};

// Sends a line to a preset height.
class ApplyWaterheightChange : public Component {
 public:
  Ref<WaterheightController> _waterheightController;
  float _newHeight = 0;

  template <class B>
  static void Describe(B& t) {
    t.Field("_waterheightController", &ApplyWaterheightChange::_waterheightController);
    t.Field("_newHeight", &ApplyWaterheightChange::_newHeight);
    t.Operation("ApplyChange", &ApplyWaterheightChange::ApplyChange);
    t.Check(&ApplyWaterheightChange::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts the animated change to `_newHeight` on the controller.
  void ApplyChange();

 private:
  ReportOnce reported_;
};

// Adds its fact once its line has arrived at `_minimumHeight` or above: only an
// animated change's arrival counts, not the heights passed on the way nor an
// immediate change. Acting switches its object off, which ends the listening.
class AddWorldFactByWaterheight : public AddWorldFact {
 public:
  Ref<WaterheightController> _controller;
  float _minimumHeight = 0;

  template <class B>
  static void Describe(B& t) {
    AddWorldFact::Describe(t);
    t.Field("_controller", &AddWorldFactByWaterheight::_controller);
    t.Field("_minimumHeight", &AddWorldFactByWaterheight::_minimumHeight);
    t.Operation("CheckHeightReached", &AddWorldFactByWaterheight::CheckHeightReached);
    t.Check(&AddWorldFactByWaterheight::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The arrival listener: Invoke() when `waterheight` ≥ `_minimumHeight`.
  void CheckHeightReached(float waterheight);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription reached_;
  ReportOnce reported_;
};

// Bobs its sprite on the water line: every frame the sprite sits at the line's
// height (in this object's frame) and sways on two sines. Once the line is at or
// below `_floorHeight` it switches itself off, and the sprite stays where it was
// last put.
class FloatingGarbage : public Component {
 public:
  Ref<WaterheightController> _waterHeightController;
  Ref<SpriteRenderer> _sprite;
  float _floorHeight = 0;   // the pond's floor: no bobbing at or below it
  float _xSpeed = 2;        // radians per second of the sideways sway
  float _ySpeed = 1;        // radians per second of the bob
  float _xWidth = 1;        // units of the sideways sway
  float _yWidth = 0.5f;     // units of the bob

  template <class B>
  static void Describe(B& t) {
    t.Field("_waterHeightController", &FloatingGarbage::_waterHeightController);
    t.Field("_sprite", &FloatingGarbage::_sprite);
    t.Field("_floorHeight", &FloatingGarbage::_floorHeight);
    t.Field("_xSpeed", &FloatingGarbage::_xSpeed);
    t.Field("_ySpeed", &FloatingGarbage::_ySpeed);
    t.Field("_xWidth", &FloatingGarbage::_xWidth);
    t.Field("_yWidth", &FloatingGarbage::_yWidth);
    t.Check(&FloatingGarbage::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The phase of the sway, random in [0, 2π] from creation on (`_Offset`).
  float GetOffset() const { return _offset; }
  void SetOffset(float offset) { _offset = offset; }

  void Awake() override;
  void Update() override;

 private:
  float _offset = 0;
  float _zOffset = 0;  // the sprite's local z when created
  ReportOnce reported_;
};

// The pond finale. From the level's start it waits until no line of the pond is
// below -1.5 and then reveals the lower row. FillPond drops the cave's line to
// -2.5, brings every pond line to the highest one, then all to
// `_filledPondHeight`, and reveals the middle row, after which `_finishedEvent`
// is invoked. A phase ends once each of its lines has reported the phase's
// height, each counted once: reports of other, earlier changes do not count.
class PondFiller : public Component {
 public:
  std::vector<Ref<WaterheightController>> _controllers;  // the pond's lines
  Ref<WaterheightController> _hoehleWaterline;           // the cave's line
  Ref<SwapNotes> _lowerRow;
  Ref<SwapNotes> _middleRow;
  float _filledPondHeight = 0;
  ConfiguredEvent<> _finishedEvent;

  static constexpr float kThreshold = -1.5f;   // the lower row shows once every line is at least this high
  static constexpr float kDrainedCave = -2.5f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_controllers", &PondFiller::_controllers);
    t.Field("_hoehleWaterline", &PondFiller::_hoehleWaterline);
    t.Field("_lowerRow", &PondFiller::_lowerRow);
    t.Field("_middleRow", &PondFiller::_middleRow);
    t.Field("_filledPondHeight", &PondFiller::_filledPondHeight);
    t.Field("_finishedEvent", &PondFiller::_finishedEvent);
    t.Operation("FillPond", &PondFiller::FillPond);
    t.Operation("OnFillComplete", &PondFiller::OnFillComplete);
    t.Check(&PondFiller::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts the finale (once per call); nothing without a pond line.
  void FillPond();
  // No pond line is below -1.5 (true without lines).
  bool AllAboveThreshold() const;
  // The highest pond line (-infinity without lines).
  float GetMaxHeight() const;
  // Sends every pond line to `target` and ends once each has reported it.
  Routine RunPhase(float target);
  // Reveals the middle row, then invokes `_finishedEvent`.
  void OnFillComplete();
  bool IsWaitingForThreshold() const { return threshold_.IsRunning(); }

  void Start() override;

 private:
  Routine ThresholdRoutine();
  Routine FillRoutine();
  bool HasLines() const;

  RoutineHandle threshold_;
  ReportOnce reported_;
};

// The drain sequence: the frog walks (its input blocked) and, on its first
// arrival, the final links open, the final navigation mesh replaces the current
// one, input comes back and the frog is warped in place on the new mesh. The
// drain acts once; a walk that never arrives leaves the input blocked.
class WaterDrainController : public Component {
 public:
  Ref<PlayerEventHandler> _playerEventHandler;
  Ref<MovementAction> _movementAction;  // the move the frog makes
  Ref<NavMeshUpdater> _navMeshUpdater;
  Ref<NavMeshData> _finalNavMesh;
  std::vector<Ref<NavMeshLink>> _links;

  template <class B>
  static void Describe(B& t) {
    t.Field("_playerEventHandler", &WaterDrainController::_playerEventHandler);
    t.Field("_movementAction", &WaterDrainController::_movementAction);
    t.Field("_navMeshUpdater", &WaterDrainController::_navMeshUpdater);
    t.Field("_finalNavMesh", &WaterDrainController::_finalNavMesh);
    t.Field("_links", &WaterDrainController::_links);
    t.Operation("StartDraining", &WaterDrainController::StartDraining);
    t.Operation("Backup", &WaterDrainController::Backup);
    t.Operation("VevazuArrived", &WaterDrainController::VevazuArrived);
    t.Check(&WaterDrainController::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Gives the frog the move, blocks its input and waits for its arrival.
  void StartDraining();
  // The arrival: stops waiting, then VevazuArrived.
  void Backup();
  // The first time only: links on and managed, the final mesh in, input back,
  // the frog warped in place.
  void VevazuArrived();
  bool IsContentFinished() const { return _contentFinished; }

 private:
  bool _contentFinished = false;
  Subscription arrival_;
  ReportOnce reported_;
};

// A blocked pipe's water: hidden when it first runs, a trickle at the first
// wiggle, the full flow once it falls.
class BlockedWaterPipe : public Component {
 public:
  Ref<ParticleSystem> _waterParticles;
  Ref<ParticleSystem> _waterParticlesFull;

  template <class B>
  static void Describe(B& t) {
    t.Field("_waterParticles", &BlockedWaterPipe::_waterParticles);
    t.Field("_waterParticlesFull", &BlockedWaterPipe::_waterParticlesFull);
    t.Operation("FirstWiggle", &BlockedWaterPipe::FirstWiggle);
    t.Operation("Falling", &BlockedWaterPipe::Falling);
    t.Check(&BlockedWaterPipe::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The trickle's object on, and it plays.
  void FirstWiggle();
  // The trickle stops; the full flow's object on, and it plays.
  void Falling();

  void Start() override;
};

// Sets the fish animations' bools "frightened" and "swimming" on every listed
// controller whose object is active in the hierarchy; the others are skipped.
class FrightenedFish : public Component {
 public:
  std::vector<Ref<Animator>> _animator;

  template <class B>
  static void Describe(B& t) {
    t.Field("_animator", &FrightenedFish::_animator);
    t.Operation("SetFrightened", &FrightenedFish::SetFrightened);
    t.Operation("SetSwimming", &FrightenedFish::SetSwimming);
  }

  void SetFrightened(bool isFrightened);
  void SetSwimming(bool isSwimming);

 private:
  void SetOnActive(const char* parameter, bool value);
};

// Shows `_enable` exactly while `_target` stands on the navigation mesh off water,
// checked on every (`_checkRate` + 1)-th frame within 0.1 of the target; where no
// mesh is found `_enable` keeps its state.
class ActivateByPosition : public Component {
 public:
  Ref<SceneObject> _target;
  Ref<SceneObject> _enable;
  int _checkRate = 4;  // frames counted past before each check

  static constexpr float kSampleDistance = 0.1f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_target", &ActivateByPosition::_target);
    t.Field("_enable", &ActivateByPosition::_enable);
    t.Field("_checkRate", &ActivateByPosition::_checkRate);
    t.Check(&ActivateByPosition::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Update() override;

 private:
  int _frameCounter = 0;
  ReportOnce reported_;
};

// After every navigation-mesh swap of `_updater`, samples both ends of each
// managed link within 0.01; it changes nothing.
class SampleOffMeshLink : public Component {
 public:
  Ref<NavMeshUpdater> _updater;

  static constexpr float kSampleDistance = 0.01f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_updater", &SampleOffMeshLink::_updater);
    t.Check(&SampleOffMeshLink::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Link ends found on the mesh at the latest swap.
  int EndsFoundAtLastSwap() const { return endsFound_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void SampleLinks();
  Subscription swapped_;
  int endsFound_ = 0;
};
