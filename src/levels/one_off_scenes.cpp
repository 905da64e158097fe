/*
 * Plays short scripted moments in which a configured call starts a sequence that then runs on
 * timers, routines or events. The bird's sequence passes from StartSinging through a timed call to
 * AllowCameraMovement and the story. The banana sends its snails off one by one, each snail checks
 * its own arrival and reports it by event, and the banana ends the lure once its list is complete.
 * One-time behaviour rests on kept state: a flag for the bird, and routine handles that stay set
 * for the lure and the flower.
 */
#include "levels/one_off_scenes.h"

#include <algorithm>

#include "foundation/singleton.h"

// ---------------------------------------------------------------------------
// SingingBird

void SingingBird::CheckContent(ContentCheck& check) const {
  if (!_storyWrapper) check.Error("_storyWrapper", "is not set; the bird starts no talk");
  if (!_framing) check.Warning("_framing", "is not set; the camera does not frame the bird");
}

void SingingBird::Start() {
  Referencer* r = Referencer::Instance();
  // Without a Referencer the frog and camera references stay empty, and the later steps skip them
  // one by one.
  if (!r) return;
  _playerEventHandler = r->Get<PlayerEventHandler>();
  _cameraStateHandler = r->Get<CameraStateHandler>();
}

void SingingBird::Sing() {
  if (AudioSource* song = _audioSource.Get()) song->Play();
  SetSinging(true);
}

void SingingBird::SetSinging(bool singing) {
  if (Animator* animator = _animator.Get()) animator->SetBool("singing", singing);
}

void SingingBird::StartSinging() {
  Sing();
  if (!_firstTime) return;
  // The flag is cleared before the sequence starts, so a further call during the framing only
  // sings and does not schedule a second talk.
  _firstTime = false;
  if (PlayerEventHandler* frog = _playerEventHandler.Get()) {
    // The current intent is ended as well as the input, because blocking input alone concerns only
    // new commands.
    frog->ResolveCurrentIntent();
    frog->AllowInput(false);
  }
  if (Animator* animator = _animator.Get()) animator->SetTrigger("happy");
  if (FramingAction* framing = _framing.Get()) framing->FrameTransform();
  if (CameraStateHandler* camera = _cameraStateHandler.Get()) camera->Lock();
  // The method is named by a string, so renaming it means changing this line too.
  Invoke("AllowCameraMovement", kFramedSeconds);
}

void SingingBird::AllowCameraMovement() {
  Sing();
  if (CameraStateHandler* camera = _cameraStateHandler.Get()) camera->Unlock();
  if (StoryWrapper* story = _storyWrapper.Get()) story->StartStoryAt(kKnot);
}

void SingingBird::AllowPlayerMovement() {
  if (PlayerEventHandler* frog = _playerEventHandler.Get()) frog->AllowInput(true);
}

// ---------------------------------------------------------------------------
// Snail and SnailBanana

void Snail::CheckContent(ContentCheck& check) const {
  if (!_characterEventHandler) check.Error("_characterEventHandler", "is not set; the snail never moves");
}

void Snail::OnEnable() {
  if (CharacterEventHandler* handler = _characterEventHandler.Get())
    arrival_ = handler->OnDestinationReached.Subscribe([this] { ArrivedAtBanana(); });
}

void Snail::MoveToBanana(SnailBanana* banana) {
  // The banana is remembered before the walk is requested, so an arrival reported at any time
  // after that finds it.
  _banana = banana;
  CharacterEventHandler* handler = _characterEventHandler.Get();
  if (!handler || !banana) return;
  handler->SetIntent(std::make_shared<MoveToPositionIntent>(banana->GetTransform().Position() + _offset));
}

void Snail::ArrivedAtBanana() {
  SnailBanana* banana = _banana.Get();
  // The event reports the end of any walk of this character, so it is ignored before a banana is
  // assigned and, further down, when the snail stops too far away.
  if (!banana) return;
  CharacterEventHandler* handler = _characterEventHandler.Get();
  Vector3 at = banana->GetTransform().Position();
  // Where the snail's character stands (the facade may sit on another object).
  Vector3 snail = handler ? handler->GetTransform().Position() : GetTransform().Position();
  // The distance includes `_offset`: a snail stopping exactly at an offset of (0.6, 0, 0) counts,
  // while an offset of length 1 or more puts its goal out of range.
  if ((snail - at).Length() >= kArrivalDistance) return;
  if (handler) handler->LookAt(at);
  if (SpriteRenderer* sprite = _spriteRenderer.Get()) sprite->SetSortingLayerName("Objects");
  if (SceneObject* collider = _collider.Get()) collider->SetActive(false);
  // Raised last, so listeners see the snail already turned, re-sorted and without its collider.
  OnArrivedAtBanana.Raise(*this);
}

void SnailBanana::CheckContent(ContentCheck& check) const {
  if (_clips.empty()) check.Error("_clips", "is empty; the lure plays no music");
  if (!_audioLooper) check.Warning("_audioLooper", "is not set; the lure plays no music");
}

void SnailBanana::OnEnable() {
  subs_.Clear();
  for (const Ref<Snail>& snail : _snails)
    if (Snail* s = snail.Get()) subs_ += s->OnArrivedAtBanana.Subscribe([this](Snail& arrived) { CheckSnailArrival(arrived); });
}

void SnailBanana::LureSnails() {
  // Activation comes first because the routine needs an active object and OnEnable subscribes to
  // the snails' arrivals.
  Owner().SetActive(true);
  // The id stays set after the routine has finished, so this refuses a second lure as well as an
  // overlapping one.
  if (_lureRoutine.Id() != 0) return;
  _lureRoutine = StartRoutine(Lure());
}

SceneMusicHandler* SnailBanana::LevelMusic() {
  Referencer* r = Referencer::Instance();
  SceneHandler* flow = r ? r->Get<SceneHandler>() : nullptr;
  // A missing scene flow is logged by the Referencer: the lure goes on without the dip.
  return flow ? flow->GetSceneMusicHandler() : nullptr;
}

Routine SnailBanana::Lure() {
  if (SceneMusicHandler* music = LevelMusic()) music->FadeMusic(kMusicDip);
  // The empty list is handled first, since there would be no valid index to pick.
  if (_clips.empty()) {
    reported_.Error(*this, "_clips", "_clips is empty; the snails are lured without music");
  } else if (DualAudioSourceLooper* looper = _audioLooper.Get()) {
    looper->PlayLoop(_clips[static_cast<size_t>(Random::Range(0, static_cast<int>(_clips.size())))].Get());
  }
  // The index and size are read anew after each wait, so no iterator is held while the routine is
  // suspended.
  for (size_t i = 0; i < _snails.size(); ++i) {
    if (Snail* snail = _snails[i].Get()) snail->MoveToBanana(this);
    // The wait follows each entry, even an empty one. With four snails the last sets off 0.75 to
    // 1.5 s after the first.
    co_await WaitForSeconds{Random::Range(kMinSpacing, kMaxSpacing)};
  }
}

void SnailBanana::CheckSnailArrival(Snail& snail) {
  // A snail can stop near the banana more than once; without this check it would be counted again
  // and could end the lure early.
  for (const Ref<Snail>& listed : _arrivedSnails)
    if (listed.Get() == &snail) return;
  _arrivedSnails.emplace_back(&snail);
  // The count is compared with the number of entries, so each entry of `_snails` has to be a
  // different, existing snail. As repeats return above, equality is reached once.
  if (_arrivedSnails.size() != _snails.size()) return;
  if (SceneMusicHandler* music = LevelMusic()) music->FadeMusic(1);
  if (DualAudioSourceLooper* looper = _audioLooper.Get()) looper->FadeOut(-1);
  _onAllSnailsArrived.Invoke();
}

// ---------------------------------------------------------------------------
// Sunflower

bool Sunflower::IsHappy() const {
  SpriteRenderer* top = _flowerTop.Get();
  // Happiness is read from the sprite shown, so a flower that starts with the happy top is never
  // stretched.
  return top && _topHappy.IsValid() && top->GetSprite() == _topHappy;
}

void Sunflower::WaterFlower(float delay) {
  if (IsHappy() || _routine.Id() != 0) return;
  _routine = StartRoutine(SadToHappy(delay));
}

// x and z are set to 1 as well, so the flower's object is expected to have a scale of 1 at rest.
void Sunflower::SetHeight(float f) { GetTransform().SetLocalScale({1, _scaleAnimation.Evaluate(f), 1}); }

Routine Sunflower::SadToHappy(float delay) {
  co_await WaitForSeconds{delay};
  float f = 0;
  SetHeight(f);
  co_await WaitForEndOfFrame{};
  for (f += Time::DeltaTime(); f < 0.5f; f += Time::DeltaTime()) {
    SetHeight(f);
    co_await WaitForEndOfFrame{};
  }
  if (SpriteRenderer* top = _flowerTop.Get()) top->SetSprite(_topHappy);
  if (SpriteRenderer* bottom = _flowerBottom.Get()) bottom->SetSprite(_bottomHappy);
  // f is put back to exactly 0.5 so the sprite change always falls on the same point of the curve.
  // With frames of 0.3 s the steps are 0, 0.3, 0.5 and 0.8, then the end.
  f = 0.5f;
  SetHeight(f);
  co_await WaitForEndOfFrame{};
  for (f += Time::DeltaTime(); f <= 1; f += Time::DeltaTime()) {
    SetHeight(f);
    co_await WaitForEndOfFrame{};
  }
  // The flower ends at its normal size even if the curve's last value is not 1 or the last step
  // fell short.
  GetTransform().SetLocalScale({1, 1, 1});
}

// ---------------------------------------------------------------------------
// VevazuStartsSleeping

void VevazuStartsSleeping::CheckContent(ContentCheck& check) const {
  if (!_movement) check.Error("_movement", "is not set; the frog starts the level awake");
}

void VevazuStartsSleeping::OnEnable() {
  CharacterMovement* movement = _movement.Get();
  // The state is built on a reference to the movement, so this must be checked first; the agent
  // and the sprite are passed on even when empty.
  if (!movement) return;
  movement->SetNewState(std::make_shared<MovementState_DeepSleep>(*movement, _agent.Get(), _spriteRenderer.Get()));
}
