#pragma once
// Developer shortcuts placed in development scenes: continue the running dialogue
// by a key (with optional logs of story events), solve the open puzzle sections,
// warp the frog to the pointer, ask for an editor pause, and push the player
// settings to every consumer on every frame. Each shortcut owns one stand-alone
// input action whose bindings are scene data; the action is enabled while the
// component is active.

#include <string>
#include <vector>

#include "foundation/input_data.h"
#include "persistence/accessibility.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"

class DialogueHandler;
class PlayingField;
class StoryWrapper;
class VevazuNote;

// Continues the running dialogue on its key. After every scene load it takes the
// new level's dialogue runner, so the key and the knot logs follow it. The four
// logs are written only while their flags are on.
class ContinueDialogueHelper : public Component {
 public:
  InputAction _keyPress{"ContinueDialogue", InputActionType::Button};
  bool _debugDialogueStarted = false;
  bool _debugKnotStarted = false;
  bool _debugKnotsFinished = false;
  bool _debugVariableChange = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_keyPress", &ContinueDialogueHelper::_keyPress);
    t.Field("_debugDialogueStarted", &ContinueDialogueHelper::_debugDialogueStarted);
    t.Field("_debugKnotStarted", &ContinueDialogueHelper::_debugKnotStarted);
    t.Field("_debugKnotsFinished", &ContinueDialogueHelper::_debugKnotsFinished);
    t.Field("_debugVariableChange", &ContinueDialogueHelper::_debugVariableChange);
  }

  // The key's handler: continues the runner's dialogue when it holds a story.
  void ContinueDialogue(const InputActionContext& context);
  // After a load: the registry's dialogue runner, whose knot events are then logged.
  void SubscribeToSceneObjects(int sceneIndex);
  void DebugDialogueStarted(StoryWrapper* wrapper, const std::string& knot);
  void DebugVariableChange(StoryWrapper* storyWrapper, const std::string& name, int value);
  void DebugStartKnot(const std::string& knot);
  void DebugKnotsFinished(const std::vector<std::string>& knots);
  DialogueHandler* Runner() const { return _dialogueHandler.Get(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }

 private:
  void FollowRunner(DialogueHandler* runner);

  Ref<DialogueHandler> _dialogueHandler;
  bool _isQuitting = false;
  SubscriptionSet subs_;        // the key, the static story events, the scene loads
  SubscriptionSet runnerSubs_;  // the knot events of the runner in use
};

// Solves every revealed, unsolved section whose notes can be picked up, all in
// parallel: one note every two frames each, onto its solved cell.
class SolveActiveSectionHelper : public Component {
 public:
  InputAction _keyPress{"SolveActiveSection", InputActionType::Button};
  bool _debugMessage = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_keyPress", &SolveActiveSectionHelper::_keyPress);
    t.Field("_debugMessage", &SolveActiveSectionHelper::_debugMessage);
  }

  void SolveActiveSection(const InputActionContext& context);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine SolveActiveSectionRoutine(std::vector<Ref<VevazuNote>> notes);

  Ref<PlayingField> _playingField;
  Subscription key_;
};

// Warps the frog's navigation agent to the pointer's point on the board plane,
// without a path.
class WarpPlayer : public Component {
 public:
  InputAction _keyPress{"WarpPlayer", InputActionType::Button};
  Ref<InputData> _inputData;  // the shared pointer state

  template <class B>
  static void Describe(B& t) {
    t.Field("_keyPress", &WarpPlayer::_keyPress);
    t.Field("_inputData", &WarpPlayer::_inputData);
    t.Check(&WarpPlayer::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void WarpPlayerTo(const InputActionContext& context);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The agent of the player's facade, looked up through the registry.
  void FindAgent();

  Ref<NavAgent> _agent;
  Subscription key_;
};

// Asks the engine's editor to pause play. The game runs without an editor, so the
// request has nothing to pause and does nothing.
class PauseOnSpacebar : public Component {
 public:
  InputAction _spacebar{"Pause", InputActionType::Button};

  template <class B>
  static void Describe(B& t) {
    t.Field("_spacebar", &PauseOnSpacebar::_spacebar);
  }

  void Pause(const InputActionContext& context);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription key_;
};

// While active, raises the settings' OnValueChanged every frame it has listeners:
// every consumer re-applies the settings and the settings file is rewritten.
class AccessibilitySettingsLiveUpdate : public Component {
 public:
  Ref<AccessibilitySettings> _settings;

  template <class B>
  static void Describe(B& t) {
    t.Field("_settings", &AccessibilitySettingsLiveUpdate::_settings);
    t.Check(&AccessibilitySettingsLiveUpdate::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Update() override;
};
