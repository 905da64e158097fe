#pragma once
// Keyboard and gamepad play without a pointer: the two add-ons of the default
// state (lead walking with "Interact", and the switch into puzzle mode) and the
// puzzle-mode state, a grid cursor over the notes that moves cell by cell with
// accelerating steps and lifts, drops or swaps the note under it.

#include <vector>

#include "characters/command_facade.h"
#include "foundation/game_events.h"
#include "input/input_hub.h"
#include "input/interaction.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "puzzle/board.h"
#include "puzzle/note_handling.h"

class DialogueHandler;

// On the default state's object: "PuzzleModeToggle" activates the puzzle-mode
// state, then deactivates this object (the order of a state change).
class InputState_AddOn_SwitchToPuzzleMode : public Component {
 public:
  Ref<InputHandler> _handler;    // the input hub
  Ref<InputState> _puzzleMode;   // the puzzle-mode state

  template <class B>
  static void Describe(B& t) {
    t.Field("_handler", &InputState_AddOn_SwitchToPuzzleMode::_handler);
    t.Field("_puzzleMode", &InputState_AddOn_SwitchToPuzzleMode::_puzzleMode);
    t.Check(&InputState_AddOn_SwitchToPuzzleMode::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void SwitchToPuzzleMode();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription toggle_;
};

// On the default state's object: holding the lead direction walks the frog one
// direction vector ahead, ordered at once and every 0.25 s; releasing it stops the
// frog only while its order is such a lead order. "Interact" continues a running
// dialogue first, else hands the frog the intent of the object selected ahead.
class InputState_AddOn_WalkingInteracting : public Component {
 public:
  Ref<InputHandler> _handler;                 // the input hub
  Ref<PlayerEventHandler> _playerEventHandler;  // kept current from ActivePlayer
  Ref<InteractableHandler> _interactableHandler;  // the registry's, on first use
  Ref<DialogueHandler> _dialogueHandler;      // the registry's, on first use
  Vector2 _direction;                         // the last lead direction

  static constexpr float kOrderInterval = 0.25f;  // seconds between two lead orders

  template <class B>
  static void Describe(B& t) {
    t.Field("_handler", &InputState_AddOn_WalkingInteracting::_handler);
    t.Check(&InputState_AddOn_WalkingInteracting::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Subscribe();
  void Unsubscribe();
  void SetPlayerEventHandler(PlayerEventHandler* player);
  void StartWalking(Vector2 direction);
  void StopWalking();
  // The current player facade (from ActivePlayer when the kept one is gone).
  PlayerEventHandler* FindPlayerEventhandler();
  // A fresh lead order: one direction vector ahead of where the frog stands.
  void UpdatePlayerEventHandlerDestination(PlayerEventHandler* player);
  void TryInteraction();
  // Continues the running dialogue; false when none runs.
  bool ProgressStoryInstead();
  bool IsWalking() const { return walking_.IsRunning(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine WalkingRoutine();

  RoutineHandle walking_;
  SubscriptionSet subs_;
};

// The grid cursor. A direction input sets the step (round-half-even of twice the
// deflection on the dominant axis; a tie goes vertical); one cursor motion at a
// time runs on the input hub, easing the marker toward its target cell and moving
// the target on while a direction is held. "Interact" lifts, drops or swaps the
// note under the cursor; "PuzzleModeToggle" or any section's solve leaves.
class InputState_PuzzleMode : public InputState {
 public:
  Ref<InputState> _default;                    // the default state
  Ref<InputHandler> _handler;                  // the input hub (runs the cursor motion)
  Ref<NoteHolder> _noteHolder;                 // the hand
  Ref<NoteSelection> _noteSelection;           // the marker, which is the cursor here
  Ref<HintHighlighter> _hintHighlighter;
  Ref<NoteHoverHandler> _noteHoverHandler;
  Ref<PlayingField> _playingField;             // the registry's when empty at activation
  std::vector<int> _speedMultipliers{2, 3, 5, 8};  // the cursor's step speeds, in order
  Ref<GameEvent> _OnNotePlaced;                // raised after every lift, drop and swap

  static constexpr float kStepProgress = 0.8f;  // progress after which a held direction steps again

  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
    t.Field("_default", &InputState_PuzzleMode::_default);
    t.Field("_handler", &InputState_PuzzleMode::_handler);
    t.Field("_noteHolder", &InputState_PuzzleMode::_noteHolder);
    t.Field("_noteSelection", &InputState_PuzzleMode::_noteSelection);
    t.Field("_hintHighlighter", &InputState_PuzzleMode::_hintHighlighter);
    t.Field("_noteHoverHandler", &InputState_PuzzleMode::_noteHoverHandler);
    t.Field("_playingField", &InputState_PuzzleMode::_playingField);
    t.Field("_speedMultipliers", &InputState_PuzzleMode::_speedMultipliers);
    t.Field("_OnNotePlaced", &InputState_PuzzleMode::_OnNotePlaced);
    t.Operation("QuitPuzzleMode", &InputState_PuzzleMode::QuitPuzzleMode);
    t.Check(&InputState_PuzzleMode::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Subscribe() override;
  void Unsubscribe() override;
  void HandleDirectionInput(Vector2 direction);
  void ResetDirectionInput() { _direction = {}; }
  void TryNoteInteraction();
  // Leaves for the default state, dropping a carried note on a free cursor cell
  // first; refused while a note is carried over an occupied cell.
  void QuitPuzzleMode();
  void SectionSolved(const std::vector<Ref<VevazuNote>>& notes);
  bool TryFindingPlayingField();

  // The step of one direction input: round-half-even of 2·v on the dominant axis.
  static Vector2 StepOf(Vector2 direction);
  Vector2 Direction() const { return _direction; }
  bool CursorMoving() const { return motion_.IsRunning(); }
  // The cursor's target cell (the cursor cell while no motion runs).
  Vector2 Target() const { return target_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const InputActionContext& context) override;
  void OnPointerUp(const InputActionContext& context) override;

 private:
  Routine MoveNoteRoutine();
  Vector3 CursorCell() const;
  void RaiseNotePlaced();

  Vector2 _direction;
  Vector2 target_;
  RoutineHandle motion_;  // owned by the hub: its deactivation ends the motion
  SubscriptionSet subs_;
};
