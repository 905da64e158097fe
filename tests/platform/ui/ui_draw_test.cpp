/*
 * Draws overlay, world-space and camera canvases and checks the pixels; for the last two it also
 * checks that raycasts hit the same places. Each test loads a scene and steps the engine before it
 * raycasts or draws, and does so again after moving the camera. Screen points and pixels share one
 * system: origin at the bottom left, y upwards, centre at (80, 45). Expected positions are that
 * centre plus the offset from the camera times the pixels per unit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/render_fixture.h"
#include "platform/ui/ui.h"

namespace {

// Canvases drawn by the headless render system (160 x 90 pixels).
class UiDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    static bool registered = false;
    // SetUp runs for every test, but the static flag registers the types once per process; this
    // relies on Registry() keeping them from one test to the next.
    if (!registered) {
      RegisterTextTypes(Registry());
      RegisterUiTypes(Registry());
      registered = true;
    }
    RenderTest::SetUp();
    ui_ = std::make_unique<UiSystem>();
    GetEngine().AddSystem(ui_.get());
  }
  void TearDown() override {
    ui_.reset();
    RenderTest::TearDown();
  }
  std::unique_ptr<UiSystem> ui_;
};

TEST_F(UiDrawTest, OverlayImagesTextAndGroupsAreDrawn) {
  // With these anchors the panel covers x 10..70, y 10..40, the label fills the panel, and the
  // faded image would cover x 110..150, y 60..80.
  LoadScene(R"({ "objects": [
      { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "panel", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0],
              "_anchoredPosition": [10, 10], "_sizeDelta": [60, 30] } },
          { "type": "Image", "fields": { "_color": [1, 0, 0, 1] } } ] },
      { "id": "label", "parent": "panel", "components": [
          { "type": "RectTransform", "fields": { "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0] } },
          { "type": "UiText", "fields": { "_text": "MM", "_fontSize": 24, "_color": [1, 1, 1, 1] } } ] },
      { "id": "faded", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_anchorMin": [1, 1], "_anchorMax": [1, 1], "_pivot": [1, 1],
              "_anchoredPosition": [-10, -10], "_sizeDelta": [40, 20] } },
          { "type": "CanvasGroup", "fields": { "_alpha": 0 } },
          { "type": "Image", "fields": { "_color": [0, 1, 0, 1] } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  Draw();
  // Inside the panel's red, away from the text.
  EXPECT_EQ(Red(Pixel(65, 12)), 255);
  EXPECT_EQ(Green(Pixel(65, 12)), 0);
  // Somewhere in the label's first letters there is white.
  int white = 0;
  // Scans the left two thirds of the panel. The panel's red is already 255, so it is the green
  // channel that tells a glyph from its background; the threshold of 200 also lets in slightly
  // blended edge pixels.
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 50; ++x)
      if (Green(Pixel(x, y)) > 200 && Red(Pixel(x, y)) > 200) ++white;
  EXPECT_GT(white, 20);
  // A canvas group at alpha 0 hides its image.
  EXPECT_NE(Green(Pixel(135, 75)), 255);

  // The label's preferred size is its laid-out text.
  auto* label = FindComponent<UiText>("label");
  // Lower bounds only, since the exact size depends on the font's glyphs.
  Vector2 size = label->PreferredSize();
  EXPECT_GT(size.x, 20);
  EXPECT_GT(size.y, 20);
}

TEST_F(UiDrawTest, WorldCanvasMapsThroughItsCamera) {
  // A camera of half-height 4.5 units at the origin: 10 pixels per unit on 160 x 90.
  LoadScene(R"({ "objects": [
      { "id": "cam", "tag": "MainCamera", "transform": { "position": [0, 0, -10] },
        "components": [ { "type": "Camera", "fields": { "_orthographicSize": 4.5, "_backgroundColor": [0, 0, 0, 1] } } ] },
      { "id": "world", "transform": { "position": [2, 1, 0] }, "components": [
          { "type": "RectTransform", "fields": { "_sizeDelta": [2, 2] } },
          { "type": "Canvas", "fields": { "_renderMode": "WorldSpace" } } ] },
      { "id": "card", "parent": "world", "components": [
          { "type": "RectTransform", "fields": { "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0] } },
          { "type": "Image", "fields": { "_color": [0, 0, 1, 1] } },
          { "type": "Button" } ] },
      { "id": "events", "components": [ { "type": "EventSystem" } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  auto* canvas = FindComponent<Canvas>("world");
  // The canvas names no camera of its own, so it falls back to the one tagged MainCamera.
  EXPECT_EQ(canvas->EventCamera(), Camera::Main());
  // The card covers world x 1..3, y 0..2: screen x 90..110, y 45..65.
  auto hits = UiRaycastAll({100, 55});
  // The point is the card's centre: 80 + 2 x 10 and 45 + 1 x 10. A single hit also means that the
  // canvas object, which has no image, does not report itself.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].gameObject, Find("card"));
  EXPECT_NEAR(hits[0].worldPosition.x, 2, 1e-4f);
  EXPECT_NEAR(hits[0].worldPosition.y, 1, 1e-4f);
  EXPECT_TRUE(UiRaycastAll({80, 55}).empty());
  Vector2 local;
  ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(*FindComponent<RectTransform>("card"), {95, 60},
                                                                Camera::Main(), local));
  // Screen (95, 60) is world (1.5, 1.5), and the card's pivot is at (2, 1), which leaves (-0.5,
  // 0.5) in the card's own units.
  EXPECT_NEAR(local.x, -0.5f, 1e-4f);
  EXPECT_NEAR(local.y, 0.5f, 1e-4f);

  Draw();
  EXPECT_EQ(Blue(Pixel(100, 55)), 255);
  EXPECT_EQ(Blue(Pixel(85, 55)), 0);

  // A click through the camera reaches the button.
  int clicks = 0;
  auto sub = FindComponent<Button>("card")->_onClick.AddListener([&] { ++clicks; });
  // Press and release land on the same object, which is what makes a click; Current() is the
  // EventSystem on the "events" object.
  EventSystem::Current()->PointerDown(0, {100, 55});
  EventSystem::Current()->PointerUp(0, {100, 55});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiDrawTest, WorldCanvasThroughAPerspectiveCameraHitsAndDrawsWhereItStandsAndShrinksWithDistance) {
  // A perspective camera that shows at distance 10 what the orthographic one above
  // shows: half-height 4.5 = 10 x tan(fov / 2), 10 pixels per unit on 160 x 90.
  const float fov = 2 * std::atan(0.45f) * Maths::Rad2Deg;
  // The angle is about 48.46 degrees, pasted in as text. The scene has no EventSystem, because
  // UiRaycastAll works without one.
  LoadScene(std::string(R"({ "objects": [
      { "id": "cam", "tag": "MainCamera", "transform": { "position": [0, 0, -10] },
        "components": [ { "type": "Camera", "fields": { "_orthographic": false, "_fieldOfView": )") +
            std::to_string(fov) + R"(, "_backgroundColor": [0, 0, 0, 1] } } ] },
      { "id": "world", "transform": { "position": [2, 1, 0] }, "components": [
          { "type": "RectTransform", "fields": { "_sizeDelta": [2, 2] } },
          { "type": "Canvas", "fields": { "_renderMode": "WorldSpace" } } ] },
      { "id": "card", "parent": "world", "components": [
          { "type": "RectTransform", "fields": { "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0] } },
          { "type": "Image", "fields": { "_color": [0, 0, 1, 1] } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  // The card covers world x 1..3, y 0..2: screen x 90..110, y 45..65.
  auto hits = UiRaycastAll({100, 55});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].worldPosition.x, 2, 1e-3f);
  EXPECT_NEAR(hits[0].worldPosition.y, 1, 1e-3f);
  EXPECT_TRUE(UiRaycastAll({88, 55}).empty());
  Draw();
  // One pixel inside the card's lower left corner (90, 45), so a small error in position or scale
  // would show.
  EXPECT_EQ(Blue(Pixel(91, 46)), 255);
  EXPECT_EQ(Blue(Pixel(88, 55)), 0);

  // Twice as far: 5 pixels per unit, the card at x 85..95, y 45..55.
  Find("cam")->GetTransform().SetPosition({0, 0, -20});
  Step();
  // At distance 20 the half-height seen is 20 x 0.45 = 9 units over 45 pixels, and the card's
  // centre moves to (80 + 2 x 5, 45 + 1 x 5) = (90, 50). The point (100, 50) lay on the card
  // before the move and must miss now.
  EXPECT_TRUE(UiRaycastAll({100, 50}).empty());
  ASSERT_EQ(UiRaycastAll({90, 50}).size(), 1u);
  Draw();
  EXPECT_EQ(Blue(Pixel(90, 50)), 255);
  // Two pixels beyond the right edge, and below two beyond the top edge: the card must shrink on
  // both axes.
  EXPECT_EQ(Blue(Pixel(97, 50)), 0);
  EXPECT_EQ(Blue(Pixel(90, 57)), 0);
}

TEST_F(UiDrawTest, CameraCanvasCoversTheCameraView) {
  LoadScene(R"({ "objects": [
      { "id": "cam", "tag": "MainCamera", "transform": { "position": [3, 1, -10] },
        "components": [ { "type": "Camera", "fields": { "_orthographicSize": 4.5, "_backgroundColor": [0, 0, 0, 1] } } ] },
      { "id": "canvas", "components": [ { "type": "RectTransform" },
          { "type": "Canvas", "fields": { "_renderMode": "ScreenSpaceCamera", "_worldCamera": "@cam/Camera",
              "_planeDistance": 5 } } ] },
      { "id": "dot", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_anchoredPosition": [40, 0], "_sizeDelta": [20, 20] } },
          { "type": "Image", "fields": { "_color": [0, 1, 0, 1] } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  // Canvas units are screen pixels; the canvas sits on the camera's plane 5 units ahead.
  auto* canvasRect = FindComponent<RectTransform>("canvas");
  EXPECT_EQ(canvasRect->Size(), (Vector2{160, 90}));
  Vector3 c = Find("canvas")->GetTransform().Position();
  EXPECT_NEAR(c.x, 3, 1e-4f);
  EXPECT_NEAR(c.y, 1, 1e-4f);
  // The camera's z of -10 plus the plane distance of 5.
  EXPECT_NEAR(c.z, -5, 1e-4f);
  auto hits = UiRaycastAll({120, 45});
  // The dot is centred 40 units right of the canvas centre, at (120, 45), and covers x 110..130, y
  // 35..55. The camera's own offset of (3, 1) does not shift it on screen, because the canvas
  // moves with the camera.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].gameObject, Find("dot"));
  EXPECT_TRUE(UiRaycastAll({100, 45}).empty());
  Draw();
  EXPECT_EQ(Green(Pixel(120, 45)), 255);
  EXPECT_EQ(Green(Pixel(100, 45)), 0);
}

}  // namespace
