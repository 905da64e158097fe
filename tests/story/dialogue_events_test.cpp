// Dialogue events beyond the runner: placing the note-selection marker, the UUID
// marker that keeps a target shown, and UUID uniqueness.

#include "dialogue_fixture.h"

namespace {

// Stands in for the puzzle's note selection.
class MarkerStandIn : public Component, public INoteSelectionMarker {
 public:
  // Hands out the component's own transform, so a move made through the interface can be read from
  // the marker object itself.
  Transform& MarkerTransform() override { return GetTransform(); }
};

class DialogueEventsTest : public DialogueTest {
 protected:
  void SetUp() override {
    Registry().Add<MarkerStandIn>("MarkerStandIn");
    DialogueTest::SetUp();
    // Sets runner_ and story_, which Start and the continue press need. The tests then load their
    // own objects as a second scene.
    LoadDialogue();
    material_ = GetContent().CreateAsset<Material>("selection");
    // The value is neither 0 nor 1, so hiding and showing the marker are both visible as a change.
    material_->SetFloat("_Alpha", 0.7f);
  }
  Material* material_ = nullptr;
};

TEST_F(DialogueEventsTest, PlaceNoteSelectionMovesTheMarkerAndShowsIt) {
  LoadScene(R"({ "objects": [
      { "id": "rig", "name": "Rig" },
      { "id": "marker", "parent": "rig", "components": [ { "type": "MarkerStandIn" } ] },
      { "id": "place", "transform": { "position": [3, 2, 0] } },
      { "id": "ev", "name": "ev_look", "components": [ { "type": "DialogueEvent_PlaceNoteSelection",
          "fields": { "_placeSelectionHere": "@place" } } ] } ] })");
  auto* event = FindComponent<DialogueEvent_PlaceNoteSelection>("ev_look");
  event->_selectionMaterial = material_;
  // Has to come before the first frame, because that is when the event searches below this root
  // for the marker.
  DialogueEvent_PlaceNoteSelection::SetSearchRoot(Find("Rig"));
  Step();  // its first frame: the marker is found and hidden
  EXPECT_EQ(event->NoteSelection(), FindComponent<MarkerStandIn>("marker"));
  EXPECT_EQ(material_->GetFloat("_Alpha", -1), 0);
  EXPECT_EQ(material_->GetFloat("_SelectionTimer", -1), 0);

  // The event is reached through the running story here, not by a direct call: the first line gets
  // 1.2 s to reveal, and the continue press then leads to the event.
  Start("eventline");
  StepSeconds(1.2f);
  runner_->ContinueDialogue();
  EXPECT_EQ(Find("marker")->GetTransform().LocalPosition(), (Vector3{3, 2, 0}));
  EXPECT_EQ(material_->GetFloat("_Alpha", -1), 1);
  EXPECT_EQ(material_->GetFloat("_SelectionTimer", -1), 1);
}

// The fixture resets the search root to null, so the first frame logs one error and finds no
// marker. StartEvent still raises the material's alpha to 1, which shows that the material does
// not depend on the marker.
TEST_F(DialogueEventsTest, PlaceNoteSelectionWithoutARootSaysSoAndStillShowsTheMaterial) {
  LoadScene(R"({ "objects": [ { "id": "place" }, { "id": "ev", "name": "ev_look", "components": [
      { "type": "DialogueEvent_PlaceNoteSelection", "fields": { "_placeSelectionHere": "@place" } } ] } ] })");
  FindComponent<DialogueEvent_PlaceNoteSelection>("ev_look")->_selectionMaterial = material_;
  Step();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "DialogueEvent_PlaceNoteSelection on 'ev_look': no object to search is set"), 1);
  FindComponent<DialogueEvent_PlaceNoteSelection>("ev_look")->StartEvent();
  EXPECT_EQ(material_->GetFloat("_Alpha", -1), 1);
}

// Kept and Copy carry the same stored identifier: the first keeps it and the second is given
// another. Fresh has none and receives one. Hidden is the target without a UUID, to compare with
// Kept under the same kind of event.
TEST_F(DialogueEventsTest, UuidKeepsATargetShownAndIdentifiersStayUnique) {
  LoadScene(R"({ "objects": [
      { "id": "kept", "name": "Kept", "components": [ { "type": "UUID", "fields": { "m_UUID": "same" } } ] },
      { "id": "copy", "name": "Copy", "components": [ { "type": "UUID", "fields": { "m_UUID": "same" } } ] },
      { "id": "fresh", "name": "Fresh", "components": [ { "type": "UUID" } ] },
      { "id": "hidden", "name": "Hidden" },
      { "id": "e1", "name": "k1", "components": [ { "type": "DialogueEvent_EnableGameObject", "fields": { "_Enable": "@kept" } } ] },
      { "id": "e2", "name": "k2", "components": [ { "type": "DialogueEvent_EnableGameObject", "fields": { "_Enable": "@hidden" } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  EXPECT_TRUE(Find("Kept")->ActiveSelf()) << "a target with a UUID is not hidden at start";
  EXPECT_FALSE(Find("Hidden")->ActiveSelf());
  auto* kept = FindComponent<UUID>("Kept");
  auto* copy = FindComponent<UUID>("Copy");
  auto* fresh = FindComponent<UUID>("Fresh");
  EXPECT_EQ(kept->m_UUID, "same");
  EXPECT_NE(copy->m_UUID, "same") << "held by another live component: a new identifier";
  // The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(fresh->m_UUID.size(), 36u);
  EXPECT_EQ(fresh->m_IDBackup, fresh->m_UUID);
  EXPECT_EQ(UUID::m_UUIDtoObj["same"].Get(), kept);
  // Copied, because the component that holds the string is destroyed next.
  std::string freshId = fresh->m_UUID;
  Object::Destroy(Find("Fresh"));
  // Carries out the pending destruction now, without running a frame, so the map can be checked
  // for the removed entry.
  GetEngine().FlushDestroyed();
  EXPECT_EQ(UUID::m_UUIDtoObj.count(freshId), 0u);
}

}  // namespace
