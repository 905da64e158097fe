#pragma once
// The scene's dialogue runner: it hears story starts and stops, advances the held
// story one ink line per continue request, shows each line's localized text in the
// bubble of the speaker its first tag names, runs tag pauses, fires dialogue events
// when the player continues past an event line, shows ambient one-liners and
// reports the knots a dialogue entered and finished.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/game_events.h"
#include "foundation/singleton.h"
#include "platform/content/content.h"
#include "platform/localization/localization.h"
#include "story/dialogue_events.h"
#include "story/speechbubble_handler.h"
#include "story/story_wrapper.h"

class Speaker;

// Idle (no story held), running a dialogue, or holding an ambient line. A knot start
// on the held story redirects it; one on another story while a story is held is
// refused with a warning.
class DialogueHandler : public Component {
 public:
  Ref<DialogueEventsHandler> _eventsHandler;        // the scene's dialogue event registry
  Ref<SpeechbubbleHandler> _speechbubbleHandler;    // the bubble pool
  Ref<GameEvent> _OnResetCameraTimer;               // at every continue step that advances
  Ref<GameEvent> _OnDialogueStart;                  // when a dialogue starts
  Ref<GameEvent> _OnDialogueEnd;                    // when a dialogue runs out of content
  // The knots entered by the running dialogue, in order; others read it, only the
  // runner writes it.
  std::vector<std::string> _activeKnots;

  // Every active speaker, in activation order (speakers add and remove themselves).
  static inline std::vector<Ref<Speaker>> s_speakers;

  // A dialogue starts, or its lines enter a knot not yet in the knot list.
  Event<const std::string&> OnStartingKnot;
  // A dialogue ran out of content: the knots it entered, in order.
  Event<const std::vector<std::string>&> OnFinishingKnot;

  template <class B>
  static void Describe(B& t) {
    t.Field("_eventsHandler", &DialogueHandler::_eventsHandler);
    t.Field("_speechbubbleHandler", &DialogueHandler::_speechbubbleHandler);
    t.Field("_OnResetCameraTimer", &DialogueHandler::_OnResetCameraTimer);
    t.Field("_OnDialogueStart", &DialogueHandler::_OnDialogueStart);
    t.Field("_OnDialogueEnd", &DialogueHandler::_OnDialogueEnd);
    t.Operation("ContinueDialogue", &DialogueHandler::ContinueDialogue);
    t.Operation("StopDialogue", ValueKind::None, [](DialogueHandler& d, const Value&) { d.StopDialogue(); });
    t.Operation("StartDialogue", ValueKind::Object, [](DialogueHandler& d, const Value& v) {
      d.StartDialogue(ValueAs<StoryWrapper*>(v));
    });
    t.Check(&DialogueHandler::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts a dialogue on a story whose path is already set (a held story is stopped first).
  void StartDialogue(StoryWrapper* story);
  // The continue request: ignored while idle or paused; completes a revealing line;
  // otherwise fires the shown line's events and shows the next line or finishes.
  void ContinueDialogue();
  // Aborts whatever holds the story, without end notifications.
  void StopDialogue();
  // The same, only when `story` is the held story.
  void StopDialogue(StoryWrapper* story);
  // Shows the first line of `knot` in a bubble of `speaker` and holds the story until
  // StopDialogue; nothing (null) while a story is held.
  UI_Speechbubble* DisplayAmbientLine(StoryWrapper* storyWrapper, const std::string& knot, Speaker* speaker);
  bool HasStory() const { return static_cast<bool>(_currentStory); }
  // The first active speaker whose identity is named exactly `speaker`; logs and
  // answers null when none is.
  Speaker* GetSpeaker(const std::string& speaker) const;
  // Creates a speaker hint through the bubble pool (see SpeechbubbleHandler::InstantiateHint).
  template <class H>
  H* InstantiateSpeakerHint(Speaker* speaker, Transform* transform, const TemplateRef& hintTemplate,
                            const std::string& suffix) {
    SpeechbubbleHandler* pool = _speechbubbleHandler.Get();
    return pool ? pool->InstantiateHint<H>(speaker, transform, hintTemplate, suffix) : nullptr;
  }
  // Shows the current line again in the selected language.
  void LanguageChanged(const Locale& locale);

  StoryWrapper* CurrentStory() const { return _currentStory.Get(); }
  StoryWrapper* LevelStory() const { return _levelStory.Get(); }
  const std::optional<InkLineInfo>& LineInfo() const { return _lineInfo; }
  bool LineDisplayFinished() const { return _lineDisplayFinished; }
  bool IsPaused() const { return _isPaused; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void StartDialogue(StoryWrapper* story, const std::string& knot);
  void StopDialogueAtKnot(StoryWrapper* story, const std::string& knotName);
  void UpdateLineDisplayFinished(bool finished) { _lineDisplayFinished = finished; }
  void DisplayLine(const InkLineInfo& info);
  void SelectSpeaker(const std::string& speakerName, const std::string& line);
  void FinishStory();
  Routine PauseRoutine(InkLineInfo lineInfo);
  void ResetStoy();
  bool EmptyLocalizedString() const { return _localizedString.IsEmpty(); }
  // The line's text in the selected language; a key missing there is reported once,
  // naming story, knot and key.
  std::string FetchLine(const std::string& knot);
  void Raise(const Ref<GameEvent>& event) const;

  Ref<StoryWrapper> _currentStory;
  Ref<StoryWrapper> _levelStory;
  std::optional<InkLineInfo> _lineInfo;
  LocalizedString _localizedString;
  bool _lineDisplayFinished = true;
  RoutineHandle _pauseRoutine;
  bool _isPaused = false;
  SubscriptionSet subs_;
  std::set<std::string> missingKeys_;
  bool warnedNoPool_ = false;
};

// Registers the scene's dialogue runner with the service registry.
class RegisterDialogueHandler : public ReferenceRegister<DialogueHandler> {};
