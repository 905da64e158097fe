#pragma once
// The stork and party moments of single levels: the shadow of a flying stork
// sweeping over a destination while its wing sound swells and fades
// (StorkShadow), the stork that reacts to how many babies the frog has picked up
// (StorkSteve), and the spawner that fills the party with walking and flying
// insects heading for their places (PartyInsectsSpawner). Entry points for
// configured events.

#include <memory>
#include <vector>

#include "characters/command_facade.h"
#include "foundation/easing_on_enable.h"
#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "levels/placement_helpers.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "story/story_wrapper.h"

// A pass of the stork's shadow: 2 s from 12 units before the destination's mark
// to past it, shrinking to `_minScale` in the middle, the wing sound's volume
// following sin²; the shadow's alpha ("_BaseColor" of `_shadowMaterial`) fades
// in over 0.5 s and out over 0.5 s from 1.5 s on. The pass points are world
// positions applied as the mesh's local position (the mesh's parent frame is the
// world frame in the levels). A second pass started meanwhile runs beside the
// first on the same mesh.
class StorkShadow : public Component {
 public:
  Ref<SceneObject> _storkMesh;               // the shadow mesh crossing the screen
  Ref<AudioSource> _audioSource;             // the wing sound
  Vector3 _shadowOffset{-5.5f, 0.75f, -0.25f};  // start of the pass relative to the destination
  Ref<Material> _shadowMaterial;             // its "_BaseColor" alpha is faded
  float _maxAlpha = 0;                       // shadow opacity at full strength (set in the level data)
  float _minScale = 7.5f;                    // mesh scale in the middle of the pass
  float _maxScale = 10;                      // mesh scale at both ends
  Ref<GameEvent> _OnStorkAppeared;           // raised when a pass is over

  static constexpr float kPassLength = 12;   // units along x
  static constexpr float kPassRate = 0.5f;   // pass progress per second (2 s)
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kFadeOutDelay = 1.5f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_storkMesh", &StorkShadow::_storkMesh);
    t.Field("_audioSource", &StorkShadow::_audioSource);
    t.Field("_shadowOffset", &StorkShadow::_shadowOffset);
    t.Field("_shadowMaterial", &StorkShadow::_shadowMaterial);
    t.Field("_maxAlpha", &StorkShadow::_maxAlpha);
    t.Field("_minScale", &StorkShadow::_minScale);
    t.Field("_maxScale", &StorkShadow::_maxScale);
    t.Field("_OnStorkAppeared", &StorkShadow::_OnStorkAppeared);
    t.Operation("PlayAnimation", ValueKind::Object, [](StorkShadow& s, const Value& v) {
      if (SceneObject* o = ValueAs<SceneObject*>(v)) s.PlayAnimation(o->GetTransform());
    });
    t.Operation("PlayAnimationOtherDirection", ValueKind::Object, [](StorkShadow& s, const Value& v) {
      if (SceneObject* o = ValueAs<SceneObject*>(v)) s.PlayAnimationOtherDirection(o->GetTransform());
    });
    t.Check(&StorkShadow::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Left to right over the destination, the mesh turned -90° about z.
  void PlayAnimation(const Transform& destination);
  // The mirror image about the destination: right to left, turned +90°.
  void PlayAnimationOtherDirection(const Transform& destination);

  // The shadow is left invisible (alpha 0).
  void OnDisable() override;

 private:
  Routine AnimationRoutine(Vector3 startPos, Vector3 endPos);
  Routine FadeShadow(float alphaStart, float alphaEnd, float animationLength, float delay);
  void SetShadowColor(Color c);
};

// The stork reading "pickedup_babies" from the level's story: one baby or more
// takes its obstacle away, three or more make it happy and open the way out.
class StorkSteve : public Component {
 public:
  Ref<SceneObject> _transform;         // the stork
  Ref<Animator> _animator;             // "isHappy"
  Ref<StoryWrapper> _story;
  Ref<SceneObject> _storyEndCollider;  // may be none
  Ref<SceneObject> _navMeshObstacle;

  static constexpr const char* kVariable = "pickedup_babies";

  template <class B>
  static void Describe(B& t) {
    t.Field("_transform", &StorkSteve::_transform);
    t.Field("_animator", &StorkSteve::_animator);
    t.Field("_story", &StorkSteve::_story);
    t.Field("_storyEndCollider", &StorkSteve::_storyEndCollider);
    t.Field("_navMeshObstacle", &StorkSteve::_navMeshObstacle);
    t.Operation("SwitchPosition", ValueKind::Object, [](StorkSteve& s, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      s.SwitchPosition(o ? &o->GetTransform() : nullptr);
    });
    t.Operation("UpdateStory", &StorkSteve::UpdateStory);
    t.Operation("MakeSteveHappy", &StorkSteve::MakeSteveHappy);
    t.Check(&StorkSteve::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The stork moves under `newParent`, keeping its local position.
  void SwitchPosition(Transform* newParent);
  // Reads the babies picked up and reacts to their number.
  void UpdateStory();
  void MakeSteveHappy();
};

// Fills the party: one walking insect per `_insects` entry and one flying insect
// per `_flyingInsects` entry, each appearing on the spawn disc as a child of the
// spawner and setting off for its destination once its scale-in has finished.
// A spawn request while one runs is ignored; a later one spawns again.
class PartyInsectsSpawner : public Component {
 public:
  // One insect to spawn.
  struct Insect {
    Vector3 Destination;  // world position it heads for
    template <class B>
    static void Describe(B& t) {
      t.Field("Destination", &Insect::Destination);
    }
  };

  // Sets a new insect off when its first easing finishes (the scale-in; the
  // argument is not looked at). Made for the instance, it listens to the
  // instance's EasingOnEnable until the insect could be set off.
  class ListenToEasingBase {
   public:
    ListenToEasingBase(SceneObject* gameObject, Vector3 destination);
    virtual ~ListenToEasingBase() = default;
    virtual void OnEasingDone(bool finished) = 0;
    bool IsListening() const { return listening_.Active(); }

   protected:
    void StopListening() { listening_.Reset(); }
    Ref<SceneObject> _gameObject;
    Vector3 _destination;
    Ref<EasingOnEnable> _ease;

   private:
    Subscription listening_;
  };
  // A walker: the raw move of its CharacterEventHandler (without one it stays
  // where it appeared, still listening).
  class ListenToEasing : public ListenToEasingBase {
   public:
    using ListenToEasingBase::ListenToEasingBase;
    void OnEasingDone(bool finished) override;
  };
  // A flyer: its FlyToDestination gets the destination and is enabled.
  class ListenToEasingThenFly : public ListenToEasingBase {
   public:
    using ListenToEasingBase::ListenToEasingBase;
    void OnEasingDone(bool finished) override;
  };

  std::vector<TemplateRef> _walkingInsects;  // one is picked for every walker
  TemplateRef _flyingInsect;
  Vector3 _origin;                           // world centre of the spawn disc
  float _radius = 0.25f;                     // of the spawn disc
  std::vector<Insect> _insects;              // the walkers
  std::vector<Insect> _flyingInsects;        // the flyers

  static constexpr float kWalkerMinWait = 0.1f, kWalkerMaxWait = 0.5f;  // seconds between two walkers
  static constexpr float kFlyerMinWait = 0.25f, kFlyerMaxWait = 0.75f;  // seconds between two flyers

  template <class B>
  static void Describe(B& t) {
    t.Field("_walkingInsects", &PartyInsectsSpawner::_walkingInsects);
    t.Field("_flyingInsect", &PartyInsectsSpawner::_flyingInsect);
    t.Field("_origin", &PartyInsectsSpawner::_origin);
    t.Field("_radius", &PartyInsectsSpawner::_radius);
    t.Field("_insects", &PartyInsectsSpawner::_insects);
    t.Field("_flyingInsects", &PartyInsectsSpawner::_flyingInsects);
    t.Operation("SpawnInsects", &PartyInsectsSpawner::SpawnInsects);
    t.Check(&PartyInsectsSpawner::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void SpawnInsects();
  bool IsSpawning() const { return _spawnRoutine.IsRunning(); }

 private:
  Routine SpawnRoutine();
  // Each reports its completion by counting up `completed_`.
  Routine WalkingSpawn();
  Routine FlyingSpawn();
  // The instance on the spawn disc under this object, with its listener; null
  // when the template cannot be made.
  SceneObject* Spawn(const TemplateRef& insect, Vector3 destination, bool flying);

  RoutineHandle _spawnRoutine;
  int completed_ = 0;  // side spawns of the running spawn that have completed
  std::vector<std::unique_ptr<ListenToEasingBase>> listeners_;
  ReportOnce reported_;
};
