#pragma once
// What the interface needs on top of the toolkit's one current selection to be
// played with a gamepad: selection announcements and the marker that floats
// above the selected control (shown only while a gamepad is the device), groups
// of controls that resolve to their first usable member, buttons whose
// navigation jumps into a group or to whichever of two buttons is shown, a
// slider with an explicit edit mode, and small selection hooks.

#include <string>
#include <vector>

#include "foundation/easing_on_enable.h"
#include "input/input_devices.h"
#include "platform/content/content.h"
#include "platform/ui/ui.h"

// An ordered set of controls that resolves to its first usable member.
class SelectableGroup : public Component {
 public:
  std::vector<Ref<Selectable>> _members;  // in priority order
  Ref<Selectable> _fallback;              // when no member is usable

  template <class B>
  static void Describe(B& t) {
    t.Field("_members", &SelectableGroup::_members);
    t.Field("_fallback", &SelectableGroup::_fallback);
    t.Operation("Select", &SelectableGroup::Select);
  }

  // The first member that is set, active in the hierarchy and interactable;
  // none: the fallback (which may be empty).
  virtual Selectable* GetFirstAvailable();
  // Selects GetFirstAvailable() through its UiSelectionBroadcaster, when it has one.
  void Select();
};

// Announces the selection of its own control to whoever listens (the marker).
class UiSelectionBroadcasterBase : public Component, public ISelectHandler, public IDeselectHandler {
 public:
  // Raised with GetBroadcastTarget() when the control is selected or deselected.
  static inline Event<SceneObject*> OnAnySelected;
  static inline Event<SceneObject*> OnAnyDeselected;

  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;
  // The object announced: its own.
  virtual SceneObject* GetBroadcastTarget();
};

class UiSelectionBroadcaster : public UiSelectionBroadcasterBase {
 public:
  template <class B>
  static void Describe(B& t) {
    t.Operation("Select", &UiSelectionBroadcaster::Select);
  }
  // Makes its object the current selection, then announces it itself, so the
  // marker moves even when the selection did not change.
  void Select();
};

// Announces another object (a child's selection shown on its parent, for example).
class UiSelectionChildBroadcaster : public UiSelectionBroadcasterBase {
 public:
  Ref<SceneObject> _broadcastTarget;  // none: its own object

  template <class B>
  static void Describe(B& t) {
    t.Field("_broadcastTarget", &UiSelectionChildBroadcaster::_broadcastTarget);
  }
  SceneObject* GetBroadcastTarget() override;
};

// The marker above the selected control. Its object is active exactly while a
// gamepad is the device; after every frame's update pass it follows the
// announced control (placed above its top edge through that control's canvas
// camera onto the marker canvas's plane), and without one it shrinks away.
class UiSelectionHighlighter : public Component, public IInputDeviceListener {
 public:
  Ref<RectTransform> _highlight;            // the marker
  Ref<EasingOnEnable> _highlightEasing;     // its scale-in and scale-out
  Ref<Canvas> _highlightCanvas;             // the canvas the marker lives on
  float _extraYPadding = 0;                 // above the control's top edge, in the control's local units
  Ref<RectTransform> _selection;            // the announced control (none: no selection)
  Ref<Canvas> _selectionRootCanvas;         // its root canvas

  template <class B>
  static void Describe(B& t) {
    t.Field("_highlight", &UiSelectionHighlighter::_highlight);
    t.Field("_highlightEasing", &UiSelectionHighlighter::_highlightEasing);
    t.Field("_highlightCanvas", &UiSelectionHighlighter::_highlightCanvas);
    t.Field("_extraYPadding", &UiSelectionHighlighter::_extraYPadding);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Any kind but the gamepad drops the remembered selection; the object is
  // active exactly while the kind is the gamepad.
  void OnInputDeviceChanged(InputDeviceCategory category) override;
  // Places the marker above the selection (when selection, its root canvas and
  // the marker canvas are set and the point maps onto the marker canvas).
  void UpdateHighlightPosition();
  bool HasSelection() const { return static_cast<bool>(_selection); }

 private:
  void OnSelected(SceneObject* object);
  void ClearSelection();

  Subscription deviceSub_;      // for the component's whole life
  SubscriptionSet selectionSubs_;  // while active
};

// A button whose navigation in a direction enters a group (its first usable
// member), else goes where the toolkit would.
class GroupNavigableButton : public Button {
 public:
  Ref<SelectableGroup> _groupUp, _groupDown, _groupLeft, _groupRight;

  template <class B>
  static void Describe(B& t) {
    Button::Describe(t);
    t.Field("_groupUp", &GroupNavigableButton::_groupUp);
    t.Field("_groupDown", &GroupNavigableButton::_groupDown);
    t.Field("_groupLeft", &GroupNavigableButton::_groupLeft);
    t.Field("_groupRight", &GroupNavigableButton::_groupRight);
  }

  Selectable* FindSelectableOnLeft() override;
  Selectable* FindSelectableOnRight() override;
  Selectable* FindSelectableOnUp() override;
  Selectable* FindSelectableOnDown() override;
};

// A button whose downward neighbour is whichever of two buttons is shown.
class ExclusivePairNeighbor : public Button {
 public:
  Ref<Button> settingsButton;
  Ref<Button> backButton;

  template <class B>
  static void Describe(B& t) {
    Button::Describe(t);
    t.Field("settingsButton", &ExclusivePairNeighbor::settingsButton);
    t.Field("backButton", &ExclusivePairNeighbor::backButton);
  }

  // settingsButton when its object is active itself, else backButton.
  Selectable* FindSelectableOnDown() override;
};

// A slider that a gamepad edits explicitly: submit enters and leaves edit mode,
// left and right step the value while editing, up and down leave it and move on.
// With any other device it is the toolkit's slider.
class NavigableSlider : public Slider, public IInputDeviceListener, public ISubmitHandler, public ICancelHandler {
 public:
  Ref<Graphic> _editingIndicator;         // shown while editing (optional)
  float _editStep = 0.1f;                 // value change per left or right move while editing
  Color _normalColor = {0, 0, 0, 1};      // the target graphic's colour when not editing
  Color _editableColor = {0, 1, 0, 1};    // its colour while editing with a gamepad
  bool IsEditing = false;

  template <class B>
  static void Describe(B& t) {
    Slider::Describe(t);
    t.Field("_editingIndicator", &NavigableSlider::_editingIndicator);
    t.Field("_editStep", &NavigableSlider::_editStep);
    t.Field("_normalColor", &NavigableSlider::_normalColor);
    t.Field("_editableColor", &NavigableSlider::_editableColor);
    t.Operation("SetEditing", &NavigableSlider::SetEditing);
  }

  void OnEnable() override;
  void OnDisable() override;
  void OnMove(AxisEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void OnCancel(BaseEventData& e) override;
  // Another kind than the gamepad leaves edit mode.
  void OnInputDeviceChanged(InputDeviceCategory category) override;

  // Whether the current device kind is the gamepad.
  static bool RequiresExplicitEdit();
  // Sets IsEditing, updates the colour, shows or hides the indicator.
  void SetEditing(bool editing);

 private:
  void UpdateColor();
  // One edit step along a horizontal slider (vertical ones ignore it), clamped.
  void Step(MoveDirection direction);
  Subscription deviceSub_;
};

// Selects its broadcaster's control (and announces it) whenever it is activated.
// With `_onlyWithGamepad` it selects only while a gamepad is the device, so a
// control opened by mouse, touch or keyboard is not drawn as selected; and
// while it is active, the device turning to the gamepad with nothing usable
// selected selects it then (the first stick move after a mouse opened the book).
class SelectionOnEnable : public Component, public IInputDeviceListener {
 public:
  Ref<UiSelectionBroadcasterBase> _broadcaster;
  bool _onlyWithGamepad = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_broadcaster", &SelectionOnEnable::_broadcaster);
    t.Field("_onlyWithGamepad", &SelectionOnEnable::_onlyWithGamepad);
    t.Operation("Select", &SelectionOnEnable::Select);
  }
  void OnEnable() override;
  void OnDisable() override { deviceSub_.Reset(); }
  void OnInputDeviceChanged(InputDeviceCategory category) override;
  // The broadcaster's object becomes the current selection, then the broadcaster
  // announces it (with `_onlyWithGamepad`, only while a gamepad is the device).
  void Select();

 private:
  Subscription deviceSub_;  // while active, with `_onlyWithGamepad`
};

// Selects a configured control (entry point for configured events).
class SetsUiElementToSelectOnInteraction : public Component {
 public:
  Ref<EventSystem> _eventSystem;
  Ref<Selectable> _elementToSelect;

  template <class B>
  static void Describe(B& t) {
    t.Field("_eventSystem", &SetsUiElementToSelectOnInteraction::_eventSystem);
    t.Field("_elementToSelect", &SetsUiElementToSelectOnInteraction::_elementToSelect);
    t.Operation("Select", &SetsUiElementToSelectOnInteraction::Select);
  }
  // When both are set, the element's object becomes the current selection.
  void Select();
};

// Logs every change of the current selection ("New current selection: <name>").
class DebugUiSelection : public Component {
 public:
  Ref<EventSystem> _eventSystem;  // none: the current event system at the first frame
  Ref<SceneObject> _current;      // the selection last logged

  template <class B>
  static void Describe(B& t) {
    t.Field("_eventSystem", &DebugUiSelection::_eventSystem);
  }
  void Start() override;
  void Update() override;
};
