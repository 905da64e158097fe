/*
 * Runs the developer shortcuts. Four components bind an input action through BindKey when enabled;
 * three unbind through ReleaseKey, while the dialogue helper keeps its key in a subscription set
 * beside the story events and disables the action itself. The dialogue, solve and warp handlers
 * work on a cached scene object, repeat the lookup when that reference is empty, and do nothing if
 * it still finds none. The settings pusher has no key and works from Update.
 */
#include "devtools/shortcuts.h"

#include <functional>

#include "characters/command_facade.h"
#include "foundation/singleton.h"
#include "puzzle/board.h"
#include "sceneflow/scene_handler.h"
#include "story/dialogue_handler.h"
#include "story/story_wrapper.h"

namespace {
const char* const kDialogueTag = "<color=blue>Dialogue message:</color> ";

// Every shortcut's action is enabled with its performed handler while the component is active.
Subscription BindKey(InputAction& action, std::function<void(const InputActionContext&)> handler) {
  action.Enable();
  return action.OnPerformed.Subscribe(std::move(handler));
}
// Undoes BindKey in reverse order: the handler is detached first, so disabling the action can no
// longer reach it.
void ReleaseKey(InputAction& action, Subscription& subscription) {
  subscription.Reset();
  action.Disable();
}
}  // namespace

// ---------------------------------------------------------------------------
// ContinueDialogueHelper

void ContinueDialogueHelper::OnEnable() {
  // Starting from an empty set keeps a repeated enable from attaching the handlers twice, which
  // would continue the dialogue twice per key press. The lambdas below capture the bare this
  // pointer, so their subscriptions must not outlive the component.
  subs_.Clear();
  _dialogueHandler = FindObjectOfType<DialogueHandler>(true);
  subs_ += BindKey(_keyPress, [this](const InputActionContext& c) { ContinueDialogue(c); });
  subs_ += StoryWrapper::OnStartDialogueAtKnot.Subscribe(
      [this](StoryWrapper* w, const std::string& knot) { DebugDialogueStarted(w, knot); });
  subs_ += StoryWrapper::OnVariableChanged.Subscribe(
      [this](StoryWrapper* w, const std::string& name, int value) { DebugVariableChange(w, name, value); });
  Referencer* referencer = Referencer::Instance();
  // Without the scene-flow service the registry logs it; the helper keeps the runner it found.
  if (SceneHandler* flow = referencer ? referencer->Get<SceneHandler>() : nullptr)
    subs_ += flow->OnSceneLoaded.Subscribe([this](int index) { SubscribeToSceneObjects(index); });
  // Knot events come from one particular runner, unlike the static story events above, so they sit
  // in their own set that can be swapped at a scene load.
  FollowRunner(_dialogueHandler.Get());
}

void ContinueDialogueHelper::OnDisable() {
  if (_isQuitting) return;  // the subscriptions go with the component
  subs_.Clear();
  runnerSubs_.Clear();
  _keyPress.Disable();
}

// Clears before subscribing, so at most one runner is logged at a time; a null runner just ends
// the logging.
void ContinueDialogueHelper::FollowRunner(DialogueHandler* runner) {
  runnerSubs_.Clear();
  if (!runner) return;
  runnerSubs_ += runner->OnStartingKnot.Subscribe([this](const std::string& knot) { DebugStartKnot(knot); });
  runnerSubs_ += runner->OnFinishingKnot.Subscribe(
      [this](const std::vector<std::string>& knots) { DebugKnotsFinished(knots); });
}

// The scene index is unused, since the registry lookup alone decides which runner is followed.
void ContinueDialogueHelper::SubscribeToSceneObjects(int) {
  Referencer* referencer = Referencer::Instance();
  DialogueHandler* runner = referencer ? referencer->Get<DialogueHandler>() : nullptr;
  if (!runner) return;  // the registry logged the missing runner; the old one is kept
  _dialogueHandler = runner;
  FollowRunner(runner);
}

void ContinueDialogueHelper::ContinueDialogue(const InputActionContext&) {
  if (!_dialogueHandler) _dialogueHandler = FindObjectOfType<DialogueHandler>(true);
  DialogueHandler* runner = _dialogueHandler.Get();
  if (runner && runner->HasStory()) runner->ContinueDialogue();
}

void ContinueDialogueHelper::DebugDialogueStarted(StoryWrapper*, const std::string& knot) {
  if (_debugDialogueStarted) Log::Info(std::string(kDialogueTag).append("Started dialogue at <b>").append(knot).append("</b>."));
}

void ContinueDialogueHelper::DebugStartKnot(const std::string& knot) {
  if (_debugKnotStarted) Log::Info(std::string(kDialogueTag).append("Starting knot <b>").append(knot).append("</b>."));
}

void ContinueDialogueHelper::DebugKnotsFinished(const std::vector<std::string>& knots) {
  if (!_debugKnotsFinished) return;
  std::string line = std::string(kDialogueTag).append("Finished dialogue with knots: <b>");
  // The separator closes one bold span and opens the next, and the last name gets the full stop:
  // knots "a" and "b" read as "a, b." with each name bold.
  for (size_t i = 0; i < knots.size(); ++i) line.append(knots[i]).append(i + 1 < knots.size() ? "</b>, <b>" : "</b>.");
  Log::Info(line);
}

void ContinueDialogueHelper::DebugVariableChange(StoryWrapper*, const std::string&, int value) {
  // The variable's name is not written, only its new value.
  if (_debugVariableChange)
    Log::Info(std::string(kDialogueTag).append("Changed story variable to <b>").append(std::to_string(value)).append("</b>."));
}

// ---------------------------------------------------------------------------
// SolveActiveSectionHelper

void SolveActiveSectionHelper::Start() { _playingField = FindObjectOfType<PlayingField>(true); }

void SolveActiveSectionHelper::OnEnable() {
  key_ = BindKey(_keyPress, [this](const InputActionContext& c) { SolveActiveSection(c); });
}

void SolveActiveSectionHelper::OnDisable() { ReleaseKey(_keyPress, key_); }

// Starts one routine per qualifying section and returns at once; the notes move over the following
// frames.
void SolveActiveSectionHelper::SolveActiveSection(const InputActionContext&) {
  if (!_playingField) {
    Referencer* referencer = Referencer::Instance();
    _playingField = referencer ? referencer->Get<PlayingField>() : nullptr;
  }
  PlayingField* field = _playingField.Get();
  if (!field) return;  // the registry logged the missing playing field
  if (!Owner().ActiveInHierarchy()) return;
  for (const Ref<NoteSection>& s : field->_Sections) {
    NoteSection* section = s.Get();
    // A section is skipped if its reference is empty, its own object is switched off, it is
    // already solved, or its notes can't be picked up.
    if (!section || !section->Owner().ActiveSelf() || section->GetIsSolved() || !section->CanPickUpNotes()) continue;
    if (_debugMessage)
      Log::Info(std::string("<color=blue>Section message:</color> Solved <b>").append(section->Owner().Name()).append("</b> by helper."));
    StartRoutine(SolveActiveSectionRoutine(section->_VevazuNotes));
  }
}

// Takes the list by value, so the coroutine holds its own copy across the waits and a change to
// the section's list can't disturb the loop.
Routine SolveActiveSectionHelper::SolveActiveSectionRoutine(std::vector<Ref<VevazuNote>> notes) {
  for (const Ref<VevazuNote>& n : notes) {
    // Resolved anew on each pass, because a note may vanish during the waits. An empty entry still
    // costs its two frames: three entries take six frames, two of them after the last.
    if (VevazuNote* note = n.Get()) {
      note->PlaceNoteAt(note->GetSolvedPosition(), false);
      // Must follow the placement, so that the check sees the note on its solved cell.
      note->CheckIfSolved();
    }
    co_await NextFrame{};
    co_await NextFrame{};
  }
}

// ---------------------------------------------------------------------------
// WarpPlayer

void WarpPlayer::CheckContent(ContentCheck& check) const {
  if (!_inputData) check.Error("_inputData", "is not set; the warp has no pointer to go to");
}

void WarpPlayer::Start() { FindAgent(); }

// Walks from registry to player to movement to agent. A null at any link leaves _agent empty, and
// the next key press tries again.
void WarpPlayer::FindAgent() {
  Referencer* referencer = Referencer::Instance();
  PlayerEventHandler* player = referencer ? referencer->Get<PlayerEventHandler>() : nullptr;
  CharacterMovement* movement = player ? player->GetCharacterMovement() : nullptr;
  _agent = movement ? movement->GetAgent() : nullptr;
}

void WarpPlayer::OnEnable() {
  key_ = BindKey(_keyPress, [this](const InputActionContext& c) { WarpPlayerTo(c); });
}

void WarpPlayer::OnDisable() { ReleaseKey(_keyPress, key_); }

void WarpPlayer::WarpPlayerTo(const InputActionContext&) {
  if (!_agent) FindAgent();
  NavAgent* agent = _agent.Get();
  InputData* input = _inputData.Get();
  if (!agent || !input) return;  // the registry logged the missing player; unset data is a content error
  Vector3 p = input->PointerWorldPoint;
  // Keeps x and y but forces z to 0, the board plane: a pointer at (3, -2, 5) warps the agent to
  // (3, -2, 0).
  agent->Warp({p.x, p.y, 0});
}

// ---------------------------------------------------------------------------
// PauseOnSpacebar

void PauseOnSpacebar::OnEnable() {
  key_ = BindKey(_spacebar, [this](const InputActionContext& c) { Pause(c); });
}

void PauseOnSpacebar::OnDisable() { ReleaseKey(_spacebar, key_); }

void PauseOnSpacebar::Pause(const InputActionContext&) {
  // An editor pause: the game runs without the engine's editor, so there is
  // nothing to pause and the request does nothing.
}

// ---------------------------------------------------------------------------
// AccessibilitySettingsLiveUpdate

void AccessibilitySettingsLiveUpdate::CheckContent(ContentCheck& check) const {
  if (!_settings) check.Error("_settings", "is not set; nothing is pushed");
}

void AccessibilitySettingsLiveUpdate::Update() {
  AccessibilitySettings* settings = _settings.Get();
  // Raises the event without changing any setting, and skips the call when nobody listens.
  if (settings && !settings->OnValueChanged.Empty()) settings->OnValueChanged.Raise();
}
