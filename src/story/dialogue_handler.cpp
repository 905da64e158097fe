/*
 * Runs one ink dialogue at a time for the scene. Story events subscribed in OnEnable reach the
 * two-argument StartDialogue, which opens a new dialogue or steers the held one; both ways lead to
 * ContinueDialogue. That step takes one ink line, waits out its pause if it has one, and passes it
 * through DisplayLine, FetchLine and SelectSpeaker to the bubble pool. The pool reports back
 * through _lineDisplayFinished, which decides whether the next request completes the line or moves
 * on. A set _currentStory means the runner is busy; StopDialogue and FinishStory release it.
 */
#include "story/dialogue_handler.h"

#include <algorithm>

#include "story/speaker.h"

namespace {
std::string StoryName(const StoryWrapper* story) {
  if (!story) return "no story";
  return "story '" + (story->Path().empty() ? story->Name() : story->Path()) + "'";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return "[" + out + "]";
}
}  // namespace

void DialogueHandler::CheckContent(ContentCheck& check) const {
  if (!_speechbubbleHandler) check.Error("_speechbubbleHandler", "is not set; no line can be shown");
  if (!_eventsHandler) check.Error("_eventsHandler", "is not set; dialogue events cannot fire");
}

void DialogueHandler::Raise(const Ref<GameEvent>& event) const {
  if (GameEvent* e = event.Get()) e->Raise();
}

void DialogueHandler::OnEnable() {
  // Dropping old subscriptions first keeps a repeated enable from handling one story event twice.
  subs_.Clear();
  subs_ += Localization::OnSelectedLocaleChanged.Subscribe([this](const Locale& l) { LanguageChanged(l); });
  subs_ += StoryWrapper::OnStartDialogueAtKnot.Subscribe(
      [this](StoryWrapper* story, const std::string& knot) { StartDialogue(story, knot); });
  subs_ += StoryWrapper::OnStopDialogueKnot.Subscribe(
      [this](StoryWrapper* story, const std::string& knot) { StopDialogueAtKnot(story, knot); });
  if (SpeechbubbleHandler* pool = _speechbubbleHandler.Get())
    subs_ += pool->OnLineDisplayFinished.Subscribe([this](bool finished) { UpdateLineDisplayFinished(finished); });
}

void DialogueHandler::OnDisable() {
  subs_.Clear();
  // The deactivation ends the pause; without this the runner would ignore every
  // continue request once active again.
  StopRoutine(_pauseRoutine);
  _pauseRoutine.Clear();
  _isPaused = false;
  ResetStoy();
}

// Resets the level story, which may differ from the held one; _currentStory is left as it is.
void DialogueHandler::ResetStoy() {
  if (StoryWrapper* story = _levelStory.Get()) story->ResetState();
}

// ---------------------------------------------------------------------------
// Starting and stopping

void DialogueHandler::StartDialogue(StoryWrapper* story, const std::string& knot) {
  if (!story) return;
  StoryWrapper* held = _currentStory.Get();
  if (held && held != story) {
    // Continuing the held story would play none of the requested knot and then
    // report it finished.
    Log::Warning("DialogueHandler on '" + Owner().Name() + "': knot '" + knot + "' of " + StoryName(story) +
                 " is refused while " + StoryName(held) + " holds the dialogue");
    return;
  }
  // The list is replaced, not extended: a redirect forgets the earlier knots, and DisplayLine
  // finds this knot listed and does not announce it again. No jump is made here, so the story must
  // already stand at the knot.
  _activeKnots = {knot};
  if (Log::Tracing()) Log::Trace("Knot started: " + knot);
  OnStartingKnot.Raise(knot);
  // With nothing held, the one-argument overload skips its StopDialogue, which would clear the
  // list just set.
  if (!held) StartDialogue(story);
  else ContinueDialogue();
}

void DialogueHandler::StartDialogue(StoryWrapper* story) {
  if (!story) return;
  // Stopping first clears the old line, so its event does not fire in the new story's first step.
  if (HasStory()) StopDialogue();
  // The first story started stays the level story while this reference is set; later stories do
  // not replace it.
  if (!_levelStory) _levelStory = story;
  _currentStory = story;
  story->InitializeStory();
  _localizedString.table = story->LocalizedStringTable;
  Raise(_OnDialogueStart);
  ContinueDialogue();
}

void DialogueHandler::StopDialogue() {
  if (!HasStory()) return;
  if (SpeechbubbleHandler* pool = _speechbubbleHandler.Get()) pool->CloseActiveSpeechbubble(false);
  _lineInfo.reset();  // a pending dialogue event of the shown line is dropped
  // A pause left running would wake after the stop and show its line.
  StopRoutine(_pauseRoutine);
  _pauseRoutine.Clear();
  _isPaused = false;
  _currentStory = nullptr;
  _activeKnots.clear();
}

void DialogueHandler::StopDialogue(StoryWrapper* story) {
  if (story && story == _currentStory.Get()) StopDialogue();
}

void DialogueHandler::StopDialogueAtKnot(StoryWrapper* story, const std::string& knotName) {
  if (!story || story != _currentStory.Get()) return;
  // Knots stay listed after the dialogue moves on: with {"a", "b"} listed and a line of "b"
  // showing, a stop for "a" still ends it.
  if (std::find(_activeKnots.begin(), _activeKnots.end(), knotName) != _activeKnots.end()) StopDialogue();
}

// ---------------------------------------------------------------------------
// Continuing

void DialogueHandler::ContinueDialogue() {
  StoryWrapper* story = _currentStory.Get();
  if (!story || _isPaused) return;
  // A request during the reveal is used up by completing the line; the next one advances. Without
  // a pool nothing would report the finish, so the flag is set here.
  if (!_lineDisplayFinished) {
    if (SpeechbubbleHandler* pool = _speechbubbleHandler.Get()) pool->SkipLineRoutine();
    else _lineDisplayFinished = true;
    return;
  }
  Raise(_OnResetCameraTimer);
  if (_lineInfo && _lineInfo->HasEvent()) {
    // A copy, because an event that stops the dialogue resets _lineInfo while the key is still in
    // use.
    std::string key = _lineInfo->EventKey;
    if (DialogueEventsHandler* events = _eventsHandler.Get()) events->Raise(key);
    else Log::Error("DialogueHandler on '" + Owner().Name() + "': _eventsHandler is not set; the events of '" + key +
                    "' do not fire");
    // An event may have stopped this dialogue or handed the runner another one.
    if (_currentStory.Get() != story) return;
  }
  // The first option is taken without asking the player. This precedes canContinue because an ink
  // story waiting at a choice cannot continue.
  if (story->hasChoice()) story->ChooseOption(0);
  if (!story->canContinue()) {
    FinishStory();
    return;
  }
  _lineInfo = story->ProgressStory();
  if (_lineInfo->PauseDuration > 0) _pauseRoutine = StartRoutine(PauseRoutine(*_lineInfo));
  else DisplayLine(*_lineInfo);
}

Routine DialogueHandler::PauseRoutine(InkLineInfo lineInfo) {
  _isPaused = true;
  if (SpeechbubbleHandler* pool = _speechbubbleHandler.Get()) pool->CloseActiveSpeechbubble(false);
  co_await WaitForSeconds{lineInfo.PauseDuration};
  _isPaused = false;
  // Cleared before the line is shown, so a stop triggered by a listener inside DisplayLine does
  // not try to stop the routine it runs in.
  _pauseRoutine.Clear();
  DisplayLine(lineInfo);
}

void DialogueHandler::DisplayLine(const InkLineInfo& info) {
  // A knot is announced at its first line and not on a return: with {"a"} listed, lines from a, b,
  // a raise the event once, for b.
  if (std::find(_activeKnots.begin(), _activeKnots.end(), info.Knot) == _activeKnots.end()) {
    _activeKnots.push_back(info.Knot);
    if (Log::Tracing()) Log::Trace("Knot started: " + info.Knot);
    OnStartingKnot.Raise(info.Knot);
  }
  _localizedString.entry = info.Key;
  std::string text = FetchLine(info.Knot);
  if (Log::Tracing()) Log::Trace("Line shown: " + info.Speaker + " " + info.Key);
  SelectSpeaker(info.Speaker, text);
}

std::string DialogueHandler::FetchLine(const std::string& knot) {
  if (EmptyLocalizedString()) return {};
  const std::string& table = _localizedString.table;
  const std::string& key = _localizedString.entry;
  std::string locale = Localization::SelectedLocaleCode();
  // The insert succeeds once per table and key, whatever the language, so a key missing in two
  // languages is logged for the first one met. Keys that are found are not recorded.
  if (!Localization::TryGetString(table, key, locale) && missingKeys_.insert(table + "\n" + key).second)
    Log::Warning("DialogueHandler on '" + Owner().Name() + "': " + StoryName(_currentStory.Get()) + " knot '" + knot +
                 "': key '" + key + "' is missing from table '" + table + "' in '" + locale + "'");
  return _localizedString.GetLocalizedString();
}

void DialogueHandler::SelectSpeaker(const std::string& speakerName, const std::string& line) {
  Speaker* speaker = GetSpeaker(speakerName);
  SpeechbubbleHandler* pool = _speechbubbleHandler.Get();
  if (!pool) {
    if (!std::exchange(warnedNoPool_, true))
      Log::Error("DialogueHandler on '" + Owner().Name() + "': _speechbubbleHandler is not set; lines are not shown");
    _lineDisplayFinished = true;
    return;
  }
  if (!speaker) {
    // No bubble for a speaker nobody plays; the previous one closes and the line
    // counts as shown, so the next press moves on.
    pool->CloseActiveSpeechbubble(false);
    return;
  }
  if (UI_Speechbubble* bubble = pool->DisplayNextLine(speaker, line)) speaker->StartSpeaking(bubble, line);
}

void DialogueHandler::FinishStory() {
  if (Log::Tracing()) Log::Trace("Knots finished: " + Joined(_activeKnots));
  OnFinishingKnot.Raise(_activeKnots);
  _activeKnots.clear();
  _currentStory = nullptr;
  _lineInfo.reset();
  // Raised last, once the runner is idle, so a listener can start another dialogue without this
  // method clearing it afterwards.
  Raise(_OnDialogueEnd);
}

// ---------------------------------------------------------------------------
// Ambient lines, speakers, language

UI_Speechbubble* DialogueHandler::DisplayAmbientLine(StoryWrapper* storyWrapper, const std::string& knot,
                                                     Speaker* speaker) {
  if (HasStory() || !storyWrapper) return nullptr;
  if (!speaker) {
    Log::Error("DialogueHandler on '" + Owner().Name() + "': an ambient line of knot '" + knot +
               "' was asked for without a speaker; nothing is shown");
    return nullptr;
  }
  storyWrapper->JumpToKnot(knot);
  if (!storyWrapper->canContinue()) return nullptr;
  // Held only after the knot proved to have a line; an empty knot leaves the runner idle.
  _currentStory = storyWrapper;
  _localizedString.table = storyWrapper->LocalizedStringTable;
  // The line stays in a local and _lineInfo is untouched, so the pause and event of an ambient
  // line have no effect.
  InkLineInfo info = storyWrapper->ProgressStory();
  _localizedString.entry = info.Key;
  std::string text = FetchLine(info.Knot);
  if (Log::Tracing()) Log::Trace("Ambient line shown: " + speaker->GetName() + " " + info.Key);
  SpeechbubbleHandler* pool = _speechbubbleHandler.Get();
  return pool ? pool->DisplayAmbientLine(speaker, text) : nullptr;
}

Speaker* DialogueHandler::GetSpeaker(const std::string& speaker) const {
  for (const Ref<Speaker>& s : s_speakers)
    if (s && s->HasName(speaker)) return s.Get();
  Log::Error("DialogueHandler was unable to find a matching speaker for " + speaker + "!");
  return nullptr;
}

void DialogueHandler::LanguageChanged(const Locale&) {
  if (EmptyLocalizedString()) return;
  if (SpeechbubbleHandler* pool = _speechbubbleHandler.Get()) pool->LocaleChanged(_localizedString.GetLocalizedString());
}
