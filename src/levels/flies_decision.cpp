/*
 * Lets eating decide whether flies are food or friends, and stacks the dead ones. The answer lives
 * in the static s_food: StartDecision sets it and switches on the colliders of the flies in
 * s_frenchFlies, DecisionRoutine clears it when time runs out, and IncreaseEatenFlyCounter sets it
 * again. Flies enter and leave that list as they are enabled and disabled, and take over the
 * current answer on entry. FlyGraveyard shares none of this state and works from its own counts.
 */
#include "levels/flies_decision.h"

#include <algorithm>

#include "characters/command_facade.h"
#include "foundation/world_facts.h"

void FliesFriendsOrFood::CheckContent(ContentCheck& check) const {
  if (!_storyTrigger) check.Warning("_storyTrigger", "is not set; the decision starts no story");
}

void FliesFriendsOrFood::SetFliesColliderActive(bool active) {
  // A fly's collider switch never changes the list, but a copy keeps the loop
  // safe should a configured reaction ever switch a fly off.
  std::vector<Ref<CollectibleFly>> flies = s_frenchFlies;
  for (const Ref<CollectibleFly>& fly : flies)
    if (CollectibleFly* f = fly.Get()) f->SetColliderEnabled(active);
}

void FliesFriendsOrFood::StartDecision() {
  s_food = true;
  SetFliesColliderActive(true);
  // A window that already runs keeps its elapsed time: the call switches the flies on again but
  // does not lengthen it.
  if (_decisionRoutione.IsRunning()) return;
  _decisionRoutione = StartRoutine(DecisionRoutine());
}

void FliesFriendsOrFood::IncreaseEatenFlyCounter() {
  ++_eatenFlyCounter;
  WorldFacts::Remove(kFriendsFact);
  WorldFacts::Add(kFoodFact);
  s_food = true;
}

Routine FliesFriendsOrFood::DecisionRoutine() {
  float timer = 0;
  while (true) {
    // The fifth fly ends the window early; its food fact is already written by
    // IncreaseEatenFlyCounter. A time-out clears s_food below and is seen here a frame later, so
    // three flies eaten by then still end as friends.
    if (_eatenFlyCounter >= kFoodCount || !s_food) {
      if (!s_food) {
        WorldFacts::Remove(kFoodFact);
        WorldFacts::Add(kFriendsFact);
      }
      if (SceneObject* trigger = _storyTrigger.Get()) trigger->SetActive(true);
      _decisionRoutione.Clear();
      co_return;
    }
    timer += Time::DeltaTime();
    if (timer >= kDecisionSeconds) {
      s_food = false;
      // Flies eaten in the window stay edible after a "friends" answer, so that
      // every further one eaten turns the facts back to "food".
      if (_eatenFlyCounter == 0) SetFliesColliderActive(false);
    }
    co_await NextFrame{};
  }
}

// ---------------------------------------------------------------------------
IntentRef CollectibleFly::GetIntent() { return std::make_shared<CollectibleFylIntent>(this); }

Vector3 CollectibleFly::GetDestination() const { return GetTransform().Position() + _destinationOverride; }

void CollectibleFly::SetColliderEnabled(bool enabled) {
  if (Collider2D* collider = _collider.Get()) collider->SetEnabled(enabled);
}

void CollectibleFly::OnEnable() {
  FliesFriendsOrFood::s_frenchFlies.emplace_back(this);
  // A fly enabled in the middle of a window can be tapped at once, without waiting for the next
  // switch of the whole list.
  SetColliderEnabled(FliesFriendsOrFood::s_food);
}

void CollectibleFly::OnDisable() {
  auto& flies = FliesFriendsOrFood::s_frenchFlies;
  // Destroyed flies read as empty references: drop those too.
  flies.erase(std::remove_if(flies.begin(), flies.end(),
                             [this](const Ref<CollectibleFly>& f) { return !f || f.Get() == this; }),
              flies.end());
}

std::optional<Vector3> CollectibleFylIntent::GetDestination(CharacterEventHandler&) {
  if (CollectibleFly* fly = _fly.Get()) return fly->GetDestination();
  return std::nullopt;
}

void CollectibleFylIntent::OnAssigned(CharacterEventHandler& handler) {
  CollectibleFly* fly = _fly.Get();
  CharacterMovement* movement = handler.GetCharacterMovement();
  if (fly && movement) movement->MoveCharacterTo(fly->GetDestination());
}

// ---------------------------------------------------------------------------
void FlyGraveyard::CheckContent(ContentCheck& check) const {
  if (!_deadFlyTemplate.IsSet()) check.Error("_deadFlyTemplate", "is not set; no dead fly is ever placed");
}

Vector3 FlyGraveyard::StackedFly(int n) {
  int first = 0;  // the first number of row r
  for (int r = 0, places = 4; r < 4; ++r, --places) {
    if (n >= first && n < first + places) {
      int k = n - first;
      // Centres each row on x = 0. Place 0 gives 0.15 * (0 - 1.5) = -0.225 in row 0; place 5 is k
      // = 1 of row 1, so x = 0 and y = 0.15.
      return {kSpacing * (static_cast<float>(k) - static_cast<float>(3 - r) / 2), kSpacing * static_cast<float>(r), 0};
    }
    first += places;
  }
  return {};
}

void FlyGraveyard::PlaceFlies() {
  Content* content = Content::Current();
  // Resumes after the flies placed by earlier calls: with 2 placed and 5 picked up, it fills
  // places 2, 3 and 4.
  for (int n = _placedFlies; n < _pickedUpFlies; ++n) {
    if (content && _deadFlyTemplate.IsSet())
      content->Instantiate(_deadFlyTemplate, GetTransform().TransformPoint(StackedFly(n)), Quaternion{});
    if (GameEvent* placed = _placementEvent.Get()) placed->Raise();
  }
  _placedFlies = std::max(_placedFlies, _pickedUpFlies);
  if (_placedFlies >= _allFlies) _allPlaced.Invoke();
}
