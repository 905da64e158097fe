#pragma once
// Ambient critters that liven a level.
//
// An `Animal` pops in when it is activated and turns its sprite towards the
// player while the player is inside its trigger. A `DistanceKeeper` keeps a
// critter at a set distance from a body (usually the player's), either walking on
// the navigation mesh and hiding by shrinking away when cornered, or flying on a
// damped spring. `FlipSpriteByMovement` turns a sprite to face the way it moves.

#include <memory>

#include "characters/character_movement.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

// Pops in (scale 0 to 1 over a second, easeInOutCubic) whenever it is activated
// at scale 0, and faces the player while a body tagged "Player" is in its trigger.
class Animal : public Component {
 public:
  Ref<SceneObject> _Transform;             // the object that is scaled
  Ref<SpriteRenderer> _SpriteRenderer;     // flipped to face the player
  bool isHiddenAtStart = false;            // starts shrunk to 0 and inactive

  template <class B>
  static void Describe(B& t) {
    t.Field("_Transform", &Animal::_Transform);
    t.Field("_SpriteRenderer", &Animal::_SpriteRenderer);
    t.Field("isHiddenAtStart", &Animal::isHiddenAtStart);
  }

  // The sprite's sorting layer when the animal was created.
  int GetInitialLayerID() const { return layerID; }
  bool IsPoppingIn() const { return popIn_.IsRunning(); }
  bool IsPlayerInRange() const { return playerInRange; }

  void Awake() override;
  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  Routine PopIn();
  Routine FacePlayer();
  int layerID = 0;
  Ref<SceneObject> playerTransform;
  bool playerInRange = false;
  RoutineHandle popIn_, facing_;
};

class DistanceKeeperStrategy;

// Keeps its critter at the radius of its sphere trigger from the body passed to
// KeepDistance, from then on; each call starts afresh. Sits on a child of the
// critter's root object.
class DistanceKeeper : public Component {
 public:
  enum class DistanceMode { NavMesh = 0, Airborne = 1 };
  DistanceMode _distanceMode = DistanceMode::NavMesh;
  Ref<SphereCollider> _collider;  // its radius is the distance kept (read at the first frame)

  template <class B>
  static void Describe(B& t) {
    t.Field("_distanceMode", &DistanceKeeper::_distanceMode);
    t.Field("_collider", &DistanceKeeper::_collider);
    t.Operation("KeepDistance", &DistanceKeeper::KeepDistance);
  }

  // Replaces the strategy with a fresh one for `_distanceMode`, keeping away from
  // `repellent` (none: ignored with a warning).
  void KeepDistance(Rigidbody* repellent);
  float GetDistance() const { return _distance; }
  DistanceKeeperStrategy* GetStrategy() const { return _strategy.get(); }

  // The walking strategy's shrink and grow, a routine of this component. It is
  // kept here rather than in the strategy so that a strategy that replaces
  // another still sees a running animation and waits for it.
  RoutineHandle& HidingAnimation() { return hidingAnimation_; }

  void Start() override;
  void Update() override;

 private:
  float _distance = 0;
  std::shared_ptr<DistanceKeeperStrategy> _strategy;
  RoutineHandle hidingAnimation_;
};

template <>
struct EnumNames<DistanceKeeper::DistanceMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"NavMesh", 0}, {"Airborne", 1}};
};

// How a keeper keeps its distance; a plain object owned by its keeper.
class DistanceKeeperStrategy {
 public:
  DistanceKeeperStrategy(DistanceKeeper& keeper, Rigidbody* repellent, float distance);
  virtual ~DistanceKeeperStrategy() = default;
  DistanceKeeperStrategy(const DistanceKeeperStrategy&) = delete;
  DistanceKeeperStrategy& operator=(const DistanceKeeperStrategy&) = delete;

  // One frame of keeping distance.
  virtual void Step() = 0;
  Vector3 Destination() const { return _destination; }

 protected:
  Ref<DistanceKeeper> _distanceKeeper;
  Ref<Rigidbody> _repellent;
  float _distance;
  Vector3 _destination{0, 0, 0};
};

// A damped spring on the distance that moves the keeper's parent in the x-y
// plane: pulled in from beyond the distance, pushed out from within, it settles
// on the ring of that radius around the repellent.
class AirborneDistanceKeeper : public DistanceKeeperStrategy {
 public:
  AirborneDistanceKeeper(DistanceKeeper& keeper, Rigidbody* repellent, float distance);
  void Step() override;
  float Speed() const { return _speed; }

 private:
  Ref<SceneObject> _parent;
  float _accelFactor = 6.0f;  // per second squared
  float _damping = 4.0f;      // per second
  float _speed = 0;           // units per second, towards the repellent
};

// Walks the critter (its `CharacterMovement`) to a point on the navigation mesh
// at the distance from the repellent; when the last escape point lies within
// 0.75 of the distance from the repellent, the critter is cornered and shrinks
// away until the repellent has moved off. Walking waits for a first sampled point.
class NavMeshDistanceKeeper : public DistanceKeeperStrategy,
                              public std::enable_shared_from_this<NavMeshDistanceKeeper> {
 public:
  enum class State { Walking = 0, Hiding = 1 };

  NavMeshDistanceKeeper(DistanceKeeper& keeper, Rigidbody* repellent, float distance);
  void Step() override;
  State GetState() const { return _state; }
  bool HasDestination() const { return hasDestination_; }

 private:
  void HidingTest();
  void Hide();
  void StopHiding();
  void StartAnimation(Vector3 from, Vector3 to, bool walkAtEnd);
  static Routine Animate(std::weak_ptr<NavMeshDistanceKeeper> self, Ref<DistanceKeeper> keeper,
                         Ref<SpriteRenderer> sprite, Vector3 from, Vector3 to, bool walkAtEnd);

  Ref<SceneObject> _transform;
  Ref<CharacterMovement> _movement;
  Ref<SpriteRenderer> _spriteRenderer;
  State _state = State::Walking;
  bool hasDestination_ = false;
};

// Flips its sprite to face the way its object moves along x, once the smoothed
// velocity exceeds 0.05 units per second. Frames of no time (time scale 0) are skipped.
class FlipSpriteByMovement : public Component {
 public:
  Ref<SpriteRenderer> _spriteRenderer;

  template <class B>
  static void Describe(B& t) {
    t.Field("_spriteRenderer", &FlipSpriteByMovement::_spriteRenderer);
  }

  float SmoothedVelocityX() const { return smoothedVelocityX; }

  void Awake() override;
  void Update() override;

 private:
  float xPos = 0;               // x in the previous frame
  float smoothedVelocityX = 0;  // units per second
  bool warned_ = false;
};
