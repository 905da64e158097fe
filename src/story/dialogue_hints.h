#pragma once
// Speaker hints: the small "..." bubble over a character that has something to say,
// with an off-screen indicator at the canvas edge whose arrow points from the
// screen centre towards the character.
//
// Hint template (authored): a UI_SpeechbubbleHint on its root, a UI_Speechbubble,
// and a VisibilityByCharacterOnScreen whose interface object is the indicator; the
// indicator carries the UI_PointToTransform and is authored inactive at scale 0, so
// the pointer's creation-time target check runs when it is first shown, after SetUp
// gave it its target. What calls CheckVisibility (a listener of the camera's moving
// event) and the indicator's button responses are part of the template.

#include <string>

#include "characters/facade_hooks.h"
#include "foundation/toggle_rect_transform_scale.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class DialogueHandler;
class ICameraFraming;
class Speaker;
class UI_Speechbubble;
class UI_SpeechbubbleHint;

// The hint of one character: made through the runner's bubble pool when the hinter
// is activated (and on request), closed when it is deactivated and when a body with
// `_tagMask` enters its own trigger.
class DialogueHinter : public Component {
 public:
  Ref<Renderer> _renderer;              // the character's renderer
  Ref<Speaker> _speaker;                // whose identity colours the hint
  TemplateRef _speechbubbleHintTemplate;
  std::string _tagMask = "Player";      // only bodies with this tag close the hint

  template <class B>
  static void Describe(B& t) {
    t.Field("_renderer", &DialogueHinter::_renderer);
    t.Field("_speaker", &DialogueHinter::_speaker);
    t.Field("_speechbubbleHintTemplate", &DialogueHinter::_speechbubbleHintTemplate);
    t.Field("_tagMask", &DialogueHinter::_tagMask);
    t.Operation("InstantiateHint", &DialogueHinter::InstantiateHint);
    t.Operation("CloseHint", &DialogueHinter::CloseHint);
    t.Check(&DialogueHinter::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // A hint exists and its object is active.
  bool IsActive() const;
  Renderer* GetRenderer() const { return _renderer.Get(); }
  // Makes a hint (muted: the paler bubble) unless one exists.
  void InstantiateHint(bool isMuted);
  // Closes the hint, which then removes itself; the next InstantiateHint makes a fresh one.
  void CloseHint();
  UI_SpeechbubbleHint* Hint() const { return _hint.Get(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Ref<DialogueHandler> _dialogueHandler;
  Ref<UI_SpeechbubbleHint> _hint;
};

// Shows the indicator while the character is off screen: it scales in at the second
// check in a row that finds the character's renderer invisible, and out once it is
// visible again. While the camera frames something the character counts as visible.
// Without a renderer the checks are ignored.
class VisibilityByCharacterOnScreen : public ToggleRectTransformScale {
 public:
  Ref<Renderer> _renderer;  // the character's; when unset at the first frame, the player's sprite

  template <class B>
  static void Describe(B& t) {
    ToggleRectTransformScale::Describe(t);
    t.Field("_renderer", &VisibilityByCharacterOnScreen::_renderer);
    t.Operation("CheckVisibility", &VisibilityByCharacterOnScreen::CheckVisibility);
    t.Operation("FollowTransform", &VisibilityByCharacterOnScreen::FollowTransform);
    t.Operation("ForceFrame", &VisibilityByCharacterOnScreen::ForceFrame);
  }

  // Stores the renderer; one on an inactive object switches the indicator's object off.
  void SetRenderer(Renderer* renderer);
  void CheckVisibility();
  // The camera follows its target again, unless it is framing.
  void FollowTransform();
  // The camera frames the character.
  void ForceFrame();
  // The last check found the character visible (true before the first).
  bool IsVisible() const { return _lastFrameWasVisible; }
  bool IsChecking() const { return _visibilityRoutine.IsRunning(); }

  void Start() override;

 private:
  void CharacterVisible(bool isVisible);
  void ShowIndictor();
  Routine VisibilityRoutine();
  ICameraFraming* CameraService(bool lookUp);

  Ref<ICameraFraming> _cameraStateHandler;
  bool _lastFrameWasVisible = true;
  bool pointerShown_ = false;  // the indicator was last asked to show (for the trace)
  RoutineHandle _visibilityRoutine;
};

// The indicator's arrow: turned every frame to point from the screen centre towards
// its target, and moved to the target's screen position clamped to its parent's
// rectangle, so it hugs the edge on the target's side.
class UI_PointToTransform : public Component {
 public:
  Ref<RectTransform> _position;  // the element moved along the edge
  Ref<RectTransform> _pointer;   // the arrow that is rotated (drawn pointing up)
  Ref<Image> _image;             // the arrow's image
  Ref<SceneObject> _transform;   // the world target (set by the hint)

  template <class B>
  static void Describe(B& t) {
    t.Field("_position", &UI_PointToTransform::_position);
    t.Field("_pointer", &UI_PointToTransform::_pointer);
    t.Field("_image", &UI_PointToTransform::_image);
    t.Field("_transform", &UI_PointToTransform::_transform);
  }

  // The target.
  void SetPointer(Transform* target) { _transform = target ? &target->Owner() : nullptr; }
  Transform* Pointer() const { return _transform ? &_transform->GetTransform() : nullptr; }
  // The arrow's colour.
  void UpdateVisuals(Color color);

  void Awake() override;
  void Update() override;

 private:
  Ref<RectTransform> _parent;
  Ref<Camera> _camera;
};

// One speaker hint on the dialogue canvas: its "..." bubble, the MoveHere that sends
// the frog to the character, the indicator and its arrow.
class UI_SpeechbubbleHint : public Component {
 public:
  Ref<UI_Speechbubble> _speechbubble;
  Ref<MoveHere> _moveHere;  // sends the frog to the character (its Move is a button response)
  Ref<VisibilityByCharacterOnScreen> _visibility;
  Ref<UI_PointToTransform> _pointer;

  template <class B>
  static void Describe(B& t) {
    t.Field("_speechbubble", &UI_SpeechbubbleHint::_speechbubble);
    t.Field("_moveHere", &UI_SpeechbubbleHint::_moveHere);
    t.Field("_visibility", &UI_SpeechbubbleHint::_visibility);
    t.Field("_pointer", &UI_SpeechbubbleHint::_pointer);
    t.Operation("Close", &UI_SpeechbubbleHint::Close);
    t.Check(&UI_SpeechbubbleHint::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  UI_Speechbubble* Speechbubble() const { return _speechbubble.Get(); }
  MoveHere* GetMoveHere() const { return _moveHere.Get(); }
  VisibilityByCharacterOnScreen* Visibility() const { return _visibility.Get(); }
  UI_PointToTransform* PointerOf() const { return _pointer.Get(); }

  // Points everything at the character and opens the "..." bubble in its identity's
  // colours (halfway to white when muted).
  void SetUp(Transform* target, Speaker* speaker, Renderer* renderer, bool isMuted);
  // Closes the bubble and the indicator, then removes the hint: at once while the
  // character is on screen, otherwise once the bubble has closed.
  void Close();
  bool IsClosing() const { return _removal.IsRunning(); }

 private:
  Routine RemoveWhenClosed();
  RoutineHandle _removal;
};
