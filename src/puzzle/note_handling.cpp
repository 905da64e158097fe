/*
 * Carries notes in the hand and drives the visual feedback around them. NoteHolder attaches,
 * places and swaps notes and raises OnNoteHolderUpdate with the new note, or null after placing
 * one. NoteSelection runs its marker as a chain of routines, fill, swing and fade, steered by the
 * flags startSelection and activeSelection. NoteHoverHandler and HintHighlighter each keep a list
 * of items whose glow or alpha is still moving; every frame the list is stepped, and items at rest
 * drop out. The current values live in the notes, hints and shared material, and each step reads
 * them back from there.
 */
#include "puzzle/note_handling.h"

#include <algorithm>
#include <cmath>

namespace {
// Compares by address, so a null item would match an entry whose object is gone; callers test for
// null first.
template <class T>
bool Listed(const std::vector<Ref<T>>& list, const T* item) {
  return std::any_of(list.begin(), list.end(), [item](const Ref<T>& r) { return r.Get() == item; });
}

// Walks a feedback list from its last entry to its first: entries whose object or
// writer is gone leave, the others are stepped, and leave when `step` finds them at rest.
template <class T, class Step>
void WalkFeedbackList(std::vector<Ref<T>>& list, Step step) {
  // Going backwards lets an entry be erased without shifting the ones still to be visited.
  for (size_t i = list.size(); i-- > 0;) {
    T* item = list[i].Get();
    if (!item || !step(*item)) list.erase(list.begin() + static_cast<ptrdiff_t>(i));
  }
}

// Subscribes `fn` to the scene unloads of the running content; empty without one.
Subscription OnUnload(std::function<void(Scene&)> fn) {
  Content* content = Content::Current();
  return content ? content->OnSceneUnloaded.Subscribe(std::move(fn)) : Subscription();
}
}  // namespace

// ---------------------------------------------------------------------------
// NoteHolder

void NoteHolder::Awake() {
  // Both positions start equal, so the hand's starting place is not itself measured as a movement.
  _previousPosition = GetTransform().Position();
  _currentPosition = _previousPosition;
}

Transform& NoteHolder::Follower() {
  if (SceneObject* f = _noteHolderFollower.Get()) return f->GetTransform();
  if (!warnedFollower_) {
    warnedFollower_ = true;
    Log::Error("NoteHolder on '" + Owner().Name() + "': _noteHolderFollower is not set; notes ride the hand");
  }
  return GetTransform();
}

void NoteHolder::PickUpNote(VevazuNote* note) {
  if (!note) return;
  isUsed = true;
  Transform& follower = Follower();
  // Snaps the follower to the hand before the note is attached, so the note does not start from
  // wherever the follower lagged. Local positions are copied, which lines the two up only when
  // they share a parent.
  if (&follower != &GetTransform()) follower.SetLocalPosition(GetTransform().LocalPosition());
  noteInHand = note;
  note->PickUpNote(follower, false);
  OnNoteHolderUpdate.Raise(note);
}

void NoteHolder::PlaceNoteAt(Vector3 placeAt) {
  VevazuNote* note = noteInHand.Get();
  if (!note) return;
  // Dropping the flag ends the marker's swing loop at its next step, which then starts the fade.
  if (NoteSelection* s = _selection.Get()) s->activeSelection = false;
  isUsed = false;
  note->PlaceNoteAt(placeAt, false);
  // The hand is emptied before the raise, so listeners told null also find noteInHand empty.
  noteInHand = nullptr;
  OnNoteHolderUpdate.Raise(nullptr);
}

void NoteHolder::SwitchNotes(VevazuNote* newNote, Vector3 placeAt) {
  if (!newNote) return;
  VevazuNote* held = noteInHand.Get();
  noteInHand = newNote;
  // The new note rides the hand itself, without the follower's lag, until it is put down.
  newNote->PickUpNote(GetTransform(), true);
  if (held) held->PlaceNoteAt(Vector3{placeAt.x, placeAt.y, 0}, true);
  OnNoteHolderUpdate.Raise(newNote);
}

void NoteHolder::TrySwitchNotes(VevazuNote* note, Vector3 placeAt) {
  if (note && note->CanBePickedUp()) SwitchNotes(note, placeAt);
}

// Lets go of the note where it is: it is only detached, without PlaceNoteAt and without raising
// OnNoteHolderUpdate, so listeners are not told.
void NoteHolder::EmergencyPlaceNote() {
  isUsed = false;
  if (VevazuNote* note = noteInHand.Get()) note->NoteTransform().SetParent(nullptr, true);
  noteInHand = nullptr;
}

void NoteHolder::FixedUpdate() {
  if (!isUsed) return;
  _currentPosition = GetTransform().Position();
  // The negative sign tilts the note against the movement. This is the distance moved per physics
  // step, not divided by the step time, so _pointerSpeedMultiplier is tuned to the step length.
  float v = -(_currentPosition.x - _previousPosition.x) * _pointerSpeedMultiplier;
  // Damped oscillator on the wrapped angle, fed each step with the hand's sideways speed.
  float d = _xDisplacement + 180;
  // Wraps the angle into -180 up to but not including 180: a stored 190 becomes 370, then 10, then
  // -170. The spring thus pulls back the short way round.
  d = d - 360 * std::floor(d / 360) - 180;
  float h = Time::FixedDeltaTime();
  // For example, from angle 0 with v = -10, _damp = 5 and h = 0.02, the new angle is 0.02 * (-10 +
  // 0.02 * 50) = -0.18 degrees.
  d = d + h * (v + h * (-_spring * d - _damp * v));
  _xDisplacement = d;
  if (VevazuNote* note = noteInHand.Get())
    if (Transform* mesh = note->GetMeshTransform()) mesh->SetLocalRotation(Quaternion::Euler(0, 0, d));
  _previousPosition = _currentPosition;
}

// ---------------------------------------------------------------------------
// NoteSelection

void NoteSelection::Write(const char* property, float value) {
  if (Material* m = SelectionMaterial.Get()) m->SetFloat(property, value);
}

float NoteSelection::Alpha() const {
  Material* m = SelectionMaterial.Get();
  return m ? m->GetFloat("_Alpha") : 0.0f;
}

float NoteSelection::SelectionTimer() const {
  Material* m = SelectionMaterial.Get();
  return m ? m->GetFloat("_SelectionTimer") : 0.0f;
}

float NoteSelection::HoldTime() const {
  if (InputSettings* s = Settings.Get()) return s->_defaultHoldTime;
  if (!warnedSettings_) {
    warnedSettings_ = true;
    Log::Error("NoteSelection on '" + Owner().Name() + "': Settings is not set; the fill takes 0.4 s");
  }
  return 0.4f;
}

void NoteSelection::UpdateRotation() {
  // Swings 3 degrees to either side with a period of about 2.67 seconds; a timer of 2/3 gives the
  // full 3 degrees.
  GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 3 * std::sin(0.75f * Maths::Pi * rotationTimer)));
}

void NoteSelection::StartSelecting(VevazuNote* note) {
  if (fill_.IsRunning() || !note) return;
  // A world position is written as a local one, which fits only while the marker's parent has no
  // offset, rotation or scale. The small z offset keeps marker and note from sharing one depth.
  GetTransform().SetLocalPosition(note->NoteTransform().Position() + Vector3{0, 0, -0.001f});
  rotationTimer = Random::Range(-1.0f, 1.0f);
  UpdateRotation();
  fill_ = StartRoutine(StartSelectionAnimation(note));
}

// Raises the fill from 0 to 1 over the hold time and the note's glow from its present value to 1:
// a glow of 0.4 stands at 0.7 when half filled. Clearing startSelection cancels it at the next
// pass, and the note reference is tested each time because the note may vanish meanwhile.
Routine NoteSelection::StartSelectionAnimation(Ref<VevazuNote> note) {
  startSelection = true;
  Write("_Alpha", 0);
  float g0 = note ? note->Glow() : 0.0f;
  float hold = HoldTime();
  float f = 0;
  while (f <= 1) {
    if (!startSelection) {
      fill_.Clear();
      co_return;
    }
    if (note) note->SetGlow(g0 + Maths::Clamp01(f) * (1 - g0));
    Write("_Alpha", f);
    Write("_SelectionTimer", f);
    co_await WaitForEndOfFrame{};
    // A hold time of zero or less jumps past 1, so the fill completes after a single pass.
    f = hold > 0 ? f + Time::DeltaTime() / hold : 2;
  }
  // Tested again because a cancel may arrive during the last wait, after the loop's own test.
  if (startSelection) {
    Write("_SelectionTimer", 1);
    if (!activeSelection) StartRoutine(ActiveSelectionAnimation());
  }
  fill_.Clear();
}

Routine NoteSelection::ActiveSelectionAnimation() {
  activeSelection = true;
  while (activeSelection) {
    rotationTimer += Time::DeltaTime();
    UpdateRotation();
    co_await NextFrame{};
  }
  // Must be cleared before the fade starts, since FadeOutSelection gives up while either flag is
  // set.
  startSelection = false;
  StartRoutine(FadeOutSelection());
}

Routine NoteSelection::FadeOutSelection() {
  // Starts from the alpha now in the material, so a half-filled marker fades from there without a
  // jump.
  float alpha = Alpha();
  while (true) {
    if (activeSelection || startSelection) co_return;  // a new selection has taken over
    alpha -= kFadeSpeed * Time::DeltaTime();
    if (alpha <= 0) {
      Write("_Alpha", 0);
      co_return;
    }
    Write("_Alpha", alpha);
    co_await NextFrame{};
  }
}

void NoteSelection::StartPuzzleMode() {
  // Stops any fill, swing or fade that would also write the alpha or rotation. A stopped fill
  // cannot reach its own Clear, so the handle is cleared here.
  StopAllRoutines();
  fill_.Clear();
  StartRoutine(PuzzleModeRoutine());
}

Routine NoteSelection::PuzzleModeRoutine() {
  Write("_SelectionTimer", 1);
  float t = 0;
  while (true) {
    t = std::min(t + Time::DeltaTime(), 1.0f);
    Write("_Alpha", t);
    rotationTimer += Time::DeltaTime();
    UpdateRotation();
    co_await NextFrame{};
  }
}

void NoteSelection::StopPuzzleMode() {
  // The stop has to come before CancelSelection, or it would also end the fade started there.
  StopAllRoutines();
  fill_.Clear();
  CancelSelection();
}

void NoteSelection::CancelSelection() {
  startSelection = false;
  activeSelection = false;
  StartRoutine(FadeOutSelection());
}

void NoteSelection::ResetPosition(int /*levelIndex*/) { GetTransform().SetPosition({0, 0, 0}); }

void NoteSelection::OnDestroy() {
  // The material is shared and outlives the marker: leave it hidden for the next one.
  Write("_Alpha", 0);
  Write("_SelectionTimer", 0);
}

// ---------------------------------------------------------------------------
// NoteHoverHandler

void NoteHoverHandler::OnEnable() {
  subs_.Clear();
  subs_ += NoteHolder::OnNoteHolderUpdate.Subscribe([this](VevazuNote* note) {
    // A null note means the hand was emptied and needs no fade.
    if (note) StartPickedUpNoteRoutine(note);
  });
  subs_ += OnUnload([this](Scene& scene) { ResetHoverHandler(scene); });
}

void NoteHoverHandler::OnDisable() { subs_.Clear(); }

void NoteHoverHandler::AddNoteToHover(VevazuNote* note) {
  if (note && !Listed(_vevazuNotes, note)) _vevazuNotes.emplace_back(note);
}

void NoteHoverHandler::NoteSelectionStart() {
  InputData* input = _inputData.Get();
  if (!input) return;
  for (auto it = _vevazuNotes.begin(); it != _vevazuNotes.end(); ++it) {
    if (*it && (*it)->IsAt(input->PointerWorldPoint, false)) {
      // Off the list, the note's glow is no longer stepped by Update, which would otherwise work
      // against the selection fill. The loop must end here because erasing invalidates the
      // iterator.
      _vevazuNotes.erase(it);
      return;
    }
  }
}

void NoteHoverHandler::ResetHoverHandler(Scene& /*scene*/) { _vevazuNotes = {}; }

void NoteHoverHandler::Update() {
  if (!_vevazuNotes.empty()) UpdateNoteHoverFX();
}

void NoteHoverHandler::UpdateNoteHoverFX() {
  InputData* input = _inputData.Get();
  float dt = Time::DeltaTime();
  WalkFeedbackList(_vevazuNotes, [&](VevazuNote& note) {
    if (!note.GlowWriter()) return false;
    float g = note.Glow();
    // Under the pointer the glow climbs to _maxHover: from 0.2 at speed 2 and a 0.1 second frame
    // it would reach 0.4, so a maximum of 0.3 caps it. Elsewhere it sinks, and at 0 the note
    // leaves the list.
    if (input && note.IsAt(input->PointerWorldPoint, false)) g = std::min(g + _hoverIncreaseSpeed * dt, _maxHover);
    else g = std::max(g - _hoverDecreaseSpeed * dt, 0.0f);
    note.SetGlow(g);
    return g > 0;
  });
}

void NoteHoverHandler::StartPickedUpNoteRoutine(VevazuNote* note) { StartRoutine(PickedUpNoteRoutine(note)); }

// Fades the carried note's glow at _hoverIncreaseSpeed, independently of the hover list, and ends
// by itself if the note is destroyed.
Routine NoteHoverHandler::PickedUpNoteRoutine(Ref<VevazuNote> note) {
  while (note) {
    float g = note->Glow();
    if (g <= 0) {
      note->SetGlow(0);
      co_return;
    }
    note->SetGlow(std::max(g - _hoverIncreaseSpeed * Time::DeltaTime(), 0.0f));
    co_await NextFrame{};
  }
}

// ---------------------------------------------------------------------------
// HintHighlighter

void HintHighlighter::OnEnable() {
  unloaded_ = OnUnload([this](Scene& scene) { ClearHintsList(scene); });
}

void HintHighlighter::OnDisable() { unloaded_.Reset(); }

void HintHighlighter::TryAddHint(Hint* hint) {
  // Set even when the hint is null, so hints already listed still follow the pointer.
  _noteInHand = true;
  if (hint && !Listed(_hints, hint)) _hints.emplace_back(hint);
}

void HintHighlighter::ClearHintsList(Scene& /*scene*/) { _hints.clear(); }

void HintHighlighter::Update() {
  if (!_hints.empty()) Walk(_noteInHand);
}

void HintHighlighter::Walk(bool followPointer) {
  InputData* input = _inputData.Get();
  float dt = Time::DeltaTime();
  WalkFeedbackList(_hints, [&](Hint& hint) {
    if (!hint._AlphaProperty()) return false;
    float a = hint.Alpha();
    // Alpha moves between 1 at rest and 2 when highlighted. With a fall speed of 2 and 0.1 second
    // frames, 1.4 drops to 1.2, then to 1, where the hint leaves the list.
    if (followPointer && input && hint.IsAt(input->PointerWorldPoint)) a = std::min(a + _increaseAlphaSpeed * dt, 2.0f);
    else a = std::max(a - _decreaseAlphaSpeed * dt, 1.0f);
    hint.SetAlpha(a);
    return a > 1;
  });
}
