/*
 * Lets direction, interaction and toggle input from the hub either lead the frog or drive a grid
 * cursor over the notes. In ordinary play one add-on turns directions into repeated move orders
 * and interaction presses into dialogue steps or intents, while another waits for the toggle and
 * swaps its own object for the puzzle state's. The puzzle state listens to the same hub events,
 * moves the cursor and lifts, drops or swaps notes, and leaves at the next toggle or when a
 * section is solved. Walk and cursor motion each run as one routine that reads the latest
 * _direction, which the input handlers overwrite while it runs.
 */
#include "input/puzzle_mode.h"

#include <algorithm>
#include <cmath>

#include "foundation/easing.h"
#include "foundation/grid_cells.h"
#include "foundation/singleton.h"
#include "input/camera/camera_states.h"
#include "story/dialogue_handler.h"

namespace {
// Compared with squared lengths, so it stands for a distance of 0.00001.
constexpr float kSame = 1e-10f;  // squared-length tolerance of "equal" and "zero"
}  // namespace

// ---------------------------------------------------------------------------
// InputState_AddOn_SwitchToPuzzleMode

void InputState_AddOn_SwitchToPuzzleMode::CheckContent(ContentCheck& check) const {
  if (!_handler) check.Error("_handler", "is not set; puzzle mode cannot be entered");
  if (!_puzzleMode) check.Error("_puzzleMode", "is not set; puzzle mode cannot be entered");
}

void InputState_AddOn_SwitchToPuzzleMode::OnEnable() {
  if (InputHandler* hub = _handler.Get()) toggle_ = hub->OnPuzzleMode.Subscribe([this] { SwitchToPuzzleMode(); });
}

void InputState_AddOn_SwitchToPuzzleMode::OnDisable() { toggle_.Reset(); }

void InputState_AddOn_SwitchToPuzzleMode::SwitchToPuzzleMode() {
  InputState* puzzle = _puzzleMode.Get();
  if (!puzzle) return;  // a content error
  // Puzzle mode subscribes to the toggle during this very notification; the
  // snapshot keeps it from hearing it.
  puzzle->Owner().SetActive(true);
  // Reached only when there is a puzzle state to take over; otherwise the early return leaves this
  // object active and play goes on.
  Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// InputState_AddOn_WalkingInteracting

void InputState_AddOn_WalkingInteracting::CheckContent(ContentCheck& check) const {
  if (!_handler) check.Error("_handler", "is not set; the frog cannot be led and nothing is interacted with");
}

void InputState_AddOn_WalkingInteracting::OnEnable() {
  Subscribe();
  // Without a holder the old reference stays; FindPlayerEventhandler looks again when the player
  // is needed.
  if (ActivePlayer* holder = ActivePlayer::Instance.Get()) _playerEventHandler = holder->Current();
}

void InputState_AddOn_WalkingInteracting::OnDisable() {
  Unsubscribe();
  // Disabling only the component leaves its routines running: end the walk here.
  StopRoutine(walking_);
  // An empty handle lets StartWalking begin a new walk after the next activation.
  walking_.Clear();
}

void InputState_AddOn_WalkingInteracting::Subscribe() {
  // Starting from an empty set keeps a repeated call from running each handler twice per event.
  subs_.Clear();
  if (InputHandler* hub = _handler.Get()) {
    subs_ += hub->OnPondWandering.Subscribe([this](Vector2 d) { StartWalking(d); });
    subs_ += hub->OnStopPondWandering.Subscribe([this] { StopWalking(); });
    subs_ += hub->OnTryInteraction.Subscribe([this] { TryInteraction(); });
  }
  if (ActivePlayer* holder = ActivePlayer::Instance.Get())
    subs_ += holder->OnChanged.Subscribe([this](PlayerEventHandler* p) { SetPlayerEventHandler(p); });
}

void InputState_AddOn_WalkingInteracting::Unsubscribe() { subs_.Clear(); }

void InputState_AddOn_WalkingInteracting::SetPlayerEventHandler(PlayerEventHandler* player) {
  _playerEventHandler = player;
}

// Looks the player up again only when the cached reference is empty, and may still return null.
PlayerEventHandler* InputState_AddOn_WalkingInteracting::FindPlayerEventhandler() {
  if (!_playerEventHandler)
    if (ActivePlayer* holder = ActivePlayer::Instance.Get()) _playerEventHandler = holder->Current();
  return _playerEventHandler.Get();
}

void InputState_AddOn_WalkingInteracting::StartWalking(Vector2 direction) {
  // Stored before the running test, so a walk under way takes the new direction with its next
  // order instead of starting a second routine.
  _direction = direction;
  if (walking_.IsRunning() || !Owner().ActiveInHierarchy()) return;
  walking_ = StartRoutine(WalkingRoutine());
}

// Gives one order at once and then one per interval. After that first order the loop has no exit
// of its own: StopWalking or OnDisable must end it.
Routine InputState_AddOn_WalkingInteracting::WalkingRoutine() {
  PlayerEventHandler* player = FindPlayerEventhandler();
  if (!player) {
    Log::Warning("No player event handler found.");
    walking_.Clear();
    co_return;
  }
  UpdatePlayerEventHandlerDestination(player);
  float accumulated = 0;
  while (true) {
    // The starting frame's time counts as well.
    accumulated += Time::DeltaTime();
    if (accumulated >= kOrderInterval) {
      // The overshoot is dropped, so orders come at least kOrderInterval apart, never closer.
      accumulated = 0;
      // Fetched anew for each order, because the active player can change during a walk.
      if (PlayerEventHandler* now = FindPlayerEventhandler()) UpdatePlayerEventHandlerDestination(now);
    }
    co_await NextFrame{};
  }
}

// The goal lies one _direction from where the player stands now: at (3, 2) with direction (0, 1)
// it is (3, 3), with z kept. Repeated orders thus keep moving the goal ahead.
void InputState_AddOn_WalkingInteracting::UpdatePlayerEventHandlerDestination(PlayerEventHandler* player) {
  Vector3 at = player->GetTransform().Position();
  player->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{at.x + _direction.x, at.y + _direction.y, at.z}));
}

void InputState_AddOn_WalkingInteracting::StopWalking() {
  if (walking_.IsRunning()) {
    StopRoutine(walking_);
    walking_.Clear();
  }
  // Only a lead order is stopped; an object chosen meanwhile is left to finish.
  PlayerEventHandler* player = _playerEventHandler.Get();
  // The cast yields null for a missing intent as well as for one of another kind, so both are left
  // alone.
  if (player && dynamic_cast<MoveToPositionIntent*>(player->GetIntent())) player->StopMoving();
}

// True means the press was used up by the dialogue, and TryInteraction then leaves the selected
// object alone.
bool InputState_AddOn_WalkingInteracting::ProgressStoryInstead() {
  // A scene without a dialogue runner (the start menu) is normal: no "missing
  // reference" error at every press.
  if (!_dialogueHandler) {
    Referencer* referencer = Referencer::Instance();
    _dialogueHandler = referencer ? referencer->Find<DialogueHandler>() : nullptr;
  }
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner || !runner->HasStory()) return false;
  runner->ContinueDialogue();
  return true;
}

void InputState_AddOn_WalkingInteracting::TryInteraction() {
  if (ProgressStoryInstead()) return;
  // Looked up at each press until it is found, then kept.
  if (!_interactableHandler) {
    Referencer* referencer = Referencer::Instance();
    _interactableHandler = referencer ? referencer->Get<InteractableHandler>() : nullptr;
  }
  InteractableHandler* selector = _interactableHandler.Get();
  if (!selector) {
    Log::Error(Owner().Name() + " could not find InteractableHandler.");
    return;
  }
  IntentSource* source = selector->GetSelectedIntent();
  // With nothing selected the player keeps the present order.
  if (!source) return;
  PlayerEventHandler* player = FindPlayerEventhandler();
  if (!player) {
    Log::Error(Owner().Name() + " could not find player event handler.");
    // The walk depends on the same player, so it is ended too.
    StopWalking();
    return;
  }
  player->SetIntent(source->GetIntent());
}

// ---------------------------------------------------------------------------
// InputState_PuzzleMode

void InputState_PuzzleMode::CheckContent(ContentCheck& check) const {
  if (!_default) check.Error("_default", "is not set; puzzle mode can never be left");
  if (!_handler) check.Error("_handler", "is not set; the cursor cannot move");
  if (!_noteHolder) check.Error("_noteHolder", "is not set; no note can be lifted");
  if (!_noteSelection) check.Error("_noteSelection", "is not set; there is no cursor");
  if (!_hintHighlighter) check.Error("_hintHighlighter", "is not set; target hints do not light up");
  if (!_noteHoverHandler) check.Error("_noteHoverHandler", "is not set; notes under the cursor do not glow");
  if (_speedMultipliers.size() != 4) check.Error("_speedMultipliers", "must hold 4 speeds; the defaults are used");
  if (!_OnNotePlaced) check.Warning("_OnNotePlaced", "is not set; lifts, drops and swaps raise nothing");
}

// Turns an analog direction into a whole step along one axis, the stronger one, so the cursor
// never moves diagonally. (0.7, 0.3) doubles to (1.4, 0.6) and gives (1, 0); a full push of (1, 0)
// gives (2, 0). A weak push of 0.25 doubles to 0.5, which rounds to 0 and counts as no direction.
Vector2 InputState_PuzzleMode::StepOf(Vector2 direction) {
  Vector2 d{2 * direction.x, 2 * direction.y};
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  if (std::fabs(d.x) > std::fabs(d.y)) return {std::nearbyint(d.x), 0};
  // Equal strengths land here, so a tie goes to the vertical axis: (0.7, 0.7) gives (0, 1).
  return {0, std::nearbyint(d.y)};
}

// Rounds where the marker is now, not target_, so during a motion the result is a cell it is
// passing.
Vector3 InputState_PuzzleMode::CursorCell() const {
  NoteSelection* marker = _noteSelection.Get();
  Vector2 at = marker ? marker->GetPosition2D() : Vector2{};
  return GridCell::Round(Vector3{at.x, at.y, 0});
}

void InputState_PuzzleMode::OnEnable() {
  if (Log::Tracing()) Log::Trace("Puzzle mode entered");
  Subscribe();
  TryFindingPlayingField();
  NoteSelection* marker = _noteSelection.Get();
  if (marker) marker->StartPuzzleMode();
  // Makes the marker the focus target; OnDisable takes this back by raising null.
  if (InputHandler* hub = _handler.Get()) hub->OnFocusTargetChanged.Raise(marker ? &marker->GetTransform() : nullptr);
  Referencer* referencer = Referencer::Instance();
  // Without the camera service the registry logs it; the camera is left as it is.
  if (CameraStateHandler* camera = referencer ? referencer->Get<CameraStateHandler>() : nullptr) camera->Waiting();
}

void InputState_PuzzleMode::OnDisable() {
  if (Log::Tracing()) Log::Trace("Puzzle mode left");
  Unsubscribe();
  // A motion under way settles on its target cell and ends by itself.
  _direction = {};
  if (InputHandler* hub = _handler.Get()) hub->OnFocusTargetChanged.Raise(nullptr);
}

void InputState_PuzzleMode::Subscribe() {
  InputState::Subscribe();
  subs_.Clear();
  if (InputHandler* hub = _handler.Get()) {
    subs_ += hub->OnPondWandering.Subscribe([this](Vector2 d) { HandleDirectionInput(d); });
    subs_ += hub->OnStopPondWandering.Subscribe([this] { ResetDirectionInput(); });
    subs_ += hub->OnTryInteraction.Subscribe([this] { TryNoteInteraction(); });
    subs_ += hub->OnPuzzleMode.Subscribe([this] { QuitPuzzleMode(); });
  }
  // This event is static and not part of the hub, so it is subscribed even when the hub is
  // missing.
  subs_ += NoteSection::OnCelebrateSolving.Subscribe(
      [this](const std::vector<Ref<VevazuNote>>& notes) { SectionSolved(notes); });
}

void InputState_PuzzleMode::Unsubscribe() {
  subs_.Clear();
  InputState::Unsubscribe();
}

// Presses are ignored in puzzle mode.
void InputState_PuzzleMode::OnPointerDown(const InputActionContext&) {}
void InputState_PuzzleMode::OnPointerUp(const InputActionContext&) {}

// Cheap to call before each use: a field already found is returned without a lookup.
bool InputState_PuzzleMode::TryFindingPlayingField() {
  if (_playingField) return true;
  Referencer* referencer = Referencer::Instance();
  _playingField = referencer ? referencer->Get<PlayingField>() : nullptr;
  return static_cast<bool>(_playingField);
}

void InputState_PuzzleMode::HandleDirectionInput(Vector2 direction) {
  // A running motion reads this when it picks its next step, so the new direction never bends the
  // step under way.
  _direction = StepOf(direction);
  if (motion_.IsRunning()) return;
  InputHandler* hub = _handler.Get();
  // MoveNoteRoutine uses the marker before its first null test, so it must not start without one.
  if (!hub || !hub->Owner().ActiveInHierarchy() || !_noteSelection) return;
  // The hub runs the routine, not this state's object, so that leaving puzzle mode does not cut a
  // motion off between two cells.
  motion_ = hub->StartRoutine(MoveNoteRoutine());
}

// Moves marker and hand towards target_ frame by frame and chains further steps while a direction
// is held. Each frame covers a share of the distance still left, measured from the marker's
// present position rather than from the start of the step.
Routine InputState_PuzzleMode::MoveNoteRoutine() {
  // The hub may outlive this state, so the reference is tested after every wait, before a member
  // is touched.
  Ref<InputState_PuzzleMode> self(this);
  Vector2 start = _noteSelection->GetPosition2D();
  target_ = {start.x + _direction.x, start.y + _direction.y};
  size_t speed = 0;
  float multiplier = _speedMultipliers.empty() ? 2.0f : static_cast<float>(_speedMultipliers[0]);
  float progress = 0;
  while (true) {
    NoteSelection* marker = self ? _noteSelection.Get() : nullptr;
    if (!marker) co_return;  // the state or its marker went with a scene
    Vector2 c = marker->GetPosition2D();
    Vector2 toTarget{target_.x - c.x, target_.y - c.y};
    // Arriving is not enough to stop: while a direction is held the loop goes on and waits for the
    // next step.
    if (toTarget.SqrLength() < kSame && _direction.SqrLength() < kSame) {
      Vector3 rest{target_.x, target_.y, 0};
      // Sets the exact target, removing the tiny remainder the tolerance allows.
      marker->GetTransform().SetPosition(rest);
      if (NoteHolder* hand = _noteHolder.Get()) hand->GetTransform().SetPosition(rest);
      motion_.Clear();
      co_return;
    }
    progress += Time::DeltaTime() * multiplier;
    // Once progress passes 1 the clamp keeps the share at 1, so the marker lands on the target and
    // does not overshoot. With multiplier 2, progress reaches 1 in about half a second.
    float eased = std::clamp(Easing::easeInOutCubic(0, 1, progress), 0.0f, 1.0f);
    Vector3 at{c.x + toTarget.x * eased, c.y + toTarget.y * eased, 0};
    marker->GetTransform().SetPosition(at);
    if (NoteHolder* hand = _noteHolder.Get()) hand->GetTransform().SetPosition(at);
    Vector3 target{target_.x, target_.y, 0};
    // Code that reads the pointer's world point gets the cell being approached, not the eased
    // position in between.
    if (InputData* data = _inputData.Get()) data->PointerWorldPoint = target;
    if (PlayingField* field = _playingField.Get()) {
      if (NoteHoverHandler* hover = _noteHoverHandler.Get())
        if (VevazuNote* note = field->GetNote(target, false)) hover->AddNoteToHover(note);
      NoteHolder* hand = _noteHolder.Get();
      // Hints are looked for only while a note is carried.
      if (hand && hand->_isUsed())
        if (HintHighlighter* highlighter = _hintHighlighter.Get()) highlighter->TryAddHint(field->GetHint(target));
    }
    // A held direction starts the next step as soon as progress reaches kStepProgress, whether or
    // not the marker has arrived. With no direction, target_ stays and the marker settles on it.
    if (progress >= kStepProgress && _direction.SqrLength() >= kSame) {
      progress = 0;
      ++speed;
      // Steps speed up until the fourth: multipliers 2, 3, 4, 5 would give steps at 2, 3, 4, 5, 5
      // and so on. A shorter list keeps the last multiplier it could supply.
      size_t index = std::min<size_t>(speed, 3);
      if (index < _speedMultipliers.size()) multiplier = static_cast<float>(_speedMultipliers[index]);
      // Counted from the old target, not from the marker, so being between cells adds no offset.
      target_ = {target_.x + _direction.x, target_.y + _direction.y};
    }
    co_await NextFrame{};
  }
}

void InputState_PuzzleMode::RaiseNotePlaced() {
  if (GameEvent* placed = _OnNotePlaced.Get()) placed->Raise();
}

// The hand and the cell under the cursor decide together. An empty hand lifts a note that can be
// lifted; a full one puts its note on a free cell or swaps it with a liftable note. A note that
// cannot be lifted refuses in both cases, and no event is raised.
void InputState_PuzzleMode::TryNoteInteraction() {
  NoteHolder* hand = _noteHolder.Get();
  if (!hand || !TryFindingPlayingField()) return;  // the hand is a content error; the registry logged the field
  Vector3 cell = CursorCell();
  VevazuNote* note = _playingField->GetNote(cell, true);
  if (!hand->_isUsed()) {
    if (!note) return;
    if (note->CanBePickedUp()) {
      hand->PickUpNote(note);
      RaiseNotePlaced();
    } else {
      note->TryFailedPickUp();
    }
  } else if (!note) {
    hand->PlaceNoteAt(cell);
    RaiseNotePlaced();
  } else if (note->CanBePickedUp()) {
    hand->SwitchNotes(note, cell);
    RaiseNotePlaced();
  } else {
    note->TryFailedPickUp();  // the held note stays in the hand
  }
  // Asks the hand itself rather than the branch taken, because a refusal can leave a note in it.
  if (!hand->_isUsed())
    if (HintHighlighter* highlighter = _hintHighlighter.Get()) highlighter->_noteInHand = false;
}

// A carried note has to be put down first. If its cell is taken, the call returns with nothing
// changed and puzzle mode goes on, so a toggle can go without effect until the cursor is moved.
void InputState_PuzzleMode::QuitPuzzleMode() {
  NoteHolder* hand = _noteHolder.Get();
  if (hand && hand->_isUsed()) {
    Vector3 cell = CursorCell();
    // Pinned and moving notes count: the carried note may not land on them.
    if (TryFindingPlayingField() && _playingField->GetNote(cell, true)) return;
    hand->PlaceNoteAt(cell);
    RaiseNotePlaced();
  }
  // Marker and highlighter are reset before the state change, and only once leaving is certain.
  if (NoteSelection* marker = _noteSelection.Get()) marker->StopPuzzleMode();
  if (HintHighlighter* highlighter = _hintHighlighter.Get()) highlighter->_noteInHand = false;
  ChangeState(_default.Get());
}

// Which notes were solved does not matter here. The rule for a carried note still holds, so over a
// taken cell puzzle mode stays on.
void InputState_PuzzleMode::SectionSolved(const std::vector<Ref<VevazuNote>>&) { QuitPuzzleMode(); }
