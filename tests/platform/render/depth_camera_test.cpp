// Perspective cameras: drawn sizes by depth, screen rays, the frustum's edges,
// the near plane and the sort by distance.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace {

// 200 x 100 pixels through a 90 degree field of view: the view at distance d is
// 2d units high, so a unit spans 25 pixels at distance 2 and 12.5 at distance 4.
class PerspectiveTest : public RenderTest {
 protected:
  void SetUp() override {
    width_ = 200;
    height_ = 100;
    RenderTest::SetUp();
    SceneObject* c = SceneObject::Create("cam");
    c->SetTag("MainCamera");
    c->GetTransform().SetPosition({0, 0, -2});
    cam_ = c->AddComponent<Camera>();
    cam_->_orthographic = false;
    cam_->_fieldOfView = 90;
    cam_->_backgroundColor = {0, 0, 0, 1};
  }
  void SetDistance(float d) { cam_->GetTransform().SetPosition({0, 0, -d}); }

  // The pixel rectangle that is not background in the last drawing.
  Rect DrawnExtent() const {
    int x0 = drawnW_, y0 = drawnH_, x1 = -1, y1 = -1;
    for (int y = 0; y < drawnH_; ++y)
      for (int x = 0; x < drawnW_; ++x)
        if ((Pixel(x, y) & 0xFFFFFF) != 0) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    return x1 < 0 ? Rect{} : Rect(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1));
  }
  Camera* cam_ = nullptr;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST_F(PerspectiveTest, WhatACameraDrawsHalvesWhenItsDistanceDoubles) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> make;  // a white shape one unit wide and high at the origin
  };
  const Case cases[] = {
      {"sprite", [&](SceneObject& o) { o.AddComponent<SpriteRenderer>()->SetSprite(SolidSprite(kWhite)); }},
      {"particle",
       [](SceneObject& o) {
         auto* p = o.AddComponent<ParticleSystem>();
         p->Stop();
         p->_startSpeed = 0;
         p->_startSize = 1;
         p->Emit(1);
       }},
      {"line",
       [](SceneObject& o) {
         auto* l = o.AddComponent<LineRenderer>();
         l->SetPositions({{-0.5f, 0, 0}, {0.5f, 0, 0}});
         l->_startWidth = l->_endWidth = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* o = SceneObject::Create(c.name);
    c.make(*o);
    for (float distance : {2.0f, 4.0f}) {
      SetDistance(distance);
      Draw();
      Rect drawn = DrawnExtent();
      const float pixels = 50 / distance;  // 25 at distance 2, 12.5 at distance 4
      EXPECT_NEAR(drawn.width, pixels, 1) << "at distance " << distance;
      EXPECT_NEAR(drawn.height, pixels, 1) << "at distance " << distance;
      EXPECT_NEAR(drawn.Center().x, 100, 1);
      EXPECT_NEAR(drawn.Center().y, 50, 1);
    }
    Object::Destroy(o);
    GetEngine().FlushDestroyed();
  }
}

TEST_F(PerspectiveTest, AScreenPointsRayMeetsTheGroundWhereTheSpriteDrawnThereIs) {
  // An off-centre, slightly turned camera, so that rays fan out and the view is not square to the ground.
  cam_->GetTransform().SetPosition({1.5f, -0.5f, -3});
  cam_->GetTransform().SetEulerAngles({0, 0, 10});
  const Plane ground({0, 0, -1}, {0, 0, 0});
  const Vector2 screens[] = {{100.5f, 50.5f}, {20.5f, 80.5f}, {180.5f, 10.5f}, {60.5f, 30.5f}};
  for (Vector2 s : screens) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    Ray ray = cam_->ScreenPointToRay({s.x, s.y, 0});
    float enter = 0;
    ASSERT_TRUE(ground.Raycast(ray, enter));
    Vector3 hit = ray.GetPoint(enter);
    EXPECT_NEAR(hit.z, 0, 1e-4f);
    // The same point as the screen point taken at the ground's depth, and back.
    Vector3 at = cam_->ScreenToWorldPoint({s.x, s.y, cam_->Depth(hit)});
    EXPECT_NEAR(at.x, hit.x, 1e-3f);
    EXPECT_NEAR(at.y, hit.y, 1e-3f);
    Vector3 back = cam_->WorldToScreenPoint(hit);
    EXPECT_NEAR(back.x, s.x, 1e-2f);
    EXPECT_NEAR(back.y, s.y, 1e-2f);

    // A small sprite put there is drawn under the screen point.
    SceneObject* o = SceneObject::Create("dot");
    o->GetTransform().SetPosition(hit);
    o->AddComponent<SpriteRenderer>()->SetSprite(SolidSprite(kWhite, 3, 3, 10));  // 0.3 units
    Draw();
    EXPECT_EQ(Pixel(int(s.x), int(s.y)), kWhite);
    Object::Destroy(o);
    GetEngine().FlushDestroyed();
  }
}

TEST_F(PerspectiveTest, VisibilityEndsAtTheFrustumsEdgesAndClipPlanes) {
  // At the camera's distance 2 the view spans x -4..4 and y -2..2; near 0.3, far 10.
  cam_->_farClip = 10;
  struct Case {
    const char* name;
    Vector3 position;
    float size;  // units; 0: a point
    bool visible;
  };
  const Case cases[] = {
      {"just inside the right edge", {3.999f, 0, 0}, 0, true},
      {"just outside the right edge", {4.001f, 0, 0}, 0, false},
      {"just inside the top edge", {0, 1.999f, 0}, 0, true},
      {"just outside the top edge", {0, 2.001f, 0}, 0, false},
      {"a sprite reaching over the left edge", {-4.4f, 0, 0}, 1, true},
      {"the edge widens with depth", {7.9f, 0, 2}, 0, true},
      {"just beyond the near plane", {0, 0, -1.69f}, 0, true},
      {"nearer than the near plane", {0, 0, -1.71f}, 0, false},
      {"behind the camera", {0, 0, -3}, 0, false},
      {"just before the far plane", {0, 0, 7.99f}, 0, true},
      {"beyond the far plane", {0, 0, 8.01f}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* o = SceneObject::Create("probe");
    o->GetTransform().SetPosition(c.position);
    auto* r = o->AddComponent<SpriteRenderer>();
    if (c.size > 0) r->SetSprite(SolidSprite(kWhite, 1, 1, 1.0f / c.size));
    Step();
    EXPECT_EQ(r->IsVisible(), c.visible);
    EXPECT_EQ(Render().DrawOrder(*cam_).size(), c.visible ? 1u : 0u);
    Object::Destroy(o);
    GetEngine().FlushDestroyed();
  }
}

TEST_F(PerspectiveTest, AShapeReachingNearerThanTheNearPlaneIsNotDrawn) {
  // A line from behind the camera to the ground is in view, but its picture would
  // be mirrored through the camera: it is left out, and so is nothing else.
  SceneObject* o = SceneObject::Create("line");
  auto* l = o->AddComponent<LineRenderer>();
  l->SetPositions({{0, 0, -3}, {1, 0, 0}});
  l->_startWidth = l->_endWidth = 0.2f;
  SceneObject* s = SceneObject::Create("sprite");
  s->GetTransform().SetPosition({-2, 0, 0});
  s->AddComponent<SpriteRenderer>()->SetSprite(SolidSprite(kWhite));
  Step();
  EXPECT_TRUE(l->IsVisible());
  Draw();
  Rect drawn = DrawnExtent();
  EXPECT_NEAR(drawn.Center().x, 100 - 2 * 25, 1) << "only the sprite";
  EXPECT_NEAR(drawn.width, 25, 1);
}

TEST_F(PerspectiveTest, TheDefaultSortDrawsWhatIsFartherFromTheCameraFirst) {
  // Same layer and order: depth decides, and at the same depth the distance off the view's centre.
  LoadScene(R"({"objects":[
    {"id":"centre","components":[{"type":"SpriteRenderer"}]},
    {"id":"deeper","transform":{"position":[0,0,1]},"components":[{"type":"SpriteRenderer"}]},
    {"id":"aside","transform":{"position":[3,0,0]},"components":[{"type":"SpriteRenderer"}]},
    {"id":"nearer","transform":{"position":[0.5,0.5,-1]},"components":[{"type":"SpriteRenderer"}]}]})");
  EXPECT_EQ(DrawOrderNames(*cam_), (std::vector<std::string>{"aside", "deeper", "centre", "nearer"}));
  // The orthographic sort reads the depth alone: the two at z = 0 keep their creation order.
  cam_->SetTransparencySortMode(TransparencySortMode::Orthographic);
  EXPECT_EQ(DrawOrderNames(*cam_), (std::vector<std::string>{"deeper", "centre", "aside", "nearer"}));
}

}  // namespace
