/*
 * Shows a "..." hint for a character, plus an edge indicator while that character is off screen.
 * DialogueHinter gets a hint object through the dialogue runner and passes it target, speaker and
 * renderer in SetUp, which must happen before the indicator's pointer wakes. Visibility checks
 * come from outside and, once the indicator is asked to show, from a per-frame routine as well;
 * both work on _lastFrameWasVisible. The same flag tells a closing hint whether to vanish at once
 * or wait for its bubble.
 */
#include "story/dialogue_hints.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "characters/command_facade.h"
#include "foundation/singleton.h"
#include "story/dialogue_handler.h"
#include "story/speaker.h"
#include "story/speechbubble.h"
#include "story/story_services.h"

// ---------------------------------------------------------------------------
// DialogueHinter

void DialogueHinter::CheckContent(ContentCheck& check) const {
  if (!_speechbubbleHintTemplate.IsSet()) check.Error("_speechbubbleHintTemplate", "is not set; no hint can be made");
  if (!_speaker) check.Error("_speaker", "is not set; the hint has no colours and no name");
}

// False while an old hint is still closing, because CloseHint has already dropped the reference.
bool DialogueHinter::IsActive() const {
  UI_SpeechbubbleHint* hint = _hint.Get();
  return hint && hint->Owner().ActiveInHierarchy();
}

void DialogueHinter::OnEnable() {
  if (!_dialogueHandler)
    if (Referencer* r = Referencer::Instance()) _dialogueHandler = r->Get<DialogueHandler>();
  InstantiateHint(false);
}

void DialogueHinter::OnDisable() { CloseHint(); }

void DialogueHinter::OnTriggerEnter(Collider& other) {
  // Only the tagged body closes the hint: a follower passing by does not.
  Rigidbody* body = other.AttachedRigidbody();
  // The tag may sit on the collider's object or on its rigidbody's: an untagged foot collider on a
  // tagged body still closes the hint.
  if (other.Owner().CompareTag(_tagMask) || (body && body->Owner().CompareTag(_tagMask))) CloseHint();
}

void DialogueHinter::InstantiateHint(bool isMuted) {
  if (_hint) return;
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner) return;  // the registry logged the missing runner: no hint
  UI_SpeechbubbleHint* hint = runner->InstantiateSpeakerHint<UI_SpeechbubbleHint>(
      _speaker.Get(), &GetTransform(), _speechbubbleHintTemplate, Owner().Name());
  if (!hint) {
    Log::Error("DialogueHinter on '" + Owner().Name() + "': the hint template '" + _speechbubbleHintTemplate.path +
               "' made no UI_SpeechbubbleHint; no hint is shown");
    return;
  }
  _hint = hint;
  if (Log::Tracing()) Log::Trace("Speaker hint shown: " + Owner().Name());
  hint->SetUp(&GetTransform(), _speaker.Get(), _renderer.Get(), isMuted);
}

void DialogueHinter::CloseHint() {
  UI_SpeechbubbleHint* hint = _hint.Get();
  if (!hint) return;
  // Forgotten at once: the closing hint removes itself and the next one is fresh.
  _hint = nullptr;
  hint->Close();
}

// ---------------------------------------------------------------------------
// UI_SpeechbubbleHint

void UI_SpeechbubbleHint::CheckContent(ContentCheck& check) const {
  if (!_speechbubble) check.Error("_speechbubble", "is not set; the hint shows no bubble");
  if (!_visibility) check.Warning("_visibility", "is not set; the hint has no off-screen indicator");
  if (!_pointer) check.Warning("_pointer", "is not set; the indicator's arrow points nowhere");
}

void UI_SpeechbubbleHint::SetUp(Transform* target, Speaker* speaker, Renderer* renderer, bool isMuted) {
  if (MoveHere* moveHere = _moveHere.Get()) moveHere->SetTransform(target ? &target->Owner() : nullptr);
  // A renderer given before Start runs keeps Start from falling back to the player's sprite.
  if (VisibilityByCharacterOnScreen* visibility = _visibility.Get()) visibility->SetRenderer(renderer);
  if (UI_PointToTransform* pointer = _pointer.Get()) {
    pointer->SetPointer(target);
    SpeakerVisuals* identity = speaker ? speaker->SpeakerEffects() : nullptr;
    if (identity) pointer->UpdateVisuals(identity->BubbleColor);
  }
  if (UI_Speechbubble* bubble = _speechbubble.Get()) {
    std::unique_ptr<ISpeechbubbleBehaviour> behaviour;
    if (isMuted) behaviour = std::make_unique<MutedHintSpeechbubbleBehaviour>();
    else behaviour = std::make_unique<HintSpeechbubbleBehaviour>();
    bubble->Open(speaker, "...", std::move(behaviour), nullptr);
  }
}

void UI_SpeechbubbleHint::Close() {
  if (UI_Speechbubble* bubble = _speechbubble.Get()) bubble->Close();
  VisibilityByCharacterOnScreen* visibility = _visibility.Get();
  if (visibility && visibility->_interfaceObject && visibility->_interfaceObject->ActiveInHierarchy())
    visibility->Hide();
  if (!Owner().ActiveInHierarchy()) {
    // Going with its scene (or switched off): nothing is left to wait for.
    Object::Destroy(&Owner());
    return;
  }
  if (!_removal.IsRunning()) _removal = StartRoutine(RemoveWhenClosed());
}

Routine UI_SpeechbubbleHint::RemoveWhenClosed() {
  // References are read again after each wait, since the bubble or indicator may be gone by then.
  // IsVisible gives the result of the last check, not the renderer's present state.
  for (;;) {
    UI_Speechbubble* bubble = _speechbubble.Get();
    VisibilityByCharacterOnScreen* visibility = _visibility.Get();
    // On screen the hint goes at once; off screen it waits for its bubble to close.
    if (!bubble || !bubble->Owner().ActiveInHierarchy() || !visibility || visibility->IsVisible()) break;
    co_await NextFrame{};
  }
  _removal.Clear();
  Object::Destroy(&Owner());
}

// ---------------------------------------------------------------------------
// VisibilityByCharacterOnScreen

ICameraFraming* VisibilityByCharacterOnScreen::CameraService(bool lookUp) {
  if (!_cameraStateHandler && lookUp)
    if (Referencer* r = Referencer::Instance()) _cameraStateHandler = r->Resolve<ICameraFraming>();
  return _cameraStateHandler.Get();
}

void VisibilityByCharacterOnScreen::Start() {
  CameraService(true);  // the registry logs a missing camera service
  if (_renderer) return;
  // No character's renderer: the frog's sprite stands in.
  Referencer* r = Referencer::Instance();
  // Any of these steps may come back empty; _renderer then stays unset and CheckVisibility does
  // nothing.
  PlayerEventHandler* player = r ? r->Get<PlayerEventHandler>() : nullptr;
  Transform* sprite = player ? player->GetSpriteTransform() : nullptr;
  if (sprite) _renderer = sprite->Owner().GetComponent<SpriteRenderer>();
}

void VisibilityByCharacterOnScreen::SetRenderer(Renderer* renderer) {
  _renderer = renderer;
  if (renderer && !renderer->Owner().ActiveInHierarchy()) Owner().SetActive(false);
}

// Starting from visible, the first miss passes true and clears the flag, and the second passes
// false and asks for the indicator, so a single missed check causes no flicker. The flag is
// updated even when CharacterVisible drops the request during an animation, so the next check
// starts from the current state.
void VisibilityByCharacterOnScreen::CheckVisibility() {
  Renderer* renderer = _renderer.Get();
  if (!renderer) return;
  // Found at the first frame only: checks run every camera frame and must not log each time.
  ICameraFraming* camera = CameraService(false);
  bool visible = renderer->IsVisible() || (camera && camera->IsControllingCamera());
  if (visible) {
    CharacterVisible(true);
    _lastFrameWasVisible = true;
  } else {
    // The indicator shows only at the second check in a row that misses the character.
    CharacterVisible(_lastFrameWasVisible);
    _lastFrameWasVisible = false;
  }
}

void VisibilityByCharacterOnScreen::CharacterVisible(bool isVisible) {
  // Requests during the scale animation are dropped, not queued, and pointerShown_ is left alone,
  // so the trace reports changes that were acted on. A later check has to repeat the request.
  if (IsAnimating()) return;
  // One trace line per change: the checks run on every camera frame.
  const bool show = !isVisible;
  if (show != pointerShown_ && Log::Tracing()) {
    Renderer* renderer = _renderer.Get();
    Log::Trace(std::string("Speaker hint pointer ").append(show ? "shown: " : "hidden: ")
                   .append(renderer ? renderer->Owner().Name() : Owner().Name()));
  }
  pointerShown_ = show;
  if (isVisible) Hide();
  else ShowIndictor();
}

void VisibilityByCharacterOnScreen::ShowIndictor() {
  Show();
  // Repeated misses, including those found by the routine itself, come through here; the guard
  // keeps a single routine running.
  if (!_visibilityRoutine.IsRunning()) _visibilityRoutine = StartRoutine(VisibilityRoutine());
}

// Checks once per frame after the indicator is asked to show. Outside checks that follow the
// camera's movement would not notice a character walking back into view of a still camera.
Routine VisibilityByCharacterOnScreen::VisibilityRoutine() {
  for (;;) {
    co_await NextFrame{};
    Renderer* renderer = _renderer.Get();
    // The call made once the character was seen again is the last one.
    bool last = _lastFrameWasVisible || !renderer || renderer->IsVisible();
    // The exit was decided before this call because the call rewrites _lastFrameWasVisible.
    // Leaving the loop earlier would skip the request that hides the indicator.
    CheckVisibility();
    if (last) break;
  }
  _visibilityRoutine.Clear();
}

void VisibilityByCharacterOnScreen::FollowTransform() {
  ICameraFraming* camera = CameraService(true);
  if (camera && !camera->IsControllingCamera()) camera->FollowTransform();
}

void VisibilityByCharacterOnScreen::ForceFrame() {
  ICameraFraming* camera = CameraService(true);
  Renderer* renderer = _renderer.Get();
  if (camera && renderer) camera->ForceFrame(&renderer->GetTransform());
}

// ---------------------------------------------------------------------------
// UI_PointToTransform

void UI_PointToTransform::Awake() {
  _camera = Camera::Main();
  Transform* parent = GetTransform().Parent();
  _parent = parent ? parent->Owner().GetComponent<RectTransform>() : nullptr;
  // Checked once, at creation, so the target must be set before this runs: SetPointer does not
  // enable the component again.
  if (!_transform) {
    Log::Error("_transform of " + Owner().Name() + " not set. Will disable component");
    SetEnabled(false);
  }
}

void UI_PointToTransform::UpdateVisuals(Color color) {
  if (Image* image = _image.Get()) image->SetColor(color);
}

void UI_PointToTransform::Update() {
  SceneObject* target = _transform.Get();
  if (!target) return;
  if (!_camera) _camera = Camera::Main();  // the camera of a scene loaded after the indicator was made
  Camera* camera = _camera.Get();
  if (!camera) return;
  Vector3 targetPosition = target->GetTransform().Position();

  Vector2 screen = Camera::ScreenSize();
  // The depth from the camera to the z = 0 plane, for a camera looking along z: at z = -10 it is
  // 10, which puts centre on that plane behind the middle of the screen.
  float distance = -camera->GetTransform().Position().z;
  Vector3 centre = camera->ScreenToWorldPoint({screen.x / 2, screen.y / 2, distance});
  // With x before y in atan2, the angle is measured from up and grows to the right. A target 3
  // units to the right and level gives 90 degrees; the negated value turns the arrow, drawn
  // pointing up, clockwise to face right.
  float angle = std::atan2(targetPosition.x - centre.x, targetPosition.y - centre.y);
  if (RectTransform* arrow = _pointer.Get())
    arrow->GetTransform().SetLocalEulerAngles({0, 0, -angle * 180.0f / static_cast<float>(M_PI)});

  RectTransform* parent = _parent.Get();
  RectTransform* moved = _position.Get();
  if (!parent || !moved) return;
  Vector3 targetScreen = camera->WorldToScreenPoint(targetPosition);
  Canvas* canvas = GetComponentInParent<Canvas>();
  Vector2 local;
  RectTransform::ScreenPointToLocalPointInRectangle(*parent, targetScreen.XY(), canvas ? canvas->EventCamera() : nullptr,
                                                    local);
  // Clamping to half sizes on both sides takes the parent's local origin as its centre. With a
  // width of 800, x = 950 becomes 400 and lands on the edge, while x = 120 is kept, so a target
  // inside the rectangle is marked where it stands.
  float halfWidth = parent->Width() / 2, halfHeight = parent->Height() / 2;
  local.x = std::clamp(local.x, -halfWidth, halfWidth);
  local.y = std::clamp(local.y, -halfHeight, halfHeight);
  moved->SetAnchoredPosition(local);
}
