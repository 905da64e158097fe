#pragma once
// The flies decision of the first levels: for ten seconds the frog may eat the
// flies around it; five or more eaten makes flies food for the rest of the run,
// otherwise they stay friends. The outcome is a persistent world fact
// ("PERSIST_FliesAreFood" or "PERSIST_FliesAreFriends") that later levels and the
// story read. Edible flies (CollectibleFly) can be tapped exactly while flies are
// food; a fly graveyard (FlyGraveyard) stacks the dead ones in a pyramid.

#include <memory>
#include <optional>
#include <vector>

#include "characters/generic_intents.h"
#include "foundation/game_events.h"
#include "platform/content/content.h"
#include "platform/core/core.h"

class CollectibleFly;

// Runs the ten-second window and keeps the process-wide answer. `s_food` is not
// stored: every run starts with flies not edible, whatever the stored facts say,
// until a decision or an eaten fly sets it.
class FliesFriendsOrFood : public Component {
 public:
  Ref<SceneObject> _storyTrigger;  // activated when the decision is made
  int _eatenFlyCounter = 0;        // flies eaten since the scene started

  static constexpr float kDecisionSeconds = 10;  // length of the window
  static constexpr int kFoodCount = 5;           // flies eaten within it that make them food
  static constexpr const char* kFoodFact = "PERSIST_FliesAreFood";
  static constexpr const char* kFriendsFact = "PERSIST_FliesAreFriends";

  // Process-wide: whether flies are edible now, and every active edible fly.
  static inline bool s_food = false;
  static inline std::vector<Ref<CollectibleFly>> s_frenchFlies;

  template <class B>
  static void Describe(B& t) {
    t.Field("_storyTrigger", &FliesFriendsOrFood::_storyTrigger);
    t.Operation("StartDecision", &FliesFriendsOrFood::StartDecision);
    t.Operation("IncreaseEatenFlyCounter", &FliesFriendsOrFood::IncreaseEatenFlyCounter);
    t.Check(&FliesFriendsOrFood::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  static bool IsFood() { return s_food; }
  // Switches the collider of every listed fly on or off.
  static void SetFliesColliderActive(bool active);

  // Flies become food for the window; the window starts unless it runs.
  void StartDecision();
  // One fly eaten: the facts say "food" and flies are food.
  void IncreaseEatenFlyCounter();
  bool IsDeciding() const { return _decisionRoutione.IsRunning(); }

  // The listed flies follow the current answer.
  void Start() override { SetFliesColliderActive(s_food); }

 private:
  Routine DecisionRoutine();
  RoutineHandle _decisionRoutione;
};

// A fly the frog can walk to and eat: a Collectible whose collider is on exactly
// while flies are food.
class CollectibleFly : public Collectible {
 public:
  Vector3 _destinationOverride;  // where the frog stands to eat it, relative to the fly

  template <class B>
  static void Describe(B& t) {
    Collectible::Describe(t);
    t.Field("_destinationOverride", &CollectibleFly::_destinationOverride);
  }

  // A new CollectibleFylIntent for this fly.
  IntentRef GetIntent() override;
  // The fly's position plus `_destinationOverride`.
  Vector3 GetDestination() const;
  // Switches the tap collider on or off (nothing without one).
  void SetColliderEnabled(bool enabled);

  // Listed while active, its collider following the answer.
  void OnEnable() override;
  void OnDisable() override;
};

// Walk to a fly's eating point and eat it: a CollectibleIntent whose destination
// is the fly's own GetDestination, so it too eats on the first arrival only (a
// later arrival report near the fly never counts it twice) and a navigation-mesh
// swap after the meal never draws the frog back.
class CollectibleFylIntent : public CollectibleIntent {
 public:
  explicit CollectibleFylIntent(CollectibleFly* fly) : CollectibleIntent(fly), _fly(fly) {}

  // The fly's GetDestination; none once the fly is gone.
  std::optional<Vector3> GetDestination(CharacterEventHandler& handler) override;
  void OnAssigned(CharacterEventHandler& handler) override;

 private:
  Ref<CollectibleFly> _fly;
};

// Stacks a dead fly for every fly picked up: ten places in a pyramid of rows of
// 4, 3, 2 and 1, 0.15 apart; flies past the tenth land at the graveyard's origin.
class FlyGraveyard : public Component {
 public:
  TemplateRef _deadFlyTemplate;   // one dead fly
  int _pickedUpFlies = 0;         // flies picked up so far (configured start, counted up)
  int _allFlies = 0;              // placed flies that complete the graveyard
  Ref<GameEvent> _placementEvent; // raised for every fly placed
  ConfiguredEvent<> _allPlaced;   // once the placed flies reach `_allFlies`

  static constexpr float kSpacing = 0.15f;  // between two places, in x and y

  template <class B>
  static void Describe(B& t) {
    t.Field("_deadFlyTemplate", &FlyGraveyard::_deadFlyTemplate);
    t.Field("_pickedUpFlies", &FlyGraveyard::_pickedUpFlies);
    t.Field("_allFlies", &FlyGraveyard::_allFlies);
    t.Field("_placementEvent", &FlyGraveyard::_placementEvent);
    t.Field("_allPlaced", &FlyGraveyard::_allPlaced);
    t.Operation("AddPickedUpFly", &FlyGraveyard::AddPickedUpFly);
    t.Operation("PlaceFlies", &FlyGraveyard::PlaceFlies);
    t.Check(&FlyGraveyard::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void AddPickedUpFly() { ++_pickedUpFlies; }
  // A dead fly at place n for every picked-up fly not yet placed (each raising
  // `_placementEvent`); then `_allPlaced` once `_allFlies` are placed.
  void PlaceFlies();
  int PlacedFlies() const { return _placedFlies; }
  // Place n in the graveyard's local frame.
  static Vector3 StackedFly(int n);

 private:
  int _placedFlies = 0;
};
