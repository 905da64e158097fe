/*
 * Selecting from code ends in two static events: broadcasters make an object the event system's
 * current one and raise OnAnySelected, and the highlighter, subscribed while enabled, remembers
 * that object and keeps the marker over it in LateUpdate. The device category steers much of the
 * rest: it activates the highlighter, decides whether a slider needs edit mode and can hold back
 * SelectionOnEnable. Groups and the two button classes only answer which control comes next, and
 * work it out anew at each call, so they follow controls being shown or hidden.
 */
#include "sceneflow/ui_selection.h"

// ---------------------------------------------------------------------------
// Groups

Selectable* SelectableGroup::GetFirstAvailable() {
  // List order is priority: with A inactive, B not interactable and C usable, C is returned. The
  // fallback skips these tests, so a caller can get a hidden control or null.
  for (const Ref<Selectable>& r : _members) {
    Selectable* m = r.Get();
    if (m && m->Owner().ActiveInHierarchy() && m->IsInteractable()) return m;
  }
  return _fallback.Get();
}

void SelectableGroup::Select() {
  Selectable* first = GetFirstAvailable();
  if (!first) return;
  // Only this exact kind of broadcaster is looked for; UiSelectionChildBroadcaster is a sibling
  // class, so a control carrying just that one is not selected here.
  if (auto* broadcaster = first->GetComponent<UiSelectionBroadcaster>()) broadcaster->Select();
}

// ---------------------------------------------------------------------------
// Announcements

void UiSelectionBroadcasterBase::OnSelect(BaseEventData&) { OnAnySelected.Raise(GetBroadcastTarget()); }

void UiSelectionBroadcasterBase::OnDeselect(BaseEventData&) { OnAnyDeselected.Raise(GetBroadcastTarget()); }

// Both announcements go through this virtual, so an override changes the object named on selection
// and deselection alike.
SceneObject* UiSelectionBroadcasterBase::GetBroadcastTarget() { return &Owner(); }

void UiSelectionBroadcaster::Select() {
  EventSystem* es = EventSystem::Current();
  // The current object is set before the announcement because the highlighter forgets its
  // selection on any deselection; one raised for the old control must come first, or it would wipe
  // out the new one. Without an event system the announcement still goes out.
  if (es) es->SetSelectedGameObject(&Owner());
  BaseEventData data;
  data.eventSystem = es;
  OnSelect(data);
}

SceneObject* UiSelectionChildBroadcaster::GetBroadcastTarget() {
  return _broadcastTarget ? _broadcastTarget.Get() : &Owner();
}

// ---------------------------------------------------------------------------
// The marker

void UiSelectionHighlighter::Awake() {
  // For the component's whole life: the device decides whether the object is active at all.
  deviceSub_ = InputDeviceHandler::OnInputDeviceChanged.Subscribe(
      [this](InputDeviceCategory c) { OnInputDeviceChanged(c); });
  // The subscription reports changes only, so the category already in force is applied by hand.
  // This can deactivate the object during its own Awake.
  OnInputDeviceChanged(InputDeviceHandler::CurrentCategory);
}

void UiSelectionHighlighter::OnEnable() {
  selectionSubs_.Clear();
  selectionSubs_ += UiSelectionBroadcasterBase::OnAnySelected.Subscribe([this](SceneObject* o) { OnSelected(o); });
  // The deselected object is ignored: whichever control it was, the remembered selection is
  // dropped.
  selectionSubs_ += UiSelectionBroadcasterBase::OnAnyDeselected.Subscribe([this](SceneObject*) { ClearSelection(); });
}

void UiSelectionHighlighter::OnDisable() {
  selectionSubs_.Clear();
  // Announcements made while disabled are missed, so an old selection could be out of date; after
  // enabling, nothing is marked until the next announcement.
  ClearSelection();
}

void UiSelectionHighlighter::OnInputDeviceChanged(InputDeviceCategory category) {
  bool gamepad = category == InputDeviceCategory::GamepadGeneric;
  if (!gamepad) ClearSelection();
  // Activity drives OnEnable and OnDisable, so the selection subscriptions come and go with the
  // gamepad. The device subscription must stay outside that pair, or nothing would reactivate the
  // object.
  Owner().SetActive(gamepad);
}

void UiSelectionHighlighter::ClearSelection() {
  _selection = nullptr;
  _selectionRootCanvas = nullptr;
}

// The root canvas is looked up once per announcement, while the rectangle is read again at each
// placement. An object without a RectTransform leaves the selection empty, and LateUpdate then
// takes the shrinking branch.
void UiSelectionHighlighter::OnSelected(SceneObject* object) {
  RectTransform* rect = object ? object->GetComponent<RectTransform>() : nullptr;
  Canvas* canvas = object ? object->GetComponentInParent<Canvas>() : nullptr;
  _selection = rect;
  _selectionRootCanvas = canvas ? canvas->RootCanvas() : nullptr;
  if (RectTransform* marker = _highlight.Get()) marker->Owner().SetActive(true);
  UpdateHighlightPosition();
}

void UiSelectionHighlighter::LateUpdate() {
  if (_selection) {
    UpdateHighlightPosition();
    return;
  }
  EasingOnEnable* easing = _highlightEasing.Get();
  // Waiting for a running ease to end keeps this per-frame call from cutting into it.
  if (easing && !easing->IsEasing()) easing->Disable();
}

void UiSelectionHighlighter::UpdateHighlightPosition() {
  RectTransform* selection = _selection.Get();
  Canvas* selectionRoot = _selectionRootCanvas.Get();
  Canvas* markerCanvas = _highlightCanvas.Get();
  RectTransform* marker = _highlight.Get();
  if (!selection || !selectionRoot || !markerCanvas || !marker) return;
  Rect r = selection->GetRect();
  // The point is the middle of the top edge, raised by the padding before conversion, so the
  // control's scale applies to the padding too. With x -50, width 100, top edge 20 and padding 5
  // it is (0, 25).
  Vector3 world = selection->LocalToWorld({r.x + r.width / 2, r.YMax() + _extraYPadding, 0});
  // Overlay canvases have no camera: their world space is the screen.
  Vector2 screen = RectTransform::WorldToScreenPoint(selectionRoot->EventCamera(), world);
  Canvas* markerRoot = markerCanvas->RootCanvas();
  RectTransform* plane = markerRoot ? markerRoot->GetComponent<RectTransform>() : nullptr;
  if (!plane) return;
  Vector3 placed;
  // The two canvases may use different cameras, so the point travels through screen space: out by
  // the control's camera, back by the marker's. If it misses the plane, the marker keeps its last
  // position.
  if (RectTransform::ScreenPointToWorldPointInRectangle(*plane, screen, markerRoot->EventCamera(), placed))
    marker->SetWorldPosition(placed);
}

// ---------------------------------------------------------------------------
// Navigation

namespace {
// The toolkit's answer is computed by the caller before this runs and is used only if the group is
// unset or yields null. A group's fallback therefore wins over the toolkit's neighbour.
Selectable* GroupOr(const Ref<SelectableGroup>& group, Selectable* otherwise) {
  if (SelectableGroup* g = group.Get())
    if (Selectable* first = g->GetFirstAvailable()) return first;
  return otherwise;
}
}  // namespace

Selectable* GroupNavigableButton::FindSelectableOnLeft() { return GroupOr(_groupLeft, Button::FindSelectableOnLeft()); }
Selectable* GroupNavigableButton::FindSelectableOnRight() { return GroupOr(_groupRight, Button::FindSelectableOnRight()); }
Selectable* GroupNavigableButton::FindSelectableOnUp() { return GroupOr(_groupUp, Button::FindSelectableOnUp()); }
Selectable* GroupNavigableButton::FindSelectableOnDown() { return GroupOr(_groupDown, Button::FindSelectableOnDown()); }

Selectable* ExclusivePairNeighbor::FindSelectableOnDown() {
  Button* settings = settingsButton.Get();
  if (settings && settings->Owner().ActiveSelf()) return settings;
  return backButton.Get();
}

// ---------------------------------------------------------------------------
// The slider's edit mode

bool NavigableSlider::RequiresExplicitEdit() {
  return InputDeviceHandler::CurrentCategory == InputDeviceCategory::GamepadGeneric;
}

void NavigableSlider::OnEnable() {
  Slider::OnEnable();
  deviceSub_ = InputDeviceHandler::OnInputDeviceChanged.Subscribe(
      [this](InputDeviceCategory c) { OnInputDeviceChanged(c); });
  UpdateColor();
}

void NavigableSlider::OnDisable() {
  deviceSub_.Reset();
  // Leaving edit mode here means a slider hidden in mid-edit comes back in its normal state.
  SetEditing(false);
  Slider::OnDisable();
}

void NavigableSlider::SetEditing(bool editing) {
  IsEditing = editing;
  // UpdateColor reads IsEditing, so the flag has to be set first.
  UpdateColor();
  if (Graphic* indicator = _editingIndicator.Get()) indicator->SetEnabled(editing);
}

void NavigableSlider::UpdateColor() {
  // Both conditions are needed: SetEditing is also a content operation, so IsEditing can be true
  // with another device.
  if (Graphic* g = TargetGraphic()) g->SetColor(RequiresExplicitEdit() && IsEditing ? _editableColor : _normalColor);
}

void NavigableSlider::OnInputDeviceChanged(InputDeviceCategory category) {
  if (category != InputDeviceCategory::GamepadGeneric) SetEditing(false);
  // SetEditing has already recoloured when the gamepad was left; this call covers the change to
  // the gamepad, which alters the result of RequiresExplicitEdit.
  UpdateColor();
}

void NavigableSlider::OnSubmit(BaseEventData&) {
  if (RequiresExplicitEdit()) SetEditing(!IsEditing);
}

void NavigableSlider::OnCancel(BaseEventData&) {
  if (IsEditing) SetEditing(false);
}

void NavigableSlider::Step(MoveDirection direction) {
  if (!IsHorizontal()) return;
  float step = direction == MoveDirection::Right ? _editStep : -_editStep;
  // The sign flips so that the handle follows the stick. On a right-to-left slider at 0.5 with a
  // step of 0.1, a move right gives 0.4.
  if (Direction() == SliderDirection::RightToLeft) step = -step;
  SetValue(Maths::Clamp(Value() + step, MinValue(), MaxValue()));
}

void NavigableSlider::OnMove(AxisEventData& e) {
  if (!RequiresExplicitEdit()) {
    Slider::OnMove(e);
    return;
  }
  // The neighbours are the plain control's: the slider's own axis leaves it too
  // unless it is being edited.
  bool horizontalMove = e.moveDir == MoveDirection::Left || e.moveDir == MoveDirection::Right;
  if (IsEditing && horizontalMove) {
    Step(e.moveDir);
    e.Use();
    return;
  }
  // Editing ends before navigation, so the control being left does not keep its edit colour and
  // indicator.
  if (IsEditing) SetEditing(false);
  switch (e.moveDir) {
    // The qualified calls bypass virtual dispatch, so overrides of these finders in Slider or a
    // subclass are not consulted.
    case MoveDirection::Left: Navigate(e, Selectable::FindSelectableOnLeft()); break;
    case MoveDirection::Right: Navigate(e, Selectable::FindSelectableOnRight()); break;
    case MoveDirection::Up: Navigate(e, Selectable::FindSelectableOnUp()); break;
    case MoveDirection::Down: Navigate(e, Selectable::FindSelectableOnDown()); break;
    case MoveDirection::None: break;
  }
}

// ---------------------------------------------------------------------------
// Selection hooks

void SelectionOnEnable::OnEnable() {
  if (_onlyWithGamepad)
    deviceSub_ = InputDeviceHandler::OnInputDeviceChanged.Subscribe(
        [this](InputDeviceCategory c) { OnInputDeviceChanged(c); });
  // Tried with either setting; when the gamepad is required but not in use, Select returns early
  // and the subscription picks up a later switch.
  Select();
}

void SelectionOnEnable::OnInputDeviceChanged(InputDeviceCategory category) {
  if (category != InputDeviceCategory::GamepadGeneric) return;
  // A selection the player already made (a click on a control) stays; one left on
  // a hidden control, or none, gives way so the gamepad has somewhere to start.
  EventSystem* es = EventSystem::Current();
  SceneObject* current = es ? es->CurrentSelectedGameObject() : nullptr;
  if (!current || !current->ActiveInHierarchy()) Select();
}

void SelectionOnEnable::Select() {
  UiSelectionBroadcasterBase* broadcaster = _broadcaster.Get();
  if (!broadcaster) return;
  // The test sits here rather than in OnEnable so that it also binds the Select operation called
  // from content.
  if (_onlyWithGamepad && InputDeviceHandler::CurrentCategory != InputDeviceCategory::GamepadGeneric) return;
  EventSystem* es = EventSystem::Current();
  if (es) es->SetSelectedGameObject(&broadcaster->Owner());
  BaseEventData data;
  data.eventSystem = es;
  broadcaster->OnSelect(data);
}

void SetsUiElementToSelectOnInteraction::Select() {
  EventSystem* es = _eventSystem.Get();
  Selectable* element = _elementToSelect.Get();
  // Nothing is announced from here, unlike in the Select methods of the broadcaster and
  // SelectionOnEnable.
  if (es && element) es->SetSelectedGameObject(&element->Owner());
}

void DebugUiSelection::Start() {
  if (!_eventSystem) _eventSystem = EventSystem::Current();
}

void DebugUiSelection::Update() {
  EventSystem* es = _eventSystem.Get();
  if (!es) return;
  SceneObject* selected = es->CurrentSelectedGameObject();
  // The remembered object starts empty, so a scene that begins with nothing selected logs nothing
  // until the first selection.
  if (selected == _current.Get()) return;
  _current = selected;
  Log::Info("New current selection: " + (selected ? selected->Name() : std::string("null")));
}
