#pragma once
// The interface toolkit: canvases, rect transforms, canvas groups, images,
// selectable controls (buttons, toggles, sliders), layout groups, and the event
// system with one current selection, directional navigation, submit/cancel and
// pointer notifications, and the UI raycast at a screen point.
//
// Coordinates follow the render module: screen points are pixels from the
// bottom-left corner, y up. A screen-overlay canvas lays its elements out in
// screen pixels (its world space is the screen); camera and world canvases map
// through their camera.
//
// Input reaches the event system through a few calls that the input layer (or a
// test) makes, so the toolkit does not depend on any device:
//   EventSystem* es = EventSystem::Current();
//   es->Move(MoveDirection::Down);  es->Submit();  es->Cancel();
//   es->PointerMove(0, p);  es->PointerDown(0, p);  es->PointerUp(0, p);
// Each call is handled at once, on the main thread.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/text/text.h"

class Canvas;
class CanvasGroup;
class EventSystem;
class Graphic;
class RectTransform;
class Selectable;

// ---------------------------------------------------------------------------
// Event data.

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };
template <>
struct EnumNames<MoveDirection> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"Left", 0}, {"Up", 1}, {"Right", 2}, {"Down", 3}, {"None", 4}};
};

struct BaseEventData {
  EventSystem* eventSystem = nullptr;
  bool used = false;  // a handler may mark the event as handled
  void Use() { used = true; }
  SceneObject* SelectedObject() const;
};

struct AxisEventData : BaseEventData {
  MoveDirection moveDir = MoveDirection::None;
  Vector2 moveVector;
};

// One hit of the UI raycast, top-most first.
struct RaycastResult {
  SceneObject* gameObject = nullptr;  // the graphic's object
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;           // the root canvas of the graphic
  int sortingOrder = 0;               // of the root canvas
  int depth = 0;                      // draw order within the canvas (higher is on top)
  Vector2 screenPosition;
  Vector3 worldPosition;              // the point on the graphic's plane
  bool IsValid() const { return gameObject != nullptr; }
};

struct PointerEventData : BaseEventData {
  int pointerId = 0;
  Vector2 position;        // screen point
  Vector2 delta;
  Vector2 pressPosition;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  SceneObject* pointerEnter = nullptr;  // the object the pointer is over (the hit)
  SceneObject* pointerPress = nullptr;  // the object that took the press
  SceneObject* rawPointerPress = nullptr;
  SceneObject* pointerClick = nullptr;  // the click handler of the press
  SceneObject* pointerDrag = nullptr;   // the drag handler of the press
  bool eligibleForClick = false;
  bool dragging = false;
  int clickCount = 0;
  std::vector<SceneObject*> hovered;    // the hit and its ancestors under the pointer
};

// ---------------------------------------------------------------------------
// Handler interfaces. The event system calls them on every enabled component of
// the target object that implements them (pointer events bubble up to the first
// ancestor that has a handler).
class ISelectHandler { public: virtual ~ISelectHandler() = default; virtual void OnSelect(BaseEventData& e) = 0; };
class IDeselectHandler { public: virtual ~IDeselectHandler() = default; virtual void OnDeselect(BaseEventData& e) = 0; };
class ISubmitHandler { public: virtual ~ISubmitHandler() = default; virtual void OnSubmit(BaseEventData& e) = 0; };
class ICancelHandler { public: virtual ~ICancelHandler() = default; virtual void OnCancel(BaseEventData& e) = 0; };
class IMoveHandler { public: virtual ~IMoveHandler() = default; virtual void OnMove(AxisEventData& e) = 0; };
class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };

// ---------------------------------------------------------------------------
// Rect transforms.

// The rectangle of an interface element relative to its parent's rectangle.
// It drives the x and y of its object's local position (z, rotation and scale
// stay the object's own). Units are the parent's local units (pixels on a
// screen-overlay canvas).
class RectTransform : public Component {
 public:
  Vector2 _anchorMin = {0.5f, 0.5f};  // 0..1 of the parent rect, bottom-left anchor
  Vector2 _anchorMax = {0.5f, 0.5f};  // 0..1 of the parent rect, top-right anchor
  Vector2 _pivot = {0.5f, 0.5f};      // 0..1 of this rect: the point the position names
  Vector2 _anchoredPosition;          // pivot relative to the anchor reference point
  Vector2 _sizeDelta = {100, 100};    // size minus the anchors' span

  template <class B>
  static void Describe(B& t) {
    t.Field("_anchorMin", &RectTransform::_anchorMin);
    t.Field("_anchorMax", &RectTransform::_anchorMax);
    t.Field("_pivot", &RectTransform::_pivot);
    t.Field("_anchoredPosition", &RectTransform::_anchoredPosition);
    t.Field("_sizeDelta", &RectTransform::_sizeDelta);
  }

  void Awake() override;
  void OnEnable() override;

  // The rect in the object's local space (origin at the pivot).
  Rect GetRect() const;
  Vector2 Size() const { return {GetRect().width, GetRect().height}; }
  float Width() const { return GetRect().width; }
  float Height() const { return GetRect().height; }

  Vector2 AnchorMin() const { return _anchorMin; }
  Vector2 AnchorMax() const { return _anchorMax; }
  Vector2 Pivot() const { return _pivot; }
  Vector2 AnchoredPosition() const { return _anchoredPosition; }
  Vector2 SizeDelta() const { return _sizeDelta; }
  void SetAnchorMin(Vector2 v) { _anchorMin = v; Apply(); }
  void SetAnchorMax(Vector2 v) { _anchorMax = v; Apply(); }
  void SetPivot(Vector2 v) { _pivot = v; Apply(); }
  void SetAnchoredPosition(Vector2 v) { _anchoredPosition = v; Apply(); }
  void SetSizeDelta(Vector2 v) { _sizeDelta = v; Apply(); }
  // Sets the size along one axis (0 = x, 1 = y) keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Places the element inside the parent at `inset` from one edge (0 left, 1 right,
  // 2 bottom, 3 top) with `size`, anchoring it to that edge.
  void SetInsetAndSizeFromParentEdge(int edge, float inset, float size);

  // Moves the pivot to a world point (its x and y) through the anchored position,
  // so the layout keeps it there.
  void SetWorldPosition(Vector3 world);

  // Re-derives the local position from the parent rect, for this element and
  // every element below it. Setters call it; call it after moving the parent.
  void Apply();

  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  std::array<Vector3, 4> GetLocalCorners() const;
  Vector3 LocalToWorld(Vector3 local) const { return GetTransform().TransformPoint(local); }
  Vector3 WorldToLocal(Vector3 world) const { return GetTransform().InverseTransformPoint(world); }

  // The parent's rect transform, or null at the top.
  RectTransform* ParentRect() const;

  // Static conversions between screen points and a rectangle. `camera` is null for
  // a screen-overlay canvas (screen points are world points there).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, const Camera* camera,
                                                 Vector2& local);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, const Camera* camera,
                                                 Vector3& world);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const Camera* camera);
  static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);
};

// ---------------------------------------------------------------------------
// Canvases.

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
template <>
struct EnumNames<RenderMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}};
};

// The root of an interface tree (or a nested canvas inside one). A root canvas
// in screen space sizes its rect transform to the screen: overlay canvases in
// screen pixels, camera canvases on the camera's plane at `_planeDistance`.
class Canvas : public Component {
 public:
  RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> _worldCamera;       // camera and world canvases; none: as overlay / main camera
  int _sortingOrder = 0;          // canvases with a higher order draw and hit on top
  float _planeDistance = 10.0f;   // camera canvases: distance in front of the camera
  float _scaleFactor = 1.0f;      // screen canvases: pixels per canvas unit

  template <class B>
  static void Describe(B& t) {
    t.Field("_renderMode", &Canvas::_renderMode);
    t.Field("_worldCamera", &Canvas::_worldCamera);
    t.Field("_sortingOrder", &Canvas::_sortingOrder);
    t.Field("_planeDistance", &Canvas::_planeDistance);
    t.Field("_scaleFactor", &Canvas::_scaleFactor);
  }

  ~Canvas() override;
  void OnEnable() override;
  void OnDisable() override;

  // The render mode of the root canvas (nested canvases follow their root).
  RenderMode GetRenderMode() const;
  void SetRenderMode(RenderMode m) { _renderMode = m; }
  Camera* WorldCamera() const { return _worldCamera.Get(); }
  void SetWorldCamera(Camera* c) { _worldCamera = c; }
  bool IsRootCanvas() const;
  // The top-most canvas above (or this one).
  Canvas* RootCanvas() const;
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int o) { _sortingOrder = o; }
  // The camera that maps this canvas to the screen: none for overlay canvases (and
  // for camera canvases without a camera); a world canvas without one uses the main camera.
  Camera* EventCamera() const;

  // Sizes and places a root screen canvas for the current screen (the UI system
  // calls it every frame before layout).
  void UpdateScreenRect(Vector2 screenSize);

  // Every enabled canvas on an active object, in enabling order.
  static const std::vector<Canvas*>& All();

 private:
  int32_t listIndex_ = -1;
};

// Fades and gates a subtree: alpha multiplies down the tree; interactable and
// raycast blocking switch off the controls and hits below.
class CanvasGroup : public Component {
 public:
  float _alpha = 1.0f;
  bool _interactable = true;
  bool _blocksRaycasts = true;
  bool _ignoreParentGroups = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_alpha", &CanvasGroup::_alpha);
    t.Field("_interactable", &CanvasGroup::_interactable);
    t.Field("_blocksRaycasts", &CanvasGroup::_blocksRaycasts);
    t.Field("_ignoreParentGroups", &CanvasGroup::_ignoreParentGroups);
  }
  float Alpha() const { return _alpha; }
  void SetAlpha(float a) { _alpha = Maths::Clamp01(a); }
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool v) { _interactable = v; }
  bool BlocksRaycasts() const { return _blocksRaycasts; }
  void SetBlocksRaycasts(bool v) { _blocksRaycasts = v; }

  // The combined effect of the enabled groups on `object` and above it.
  static float EffectiveAlpha(const SceneObject& object);
  static bool AllowsInteraction(const SceneObject& object);
  static bool AllowsRaycasts(const SceneObject& object);
};

// ---------------------------------------------------------------------------
// Graphics: what a canvas draws and what the raycast hits.

class Graphic : public Component {
 public:
  Color _color;
  bool _raycastTarget = true;   // hit by the UI raycast

  template <class B>
  static void Describe(B& t) {
    t.Field("_color", &Graphic::_color);
    t.Field("_raycastTarget", &Graphic::_raycastTarget);
  }

  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  bool RaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool v) { _raycastTarget = v; }
  // A multiplier on `_color` set by selectable colour transitions.
  Color TintColor() const { return tint_; }
  void SetTintColor(Color c) { tint_ = c; }
  RectTransform* GetRectTransform() const { return GetComponent<RectTransform>(); }
  Canvas* GetCanvas() const { return GetComponentInParent<Canvas>(); }

  // Whether the screen point hits this graphic (inside its rect by default).
  virtual bool Raycast(Vector2 screen, const Camera* camera) const;
  // Draws into the screen-space context; `alpha` is the canvas groups' product.
  virtual void DrawUi(RenderContext& context, const Camera* camera, float alpha);

 protected:
  // The element's rect on screen (axis-aligned bounds of its corners).
  Rect ScreenRect(const Camera* camera) const;

 private:
  Color tint_;
};

// A sprite stretched over the element's rect (a flat colour without one).
class Image : public Graphic {
 public:
  Sprite _sprite;
  Ref<Material> _material;      // drawn through its effect; none = plain sprite
  bool _preserveAspect = false; // fit the sprite inside the rect keeping its aspect
  float _fillAmount = 1.0f;     // 0..1 of the width shown from the left (progress bars)

  template <class B>
  static void Describe(B& t) {
    Graphic::Describe(t);
    t.Field("_sprite", &Image::_sprite);
    t.Field("_material", &Image::_material);
    t.Field("_preserveAspect", &Image::_preserveAspect);
    t.Field("_fillAmount", &Image::_fillAmount);
  }
  const Sprite& GetSprite() const { return _sprite; }
  void SetSprite(const Sprite& s) { _sprite = s; }
  Material* GetMaterial() const { return _material.Get(); }
  void SetMaterial(Material* m) { _material = m; }
  // Per-image override block for the material effect (shine, alpha ...).
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  void SetPropertyBlock(const MaterialPropertyBlock& b) { block_ = b; }
  void DrawUi(RenderContext& context, const Camera* camera, float alpha) override;

 private:
  MaterialPropertyBlock block_;
};

// Text laid out in the element's rect, in canvas units (the font size too), with
// the text module's rich text, visible-character limit, pages and per-character
// vertices. Its preferred size (for layout groups) is the laid-out text's.
class UiText : public Graphic {
 public:
  std::string _text;
  Ref<FontAsset> _font;      // none: DejaVu Sans
  float _fontSize = 36;      // canvas units
  bool _richText = true, _wordWrap = true;
  TextAlignment _alignment = TextAlignment::Left;
  TextVerticalAlignment _verticalAlignment = TextVerticalAlignment::Top;
  TextOverflow _overflow = TextOverflow::Overflow;
  int _maxVisibleCharacters = -1;
  int _pageToDisplay = 1;
  float _lineSpacing = 1;

  template <class B>
  static void Describe(B& t) {
    Graphic::Describe(t);
    t.Field("_text", &UiText::_text);
    t.Field("_font", &UiText::_font);
    t.Field("_fontSize", &UiText::_fontSize);
    t.Field("_richText", &UiText::_richText);
    t.Field("_wordWrap", &UiText::_wordWrap);
    t.Field("_alignment", &UiText::_alignment);
    t.Field("_verticalAlignment", &UiText::_verticalAlignment);
    t.Field("_overflow", &UiText::_overflow);
    t.Field("_maxVisibleCharacters", &UiText::_maxVisibleCharacters);
    t.Field("_pageToDisplay", &UiText::_pageToDisplay);
    t.Field("_lineSpacing", &UiText::_lineSpacing);
    t.Operation("SetText", &UiText::SetText);
  }

  void SetText(std::string text) { _text = std::move(text); }
  const std::string& GetText() const { return _text; }
  void SetFont(FontAsset* font) { _font = font; }
  float FontSize() const { return _fontSize; }
  void SetFontSize(float s) { _fontSize = s; }
  int MaxVisibleCharacters() const { return _maxVisibleCharacters; }
  void SetMaxVisibleCharacters(int n) { _maxVisibleCharacters = n; }
  int PageToDisplay() const { return _pageToDisplay; }
  void SetPageToDisplay(int p) { _pageToDisplay = p; }

  // The block with the fields and the rect applied (layout reads go through it).
  TextBlock& Block();
  int PageCount() { return Block().PageCount(); }
  const std::vector<TextCharacterInfo>& Characters() { return Block().Characters(); }
  void ForceMeshUpdate() { Block().ForceMeshUpdate(); }
  void UpdateVertexData() { Block().UpdateVertexData(); }
  // Width and height of the laid-out text at the rect's width.
  Vector2 PreferredSize() { return Block().PreferredSize(); }

  void DrawUi(RenderContext& context, const Camera* camera, float alpha) override;

 private:
  void Sync();
  TextBlock block_;
};

// A text that shows one entry of a string table in the selected locale, and
// shows it again whenever the locale changes or the tables are reloaded, so an
// interface text follows the language setting without code of its own:
//   { "type": "LocalizedText", "fields": { "_table": "ui", "_entry": "menu_continue", "_fontSize": 28 } }
// Until the localization service is initialised (and while table or entry is
// empty) it keeps the text it has. A missing entry shows the default locale's,
// else nothing (the service warns once per entry). With the string tables
// loaded, the content check reports an unknown table and an entry missing in
// any locale.
class LocalizedText : public UiText {
 public:
  std::string _table;  // the string table ("ui" for content/strings/ui.<locale>.json)
  std::string _entry;  // the entry key within it

  template <class B>
  static void Describe(B& t) {
    UiText::Describe(t);
    t.Field("_table", &LocalizedText::_table);
    t.Field("_entry", &LocalizedText::_entry);
    t.Operation("SetEntry", ValueKind::String,
                [](LocalizedText& c, const Value& v) { c.SetEntry(ValueAs<std::string>(v)); });
    t.Operation("Refresh", &LocalizedText::Refresh);
    t.Check(&LocalizedText::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void OnEnable() override;
  void OnDisable() override;

  // Shows another entry of the same table now (and after every later locale change).
  void SetEntry(std::string entry);
  void SetEntry(std::string table, std::string entry);
  // Fetches the entry again in the selected locale.
  void Refresh();

 private:
  SubscriptionSet localeSubs_;
};

// ---------------------------------------------------------------------------
// Selectable controls.

enum class NavigationMode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
template <>
struct EnumNames<NavigationMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Automatic", 3}, {"Explicit", 4}};
};

// How the selection leaves a control: automatic neighbours found by direction
// (optionally only along one axis), explicit ones, or none.
struct UiNavigation {
  NavigationMode _mode = NavigationMode::Automatic;
  Ref<Selectable> _selectOnUp, _selectOnDown, _selectOnLeft, _selectOnRight;  // Explicit only
  template <class B>
  static void Describe(B& t) {
    t.Field("_mode", &UiNavigation::_mode);
    t.Field("_selectOnUp", &UiNavigation::_selectOnUp);
    t.Field("_selectOnDown", &UiNavigation::_selectOnDown);
    t.Field("_selectOnLeft", &UiNavigation::_selectOnLeft);
    t.Field("_selectOnRight", &UiNavigation::_selectOnRight);
  }
};

// Tints of the target graphic by state.
struct ColorBlock {
  Color _normalColor = {1, 1, 1, 1};
  Color _highlightedColor = {0.96f, 0.96f, 0.96f, 1};
  Color _pressedColor = {0.78f, 0.78f, 0.78f, 1};
  Color _selectedColor = {0.96f, 0.96f, 0.96f, 1};
  Color _disabledColor = {0.78f, 0.78f, 0.78f, 0.5f};
  template <class B>
  static void Describe(B& t) {
    t.Field("_normalColor", &ColorBlock::_normalColor);
    t.Field("_highlightedColor", &ColorBlock::_highlightedColor);
    t.Field("_pressedColor", &ColorBlock::_pressedColor);
    t.Field("_selectedColor", &ColorBlock::_selectedColor);
    t.Field("_disabledColor", &ColorBlock::_disabledColor);
  }
};

enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

// Base of the controls the selection moves between.
class Selectable : public Component,
                   public IMoveHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  bool _interactable = true;
  UiNavigation _navigation;
  Ref<Graphic> _targetGraphic;  // tinted by state; none: no tint
  ColorBlock _colors;

  template <class B>
  static void Describe(B& t) {
    t.Field("_interactable", &Selectable::_interactable);
    t.Field("_navigation", &Selectable::_navigation);
    t.Field("_targetGraphic", &Selectable::_targetGraphic);
    t.Field("_colors", &Selectable::_colors);
    t.Operation("Select", &Selectable::Select);
  }

  ~Selectable() override;
  void OnEnable() override;
  void OnDisable() override;

  // Interactable and not switched off by a canvas group above.
  bool IsInteractable() const;
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool v);
  UiNavigation& GetNavigation() { return _navigation; }
  void SetNavigation(const UiNavigation& n) { _navigation = n; }
  Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
  SelectionState CurrentSelectionState() const;

  // Makes this control the current selection of the current event system.
  void Select();

  // The neighbour in a direction (null when none): explicit, or the best placed
  // interactable control in that direction. Non-interactable explicit neighbours
  // are passed over (their own neighbour in the same direction is tried).
  virtual Selectable* FindSelectableOnLeft();
  virtual Selectable* FindSelectableOnRight();
  virtual Selectable* FindSelectableOnUp();
  virtual Selectable* FindSelectableOnDown();
  // The best placed control along a world direction from this control's edge.
  Selectable* FindSelectable(Vector3 worldDirection);

  void OnMove(AxisEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

  // Every enabled selectable on an active object.
  static const std::vector<Selectable*>& AllSelectables();

 protected:
  // Moves the selection to `target` (nothing when null).
  void Navigate(AxisEventData& e, Selectable* target);
  void UpdateTint();
  Selectable* FindExplicit(Ref<Selectable> UiNavigation::*which, Selectable* (Selectable::*next)());
  bool hovered_ = false, pressed_ = false, selected_ = false;

 private:
  int32_t listIndex_ = -1;
};

// A control that runs its configured event when clicked or submitted.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  ConfiguredEvent<> _onClick;
  template <class B>
  static void Describe(B& t) {
    Selectable::Describe(t);
    t.Field("_onClick", &Button::_onClick);
    t.Operation("Press", &Button::Press);
  }
  ConfiguredEvent<>& OnClick() { return _onClick; }
  // Invokes `_onClick` when active and interactable.
  void Press();
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
};

// An on/off control; its `_graphic` (a checkmark) shows while on.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  bool _isOn = false;
  Ref<Graphic> _graphic;
  ConfiguredEvent<bool> _onValueChanged;
  template <class B>
  static void Describe(B& t) {
    Selectable::Describe(t);
    t.Field("_isOn", &Toggle::_isOn);
    t.Field("_graphic", &Toggle::_graphic);
    t.Field("_onValueChanged", &Toggle::_onValueChanged);
    t.Operation("SetIsOn", &Toggle::SetIsOn);
  }
  void OnEnable() override;
  bool IsOn() const { return _isOn; }
  // Changes the value and, when it changed, notifies `_onValueChanged`.
  void SetIsOn(bool on);
  // Changes the value without notifying.
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;

 private:
  void UpdateGraphic();
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
template <>
struct EnumNames<SliderDirection> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};
};

// A value between a minimum and a maximum, moved by pointer drags and by
// navigation along its axis (one step is a tenth of the range, or 1 with whole numbers).
class Slider : public Selectable, public IDragHandler {
 public:
  float _minValue = 0, _maxValue = 1;
  bool _wholeNumbers = false;
  float _value = 0;
  SliderDirection _direction = SliderDirection::LeftToRight;
  Ref<RectTransform> _fillRect;    // stretched from the minimum end to the value
  Ref<RectTransform> _handleRect;  // placed at the value
  ConfiguredEvent<float> _onValueChanged;

  template <class B>
  static void Describe(B& t) {
    Selectable::Describe(t);
    t.Field("_minValue", &Slider::_minValue);
    t.Field("_maxValue", &Slider::_maxValue);
    t.Field("_wholeNumbers", &Slider::_wholeNumbers);
    t.Field("_value", &Slider::_value);
    t.Field("_direction", &Slider::_direction);
    t.Field("_fillRect", &Slider::_fillRect);
    t.Field("_handleRect", &Slider::_handleRect);
    t.Field("_onValueChanged", &Slider::_onValueChanged);
    t.Operation("SetValue", &Slider::SetValue);
  }
  void OnEnable() override;

  float Value() const { return _value; }
  // Clamps (and rounds with whole numbers); notifies `_onValueChanged` when it changed.
  void SetValue(float v);
  // The same without notifying.
  void SetValueWithoutNotify(float v);
  float MinValue() const { return _minValue; }
  float MaxValue() const { return _maxValue; }
  void SetMinValue(float v) { _minValue = v; SetValueWithoutNotify(_value); }
  void SetMaxValue(float v) { _maxValue = v; SetValueWithoutNotify(_value); }
  bool WholeNumbers() const { return _wholeNumbers; }
  SliderDirection Direction() const { return _direction; }
  void SetDirection(SliderDirection d) { _direction = d; UpdateVisuals(); }
  bool IsHorizontal() const {
    return _direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft;
  }
  bool IsReversed() const {
    return _direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom;
  }
  // 0..1 of the range.
  float NormalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(Maths::LerpUnclamped(_minValue, _maxValue, Maths::Clamp01(n))); }
  // One navigation step.
  float StepSize() const { return _wholeNumbers ? 1.0f : (_maxValue - _minValue) * 0.1f; }

  // Along its axis a move changes the value; across it (or at none) it navigates.
  void OnMove(AxisEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  Selectable* FindSelectableOnLeft() override;
  Selectable* FindSelectableOnRight() override;
  Selectable* FindSelectableOnUp() override;
  Selectable* FindSelectableOnDown() override;

 private:
  float Clean(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateFromPointer(const PointerEventData& e);
};

// ---------------------------------------------------------------------------
// Layout.

// Sizes an element asks of the layout group it lives in; negative: not set.
class LayoutElement : public Component {
 public:
  float _minWidth = -1, _minHeight = -1;
  float _preferredWidth = -1, _preferredHeight = -1;
  bool _ignoreLayout = false;
  template <class B>
  static void Describe(B& t) {
    t.Field("_minWidth", &LayoutElement::_minWidth);
    t.Field("_minHeight", &LayoutElement::_minHeight);
    t.Field("_preferredWidth", &LayoutElement::_preferredWidth);
    t.Field("_preferredHeight", &LayoutElement::_preferredHeight);
    t.Field("_ignoreLayout", &LayoutElement::_ignoreLayout);
  }
};

struct RectOffset {
  float _left = 0, _right = 0, _top = 0, _bottom = 0;
  template <class B>
  static void Describe(B& t) {
    t.Field("_left", &RectOffset::_left);
    t.Field("_right", &RectOffset::_right);
    t.Field("_top", &RectOffset::_top);
    t.Field("_bottom", &RectOffset::_bottom);
  }
};

// Base of layout groups: collects its active children with rect transforms and
// places them. The UI system runs the four passes every frame (horizontal input,
// vertical input, horizontal placement, vertical placement), children first for
// the input passes; `Rebuild()` runs them at once.
class LayoutGroup : public Component {
 public:
  RectOffset _padding;

  template <class B>
  static void Describe(B& t) { t.Field("_padding", &LayoutGroup::_padding); }

  // The active children with a rect transform that do not ignore layout, in sibling order.
  const std::vector<RectTransform*>& RectChildren() const { return rectChildren_; }
  virtual void CalculateLayoutInputHorizontal();
  virtual void CalculateLayoutInputVertical() = 0;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;

  float MinWidth() const { return min_[0]; }
  float MinHeight() const { return min_[1]; }
  float PreferredWidth() const { return preferred_[0]; }
  float PreferredHeight() const { return preferred_[1]; }

  // Runs the passes for this group and the groups below it now.
  void Rebuild();
  // The preferred size of an element along an axis (0 = x, 1 = y): its
  // LayoutElement's, else a layout group's computed one, else its current size.
  static float GetPreferredSize(RectTransform& element, int axis);
  static float GetMinSize(RectTransform& element, int axis);

 protected:
  // Places `child` along an axis: position from the top (y) or left (x) edge of this rect, and size.
  void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  void SetLayoutInput(int axis, float min, float preferred) { min_[axis] = min; preferred_[axis] = preferred; }
  RectTransform* OwnRect() const { return GetComponent<RectTransform>(); }

 private:
  std::vector<RectTransform*> rectChildren_;
  float min_[2] = {0, 0}, preferred_[2] = {0, 0};
};

// Stacks children along one axis with spacing; optionally sizes them across or along it.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float _spacing = 0;
  bool _childControlWidth = true, _childControlHeight = true;  // sizes children to their preferred size
  bool _childForceExpandWidth = true, _childForceExpandHeight = true;  // stretches children across
  template <class B>
  static void Describe(B& t) {
    LayoutGroup::Describe(t);
    t.Field("_spacing", &HorizontalOrVerticalLayoutGroup::_spacing);
    t.Field("_childControlWidth", &HorizontalOrVerticalLayoutGroup::_childControlWidth);
    t.Field("_childControlHeight", &HorizontalOrVerticalLayoutGroup::_childControlHeight);
    t.Field("_childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::_childForceExpandWidth);
    t.Field("_childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::_childForceExpandHeight);
  }

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

// Sizes its own rect to the preferred size of the layout group beside it, per
// axis, after the group has measured its children: a speech bubble grows with
// its text. The rect must not stretch along a fitted axis (equal anchors there);
// without an enabled layout group on the object it does nothing.
class ContentSizeFitter : public Component {
 public:
  bool _fitWidth = false;   // width = the group's preferred width
  bool _fitHeight = false;  // height = the group's preferred height
  template <class B>
  static void Describe(B& t) {
    t.Field("_fitWidth", &ContentSizeFitter::_fitWidth);
    t.Field("_fitHeight", &ContentSizeFitter::_fitHeight);
  }
};

// ---------------------------------------------------------------------------
// The event system.

// Holds the one current selection and turns input calls into handler calls.
// The most recently enabled event system is the current one.
class EventSystem : public Component {
 public:
  Ref<SceneObject> _firstSelected;    // selected when the event system is enabled
  bool _sendNavigationEvents = true;  // Move/Submit/Cancel reach the selection

  template <class B>
  static void Describe(B& t) {
    t.Field("_firstSelected", &EventSystem::_firstSelected);
    t.Field("_sendNavigationEvents", &EventSystem::_sendNavigationEvents);
    t.Operation("SetSelectedGameObject", ValueKind::Object, [](EventSystem& es, const Value& v) {
      es.SetSelectedGameObject(ValueAs<SceneObject*>(v));
    });
  }

  ~EventSystem() override;
  void OnEnable() override;
  void OnDisable() override;

  static EventSystem* Current();

  // The current selection (null when none or when it was destroyed).
  SceneObject* CurrentSelectedGameObject() const { return selected_.Get(); }
  // Deselects the old selection (IDeselectHandler), then selects `object`
  // (ISelectHandler). Selecting the current selection does nothing; a selection
  // change requested from inside a select or deselect handler is ignored.
  void SetSelectedGameObject(SceneObject* object);
  bool AlreadySelecting() const { return selecting_; }
  SceneObject* FirstSelectedGameObject() const { return _firstSelected.Get(); }

  // Navigation input; each returns true when a handler used the event.
  bool Move(MoveDirection direction);
  bool Submit();
  bool Cancel();

  // Pointer input in screen points. A pointer is tracked by id (mouse 0, fingers 1...).
  void PointerMove(int pointerId, Vector2 screen);
  void PointerDown(int pointerId, Vector2 screen);
  void PointerUp(int pointerId, Vector2 screen);
  // The pointer left the screen (a lifted finger): exits everything it was over.
  void PointerLeave(int pointerId);
  // Whether the pointer is over a raycast target of the interface.
  bool IsPointerOverGameObject(int pointerId = 0) const;
  const PointerEventData* Pointer(int pointerId) const;

  // Every raycast target under the screen point, top-most first.
  std::vector<RaycastResult> RaycastAll(Vector2 screen) const;

  // Calls a handler on every enabled component of `object` implementing it; returns
  // whether any did.
  template <class H, class E>
  static bool Execute(SceneObject* object, E& data, void (H::*fn)(E&));
  // The object itself or its first ancestor with a handler of type H.
  template <class H>
  static SceneObject* GetEventHandler(SceneObject* object);
  // Execute on the first object up the hierarchy that has a handler; returns it.
  template <class H, class E>
  static SceneObject* ExecuteHierarchy(SceneObject* object, E& data, void (H::*fn)(E&));

 private:
  PointerEventData& PointerData(int pointerId);
  void UpdateHover(PointerEventData& p, SceneObject* hit);
  Ref<SceneObject> selected_;
  bool selecting_ = false;
  struct Tracked {
    int id;
    PointerEventData data;
    std::vector<Ref<SceneObject>> hovered;
  };
  std::vector<Tracked> pointers_;
  struct PressRefs {
    Ref<SceneObject> press, raw, click, drag;
  };
  std::map<int, PressRefs> pressRefs_;
};

// The raycast over every active canvas (top-most first), without an event system.
std::vector<RaycastResult> UiRaycastAll(Vector2 screen);

// ---------------------------------------------------------------------------
// The UI system: screen canvas sizing and layout every frame after LateUpdate,
// and drawing through a render overlay (camera and world canvases first, then
// overlay canvases, each in ascending sorting order).
struct UiConfig {
  Vector2 screenSize = {0, 0};  // 0: the render target's size (Camera::ScreenSize)
  int overlayOrder = 0;         // order of the UI among render overlays
};

class UiSystem final : public EngineSystem {
 public:
  explicit UiSystem(UiConfig config = {});
  ~UiSystem() override;
  static UiSystem* Current() { return s_current; }
  int Order() const override { return 50; }
  void OnLateUpdateEnd() override;

  // The screen size canvases are laid out for.
  Vector2 ScreenSize() const;
  void SetScreenSize(Vector2 size) { config_.screenSize = size; }
  // Sizes the screen canvases and runs every layout group now.
  void UpdateLayout();
  // Draws every canvas into `context`.
  void Draw(RenderContext& context);

 private:
  static UiSystem* s_current;
  UiConfig config_;
  Subscription overlay_;
};

// Feeds the current event system from the input system: mouse and touch device
// events become pointer calls in every action map (mouse pointer 0, finger n
// pointer n + 1), and the "UI" map's "Navigate", "Submit" and "Cancel" actions,
// while the player binding has that map on, become Move (repeated while held),
// Submit and Cancel.
struct UiInputConfig {
  std::string actionMap = "UI";  // the map whose actions navigate
  float moveDeadZone = 0.5f;     // stick deflection below which Navigate is at rest
  float repeatDelay = 0.5f;      // seconds (unscaled) before a held direction repeats
  float repeatRate = 0.1f;       // seconds between repeats
};

class InputAction;
class InputSystem;
enum class InputActionChange;

class UiInputModule final : public EngineSystem {
 public:
  explicit UiInputModule(UiInputConfig config = {});
  ~UiInputModule() override;
  int Order() const override { return -60; }  // joins before the input system's first update
  void OnPollEvents() override;
  void OnAfterUpdate() override;

  // Joins an input system now (the module joins InputSystem::Current() by itself).
  void Attach(InputSystem& system);
  MoveDirection HeldDirection() const { return held_; }

 private:
  void OnAction(InputAction& action, InputActionChange change);
  void Navigate(Vector2 v);
  UiInputConfig config_;
  InputSystem* system_ = nullptr;
  SubscriptionSet subs_;
  MoveDirection held_ = MoveDirection::None;
  double nextRepeat_ = 0;
};

void RegisterUiTypes(TypeRegistry& registry);

// ---------------------------------------------------------------------------
// Template definitions.

template <class H, class E>
bool EventSystem::Execute(SceneObject* object, E& data, void (H::*fn)(E&)) {
  if (!object || object->IsDestroyed() || !object->ActiveInHierarchy()) return false;
  // Snapshot: a handler may add or remove components.
  std::vector<Ref<Component>> targets;
  for (auto& c : object->Components())
    if (c->Enabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
  bool any = false;
  for (auto& r : targets) {
    Component* c = r.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    (dynamic_cast<H*>(c)->*fn)(data);
    any = true;
  }
  return any;
}

template <class H>
SceneObject* EventSystem::GetEventHandler(SceneObject* object) {
  for (Transform* t = object ? &object->GetTransform() : nullptr; t; t = t->Parent()) {
    SceneObject& o = t->Owner();
    for (auto& c : o.Components())
      if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return &o;
  }
  return nullptr;
}

template <class H, class E>
SceneObject* EventSystem::ExecuteHierarchy(SceneObject* object, E& data, void (H::*fn)(E&)) {
  SceneObject* target = GetEventHandler<H>(object);
  if (target) Execute<H>(target, data, fn);
  return target;
}
