/*
 * Turns trigger contacts into story moves, with each pair of zones acting as a two-state switch: a
 * contact handler does its work and swaps which trigger is live, so the opposite contact is the
 * next one heard. StoryCollider looks up the runner and the level's story, moves that story on
 * entry, and later hears from the runner which knots finished, which decides what the next visit
 * plays. _isTalking ties entry and ending together: entry sets it, ExitZone clears it, and the
 * `disable` ending depends on it. The zones and HintingAnimal renew their subscriptions on each
 * enable, whereas DisableColliderOnStory subscribes once, in Start.
 */
#include "story/talk_zones.h"

#include <algorithm>

#include "characters/command_facade.h"
#include "foundation/singleton.h"
#include "story/dialogue_handler.h"
#include "story/dialogue_hints.h"
#include "story/story_services.h"

namespace {
constexpr const char* kSecondTime = ".2ndtime";

bool IsPlayer(const Collider& other) { return other.Owner().CompareTag("Player"); }
}  // namespace

// ---------------------------------------------------------------------------
// StoryCollider

void StoryCollider::CheckContent(ContentCheck& check) const {
  if (!_enterZone) check.Error("_enterZone", "is not set; the player can never start the talk");
  if (!_exitZone) check.Error("_exitZone", "is not set; walking away never ends the talk");
  if (_knot.empty()) check.Error("_knot", "is empty; no knot can start");
  // The zone's story is its level record's: found for the scene being read, when the
  // scene flow can tell (a template's zone has no record to go by).
  if (_knot.empty() || !s_levelStoryForCheck) return;
  const StoryWrapper* story = s_levelStoryForCheck(check.Context().GetContent(), check.Context().File());
  StoryWrapper::CheckKnot(check, "_knot", story, _knot);
  // With secondTime, "meet" needs "meet.2ndtime" as well, because SetKnotToSecondTime will append
  // it. A knot configured with the suffix was covered by the check above and never gets a second
  // one.
  if (_knotFinishedBehaviour == KnotFinishedBehaviour::secondTime && _knot.find(kSecondTime) == std::string::npos)
    StoryWrapper::CheckKnot(check, "_knotFinishedBehaviour", story, _knot + kSecondTime);
}

// Called from both OnEnable and Start; a handler already found is kept, while a failed lookup is
// tried again and logged again.
void StoryCollider::FindHandler() {
  if (_handler) return;
  if (Referencer* r = Referencer::Instance()) _handler = r->Get<DialogueHandler>();
  if (!_handler) Log::Error("StoryCollider found no reference to dialogue handler!");
}

void StoryCollider::LoadStory() {
  Referencer* r = Referencer::Instance();
  ICurrentLevelStory* level = r ? r->Resolve<ICurrentLevelStory>() : nullptr;
  // Without the scene-flow service the registry logged it; the zone does nothing.
  _story = level ? level->CurrentLevelStory() : nullptr;
  // The exchange is reached only when a level exists without a story. It returns the old flag
  // while raising it, so the first miss logs and later ones, such as repeated resets, stay quiet.
  if (level && !_story && !std::exchange(reportedNoStory_, true))
    Log::Error("StoryCollider on '" + Owner().Name() + "': the level record '" + level->CurrentLevelIdentifier() +
               "' has no story; the zone does nothing");
}

// Swap switches its first zone on and its second off; a null leaves that side out, as
// CloseWithHint relies on.
void StoryCollider::SetZones(bool enterActive) {
  if (enterActive) TriggerZone::Swap(_enterZone.Get(), _exitZone.Get());
  else TriggerZone::Swap(_exitZone.Get(), _enterZone.Get());
}

void StoryCollider::OnEnable() {
  FindHandler();
  // Dropping the old subscriptions first keeps one contact from being handled twice. Without a
  // runner the zones are still listened to, but no finish is ever heard, so the knot's ending
  // behaviour never applies.
  subs_.Clear();
  if (DialogueHandler* runner = _handler.Get())
    subs_ += runner->OnFinishingKnot.Subscribe([this](const std::vector<std::string>& knots) { FinishedKnot(knots); });
  TriggerZone::ListenToPair(subs_, _enterZone.Get(), [this](Collider& c) { HandleEnterZoneEnter(c); },
                            _exitZone.Get(), [this](Collider& c) { HandleExitZoneExit(c); });
}

void StoryCollider::OnDisable() {
  subs_.Clear();
  CloseHintIfShowing();
}

void StoryCollider::Start() {
  FindHandler();
  LoadStory();
  SetZones(true);
}

// _knot is left alone, so a zone that has already moved to its second visit stays there after a
// reset.
void StoryCollider::ResetStoryCollider() {
  Start();
  DialogueHinter* hint = _hint.Get();
  if (hint && !hint->IsActive()) hint->InstantiateHint(false);
}

void StoryCollider::CloseHintIfShowing() {
  DialogueHinter* hint = _hint.Get();
  if (hint && hint->IsActive()) hint->CloseHint();
}

void StoryCollider::HandleEnterZoneEnter(Collider& other) {
  if (!IsPlayer(other)) return;
  StoryWrapper* story = _story.Get();
  if (!story) return;  // reported when the story was taken: the zone does nothing
  // Raised before StartStoryAt, so whatever reacts to the start notification already finds the
  // zone talking.
  _isTalking = true;
  TryStopCharacterMovement(other);
  _event.Invoke(other.AttachedRigidbody());
  LookAtProtagonist(other);
  story->StartStoryAt(_knot);
  if (DialogueHinter* hint = _hint.Get()) hint->CloseHint();
  SetZones(false);
}

void StoryCollider::TryStopCharacterMovement(Collider& other) {
  // A player without a facade is not stopped.
  if (auto* character = other.Owner().GetComponentInChildren<CharacterEventHandler>()) character->StopMoving();
}

void StoryCollider::LookAtProtagonist(Collider& other) {
  DialogueHinter* hint = _hint.Get();
  auto* sprite = hint ? dynamic_cast<SpriteRenderer*>(hint->GetRenderer()) : nullptr;
  if (!sprite) return;  // a hinter without a sprite is not turned
  // A player at x = 2 beside a zone at x = 5 gives 2 < 5 and flips the sprite; at equal x it is
  // unflipped. The artwork is therefore expected to face right.
  sprite->SetFlipX(other.GetTransform().Position().x < GetTransform().Position().x);
}

void StoryCollider::HandleExitZoneExit(Collider& other) {
  if (IsPlayer(other) && CanTalkTo()) ExitZone();
}

// Under `disable`, leaving counts only while the runner holds a story. The other two behaviours
// let the player leave after the dialogue has ended too, which is what arms the enter zone again.
bool StoryCollider::CanTalkTo() const {
  DialogueHandler* runner = _handler.Get();
  return (runner && runner->HasStory()) || _knotFinishedBehaviour == KnotFinishedBehaviour::secondTime ||
         _knotFinishedBehaviour == KnotFinishedBehaviour::unchanged;
}

void StoryCollider::ExitZone() {
  // Cleared before StopDialogue, so a finish reported during that call would no longer trigger the
  // `disable` ending.
  _isTalking = false;
  if (StoryWrapper* story = _story.Get()) story->StopDialogue(_knot);
  if (DialogueHinter* hint = _hint.Get()) hint->InstantiateHint(InstantiateMutedHint());
  SetZones(true);
}

// False on the first visit ("meet"), true once the knot has become "meet.2ndtime". Under
// `unchanged` it stays false even if the configured knot carries the suffix.
bool StoryCollider::InstantiateMutedHint() const {
  return _knotFinishedBehaviour == KnotFinishedBehaviour::secondTime && _knot.find(kSecondTime) != std::string::npos;
}

// The runner tells every subscribed zone about a finish, so zones with other knots must drop out
// here.
void StoryCollider::FinishedKnot(const std::vector<std::string>& knotList) {
  if (!KnotIsBeingFinished(knotList)) return;
  switch (_knotFinishedBehaviour) {
    case KnotFinishedBehaviour::secondTime: SetKnotToSecondTime(); break;
    case KnotFinishedBehaviour::disable: DisableGameObject(); break;
    case KnotFinishedBehaviour::unchanged: break;
  }
}

bool StoryCollider::KnotIsBeingFinished(const std::vector<std::string>& knotList) const {
  // The runner lists bare knot names: "meet" and "meet.2ndtime" both match a finished "meet".
  size_t dot = _knot.rfind('.');
  // For "meet.2ndtime" the last dot is at index 4, and substr(0, 4) gives "meet".
  std::string knot = dot == std::string::npos ? _knot : _knot.substr(0, dot);
  return std::find(knotList.begin(), knotList.end(), knot) != knotList.end();
}

// Works once: finishing the second visit neither appends again nor repeats the closing event. Only
// the name for the next entry changes; the zones are not swapped, so the player must still leave
// first.
void StoryCollider::SetKnotToSecondTime() {
  if (_knot.find(kSecondTime) != std::string::npos) return;
  _knot += kSecondTime;
  _closingEvent.Invoke();
  CloseHintIfShowing();
}

void StoryCollider::DisableGameObject() {
  // Keeps a zone switched on when its knot was finished without the player having entered it.
  if (!_isTalking) return;
  _closingEvent.Invoke();
  Owner().SetActive(false);
}

void StoryCollider::Disable() {
  if (Owner().ActiveInHierarchy() && _hint) StartRoutine(CloseWithHint());
}

Routine StoryCollider::CloseWithHint() {
  if (DialogueHinter* hint = _hint.Get()) hint->CloseHint();
  // Both triggers go off before the wait, so the player cannot start or stop the talk while the
  // hinter still exists.
  TriggerZone::Swap(nullptr, _enterZone.Get());
  TriggerZone::Swap(nullptr, _exitZone.Get());
  while (_hint) co_await NextFrame{};
  Owner().SetActive(false);
}

void StoryCollider::CloseStoryCollider() {
  DialogueHinter* hint = _hint.Get();
  if (!hint) return;
  hint->CloseHint();
  Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// StoryColliderStaysActive

void StoryColliderStaysActive::DisableGameObject() {
  // _isTalking stays true here, and that lets the later exit pass the test below and re-arm the
  // zone. The base test would ignore that exit under `disable` once the runner holds no story.
  if (_isTalking) _closingEvent.Invoke();
}

void StoryColliderStaysActive::HandleExitZoneExit(Collider& other) {
  if (IsPlayer(other) && _isTalking) ExitZone();
}

// ---------------------------------------------------------------------------
// DisableColliderOnStory

void DisableColliderOnStory::CheckContent(ContentCheck& check) const {
  if (!_collider) check.Error("_collider", "is not set; nothing is switched");
}

void DisableColliderOnStory::Start() {
  if (Referencer* r = Referencer::Instance()) _dialogueHandler = r->Get<DialogueHandler>();
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner) return;  // the registry logged the missing runner: the collider stays as it is
  subs_ += runner->OnStartingKnot.Subscribe([this](const std::string&) { EnableCollider(false); });
  subs_ += runner->OnFinishingKnot.Subscribe([this](const std::vector<std::string>&) { EnableCollider(true); });
}

void DisableColliderOnStory::EnableCollider(bool enable) {
  if (ColliderBase* collider = _collider.Get()) collider->SetEnabled(enable);
}

// ---------------------------------------------------------------------------
// HintingAnimal

void HintingAnimal::CheckContent(ContentCheck& check) const {
  if (!_story) check.Error("_story", "is not set; no knot can start");
  if (_knot.empty()) check.Error("_knot", "is empty; no knot can start");
  StoryWrapper::CheckKnot(check, "_knot", _story.Get(), _knot);
  if (!_enterTrigger) check.Error("_enterTrigger", "is not set; the hint never starts");
  if (!_exitTrigger) check.Error("_exitTrigger", "is not set; the hint is never re-armed");
}

void HintingAnimal::Awake() {
  if (Referencer* r = Referencer::Instance()) _dialogueHandler = r->Get<DialogueHandler>();
}

void HintingAnimal::OnEnable() {
  subs_.Clear();
  TriggerZone::ListenToPair(subs_, _enterTrigger.Get(), [this](Collider& c) { GiveHint(c); }, _exitTrigger.Get(),
                            [this](Collider& c) { StopGivingHint(c); });
}

void HintingAnimal::OnDisable() {
  subs_.Clear();
  StopRoutine(_hintingRoutine);
  _hintingRoutine.Clear();
  hintRecorded_ = false;
}

void HintingAnimal::GiveHint(Collider&) {
  GiveHint(_waitUntilHinting);
  // Swapped even if a hint was already recorded through the other overload, so the player's exit
  // is still heard and can clear the record.
  TriggerZone::Swap(_exitTrigger.Get(), _enterTrigger.Get());
}

void HintingAnimal::GiveHint(float delay) {
  if (hintRecorded_) return;
  // The flag, not the handle, blocks repeats: the handle is cleared as soon as the knot has
  // started, the flag only on exit or disable.
  hintRecorded_ = true;
  _hintingRoutine = StartRoutine(GiveDelayedHint(delay));
}

// With a delay of 5 and a dialogue lasting until second 7, the story is looked at after 5 and 10
// seconds, and the knot starts at 10. The runner is fetched anew each round because it may
// disappear during a wait; without one the first wait is enough.
Routine HintingAnimal::GiveDelayedHint(float delay) {
  co_await WaitForSeconds{delay};
  // While a dialogue holds the story the whole wait starts again.
  for (DialogueHandler* runner = _dialogueHandler.Get(); runner && runner->HasStory(); runner = _dialogueHandler.Get())
    co_await WaitForSeconds{delay};
  if (StoryWrapper* story = _story.Get()) story->StartStoryAt(_knot);
  _hintingRoutine.Clear();
}

// Leaving cancels a pending wait, but a knot that has already started plays on, since StopDialogue
// is not called.
void HintingAnimal::StopGivingHint(Collider&) {
  TriggerZone::Swap(_enterTrigger.Get(), _exitTrigger.Get());
  StopRoutine(_hintingRoutine);
  _hintingRoutine.Clear();
  hintRecorded_ = false;
}
