/*
 * Turns presses, moves and releases of the pointer into state changes and camera events. In a
 * level, the default state sends a press on to the note selection or to the camera drag. The drag
 * state raises the camera's down event when it is enabled and the up event at the release, then
 * hands back to the default state. The menu state changes no state: its press handler starts a
 * routine that watches for a drag, and its release handler reads the flags left behind to tell a
 * tap from a drag.
 */
#include "input/pointer_states.h"

#include "input/detail/state_support.h"

namespace {

constexpr float kNotePressRadius = 0.01f;  // how near a note collider a press must be
constexpr float kWalkableRadius = 0.5f;    // how near walkable ground a menu tap must be

// Null when the binding is empty or has no actions, so a caller tests the result before
// subscribing.
InputAction* FindAction(const Ref<PlayerInput>& binding, const char* name) {
  PlayerInput* b = binding.Get();
  return b && b->Actions() ? b->FindAction(name) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// InputState_Default

void InputState_Default::CheckContent(ContentCheck& check) const {
  CheckSet(check, static_cast<bool>(_MoveCamera), "_MoveCamera", "a press beside the notes cannot drag the camera");
  CheckSet(check, static_cast<bool>(_NoteSelection), "_NoteSelection", "a press on a note cannot select it");
  CheckMask(check, _vevazuNotes, "_vevazuNotes", "a press never finds a note");
  CheckSet(check, static_cast<bool>(_noteHoverHandler), "_noteHoverHandler", "notes under the pointer do not glow");
}

void InputState_Default::OnEnable() {
  Subscribe();
  // Looked up only while empty, so a field set in the content or found earlier is kept.
  if (!_playingField) TryFindingPlayingField();
  subs_.Clear();
  if (InputAction* a = FindAction(_playerInput, "PointerAlternativeDown"))
    subs_ += a->OnPerformed.Subscribe([this](const InputActionContext& c) { OnPointerAlternativeDown(c); });
  if (InputAction* a = FindAction(_playerInput, "PointerPosition"))
    subs_ += a->OnPerformed.Subscribe([this](const InputActionContext& c) { UpdateHoverNote(c); });
}

void InputState_Default::OnDisable() {
  Unsubscribe();
  // The handlers hold a raw this and must not run once the state is off.
  subs_.Clear();
}

void InputState_Default::TryFindingPlayingField() {
  // A scene without a board (the end card) leaves the field empty without a log.
  if (Referencer* r = Referencer::Instance()) _playingField = r->Find<PlayingField>();
}

void InputState_Default::OnPointerDown(const InputActionContext&) {
  InputData* data = _inputData.Get();
  if (!data || PointerIsUIHit(data->PointerScreenPoint)) return;
  // Only a collider that reaches into the small sphere counts: one whose nearest point is 0.02
  // away is missed, and the press becomes a camera drag.
  if (!Physics::OverlapSphere(data->PointerWorldPoint, kNotePressRadius, _vevazuNotes).empty()) {
    if (NoteHoverHandler* hover = _noteHoverHandler.Get()) hover->NoteSelectionStart();
    SwitchTo(*this, _NoteSelection, reported_, "_NoteSelection");
  } else {
    SwitchTo(*this, _MoveCamera, reported_, "_MoveCamera");
  }
}

// Makes neither the interface test nor the note test of OnPointerDown, so it starts a drag over a
// note too.
void InputState_Default::OnPointerAlternativeDown(const InputActionContext&) {
  SwitchTo(*this, _MoveCamera, reported_, "_MoveCamera");
}

void InputState_Default::UpdateHoverNote(const InputActionContext&) {
  InputData* data = _inputData.Get();
  PlayingField* field = _playingField.Get();
  NoteHoverHandler* hover = _noteHoverHandler.Get();
  if (!data || !field || !hover || PointerIsUIHit(data->PointerScreenPoint)) return;
  VevazuNote* note = field->GetNote(data->PointerWorldPoint, false);
  if (note && note->CanBePickedUp()) hover->AddNoteToHover(note);
}

// ---------------------------------------------------------------------------
// InputState_Menu

void InputState_Menu::CheckContent(ContentCheck& check) const {
  CheckMask(check, _NavMesh, "_NavMesh", "a tap never finds walkable ground");
  CheckSet(check, static_cast<bool>(_OnMovePlayer), "_OnMovePlayer", "a tap on walkable ground moves nothing");
  CheckSet(check, static_cast<bool>(_OnResetCameraTiming), "_OnResetCameraTiming",
           "a press on the interface tells the camera nothing");
}

void InputState_Menu::Awake() {
  InputState::Awake();
  alternative_.Find(_playerInput);
}

void InputState_Menu::Subscribe() {
  InputState::Subscribe();
  alternative_.Subscribe(*this);
}

void InputState_Menu::Unsubscribe() {
  InputState::Unsubscribe();
  alternative_.Unsubscribe();
}

void InputState_Menu::OnDisable() {
  Unsubscribe();
  // Ends the drag watch, which disabling the component alone would leave running.
  StopAllRoutines();
}

void InputState_Menu::OnPointerDown(const InputActionContext&) {
  InputData* data = _inputData.Get();
  if (!data) return;
  // Kept for the release: OnPointerUp then returns early and raises no camera up event without its
  // down event.
  _uiHit = PointerIsUIHit(data->PointerScreenPoint);
  if (_uiHit) {
    RaiseChannel(*this, _OnResetCameraTiming, reported_, "_OnResetCameraTiming");
    return;
  }
  // Must be reset before the routine starts, because its loop runs only while the flag is false.
  _isMovingCamera = false;
  InputHandler::OnCameraPointerDown.Raise();
  StartRoutine(CheckForCameraMovement(data->PointerScreenPoint));
}

// With a threshold of 50, moving from (100, 100) to (130, 140) is exactly 50 and still a tap;
// (131, 140) is about 50.6 and a drag. Once set, the flag holds until the release even if the
// pointer comes back.
Routine InputState_Menu::CheckForCameraMovement(Vector2 pointerOnDown) {
  while (!_isMovingCamera) {
    if (InputData* data = _inputData.Get();
        data && Vector2::Distance(pointerOnDown, data->PointerScreenPoint) > _movementThreshold)
      _isMovingCamera = true;
    co_await WaitForEndOfFrame{};
  }
}

void InputState_Menu::OnPointerUp(const InputActionContext&) {
  if (_uiHit) return;
  InputData* data = _inputData.Get();
  // Stopped before the flag is read and reset, so the watch cannot set it again after the release.
  StopAllRoutines();
  if (!_isMovingCamera && data && HasNavMeshSelected(data->PointerWorldPoint))
    RaiseChannel(*this, _OnMovePlayer, reported_, "_OnMovePlayer");
  _isMovingCamera = false;
  // Raised after a tap as well, since the press raised the down event before it was known to be a
  // drag.
  InputHandler::OnCameraPointerUp.Raise();
}

bool InputState_Menu::HasNavMeshSelected(Vector3 p) const {
  return Physics2D::OverlapCircle({p.x, p.y}, kWalkableRadius, _NavMesh) != nullptr;
}

// ---------------------------------------------------------------------------
// InputState_MoveCamera

void InputState_MoveCamera::CheckContent(ContentCheck& check) const {
  CheckSet(check, static_cast<bool>(_Default), "_Default", "a drag never ends");
}

void InputState_MoveCamera::Awake() {
  InputState::Awake();
  alternative_.Find(_playerInput);
}

void InputState_MoveCamera::Subscribe() {
  InputState::Subscribe();
  alternative_.Subscribe(*this);
}

void InputState_MoveCamera::Unsubscribe() {
  InputState::Unsubscribe();
  alternative_.Unsubscribe();
}

void InputState_MoveCamera::OnEnable() {
  Subscribe();
  // The press that led here was handled by the state before this one, so the activation itself has
  // to announce the drag.
  InputHandler::OnCameraPointerDown.Raise();
}

void InputState_MoveCamera::OnPointerUp(const InputActionContext&) {
  // The drag is closed before the switch, while this state is still the current one.
  InputHandler::OnCameraPointerUp.Raise();
  SwitchTo(*this, _Default, reported_, "_Default");
}
