/*
 * Runs a stork shadow that sweeps along x, a stork that reacts to a story count, and a spawner of
 * walking and flying insects. A shadow pass is one movement routine that starts two fades, all
 * finding their objects anew after each wait. The spawner runs its walking and flying lists side
 * by side and waits until both have added to a shared counter. Each insect gets a listener that
 * sends it to its destination once its easing has finished.
 */
#include "levels/stork_scenes.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// StorkShadow

void StorkShadow::CheckContent(ContentCheck& check) const {
  if (!_storkMesh) check.Error("_storkMesh", "is not set; no shadow crosses the screen");
  if (!_shadowMaterial) check.Warning("_shadowMaterial", "is not set; the shadow's alpha is not faded");
}

void StorkShadow::PlayAnimation(const Transform& destination) {
  if (SceneObject* mesh = _storkMesh.Get()) mesh->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, -90));
  Vector3 start = destination.Position() + _shadowOffset;
  StartRoutine(AnimationRoutine(start, start + Vector3{kPassLength, 0, 0}));
}

// Mirrors the other pass: the offset's x changes sign and the travel runs toward -x. With a
// destination at x 10 and an offset of -4, that pass starts at 6 and this one at 14.
void StorkShadow::PlayAnimationOtherDirection(const Transform& destination) {
  if (SceneObject* mesh = _storkMesh.Get()) mesh->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
  Vector3 start = destination.Position() + Vector3{-_shadowOffset.x, _shadowOffset.y, _shadowOffset.z};
  StartRoutine(AnimationRoutine(start, start - Vector3{kPassLength, 0, 0}));
}

void StorkShadow::SetShadowColor(Color c) {
  if (Material* material = _shadowMaterial.Get()) material->SetColor("_BaseColor", c);
}

void StorkShadow::OnDisable() {
  if (Material* material = _shadowMaterial.Get()) {
    Color c = material->GetColor("_BaseColor");
    // Clears the alpha alone, because FadeShadow reads the rest of the colour back from the
    // material for the next pass.
    c.a = 0;
    material->SetColor("_BaseColor", c);
  }
}

Routine StorkShadow::AnimationRoutine(Vector3 startPos, Vector3 endPos) {
  if (SceneObject* mesh = _storkMesh.Get()) mesh->SetActive(true);
  if (AudioSource* sound = _audioSource.Get()) sound->Play();
  StartRoutine(FadeShadow(0, _maxAlpha, kFadeSeconds, 0));
  // Both fades start now, but this one sits out its delay before it first writes the material.
  StartRoutine(FadeShadow(_maxAlpha, 0, kFadeSeconds, kFadeOutDelay));
  for (float f = 0; f <= 1; f += Time::DeltaTime() * kPassRate) {
    float c = std::clamp(f, 0.0f, 1.0f);
    float sine = std::sin(Maths::Pi * f);
    // The squared sine is 0 at both ends, 0.5 a quarter of the way and 1 in the middle. It sets
    // the volume directly, so the sound swells and dies away with the pass.
    float s = sine * sine;
    if (SceneObject* mesh = _storkMesh.Get()) {
      mesh->GetTransform().SetLocalPosition(startPos + (endPos - startPos) * c);
      // Runs from the maximum scale at the ends to the minimum in the middle: with 2 and 1, a
      // quarter of the way gives 1.5.
      float scale = _maxScale + (_minScale - _maxScale) * std::min(s, 1.0f);
      mesh->GetTransform().SetLocalScale({scale, scale, scale});
    }
    if (AudioSource* sound = _audioSource.Get()) sound->SetVolume(s);
    co_await WaitForEndOfFrame{};
  }
  // Raised once the pass is over, just before the sound stops and the mesh is hidden.
  if (GameEvent* appeared = _OnStorkAppeared.Get()) appeared->Raise();
  if (AudioSource* sound = _audioSource.Get()) sound->Stop();
  if (SceneObject* mesh = _storkMesh.Get()) {
    mesh->GetTransform().SetLocalPosition(endPos);
    mesh->SetActive(false);
  }
}

Routine StorkShadow::FadeShadow(float alphaStart, float alphaEnd, float animationLength, float delay) {
  Material* material = _shadowMaterial.Get();
  // The colour is taken before the delay, so a change of tint made during the wait is overwritten
  // by this fade.
  Color from = material ? material->GetColor("_BaseColor") : Color{};
  Color to = from;
  from.a = alphaStart;
  to.a = alphaEnd;
  co_await WaitForSeconds{delay};
  SetShadowColor(from);
  // A length of 0 or less ends the fade on its first frame.
  float rate = animationLength > 0 ? 1 / animationLength : INFINITY;
  // With an infinite rate f becomes infinite after one frame, or NaN if the frame time is 0;
  // either fails the test and ends the loop.
  for (float f = 0; f <= 1; f += Time::DeltaTime() * rate) {
    SetShadowColor(Color::Lerp(from, to, std::min(f, 1.0f)));
    co_await WaitForEndOfFrame{};
  }
  SetShadowColor(to);
}

// ---------------------------------------------------------------------------
// StorkSteve

void StorkSteve::CheckContent(ContentCheck& check) const {
  if (!_story) check.Error("_story", "is not set; the stork never learns how many babies were picked up");
}

void StorkSteve::SwitchPosition(Transform* newParent) {
  if (SceneObject* stork = _transform.Get()) stork->GetTransform().SetParent(newParent, false);
}

void StorkSteve::UpdateStory() {
  StoryWrapper* story = _story.Get();
  if (!story) return;
  int babies = story->GetVariable<int>(kVariable);
  // The thresholds build on each other: a count of 2 only clears the obstacle, while a jump
  // straight to 3 clears it and does the rest. Repeated calls set the same states again, and a
  // lower count undoes nothing.
  if (babies >= 1)
    if (SceneObject* obstacle = _navMeshObstacle.Get()) obstacle->SetActive(false);
  if (babies >= 3) {
    MakeSteveHappy();
    if (SceneObject* end = _storyEndCollider.Get()) end->SetActive(false);
  }
}

void StorkSteve::MakeSteveHappy() {
  if (Animator* animator = _animator.Get()) animator->SetBool("isHappy", true);
}

// ---------------------------------------------------------------------------
// PartyInsectsSpawner

PartyInsectsSpawner::ListenToEasingBase::ListenToEasingBase(SceneObject* gameObject, Vector3 destination)
    : _gameObject(gameObject), _destination(destination) {
  _ease = gameObject ? gameObject->GetComponent<EasingOnEnable>() : nullptr;
  // The callback captures this listener's address, so the listener must not move while subscribed.
  // Spawn holds each one through a unique_ptr, which keeps the address fixed when the list grows.
  if (EasingOnEnable* ease = _ease.Get())
    listening_ = ease->OnEasingFinished.Subscribe([this](bool finished) { OnEasingDone(finished); });
  else if (gameObject)
    Log::Warning("PartyInsectsSpawner: insect '" + gameObject->Name() +
                 "' has no EasingOnEnable; it stays where it appeared");
}

void PartyInsectsSpawner::ListenToEasing::OnEasingDone(bool) {
  SceneObject* insect = _gameObject.Get();
  CharacterEventHandler* handler = insect ? insect->GetComponent<CharacterEventHandler>() : nullptr;
  // Without a handler the listener stays subscribed; it stops listening only after it has passed
  // the destination on.
  if (!handler) return;
  handler->SetDestination(_destination);
  StopListening();
}

void PartyInsectsSpawner::ListenToEasingThenFly::OnEasingDone(bool) {
  SceneObject* insect = _gameObject.Get();
  FlyToDestination* fly = insect ? insect->GetComponent<FlyToDestination>() : nullptr;
  if (!fly) return;
  fly->SetDestination(_destination);
  // Enabled after the destination is set, so the first Update already heads for the right point.
  fly->SetEnabled(true);
  StopListening();
}

void PartyInsectsSpawner::CheckContent(ContentCheck& check) const {
  if (_walkingInsects.empty() && !_insects.empty())
    check.Error("_walkingInsects", "is empty while _insects lists walkers; no walker appears");
  if (!_flyingInsect.IsSet() && !_flyingInsects.empty())
    check.Error("_flyingInsect", "is not set while _flyingInsects lists flyers; no flyer appears");
}

void PartyInsectsSpawner::SpawnInsects() {
  // Calls during a running spawn are ignored; once it has ended, another call spawns both lists
  // again.
  if (_spawnRoutine.IsRunning()) return;
  _spawnRoutine = StartRoutine(SpawnRoutine());
}

Routine PartyInsectsSpawner::SpawnRoutine() {
  // Must precede both starts, since a routine with an empty list adds to the counter without
  // waiting.
  completed_ = 0;
  StartRoutine(WalkingSpawn());
  StartRoutine(FlyingSpawn());
  WaitUntil both{[this] { return completed_ >= 2; }};
  co_await both;
  _spawnRoutine.Clear();
}

SceneObject* PartyInsectsSpawner::Spawn(const TemplateRef& insect, Vector3 destination, bool flying) {
  Content* content = Content::Current();
  SceneObject* instance = content && insect.IsSet() ? content->Instantiate(insect, &GetTransform()) : nullptr;
  if (!instance) return nullptr;
  // A uniform point of the unit disc.
  float r = std::sqrt(Random::Value()), angle = 2 * Maths::Pi * Random::Value();
  // The square root evens out the spread: a draw of 0.25 gives radius 0.5, so a quarter of the
  // points fall in the inner half, which has a quarter of the area.
  instance->GetTransform().SetPosition(
      _origin + Vector3{r * std::cos(angle) * _radius, r * std::sin(angle) * _radius, 0});
  // The flag must match the template: the flying listener needs a FlyToDestination on the insect,
  // the walking one a CharacterEventHandler.
  if (flying)
    listeners_.push_back(std::make_unique<ListenToEasingThenFly>(instance, destination));
  else
    listeners_.push_back(std::make_unique<ListenToEasing>(instance, destination));
  return instance;
}

Routine PartyInsectsSpawner::WalkingSpawn() {
  for (size_t i = 0; i < _insects.size(); ++i) {
    // Checked before the random pick, which would otherwise index an empty list. Each entry
    // supplies a destination, and the template is drawn anew for it.
    if (_walkingInsects.empty())
      reported_.Error(*this, "_walkingInsects", "_walkingInsects is empty; the walkers do not appear");
    else
      Spawn(_walkingInsects[static_cast<size_t>(Random::Range(0, static_cast<int>(_walkingInsects.size())))],
            _insects[i].Destination, false);
    // The wait follows the last entry as well, so the spawn counts as running a little beyond the
    // last walker.
    co_await WaitForSeconds{Random::Range(kWalkerMinWait, kWalkerMaxWait)};
  }
  ++completed_;
}

Routine PartyInsectsSpawner::FlyingSpawn() {
  for (size_t i = 0; i < _flyingInsects.size(); ++i) {
    // All flyers share this one template. When it is unset the waits still run, so the counter is
    // reached and SpawnRoutine can end.
    if (!_flyingInsect.IsSet())
      reported_.Error(*this, "_flyingInsect", "_flyingInsect is not set; the flyers do not appear");
    else
      Spawn(_flyingInsect, _flyingInsects[i].Destination, true);
    co_await WaitForSeconds{Random::Range(kFlyerMinWait, kFlyerMaxWait)};
  }
  ++completed_;
}
