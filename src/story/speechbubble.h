#pragma once
// One speech bubble on a screen canvas: it follows its speaker above or below with
// its tail towards them, opens and closes by eased scale, and shows its line at
// once or with a typewriter reveal (0.025 s per character, 0.15 s more after "."
// and ",", letter pops while the bubble-animation setting is on). How it is
// coloured, opened and filled is up to the behaviour its opener chooses.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/toggle_rect_transform_scale.h"
#include "persistence/accessibility_items.h"
#include "platform/content/content.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class Speaker;
class UI_Speechbubble;

// What a bubble does for the one who opened it.
class ISpeechbubbleBehaviour {
 public:
  virtual ~ISpeechbubbleBehaviour() = default;
  virtual void ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) = 0;
  virtual void OnOpen(UI_Speechbubble& bubble, Speaker& speaker) = 0;
  virtual void OnClose(UI_Speechbubble& bubble, Speaker& speaker) = 0;
  virtual void DisplayLine(UI_Speechbubble& bubble, const std::string& line, float delay,
                           std::function<void()> callback) = 0;
};

// Dialogue lines: the identity's colours, the speaker talking while open, a revealed line.
class DialogueSpeechbubbleBehaviour : public ISpeechbubbleBehaviour {
 public:
  void ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) override;
  void OnOpen(UI_Speechbubble& bubble, Speaker& speaker) override;
  void OnClose(UI_Speechbubble& bubble, Speaker& speaker) override;
  void DisplayLine(UI_Speechbubble& bubble, const std::string& line, float delay,
                   std::function<void()> callback) override;
};

// Hints: the identity's colours and the text at once (delay and callback unused).
class HintSpeechbubbleBehaviour : public ISpeechbubbleBehaviour {
 public:
  void ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) override;
  void OnOpen(UI_Speechbubble&, Speaker&) override {}
  void OnClose(UI_Speechbubble&, Speaker&) override {}
  void DisplayLine(UI_Speechbubble& bubble, const std::string& line, float delay,
                   std::function<void()> callback) override;
};

// Muted hints: as hints, with the bubble's colour blended halfway to white.
class MutedHintSpeechbubbleBehaviour : public HintSpeechbubbleBehaviour {
 public:
  void ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) override;
  // Each channel c (alpha included) becomes c + (1 - c) × 0.5.
  static Color Muted(Color c);
};

class UI_Speechbubble : public Component {
 public:
  // One running letter pop.
  struct CharacterAnimation {
    int charIndex = 0;      // position of the character in the line
    float time = 0;         // seconds elapsed
    float duration = 0;     // seconds
  };

  Ref<UiText> _textMesh;                          // the bubble's text
  Ref<Image> _image;                              // the body
  Ref<Button> _button;                            // interactable only while open
  Ref<Image> _tailImage;                          // the tail
  Ref<ToggleRectTransformScale> _scaler;          // shows and hides the bubble; its object is the bubble's
  int _preferredWidth = 0;                        // base preferred width, canvas units
  int _tipOffset = 0;                             // tail's distance from the body's edge, canvas units
  Ref<AccessibilitySettings> _accessibilityData;  // read for the bubble-animation switch
  Ref<AccessibilityItem_Text> _accessibilityText; // the text's size item; its settings drive the width
  Ref<LayoutElement> _layoutElement;              // carries the preferred width

  // Raised when a reveal ends (completed, skipped, or cut off by a restart, a close or
  // a reset) and when a skip is requested.
  Event<UI_Speechbubble*> StoppingDisplayLine;
  // Raised each time the reveal shows one more character, with the new count.
  Event<int> OnMaxVisibleCharactersChanged;

  template <class B>
  static void Describe(B& t) {
    t.Field("_textMesh", &UI_Speechbubble::_textMesh);
    t.Field("_image", &UI_Speechbubble::_image);
    t.Field("_button", &UI_Speechbubble::_button);
    t.Field("_tailImage", &UI_Speechbubble::_tailImage);
    t.Field("_scaler", &UI_Speechbubble::_scaler);
    t.Field("_preferredWidth", &UI_Speechbubble::_preferredWidth);
    t.Field("_tipOffset", &UI_Speechbubble::_tipOffset);
    t.Field("_accessibilityData", &UI_Speechbubble::_accessibilityData);
    t.Field("_accessibilityText", &UI_Speechbubble::_accessibilityText);
    t.Field("_layoutElement", &UI_Speechbubble::_layoutElement);
    t.Operation("Close", &UI_Speechbubble::Close);
    t.Operation("SkipLineRoutine", &UI_Speechbubble::SkipLineRoutine);
    t.Check(&UI_Speechbubble::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Stores speaker and behaviour, colours the bubble, shows the tail when the identity
  // has one, scales the bubble in and hands the line to the behaviour with the
  // scale-in's length as delay.
  void Open(Speaker* speaker, const std::string& line, std::unique_ptr<ISpeechbubbleBehaviour> behaviour,
            std::function<void()> callback);
  // Scales the bubble out (its object is then deactivated). A running reveal is not
  // stopped here: it ends with the deactivation and stays recorded as running.
  void Close();
  // The text at once, when the bubble's object is active (the visible limit is kept).
  void DisplayLine(const std::string& line);
  // Starts the typewriter reveal after `delay` seconds; nothing on an inactive bubble.
  void DisplayLineAnimated(const std::string& line, float delay, std::function<void()> callback);
  // Completes the reveal at its next step and raises StoppingDisplayLine now.
  void SkipLineRoutine();
  // A reveal was started and has not completed (a deactivation leaves this set).
  bool DisplayLineRoutineIsRunning() const { return _displayLineRunning; }
  // Active and not scaling out.
  bool IsOpen() const;
  bool IsClosing() const { return closing_ && Owner().ActiveInHierarchy(); }

  UiText* Text() const { return _textMesh.Get(); }
  Image* GetImage() const { return _image.Get(); }
  Image* TailImage() const { return _tailImage.Get(); }
  Speaker* GetSpeaker() const;
  ISpeechbubbleBehaviour* Behaviour() const { return _behaviour.get(); }
  bool TailBelowSpeaker() const { return _tailBelowSpeaker; }
  bool TailLeftOfSpeaker() const { return _tailLeftOfSpeaker; }
  const std::vector<CharacterAnimation>& ActiveAnimations() const { return _activeAnimations; }

  // Places the bubble at its speaker (run every frame before the letter pops).
  void UpdatePosition();
  // Tail position and mirroring inside the body for the given sides.
  void PlaceTail(bool tailBelowSpeaker, bool tailLeftOfSpeaker);
  // Preferred width = _preferredWidth × (1 + 0.5 × clamp(text size - 1, 0, 1)).
  void UpdateLayout();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnApplicationQuit() override { _isQuitting = true; }

 private:
  Routine DisplayLineRoutine(std::string line, float delay, std::function<void()> callback);
  void RaiseStopping();
  void AnimateLetters();
  AccessibilitySettings* WidthSettings() const;
  bool AnimationSetting() const;

  Ref<Camera> _mainCam;
  Ref<RectTransform> _rect;  // the body's
  Ref<RectTransform> _tail;  // the tail's
  Ref<Speaker> _speaker;
  std::unique_ptr<ISpeechbubbleBehaviour> _behaviour;
  bool _tailBelowSpeaker = true;
  bool _tailLeftOfSpeaker = true;
  RoutineHandle _displayLineRoutine;
  bool _displayLineRunning = false;  // recorded as running; see DisplayLineRoutineIsRunning
  bool stopRaised_ = false;          // StoppingDisplayLine was raised for the current reveal
  bool _skippingRoutine = false;
  bool closing_ = false;
  std::vector<CharacterAnimation> _activeAnimations;
  bool _isQuitting = false;
  Subscription layout_;
};
