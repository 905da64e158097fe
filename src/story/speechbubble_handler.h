#pragma once
// The dialogue canvas's pool of three speech bubbles, the speaker hints it creates,
// and three small aids: click markers on the canvas's buttons, the marker's growth
// after five seconds, and a preview bubble for the text settings.

#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/ui/ui.h"
#include "story/speechbubble.h"

class Speaker;

// Hands each dialogue line to a bubble: a speaker's next line goes into the bubble
// still open with that speaker's previous line, any other line closes it and opens
// the next bubble of the pool, in turn, so a closing bubble can finish scaling out.
class SpeechbubbleHandler : public Component {
 public:
  Ref<RectTransform> _dialogueCanvas;  // where bubbles and hints are created
  TemplateRef _speechbubbleTemplate;   // one UI_Speechbubble

  // False when a line starts revealing, true when it is fully shown, skipped or closed.
  Event<bool> OnLineDisplayFinished;

  template <class B>
  static void Describe(B& t) {
    t.Field("_dialogueCanvas", &SpeechbubbleHandler::_dialogueCanvas);
    t.Field("_speechbubbleTemplate", &SpeechbubbleHandler::_speechbubbleTemplate);
    t.Operation("CloseActiveSpeechbubble", &SpeechbubbleHandler::CloseActiveSpeechbubble);
    t.Operation("SkipLineRoutine", &SpeechbubbleHandler::SkipLineRoutine);
    t.Check(&SpeechbubbleHandler::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Shows a dialogue line and returns its bubble (null without bubbles). The open
  // bubble is reused only while it is open (not closing) with this speaker's
  // previous dialogue line.
  UI_Speechbubble* DisplayNextLine(Speaker* newSpeaker, const std::string& line);
  // Opens the next bubble for an ambient line and returns it; the dialogue's speaker stays.
  UI_Speechbubble* DisplayAmbientLine(Speaker* speaker, const std::string& line);
  // Closes the open bubble and reports the line as finished (also when none was open);
  // with `selectNewBubble` the next bubble becomes current (not opened).
  void CloseActiveSpeechbubble(bool selectNewBubble);
  // Completes the current reveal now and reports the line as finished.
  void SkipLineRoutine();
  // Shows the re-fetched line complete in the open bubble.
  void LocaleChanged(const std::string& newLine);
  // Creates a hint from `hintTemplate` under the canvas, first among its children (so
  // drawn behind the bubbles), named "Hint_" + identity [+ "_" + suffix]. Returns its
  // component H (the hint type of the hint subsystem), null when it has none.
  template <class H>
  H* InstantiateHint(Speaker* speaker, Transform* transform, const TemplateRef& hintTemplate,
                     const std::string& suffix) {
    SceneObject* hint = InstantiateHintObject(speaker, transform, hintTemplate, suffix);
    return hint ? hint->GetComponent<H>() : nullptr;
  }
  // The same, returning the created object.
  SceneObject* InstantiateHintObject(Speaker* speaker, Transform* transform, const TemplateRef& hintTemplate,
                                     const std::string& suffix);

  UI_Speechbubble* ActiveSpeechbubble() const { return _activeSpeechbubble.Get(); }
  Speaker* CurrentSpeaker() const { return _currentSpeaker.Get(); }
  const std::vector<Ref<UI_Speechbubble>>& Speechbubbles() const { return _speechbubbles; }

  void Awake() override;

 private:
  void InstantiateSpeechbubbles();
  UI_Speechbubble* GetNextSpeechbubble();
  void GetNextSpeechbubble(Speaker* speaker, const std::string& line);
  void UpdateActiveSpeechbubble(const std::string& line);
  void ResetSpeechbubbleIfAlreadyOpen(UI_Speechbubble* bubble);
  void FinishedDisplayingLine();
  std::function<void()> Finished();

  std::vector<Ref<UI_Speechbubble>> _speechbubbles;
  Ref<UI_Speechbubble> _activeSpeechbubble;
  Ref<Speaker> _currentSpeaker;
  Ref<UI_Speechbubble> dialogueBubble_;  // the bubble opened or refilled for the last dialogue line
};

// Puts a click marker on every button under the dialogue canvas, retrying every
// 0.01 s while there is none yet (the bubbles are created later).
class SpeechbubbleClickHighlighter : public Component {
 public:
  Ref<RectTransform> _dialogueCanvas;
  TemplateRef _highlightTemplate;

  template <class B>
  static void Describe(B& t) {
    t.Field("_dialogueCanvas", &SpeechbubbleClickHighlighter::_dialogueCanvas);
    t.Field("_highlightTemplate", &SpeechbubbleClickHighlighter::_highlightTemplate);
    t.Operation("SetUpHighlights", &SpeechbubbleClickHighlighter::SetUpHighlights);
    t.Operation("DeleteHighlights", &SpeechbubbleClickHighlighter::DeleteHighlights);
    t.Check(&SpeechbubbleClickHighlighter::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void SetUpHighlights();
  // Destroys the markers and deactivates its own object.
  void DeleteHighlights();
  const std::vector<Ref<SceneObject>>& Highlights() const { return _highlights; }

  void Start() override;

 private:
  std::vector<Ref<SceneObject>> _highlights;
  bool warned_ = false;
};

// The click marker: hidden for five seconds after its bubble opens, then grows to
// full size in one second with an overshoot.
class ClickHighlighter : public Component {
 public:
  Ref<RectTransform> _rectTransform;  // what is scaled

  template <class B>
  static void Describe(B& t) { t.Field("_rectTransform", &ClickHighlighter::_rectTransform); }

  void OnEnable() override;
  void Update() override;

 private:
  void SetScale(float s);
  float _timer = 0;   // seconds since activation
  float _easing = 0;  // growth progress 0..1
};

// Shows an example line in a bubble for `_timer` seconds: a preview of the text settings.
class SpeechbubbleScaleVisualiser : public Component {
 public:
  TemplateRef _speechbubbleTemplate;
  Ref<Speaker> _speaker;
  std::string _exampleLine;
  float _timer = 1;  // seconds the preview stays

  template <class B>
  static void Describe(B& t) {
    t.Field("_speechbubbleTemplate", &SpeechbubbleScaleVisualiser::_speechbubbleTemplate);
    t.Field("_speaker", &SpeechbubbleScaleVisualiser::_speaker);
    t.Field("_exampleLine", &SpeechbubbleScaleVisualiser::_exampleLine);
    t.Field("_timer", &SpeechbubbleScaleVisualiser::_timer);
    t.Operation("DisplaySpeechbubble", &SpeechbubbleScaleVisualiser::DisplaySpeechbubble);
    t.Check(&SpeechbubbleScaleVisualiser::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Opens the preview, or prolongs the one showing.
  void DisplaySpeechbubble();
  UI_Speechbubble* Preview() const { return _activeSpeechbubble.Get(); }

 private:
  Routine Showing();
  Ref<UI_Speechbubble> _activeSpeechbubble;
  float _currentTime = 0;
  RoutineHandle _showing;
};
