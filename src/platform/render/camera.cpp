// Orthographic and perspective cameras, their conversions and view volumes, the
// ray-plane crossing, the screen helpers and the colour adjustment.

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace {
// The enabled cameras, in the order they were enabled. Each camera's listIndex_ is its position
// here, or negative while it is not listed; OnEnable and OnDisable keep the two in step.
std::vector<Camera*>& CameraList() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

// A camera destroyed while still listed takes itself out, or the list would keep a dangling
// pointer.
Camera::~Camera() {
  if (listIndex_ >= 0) OnDisable();
}

void Camera::OnEnable() {
  // Enabling twice must not list the camera twice: OnDisable removes one entry only.
  if (listIndex_ >= 0) return;
  auto& list = CameraList();
  listIndex_ = static_cast<int32_t>(list.size());
  list.push_back(this);
}

void Camera::OnDisable() {
  if (listIndex_ < 0) return;
  auto& list = CameraList();
  list.erase(list.begin() + listIndex_);
  // Erasing keeps the order, which Main depends on, so every later camera moves down one place:
  // with four cameras, removing index 1 turns 2 and 3 into 1 and 2.
  for (size_t i = static_cast<size_t>(listIndex_); i < list.size(); ++i) list[i]->listIndex_ = static_cast<int32_t>(i);
  listIndex_ = -1;
}

const std::vector<Camera*>& Camera::All() { return CameraList(); }

// The first enabled camera with the tag wins; without one, the camera enabled longest is used, and
// null is returned when none is enabled.
Camera* Camera::Main() {
  for (Camera* c : CameraList())
    if (c->Owner().CompareTag("MainCamera")) return c;
  return CameraList().empty() ? nullptr : CameraList().front();
}

Vector2 Camera::ScreenSize() {
  if (RenderSystem* rs = RenderSystem::Current()) return rs->OutputSize();
  return {1280, 720};
}

// The corners are clamped, not the size, so a rectangle partly off screen loses its outer part: x
// = -0.25 with width 1 becomes 0 to 0.75, or 960 of 1280 pixels.
Rect Camera::PixelRect() const {
  Vector2 s = ScreenSize();
  float x0 = Maths::Clamp01(_viewportRect.x), y0 = Maths::Clamp01(_viewportRect.y);
  float x1 = Maths::Clamp01(_viewportRect.XMax()), y1 = Maths::Clamp01(_viewportRect.YMax());
  return Rect(x0 * s.x, y0 * s.y, (x1 - x0) * s.x, (y1 - y0) * s.y);
}
int Camera::PixelWidth() const { return static_cast<int>(PixelRect().width); }
int Camera::PixelHeight() const { return static_cast<int>(PixelRect().height); }
float Camera::Aspect() const {
  Rect r = PixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

void Camera::CheckContent(ContentCheck& check) const {
  if (_orthographic) return;
  // The negated test also reports NaN, for which every comparison is false.
  if (!(_fieldOfView > 0 && _fieldOfView < 180))
    check.Error("_fieldOfView", "is not between 0 and 180 degrees; the view is drawn at the nearest angle inside");
  if (!(_nearClip > 0))
    check.Error("_nearClip", "is not above 0; a perspective view needs its near plane in front of the camera");
  else if (!(_farClip > _nearClip))
    check.Error("_farClip", "is not beyond _nearClip; the perspective view would draw nothing");
}

float Camera::TanHalfFov() const {
  // The clamp keeps the tangent positive and finite, so the view height can be divided by; 60
  // degrees gives tan 30, about 0.577.
  float fov = std::isfinite(_fieldOfView) ? Maths::Clamp(_fieldOfView, 0.01f, 179.0f) : 60.0f;
  return std::tan(fov * 0.5f * Maths::Deg2Rad);
}

float Camera::Depth(Vector3 world) const {
  const Transform& t = GetTransform();
  return Vector3::Dot(world - t.Position(), t.Forward());
}

float Camera::ViewHeightAt(float distance) const {
  return _orthographic ? _orthographicSize * 2 : 2 * distance * TanHalfFov();
}

float Camera::PixelsPerUnitAt(float distance) const {
  // Points nearer than the near plane, or behind the eye, get the scale of the near plane, which
  // keeps the result finite and positive.
  if (!_orthographic) distance = std::max(distance, _nearClip > 0 ? _nearClip : 1e-3f);
  float h = ViewHeightAt(distance);
  return h > 0 ? PixelHeight() / h : 0;
}

namespace {
// A perspective divisor that never is 0 (points in the camera's own plane).
float Divisor(float depth) { return std::fabs(depth) > 1e-6f ? depth : (depth < 0 ? -1e-6f : 1e-6f); }
}  // namespace

// The returned z is the depth along the view, which ViewportToWorldPoint needs to get back to the
// same point. In perspective a point behind the camera has a negative divisor, so its x and y come
// out mirrored; check z before using them.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = GetTransform();
  Vector3 local = t.Rotation().Inverse() * (world - t.Position());
  float h = _orthographic ? _orthographicSize * 2 : 2 * TanHalfFov() * Divisor(local.z);
  float w = h * Aspect();
  return {local.x / w + 0.5f, local.y / h + 0.5f, local.z};
}

// In perspective v.z sets the size of the view slice, so at z = 0 every x and y gives the camera's
// own position.
Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const Transform& t = GetTransform();
  float h = ViewHeightAt(v.z), w = h * Aspect();
  Vector3 local{(v.x - 0.5f) * w, (v.y - 0.5f) * h, v.z};
  return t.Position() + t.Rotation() * local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect r = PixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect r = PixelRect();
  return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// Stops at the first point before the near plane of a perspective camera and returns false; screen
// entries before that point are already written, the rest are untouched. An orthographic camera
// accepts any depth.
bool Camera::WorldToScreenPoints(const Vector3* world, Vector2* screen, int count) const {
  // The pose, the pixel rectangle and the projection once for all the points.
  const Transform& t = GetTransform();
  const Quaternion toCamera = t.Rotation().Inverse();
  const Vector3 origin = t.Position();
  const Rect r = PixelRect();
  const float aspect = r.height > 0 ? r.width / r.height : 1.0f;
  const float tanHalf = _orthographic ? 0 : TanHalfFov();
  for (int i = 0; i < count; ++i) {
    Vector3 local = toCamera * (world[i] - origin);
    float h;
    if (_orthographic) {
      h = _orthographicSize * 2;
    } else {
      if (local.z < _nearClip) return false;
      h = 2 * tanHalf * local.z;
    }
    screen[i] = {r.x + (local.x / (h * aspect) + 0.5f) * r.width, r.y + (local.y / h + 0.5f) * r.height};
  }
  return true;
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Ray r;
  // The ray starts on the near plane, so distances along it are measured from there, not from the
  // eye.
  r.origin = ViewportToWorldPoint({viewport.x, viewport.y, _nearClip});
  if (_orthographic) {
    r.direction = GetTransform().Forward().Normalized();
  } else {
    // Through the point from the eye; the far-plane point keeps the direction
    // defined for a near clip of 0.
    r.direction = (ViewportToWorldPoint({viewport.x, viewport.y, 1}) - GetTransform().Position()).Normalized();
  }
  return r;
}
Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

// The plane holds the points where dot(p, normal) + distance is 0. With normal (0, 0, 1), distance
// 0 and a ray from z = -10 along +z, enter is 10. For a plane behind the origin, enter is negative
// and the result false; it is also false when the origin lies on the plane.
bool Plane::Raycast(const Ray& ray, float& enter) const {
  float along = Vector3::Dot(ray.direction, normal);
  float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
  if (std::fabs(along) < 1e-6f) {
    enter = 0;
    return false;
  }
  enter = toPlane / along;
  return enter > 0;
}

// Needs at least one point, since p[0] seeds both corners.
Bounds Bounds::Of(const Vector3* p, int n) {
  Vector3 lo = p[0], hi = p[0];
  for (int i = 1; i < n; ++i) {
    lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z)};
    hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z)};
  }
  return FromMinMax(lo, hi);
}

Rect Camera::WorldViewRect(float distance) const {
  Vector3 c[4] = {ViewportToWorldPoint({0, 0, distance}), ViewportToWorldPoint({1, 0, distance}),
                  ViewportToWorldPoint({1, 1, distance}), ViewportToWorldPoint({0, 1, distance})};
  // All four corners are needed because a rolled camera's view is not axis-aligned; the result is
  // the rectangle around them, larger than the view itself.
  return Bounds::Of(c, 4).XY();
}

ViewVolume::ViewVolume(const Camera& camera) : orthographic_(camera._orthographic) {
  if (orthographic_) {
    rect_ = camera.WorldViewRect(0);
    return;
  }
  const Transform& t = camera.GetTransform();
  position_ = t.Position();
  toCamera_ = t.Rotation().Inverse();
  slopeY_ = camera.TanHalfFov();
  slopeX_ = slopeY_ * camera.Aspect();
  near_ = camera._nearClip;
  far_ = camera._farClip;
}

// Conservative: a box outside the frustum but not wholly beyond a single plane still counts as
// seen. The orthographic test ignores depth, and touching edges count.
bool ViewVolume::Sees(const Bounds& box) const {
  if (orthographic_) {
    Rect b = box.XY();
    return b.x <= rect_.XMax() && rect_.x <= b.XMax() && b.y <= rect_.YMax() && rect_.y <= b.YMax();
  }
  // The box is hidden when all eight corners lie beyond one plane of the frustum.
  Vector3 lo = box.Min(), hi = box.Max();
  int beyond[6] = {0, 0, 0, 0, 0, 0};  // near, far, left, right, bottom, top
  for (int i = 0; i < 8; ++i) {
    Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    Vector3 c = toCamera_ * (corner - position_);
    beyond[0] += c.z < near_;
    beyond[1] += c.z > far_;
    // The half width of the view at depth z is z * slopeX_: with a slope of 0.577, x may reach
    // 5.77 either side at depth 10.
    beyond[2] += c.x < -c.z * slopeX_;
    beyond[3] += c.x > c.z * slopeX_;
    beyond[4] += c.y < -c.z * slopeY_;
    beyond[5] += c.y > c.z * slopeY_;
  }
  for (int n : beyond)
    if (n == 8) return false;
  return true;
}

float Camera::SortDistance(Vector3 world) const {
  if (_transparencySortMode == TransparencySortMode::CustomAxis) return Vector3::Dot(world, _transparencySortAxis);
  // Straight-line distance and depth differ off the view axis: a point at (3, 0, 4) from an
  // unrotated camera sorts at 5 here, at 4 below.
  if (_transparencySortMode == TransparencySortMode::Default && !_orthographic)
    return Vector3::Distance(world, GetTransform().Position());
  // The distance along the view direction.
  return Vector3::Dot(world - GetTransform().Position(), GetTransform().Forward());
}

// Flips y between a top-left and a bottom-left origin: at height 720, y = 700 becomes 20. The same
// flip undoes itself.
Vector2 Screen::FromWindowPixels(float x, float y) { return {x, Camera::ScreenSize().y - y}; }
Vector2 Screen::ToWindowPixels(Vector2 s) { return {s.x, Camera::ScreenSize().y - s.y}; }

float PostProcessVolume::ActiveContrast() {
  // Volumes are not blended: the first enabled one with a nonzero contrast decides, and one set to
  // 0 is passed over.
  for (auto* v : FindObjectsOfType<PostProcessVolume>())
    if (v->Enabled() && v->_colorAdjustments && v->_contrast != 0) return Maths::Clamp(v->_contrast, -100.0f, 100.0f);
  return 0;
}
