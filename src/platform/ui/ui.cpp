/*
 * Runs a retained UI on top of the scene tree: canvases, anchored rects, drawable graphics,
 * controls, automatic layout and pointer or navigation input. UiSystem drives a frame by sizing
 * root canvases, measuring and placing layout groups, then drawing graphics from an overlay
 * callback. Input enters through EventSystem, which raycasts the same canvases in reverse drawing
 * order and sends events to handlers such as Selectable, which in turn tint their target graphic.
 * Enabled canvases, selectables and event systems sit in shared lists of plain pointers, so they
 * must leave those lists when disabled or destroyed. Raycasts read the rects as last applied, so
 * layout has to run before input can match the picture.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "platform/localization/localization.h"

namespace {

// Channel-wise product, used to lay a control's state tint over a graphic's own colour; a factor
// of 1 in a channel leaves that channel as it was.
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// An item already in the list keeps its place, so enabling twice neither duplicates it nor changes
// its order. The search is linear.
template <class T>
void AddTo(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
// Does nothing when the item is absent, which lets OnDisable and the destructor both call it for
// the same object.
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The list is a local static, built on first use, so it exists whenever the first canvas enables
// itself. It does not own the canvases; its order is enabling order, which settles ties in the
// drawing order.
std::vector<Canvas*>& CanvasList() {
  static std::vector<Canvas*> list;
  return list;
}
// Holds enabled selectables in enabling order; FindSelectable searches it, and on equal scores the
// earlier entry wins.
std::vector<Selectable*>& SelectableList() {
  static std::vector<Selectable*> list;
  return list;
}
// The order matters here: the last entry is the one EventSystem::Current returns.
std::vector<EventSystem*>& EventSystemList() {
  static std::vector<EventSystem*> list;
  return list;
}

// Where a ray meets the plane through `point` with `normal`; false when parallel.
bool IntersectPlane(Vector3 origin, Vector3 direction, Vector3 point, Vector3 normal, Vector3& hit) {
  // Solves dot(origin + direction * t - point, normal) = 0 for t. For an overlay rect facing the
  // screen at z 0, the ray starts at z -1 and runs along +z, so t is 1 and the hit keeps the
  // pointer's x and y. When the ray is parallel, `hit` is left untouched.
  float denom = Vector3::Dot(direction, normal);
  if (std::fabs(denom) < 1e-6f) return false;
  float t = Vector3::Dot(point - origin, normal) / denom;
  hit = origin + direction * t;
  return true;
}

// Root canvases in drawing order (bottom first): camera and world canvases, then
// overlay canvases, each by ascending sorting order, ties in enabling order.
std::vector<Canvas*> RootCanvasesInDrawOrder() {
  // Nested canvases are left out because the walk below their root reaches their objects anyway;
  // listing them here would draw and hit those objects twice.
  std::vector<Canvas*> roots;
  for (Canvas* c : CanvasList())
    if (c->IsRootCanvas()) roots.push_back(c);
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    bool ao = a->GetRenderMode() == RenderMode::ScreenSpaceOverlay;
    bool bo = b->GetRenderMode() == RenderMode::ScreenSpaceOverlay;
    // The render mode is compared before the sorting order, so a world canvas with order 10 still
    // comes before, and is drawn under, an overlay canvas with order 0.
    if (ao != bo) return !ao;
    return a->SortingOrder() < b->SortingOrder();
  });
  return roots;
}

// Active objects below (and including) `root` in drawing order.
template <class F>
void VisitActive(Transform& root, F&& f) {
  // Pre-order walk: an object is visited before its children, so children end up on top of their
  // parent and later siblings on top of earlier ones. An inactive object cuts off its whole
  // subtree.
  SceneObject& o = root.Owner();
  if (!o.ActiveInHierarchy()) return;
  f(o);
  // `f` is passed on as the same object, not copied, so a visitor can keep running state such as
  // the depth counter in UiRaycastAll.
  for (Transform* child : root.Children()) VisitActive(*child, f);
}

// Goes down the tree by way of Apply, which calls back here for its own children. A child without
// a RectTransform ends the walk on that branch; a rect directly below it has no parent rect and
// keeps its authored position, as a root does.
void ApplyChildren(Transform& t) {
  for (Transform* child : t.Children()) {
    SceneObject& o = child->Owner();
    if (auto* rt = o.GetComponent<RectTransform>()) rt->Apply();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
SceneObject* BaseEventData::SelectedObject() const {
  // Asks the event system at the time of the call, so a handler that runs after the selection
  // changed sees the new object.
  return eventSystem ? eventSystem->CurrentSelectedGameObject() : nullptr;
}

// ---------------------------------------------------------------------------
// RectTransform

void RectTransform::Awake() { Apply(); }
// The placement depends on the parent's rect, so it is computed afresh on enabling instead of
// relying on an earlier result.
void RectTransform::OnEnable() { Apply(); }

// Looks at the direct parent alone: a plain object between two rects breaks the anchoring chain,
// and the lower one then behaves as a root.
RectTransform* RectTransform::ParentRect() const {
  Transform* parent = GetTransform().Parent();
  return parent ? parent->Owner().GetComponent<RectTransform>() : nullptr;
}

// The rect is relative to the pivot, which sits at the local origin. With a parent 400 wide,
// anchors 0.25 to 0.75 and _sizeDelta.x of -20, the width is 400 * 0.5 - 20 = 180, and a pivot of
// 0.5 puts x at -90. When both anchors coincide the parent's size drops out and _sizeDelta is the
// size itself.
Rect RectTransform::GetRect() const {
  Vector2 parentSize;
  if (RectTransform* p = ParentRect()) parentSize = p->Size();
  float w = parentSize.x * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x;
  float h = parentSize.y * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y;
  return Rect(-_pivot.x * w, -_pivot.y * h, w, h);
}

// Turns anchors and _anchoredPosition into the transform's local position. The reference point
// lies between the anchors at the pivot's fraction: in a parent 400 wide with pivot 0.5 (pr.x is
// -200), anchors 0.25 to 0.75 and pivot 0.5 give ax = 0.5, so an _anchoredPosition.x of 10 ends at
// -200 + 200 + 10 = 10. Fields changed directly have no effect on the transform until this runs,
// and it also re-places the rects below.
void RectTransform::Apply() {
  if (RectTransform* p = ParentRect()) {
    Rect pr = p->GetRect();
    float ax = Maths::LerpUnclamped(_anchorMin.x, _anchorMax.x, _pivot.x);
    float ay = Maths::LerpUnclamped(_anchorMin.y, _anchorMax.y, _pivot.y);
    // Starts from the current position because just x and y are derived from the anchors; the
    // authored z has to survive.
    Vector3 local = GetTransform().LocalPosition();
    local.x = pr.x + pr.width * ax + _anchoredPosition.x;
    local.y = pr.y + pr.height * ay + _anchoredPosition.y;
    GetTransform().SetLocalPosition(local);
  }
  // A root element keeps its authored position (world canvases, screen canvases placed by the UI system).
  ApplyChildren(GetTransform());
}

// Inverse of Apply: it solves for the _anchoredPosition that puts the pivot at the world point.
// Writing the transform alone would not last, since the next Apply derives the position from the
// fields again.
void RectTransform::SetWorldPosition(Vector3 world) {
  RectTransform* p = ParentRect();
  if (!p) {
    // Without a parent rect Apply leaves the position alone, so the transform can be set directly.
    // Its z is kept, as it is on the other path.
    Vector3 at = GetTransform().Position();
    GetTransform().SetPosition({world.x, world.y, at.z});
    ApplyChildren(GetTransform());
    return;
  }
  Vector3 local = p->WorldToLocal(world);
  Rect pr = p->GetRect();
  float ax = Maths::LerpUnclamped(_anchorMin.x, _anchorMax.x, _pivot.x);
  float ay = Maths::LerpUnclamped(_anchorMin.y, _anchorMax.y, _pivot.y);
  _anchoredPosition = {local.x - (pr.x + pr.width * ax), local.y - (pr.y + pr.height * ay)};
  Apply();
}

// Inverse of the size formula in GetRect. With a parent 400 wide and anchors 0 to 1, asking for
// 300 stores a _sizeDelta.x of -100. Axis 0 is x, and other values are taken as y.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  float parent = 0;
  if (RectTransform* p = ParentRect()) parent = axis == 0 ? p->Width() : p->Height();
  if (axis == 0) _sizeDelta.x = size - parent * (_anchorMax.x - _anchorMin.x);
  else _sizeDelta.y = size - parent * (_anchorMax.y - _anchorMin.y);
  Apply();
}

void RectTransform::SetInsetAndSizeFromParentEdge(int edge, float inset, float size) {
  int axis = (edge == 2 || edge == 3) ? 1 : 0;
  bool end = edge == 1 || edge == 3;
  float anchor = end ? 1.0f : 0.0f;
  if (axis == 0) {
    // Both anchors collapse onto one side of the parent, so the element keeps its size and its
    // inset when the parent is resized.
    _anchorMin.x = _anchorMax.x = anchor;
    _sizeDelta.x = size;
    // The pivot's distance from the anchored side is the inset plus the part of the element
    // between that side and the pivot. At the right edge with inset 10, size 100 and pivot 0.5
    // this is -10 - 50 = -60, so the element spans -110 to -10 from the parent's right side.
    _anchoredPosition.x = end ? -inset - size * (1 - _pivot.x) : inset + size * _pivot.x;
  } else {
    _anchorMin.y = _anchorMax.y = anchor;
    _sizeDelta.y = size;
    _anchoredPosition.y = end ? -inset - size * (1 - _pivot.y) : inset + size * _pivot.y;
  }
  Apply();
}

// Order: bottom-left, top-left, top-right, bottom-right, with y up. A negative size swaps the
// sides.
std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = GetRect();
  return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.YMax(), 0}, Vector3{r.XMax(), r.YMax(), 0}, Vector3{r.XMax(), r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto c = GetLocalCorners();
  for (auto& p : c) p = LocalToWorld(p);
  return c;
}

// Without a camera the world x and y are already screen pixels, because UpdateScreenRect places
// such canvases at pixel positions with the scale factor as their scale.
Vector2 RectTransform::WorldToScreenPoint(const Camera* camera, Vector3 world) {
  return camera ? camera->WorldToScreenPoint(world).XY() : world.XY();
}

// The plane passes through the rect's position and faces along its rotated z axis, so tilted
// elements are handled too. The plane is endless: success does not mean the point lies inside the
// rect. On false, `world` is unchanged.
bool RectTransform::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, const Camera* camera,
                                                       Vector3& world) {
  Vector3 origin{screen.x, screen.y, -1.0f}, direction{0, 0, 1};
  if (camera) {
    Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0});
    origin = ray.origin;
    direction = ray.direction;
  }
  const Transform& t = rect.GetTransform();
  return IntersectPlane(origin, direction, t.Position(), t.Rotation() * Vector3{0, 0, 1}, world);
}

// The result is in the same pivot-centred space as GetRect, so the two can be compared directly.
// On false, `local` is unchanged.
bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, const Camera* camera,
                                                       Vector2& local) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
  local = rect.WorldToLocal(world).XY();
  return true;
}

bool RectTransform::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
  Rect r = rect.GetRect();
  // Negative sizes (a rect turned inside out) hold nothing.
  return r.width > 0 && r.height > 0 && r.Contains(local);
}

// ---------------------------------------------------------------------------
// Canvas

Canvas::~Canvas() { RemoveFrom(CanvasList(), this); }

void Canvas::OnEnable() {
  // Adding the missing component here would change the component list while the
  // engine walks it; the canvas still draws and hits, but is not sized to the screen.
  if (!GetComponent<RectTransform>())
    Log::Warning("Canvas on " + Owner().Name() + " has no RectTransform; it is not laid out");
  // Registered even without a RectTransform, so that the canvas takes part in drawing and hit
  // tests as the comment above says.
  AddTo(CanvasList(), this);
}
void Canvas::OnDisable() { RemoveFrom(CanvasList(), this); }

const std::vector<Canvas*>& Canvas::All() { return CanvasList(); }

// Walks all the way up and keeps overwriting `root`, so the outermost enabled canvas wins, not the
// nearest. A canvas with no enabled canvas above it is its own root. Disabled canvases above are
// passed over.
Canvas* Canvas::RootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (Transform* t = GetTransform().Parent(); t; t = t->Parent())
    for (auto& c : t->Owner().Components())
      if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && canvas->Enabled()) root = canvas;
  return root;
}

bool Canvas::IsRootCanvas() const { return RootCanvas() == this; }

// A nested canvas takes its root's mode; its own _renderMode has no say until it becomes a root.
RenderMode Canvas::GetRenderMode() const { return RootCanvas()->_renderMode; }

// Null has two readings for callers: for a screen canvas, world x and y are used as pixels; for a
// world canvas, there is no view to map through, and drawing and raycasting skip it. A
// ScreenSpaceCamera canvas without a camera returns null here and is placed like an overlay in
// UpdateScreenRect, so the two agree.
Camera* Canvas::EventCamera() const {
  const Canvas* root = RootCanvas();
  switch (root->_renderMode) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root->_worldCamera.Get();
    case RenderMode::WorldSpace: return root->_worldCamera ? root->_worldCamera.Get() : Camera::Main();
  }
  return nullptr;
}

// Overwrites the root rect's anchors, pivot, size and transform, so values authored for them on a
// screen canvas do not last. World canvases keep theirs.
void Canvas::UpdateScreenRect(Vector2 screen) {
  if (!IsRootCanvas() || _renderMode == RenderMode::WorldSpace) return;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  // A scale factor of zero or less counts as 1, which also keeps the divisions below from dividing
  // by zero.
  float s = _scaleFactor > 0 ? _scaleFactor : 1.0f;
  rt->_anchorMin = rt->_anchorMax = rt->_pivot = {0.5f, 0.5f};
  rt->_anchoredPosition = {};
  // The rect shrinks by the factor and the transform grows by it, so the canvas still covers the
  // screen. At 1920x1080 and factor 2 the rect is 960x540 units, each drawn 2 pixels wide.
  rt->_sizeDelta = {screen.x / s, screen.y / s};
  Transform& t = GetTransform();
  Camera* cam = _renderMode == RenderMode::ScreenSpaceCamera ? _worldCamera.Get() : nullptr;
  if (cam) {
    float d = _planeDistance;
    Vector3 center = cam->ScreenToWorldPoint({screen.x * 0.5f, screen.y * 0.5f, d});
    // Measures the world distance between two neighbouring pixels at the plane's distance, which
    // gives the right scale for orthographic and perspective cameras alike.
    float unitsPerPixel = Vector3::Distance(cam->ScreenToWorldPoint({1, 0, d}), cam->ScreenToWorldPoint({0, 0, d}));
    t.SetPosition(center);
    t.SetRotation(cam->GetTransform().Rotation());
    t.SetLocalScale({unitsPerPixel * s, unitsPerPixel * s, 1});
  } else {
    // The pivot is in the middle, so placing it at half the screen makes the rect run from 0 to
    // the screen size, and world units equal pixels.
    t.SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0});
    t.SetRotation(Quaternion::Identity());
    t.SetLocalScale({s, s, 1});
  }
  rt->Apply();
}

// ---------------------------------------------------------------------------
// CanvasGroup

namespace {
// Visits enabled groups from the object itself up to the top of the tree. It stops with false as
// soon as `f` refuses. A group with _ignoreParentGroups is still asked and then ends the walk,
// hiding the groups above it and any later ones on the same object. With no group at all the
// result is true.
template <class F>
bool WalkGroups(const SceneObject& object, F&& f) {
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    for (auto& c : t->Owner().Components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->Enabled()) continue;
      if (!f(*g)) return false;
      if (g->_ignoreParentGroups) return true;
    }
  }
  return true;
}
}  // namespace

// Alphas multiply along the chain: a group of 0.5 inside another of 0.5 gives 0.25. The visitor
// returns true each time so that the walk is not cut short. An object under no group gets 1.
float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
  float a = 1;
  WalkGroups(object, [&](CanvasGroup& g) { a *= g._alpha; return true; });
  return a;
}
// One refusing group in the chain is enough to block the object; a child group cannot allow again
// what a parent forbids unless it ignores its parents.
bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  return WalkGroups(object, [](CanvasGroup& g) { return g._interactable; });
}
// Independent of AllowsInteraction: a group can turn its controls off and still catch the pointer,
// so that clicks do not fall through to what lies below.
bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
  return WalkGroups(object, [](CanvasGroup& g) { return g._blocksRaycasts; });
}

// ---------------------------------------------------------------------------
// Graphics

bool Graphic::Raycast(Vector2 screen, const Camera* camera) const {
  // Tests the true rect in its own plane, so a rotated element is hit by its shape and not by the
  // larger box that ScreenRect returns.
  RectTransform* rt = GetRectTransform();
  return rt && RectTransform::RectangleContainsScreenPoint(*rt, screen, camera);
}

// The axis-aligned box around the four projected corners. For a rotated element it is larger than
// the element. A missing rect, or one too near to a perspective camera, gives an empty rect, which
// the drawing methods take as nothing to draw.
Rect Graphic::ScreenRect(const Camera* camera) const {
  RectTransform* rt = GetRectTransform();
  if (!rt) return {};
  auto corners = rt->GetWorldCorners();
  std::array<Vector2, 4> screen;
  if (camera) {
    // An element reaching nearer than a perspective camera's near plane has no picture.
    if (!camera->WorldToScreenPoints(corners.data(), screen.data(), 4)) return {};
  } else {
    for (size_t i = 0; i < 4; ++i) screen[i] = corners[i].XY();
  }
  // Starts turned inside out, so the first corner sets all four limits.
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (Vector2 s : screen) {
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void Graphic::DrawUi(RenderContext& context, const Camera* camera, float alpha) {
  Rect r = ScreenRect(camera);
  if (r.width <= 0 || r.height <= 0) return;
  Color c = Multiply(_color, tint_);
  // `alpha` is the product from the canvas groups and scales on top of the graphic's own and the
  // tint's alpha.
  c.a *= alpha;
  if (c.a <= 0) return;
  context.FillRect(r, c);
}

void Image::DrawUi(RenderContext& context, const Camera* camera, float alpha) {
  Rect r = ScreenRect(camera);
  if (r.width <= 0 || r.height <= 0) return;
  Color c = Multiply(_color, TintColor());
  c.a *= alpha;
  if (c.a <= 0) return;
  // Works on a copy, because the fill below narrows the region and the field must keep the full
  // sprite.
  Sprite sprite = _sprite;
  // An image without a usable sprite becomes a plain rectangle in the image's colour, by
  // stretching the white texture over it.
  if (!sprite.IsValid()) {
    sprite = Sprite{};
    sprite.texture = Texture::White();
    sprite.region = Rect(0, 0, 1, 1);
  }
  if (_preserveAspect && _sprite.IsValid() && sprite.region.width > 0 && sprite.region.height > 0) {
    float aspect = sprite.region.width / sprite.region.height;
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) * 0.5f;
      r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) * 0.5f;
      r.height = h;
    }
  }
  float fill = Maths::Clamp01(_fillAmount);
  if (fill <= 0) return;
  // Rect and texture region are cut by the same fraction, so a fill of 0.25 shows the left quarter
  // of the sprite at its normal scale instead of squeezing the whole sprite. It comes after the
  // aspect fit so that the fraction applies to the fitted picture.
  if (fill < 1) {
    r.width *= fill;
    sprite.region.width *= fill;
  }
  context.DrawSprite(sprite, r, c, _material.Get(), block_.IsEmpty() ? nullptr : &block_);
}

// ---------------------------------------------------------------------------
// UiText

void UiText::Sync() {
  // The fields can be written directly, so the whole set is handed to the block before it is read
  // or drawn; a layout read that skips this would see old inputs. The pixel density is not set
  // here, because it depends on the camera that DrawUi receives.
  block_.SetText(_text);
  block_.SetFontFamily(_font ? _font->_family : std::string(Fonts::DefaultFamily));
  block_.SetFontSize(_fontSize);
  // The tint goes into the text colour here, so a Selectable that targets a text recolours it just
  // as it does an image.
  block_.SetColor(Multiply(_color, TintColor()));
  block_.SetRichText(_richText);
  block_.SetWordWrap(_wordWrap);
  block_.SetAlignment(_alignment, _verticalAlignment);
  block_.SetOverflow(_overflow);
  block_.SetMaxVisibleCharacters(_maxVisibleCharacters);
  block_.SetPageToDisplay(_pageToDisplay);
  block_.SetLineSpacing(_lineSpacing);
  // The box is the rect in local, pivot-centred coordinates, so laid-out points can go straight
  // through the transform when drawn.
  if (RectTransform* rt = GetRectTransform()) block_.SetBox(rt->GetRect());
}

// Path for layout reads, such as page counts or character positions: it synchronises first, so the
// result matches the current fields and rect.
TextBlock& UiText::Block() {
  Sync();
  return block_;
}

void UiText::DrawUi(RenderContext& context, const Camera* camera, float alpha) {
  RectTransform* rt = GetRectTransform();
  if (!rt || _text.empty()) return;
  Sync();
  // Glyphs are rasterised at the size they appear on screen.
  Rect local = rt->GetRect();
  Rect screen = ScreenRect(camera);
  if (camera && !(screen.width > 0)) return;  // behind a perspective camera's near plane
  // Screen pixels per layout unit: a rect 200 units wide that covers 300 pixels gives 1.5. With no
  // width to measure, the block keeps the density it had.
  if (local.width > 0 && screen.width > 0) {
    // In the world, seen through a perspective camera, its size follows the zoom:
    // rasterise it at steps of size.
    float ppu = screen.width / local.width;
    // The canvas is looked up just for perspective cameras, since the stepped sizes are of use
    // there alone; the other cases take the exact density.
    Canvas* canvas = camera && !camera->Orthographic() ? GetComponentInParent<Canvas>() : nullptr;
    bool zooms = canvas && canvas->GetRenderMode() == RenderMode::WorldSpace;
    block_.SetPixelsPerUnit(zooms ? TextBlock::SteppedPixelsPerUnit(ppu) : ppu);
  }
  const Transform& t = GetTransform();
  block_.Draw(context, [&](Vector3 p) { return RectTransform::WorldToScreenPoint(camera, t.TransformPoint(p)); }, alpha);
}

// ---------------------------------------------------------------------------
// LocalizedText

void LocalizedText::OnEnable() {
  UiText::OnEnable();
  // Dropping old subscriptions first keeps a repeated enable from refreshing twice for each locale
  // change.
  localeSubs_.Clear();
  localeSubs_ += Localization::OnSelectedLocaleChanged.Subscribe([this](const Locale&) { Refresh(); });
  // When the text is enabled before the tables are ready, the Refresh below returns early; this
  // event fills the text in later.
  localeSubs_ += Localization::OnInitialized.Subscribe([this] { Refresh(); });
  // A locale change while inactive went unheard.
  Refresh();
}

void LocalizedText::OnDisable() {
  // The handlers capture `this`, so they are released on disabling and a hidden text no longer
  // reacts. OnEnable catches up on what it missed.
  localeSubs_.Clear();
  UiText::OnDisable();
}

void LocalizedText::SetEntry(std::string entry) {
  _entry = std::move(entry);
  Refresh();
}

// The table has to be stored first, because the one-argument SetEntry refreshes at once and looks
// the entry up in the current table.
void LocalizedText::SetEntry(std::string table, std::string entry) {
  _table = std::move(table);
  SetEntry(std::move(entry));
}

void LocalizedText::CheckContent(ContentCheck& check) const {
  // Without an entry the component is an ordinary text with nothing to look up, so an empty table
  // is no error either.
  if (_entry.empty()) return;
  if (_table.empty()) {
    check.Error("_table", "is not set; entry '" + _entry + "' cannot be looked up");
    return;
  }
  // Without loaded tables (a test without strings) there is nothing to check against.
  if (!Localization::IsInitialized() || Localization::AvailableLocales().empty()) return;
  if (!Localization::HasTable(_table)) {
    check.Error("_table", "there is no string table '" + _table + "'");
    return;
  }
  // Checks the entry in each available locale on its own, so one missing translation gives one
  // error naming its locale.
  for (const Locale& locale : Localization::AvailableLocales())
    if (!Localization::TryGetString(_table, _entry, locale.code))
      check.Error("_entry", "'" + _entry + "' is missing from table '" + _table + "' in '" + locale.code + "'");
}

// Returning early leaves the present text in place, so an authored placeholder stays until a
// lookup is possible.
void LocalizedText::Refresh() {
  if (_table.empty() || _entry.empty() || !Localization::IsInitialized()) return;
  SetText(Localization::GetString(_table, _entry));
}

// ---------------------------------------------------------------------------
// Selectable

Selectable::~Selectable() { RemoveFrom(SelectableList(), this); }

void Selectable::OnEnable() {
  AddTo(SelectableList(), this);
  EventSystem* es = EventSystem::Current();
  // Asked afresh, because the selection may have changed while this control was disabled and its
  // flag may be out of date.
  selected_ = es && es->CurrentSelectedGameObject() == &Owner();
  UpdateTint();
}

void Selectable::OnDisable() {
  RemoveFrom(SelectableList(), this);
  // A disabled control may not receive the matching release or exit, so both flags are dropped
  // here; otherwise it could come back looking pressed or hovered.
  hovered_ = pressed_ = false;
  UpdateTint();
}

const std::vector<Selectable*>& Selectable::AllSelectables() { return SelectableList(); }

// Combines the control's own switch with the groups above it. The group part is looked up on each
// call, so nothing here has to be told when a group changes; the tint follows at the next
// UpdateTint.
bool Selectable::IsInteractable() const { return _interactable && CanvasGroup::AllowsInteraction(Owner()); }

// Clearing the selection is skipped while the event system is in the middle of a change, since a
// nested call would be refused with an error. The tint is updated last, when the flags are
// settled.
void Selectable::SetInteractable(bool v) {
  if (_interactable == v) return;
  _interactable = v;
  EventSystem* es = EventSystem::Current();
  // A control that can no longer be used cannot hold the selection.
  if (!v && es && es->CurrentSelectedGameObject() == &Owner() && !es->AlreadySelecting())
    es->SetSelectedGameObject(nullptr);
  UpdateTint();
}

// The order of the tests is the priority: Disabled beats Pressed, Pressed beats Selected and
// Selected beats Highlighted. A selected control under the pointer therefore shows its selected
// colour.
SelectionState Selectable::CurrentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pressed_) return SelectionState::Pressed;
  if (selected_) return SelectionState::Selected;
  if (hovered_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

// Needs calling after any change of the flags it depends on; it reads the state and does not watch
// for changes. A control without a target graphic still works, just without feedback.
void Selectable::UpdateTint() {
  Graphic* g = _targetGraphic.Get();
  if (!g) return;
  switch (CurrentSelectionState()) {
    case SelectionState::Normal: g->SetTintColor(_colors._normalColor); break;
    case SelectionState::Highlighted: g->SetTintColor(_colors._highlightedColor); break;
    case SelectionState::Pressed: g->SetTintColor(_colors._pressedColor); break;
    case SelectionState::Selected: g->SetTintColor(_colors._selectedColor); break;
    case SelectionState::Disabled: g->SetTintColor(_colors._disabledColor); break;
  }
}

void Selectable::Select() {
  EventSystem* es = EventSystem::Current();
  // Returns quietly when called from a select or deselect handler, where SetSelectedGameObject
  // would log an error.
  if (!es || es->AlreadySelecting()) return;
  es->SetSelectedGameObject(&Owner());
}

// `which` names the neighbour field and `next` the search method for the same direction; the pair
// must match, or a skipped neighbour would be asked for the wrong side.
Selectable* Selectable::FindExplicit(Ref<Selectable> UiNavigation::*which, Selectable* (Selectable::*next)()) {
  // Controls whose explicit lookup is running, so a ring of unusable neighbours ends.
  static std::vector<const Selectable*> s_visiting;
  // Meeting a control whose search is still running means the chain has come back round. If two
  // unusable controls point at each other, the second asks the first again, gets null here and the
  // search ends.
  if (std::find(s_visiting.begin(), s_visiting.end(), this) != s_visiting.end()) return nullptr;
  Selectable* target = (_navigation.*which).Get();
  if (!target || target == this) return nullptr;
  if (target->IsActiveAndEnabled() && target->IsInteractable()) return target;
  // Pass over a neighbour that cannot take the selection: its own neighbour in the
  // same direction is asked, so a greyed-out control does not trap the selection.
  s_visiting.push_back(this);
  Selectable* found = (target->*next)();
  s_visiting.pop_back();
  // The chain can lead back to the control that started it: if its right neighbour is greyed out
  // and points right to it again, that neighbour returns the starter. That counts as nowhere to
  // go.
  return found == this ? nullptr : found;
}

// Explicit mode uses the assigned neighbour and never falls back to the geometric search.
// Horizontal and Automatic search by position; the other modes give no neighbour on this side. The
// direction turns with the control, so left is its own left.
Selectable* Selectable::FindSelectableOnLeft() {
  if (_navigation._mode == NavigationMode::Explicit)
    return FindExplicit(&UiNavigation::_selectOnLeft, &Selectable::FindSelectableOnLeft);
  if (_navigation._mode == NavigationMode::Horizontal || _navigation._mode == NavigationMode::Automatic)
    return FindSelectable(GetTransform().Rotation() * Vector3{-1, 0, 0});
  return nullptr;
}
Selectable* Selectable::FindSelectableOnRight() {
  if (_navigation._mode == NavigationMode::Explicit)
    return FindExplicit(&UiNavigation::_selectOnRight, &Selectable::FindSelectableOnRight);
  if (_navigation._mode == NavigationMode::Horizontal || _navigation._mode == NavigationMode::Automatic)
    return FindSelectable(GetTransform().Rotation() * Vector3{1, 0, 0});
  return nullptr;
}
// Same scheme as for left and right, with Vertical in place of Horizontal as the mode that opens
// this axis.
Selectable* Selectable::FindSelectableOnUp() {
  if (_navigation._mode == NavigationMode::Explicit)
    return FindExplicit(&UiNavigation::_selectOnUp, &Selectable::FindSelectableOnUp);
  if (_navigation._mode == NavigationMode::Vertical || _navigation._mode == NavigationMode::Automatic)
    return FindSelectable(GetTransform().Rotation() * Vector3{0, 1, 0});
  return nullptr;
}
Selectable* Selectable::FindSelectableOnDown() {
  if (_navigation._mode == NavigationMode::Explicit)
    return FindExplicit(&UiNavigation::_selectOnDown, &Selectable::FindSelectableOnDown);
  if (_navigation._mode == NavigationMode::Vertical || _navigation._mode == NavigationMode::Automatic)
    return FindSelectable(GetTransform().Rotation() * Vector3{0, -1, 0});
  return nullptr;
}

namespace {
// The transform's position is the pivot, which may lie on an edge; the middle of the rect compares
// controls with different pivots fairly.
Vector3 CenterOf(const Selectable& s) {
  if (auto* rt = s.GetComponent<RectTransform>()) return rt->LocalToWorld(rt->GetRect().Center());
  return s.GetTransform().Position();
}
}  // namespace

// Geometric search over the enabled selectables. It measures from the edge of this control to the
// centre of each candidate and keeps the best score; null when nothing usable lies ahead.
Selectable* Selectable::FindSelectable(Vector3 dir) {
  dir = dir.Normalized();
  Vector3 pos = GetTransform().Position();
  if (auto* rt = GetComponent<RectTransform>()) {
    // Start from the point of this rect's edge in that direction, so a wide control
    // does not prefer neighbours behind its own edge.
    Vector3 localDir = GetTransform().InverseTransformDirection(dir);
    Rect r = rt->GetRect();
    // Dividing by the larger component stretches the direction until it touches the rect's border.
    // For a 100x20 control and a direction straight right the point is 50 right of the centre; for
    // an exact diagonal it is the corner.
    float m = std::max(std::fabs(localDir.x), std::fabs(localDir.y));
    Vector2 edge = r.Center();
    if (m > 0) edge = edge + Vector2{r.width * 0.5f * localDir.x / m, r.height * 0.5f * localDir.y / m};
    pos = rt->LocalToWorld(edge);
  }
  float best = -std::numeric_limits<float>::infinity();
  Selectable* found = nullptr;
  for (Selectable* s : SelectableList()) {
    // A control with navigation mode None is not offered as a target. It can still be reached as
    // an assigned neighbour in Explicit mode, which does not check this.
    if (s == this || !s->IsInteractable() || s->_navigation._mode == NavigationMode::None) continue;
    Vector3 v = CenterOf(*s) - pos;
    float dot = Vector3::Dot(dir, v);
    // Drops what lies behind or exactly beside the starting point. It also drops a candidate whose
    // centre is that very point, which would give a zero length in the division below.
    if (dot <= 0) continue;
    // Favours near and well aligned controls: dot / |v|^2 = cos(angle) / |v|.
    float score = dot / v.SqrLength();
    // A control 100 units straight ahead scores 0.01, one 50 units away at 45 degrees about 0.014,
    // so the nearer one wins despite its angle. The strict comparison keeps the earlier enabled
    // control on a tie.
    if (score > best) {
      best = score;
      found = s;
    }
  }
  return found;
}

// The event is marked used just when there is a target to go to, which is how EventSystem::Move
// can tell its caller that nothing happened. The event's own system is preferred over the current
// one, so the selection changes where the input came from.
void Selectable::Navigate(AxisEventData& e, Selectable* target) {
  if (!target || !target->IsActiveAndEnabled()) return;
  e.Use();
  EventSystem* es = e.eventSystem ? e.eventSystem : EventSystem::Current();
  if (es) es->SetSelectedGameObject(&target->Owner());
}

void Selectable::OnMove(AxisEventData& e) {
  switch (e.moveDir) {
    case MoveDirection::Left: Navigate(e, FindSelectableOnLeft()); break;
    case MoveDirection::Right: Navigate(e, FindSelectableOnRight()); break;
    case MoveDirection::Up: Navigate(e, FindSelectableOnUp()); break;
    case MoveDirection::Down: Navigate(e, FindSelectableOnDown()); break;
    case MoveDirection::None: break;
  }
}

void Selectable::OnPointerDown(PointerEventData& e) {
  // An unusable control, or one with navigation mode None, does not take the selection, yet still
  // goes on to record the press below.
  if (IsInteractable() && _navigation._mode != NavigationMode::None) {
    EventSystem* es = e.eventSystem ? e.eventSystem : EventSystem::Current();
    if (es) es->SetSelectedGameObject(&Owner());
  }
  // Set even when the control is not interactable: Disabled outranks Pressed in the tint, and the
  // flag is right if the control becomes usable while held.
  pressed_ = true;
  UpdateTint();
}
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  UpdateTint();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  UpdateTint();
}
void Selectable::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  UpdateTint();
}
// The flag mirrors the event system's selection, which stays the authority; it changes through
// these two callbacks and is read again in OnEnable.
void Selectable::OnSelect(BaseEventData&) {
  selected_ = true;
  UpdateTint();
}
void Selectable::OnDeselect(BaseEventData&) {
  selected_ = false;
  UpdateTint();
}

// ---------------------------------------------------------------------------
// Button, Toggle

void Button::Press() {
  // The one gate for clicks, submits and direct calls, so code that presses a button cannot get
  // past a disabled state or a blocking group.
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  _onClick.Invoke();
}
void Button::OnPointerClick(PointerEventData&) { Press(); }
void Button::OnSubmit(BaseEventData& e) {
  // Tested here as well as in Press, so that a submit on an unusable button is not marked as used.
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  e.Use();
  Press();
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  // Brings the graphic in line with the authored _isOn, without telling listeners, since nothing
  // was changed by the user.
  UpdateGraphic();
}
// Listeners run last, when value and graphic are already up to date, so one that reads the toggle
// sees the new state. Setting the same value again tells nobody, which also ends loops between
// linked toggles.
void Toggle::SetIsOn(bool on) {
  if (_isOn == on) return;
  _isOn = on;
  UpdateGraphic();
  _onValueChanged.Invoke(on);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
  _isOn = on;
  // Refreshed even when the value is the same, so this call can also repair a graphic that was
  // switched from outside.
  UpdateGraphic();
}
void Toggle::UpdateGraphic() {
  // Shows or hides the graphic by enabling the component, not its object, so other components
  // there keep running.
  if (Graphic* g = _graphic.Get()) g->SetEnabled(_isOn);
}
void Toggle::OnPointerClick(PointerEventData&) {
  if (IsActiveAndEnabled() && IsInteractable()) SetIsOn(!_isOn);
}
void Toggle::OnSubmit(BaseEventData& e) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  e.Use();
  SetIsOn(!_isOn);
}

// ---------------------------------------------------------------------------
// Slider

void Slider::OnEnable() {
  Selectable::OnEnable();
  // An authored value outside the range is pulled in silently; _onValueChanged is not raised on
  // enabling.
  _value = Clean(_value);
  UpdateVisuals();
}

float Slider::Clean(float v) const {
  // Accepts a range given backwards, such as minimum 10 and maximum 0, by sorting the ends before
  // clamping.
  float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
  v = Maths::Clamp(v, lo, hi);
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  if (_wholeNumbers) v = Maths::RoundHalfToEven(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  // Cleaned before the comparison, so dragging on past the end of the range, or within the same
  // whole number, raises no further events.
  v = Clean(v);
  if (v == _value) return;
  _value = v;
  UpdateVisuals();
  if (notify) _onValueChanged.Invoke(v);
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
  // Set returns early on an equal value, but the range may have changed since, so fill and handle
  // are placed again regardless.
  UpdateVisuals();
}

float Slider::NormalizedValue() const {
  // Guards the division when the range is empty. A backwards range needs no special case: minimum
  // 10, maximum 0 and value 7.5 give -2.5 / -10 = 0.25.
  if (Maths::Approximately(_minValue, _maxValue)) return 0;
  return Maths::Clamp01((_value - _minValue) / (_maxValue - _minValue));
}

// Moves fill and handle through their anchors, so they follow the size of their parent rect
// without another call here.
void Slider::UpdateVisuals() {
  int axis = IsHorizontal() ? 0 : 1;
  float n = NormalizedValue();
  auto set = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  // The fill runs from the starting side to the value: 0.25 gives anchors 0 to 0.25, or 0.75 to 1
  // when reversed. On the other axis it stretches across its parent.
  if (RectTransform* fill = _fillRect.Get()) {
    Vector2 amin{0, 0}, amax{1, 1};
    if (IsReversed()) set(amin, 1 - n);
    else set(amax, n);
    fill->_anchorMin = amin;
    fill->_anchorMax = amax;
    fill->Apply();
  }
  // Both anchors on the slider's axis meet at the value, so there the handle's length is its own
  // _sizeDelta and stays the same as it moves.
  if (RectTransform* handle = _handleRect.Get()) {
    Vector2 amin{0, 0}, amax{1, 1};
    float at = IsReversed() ? 1 - n : n;
    set(amin, at);
    set(amax, at);
    handle->_anchorMin = amin;
    handle->_anchorMax = amax;
    handle->Apply();
  }
}

void Slider::OnMove(AxisEventData& e) {
  // A slider that cannot be used still lets the selection move away, so navigation is not stuck on
  // it.
  if (!IsActiveAndEnabled() || !IsInteractable()) {
    Selectable::OnMove(e);
    return;
  }
  float step = StepSize();
  bool horizontal = IsHorizontal(), reversed = IsReversed();
  switch (e.moveDir) {
    case MoveDirection::Left:
      // The value changes just when there is no neighbour on that side; an assigned one takes the
      // selection instead. In Automatic mode the overrides below report no neighbour along the
      // slider's axis, so there the value always wins. On a reversed slider left raises the value,
      // because the low end is on the right.
      if (horizontal && !FindSelectableOnLeft()) { Set(reversed ? _value + step : _value - step, true); e.Use(); }
      else Selectable::OnMove(e);
      break;
    case MoveDirection::Right:
      if (horizontal && !FindSelectableOnRight()) { Set(reversed ? _value - step : _value + step, true); e.Use(); }
      else Selectable::OnMove(e);
      break;
    case MoveDirection::Up:
      // Mirrors the horizontal cases: up raises the value of a vertical slider, or lowers it when
      // reversed. Moves across the axis go to the base class and change the selection.
      if (!horizontal && !FindSelectableOnUp()) { Set(reversed ? _value - step : _value + step, true); e.Use(); }
      else Selectable::OnMove(e);
      break;
    case MoveDirection::Down:
      if (!horizontal && !FindSelectableOnDown()) { Set(reversed ? _value + step : _value - step, true); e.Use(); }
      else Selectable::OnMove(e);
      break;
    case MoveDirection::None: break;
  }
}

// With automatic navigation the slider's own axis changes the value instead of leaving it.
Selectable* Slider::FindSelectableOnLeft() {
  if (_navigation._mode == NavigationMode::Automatic && IsHorizontal()) return nullptr;
  return Selectable::FindSelectableOnLeft();
}
Selectable* Slider::FindSelectableOnRight() {
  if (_navigation._mode == NavigationMode::Automatic && IsHorizontal()) return nullptr;
  return Selectable::FindSelectableOnRight();
}
// The vertical counterpart: an upright slider keeps up and down for its value, while left and
// right still search for neighbours.
Selectable* Slider::FindSelectableOnUp() {
  if (_navigation._mode == NavigationMode::Automatic && !IsHorizontal()) return nullptr;
  return Selectable::FindSelectableOnUp();
}
Selectable* Slider::FindSelectableOnDown() {
  if (_navigation._mode == NavigationMode::Automatic && !IsHorizontal()) return nullptr;
  return Selectable::FindSelectableOnDown();
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Canvas* canvas = GetComponentInParent<Canvas>();
  Vector2 local;
  // The canvas's camera has to match the one used for drawing, or the pointer would land on a
  // different spot than the handle shown. When the pointer's ray misses the rect's plane the value
  // stays as it is.
  if (!RectTransform::ScreenPointToLocalPointInRectangle(*rt, e.position, canvas ? canvas->EventCamera() : nullptr,
                                                         local))
    return;
  Rect r = rt->GetRect();
  // Position along the rect as a fraction from its low side. With width 200 and pivot 0.5, r.x is
  // -100, so a local x of 50 gives 150 / 200 = 0.75, or 0.25 when reversed. A rect without extent
  // gives 0 instead of dividing by zero.
  float n = IsHorizontal() ? (r.width > 0 ? (local.x - r.x) / r.width : 0)
                           : (r.height > 0 ? (local.y - r.y) / r.height : 0);
  SetNormalizedValue(IsReversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base class first takes the selection and shows the press; then the value jumps to the
  // pointer without waiting for a drag.
  Selectable::OnPointerDown(e);
  if (IsActiveAndEnabled() && IsInteractable()) UpdateFromPointer(e);
}
// EventSystem keeps sending drags to the object that was pressed, so the slider goes on following
// a pointer that has left its rect.
void Slider::OnDrag(PointerEventData& e) {
  if (IsActiveAndEnabled() && IsInteractable()) UpdateFromPointer(e);
}

// ---------------------------------------------------------------------------
// Layout

float LayoutGroup::GetPreferredSize(RectTransform& element, int axis) {
  // Sources in order of priority: an enabled LayoutElement, a nested layout group, a text's
  // laid-out size, then the element's present size. A negative preferred value means not set and
  // falls through; a set one is raised to the minimum.
  if (auto* le = element.GetComponent<LayoutElement>(); le && le->Enabled()) {
    float p = axis == 0 ? le->_preferredWidth : le->_preferredHeight;
    float m = axis == 0 ? le->_minWidth : le->_minHeight;
    if (p >= 0) return std::max(p, m);
  }
  // Reads the totals the nested group stored when it was last measured, which is why RunLayout
  // measures children before their parents.
  if (auto* g = element.GetComponent<LayoutGroup>(); g && g->IsActiveAndEnabled())
    return axis == 0 ? g->PreferredWidth() : g->PreferredHeight();
  if (auto* text = element.GetComponent<UiText>(); text && text->IsActiveAndEnabled()) {
    Vector2 size = text->PreferredSize();
    return axis == 0 ? size.x : size.y;
  }
  return axis == 0 ? element.Width() : element.Height();
}

float LayoutGroup::GetMinSize(RectTransform& element, int axis) {
  // Same order as for the preferred size, but plain elements and texts end at 0, so they can be
  // squeezed completely when space is short.
  if (auto* le = element.GetComponent<LayoutElement>(); le && le->Enabled()) {
    float m = axis == 0 ? le->_minWidth : le->_minHeight;
    if (m >= 0) return m;
  }
  if (auto* g = element.GetComponent<LayoutGroup>(); g && g->IsActiveAndEnabled())
    return axis == 0 ? g->MinWidth() : g->MinHeight();
  return 0;
}

// Collects the children that take part. The measuring and placing steps that follow all reuse this
// list, so it must run first in a layout pass, and a child activated later joins at the next pass.
void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  for (Transform* child : GetTransform().Children()) {
    SceneObject& o = child->Owner();
    if (!o.ActiveInHierarchy()) continue;
    auto* rt = o.GetComponent<RectTransform>();
    if (!rt) continue;
    if (auto* le = o.GetComponent<LayoutElement>(); le && le->Enabled() && le->_ignoreLayout) continue;
    rectChildren_.push_back(rt);
  }
}

// Places a child by its distance from the parent's left or top side. Since y points up, the
// vertical offset is negative: pos 10, size 40 and pivot 0.5 give -10 - 20 = -30, so the child
// spans 10 to 50 below the top. A negative `size` keeps the child's own.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  // _sizeDelta equals the size as long as the child's anchors coincide on this axis, and the code
  // below makes them coincide.
  if (size < 0) size = axis == 0 ? child._sizeDelta.x : child._sizeDelta.y;
  if (axis == 0) {
    child._anchorMin.x = child._anchorMax.x = 0;
    child._sizeDelta.x = size;
    child._anchoredPosition.x = pos + size * child._pivot.x;
  } else {
    child._anchorMin.y = child._anchorMax.y = 1;
    child._sizeDelta.y = size;
    child._anchoredPosition.y = -pos - size * (1 - child._pivot.y);
  }
  child.Apply();
}

namespace {
// Adds a group before the groups below it. RunLayout relies on this order: forwards means parents
// first, backwards means children first.
void CollectGroups(Transform& t, std::vector<LayoutGroup*>& out) {
  if (!t.Owner().ActiveInHierarchy()) return;
  for (auto& c : t.Owner().Components())
    if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->IsActiveAndEnabled()) out.push_back(g);
  for (Transform* child : t.Children()) CollectGroups(*child, out);
}
// A fitter beside `g` takes the group's measured size along `axis` before the
// group places its children in it.
void FitToContent(LayoutGroup& g, int axis) {
  auto* fitter = g.GetComponent<ContentSizeFitter>();
  if (!fitter || !fitter->Enabled() || !(axis == 0 ? fitter->_fitWidth : fitter->_fitHeight)) return;
  auto* rt = g.GetComponent<RectTransform>();
  if (!rt) return;
  (axis == 0 ? rt->_sizeDelta.x : rt->_sizeDelta.y) = axis == 0 ? g.PreferredWidth() : g.PreferredHeight();
  // The group's rect must be up to date before it places its children, because it divides its own
  // width or height among them.
  rt->Apply();
}
void RunLayout(const std::vector<LayoutGroup*>& groups) {
  // Input passes children first (a group's size depends on its children), placement parents first.
  // The vertical input pass follows the horizontal placement: a wrapped text's height
  // depends on the width it was given.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) (*it)->CalculateLayoutInputHorizontal();
  for (LayoutGroup* g : groups) {
    FitToContent(*g, 0);
    g->SetLayoutHorizontal();
  }
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) (*it)->CalculateLayoutInputVertical();
  for (LayoutGroup* g : groups) {
    FitToContent(*g, 1);
    g->SetLayoutVertical();
  }
}
}  // namespace

// Lays out this subtree at once, for callers that need sizes before UiSystem does the same for
// whole canvases at the end of the frame. Groups above this one are not measured again.
void LayoutGroup::Rebuild() {
  std::vector<LayoutGroup*> groups;
  CollectGroups(GetTransform(), groups);
  RunLayout(groups);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float padding = axis == 0 ? _padding._left + _padding._right : _padding._top + _padding._bottom;
  bool control = axis == 0 ? _childControlWidth : _childControlHeight;
  float totalMin = padding, totalPreferred = padding;
  // True for the axis across the group's direction: x in a vertical group, y in a horizontal one.
  // There the widest child decides; along the direction sizes add up.
  bool alongOther = isVertical != (axis == 1);
  const auto& children = RectChildren();
  for (RectTransform* child : children) {
    // A child whose size the group does not control counts with its present _sizeDelta as both
    // minimum and preferred size.
    float current = axis == 0 ? child->_sizeDelta.x : child->_sizeDelta.y;
    float mn = control ? GetMinSize(*child, axis) : current;
    float pref = control ? std::max(mn, GetPreferredSize(*child, axis)) : current;
    if (alongOther) {
      totalMin = std::max(mn + padding, totalMin);
      totalPreferred = std::max(pref + padding, totalPreferred);
    } else {
      totalMin += mn + _spacing;
      totalPreferred += pref + _spacing;
    }
  }
  // The loop added a gap after each child, one too many. Three children of 50 with spacing 10 and
  // padding 20 come to 20 + 180 - 10 = 190.
  if (!alongOther && !children.empty()) {
    totalMin -= _spacing;
    totalPreferred -= _spacing;
  }
  SetLayoutInput(axis, totalMin, std::max(totalMin, totalPreferred));
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  RectTransform* own = OwnRect();
  if (!own) return;
  float size = axis == 0 ? own->Width() : own->Height();
  bool control = axis == 0 ? _childControlWidth : _childControlHeight;
  bool expand = axis == 0 ? _childForceExpandWidth : _childForceExpandHeight;
  float start = axis == 0 ? _padding._left : _padding._top;
  float padding = axis == 0 ? _padding._left + _padding._right : _padding._top + _padding._bottom;
  bool alongOther = isVertical != (axis == 1);
  const auto& children = RectChildren();
  if (alongOther) {
    float inner = size - padding;
    for (RectTransform* child : children) {
      float mn = GetMinSize(*child, axis), pref = std::max(mn, GetPreferredSize(*child, axis));
      // Across its direction a child gets its preferred size, or the full inner size with expand,
      // but never less than its minimum. With size 200 and padding 20, a preferred 120 stays 120
      // and becomes 180 when expanding, while a minimum of 190 overruns the padding. Taking the
      // larger of minimum and size keeps the upper bound from falling below the lower.
      float space = Maths::Clamp(inner, mn, expand ? std::max(mn, size) : pref);
      SetChildAlongAxis(*child, axis, start, control ? space : -1);
    }
    return;
  }
  float totalMin = axis == 0 ? MinWidth() : MinHeight();
  float totalPref = axis == 0 ? PreferredWidth() : PreferredHeight();
  float surplus = size - totalPref;
  // Room beyond the preferred total is split evenly, whatever the children's sizes, and just when
  // expand is on; otherwise it stays empty at the end.
  float perItemExtra = (surplus > 0 && expand && !children.empty()) ? surplus / static_cast<float>(children.size()) : 0;
  // When space is short all children shrink by the same share between minimum and preferred. With
  // a minimum total of 100, a preferred total of 200 and 150 available the factor is 0.5. Below
  // the minimum it stays 0 and the children run past the end.
  float minMaxLerp = totalMin != totalPref ? Maths::Clamp01((size - totalMin) / (totalPref - totalMin)) : 0;
  float pos = start;
  for (RectTransform* child : children) {
    float current = axis == 0 ? child->_sizeDelta.x : child->_sizeDelta.y;
    float mn = control ? GetMinSize(*child, axis) : current;
    float pref = control ? std::max(mn, GetPreferredSize(*child, axis)) : current;
    float childSize = Maths::LerpUnclamped(mn, pref, minMaxLerp) + perItemExtra;
    SetChildAlongAxis(*child, axis, pos, control ? childSize : -1);
    // Advances by the size the child really has: a child that is not controlled keeps its own
    // size, so the computed one must not be used for it.
    pos += (control ? childSize : current) + _spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  // Has to come first, since it refills the child list that the measuring below walks through.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}

// ---------------------------------------------------------------------------
// EventSystem

EventSystem::~EventSystem() { RemoveFrom(EventSystemList(), this); }

void EventSystem::OnEnable() {
  // Removing before adding moves a system that is already listed to the end, so the one enabled
  // last becomes the current one.
  RemoveFrom(EventSystemList(), this);
  EventSystemList().push_back(this);
  if (!selected_ && _firstSelected) SetSelectedGameObject(_firstSelected.Get());
}
void EventSystem::OnDisable() {
  RemoveFrom(EventSystemList(), this);
  // Objects still hovered get their exit event before the pointers are forgotten; without it they
  // would keep their highlighted look.
  for (auto& t : pointers_) UpdateHover(t.data, nullptr);
  pointers_.clear();
}

// The most recently enabled system; when that one is disabled, the one before it takes over again.
EventSystem* EventSystem::Current() {
  auto& list = EventSystemList();
  return list.empty() ? nullptr : list.back();
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
  // Handlers run inside this method, so a handler that selects something would nest a second
  // change in the first. Such a call is refused and the outer change is completed.
  if (selecting_) {
    Log::Error("Attempting to select " + (object ? object->Name() : std::string("null")) +
               " while already selecting an object.");
    return;
  }
  // Selecting the same object again sends no events. Null is left to the next test, because an
  // empty result from selected_ can also mean that the selected object has been destroyed.
  if (object == selected_.Get() && object != nullptr) return;
  if (!object && !selected_) {
    selected_.Reset();
    return;
  }
  selecting_ = true;
  BaseEventData data;
  data.eventSystem = this;
  SceneObject* old = selected_.Get();
  // During OnDeselect the old object still counts as selected; the reference changes before
  // OnSelect, so that handler finds itself selected.
  Execute<IDeselectHandler>(old, data, &IDeselectHandler::OnDeselect);
  selected_ = object;
  Execute<ISelectHandler>(object, data, &ISelectHandler::OnSelect);
  selecting_ = false;
}

// The result tells whether a handler used the move, so false also covers having no selection, or
// nowhere to go in that direction.
bool EventSystem::Move(MoveDirection direction) {
  if (!_sendNavigationEvents || direction == MoveDirection::None) return false;
  SceneObject* target = selected_.Get();
  if (!target) return false;
  AxisEventData data;
  data.eventSystem = this;
  data.moveDir = direction;
  switch (direction) {
    case MoveDirection::Left: data.moveVector = {-1, 0}; break;
    case MoveDirection::Right: data.moveVector = {1, 0}; break;
    case MoveDirection::Up: data.moveVector = {0, 1}; break;
    case MoveDirection::Down: data.moveVector = {0, -1}; break;
    case MoveDirection::None: break;
  }
  Execute<IMoveHandler>(target, data, &IMoveHandler::OnMove);
  return data.used;
}

bool EventSystem::Submit() {
  if (!_sendNavigationEvents) return false;
  BaseEventData data;
  data.eventSystem = this;
  bool any = Execute<ISubmitHandler>(selected_.Get(), data, &ISubmitHandler::OnSubmit);
  return any || data.used;
}

bool EventSystem::Cancel() {
  if (!_sendNavigationEvents) return false;
  BaseEventData data;
  data.eventSystem = this;
  bool any = Execute<ICancelHandler>(selected_.Get(), data, &ICancelHandler::OnCancel);
  return any || data.used;
}

// Creates the pointer's record on first use, so unknown ids need no registration. The reference
// points into pointers_ and must not be kept after PointerLeave, which removes the entry.
PointerEventData& EventSystem::PointerData(int pointerId) {
  for (auto& t : pointers_)
    if (t.id == pointerId) return t.data;
  pointers_.push_back(Tracked{pointerId, PointerEventData{}, {}});
  pointers_.back().data.pointerId = pointerId;
  pointers_.back().data.eventSystem = this;
  return pointers_.back().data;
}

// Lookup without creating a record; null for a pointer that has not been seen or has left.
const PointerEventData* EventSystem::Pointer(int pointerId) const {
  for (auto& t : pointers_)
    if (t.id == pointerId) return &t.data;
  return nullptr;
}

// Compares the old and the new chain of the hit object with all its ancestors, and notifies just
// the difference. When the pointer goes from a button's icon to its label, the button is in both
// chains and gets neither exit nor enter. A null `hit` empties the chain and sends exits alone.
void EventSystem::UpdateHover(PointerEventData& p, SceneObject* hit) {
  Tracked* tracked = nullptr;
  for (auto& t : pointers_)
    if (&t.data == &p) tracked = &t;
  std::vector<Ref<SceneObject>> newChain;
  for (Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent()) newChain.emplace_back(&t->Owner());
  // Copied before the record is overwritten. The chains hold references, so an object destroyed in
  // the meantime, even by a handler in the loops below, reads as null and is skipped.
  std::vector<Ref<SceneObject>> oldChain = tracked ? tracked->hovered : std::vector<Ref<SceneObject>>{};
  auto contains = [](const std::vector<Ref<SceneObject>>& chain, SceneObject* o) {
    for (auto& r : chain)
      if (r.Get() == o) return true;
    return false;
  };
  // The new state is stored before any handler runs, so a handler that asks what is hovered gets
  // the new answer. Exits are sent before enters.
  p.pointerEnter = hit;
  p.hovered.clear();
  for (auto& r : newChain) p.hovered.push_back(r.Get());
  if (tracked) tracked->hovered = newChain;
  for (auto& r : oldChain)
    if (SceneObject* o = r.Get(); o && !contains(newChain, o)) Execute<IPointerExitHandler>(o, p, &IPointerExitHandler::OnPointerExit);
  for (auto& r : newChain)
    if (SceneObject* o = r.Get(); o && !contains(oldChain, o))
      Execute<IPointerEnterHandler>(o, p, &IPointerEnterHandler::OnPointerEnter);
}

void EventSystem::PointerMove(int pointerId, Vector2 screen) {
  PointerEventData& p = PointerData(pointerId);
  // Must come before the position is replaced, since it is measured from the previous one.
  p.delta = screen - p.position;
  p.position = screen;
  auto hits = RaycastAll(screen);
  p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  UpdateHover(p, p.pointerCurrentRaycast.gameObject);
  // The press targets are kept as references: an object destroyed since is skipped.
  auto it = pressRefs_.find(pointerId);
  // No press is held for this pointer, so hovering was all there was to update.
  if (it == pressRefs_.end()) return;
  p.pointerPress = it->second.press.Get();
  p.rawPointerPress = it->second.raw.Get();
  p.pointerClick = it->second.click.Get();
  p.pointerDrag = it->second.drag.Get();
  // There is no minimum distance: the first move after a press on a draggable object already
  // counts as a drag.
  if (p.pointerDrag) {
    p.dragging = true;
    Execute<IDragHandler>(p.pointerDrag, p, &IDragHandler::OnDrag);
  }
}

void EventSystem::PointerDown(int pointerId, Vector2 screen) {
  PointerEventData& p = PointerData(pointerId);
  p.delta = screen - p.position;
  p.position = screen;
  auto hits = RaycastAll(screen);
  p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  SceneObject* hit = p.pointerCurrentRaycast.gameObject;
  UpdateHover(p, hit);
  p.pressPosition = screen;
  p.pointerPressRaycast = p.pointerCurrentRaycast;
  p.eligibleForClick = true;
  p.dragging = false;
  // A press elsewhere than on the selected control drops the selection; a
  // selectable that takes the press selects itself in its own handler.
  if (GetEventHandler<ISelectHandler>(hit) != selected_.Get()) SetSelectedGameObject(nullptr);
  // The down event goes out after the old selection was dropped, so a control that selects itself
  // in its handler is not deselected again.
  SceneObject* pressed = ExecuteHierarchy<IPointerDownHandler>(hit, p, &IPointerDownHandler::OnPointerDown);
  SceneObject* click = GetEventHandler<IPointerClickHandler>(hit);
  // An object that handles clicks but not presses still counts as the pressed one, and so is the
  // target of the release.
  if (!pressed) pressed = click;
  p.pointerPress = pressed;
  p.rawPointerPress = hit;
  p.pointerClick = click;
  p.pointerDrag = GetEventHandler<IDragHandler>(hit);
  p.clickCount++;
  // From here on the later events take their targets from these references; the plain pointers in
  // the event data are filled in from them again each time.
  pressRefs_[pointerId] = {Ref<SceneObject>(pressed), Ref<SceneObject>(hit), Ref<SceneObject>(click),
                           Ref<SceneObject>(p.pointerDrag)};
}

void EventSystem::PointerUp(int pointerId, Vector2 screen) {
  PointerEventData& p = PointerData(pointerId);
  p.delta = screen - p.position;
  p.position = screen;
  auto hits = RaycastAll(screen);
  p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  SceneObject* hit = p.pointerCurrentRaycast.gameObject;
  UpdateHover(p, hit);
  // A release without a recorded press gets empty references, so there is no pressed object and no
  // click.
  PressRefs refs = pressRefs_.count(pointerId) ? pressRefs_[pointerId] : PressRefs{};
  p.pointerPress = refs.press.Get();
  p.rawPointerPress = refs.raw.Get();
  p.pointerClick = refs.click.Get();
  p.pointerDrag = refs.drag.Get();
  // The release goes to the object that was pressed, wherever the pointer is now, so its pressed
  // look ends. It comes before the click, so click handlers find the control already released.
  Execute<IPointerUpHandler>(p.pointerPress, p, &IPointerUpHandler::OnPointerUp);
  SceneObject* clickHere = GetEventHandler<IPointerClickHandler>(hit);
  // A click needs press and release to lead to the same click handler, not to the same graphic:
  // pressing on a button's label and releasing on its icon still clicks. Sliding off the button
  // before releasing cancels it.
  if (p.pointerClick && p.pointerClick == clickHere && p.eligibleForClick)
    Execute<IPointerClickHandler>(p.pointerClick, p, &IPointerClickHandler::OnPointerClick);
  p.eligibleForClick = false;
  p.dragging = false;
  p.pointerPress = p.rawPointerPress = p.pointerClick = p.pointerDrag = nullptr;
  pressRefs_.erase(pointerId);
}

void EventSystem::PointerLeave(int pointerId) {
  for (auto it = pointers_.begin(); it != pointers_.end(); ++it) {
    if (it->id != pointerId) continue;
    // Exit events go out while the record still exists, because UpdateHover looks it up in
    // pointers_. Leaving also forgets a held press, so a later release by this id cannot click.
    UpdateHover(it->data, nullptr);
    pointers_.erase(it);
    pressRefs_.erase(pointerId);
    return;
  }
}

// Hovered objects that have been destroyed do not count, and an unknown pointer is over nothing.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (auto& t : pointers_)
    if (t.id == pointerId)
      for (auto& r : t.hovered)
        if (r) return true;
  return false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const { return UiRaycastAll(screen); }

// Collects hits in drawing order and then sorts them top-most first, so callers take the front
// entry as what the pointer touches. It walks the same canvases with the same cameras as
// UiSystem::Draw, which keeps hits and picture in step.
std::vector<RaycastResult> UiRaycastAll(Vector2 screen) {
  std::vector<RaycastResult> hits;
  auto roots = RootCanvasesInDrawOrder();
  for (Canvas* root : roots) {
    Camera* camera = root->EventCamera();
    if (root->GetRenderMode() == RenderMode::WorldSpace && !camera) continue;
    int depth = 0;
    VisitActive(root->GetTransform(), [&](SceneObject& o) {
      // Numbers the active objects in visiting order, across nesting levels, so a larger depth
      // means drawn later. It counts objects without graphics too.
      ++depth;
      for (auto& c : o.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->IsActiveAndEnabled() || !g->RaycastTarget()) continue;
        // Groups that do not block raycasts let the pointer through to whatever lies below.
        if (!CanvasGroup::AllowsRaycasts(o)) continue;
        if (!g->Raycast(screen, camera)) continue;
        RaycastResult r;
        r.gameObject = &o;
        r.graphic = g;
        r.canvas = root;
        r.sortingOrder = root->SortingOrder();
        r.depth = depth;
        r.screenPosition = screen;
        if (auto* rt = g->GetRectTransform()) RectTransform::ScreenPointToWorldPointInRectangle(*rt, screen, camera, r.worldPosition);
        hits.push_back(r);
        break;  // one hit per object
      }
    });
  }
  // Top-most first: the reverse of drawing order.
  std::vector<RaycastResult> ordered;
  ordered.reserve(hits.size());
  std::map<Canvas*, size_t> rank;
  // Position in the drawing order, which already accounts for render mode, sorting order and
  // enabling order; comparing sorting orders alone would mix up overlay and world canvases.
  for (size_t i = 0; i < roots.size(); ++i) rank[roots[i]] = i;
  std::stable_sort(hits.begin(), hits.end(), [&](const RaycastResult& a, const RaycastResult& b) {
    if (a.canvas != b.canvas) return rank[a.canvas] > rank[b.canvas];
    return a.depth > b.depth;
  });
  return hits;
}

// ---------------------------------------------------------------------------
// UiSystem

UiSystem* UiSystem::s_current = nullptr;

// The system constructed last becomes the current one; the destructor clears the pointer just if
// it still names this system, so a newer one is not lost.
UiSystem::UiSystem(UiConfig config) : config_(config) { s_current = this; }
UiSystem::~UiSystem() {
  // The draw callback captures `this`, so it is removed before anything else is torn down.
  overlay_.Reset();
  if (Engine* e = Engine::Current()) e->RemoveSystem(this);
  if (s_current == this) s_current = nullptr;
}

Vector2 UiSystem::ScreenSize() const {
  // The configured size applies when both sides are positive; otherwise the camera's screen size
  // is used.
  if (config_.screenSize.x > 0 && config_.screenSize.y > 0) return config_.screenSize;
  return Camera::ScreenSize();
}

// The overlay is registered here, not in the constructor, and tried again each frame until a
// render system exists. Layout follows at the end of the late update, so changes made during the
// frame are in the picture that is drawn next.
void UiSystem::OnLateUpdateEnd() {
  if (!overlay_.Active() && RenderSystem::Current())
    overlay_ = RenderSystem::Current()->AddOverlay(config_.overlayOrder, [this](RenderContext& c) { Draw(c); });
  UpdateLayout();
}

void UiSystem::UpdateLayout() {
  Vector2 screen = ScreenSize();
  for (Canvas* root : RootCanvasesInDrawOrder()) {
    // The root must have its size before the groups inside it are measured and placed.
    root->UpdateScreenRect(screen);
    // World canvases are skipped by UpdateScreenRect, so this is what re-applies the rects below
    // them.
    if (auto* rt = root->GetComponent<RectTransform>()) rt->Apply();
    std::vector<LayoutGroup*> groups;
    CollectGroups(root->GetTransform(), groups);
    RunLayout(groups);
  }
}

void UiSystem::Draw(RenderContext& context) {
  for (Canvas* root : RootCanvasesInDrawOrder()) {
    Camera* camera = root->EventCamera();
    if (root->GetRenderMode() == RenderMode::WorldSpace && !camera) continue;
    VisitActive(root->GetTransform(), [&](SceneObject& o) {
      // A negative value marks the alpha as not yet known, so the walk up through the groups
      // happens once per object, and not at all for objects without an active graphic.
      float alpha = -1;
      for (auto& c : o.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->IsActiveAndEnabled()) continue;
        if (alpha < 0) alpha = CanvasGroup::EffectiveAlpha(o);
        // Leaves the visitor for this object alone. Its children are still visited, since a group
        // below that ignores its parents can be visible inside a faded one.
        if (alpha <= 0) return;
        g->DrawUi(context, camera, alpha);
      }
    });
  }
}

// ---------------------------------------------------------------------------

void RegisterUiTypes(TypeRegistry& r) {
  r.Add<RectTransform>("RectTransform");
  r.Add<Canvas>("Canvas");
  r.Add<CanvasGroup>("CanvasGroup");
  r.Add<Graphic>("Graphic");
  r.Add<Image>("Image");
  r.Add<UiText>("UiText");
  r.Add<LocalizedText>("LocalizedText");
  r.Add<Selectable>("Selectable");
  r.Add<Button>("Button");
  r.Add<Toggle>("Toggle");
  r.Add<Slider>("Slider");
  r.Add<LayoutElement>("LayoutElement");
  r.Add<LayoutGroup>("LayoutGroup");
  r.Add<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  r.Add<VerticalLayoutGroup>("VerticalLayoutGroup");
  r.Add<ContentSizeFitter>("ContentSizeFitter");
  r.Add<EventSystem>("EventSystem");
}
