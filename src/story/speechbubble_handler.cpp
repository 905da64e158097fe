/*
 * Hands out speech bubbles from a small pool, in turn, so that one can scale out while the next
 * opens. Dialogue lines reuse the current speaker's open bubble, and ambient lines take a fresh
 * one. OnLineDisplayFinished carries the state of the line to listeners: false once a reveal has
 * started, true when it completes, is skipped or its bubble is closed. The remaining components
 * put delayed click markers on the canvas's buttons and show a timed preview bubble.
 */
#include "story/speechbubble_handler.h"

#include <algorithm>

#include "foundation/easing.h"
#include "story/speaker.h"

// ---------------------------------------------------------------------------
// SpeechbubbleHandler

void SpeechbubbleHandler::CheckContent(ContentCheck& check) const {
  if (!_dialogueCanvas) check.Error("_dialogueCanvas", "is not set; the pool has nowhere to put its bubbles");
  if (!_speechbubbleTemplate.IsSet()) check.Error("_speechbubbleTemplate", "is not set; the pool has no bubbles");
}

void SpeechbubbleHandler::Awake() { InstantiateSpeechbubbles(); }

// Any failure leaves the pool empty; GetNextSpeechbubble then returns null and lines are dropped
// without a crash.
void SpeechbubbleHandler::InstantiateSpeechbubbles() {
  _speechbubbles.clear();
  RectTransform* canvas = _dialogueCanvas.Get();
  Content* content = Content::Current();
  if (!canvas || !_speechbubbleTemplate.IsSet() || !content) {
    Log::Error("SpeechbubbleHandler on '" + Owner().Name() +
               "': _dialogueCanvas or _speechbubbleTemplate is not set; no line can be shown");
    return;
  }
  for (int i = 1; i <= 3; ++i) {
    SceneObject* made = content->Instantiate(_speechbubbleTemplate, &canvas->GetTransform());
    UI_Speechbubble* bubble = made ? made->GetComponent<UI_Speechbubble>() : nullptr;
    if (!bubble) {
      Log::Error("SpeechbubbleHandler on '" + Owner().Name() + "': the template '" + _speechbubbleTemplate.path +
                 "' gives no UI_Speechbubble; no line can be shown");
      if (made) Object::Destroy(made);
      _speechbubbles.clear();
      return;
    }
    made->SetName("UI_Speechbubble" + std::to_string(i));
    made->SetActive(false);
    _speechbubbles.emplace_back(bubble);
  }
  // The search starts after the active bubble, so the very first line goes to UI_Speechbubble2.
  _activeSpeechbubble = _speechbubbles[0];
}

// The callback can outlive the handler, so it holds a Ref and tests it instead of capturing this.
std::function<void()> SpeechbubbleHandler::Finished() {
  Ref<SpeechbubbleHandler> self(this);
  return [self] {
    if (self) self->FinishedDisplayingLine();
  };
}

void SpeechbubbleHandler::FinishedDisplayingLine() { OnLineDisplayFinished.Raise(true); }

void SpeechbubbleHandler::ResetSpeechbubbleIfAlreadyOpen(UI_Speechbubble* bubble) {
  // A bubble still scaling out would ignore Show and lose its line; one whose reveal
  // is recorded as running is stopped, as a cut-off reveal.
  if (!bubble->DisplayLineRoutineIsRunning() && !bubble->IsClosing()) return;
  bubble->StopAllRoutines();
  // On an active bubble this runs OnDisable, which clears the closing state and the letter pops
  // and reports a reveal not yet reported as stopped.
  bubble->Owner().SetActive(false);
}

// Takes the pool in a circle: after index 2 of 3 comes (2 + 1) % 3 = 0, and an unknown active
// bubble also leads to 0. The active bubble is not changed here; callers store the result.
UI_Speechbubble* SpeechbubbleHandler::GetNextSpeechbubble() {
  if (_speechbubbles.empty()) return nullptr;
  auto it = std::find(_speechbubbles.begin(), _speechbubbles.end(), _activeSpeechbubble);
  size_t next = it == _speechbubbles.end() ? 0 : (static_cast<size_t>(it - _speechbubbles.begin()) + 1) % _speechbubbles.size();
  UI_Speechbubble* bubble = _speechbubbles[next].Get();
  if (bubble) ResetSpeechbubbleIfAlreadyOpen(bubble);
  return bubble;
}

void SpeechbubbleHandler::GetNextSpeechbubble(Speaker* speaker, const std::string& line) {
  UI_Speechbubble* bubble = GetNextSpeechbubble();
  if (!bubble) return;
  _activeSpeechbubble = bubble;
  // Activated before Open, so the bubble's OnEnable has set its width by the time the line
  // arrives.
  bubble->Owner().SetActive(true);
  bubble->Open(speaker, line, std::make_unique<DialogueSpeechbubbleBehaviour>(), Finished());
  OnLineDisplayFinished.Raise(false);
}

void SpeechbubbleHandler::UpdateActiveSpeechbubble(const std::string& line) {
  UI_Speechbubble* bubble = _activeSpeechbubble.Get();
  // The active bubble may have been deactivated in the meantime; the line then opens another one
  // for the current speaker.
  if (!bubble || !bubble->Owner().ActiveInHierarchy()) {
    GetNextSpeechbubble(_currentSpeaker.Get(), line);
    return;
  }
  // No delay: the bubble already stands at full size.
  bubble->DisplayLineAnimated(line, 0, Finished());
  OnLineDisplayFinished.Raise(false);
}

// Two lines in a row from one speaker share a bubble; when another speaker follows, the first
// bubble scales out while the next in the pool opens.
UI_Speechbubble* SpeechbubbleHandler::DisplayNextLine(Speaker* newSpeaker, const std::string& line) {
  UI_Speechbubble* current = _activeSpeechbubble.Get();
  // A closing bubble, or one showing an ambient line, is not this speaker's open bubble.
  bool reuse = newSpeaker == _currentSpeaker.Get() && current && current == dialogueBubble_.Get() && current->IsOpen();
  if (reuse) {
    UpdateActiveSpeechbubble(line);
  } else {
    // Closing comes first because it raises true; the new line's false must be the last thing
    // listeners hear. Passing true here would advance the pool twice and leave out a bubble.
    CloseActiveSpeechbubble(false);
    _currentSpeaker = newSpeaker;
    GetNextSpeechbubble(newSpeaker, line);
  }
  // Remembered so that the next call can tell this bubble from one that has since been taken for
  // an ambient line.
  dialogueBubble_ = _activeSpeechbubble;
  return _activeSpeechbubble.Get();
}

// Leaves _currentSpeaker and dialogueBubble_ alone, so the next dialogue line does not continue in
// the ambient bubble. The bubble active until now is not closed.
UI_Speechbubble* SpeechbubbleHandler::DisplayAmbientLine(Speaker* speaker, const std::string& line) {
  GetNextSpeechbubble(speaker, line);
  return _activeSpeechbubble.Get();
}

void SpeechbubbleHandler::CloseActiveSpeechbubble(bool selectNewBubble) {
  if (UI_Speechbubble* bubble = _activeSpeechbubble.Get()) {
    if (bubble->IsOpen()) bubble->Close();  // one already scaling out keeps going
    // Raised even if the bubble was not open, so whoever waits for the line is released in any
    // case.
    OnLineDisplayFinished.Raise(true);
  }
  if (selectNewBubble) _activeSpeechbubble = GetNextSpeechbubble();
}

void SpeechbubbleHandler::SkipLineRoutine() {
  if (UI_Speechbubble* bubble = _activeSpeechbubble.Get()) bubble->SkipLineRoutine();
  // The line's own callback raises true once more when its coroutine completes, so listeners have
  // to cope with a repeated true.
  OnLineDisplayFinished.Raise(true);
}

void SpeechbubbleHandler::LocaleChanged(const std::string& newLine) {
  UI_Speechbubble* bubble = _activeSpeechbubble.Get();
  if (!bubble || !bubble->Owner().ActiveInHierarchy()) return;
  // Restarting and then skipping puts up the translated line whole instead of typing it again. The
  // skip must follow the start, which resets the skip flag. No callback is passed because true is
  // raised directly below.
  bubble->DisplayLineAnimated(newLine, 0, nullptr);
  bubble->SkipLineRoutine();
  // The line stands complete: a reveal it replaced no longer holds the runner back.
  OnLineDisplayFinished.Raise(true);
}

SceneObject* SpeechbubbleHandler::InstantiateHintObject(Speaker* speaker, Transform*, const TemplateRef& hintTemplate,
                                                        const std::string& suffix) {
  RectTransform* canvas = _dialogueCanvas.Get();
  Content* content = Content::Current();
  if (!canvas || !content || !hintTemplate.IsSet()) {
    Log::Error("SpeechbubbleHandler on '" + Owner().Name() + "': no dialogue canvas or hint template; no hint is made");
    return nullptr;
  }
  SceneObject* hint = content->Instantiate(hintTemplate, &canvas->GetTransform());
  if (!hint) return nullptr;
  // A speaker called "Guard" with suffix "a" gives "Hint_Guard_a"; without speaker and suffix the
  // name is just "Hint_".
  std::string name = "Hint_" + (speaker ? speaker->GetName() : std::string());
  if (!suffix.empty()) name += "_" + suffix;
  hint->SetName(name);
  // First among its siblings, so a canvas that draws children in order paints the bubbles over the
  // hint.
  hint->GetTransform().SetAsFirstSibling();
  return hint;
}

// ---------------------------------------------------------------------------
// SpeechbubbleClickHighlighter

void SpeechbubbleClickHighlighter::CheckContent(ContentCheck& check) const {
  if (!_dialogueCanvas) check.Error("_dialogueCanvas", "is not set; no button gets a click marker");
  if (!_highlightTemplate.IsSet()) check.Error("_highlightTemplate", "is not set; no click marker can be made");
}

void SpeechbubbleClickHighlighter::Start() { SetUpHighlights(); }

void SpeechbubbleClickHighlighter::SetUpHighlights() {
  RectTransform* canvas = _dialogueCanvas.Get();
  Content* content = Content::Current();
  if (!canvas || !content || !_highlightTemplate.IsSet()) {
    // warned_ limits the message to one per component, however often the set-up is called.
    if (!std::exchange(warned_, true))
      Log::Error("SpeechbubbleClickHighlighter on '" + Owner().Name() +
                 "': _dialogueCanvas or _highlightTemplate is not set; no marker is made");
    return;
  }
  // Inactive children are included because the pool keeps its bubbles deactivated until they are
  // used; their buttons would be missed otherwise.
  std::vector<Button*> buttons = canvas->Owner().GetComponentsInChildren<Button>(true);
  if (buttons.empty()) {
    // Tries again every 0.01 s until a button turns up. The method is called by name, so renaming
    // it means changing this string too.
    Invoke("SetUpHighlights", 0.01f);  // the bubbles do not exist yet
    return;
  }
  for (Button* button : buttons)
    if (SceneObject* marker = content->Instantiate(_highlightTemplate, &button->GetTransform()))
      _highlights.emplace_back(marker);
}

void SpeechbubbleClickHighlighter::DeleteHighlights() {
  for (Ref<SceneObject>& marker : _highlights)
    if (marker) Object::Destroy(marker.Get());
  _highlights.clear();
  Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// ClickHighlighter

void ClickHighlighter::SetScale(float s) {
  // Without an assigned rectangle the component scales its own object.
  Transform& t = _rectTransform ? _rectTransform->GetTransform() : GetTransform();
  t.SetLocalScale({s, s, s});
}

// Each activation starts over from scale 0, so the marker is hidden again for the full wait.
void ClickHighlighter::OnEnable() {
  SetScale(0);
  _timer = 0;
  _easing = 0;
}

void ClickHighlighter::Update() {
  _timer += Time::DeltaTime();
  // Nothing shows for 5 s; then the marker grows for one second, so at 5.5 s _easing is about 0.5.
  // The cap at 1 holds it at full size afterwards.
  if (_timer < 5) return;
  _easing = std::min(_easing + Time::DeltaTime(), 1.0f);
  SetScale(Easing::easeOutBack(0, 1, _easing));
}

// ---------------------------------------------------------------------------
// SpeechbubbleScaleVisualiser

void SpeechbubbleScaleVisualiser::CheckContent(ContentCheck& check) const {
  if (!_speechbubbleTemplate.IsSet()) check.Error("_speechbubbleTemplate", "is not set; no preview can be shown");
}

void SpeechbubbleScaleVisualiser::DisplaySpeechbubble() {
  // Showing reads this member every frame, so resetting it extends a running preview. With a
  // _timer of 3, a second call after 2 s moves the closing to about 5 s after the first.
  _currentTime = 0;
  if (_activeSpeechbubble) {
    // The running preview is prolonged; one whose countdown ended with a deactivation
    // of this object counts down again.
    if (!_showing.IsRunning()) _showing = StartRoutine(Showing());
    return;
  }
  Content* content = Content::Current();
  SceneObject* made = content && _speechbubbleTemplate.IsSet()
                          ? content->Instantiate(_speechbubbleTemplate, &GetTransform())
                          : nullptr;
  UI_Speechbubble* bubble = made ? made->GetComponent<UI_Speechbubble>() : nullptr;
  if (!bubble) {
    Log::Error("SpeechbubbleScaleVisualiser on '" + Owner().Name() + "': _speechbubbleTemplate gives no UI_Speechbubble");
    if (made) Object::Destroy(made);
    return;
  }
  made->SetName("UI_Speechbubble");
  // Starts inactive, so the preview first appears through Open, as a bubble from the pool does.
  made->SetActive(false);
  _activeSpeechbubble = bubble;
  bubble->Open(_speaker.Get(), _exampleLine, std::make_unique<DialogueSpeechbubbleBehaviour>(), nullptr);
  _showing = StartRoutine(Showing());
}

Routine SpeechbubbleScaleVisualiser::Showing() {
  while (_currentTime < _timer) {
    _currentTime += Time::DeltaTime();
    co_await NextFrame{};
  }
  if (UI_Speechbubble* bubble = _activeSpeechbubble.Get()) bubble->Close();
  // Forgotten as soon as it starts to close, so a call during the scale-out makes a new preview
  // instead of prolonging this one.
  _activeSpeechbubble = nullptr;
  _showing.Clear();
}
