// Orthographic cameras and their conversions, the ray-plane crossing, the screen helpers and the colour adjustment.

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace {
std::vector<Camera*>& CameraList() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

Camera::~Camera() {
  if (listIndex_ >= 0) OnDisable();
}

void Camera::OnEnable() {
  if (listIndex_ >= 0) return;
  auto& list = CameraList();
  listIndex_ = static_cast<int32_t>(list.size());
  list.push_back(this);
}

void Camera::OnDisable() {
  if (listIndex_ < 0) return;
  auto& list = CameraList();
  list.erase(list.begin() + listIndex_);
  for (size_t i = static_cast<size_t>(listIndex_); i < list.size(); ++i) list[i]->listIndex_ = static_cast<int32_t>(i);
  listIndex_ = -1;
}

const std::vector<Camera*>& Camera::All() { return CameraList(); }

Camera* Camera::Main() {
  for (Camera* c : CameraList())
    if (c->Owner().CompareTag("MainCamera")) return c;
  return CameraList().empty() ? nullptr : CameraList().front();
}

Vector2 Camera::ScreenSize() {
  if (RenderSystem* rs = RenderSystem::Current()) return rs->OutputSize();
  return {1280, 720};
}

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

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = GetTransform();
  Vector3 local = t.Rotation().Inverse() * (world - t.Position());
  float h = _orthographicSize * 2, w = h * Aspect();
  return {local.x / w + 0.5f, local.y / h + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const Transform& t = GetTransform();
  float h = _orthographicSize * 2, w = h * Aspect();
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

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Ray r;
  r.origin = ViewportToWorldPoint({viewport.x, viewport.y, _nearClip});
  r.direction = GetTransform().Forward().Normalized();
  return r;
}
Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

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

Rect Camera::WorldViewRect() const {
  Vector3 c[4] = {ViewportToWorldPoint({0, 0, 0}), ViewportToWorldPoint({1, 0, 0}), ViewportToWorldPoint({1, 1, 0}),
                  ViewportToWorldPoint({0, 1, 0})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

float Camera::SortDistance(Vector3 world) const {
  if (_transparencySortMode == TransparencySortMode::CustomAxis) return Vector3::Dot(world, _transparencySortAxis);
  // Orthographic: the distance along the view direction.
  return Vector3::Dot(world - GetTransform().Position(), GetTransform().Forward());
}

Vector2 Screen::FromWindowPixels(float x, float y) { return {x, Camera::ScreenSize().y - y}; }
Vector2 Screen::ToWindowPixels(Vector2 s) { return {s.x, Camera::ScreenSize().y - s.y}; }

float PostProcessVolume::ActiveContrast() {
  for (auto* v : FindObjectsOfType<PostProcessVolume>())
    if (v->Enabled() && v->_colorAdjustments && v->_contrast != 0) return Maths::Clamp(v->_contrast, -100.0f, 100.0f);
  return 0;
}
