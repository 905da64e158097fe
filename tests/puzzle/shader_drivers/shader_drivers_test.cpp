/*
 * Loads small scenes, steps them on the fixed clock and reads back what the drivers write: sight
 * and water properties on a shared material, a mask value for each masked sprite, and the active
 * flag of nav mesh objects. Settings and materials are made in code and handed to a driver after
 * the scene has loaded and before the first step, so that the first write already uses them. Masks
 * enter themselves in a static bundle map, which outlives a scene and is emptied before each test.
 */
#include "../puzzle_fixture.h"

namespace {

class ShaderDriversTest : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    // The map is static, so masks or empty lists left by an earlier test in the same process would
    // still be in it.
    FadeOutNoteMask::s_noteBundles.clear();
    notes_ = GetContent().CreateAsset<Material>("note-material");
    darkness_ = GetContent().CreateAsset<DarknessShaderSettings>("darkness");
    water_ = GetContent().CreateAsset<WaterShaderSettings>("water");
  }
  // `id` serves twice, as the object's id and in the reference to its own renderer. Masks with the
  // same `bundle` fade together.
  static std::string Mask(const std::string& id, int bundle) {
    return R"({"id": ")" + id + R"(", "components": [{"type": "SpriteRenderer"}, {"type": "FadeOutNoteMask", "fields": {
        "renderer": "@)" + id + R"(/SpriteRenderer", "nameOfMaterialProperty": "_Mask", "_bundleID": )" +
           std::to_string(bundle) + "}}]}";
  }
  float MaskOf(const std::string& id) { return FindComponent<FadeOutNoteMask>(id)->FloatValue(); }
  Material* notes_ = nullptr;
  DarknessShaderSettings* darkness_ = nullptr;
  WaterShaderSettings* water_ = nullptr;
};

TEST_F(ShaderDriversTest, MasksStartAtTheSightRadiusAndABundleFadesToOneAtItsOwnPace) {
  LoadScene(SceneJson({R"({"id": "frog", "transform": {"position": [2, -1, 0]}})",
                       R"({"id": "dark", "components": [{"type": "SetMaskedVevazuNotes", "fields": {"VevazuPosition": "@frog"}}]})",
                       Mask("m1", 1), Mask("m2", 1), Mask("other", 2)}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* dark = FindComponent<SetMaskedVevazuNotes>("dark");
  dark->DarknessSettings = darkness_;
  dark->SharedMaterials = {notes_};
  // Masks have joined their bundle by the end of loading, before a frame has run.
  EXPECT_EQ(FadeOutNoteMask::s_noteBundles[1].size(), 2u);
  Step();
  for (const char* m : {"m1", "m2", "other"}) EXPECT_FLOAT_EQ(MaskOf(m), 0.3f) << m;
  EXPECT_FLOAT_EQ(FindComponent<SpriteRenderer>("m1")->PropertyBlock().GetFloat("_Mask"), 0.3f);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_CrossHatchScale"), 0.5f);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_SightRadius"), 0.3f);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_SightRadiusFadeOut"), 0);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_AnimationSpeed"), 0.03f);
  // The scene sets no offset, so the driver's own shows: y -1 becomes -0.75, and further down y 1
  // becomes 1.25.
  EXPECT_EQ(notes_->GetVector("_VevazuPosition"), (Vector4{2, -0.75f, 0, 0}));
  Find("frog")->GetTransform().SetPosition({3, 1, 0.5f});
  Step();
  EXPECT_EQ(notes_->GetVector("_VevazuPosition"), (Vector4{3, 1.25f, 0.5f, 0}));  // every frame, w 0

  dark->FadeOutMask(5);  // no bundle 5
  // Gives a fade time to show, had the unknown bundle started one on some mask.
  StepSeconds(0.2f);
  for (const char* m : {"m1", "m2", "other"}) EXPECT_FLOAT_EQ(MaskOf(m), 0.3f) << m;
  dark->FadeOutMask(1);
  // The fade from 0.3 ends between 0.65 and 0.75 seconds after the call: above 0.9 but short of 1
  // here, at 1 after the next 0.1.
  StepSeconds(0.65f);
  EXPECT_LT(MaskOf("m1"), 1);
  EXPECT_GT(MaskOf("m1"), 0.9f);
  StepSeconds(0.1f);
  EXPECT_FLOAT_EQ(MaskOf("m1"), 1);
  EXPECT_FLOAT_EQ(MaskOf("m2"), 1);
  EXPECT_FLOAT_EQ(MaskOf("other"), 0.3f);
  FindComponent<FadeOutNoteMask>("m1")->FadeOutMask();  // at 1: nothing to do
  EXPECT_FALSE(FindComponent<FadeOutNoteMask>("m1")->IsFading());

  // Masks leave their bundle when switched off; the lists outlive the level.
  Find("m2")->SetActive(false);
  EXPECT_EQ(FadeOutNoteMask::s_noteBundles[1].size(), 1u);
  GetEngine().UnloadScene(*GetEngine().ActiveScene());
  // The key is counted first because operator[] on the next line would add an empty list for a
  // missing key and so pass by itself.
  EXPECT_EQ(FadeOutNoteMask::s_noteBundles.count(1), 1u);
  EXPECT_TRUE(FadeOutNoteMask::s_noteBundles[1].empty());
}

TEST_F(ShaderDriversTest, TheRevealWidensTheSightToOneOverASecond) {
  LoadScene(SceneJson({R"({"id": "frog"})",
                       R"({"id": "dark", "components": [{"type": "SetMaskedVevazuNotes", "fields": {"VevazuPosition": "@frog"}}]})"}));
  auto* dark = FindComponent<SetMaskedVevazuNotes>("dark");
  darkness_->SightRadius = 0.2f;
  dark->DarknessSettings = darkness_;
  dark->SharedMaterials = {notes_};
  Step();
  dark->RevealVevazuNotes();
  StepSeconds(0.5f);
  // The radius grows linearly, so halfway it is 0.2 + 0.8 * 0.5 = 0.6. The tolerance covers a
  // frame of 1/60 second, which adds about 0.013.
  EXPECT_NEAR(notes_->GetFloat("_SightRadius"), 0.6f, 0.02f);
  StepSeconds(0.55f);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_SightRadius"), 1);
  // Reaches the material at once: no step runs before the check.
  dark->UpdateSightRadius(0.4f);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_SightRadius"), 0.4f);
}

TEST_F(ShaderDriversTest, TheWaterDriverWritesItsLookOnceThePositionEveryFrameAndTheWaterLineOnRequest) {
  LoadScene(SceneJson({R"({"id": "frog", "transform": {"position": [1, 1, 0]}})",
                       R"({"id": "water", "components": [{"type": "SetWaterVevazuNotes", "fields": {"_vevazuPosition": "@frog", "_offset": [0, 0, 0]}}]})"}));
  auto* water = FindComponent<SetWaterVevazuNotes>("water");
  water->_waterShaderSettings = water_;
  water->_sharedMaterials = {notes_};
  Step();
  struct Case { const char* property; float value; };
  // The first entry has to name Case, as the list's type is deduced from it. The fallback -1
  // equals none of the expected values, so a property that was never written fails.
  for (Case c : {Case{"_SightRadius", 1}, {"_BlurStrength", 50}, {"_WaveHeight", 0.02f}, {"_WaterLineThickness", 0.005f},
                 {"_WaterLineAnimationSpeed", 0.1f}, {"_WaterNegativeMultiply", 0.1f}})
    EXPECT_FLOAT_EQ(notes_->GetFloat(c.property, -1), c.value) << c.property;
  EXPECT_EQ(notes_->GetVector("_VevazuPosition"), (Vector4{1, 1, 0, 0}));
  water->UpdateWaterHeight(-0.4f);
  EXPECT_FLOAT_EQ(notes_->GetFloat("_Waterline"), -0.4f);
}

// t1 answers to Water, t2 and t3 to Ground, with t3 giving its state as the number 1. The flags
// are listed as wet, dry, dry2 and start off, off, on.
TEST_F(ShaderDriversTest, ASectionOfNavMeshTogglesSwitchesOnlyTheTogglesOfTheGivenState) {
  LoadScene(SceneJson({R"({"id": "wet", "active": false}, {"id": "dry", "active": false}, {"id": "dry2"},
    {"id": "t1", "components": [{"type": "ToggleNavMesh", "fields": {"_navMesh": "@wet", "_activeWhen": "Water"}}]},
    {"id": "t2", "components": [{"type": "ToggleNavMesh", "fields": {"_navMesh": "@dry", "_activeWhen": "Ground"}}]},
    {"id": "t3", "components": [{"type": "ToggleNavMesh", "fields": {"_navMesh": "@dry2", "_activeWhen": 1}}]},
    {"id": "section", "components": [{"type": "ToggleNavMeshSection", "fields": {"_toggles": ["@t1/ToggleNavMesh", "@t2/ToggleNavMesh", "@t3/ToggleNavMesh"]}}]})"}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* section = FindComponent<ToggleNavMeshSection>("section");
  auto active = [&] {
    return std::vector<bool>{Find("wet")->ActiveSelf(), Find("dry")->ActiveSelf(), Find("dry2")->ActiveSelf()};
  };
  section->SetNavMeshesActive(ToggleNavMesh::ActiveState::Ground);
  EXPECT_EQ(active(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(section->GetActiveState(), ToggleNavMesh::ActiveState::Ground);
  section->SetNavMeshesInactive(0);  // the int form: Water
  EXPECT_EQ(active(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(section->GetActiveState(), ToggleNavMesh::ActiveState::Ground);  // only SetNavMeshesActive records
  // Activating one state does not switch the other off: wet comes on while dry and dry2 stay on.
  section->SetNavMeshesActive(0);
  EXPECT_EQ(active(), (std::vector<bool>{true, true, true}));
  section->SetNavMeshesInactive(ToggleNavMesh::ActiveState::Ground);
  EXPECT_EQ(active(), (std::vector<bool>{true, false, false}));
  FindComponent<ToggleNavMesh>("t2")->SetActive(true);  // unconditional
  EXPECT_EQ(active(), (std::vector<bool>{true, true, false}));
}

}  // namespace
