#pragma once
// Feedback while the player handles notes: the hand that carries the lifted note
// and lets it swing (NoteHolder), the selection marker that fills over a pressed
// note and serves as the puzzle-mode cursor (NoteSelection), the glow of notes
// under the pointer (NoteHoverHandler) and the brightening of the hint under the
// pointer while a note is carried (HintHighlighter). The input states drive them.

#include <vector>

#include "foundation/input_data.h"
#include "platform/content/content.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "puzzle/board.h"
#include "story/dialogue_events.h"

class NoteSelection;

// The hand. Its own transform is moved by the input states to the pointer's world
// point or to the puzzle cursor. A plain pick-up puts the note on the follower (a
// second carrier that trails the hand); a swap puts the new note on the hand.
class NoteHolder : public Component {
 public:
  Ref<NoteSelection> _selection;
  Ref<SceneObject> _noteHolderFollower;  // trails the hand (the rig sets up how)
  Ref<VevazuNote> noteInHand;
  bool isUsed = false;                   // a note is carried
  float _pointerSpeedMultiplier = 5000;  // degrees of swing per unit of sideways hand step
  float _spring = 500;                   // swing stiffness
  float _damp = 5;                       // swing damping
  float _xDisplacement = 0;              // degrees: the swing angle, kept between carries

  template <class B>
  static void Describe(B& t) {
    t.Field("_selection", &NoteHolder::_selection);
    t.Field("_noteHolderFollower", &NoteHolder::_noteHolderFollower);
    t.Field("_pointerSpeedMultiplier", &NoteHolder::_pointerSpeedMultiplier);
    t.Field("_spring", &NoteHolder::_spring);
    t.Field("_damp", &NoteHolder::_damp);
    t.Operation("PickUpNote", &NoteHolder::PickUpNote);
    // The pointer states' drop as a configured call: on the pointer's cell.
    t.Operation("PlaceNoteAtPointer", ValueKind::Object, [](NoteHolder& h, const Value& v) {
      if (const InputData* pointer = ValueAs<InputData*>(v)) h.PlaceNoteAt(pointer->PointerWorldPoint);
    });
    t.Operation("EmergencyPlaceNote", &NoteHolder::EmergencyPlaceNote);
  }

  // Raised with the note now in the hand after every pick-up and swap, and with
  // none after a placement.
  static inline Event<VevazuNote*> OnNoteHolderUpdate;

  void PickUpNote(VevazuNote* note);
  // Puts the held note down on the cell of `placeAt`; nothing without one.
  void PlaceNoteAt(Vector3 placeAt);
  // Takes `newNote` onto the hand and puts the held note down on (placeAt.x, placeAt.y, 0).
  void SwitchNotes(VevazuNote* newNote, Vector3 placeAt);
  // A swap only when `note` can be picked up.
  void TrySwitchNotes(VevazuNote* note, Vector3 placeAt);
  // Lets go of the held note where it is: no motion, no sorting change, no event.
  void EmergencyPlaceNote();
  VevazuNote* _noteInHand() const { return noteInHand.Get(); }
  bool _isUsed() const { return isUsed; }

  void Awake() override;
  void FixedUpdate() override;

 private:
  Transform& Follower();
  Vector3 _previousPosition, _currentPosition;  // the hand's world position, previous and current physics step
  bool warnedFollower_ = false;
};

// The selection marker: a shared material whose "_Alpha" (visibility) and
// "_SelectionTimer" (hold progress) it writes by name. A press fills it over the
// input settings' default hold time; the completed hold idles over the note until
// the selection ends; puzzle mode makes it the cursor until stopped.
class NoteSelection : public Component, public INoteSelectionMarker {
 public:
  Ref<Material> SelectionMaterial;
  bool startSelection = false;   // a press on a note is being held
  bool activeSelection = false;  // the hold completed (or a note is carried)
  float rotationTimer = 0;       // phase of the sway
  Ref<InputSettings> Settings;   // supplies the default hold time

  static constexpr float kFadeSpeed = 3;  // alpha per second of a fade-out

  template <class B>
  static void Describe(B& t) {
    t.Field("SelectionMaterial", &NoteSelection::SelectionMaterial);
    t.Field("Settings", &NoteSelection::Settings);
    t.Operation("StartSelecting", &NoteSelection::StartSelecting);
    t.Operation("StartPuzzleMode", &NoteSelection::StartPuzzleMode);
    t.Operation("StopPuzzleMode", &NoteSelection::StopPuzzleMode);
    t.Operation("CancelSelection", &NoteSelection::CancelSelection);
    t.Operation("EndSelection", &NoteSelection::EndSelection);
    t.Operation("FadeOutSelection", ValueKind::None,
                [](NoteSelection& s, const Value&) { s.StartRoutine(s.FadeOutSelection()); });
    t.Operation("ResetPosition", &NoteSelection::ResetPosition);
  }

  // Over `note`, fills while the press is held; ignored while a fill runs.
  void StartSelecting(VevazuNote* note);
  void StartPuzzleMode();
  void StopPuzzleMode();
  // As StopPuzzleMode, without stopping the running routines.
  void CancelSelection();
  void EndSelection() { activeSelection = false; }
  // Takes the marker down from its alpha at 3 per second; ends at once when a new
  // selection takes over. Callers start it on the marker.
  Routine FadeOutSelection();
  // What a dialogue event moves to place the marker.
  Transform& MarkerTransform() override { return GetTransform(); }
  // The marker's world x and y: the puzzle cursor's cell.
  Vector2 GetPosition2D() const { return GetTransform().Position().XY(); }
  // Back to the world origin (on every level load).
  void ResetPosition(int levelIndex);
  // The hold-progress fill runs.
  bool routineIsRunning() const { return fill_.IsRunning(); }
  float Alpha() const;
  float SelectionTimer() const;
  float HoldTime() const;

  void OnDestroy() override;

 private:
  void UpdateRotation();
  void Write(const char* property, float value);
  Routine StartSelectionAnimation(Ref<VevazuNote> note);
  Routine ActiveSelectionAnimation();
  Routine PuzzleModeRoutine();
  RoutineHandle fill_;
  mutable bool warnedSettings_ = false;
};

// Drives the glow of the notes under the pointer: up to _maxHover while pointed
// at, back to 0 afterwards. A lifted note's glow fades out by itself.
class NoteHoverHandler : public Component {
 public:
  Ref<InputData> _inputData;
  float _hoverIncreaseSpeed = 3;  // glow per second while pointed at (and the lifted note's fade)
  float _hoverDecreaseSpeed = 1;  // glow per second afterwards
  float _maxHover = 0.4f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_inputData", &NoteHoverHandler::_inputData);
    t.Field("_hoverIncreaseSpeed", &NoteHoverHandler::_hoverIncreaseSpeed);
    t.Field("_hoverDecreaseSpeed", &NoteHoverHandler::_hoverDecreaseSpeed);
    t.Field("_maxHover", &NoteHoverHandler::_maxHover);
    t.Operation("AddNoteToHover", &NoteHoverHandler::AddNoteToHover);
    t.Operation("NoteSelectionStart", &NoteHoverHandler::NoteSelectionStart);
  }

  void AddNoteToHover(VevazuNote* note);
  // The hold progress takes over the glow of the note under the pointer.
  void NoteSelectionStart();
  void ResetHoverHandler(Scene& scene);
  const std::vector<Ref<VevazuNote>>& HoveredNotes() const { return _vevazuNotes; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void UpdateNoteHoverFX();
  void StartPickedUpNoteRoutine(VevazuNote* note);
  Routine PickedUpNoteRoutine(Ref<VevazuNote> note);
  std::vector<Ref<VevazuNote>> _vevazuNotes;
  SubscriptionSet subs_;
};

// Brightens the hint under the pointer while a note is carried (up to 2) and lets
// the listed hints sink back to 1 otherwise.
class HintHighlighter : public Component {
 public:
  Ref<InputData> _inputData;
  bool _noteInHand = false;
  float _increaseAlphaSpeed = 2;  // alpha per second while pointed at
  float _decreaseAlphaSpeed = 1;  // alpha per second afterwards

  template <class B>
  static void Describe(B& t) {
    t.Field("_inputData", &HintHighlighter::_inputData);
    t.Field("_increaseAlphaSpeed", &HintHighlighter::_increaseAlphaSpeed);
    t.Field("_decreaseAlphaSpeed", &HintHighlighter::_decreaseAlphaSpeed);
    t.Operation("TryAddHint", &HintHighlighter::TryAddHint);
    t.Operation("StopHighlights", &HintHighlighter::StopHighlights);
  }

  // Marks a note as carried and lists the hint (none or a listed one is not added).
  void TryAddHint(Hint* hint);
  void StopHighlights() { _noteInHand = false; }
  void ClearHintsList(Scene& scene);
  const std::vector<Ref<Hint>>& Hints() const { return _hints; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // One walk over the list, last entry first; with `followPointer` the hint under
  // the pointer climbs instead of sinking.
  void Walk(bool followPointer);
  std::vector<Ref<Hint>> _hints;
  Subscription unloaded_;
};
