// The page fold driven through the synthetic mouse, the Catmull-Rom spline's
// samples, the random decoration and the content checks of these components.
#include <gtest/gtest.h>

#include <memory>

#include "levels/levels.h"
#include "platform/input/input.h"
#include "support/game_test.h"

namespace {

class DecorationTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterRenderTypes(Registry());
    RegisterPlatformInputTypes(Registry());
    RegisterLevelTypes(Registry());
    GameTest::SetUp();
    // The input system is built on the engine, so it can be created once the base set-up has run.
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
  }
  void TearDown() override {
    input_.reset();  // it leaves the engine's systems, so it goes first
    GameTest::TearDown();
  }

  // A sheet at the origin with its mask and back side, the camera 10 in front.
  void LoadSheet(const std::string& inputField = R"("@input/PlayerInput")",
                 const std::string& actions = "assets/levels/fold_actions.json") {
    // Both arguments are pasted into the JSON as raw text. inputField must therefore bring its own
    // quotes, which lets a test pass null for an unset field. The back side starts inactive, so
    // seeing it active means that a fold has begun.
    LoadScene(R"({"objects": [
      {"id": "cam", "tag": "MainCamera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
      {"id": "input", "components": [{"type": "PlayerInput", "fields": {"_actions": "asset:)" + actions + R"("}}]},
      {"id": "mask"},
      {"id": "back", "active": false},
      {"id": "sheet", "components": [{"type": "FoldableSprite", "fields": {"_input": )" + inputField +
              R"(, "_camera": "@cam/Camera", "_mask": "@mask", "_back": "@back"}}]}]})");
    Step();
  }
  // Moves the synthetic mouse to a world point and runs the frame.
  void PointAt(Vector2 world) {
    // Going through the camera keeps the tests in world units, independent of the screen size.
    Vector3 screen = FindComponent<Camera>("cam")->WorldToScreenPoint({world.x, world.y, 0});
    input_->Synthetic().MouseMove({screen.x, screen.y});
    Step();
  }
  void Press(bool down) {
    input_->Synthetic().MouseButton("left", down);
    // A press or a release takes effect in the frame that runs after it.
    Step();
  }
  Vector3 At(const char* id) { return Find(id)->GetTransform().Position(); }

  // The tests drive the mouse through this system's Synthetic() device.
  std::unique_ptr<InputEngineSystem> input_;
};

// ---------------------------------------------------------------------------
// FoldableSprite

TEST_F(DecorationTest, APressRightOfHalfFoldsTheRightCornerAndOtherwiseTheLeft) {
  struct Case {
    float x;
    Vector2 corner;
  };
  // The two pointers lie on either side of x = 0.5 and select the lower right and the lower left
  // corner.
  for (const Case& c : {Case{0.6f, {0.5f, -0.5f}}, Case{0.4f, {-0.5f, -0.5f}}}) {
    SCOPED_TRACE(c.x);
    LoadSheet();
    auto* sheet = FindComponent<FoldableSprite>("sheet");
    // The pointer visits y 0.2 and then y 0, so the height of the mask tells which of the two the
    // fold used: the mask lands at (-0.5 + 0.2) / 2 = -0.15, whereas the later point would give
    // -0.25.
    PointAt({c.x, 0.2f});
    PointAt({c.x, 0});
    EXPECT_NEAR(sheet->MousePosition().x, c.x, 1e-3) << "on the plane z = 0";
    Press(true);
    EXPECT_TRUE(sheet->IsFolding());
    EXPECT_TRUE(Find("back")->ActiveSelf());
    // The mask sits between the corner and the pointer of the frame before.
    EXPECT_NEAR(At("mask").x, (c.corner.x + c.x) / 2, 1e-3);
    EXPECT_NEAR(At("mask").y, (c.corner.y + 0.2f) / 2, 1e-3);
    EXPECT_NEAR(At("back").x, c.x, 1e-3);
    // The back side hangs half a unit below the mask, here at -0.15 - 0.5 = -0.65.
    EXPECT_NEAR(At("back").y, At("mask").y - 0.5f, 1e-3);
    Press(false);
    EXPECT_FALSE(sheet->IsFolding());
    EXPECT_FALSE(Find("back")->ActiveSelf());
    // The next round loads the same ids, so this scene has to go first.
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
    Step();
  }
}

TEST_F(DecorationTest, TheBackSideTurnsByTwiceTheFoldAngleAndFlipsAbove45Degrees) {
  LoadSheet();
  PointAt({0.7f, 0});
  Press(true);  // the right corner, (0.5, -0.5)
  struct Case {
    float angle;  // degrees of the pointer from straight above the corner, leftwards
    float backZ;
  };
  // Up to 45 degrees the back side turns by twice the angle, so 44 gives 88. Beyond that the sign
  // changes, so 46 gives -92 and not 92. A pointer to the right of the corner, at -30, keeps the
  // plain doubling.
  for (const Case& c : {Case{30, 60}, Case{44, 88}, Case{46, -92}, Case{90, -180}, Case{-30, -60}}) {
    const float a = c.angle * Maths::Deg2Rad;
    // The pointer moves on a circle of radius 0.8 around the corner while the button stays down.
    // At 30 degrees it is at (0.1, 0.193).
    PointAt({0.5f - 0.8f * std::sin(a), -0.5f + 0.8f * std::cos(a)});
    // Comparing through DeltaAngle makes equal directions equal, such as -92 and 268 or -180 and
    // 180.
    EXPECT_NEAR(Maths::DeltaAngle(c.backZ, Find("back")->GetTransform().LocalEulerAngles().z), 0, 0.05f) << c.angle;
    // The mask's up points from the corner to the pointer.
    Vector3 up = Find("mask")->GetTransform().Up();
    EXPECT_NEAR(up.x, -std::sin(a), 1e-3) << c.angle;
    EXPECT_NEAR(up.y, std::cos(a), 1e-3) << c.angle;
  }
}

// ---------------------------------------------------------------------------
// CatmullRomSpline

TEST_F(DecorationTest, TheSplineSamplesEverySegmentFromTheSecondToTheNextToLastPoint) {
  struct Case {
    const char* name;
    int points;
    int division;
    size_t positions;
  };
  // N points have N - 3 segments, and each segment gives division + 1 samples with both ends
  // included. Five points at division 8 make 2 * 9 = 18, four points make 9. Without a segment or
  // with a division below 1 the list is empty.
  const Case cases[] = {
      {"five points, 8 per segment", 5, 8, 18},
      {"five points, 1 per segment", 5, 1, 4},
      {"four points", 4, 8, 9},
      {"three points: no segment", 3, 8, 0},
      {"division 0", 5, 0, 0},
      {"negative division", 5, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The spline's object stands at (5, 5, 0) and the points are its children. Samples taken in
    // world space would start at x 6 instead of 1.
    std::string objects = R"({"id": "spline", "transform": {"position": [5, 5, 0]}, "components": [
      {"type": "CatmullRomLineRenderer", "fields": {"_division": )" + std::to_string(c.division) + R"(, "_points": [)";
    std::string points;
    for (int i = 0; i < c.points; ++i) {
      objects += std::string(i ? ", " : "") + "\"@p" + std::to_string(i) + "\"";
      points += R"(, {"id": "p)" + std::to_string(i) + R"(", "parent": "spline", "transform": {"position": [)" +
                std::to_string(i) + ", 0, 0]}}";
    }
    Scene* scene = LoadScene(R"({"objects": [)" + objects + "]}}]}" + points + "]}");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    // The scene holds a CatmullRomLineRenderer, which is found here through its CatmullRomSpline
    // type.
    auto* spline = FindComponent<CatmullRomSpline>("spline");
    const std::vector<Vector3> p = spline->GetPositions();
    EXPECT_EQ(p.size(), c.positions);
    if (!p.empty()) {
      // Evenly spaced points on a line: the curve is the line from 1 to points - 2,
      // in the points' local frame.
      EXPECT_NEAR(p.front().x, 1, 1e-5);
      EXPECT_NEAR(p.back().x, c.points - 2, 1e-5);
      // The points are one unit apart, so five points give a length of 2. The repeated joint adds
      // a piece of length zero.
      EXPECT_NEAR(spline->GetLength(), c.points - 3, 1e-4);
      // Five points give two segments and so one joint. With division 8 the first segment ends at
      // index 8 and the second begins at index 9, both at x 2.
      if (c.points == 5) {
        EXPECT_EQ(p[static_cast<size_t>(c.division)], p[static_cast<size_t>(c.division) + 1])
            << "the joint is listed twice";
      }
    } else {
      EXPECT_EQ(spline->GetLength(), 0);
    }
    GetEngine().UnloadScene(*scene);
    Step();
  }
}

TEST_F(DecorationTest, TheCatmullRomPointHasTheUniformTangents) {
  // Worked out by hand: tangents (1, 0.5) at both ends of the segment from
  // (1, 0) to (2, 1), so the middle is (1.5, 0.5).
  const Vector3 mid = CatmullRomSpline::CatmullRomSplineInterp({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, 0.5f);
  EXPECT_NEAR(mid.x, 1.5f, 1e-6);
  EXPECT_NEAR(mid.y, 0.5f, 1e-6);
  // The middle sample would fit a straight line as well. At a quarter a straight line would give y
  // 0.25, so this sample is the one that shows the effect of the tangents.
  const Vector3 quarter = CatmullRomSpline::CatmullRomSplineInterp({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, 0.25f);
  EXPECT_NEAR(quarter.x, 1.25f, 1e-6);
  EXPECT_NEAR(quarter.y, 0.203125f, 1e-6);  // 0.5 t + 1.5 t^2 - t^3 at t = 1/4
  // The end of a segment must be exactly its third point, without rounding; the equal joint
  // samples in the test above depend on that.
  EXPECT_EQ(CatmullRomSpline::CatmullRomSplineInterp({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, 1),
            (Vector3{2, 1, 0}));
}

// ---------------------------------------------------------------------------
// Random decoration

TEST_F(DecorationTest, EachPickerTakesOneOfItsMeshes) {
  // A fixed seed makes the draws repeatable, so the limits on the counts below give the same
  // result on each run.
  Random::InitState(7);
  std::string objects;
  for (int i = 0; i < 40; ++i)
    objects += std::string(i ? "," : "") + R"({"id": "rock)" + std::to_string(i) + R"(", "components": [
      {"type": "MeshFilter"}, {"type": "RandomMeshPicker", "fields": {"_MeshFilter": "@rock)" + std::to_string(i) +
               R"(/MeshFilter", "Meshes": ["asset:assets/levels/mesh_leaf.json", "asset:assets/levels/mesh_stone.json"]}}]})";
  LoadScene(R"({"objects": [)" + objects + "]}");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* leaf = GetContent().LoadAsset<MeshAsset>("assets/levels/mesh_leaf.json");
  auto* stone = GetContent().LoadAsset<MeshAsset>("assets/levels/mesh_stone.json");
  int leaves = 0, stones = 0;
  for (int i = 0; i < 40; ++i) {
    const std::shared_ptr<Mesh>& mesh = FindComponent<MeshFilter>("rock" + std::to_string(i))->SharedMesh();
    // The pointers are compared, not the vertices. A picker that gave its filter a copy of the
    // mesh would be counted in neither sum.
    leaves += mesh == leaf->GetMesh();
    stones += mesh == stone->GetMesh();
  }
  EXPECT_EQ(leaves + stones, 40);
  // An even choice gives about 20 of each. The wide margin still catches a picker that strongly
  // prefers one entry.
  EXPECT_GT(leaves, 8);
  EXPECT_GT(stones, 8);
}

TEST_F(DecorationTest, ARandomRotationTiltsOnlyAboutZAndThenSwitchesItselfOff) {
  // Zero is the edge case: the object must then end upright, within the small tolerance.
  for (float degrees : {0.0f, 2.0f, 30.0f}) {
    SCOPED_TRACE(degrees);
    // The starting z of 45 lies outside the widest range tested, 30 degrees. The check on z
    // therefore fails if the old angle is left in place.
    Scene* scene = LoadScene(R"({"objects": [{"id": "reed", "transform": {"rotation": [10, 20, 45]}, "components": [
      {"type": "RandomRotationAtStart", "fields": {"degrees": )" + std::to_string(degrees) + "}}]}]}");
    Step();
    auto* rotation = FindComponent<RandomRotationAtStart>("reed");
    const Vector3 e = Find("reed")->GetTransform().LocalEulerAngles();
    // An angle of -5 may read back as 355; DeltaAngle turns it into -5 before the size is taken.
    EXPECT_LE(std::fabs(Maths::DeltaAngle(0, e.z)), degrees + 1e-3f);
    EXPECT_NEAR(Maths::DeltaAngle(10, e.x), 0, 1e-2);
    EXPECT_NEAR(Maths::DeltaAngle(20, e.y), 0, 1e-2);
    EXPECT_FALSE(rotation->Enabled());
    // The scene leaves _Transform unset, so the component has to fill it in by itself.
    EXPECT_EQ(rotation->_Transform.Get(), Find("reed")) << "its own object, stored";
    GetEngine().UnloadScene(*scene);
    Step();
  }
}

// ---------------------------------------------------------------------------
// Content checks and the run-time answer

TEST_F(DecorationTest, BadContentIsReportedAtLoadAndDegradesAtRunTime) {
  struct Case {
    const char* name;
    // Also selects how the scene is built: "" is the good sheet, "null" a sheet without input,
    // "meshes" the rock, and anything else the path of an actions asset.
    std::string scene;
    std::string error;     // the content error, "" for none
    std::string runtime;   // the run-time log line
  };
  const std::string noInput = "assets/levels/fold_actions_no_click.json";
  const Case cases[] = {
      {"fold actions present", "", "", ""},
      {"fold input without MouseClick", noInput,
       "object 'sheet': FoldableSprite: field '_input': its actions (assets/levels/fold_actions_no_click.json) have no "
       "\"MouseClick\"; the sheet never folds",
       "FoldableSprite on 'sheet': _input has no \"MousePosition\" and \"MouseClick\" actions; the sheet never folds"},
      {"fold input not set", "null", "object 'sheet': FoldableSprite: field '_input': is not set; the sheet never folds",
       "FoldableSprite on 'sheet': _input has no"},
      {"no meshes to pick from", "meshes",
       "object 'rock': RandomMeshPicker: field 'Meshes': is empty; nothing is picked and the mesh stays",
       "RandomMeshPicker on 'rock': Meshes is empty; the mesh stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected counts are per case, so lines logged by earlier cases must not remain.
    Logs().Clear();
    if (c.scene == "meshes") {
      LoadScene(R"({"objects": [{"id": "rock", "components": [{"type": "MeshFilter", "fields": {"_quadSize": [2, 2]}},
        {"type": "RandomMeshPicker", "fields": {"_MeshFilter": "@rock/MeshFilter", "Meshes": []}}]}]})");
      // The quad is centred, so a width of 2 puts this corner at x 1. The empty list has not
      // replaced the mesh.
      EXPECT_EQ(FindComponent<MeshFilter>("rock")->SharedMesh()->vertices[1].x, 1) << "the 2 x 2 quad stays";
    } else if (c.scene == "null") {
      LoadSheet("null");
    } else if (!c.scene.empty()) {
      LoadSheet(R"("@input/PlayerInput")", c.scene);
    } else {
      LoadSheet();
    }
    if (c.error.empty()) {
      EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    } else {
      EXPECT_EQ(Logs().Count(LogLevel::Error, c.error), 1) << Logs().Text();
    }
    if (!c.runtime.empty()) {
      EXPECT_EQ(Logs().Count(c.runtime), 1) << Logs().Text();
    }
    // The rock scene has no sheet, so the fold steps are skipped for it.
    if (FoldableSprite* sheet = FindComponent<FoldableSprite>("sheet")) {
      PointAt({0.7f, 0});
      Press(true);
      // The same pointer and press do fold the sheet with good content, so the bad cases stay flat
      // because of their input and not because of where the mouse is.
      EXPECT_EQ(sheet->IsFolding(), c.error.empty());
      // Switching the sheet off and on gives its set-up a chance to run again, which must not log
      // the message a second time.
      Find("sheet")->SetActive(false);
      Find("sheet")->SetActive(true);
      if (!c.runtime.empty()) {
        EXPECT_EQ(Logs().Count(c.runtime), 1) << "logged once";
      }
    }
    // The ids come back in the next case, so each scene except the persistent one is unloaded.
    for (Scene* s : GetEngine().LoadedScenes())
      if (!s->IsPersistent()) GetEngine().UnloadScene(*s);
    Step();
  }
}

}  // namespace
