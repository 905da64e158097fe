// Camera conversions between world, viewport and screen, and the screen ray.

#include <cmath>

#include "render_fixture.h"

namespace {

// Checks the camera's conversions against hand-computed points and against each other on a 1280 by
// 720 screen. Each test builds its cameras with MakeCamera, then compares world, viewport and
// screen points, rays or view sizes. Screen points count pixels from the bottom left, viewport
// points run from 0 to 1 across the camera's rectangle, and z carries the distance in front of the
// camera in both. The last tests cover the window's flipped y axis and the choice of the main
// camera.
class CameraTest : public RenderTest {
 protected:
  void SetUp() override {
    // The size is set before the base set-up runs. The pixel values in the tests depend on it.
    width_ = 1280;
    height_ = 720;
    RenderTest::SetUp();
  }
  // `fieldOfView` above 0 makes a perspective camera.
  Camera* MakeCamera(Vector3 position, float size, Rect viewport = {0, 0, 1, 1}, float zRotation = 0,
                     float fieldOfView = 0) {
    SceneObject* o = SceneObject::Create("cam");
    o->SetTag("MainCamera");
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetEulerAngles({0, 0, zRotation});
    auto* c = o->AddComponent<Camera>();
    // This is half the view's height: 5 shows 10 units, which is 72 pixels per unit on a full
    // screen.
    c->_orthographicSize = size;
    c->_viewportRect = viewport;
    if (fieldOfView > 0) {
      c->_orthographic = false;
      c->_fieldOfView = fieldOfView;
    }
    return c;
  }
};

// Compares z as well, so a conversion that loses the depth fails too.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, KnownPointsOfAFullScreenCamera) {
  Camera* cam = MakeCamera({2, 1, -10}, 5);
  EXPECT_FLOAT_EQ(cam->Aspect(), 1280.0f / 720.0f);
  // The camera's position is the screen centre; the top edge is orthographic size above.
  ExpectNear(cam->WorldToScreenPoint({2, 1, 0}), {640, 360, 10});
  ExpectNear(cam->WorldToScreenPoint({2, 6, 0}), {640, 720, 10});
  // The bottom left corner: half the width is 5 times the aspect ratio, about 8.89 units left of
  // the camera, and 5 units below it.
  ExpectNear(cam->WorldToScreenPoint({2 - 5 * 1280.0f / 720.0f, -4, 0}), {0, 0, 10});
  // z is the distance from the camera, not the world z: 3 - (-10) = 13.
  ExpectNear(cam->WorldToViewportPoint({2, 6, 3}), {0.5f, 1, 13});
  ExpectNear(cam->ScreenToWorldPoint({0, 720, 10}), {2 - 5 * 1280.0f / 720.0f, 6, 0});
  EXPECT_EQ(Camera::Main(), cam);
}

TEST_F(CameraTest, ConversionsRoundTrip) {
  struct Setup {
    Vector3 position;
    float size;
    Rect viewport;
    float rotation;
    float fieldOfView;  // 0: orthographic
  };
  // The setups vary position, size, partial viewport, roll and projection, ending with a
  // perspective camera that combines them.
  const Setup setups[] = {
      {{0, 0, -10}, 5, {0, 0, 1, 1}, 0, 0},
      {{-3.5f, 12, -1}, 2.5f, {0.25f, 0.5f, 0.5f, 0.5f}, 0, 0},
      {{1, -2, -10}, 8, {0, 0, 1, 1}, 30, 0},
      {{0, 0, -2}, 5, {0, 0, 1, 1}, 0, 60},
      {{1, -2, -50}, 5, {0.25f, 0.5f, 0.5f, 0.5f}, 30, 100},
  };
  // Every point has z of 0 or more and every camera z of -1 or less, so depths stay positive for
  // the perspective division. The point at x = -40 is off screen for the first camera, so the
  // conversions must not clamp.
  const Vector3 points[] = {{0, 0, 0}, {1.25f, -3.5f, 2}, {-40, 17, 0.5f}};
  for (const Setup& s : setups) {
    Object::Destroy(Find("cam"));
    // Flushing completes the destruction, so the previous camera is gone before another with the
    // same name and tag is made.
    GetEngine().FlushDestroyed();
    Camera* cam = MakeCamera(s.position, s.size, s.viewport, s.rotation, s.fieldOfView);
    for (Vector3 p : points) {
      SCOPED_TRACE(testing::Message() << "camera at " << s.position.x << "," << s.position.y << " rot " << s.rotation
                                      << " fov " << s.fieldOfView << " point " << p.x << "," << p.y);
      ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, 2e-3f);
      ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 2e-3f);
      Vector3 v = cam->WorldToViewportPoint(p);
      ExpectNear(cam->ScreenToViewportPoint(cam->ViewportToScreenPoint(v)), v, 1e-4f);
      // Going through the viewport must give the same pixel as the direct conversion.
      ExpectNear(cam->ViewportToScreenPoint(v), cam->WorldToScreenPoint(p), 1e-2f);
    }
  }
}

TEST_F(CameraTest, ViewportRectMapsToItsPixels) {
  Camera* cam = MakeCamera({0, 0, -10}, 5, {0.5f, 0, 0.5f, 1});
  Rect px = cam->PixelRect();
  EXPECT_FLOAT_EQ(px.x, 640);
  EXPECT_FLOAT_EQ(px.width, 640);
  EXPECT_FLOAT_EQ(cam->Aspect(), 640.0f / 720.0f);
  // The right half starts at pixel 640 and is 640 wide, so its centre is 640 + 320 = 960.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {960, 360, 10});
  ExpectNear(cam->ScreenToViewportPoint({640, 0, 0}), {0, 0, 0});
}

TEST_F(CameraTest, ScreenRayStartsOnTheNearPlaneAndLooksForward) {
  Camera* cam = MakeCamera({1, 2, -10}, 5);
  Ray r = cam->ScreenPointToRay({640, 720, 0});
  // The top centre of the screen is 5 units above the camera's y of 2. The origin's z is the near
  // plane, not the camera itself.
  ExpectNear(r.origin, {1, 7, -10 + cam->_nearClip});
  ExpectNear(r.direction, {0, 0, 1});
  // Following the ray to z = 0 lands on the world point under the screen point.
  ExpectNear(r.GetPoint(10 - cam->_nearClip), cam->ScreenToWorldPoint({640, 720, 10}));
}

TEST_F(CameraTest, APerspectiveCameraShowsAtTheDistanceWhatItsAngleSpans) {
  // 60 degrees at distance 2: 2 * 2 * tan(30) = 2.309 units over 720 pixels.
  Camera* cam = MakeCamera({1, 2, -2}, 5, {0, 0, 1, 1}, 0, 60);
  const float height = 4 * std::tan(30 * Maths::Deg2Rad);
  EXPECT_NEAR(cam->ViewHeightAt(2), height, 1e-5f);
  // About 312 pixels per unit at distance 2. Twice the distance shows twice the height, hence half
  // of that at 4.
  EXPECT_NEAR(cam->PixelsPerUnitAt(2), 720 / height, 1e-2f);
  EXPECT_NEAR(cam->PixelsPerUnitAt(4), 360 / height, 1e-2f);
  EXPECT_NEAR(cam->PixelsPerUnitAt(-1), cam->PixelsPerUnitAt(cam->_nearClip), 1e-3f) << "no division by 0 or less";
  ExpectNear(cam->WorldToScreenPoint({1, 2 + height / 2, 0}), {640, 720, 2});
  // World z 2 is 4 away from the camera, so the offset that filled 360 pixels at distance 2 fills
  // 180: 360 + 180 = 540.
  ExpectNear(cam->WorldToScreenPoint({1, 2 + height / 2, 2}), {640, 540, 4});
  Rect view = cam->WorldViewRect(2);
  EXPECT_NEAR(view.height, height, 1e-4f);
  EXPECT_NEAR(view.Center().x, 1, 1e-4f);
  // The ray starts on the near plane and runs away from the camera through the point.
  Ray r = cam->ScreenPointToRay({640, 720, 0});
  EXPECT_NEAR(r.origin.z, -2 + cam->_nearClip, 1e-5f);
  // The ray is slanted, so a depth is divided by direction.z to give the length along the ray.
  ExpectNear(r.GetPoint((2 - cam->_nearClip) / r.direction.z), {1, 2 + height / 2, 0});
}

TEST_F(CameraTest, ScreenPointsFromWindowPixelsFlipY) {
  Vector2 s = Screen::FromWindowPixels(10, 20);
  EXPECT_FLOAT_EQ(s.x, 10);
  // Window pixels count down from the top and screen points up from the bottom: 720 - 20 = 700.
  EXPECT_FLOAT_EQ(s.y, 700);
  Vector2 w = Screen::ToWindowPixels(s);
  EXPECT_FLOAT_EQ(w.y, 20);
}

TEST_F(CameraTest, MainCameraPrefersTheTaggedOne) {
  SceneObject* other = SceneObject::Create("other");
  auto* untagged = other->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), untagged);  // the only camera
  Camera* tagged = MakeCamera({0, 0, -10}, 5);
  EXPECT_EQ(Camera::Main(), tagged);
  // The tag counts only among usable cameras: once the tagged one is disabled the untagged one
  // takes over, and with that one's object inactive too the result is null.
  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), untagged);
  other->SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
