/*
 * Starts ink knots through StoryWrapper::StartStoryAt or, for OneLiner, shows one line through
 * DialogueHandler::DisplayAmbientLine. Components that need the runner look it up in Awake and
 * test it again when they use it. Waiting happens in routines, and a stored RoutineHandle doubles
 * as the busy flag that turns further requests away. One-liners also share two static values,
 * s_hasBubble and s_nextLineAllowedAt: the instance that raises the flag must later reach
 * AllowNextLine, because the flag clears only once a deadline has been set and has passed.
 */
#include "story/dialogue_starters.h"

#include <algorithm>

#include "foundation/singleton.h"
#include "story/dialogue_handler.h"
#include "story/speaker.h"
#include "story/speechbubble.h"

namespace {
// Gives null both without a registry and without a registered runner, so callers keep the result
// in a Ref and test it before use.
DialogueHandler* FindRunner() {
  Referencer* r = Referencer::Instance();
  return r ? r->Get<DialogueHandler>() : nullptr;  // the registry logs a missing runner
}

// Both fields are reported in one pass. CheckKnot runs even after an error, so it can receive a
// null story or an empty knot.
void CheckStoryAndKnot(ContentCheck& check, const char* storyField, const Ref<StoryWrapper>& story,
                       const std::string& knot) {
  if (!story) check.Error(storyField, "is not set; no knot can start");
  if (knot.empty()) check.Error("_knot", "is empty; no knot can start");
  StoryWrapper::CheckKnot(check, "_knot", story.Get(), knot);
}
}  // namespace

// ---------------------------------------------------------------------------
// DialogueOnStart

void DialogueOnStart::CheckContent(ContentCheck& check) const {
  // An empty knot is reported at run time with its own warning.
  if (!_storyOnStart) check.Error("_storyOnStart", "is not set; no knot can start");
  StoryWrapper::CheckKnot(check, "_knot", _storyOnStart.Get(), _knot);
}

void DialogueOnStart::Start() { StartRoutine(StartAtKnot()); }

Routine DialogueOnStart::StartAtKnot() {
  if (_knot.empty()) {
    Log::Warning("No knot specified at StartAtKnot, gameObject name: " + Owner().Name());
  } else {
    co_await WaitForSeconds{_delay};
    if (StoryWrapper* story = _storyOnStart.Get()) story->StartStoryAt(_knot);
    else Log::Error("DialogueOnStart on '" + Owner().Name() + "': _storyOnStart is not set; knot '" + _knot +
                    "' does not start");
  }
  // Reached with or without a knot. It stays last because deactivating the object ends the
  // routines running on it, including this one.
  Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// ConditionalDialogueStarter

void ConditionalDialogueStarter::CheckContent(ContentCheck& check) const {
  CheckStoryAndKnot(check, "_story", _story, _knot);
  if (_required.empty()) check.Error("_required", "is empty; the knot could never start");
  // An unset entry can never be reported, since StatisfyCondition ignores null, so a single one
  // would keep the list from emptying.
  for (size_t i = 0; i < _required.size(); ++i)
    if (!_required[i])
      check.Error("_required", "entry " + std::to_string(i) + " is not set; the knot could never start");
}

void ConditionalDialogueStarter::Start() { FillRequiredList(); }

void ConditionalDialogueStarter::FillRequiredList() {
  // Filled once, at the first frame or at a report arriving before it (a report made
  // in another component's first frame would otherwise be lost).
  if (filled_) return;
  filled_ = true;
  _requiredList = _required;
}

// Each report removes one matching entry, so a component listed twice must report twice: with A,
// B, A required, the reports A and B leave one A, and a further A starts the knot. Once the list
// is empty nothing matches any more, which is what keeps the start from repeating, even if a
// listener of _dialogueStart reports again.
void ConditionalDialogueStarter::StatisfyCondition(Component* component) {
  FillRequiredList();
  if (!component) return;
  auto it = std::find_if(_requiredList.begin(), _requiredList.end(),
                         [component](const Ref<Component>& c) { return c.Get() == component; });
  if (it == _requiredList.end()) return;
  _requiredList.erase(it);
  if (!_requiredList.empty()) return;
  _dialogueStart.Invoke();
  if (StoryWrapper* story = _story.Get()) story->StartStoryAt(_knot);
  else Log::Error("ConditionalDialogueStarter on '" + Owner().Name() + "': _story is not set; knot '" + _knot +
                  "' does not start");
}

// ---------------------------------------------------------------------------
// RecurringDialogue

void RecurringDialogue::CheckContent(ContentCheck& check) const {
  CheckStoryAndKnot(check, "_storyWrapper", _storyWrapper, _knot);
}

void RecurringDialogue::Awake() { _dialogueHandler = FindRunner(); }

// A request refused because the runner holds a story does not begin the pause, so the next request
// after that story ends can succeed at once.
void RecurringDialogue::TryPlayingDialogue() {
  if (_timerRoutine.IsRunning()) return;
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner) return;  // logged when it was looked up: nothing starts
  if (runner->HasStory()) return;
  _timerRoutine = StartRoutine(PlayAndPause());
}

Routine RecurringDialogue::PlayAndPause() {
  if (StoryWrapper* story = _storyWrapper.Get()) story->StartStoryAt(_knot);
  float elapsed = 0;
  // Sums frame times, so the pause ends on the first frame that reaches the limit: with _pauseTime
  // 30 and frames of 0.5 seconds, after 60 frames. A pause time of zero or less skips the loop.
  while (elapsed < _pauseTime) {
    co_await NextFrame{};
    elapsed += Time::DeltaTime();
  }
  // TryPlayingDialogue and IsPausing read this handle, so it is cleared only when the pause is
  // over.
  _timerRoutine.Clear();
}

// ---------------------------------------------------------------------------
// OneLiner

void OneLiner::CheckContent(ContentCheck& check) const {
  CheckStoryAndKnot(check, "_storyWrapper", _storyWrapper, _knot);
  if (!_speaker) check.Error("_speaker", "is not set; no line can be shown");
  if (!_enterTrigger) check.Error("_enterTrigger", "is not set; the line never shows");
  if (!_exitTrigger) check.Error("_exitTrigger", "is not set; the line never closes");
}

bool OneLiner::HasBubble() {
  // No timer clears the flag; it expires when somebody asks. A line closed at game time 100 with a
  // drawn pause of 7 sets the deadline to 107: a call at 106 still returns true, a call at 107
  // resets both values. The test for a negative deadline keeps a bubble that is still up from
  // expiring.
  if (s_hasBubble && s_nextLineAllowedAt >= 0 && Time::GameTime() >= s_nextLineAllowedAt) {
    s_hasBubble = false;
    s_nextLineAllowedAt = -1;
  }
  return s_hasBubble;
}

// Leaves s_hasBubble set, so other one-liners stay blocked until the deadline. Dropping
// holdsPause_ keeps a later HandOverPause from drawing a second pause.
void OneLiner::AllowNextLine() {
  holdsPause_ = false;
  s_nextLineAllowedAt = Time::GameTime() + Random::Range(5.0f, 10.0f);
}

void OneLiner::SetTriggers(bool enterActive) {
  if (enterActive) TriggerZone::Swap(_enterTrigger.Get(), _exitTrigger.Get());
  else TriggerZone::Swap(_exitTrigger.Get(), _enterTrigger.Get());
}

void OneLiner::Awake() {
  _dialogueHandler = FindRunner();
  SetTriggers(true);
}

void OneLiner::OnEnable() {
  // Dropping old subscriptions first keeps a repeated enable from handling one trigger event
  // twice.
  subs_.Clear();
  TriggerZone::ListenToPair(subs_, _enterTrigger.Get(), [this](Collider& c) { ShowLine(c); }, _exitTrigger.Get(),
                            [this](Collider& c) { HideLine(c); });
}

void OneLiner::OnDisable() {
  subs_.Clear();
  // The pause is handed over only when the object itself has gone inactive, not when just this
  // component is switched off.
  if (!Owner().ActiveInHierarchy()) HandOverPause();
}

void OneLiner::OnDestroy() { HandOverPause(); }

void OneLiner::HandOverPause() {
  // A deactivated object (or an unloaded scene) ends the close routine before it
  // starts the pause; without the pause no one-liner would ever show again.
  if (!holdsPause_) return;
  StopRoutine(_closeBubbleRoutine);
  _closeBubbleRoutine.Clear();
  _oneLiner = nullptr;
  AllowNextLine();
}

void OneLiner::ShowLine(Collider&) {
  // Switched before the early returns, so the exit trigger is armed even when no line shows and
  // leaving can arm the enter trigger again.
  SetTriggers(false);
  if (HasBubble()) return;  // another one-liner is up or pausing
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner) return;  // logged when it was looked up: nothing is shown
  // Done before the line is displayed, so the overridden colour and offsets are already in the
  // identity when the runner handles it.
  OverrideSpeakerEffects();
  _oneLiner = runner->DisplayAmbientLine(_storyWrapper.Get(), _knot, _speaker.Get());
  if (!_oneLiner) return;  // a dialogue holds the story
  if (Speaker* speaker = _speaker.Get()) speaker->Owner().SetActive(true);
  // Shared state changes only after a bubble was really obtained; a refused line must not block
  // the other one-liners.
  s_hasBubble = true;
  s_nextLineAllowedAt = -1;
  holdsPause_ = true;
}

void OneLiner::HideLine(Collider&) {
  SetTriggers(true);
  // Nothing to close, or a close is already under way; a second routine would start the pause
  // twice.
  if (!_oneLiner || _closeBubbleRoutine.IsRunning()) return;
  _closeBubbleRoutine = StartRoutine(CloseBubbleRoutine());
}

void OneLiner::OverrideSpeakerEffects() {
  SpeakerVisuals* visuals = _speakerVisuals.Get();
  Speaker* speaker = _speaker.Get();
  SpeakerVisuals* identity = speaker ? speaker->SpeakerEffects() : nullptr;
  // Without an override, without an identity, or when both are the same asset, there is nothing to
  // copy.
  if (!visuals || !identity || visuals == identity) return;
  // The identity asset keeps these values for the rest of the run.
  identity->BubbleColor = visuals->BubbleColor;
  identity->SpeechbubblePositionAbove = visuals->SpeechbubblePositionAbove;
  identity->SpeechbubblePositionBelow = visuals->SpeechbubblePositionBelow;
}

Routine OneLiner::CloseBubbleRoutine() {
  if (DialogueHandler* runner = _dialogueHandler.Get()) runner->StopDialogue();
  // The bubble scales out, then its object goes inactive.
  while (UI_Speechbubble* bubble = _oneLiner.Get()) {
    if (!bubble->Owner().ActiveInHierarchy()) break;
    co_await NextFrame{};
  }
  // The pause starts before the speaker is deactivated. Should that also disable this component,
  // HandOverPause finds holdsPause_ already false and leaves the deadline alone.
  AllowNextLine();
  _oneLiner = nullptr;
  if (Speaker* speaker = _speaker.Get()) speaker->Owner().SetActive(false);
  _closeBubbleRoutine.Clear();
}
