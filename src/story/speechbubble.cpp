/*
 * Runs a speech bubble from opening to deactivation. Open stores the speaker and a behaviour,
 * which colours the bubble and passes the line back to DisplayLine or DisplayLineAnimated. The
 * animated path is a coroutine that uncovers characters and queues letter pops, while LateUpdate
 * follows the speaker and reshapes the text mesh for those pops. The flags closing_,
 * _displayLineRunning and stopRaised_ link the paths, so that a pool can tell a busy bubble from
 * an idle one and a cut-off reveal is reported. Lines appear only on an active object, so
 * activation comes before display.
 */
#include "story/speechbubble.h"

#include <algorithm>

#include "platform/text/text.h"
#include "story/speaker.h"

// ---------------------------------------------------------------------------
// Behaviours

namespace {
void Colour(UI_Speechbubble& bubble, Color font, Color body) {
  if (UiText* text = bubble.Text()) text->SetColor(font);
  if (Image* image = bubble.GetImage()) image->SetColor(body);
  if (Image* tail = bubble.TailImage()) tail->SetColor(body);
}
}  // namespace

// A speaker without visuals leaves the bubble in the colours it already has.
void DialogueSpeechbubbleBehaviour::ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) {
  if (SpeakerVisuals* v = speaker.SpeakerEffects()) Colour(bubble, v->FontColor, v->BubbleColor);
}

void DialogueSpeechbubbleBehaviour::OnOpen(UI_Speechbubble&, Speaker& speaker) { speaker.UpdateTalking(true); }

void DialogueSpeechbubbleBehaviour::OnClose(UI_Speechbubble&, Speaker& speaker) { speaker.UpdateTalking(false); }

void DialogueSpeechbubbleBehaviour::DisplayLine(UI_Speechbubble& bubble, const std::string& line, float delay,
                                                std::function<void()> callback) {
  bubble.DisplayLineAnimated(line, delay, std::move(callback));
}

void HintSpeechbubbleBehaviour::ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) {
  if (SpeakerVisuals* v = speaker.SpeakerEffects()) Colour(bubble, v->FontColor, v->BubbleColor);
}

void HintSpeechbubbleBehaviour::DisplayLine(UI_Speechbubble& bubble, const std::string& line, float,
                                            std::function<void()>) {
  bubble.DisplayLine(line);
}

// A channel of 0.2 becomes 0.6 and 1 stays 1; a half-transparent alpha of 0.5 rises to 0.75, so
// muting also makes the body more opaque.
Color MutedHintSpeechbubbleBehaviour::Muted(Color c) {
  auto half = [](float v) { return v + (1 - v) * 0.5f; };
  return {half(c.r), half(c.g), half(c.b), half(c.a)};
}

void MutedHintSpeechbubbleBehaviour::ApplyVisuals(UI_Speechbubble& bubble, Speaker& speaker) {
  if (SpeakerVisuals* v = speaker.SpeakerEffects()) Colour(bubble, v->FontColor, Muted(v->BubbleColor));
}

// ---------------------------------------------------------------------------
// UI_Speechbubble

void UI_Speechbubble::CheckContent(ContentCheck& check) const {
  // The button and the accessibility references are not reported, since the code runs without
  // them: clicks, live width or the animation switch then simply fall away.
  if (!_scaler) check.Error("_scaler", "is not set; the bubble cannot open or close");
  if (!_textMesh) check.Error("_textMesh", "is not set; the bubble shows no text");
  if (!_image) check.Error("_image", "is not set; the bubble has no body to place");
  if (!_tailImage) check.Error("_tailImage", "is not set; the bubble has no tail");
  if (!_layoutElement) check.Error("_layoutElement", "is not set; the bubble's width cannot follow the text size");
}

void UI_Speechbubble::Awake() {
  _mainCam = Camera::Main();
  if (Image* image = _image.Get()) _rect = image->GetRectTransform();
  // Without a body image the component's own rectangle is what gets placed at the speaker.
  if (!_rect) _rect = GetComponent<RectTransform>();
  if (Image* tail = _tailImage.Get()) _tail = tail->GetRectTransform();
}

// The text item's settings win; _accessibilityData is only the fallback for the width, though
// AnimationSetting reads it directly.
AccessibilitySettings* UI_Speechbubble::WidthSettings() const {
  AccessibilityItem_Text* item = _accessibilityText.Get();
  if (AccessibilitySettings* s = item ? item->Settings() : nullptr) return s;
  return _accessibilityData.Get();
}

bool UI_Speechbubble::AnimationSetting() const {
  AccessibilitySettings* s = _accessibilityData.Get();
  return s ? s->GetData()._speechbubbleAnimation : true;
}

void UI_Speechbubble::OnEnable() {
  // The old subscription goes first, so nothing stale stays behind when no settings are found this
  // time.
  layout_.Reset();
  if (AccessibilitySettings* s = WidthSettings()) {
    layout_ = s->OnValueChanged.Subscribe([this] { UpdateLayout(); });
    // A bubble opened after the settings were loaded gets its width now, not only
    // at the next change of the settings.
    UpdateLayout();
  }
}

void UI_Speechbubble::OnDisable() {
  // While quitting, listeners are not called any more.
  if (_isQuitting) return;
  layout_.Reset();
  closing_ = false;
  _activeAnimations.clear();
  // The deactivation has ended the reveal; whoever listens to it hears that it stopped.
  if (_displayLineRunning && !stopRaised_) RaiseStopping();
}

Speaker* UI_Speechbubble::GetSpeaker() const { return _speaker.Get(); }

bool UI_Speechbubble::IsOpen() const { return Owner().ActiveInHierarchy() && !closing_; }

// The order matters: the line goes to the behaviour last, because both display methods return at
// once on an inactive bubble. With no speaker, colouring and OnOpen are skipped but the line is
// still shown.
void UI_Speechbubble::Open(Speaker* speaker, const std::string& line, std::unique_ptr<ISpeechbubbleBehaviour> behaviour,
                           std::function<void()> callback) {
  _speaker = speaker;
  _behaviour = std::move(behaviour);
  closing_ = false;
  if (_behaviour && speaker) {
    _behaviour->ApplyVisuals(*this, *speaker);
    _behaviour->OnOpen(*this, *speaker);
  }
  SpeakerVisuals* identity = speaker ? speaker->SpeakerEffects() : nullptr;
  if (Image* tail = _tailImage.Get()) tail->Owner().SetActive(identity && identity->HasTip);
  if (Button* button = _button.Get()) button->SetInteractable(true);
  float delay = 0;
  if (ToggleRectTransformScale* scaler = _scaler.Get()) {
    scaler->Owner().SetActive(true);
    scaler->Show();
    // The reveal waits until the bubble has finished growing; without a scaler the delay stays 0.
    delay = scaler->GetAnimationLength();
  } else {
    Owner().SetActive(true);
  }
  if (_behaviour) _behaviour->DisplayLine(*this, line, delay, std::move(callback));
}

void UI_Speechbubble::Close() {
  // Told even when the bubble is already inactive, so a talking speaker is switched off before the
  // early return below.
  if (Speaker* speaker = _speaker.Get(); speaker && _behaviour) _behaviour->OnClose(*this, *speaker);
  if (Button* button = _button.Get()) button->SetInteractable(false);
  if (!Owner().ActiveInHierarchy()) return;
  if (ToggleRectTransformScale* scaler = _scaler.Get()) {
    scaler->Hide();
    // From here IsOpen is false although the bubble can still be seen; OnDisable or the next Open
    // clears the flag.
    closing_ = true;
  } else {
    Owner().SetActive(false);  // nothing to scale it out: it goes at once
  }
}

void UI_Speechbubble::DisplayLine(const std::string& line) {
  if (!Owner().ActiveInHierarchy()) return;
  if (UiText* text = _textMesh.Get()) text->SetText(line);
}

void UI_Speechbubble::DisplayLineAnimated(const std::string& line, float delay, std::function<void()> callback) {
  if (!Owner().ActiveInHierarchy()) return;
  if (_displayLineRoutine.IsRunning()) {
    // A stopped routine never reaches its end, so the old line's callback is dropped and only
    // StoppingDisplayLine tells of the cut.
    StopRoutine(_displayLineRoutine);
    _displayLineRoutine.Clear();
    // The line cut off by the new one stopped too (its babble ends with it).
    if (!stopRaised_) RaiseStopping();
  }
  _displayLineRoutine = StartRoutine(DisplayLineRoutine(line, delay, std::move(callback)));
}

void UI_Speechbubble::RaiseStopping() {
  // Set before the event, so a listener that deactivates the bubble does not make OnDisable raise
  // it a second time.
  stopRaised_ = true;
  StoppingDisplayLine.Raise(this);
}

// The line is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
Routine UI_Speechbubble::DisplayLineRoutine(std::string line, float delay, std::function<void()> callback) {
  if (UiText* text = _textMesh.Get()) {
    text->SetText(line);
    // Hides the new text during the delay; otherwise it would show in full while the bubble grows.
    text->SetMaxVisibleCharacters(0);
  }
  // Has to run before a skip can be requested for this line, as LocaleChanged does right after
  // starting it; a later reset would lose the skip.
  _skippingRoutine = false;
  _displayLineRunning = true;
  stopRaised_ = false;
  co_await WaitForSeconds{delay};
  // Steps go by code point, not byte: "né." has four bytes but three characters to reveal.
  const std::vector<char32_t> characters = Utf8::Decode(line);
  const int count = static_cast<int>(characters.size());
  // The end is tested inside the loop, so an empty line, or one skipped during the delay, still
  // passes through the completing branch and calls its callback.
  for (int i = 0;; ++i) {
    if (i >= count || _skippingRoutine) {
      if (UiText* text = _textMesh.Get()) text->SetMaxVisibleCharacters(count);
      _displayLineRoutine.Clear();
      if (callback) callback();
      // A skipped line raises the event here again, after SkipLineRoutine already did. The running
      // flag drops last, so callback and listeners still see the reveal as running.
      RaiseStopping();
      _displayLineRunning = false;
      co_return;
    }
    // The pause comes before the next character, so a final full stop adds none. "Hi, you" takes 7
    // × 0.025 + 0.15 = 0.325 s of waits after the delay.
    if (i > 0 && (characters[i - 1] == U'.' || characters[i - 1] == U',')) co_await WaitForSeconds{0.15f};
    if (UiText* text = _textMesh.Get()) text->SetMaxVisibleCharacters(i + 1);
    OnMaxVisibleCharactersChanged.Raise(i + 1);
    // A pop lasts 0.2 s and characters come every 0.025 s, so about eight letters move at once.
    if (AnimationSetting()) _activeAnimations.push_back({i, 0.0f, 0.2f});
    co_await WaitForSeconds{0.025f};
  }
}

void UI_Speechbubble::SkipLineRoutine() {
  // Only a request: the coroutine finishes by itself at its next pass, which is why the line's
  // callback still runs.
  _skippingRoutine = true;
  if (!_activeAnimations.empty()) {
    _activeAnimations.clear();
    // Letters caught mid-pop go back to their places.
    if (UiText* text = _textMesh.Get()) text->ForceMeshUpdate();
  }
  RaiseStopping();
}

void UI_Speechbubble::LateUpdate() {
  UpdatePosition();
  AnimateLetters();
}

void UI_Speechbubble::UpdatePosition() {
  Speaker* speaker = _speaker.Get();
  RectTransform* body = _rect.Get();
  if (!speaker || !body) return;
  if (!_mainCam) _mainCam = Camera::Main();  // a camera made after the bubble
  Camera* cam = _mainCam.Get();
  if (!cam) return;
  Vector3 p = cam->GetTransform().Position();
  // Nudges the camera point towards the side chosen last frame, so the tail does not flicker when
  // the speaker is near the middle. With the camera at x = 0 and the flag set, p.x is 0.1, and the
  // side changes only once the anchor reaches 0.1; coming back, it has to fall below -0.1.
  p.x += _tailLeftOfSpeaker ? 0.1f : -0.1f;
  p.y += _tailBelowSpeaker ? 0.1f : -0.1f;
  auto [anchor, above] = speaker->GetSpeechbubblePosition(p);
  _tailBelowSpeaker = above;
  _tailLeftOfSpeaker = p.x > anchor.x;
  // Pivot 0 lets the body grow upwards from the anchor, pivot 1 lets it hang down from it.
  body->SetPivot({body->Pivot().x, above ? 0.0f : 1.0f});
  PlaceTail(_tailBelowSpeaker, _tailLeftOfSpeaker);
  Vector2 screen = cam->WorldToScreenPoint(anchor).XY();
  RectTransform* parent = body->ParentRect();
  Canvas* canvas = GetComponentInParent<Canvas>();
  // Without a parent rectangle the raw screen point serves as the position.
  Vector3 world{screen.x, screen.y, 0};
  if (parent) RectTransform::ScreenPointToWorldPointInRectangle(*parent, screen, canvas ? canvas->EventCamera() : nullptr, world);
  body->SetWorldPosition(world);
}

// With a 300 × 100 body and a _tipOffset of 40, a tail below and left lands at (260, 13), mirrored
// in x; above and right gives (40, 87), mirrored in y.
void UI_Speechbubble::PlaceTail(bool tailBelowSpeaker, bool tailLeftOfSpeaker) {
  RectTransform* tail = _tail.Get();
  RectTransform* body = _rect.Get();
  if (!tail || !body) return;
  Vector2 position;
  Vector3 scale = tail->GetTransform().LocalScale();
  if (tailBelowSpeaker) {
    position.y = 13;
    scale.y = 1;
  } else {
    position.y = body->Height() - 13;
    scale.y = -1;
  }
  if (tailLeftOfSpeaker) {
    position.x = body->Width() - static_cast<float>(_tipOffset);
    scale.x = -1;
  } else {
    position.x = static_cast<float>(_tipOffset);
    scale.x = 1;
  }
  tail->SetAnchoredPosition(position);
  tail->GetTransform().SetLocalScale(scale);
}

void UI_Speechbubble::AnimateLetters() {
  if (_activeAnimations.empty()) return;
  UiText* text = _textMesh.Get();
  if (!text) {
    _activeAnimations.clear();
    return;
  }
  // Undo last frame's displacement before this frame's.
  text->ForceMeshUpdate();
  // Fetched after the rebuild above, so indices and vertices belong to the current mesh.
  const std::vector<TextCharacterInfo>& characters = text->Characters();
  std::vector<TextMeshInfo>& meshes = text->Block().Meshes();
  const float dt = Time::DeltaTime();
  bool changed = false;
  // Runs backwards so that erasing an entry does not shift those still to be visited.
  for (size_t k = _activeAnimations.size(); k-- > 0;) {
    CharacterAnimation& a = _activeAnimations[k];
    // A pop may outlast its line: if shorter text has replaced it, the index can lie past the end.
    if (a.charIndex >= 0 && static_cast<size_t>(a.charIndex) < characters.size()) {
      const TextCharacterInfo& c = characters[static_cast<size_t>(a.charIndex)];
      if (c.isVisible && c.hasQuad && static_cast<size_t>(c.meshIndex) < meshes.size()) {
        std::vector<Vector3>& v = meshes[static_cast<size_t>(c.meshIndex)].vertices;
        const size_t first = static_cast<size_t>(c.vertexIndex);
        if (first + 3 < v.size()) {
          float t = Maths::Clamp01(a.duration > 0 ? a.time / a.duration : 1.0f);
          float u = t - 1;
          // The scale is 0 at t = 0, about 1.09 at t = 0.5 and exactly 1 at t = 1.
          float s = 1 + 2.70158f * u * u * u + 1.70158f * u * u;  // ease-out-back, overshoot 1.70158
          Vector3 centre = (v[first + QuadBottomLeft] + v[first + QuadTopRight]) * 0.5f;
          for (size_t q = 0; q < 4; ++q) {
            Vector3 p = centre + (v[first + q] - centre) * s;
            // The letter starts 4 units too high and sinks into place, with 2 left at half time.
            p.y += (1 - t) * 4;
            v[first + q] = p;
          }
          changed = true;
        }
      }
    }
    a.time += dt;
    if (a.time >= a.duration) _activeAnimations.erase(_activeAnimations.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (changed) text->UpdateVertexData();
}

void UI_Speechbubble::UpdateLayout() {
  LayoutElement* element = _layoutElement.Get();
  AccessibilitySettings* s = WidthSettings();
  if (!element || !s) return;
  // With a base width of 400, a multiplier of 1.5 gives 500, 2 or more gives 600, and 1 or less
  // keeps 400.
  float t = Maths::Clamp01(s->GetData()._textSizeMultiplier - 1.0f);
  element->_preferredWidth = static_cast<float>(_preferredWidth) * (1 + 0.5f * t);
}
