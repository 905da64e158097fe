#pragma once
// The pointer input states: what a press and a release of the mouse or a finger
// mean. In a level the machine idles in the default state; a press on a note
// selects it (a hold lifts it into the hand, an earlier release is a tap), any
// other press drags the camera. The start menu has its own state, in which a tap
// on walkable ground sends the frog there and a drag pans the camera.
//
// Layer masks have bit (layer mod 32) set for each layer they take in; 0 takes
// none and counts as unset.

#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "input/detail/state_support.h"
#include "input/input_hub.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "puzzle/board.h"
#include "puzzle/note_handling.h"

class PlayerEventHandler;

// Idle in a level: a press on a note starts a note selection, any other press (and
// every alternative press) a camera drag; the pointer's moves light the movable
// note under it.
class InputState_Default : public InputState {
 public:
  Ref<InputState> _MoveCamera;             // the camera-drag state
  Ref<InputState> _NoteSelection;          // the note-selection state
  int _vevazuNotes = 0;                    // layer mask of the notes' 3D colliders
  Ref<NoteHoverHandler> _noteHoverHandler; // the hover glow
  Ref<PlayingField> _playingField;         // looked up when empty at activation

  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
    t.Field("_MoveCamera", &InputState_Default::_MoveCamera);
    t.Field("_NoteSelection", &InputState_Default::_NoteSelection);
    t.Field("_vevazuNotes", &InputState_Default::_vevazuNotes);
    t.Field("_noteHoverHandler", &InputState_Default::_noteHoverHandler);
    t.Field("_playingField", &InputState_Default::_playingField);
    t.Check(&InputState_Default::CheckContent);
  }

  void OnEnable() override;
  void OnDisable() override;
  // Nothing over the interface; a note collider within 0.01 of the pointer's world
  // point leads to the note selection, anything else to the camera drag.
  void OnPointerDown(const InputActionContext& context) override;
  void OnPointerAlternativeDown(const InputActionContext& context);
  // Passes the movable note under the pointer to the hover glow.
  void UpdateHoverNote(const InputActionContext& context);
  void TryFindingPlayingField();

 private:
  void CheckContent(ContentCheck& check) const;
  SubscriptionSet subs_;
  ReportOnce reported_;
};

// The start menu: a press pans the camera once the pointer has gone more than
// _movementThreshold pixels from where it went down; a release that was no drag
// and lies within 0.5 of a walkable collider raises the move event. A press on the
// interface is answered with _OnResetCameraTiming alone, and its release swallowed.
class InputState_Menu : public InputState {
 public:
  int _NavMesh = 0;                      // layer mask of the walkable-area 2D colliders
  float _movementThreshold = 50;         // pixels from the press before it is a drag
  Ref<GameEvent> _OnMovePlayer;          // a tap on walkable ground
  Ref<GameEvent> _OnResetCameraTiming;   // a press on the interface

  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
    t.Field("_NavMesh", &InputState_Menu::_NavMesh);
    t.Field("_movementThreshold", &InputState_Menu::_movementThreshold);
    t.Field("_OnMovePlayer", &InputState_Menu::_OnMovePlayer);
    t.Field("_OnResetCameraTiming", &InputState_Menu::_OnResetCameraTiming);
    t.Check(&InputState_Menu::CheckContent);
  }

  void Awake() override;
  void OnDisable() override;
  void Subscribe() override;
  void Unsubscribe() override;
  void OnPointerDown(const InputActionContext& context) override;
  void OnPointerUp(const InputActionContext& context) override;
  // At the press and then at the end of every frame until the press is a drag.
  Routine CheckForCameraMovement(Vector2 pointerOnDown);
  // A walkable collider within 0.5 of (p.x, p.y).
  bool HasNavMeshSelected(Vector3 pointerPos) const;
  bool IsMovingCamera() const { return _isMovingCamera; }

 private:
  void CheckContent(ContentCheck& check) const;
  bool _isMovingCamera = false;
  bool _uiHit = false;
  AlternativePointer alternative_;  // _onAlternativeDown and _onAlternativeUp
  ReportOnce reported_;
};

// The camera drag: its activation starts the drag, any release ends it and goes
// back to the default state. The alternative press and release act like the
// primary ones.
class InputState_MoveCamera : public InputState {
 public:
  Ref<InputState> _Default;  // the default state

  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
    t.Field("_Default", &InputState_MoveCamera::_Default);
    t.Check(&InputState_MoveCamera::CheckContent);
  }

  void Awake() override;
  void OnEnable() override;
  void Subscribe() override;
  void Unsubscribe() override;
  void OnPointerUp(const InputActionContext& context) override;

 private:
  void CheckContent(ContentCheck& check) const;
  AlternativePointer alternative_;  // _onAlternativeDown and _onAlternativeUp
  ReportOnce reported_;
};

// A press on a note is held: "Hold" lifts a movable note into the hand (or shakes
// a refused one); a release before that is a tap on whatever lies under the
// pointer; two fingers turn the press into a camera drag.
class InputState_NoteSelection : public InputState {
 public:
  Ref<InputState> _Default;
  Ref<InputState> _MoveCamera;
  Ref<InputState> _NotePickedUp;
  int _vevazuNoteMask = 0;              // layer mask of the notes' 3D colliders
  Ref<NoteSelection> _noteSelection;    // the selection marker
  Ref<NoteHolder> _noteHolder;          // the hand
  Ref<ParticleSystem> _dustFX;          // the tap dust
  Ref<SceneObject> _dustTransform;      // moved to the tap before the puff
  int _interactionMask = 0;             // layer mask of the 2D colliders a tap considers
  int _interactableMask = 0;            // layer mask of the layers whose objects are tap targets
  Ref<GameEvent> _OnStartSelection;
  Ref<GameEvent> _OnPlayerMove;         // its listener sends the frog to the pointer
  Ref<GameEvent> _OnNotePickedUp;
  Ref<GameEvent> _OnNotePickedUpFailed;

  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
    t.Field("_Default", &InputState_NoteSelection::_Default);
    t.Field("_MoveCamera", &InputState_NoteSelection::_MoveCamera);
    t.Field("_NotePickedUp", &InputState_NoteSelection::_NotePickedUp);
    t.Field("_vevazuNoteMask", &InputState_NoteSelection::_vevazuNoteMask);
    t.Field("_noteSelection", &InputState_NoteSelection::_noteSelection);
    t.Field("_noteHolder", &InputState_NoteSelection::_noteHolder);
    t.Field("_dustFX", &InputState_NoteSelection::_dustFX);
    t.Field("_dustTransform", &InputState_NoteSelection::_dustTransform);
    t.Field("_interactionMask", &InputState_NoteSelection::_interactionMask);
    t.Field("_interactableMask", &InputState_NoteSelection::_interactableMask);
    t.Field("_OnStartSelection", &InputState_NoteSelection::_OnStartSelection);
    t.Field("_OnPlayerMove", &InputState_NoteSelection::_OnPlayerMove);
    t.Field("_OnNotePickedUp", &InputState_NoteSelection::_OnNotePickedUp);
    t.Field("_OnNotePickedUpFailed", &InputState_NoteSelection::_OnNotePickedUpFailed);
    t.Check(&InputState_NoteSelection::CheckContent);
  }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void StartSelection();
  // The note on the first collider the 10-unit ray from the main camera through the
  // pointer meets (on the collider's object or its nearest ancestor); none on a miss.
  void TryFindSelectedNote();
  // "Hold" performed: lift the selected note, or refuse it.
  void PickUpNote(const InputActionContext& context);
  // The tap rule, then back to the default state.
  void OnPointerUp(const InputActionContext& context) override;
  // True when the collider's layer is in _interactableMask, after clicking it.
  bool HandleInteraction(Collider2D& collider);
  // Calls OnClick with the frog on the collider object's IClickable, if it has one.
  void TriggerInteraction(Collider2D& collider);
  // Raises the move event when the selected note has walkable pieces.
  void MoveIfNavMeshOnNote();
  static bool LayerMaskContains(int layerMask, int layer);

  VevazuNote* SelectedNote() const { return _selectedNote.Get(); }

 private:
  void CancelSelectionMarker();
  void Puff();
  void CheckContent(ContentCheck& check) const;
  Ref<PlayerEventHandler> _playerEventHandler;  // looked up at every activation
  Ref<VevazuNote> _selectedNote;
  Subscription hold_;
  ReportOnce reported_;
};

// A note is in the hand and follows the pointer; the next press, or a release
// before any swap, puts it down or swaps it with the movable note under the pointer.
class InputState_NotePickedUp : public InputState {
 public:
  Ref<InputState> _Default;
  Ref<NoteSelection> _noteSelection;
  Ref<NoteHolder> _noteHolder;
  int _vevazuNotes = 0;                  // layer mask of the notes' 3D colliders
  Ref<HintHighlighter> _hintHighlighter;
  Ref<PlayingField> _playingField;       // looked up when empty at activation
  Ref<GameEvent> _OnNotePlaced;
  Ref<GameEvent> _OnResetCameraTimer;

  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
    t.Field("_Default", &InputState_NotePickedUp::_Default);
    t.Field("_noteSelection", &InputState_NotePickedUp::_noteSelection);
    t.Field("_noteHolder", &InputState_NotePickedUp::_noteHolder);
    t.Field("_vevazuNotes", &InputState_NotePickedUp::_vevazuNotes);
    t.Field("_hintHighlighter", &InputState_NotePickedUp::_hintHighlighter);
    t.Field("_playingField", &InputState_NotePickedUp::_playingField);
    t.Field("_OnNotePlaced", &InputState_NotePickedUp::_OnNotePlaced);
    t.Field("_OnResetCameraTimer", &InputState_NotePickedUp::_OnResetCameraTimer);
    t.Check(&InputState_NotePickedUp::CheckContent);
  }

  void OnEnable() override;
  void OnDisable() override;
  void Subscribe() override;
  void OnPointerDown(const InputActionContext& context) override;
  void OnPointerUp(const InputActionContext& context) override;
  // Swap with the movable note under the pointer, or put the held note down.
  void NoteInteraction();
  // The hand to the pointer's world point, and the hint there to the highlighter.
  void UpdateHolderPosition();
  void TryFindingPlayingField();
  bool HasSwapped() const { return _hasSwapped; }

 private:
  void CheckContent(ContentCheck& check) const;
  bool _hasSwapped = false;
  Subscription position_;
  ReportOnce reported_;
};
