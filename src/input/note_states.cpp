// The two note states of the pointer machine: a pressed note held until "Hold"
// lifts it (or a release taps), and the note in the hand.
#include "characters/command_facade.h"
#include "input/interaction.h"
#include "input/pointer_states.h"

namespace {

constexpr float kRayLength = 10;    // how far the ray from the camera reaches for a note
constexpr float kTapRadius = 0.1f;  // how near the pointer a tap target must be

// Casts the ray from the main camera through the pointer, kRayLength long, against
// `mask`: true when it meets a collider, with `note` the VevazuNote on that
// collider's object or its nearest ancestor (or none).
bool CastNoteRay(const InputData& data, int mask, VevazuNote*& note) {
  // Cleared first, so a missing camera or a miss leaves no note from the caller's variable.
  note = nullptr;
  Camera* camera = Camera::Main();
  if (!camera) return false;
  Ray ray = camera->ScreenPointToRay({data.PointerScreenPoint.x, data.PointerScreenPoint.y, 0});
  RaycastHit hit;
  if (!Physics::Raycast(ray, kRayLength, hit, mask) || !hit.collider) return false;
  // A collider without a note still counts as a hit. InputState_NotePickedUp relies on this to
  // refuse a placement there, while TryFindSelectedNote looks only at the note.
  note = hit.collider->GetComponentInParent<VevazuNote>();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// InputState_NoteSelection

void InputState_NoteSelection::CheckContent(ContentCheck& check) const {
  CheckSet(check, static_cast<bool>(_Default), "_Default", "a tap or a refused hold leaves the machine here");
  CheckSet(check, static_cast<bool>(_MoveCamera), "_MoveCamera", "two fingers cannot drag the camera");
  CheckSet(check, static_cast<bool>(_NotePickedUp), "_NotePickedUp", "a hold cannot lift the note");
  CheckMask(check, _vevazuNoteMask, "_vevazuNoteMask", "a press never selects a note");
  CheckMask(check, _interactionMask, "_interactionMask", "a tap never reaches an interactive object");
  CheckMask(check, _interactableMask, "_interactableMask", "no tap target is ever clicked");
  CheckSet(check, static_cast<bool>(_noteSelection), "_noteSelection", "a pressed note shows no marker");
  CheckSet(check, static_cast<bool>(_noteHolder), "_noteHolder", "a hold cannot lift the note");
  CheckSet(check, static_cast<bool>(_OnStartSelection), "_OnStartSelection", "a press on a note is not announced");
  CheckSet(check, static_cast<bool>(_OnPlayerMove), "_OnPlayerMove", "a tap on a walkable note moves nothing");
  CheckSet(check, static_cast<bool>(_OnNotePickedUp), "_OnNotePickedUp", "a lift is not announced");
  CheckSet(check, static_cast<bool>(_OnNotePickedUpFailed), "_OnNotePickedUpFailed",
           "a refused lift is not announced");
  // Only a warning, as Puff skips a missing particle system and the tap does its work without it.
  if (!_dustFX) check.Warning("_dustFX", "is not set; a tap puffs no dust");
}

void InputState_NoteSelection::OnEnable() {
  Subscribe();
  // Dropped before the lookup, so an old subscription does not survive when the input or its
  // "Hold" action is missing.
  hold_.Reset();
  if (PlayerInput* b = _playerInput.Get(); b && b->Actions())
    if (InputAction* hold = b->FindAction("Hold"))
      hold_ = hold->OnPerformed.Subscribe([this](const InputActionContext& c) { PickUpNote(c); });
  // The Referencer logs a missing frog itself; taps then click without a character.
  if (Referencer* r = Referencer::Instance()) _playerEventHandler = r->Get<PlayerEventHandler>();
  // The selection starts on enabling, without waiting for a pointer event. It comes last, when the
  // input and the frog are already in place.
  StartSelection();
}

void InputState_NoteSelection::OnDisable() {
  Unsubscribe();
  hold_.Reset();
}

void InputState_NoteSelection::StartSelection() {
  // Announced before the ray is cast, so a press that finds no note raises it too.
  RaiseChannel(*this, _OnStartSelection, reported_, "_OnStartSelection");
  TryFindSelectedNote();
  VevazuNote* note = _selectedNote.Get();
  // A note that cannot be picked up gets no marker but stays selected: a tap can still walk on it,
  // and a hold still gets the failed lift.
  if (!note || !note->CanBePickedUp()) return;
  if (NoteHolder* holder = _noteHolder.Get()) holder->GetTransform().SetPosition(note->NoteTransform().Position());
  if (NoteSelection* marker = _noteSelection.Get()) marker->StartSelecting(note);
}

void InputState_NoteSelection::TryFindSelectedNote() {
  InputData* data = _inputData.Get();
  VevazuNote* note = nullptr;
  if (data) CastNoteRay(*data, _vevazuNoteMask, note);
  // Written even when nothing was hit, so the note of an earlier press cannot be lifted or walked
  // on by this one.
  _selectedNote = note;
}

void InputState_NoteSelection::PickUpNote(const InputActionContext&) {
  VevazuNote* note = _selectedNote.Get();
  if (!note) return;
  // Asked anew at the time of the hold, as the answer may differ from the one at the press.
  if (note->CanBePickedUp()) {
    NoteHolder* holder = _noteHolder.Get();
    if (!holder) {
      reported_.Error(*this, "_noteHolder", "_noteHolder is not set; the note cannot be lifted");
      // The machine stays in this state; the pointer's release still leads to _Default.
      return;
    }
    // The hand is moved onto the note before it takes it. The marker is not cancelled on this
    // path; InputState_NotePickedUp clears its activeSelection when the note is put down or
    // swapped.
    holder->GetTransform().SetPosition(note->NoteTransform().Position());
    holder->PickUpNote(note);
    RaiseChannel(*this, _OnNotePickedUp, reported_, "_OnNotePickedUp");
    SwitchTo(*this, _NotePickedUp, reported_, "_NotePickedUp");
  } else {
    CancelSelectionMarker();
    note->TryFailedPickUp();
    RaiseChannel(*this, _OnNotePickedUpFailed, reported_, "_OnNotePickedUpFailed");
    SwitchTo(*this, _Default, reported_, "_Default");
  }
}

void InputState_NoteSelection::Update() {
  InputData* data = _inputData.Get();
  // A second finger turns the press into a camera drag: the marker fades and the note is neither
  // lifted nor tapped.
  if (!data || !data->HasTwoFingers) return;
  CancelSelectionMarker();
  SwitchTo(*this, _MoveCamera, reported_, "_MoveCamera");
}

void InputState_NoteSelection::CancelSelectionMarker() {
  NoteSelection* marker = _noteSelection.Get();
  if (!marker) return;
  // Both flags drop even when the marker's object is inactive; only the fade is left out then.
  marker->startSelection = false;
  marker->activeSelection = false;
  if (marker->Owner().ActiveInHierarchy()) marker->StartRoutine(marker->FadeOutSelection());
}

void InputState_NoteSelection::OnPointerUp(const InputActionContext&) {
  CancelSelectionMarker();
  InputData* data = _inputData.Get();
  bool handled = false;
  if (data) {
    const Vector3 p = data->PointerWorldPoint;
    // Two masks work in turn: _interactionMask limits what the circle finds, and _interactableMask
    // decides in HandleInteraction which of those takes the tap. Colliders outside the second mask
    // are passed over and the search goes on.
    for (Collider2D* collider : Physics2D::OverlapCircleAll({p.x, p.y}, kTapRadius, _interactionMask)) {
      // The first collider on an interactive layer is the target, clickable or not.
      if (HandleInteraction(*collider)) {
        handled = true;
        break;
      }
    }
  }
  // A tap that met no interactive object is meant for the ground: it may move the frog and puffs
  // dust. Without input data no target is looked for, but a selected walkable note still gets its
  // move.
  if (!handled) {
    MoveIfNavMeshOnNote();
    Puff();
  }
  // Comes last and on every path, so a tap ends this state whatever it met.
  SwitchTo(*this, _Default, reported_, "_Default");
}

bool InputState_NoteSelection::HandleInteraction(Collider2D& collider) {
  if (!LayerMaskContains(_interactableMask, collider.Layer())) return false;
  TriggerInteraction(collider);
  // True speaks of the layer alone. A collider there without an IClickable still uses up the tap,
  // so neither walk nor dust follows.
  return true;
}

void InputState_NoteSelection::TriggerInteraction(Collider2D& collider) {
  // The frog may be none; each target copes with that itself, and IntentAction answers it with a
  // warning.
  if (IClickable* clickable = collider.Owner().GetComponent<IClickable>())
    clickable->OnClick(_playerEventHandler.Get());
}

void InputState_NoteSelection::MoveIfNavMeshOnNote() {
  VevazuNote* note = _selectedNote.Get();
  if (note && note->HasNavMeshs()) RaiseChannel(*this, _OnPlayerMove, reported_, "_OnPlayerMove");
}

void InputState_NoteSelection::Puff() {
  InputData* data = _inputData.Get();
  if (!data) return;
  // Moved before the emission, so the particle starts from the new place if the system hangs on
  // this transform.
  if (SceneObject* at = _dustTransform.Get()) at->GetTransform().SetPosition(data->PointerWorldPoint);
  if (ParticleSystem* dust = _dustFX.Get()) dust->Emit(1);
}

bool InputState_NoteSelection::LayerMaskContains(int layerMask, int layer) {
  // Brings the layer into 0..31, as a shift by a negative count or by 32 and more is undefined: 35
  // becomes 3, and -1 becomes 31. With layer 3 the tested bit is 8, so a mask of 12 contains it
  // and a mask of 4 does not.
  const int bit = ((layer % 32) + 32) % 32;
  return (static_cast<uint32_t>(layerMask) & (1u << bit)) != 0;
}

// ---------------------------------------------------------------------------
// InputState_NotePickedUp

void InputState_NotePickedUp::CheckContent(ContentCheck& check) const {
  CheckSet(check, static_cast<bool>(_Default), "_Default", "a placed note leaves the machine here");
  CheckSet(check, static_cast<bool>(_noteSelection), "_noteSelection", "the marker stays on after a placement");
  CheckSet(check, static_cast<bool>(_noteHolder), "_noteHolder", "the note in the hand cannot be put down");
  CheckMask(check, _vevazuNotes, "_vevazuNotes", "a note is never swapped");
  CheckSet(check, static_cast<bool>(_hintHighlighter), "_hintHighlighter", "hints under the note do not brighten");
  CheckSet(check, static_cast<bool>(_OnNotePlaced), "_OnNotePlaced", "a placement is not announced");
  CheckSet(check, static_cast<bool>(_OnResetCameraTimer), "_OnResetCameraTimer",
           "the camera is not told while a note is carried");
}

void InputState_NotePickedUp::Subscribe() {
  // The base class subscribes the shared pointer events; this state adds the pointer's movement,
  // which OnDisable must drop separately.
  InputState::Subscribe();
  position_.Reset();
  if (PlayerInput* b = _playerInput.Get(); b && b->Actions())
    if (InputAction* position = b->FindAction("PointerPosition"))
      position_ = position->OnPerformed.Subscribe([this](const InputActionContext&) { UpdateHolderPosition(); });
}

void InputState_NotePickedUp::OnEnable() {
  Subscribe();
  // Looked up only while none is known, so later lifts reuse the field already found.
  if (!_playingField) TryFindingPlayingField();
  if (HintHighlighter* h = _hintHighlighter.Get()) h->SetEnabled(true);
  // Puts the hand under the pointer at once; the subscription acts only when the pointer next
  // moves.
  UpdateHolderPosition();
  // Each lift starts without a swap, so letting go after the hold puts the note down.
  _hasSwapped = false;
}

void InputState_NotePickedUp::OnDisable() {
  Unsubscribe();
  position_.Reset();
}

void InputState_NotePickedUp::TryFindingPlayingField() {
  // The Referencer logs a missing field itself.
  if (Referencer* r = Referencer::Instance()) _playingField = r->Get<PlayingField>();
}

void InputState_NotePickedUp::UpdateHolderPosition() {
  // Raised first, on each pointer movement, so it goes out even when there is no input data to
  // move the hand with.
  RaiseChannel(*this, _OnResetCameraTimer, reported_, "_OnResetCameraTimer");
  InputData* data = _inputData.Get();
  if (!data) return;
  // The hand sits at the top of the scene: its local position is its world position.
  if (NoteHolder* holder = _noteHolder.Get()) holder->GetTransform().SetLocalPosition(data->PointerWorldPoint);
  PlayingField* field = _playingField.Get();
  HintHighlighter* highlighter = _hintHighlighter.Get();
  if (field && highlighter) highlighter->TryAddHint(field->GetHint(data->PointerWorldPoint));
}

void InputState_NotePickedUp::OnPointerDown(const InputActionContext&) {
  InputData* data = _inputData.Get();
  // A press on the UI belongs to the UI and must not put the note down behind it.
  if (data && PointerIsUIHit(data->PointerScreenPoint)) return;
  NoteInteraction();
}

void InputState_NotePickedUp::OnPointerUp(const InputActionContext&) {
  // After a swap the new note stays in the hand until the next press.
  if (!_hasSwapped) NoteInteraction();
}

void InputState_NotePickedUp::NoteInteraction() {
  InputData* data = _inputData.Get();
  NoteHolder* holder = _noteHolder.Get();
  if (!data) return;
  if (!holder) {
    reported_.Error(*this, "_noteHolder", "_noteHolder is not set; the note in the hand cannot be put down");
    return;
  }
  VevazuNote* other = nullptr;
  // The ray decides between two outcomes: a hit on a note that can be picked up swaps it with the
  // held one, and no hit at all places the held note at the pointer.
  if (CastNoteRay(*data, _vevazuNotes, other)) {
    // A note that cannot be picked up, or a collider without a note: the held note stays.
    if (!other || !other->CanBePickedUp()) return;
    if (NoteSelection* marker = _noteSelection.Get()) marker->activeSelection = false;
    RaiseChannel(*this, _OnNotePlaced, reported_, "_OnNotePlaced");
    holder->SwitchNotes(other, other->NoteTransform().Position());
    // Keeps the release of this same press from acting on the new note. For example, a release
    // over another note swaps, the next press on free ground places, and the state ends there.
    _hasSwapped = true;
    return;
  }
  holder->PlaceNoteAt(data->PointerWorldPoint);
  // While isUsed is still true after the placement, the hand is not empty: the state stays, and a
  // later press or release can try again.
  if (!holder->isUsed) {
    if (NoteSelection* marker = _noteSelection.Get()) marker->activeSelection = false;
    if (HintHighlighter* h = _hintHighlighter.Get()) h->_noteInHand = false;
    SwitchTo(*this, _Default, reported_, "_Default");
  }
  RaiseChannel(*this, _OnNotePlaced, reported_, "_OnNotePlaced");
}
