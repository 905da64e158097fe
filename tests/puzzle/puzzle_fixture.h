#pragma once
// A puzzle board made from scene JSON: notes (with their tile, collider, glow
// writer and sorting lift), hints, sections and the playing field, on the fixed
// frame clock.
#include <string>
#include <vector>

#include "characters/characters.h"
#include "foundation/foundation.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "puzzle/puzzle.h"
#include "support/game_test.h"

class PuzzleTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterPhysicsTypes(Registry());
    RegisterNavigationTypes(Registry());
    RegisterAudioTypes(Registry());
    RegisterPlatformInputTypes(Registry());
    RegisterCharacterTypes(Registry());
    RegisterNoteVisualTypes(Registry());
    RegisterPuzzleTypes(Registry());
    GameTest::SetUp();
  }
  void TearDown() override {
    NoteHolder::OnNoteHolderUpdate.Clear();
    NoteSection::OnCelebrateSolving.Clear();
    GameTest::TearDown();
  }

  // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
  // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  static std::string V(float x, float y, float z = 0) {
    return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "]";
  }
#pragma GCC diagnostic pop
  // A note `id` under `parent` with start and solved cells; its tile is `id`_mesh.
  // `extraMeshComponents` adds components (JSON, each with a leading comma) to the tile.
  static std::string NoteJson(const std::string& id, const std::string& parent, Vector3 start, Vector3 solved,
                              const std::string& extraFields = "", const std::string& extraMeshComponents = "") {
    std::string mesh = id + "_mesh";
    return R"({"id": ")" + id + R"(", "parent": ")" + parent + R"(", "components": [
        {"type": "BoxCollider", "fields": {"_isTrigger": true}}, {"type": "SortingGroup"},
        {"type": "UpdateSortingGroup", "fields": {"_sortingGroup": "@)" + id + R"(/SortingGroup"}},
        {"type": "VevazuNote", "fields": {"_meshTransform": "@)" + mesh + R"(", "_boxCollider": "@)" + id +
           R"(/BoxCollider", "_PickUpProperty": "@)" + mesh + R"(/SetFloatMaterialPropertyBlock", "_updateSortingGroup": "@)" +
           id + R"(/UpdateSortingGroup", "_startPosition": )" + V(start.x, start.y, start.z) + R"(, "_solvedPosition": )" +
           V(solved.x, solved.y, solved.z) + extraFields + R"(}}]},
      {"id": ")" + mesh + R"(", "parent": ")" + id + R"(", "transform": {"scale": 0.96}, "components": [
        {"type": "SpriteRenderer"},
        {"type": "SetFloatMaterialPropertyBlock", "fields": {"renderer": "@)" + mesh +
           R"(/SpriteRenderer", "nameOfMaterialProperty": "_Glow"}})" + extraMeshComponents + "]}";
  }
  static std::string HintJson(const std::string& id, const std::string& parent, Vector3 cell) {
    return R"({"id": ")" + id + R"(", "parent": ")" + parent + R"(", "transform": {"position": )" +
           V(cell.x, cell.y, cell.z) + R"(}, "components": [
        {"type": "SpriteRenderer"},
        {"type": "SetFloatMaterialPropertyBlock", "fields": {"renderer": "@)" + id +
           R"(/SpriteRenderer", "floatValue": 1, "nameOfMaterialProperty": "_Alpha"}},
        {"type": "Hint", "fields": {"_materialPropertyBlock": "@)" + id + R"(/SetFloatMaterialPropertyBlock"}}]})";
  }
  // A section with its notes and hints by id; `fields` adds more NoteSection fields.
  static std::string SectionJson(const std::string& id, const std::vector<std::string>& notes,
                                 const std::vector<std::string>& hints, const std::string& fields = "") {
    auto refs = [](const std::vector<std::string>& ids, const char* type) {
      std::string out;
      for (auto& n : ids) out += (out.empty() ? "" : ", ") + std::string("\"@") + n + "/" + type + "\"";
      return "[" + out + "]";
    };
    return R"({"id": ")" + id + R"(", "components": [{"type": "NoteSection", "fields": {"_VevazuNotes": )" +
           refs(notes, "VevazuNote") + R"(, "_Hints": )" + refs(hints, "Hint") + fields + "}}]}";
  }
  static std::string FieldJson(const std::vector<std::string>& sections) {
    std::string out;
    for (auto& s : sections) out += (out.empty() ? "" : ", ") + std::string("\"@") + s + "/NoteSection\"";
    return R"({"id": "field", "components": [{"type": "PlayingField", "fields": {"_Sections": [)" + out +
           R"(]}}, {"type": "RegisterPlayingField"}]})";
  }
  static std::string SceneJson(const std::vector<std::string>& objects) {
    std::string out;
    for (auto& o : objects) out += (out.empty() ? "" : ",\n") + o;
    return R"({"objects": [)" + out + "]}";
  }

  VevazuNote* Note(const std::string& id) const { return FindComponent<VevazuNote>(id); }
  Hint* HintOf(const std::string& id) const { return FindComponent<Hint>(id); }
  NoteSection* Section(const std::string& id) const { return FindComponent<NoteSection>(id); }
  PlayingField* Field() const { return FindComponent<PlayingField>("field"); }
  static float TiltOf(const VevazuNote& n) {
    float z = n.GetMeshTransform()->LocalEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
  // Steps until no listed note moves (at most two seconds).
  void Settle() {
    for (int i = 0; i < 120; ++i) Step();
  }
};
