// Sprites, sheets and materials from authored content.

#include <cmath>

#include "render_fixture.h"

namespace {

// Loads sprites, sheets, materials, meshes and cameras from content files and inline scenes, and
// checks both the values that arrive and the errors reported for bad ones. Good input is compared
// with the exact region, name or property expected. Bad input must be counted and named by field
// in the log while the rest of the scene still loads. The mesh test builds its asset in code, so
// it runs the content checks itself with its own LoadContext.
class RenderContentTest : public RenderTest {};

TEST_F(RenderContentTest, SheetCellsAreNamedAndCut) {
  auto* sheet = GetContent().LoadAsset<SpriteSheet>("sprites/frog.json");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->FrameCount(), 4);
  Sprite s = sheet->Frame("frog_2");
  ASSERT_TRUE(s.IsValid());
  // Cells are 64 pixels wide, so frame 2 starts at 2 * 64 = 128.
  EXPECT_EQ(s.region, Rect(128, 0, 64, 64));
  EXPECT_FLOAT_EQ(s.SizeInUnits().x, 1.0f);
  EXPECT_EQ(sheet->Frame(2), s);
  // An unknown frame name gives an invalid sprite, which callers can test with IsValid().
  EXPECT_FALSE(sheet->Frame("frog_9").IsValid());
  auto* ui = GetContent().LoadAsset<SpriteSheet>("sprites/ui.json");
  ASSERT_NE(ui, nullptr);
  // This frame does not start at a multiple of its own size, so its rectangle is no plain grid
  // cell.
  EXPECT_EQ(ui->Frame("badge").region, Rect(66, 2, 28, 28));
}

TEST_F(RenderContentTest, SpriteAndMaterialFieldsLoadFromAScene) {
  // Three forms of sprite reference: a sheet with a frame name, a sheet with a frame number, and a
  // plain image.
  LoadScene(R"({"objects":[
    {"id":"frog","components":[{"type":"SpriteRenderer","fields":{
      "_sprite":"sprites/frog.json#frog_1","_sortingLayer":"Sprites","_flipX":true,"_color":[1,0.5,0.5,1]}}]},
    {"id":"note","components":[{"type":"SpriteRenderer","fields":{
      "_sprite":"sprites/notes.json#5","_material":"asset:materials/note.json"}}]},
    {"id":"ground","components":[{"type":"SpriteRenderer","fields":{"_sprite":"sprites/ground.png"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* frog = FindComponent<SpriteRenderer>("frog");
  EXPECT_EQ(frog->GetSprite().region, Rect(64, 0, 64, 64));
  EXPECT_TRUE(frog->FlipX());
  EXPECT_EQ(frog->SortingLayerId(), SortingLayers::NameToId("Sprites"));
  auto* note = FindComponent<SpriteRenderer>("note");
  // The "5" after the # picked the frame by number, and the sprite carries that frame's full name.
  EXPECT_EQ(note->GetSprite().name, "note_5");
  ASSERT_NE(note->SharedMaterial(), nullptr);
  EXPECT_EQ(note->SharedMaterial()->_effect, "note");
  EXPECT_EQ(note->SharedMaterial()->GetInt("_TileColumns"), 4);
  // Without a frame the region is the whole image.
  EXPECT_EQ(FindComponent<SpriteRenderer>("ground")->GetSprite().region, Rect(0, 0, 128, 64));
}

TEST_F(RenderContentTest, BadSpriteReferencesAreErrorsThatNameTheField) {
  LoadScene(R"({"objects":[
    {"id":"a","components":[{"type":"SpriteRenderer","fields":{"_sprite":"sprites/frog.json#nope"}}]},
    {"id":"b","components":[{"type":"SpriteRenderer","fields":{"_sprite":"sprites/missing.png"}}]},
    {"id":"c","components":[{"type":"SpriteRenderer","fields":{"_sprite":12}}]}]})");
  // One error per component: an unknown frame, a missing file and a number where a reference
  // belongs. The first failure does not stop the others from being reported.
  EXPECT_EQ(LoadErrors(), 3);
  EXPECT_TRUE(Logs().Contains("'_sprite'")) << Logs().Text();
  EXPECT_TRUE(Logs().Contains("has no frame \"nope\""));
  // The component still exists after the error, with an invalid sprite.
  EXPECT_FALSE(FindComponent<SpriteRenderer>("a")->GetSprite().IsValid());
}

TEST_F(RenderContentTest, MaterialPropertiesKeepTheirKinds) {
  auto* m = GetContent().LoadAsset<Material>("materials/note.json");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->_properties.HasInt("_TileColumns"));
  EXPECT_TRUE(m->_properties.HasFloat("_Glow"));
  EXPECT_NE(m->MainTexture(), nullptr);
  // Setting "_BaseColor" goes to the material's _color field, as the next check shows.
  m->SetColor("_BaseColor", {0.5f, 0.5f, 0.5f, 1});
  EXPECT_FLOAT_EQ(m->_color.r, 0.5f);
  m->SetVector("_VevazuPosition", {1, 2, 0, 0});
  EXPECT_FLOAT_EQ(m->GetVector("_VevazuPosition").y, 2);
  // A float read falls back to an int of that name and back.
  EXPECT_FLOAT_EQ(m->GetFloat("_TileColumns"), 4);
  m->SetFloat("_TilePosition", 2.6f);
  // Reading a float as an int rounds it: 2.6 gives 3, where truncation would give 2.
  EXPECT_EQ(m->GetInt("_TilePosition"), 3);
}

TEST_F(RenderContentTest, AMeshAssetLeavesOutTrianglesThatNameNoVertexAndItsCheckSaysSo) {
  auto* asset = GetContent().CreateAsset<MeshAsset>("broken");
  asset->_vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  // Read as triples: (0, 1, 2) is good, (1, 3, 7) names a vertex beyond index 3, (2, 1, 3) is
  // good, and (0, 1) is an incomplete remainder. Only the two good ones reach the mesh, in their
  // order.
  asset->_triangles = {0, 1, 2, 1, 3, 7, 2, 1, 3, 0, 1};
  // One entry for four vertices, the third fault that the check below has to report.
  asset->_uv = {{0, 0}};
  const std::shared_ptr<Mesh>& mesh = asset->GetMesh();
  EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(mesh->vertices.size(), 4u);
  EXPECT_EQ(asset->GetMesh(), mesh) << "made once and shared";

  LoadContext ctx(GetContent(), "meshes/broken.json");
  ctx.SetComponent("MeshAsset");
  const TypeInfo* info = Registry().Find("MeshAsset");
  ASSERT_NE(info, nullptr);
  // The check works on any registered type, so toSelf first turns the asset into the pointer that
  // its type information expects.
  RunContentChecks(*info, info->toSelf(asset), nullptr, ctx);
  EXPECT_EQ(ctx.Errors(), 3) << Logs().Text();
  EXPECT_TRUE(Logs().Contains("field '_triangles': holds 11 indices, not whole triples")) << Logs().Text();
  EXPECT_TRUE(Logs().Contains("field '_triangles': index 7 names no vertex (the mesh has 4)"));
  EXPECT_TRUE(Logs().Contains("field '_uv': needs one entry per vertex (4), not 1"));
}

TEST_F(RenderContentTest, APerspectiveCameraNeedsAnAngleAndClipPlanesThatMakeAView) {
  LoadScene(R"({"objects":[
    {"id":"fine","components":[{"type":"Camera","fields":{"_orthographic":false,"_fieldOfView":60}}]},
    {"id":"flat","components":[{"type":"Camera","fields":{"_orthographic":false,"_fieldOfView":0}}]},
    {"id":"wide","components":[{"type":"Camera","fields":{"_orthographic":false,"_fieldOfView":180}}]},
    {"id":"noNear","components":[{"type":"Camera","fields":{"_orthographic":false,"_nearClip":0}}]},
    {"id":"inverted","components":[{"type":"Camera","fields":{"_orthographic":false,"_nearClip":5,"_farClip":2}}]},
    {"id":"ortho","components":[{"type":"Camera","fields":{"_fieldOfView":0,"_nearClip":0}}]}]})");
  // The errors come from flat, wide, noNear and inverted. "ortho" has the same zero angle and near
  // plane but passes, because these limits apply to perspective cameras only.
  EXPECT_EQ(LoadErrors(), 4) << Logs().Text();
  for (const char* m : {"object 'flat': Camera: field '_fieldOfView': is not between 0 and 180 degrees",
                        "object 'wide': Camera: field '_fieldOfView': is not between 0 and 180 degrees",
                        "object 'noNear': Camera: field '_nearClip': is not above 0",
                        "object 'inverted': Camera: field '_farClip': is not beyond _nearClip"})
    EXPECT_TRUE(Logs().Contains(m)) << m << "\n" << Logs().Text();
  // The view still works at the nearest angle inside.
  Camera* wide = FindComponent<Camera>("wide");
  // Half of 180 degrees has no finite tangent, so a finite positive height shows that the angle is
  // limited before it is used.
  EXPECT_TRUE(std::isfinite(wide->ViewHeightAt(1)) && wide->ViewHeightAt(1) > 0);
}

}  // namespace
