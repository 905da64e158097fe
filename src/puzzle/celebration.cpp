/*
 * Reacts to solved sections in two separate ways, both fed by the static
 * NoteSection::OnCelebrateSolving event. The cannon walks the solved notes in a routine, moving
 * itself to each one to burst, cheer and bounce it. The level end keeps two flags, own section
 * solved and conditions met, and its collider is enabled while both hold. A player body entering
 * that trigger first gets the level recorded, then either raises the end channel at once or starts
 * a routine that waits for the dialogue to finish. The event subscriptions last from OnEnable to
 * OnDisable.
 */
#include "puzzle/celebration.h"

#include <algorithm>

#include "foundation/singleton.h"
#include "puzzle/level_record.h"
#include "story/dialogue_handler.h"

// ---------------------------------------------------------------------------
// Vazarivivuzave

void Vazarivivuzave::CheckContent(ContentCheck& check) const {
  if (!_particles) check.Warning("_particles", "is not set; celebrations show no confetti");
  if (!_audio) check.Warning("_audio", "is not set; celebrations are silent");
  // Equal limits are reported too, because Burst draws a random count only when _maxAmount is
  // strictly greater: 12 and 12 give 12 particles each time.
  if (_maxAmount <= _minAmount)
    check.Warning("_maxAmount", "is not above _minAmount; every burst holds _minAmount particles");
}

void Vazarivivuzave::OnEnable() {
  solved_ = NoteSection::OnCelebrateSolving.Subscribe(
      [this](const std::vector<Ref<VevazuNote>>& notes) { FireConfetti(notes); });
}

void Vazarivivuzave::OnDisable() {
  // While quitting the sections go too; dropping the token is harmless either way.
  if (!_isQuitting) solved_.Reset();
}

void Vazarivivuzave::FireConfetti(const std::vector<Ref<VevazuNote>>& notes) {
  if (!Owner().ActiveInHierarchy()) return;  // a routine cannot start on an inactive object
  StartRoutine(CelebrateRoutine(notes));
}

Routine Vazarivivuzave::CelebrateRoutine(std::vector<Ref<VevazuNote>> notes) {
  for (const Ref<VevazuNote>& note : notes) {
    // A note destroyed meanwhile is skipped; the pause is kept so the rhythm stays.
    if (VevazuNote* n = note.Get()) CelebrateNote(n);
    WaitForSeconds pause{_pauseBetweenShots};
    co_await pause;
  }
}

void Vazarivivuzave::CelebrateNote(VevazuNote* note) {
  if (!note) return;
  Burst(note->NoteTransform().Position());
  note->CelebrateSolving();
}

void Vazarivivuzave::CelebrateTransform(Transform* celebrateTransform) {
  if (!celebrateTransform) return;
  Burst(celebrateTransform->Position());
}

// Particles and sound are handled independently, so a missing one is reported and the other still
// plays.
void Vazarivivuzave::Burst(Vector3 position) {
  GetTransform().SetPosition(position);
  if (ParticleSystem* particles = _particles.Get()) {
    // The upper limit is exclusive: 12 and 20 give 12 to 19 particles. The guard also covers a
    // reversed pair, where _minAmount is used as it stands.
    int count = _maxAmount > _minAmount ? Random::Range(_minAmount, _maxAmount) : _minAmount;
    particles->Emit(count);
  } else {
    reported_.Warning(*this, "_particles", "_particles is not set; no confetti is thrown");
  }
  if (PlayRandomSound* audio = _audio.Get()) {
    audio->PlayRandomAudio(true);
  } else {
    reported_.Warning(*this, "_audio", "_audio is not set; no cheer is played");
  }
}

// ---------------------------------------------------------------------------
// LevelEndCollider

void LevelEndCollider::CheckContent(ContentCheck& check) const {
  if (!_collider) check.Error("_collider", "is not set; the level end can never be reached");
  if (!_saveData) check.Warning("_saveData", "is not set; the level is never recorded as completed");
  if (!_OnLevelEndScreen) check.Warning("_OnLevelEndScreen", "is not set; the level end raises nothing");
  // Awake, OnEnable and CheckConditionsMet all skip unset entries, so one of them never holds the
  // trigger back.
  for (const Ref<BaseCondition>& c : _conditions)
    if (!c) check.Error("_conditions", "holds an unset entry; it is ignored");
  SceneObject* owner = check.Owner();
  if (owner && !owner->GetComponentInParent<VevazuNote>(true))
    check.Warning("", "has no VevazuNote on its object or above it; it never arms through a section solve");
}

void LevelEndCollider::Awake() {
  _note = GetComponentInParent<VevazuNote>(true);
  // Notes set their solved flag only when they first run, after every creation
  // call of the scene, so a freshly loaded level starts disarmed.
  if (VevazuNote* note = _note.Get())
    if (ColliderBase* collider = _collider.Get()) collider->SetEnabled(note->GetIsSolved());
  // A list that is empty or holds only unset entries counts as met from the start, since no
  // condition would ever report and let CheckConditionsMet set the flag.
  bool anyCondition = std::any_of(_conditions.begin(), _conditions.end(), [](const Ref<BaseCondition>& c) { return static_cast<bool>(c); });
  if (!anyCondition) _conditionsMet = true;
}

void LevelEndCollider::OnEnable() {
  // Clearing first keeps a repeated enable from leaving two sets of listeners.
  subs_.Clear();
  subs_ += NoteSection::OnCelebrateSolving.Subscribe(
      [this](const std::vector<Ref<VevazuNote>>& notes) { CheckSectionSolved(notes); });
  for (const Ref<BaseCondition>& c : _conditions)
    if (BaseCondition* condition = c.Get())
      subs_ += condition->OnConditionMet().Subscribe([this](ICondition& met) { CheckConditionsMet(met); });
}

void LevelEndCollider::OnDisable() { subs_.Clear(); }

// The trigger's own section is recognised by finding its note in the solved list, compared by
// pointer. The test of own comes first because a null own would otherwise match an entry whose
// note has been destroyed.
void LevelEndCollider::CheckSectionSolved(const std::vector<Ref<VevazuNote>>& notes) {
  VevazuNote* own = _note.Get();
  if (own && std::any_of(notes.begin(), notes.end(), [own](const Ref<VevazuNote>& n) { return n.Get() == own; }))
    _sectionSolved = true;
  TryActivatingTrigger();
}

// The reporting condition is not examined; the whole list is asked again. With three conditions,
// the first two reports return early and the third sets the flag. Nothing here sets it back if a
// condition later stops being met.
void LevelEndCollider::CheckConditionsMet(ICondition&) {
  for (const Ref<BaseCondition>& c : _conditions)
    if (BaseCondition* condition = c.Get(); condition && !condition->IsMet()) return;
  _conditionsMet = true;
  TryActivatingTrigger();
}

void LevelEndCollider::TryActivatingTrigger() {
  ColliderBase* collider = _collider.Get();
  if (!collider) {
    reported_.Error(*this, "_collider", "_collider is not set; the level end cannot be armed");
    return;
  }
  bool armed = _sectionSolved && _conditionsMet;
  if (collider->Enabled() != armed) {
    collider->SetEnabled(armed);
    if (Log::Tracing()) Log::Trace(std::string("Level end ").append(armed ? "armed: " : "disarmed: ").append(Owner().Name()));
  }
}

bool LevelEndCollider::IsArmed() const {
  ColliderBase* collider = _collider.Get();
  return collider && collider->Enabled();
}

// The tag is read from the object that owns the rigidbody, so a collider on an untagged child of
// the player counts, while a collider without a rigidbody does not.
bool LevelEndCollider::IsPlayerBody(Collider& other) {
  Rigidbody* body = other.AttachedRigidbody();
  return body && body->Owner().Tag() == "Player";
}

void LevelEndCollider::OnTriggerEnter(Collider& other) {
  if (!IsPlayerBody(other)) return;
  RecordLevelCompleted();
  OpenDiary();
}

void LevelEndCollider::OnTriggerExit(Collider& other) {
  if (!IsPlayerBody(other)) return;
  // Leaving before the dialogue ends cancels the channel; the level stays recorded.
  StopRoutine(_waitForDialogueToEnd);
  _waitForDialogueToEnd.Clear();
}

void LevelEndCollider::RecordLevelCompleted() {
  SaveDataAsset* save = _saveData.Get();
  if (!save) {
    reported_.Error(*this, "_saveData", "_saveData is not set; the level is not recorded as completed");
    return;
  }
  Referencer* referencer = Referencer::Instance();
  ICurrentLevelRecord* flow = referencer ? referencer->Resolve<ICurrentLevelRecord>() : nullptr;
  if (!flow) return;  // the registry logged the missing scene-flow service; nothing is recorded
  std::string identifier = flow->CurrentLevelIdentifier();
  if (identifier.empty()) {
    reported_.Error(*this, "identifier", "there is no current level record; the level is not recorded as completed");
    return;
  }
  if (!save->Data.IsCompleted(identifier)) save->CompleteLevel(identifier);
}

void LevelEndCollider::OpenDiary() {
  // A handler found earlier is reused; the registry is asked again only while the reference is
  // empty.
  if (_dialogueHandler || TryFindDialogueHandler()) {
    TryOpenDiary();
    return;
  }
  if (GameEvent* channel = _OnLevelEndScreen.Get()) channel->Raise();
}

bool LevelEndCollider::TryFindDialogueHandler() {
  Referencer* referencer = Referencer::Instance();
  _dialogueHandler = referencer ? referencer->Get<DialogueHandler>() : nullptr;
  return static_cast<bool>(_dialogueHandler);
}

void LevelEndCollider::TryOpenDiary() {
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner || !runner->HasStory()) {
    if (GameEvent* channel = _OnLevelEndScreen.Get()) channel->Raise();
    return;
  }
  // A wait already under way will raise the channel itself, so a second call must not start
  // another. An inactive object cannot run the routine, and the call then raises nothing.
  if (_waitForDialogueToEnd.IsRunning() || !Owner().ActiveInHierarchy()) return;
  _waitForDialogueToEnd = StartRoutine(WaitForDialogueToEnd());
}

Routine LevelEndCollider::WaitForDialogueToEnd() {
  // The channel goes one frame after the first frame in which no dialogue runs.
  bool endedLastFrame = false;
  // If HasStory first turns false in frame 10, the loop ends there and the channel is raised in
  // frame 11. A handler destroyed during the wait counts as ended, so the loop cannot hang on it.
  while (!endedLastFrame) {
    co_await NextFrame{};
    DialogueHandler* runner = _dialogueHandler.Get();
    endedLastFrame = !runner || !runner->HasStory();
  }
  co_await NextFrame{};
  // Cleared before the raise, so a listener that calls OpenDiary again does not meet a wait that
  // still seems to run.
  _waitForDialogueToEnd.Clear();
  if (GameEvent* channel = _OnLevelEndScreen.Get()) channel->Raise();
}
