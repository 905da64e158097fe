/*
 * Builds a whole level as JSON text and drives it with a synthetic mouse, so the input states are
 * tested through the same input system that feeds the hub. SetUp registers the types and adds the
 * engine systems; a test then calls Load, which makes the scene active and steps once, and only
 * after that do the pointer helpers have a camera and objects to work with. The helpers change the
 * mouse and step the engine, so their effect is there when they return. Results are read back from
 * the active state objects, the log, the particle count and the counters kept here.
 */
#pragma once
// A level for the pointer input states: the hub with its five states, a board of
// notes at the world origin (one with walkable pieces, one without, a pinned one,
// three under interactive objects and a spare), the hand, the marker, the hover
// glow, the hint highlighter, the dust puff and the frog. The camera looks at the
// origin from z -2 and shows 10 units on 720 pixels. Layers: notes 8,
// interactive objects 9, walkable ground 10.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "input/input_game.h"
#include "support/game_test.h"

// Records the character it was clicked with.
class ProbeClickable : public Component, public IClickable {
 public:
  // Counts before it stores, so a click with a null character can be told from no click: by is
  // null in both cases, but clicks is not 0.
  void OnClick(CharacterEventHandler* character) override {
    ++clicks;
    by = character;
  }
  int clicks = 0;
  // The character of the latest click; not owned.
  CharacterEventHandler* by = nullptr;
  template <class B>
  static void Describe(B&) {}
};

// Hands out the MovementAction beside it (an intent that is a component).
class WalkToActionSource : public IntentSource {
 public:
  // Returns the component itself, so repeated requests give the same intent and not a fresh one.
  // The MovementAction must sit on the same object, as it does on "well".
  IntentRef GetIntent() override { return GetComponent<MovementAction>(); }
  template <class B>
  static void Describe(B&) {}
};

class StatesTest : public GameTest {
 protected:
  // Text for three objects: the note, its tile as a child, and its hint, which lies on the solved
  // cell under the section. Their ids come from the note's: "walk" gives walk, walk_tile and
  // walk_hint, and the references between them rely on that. The extra text lands inside the
  // VevazuNote fields after another entry, so it has to begin with a comma.
  static std::string Note(const std::string& id, int x, int y, const std::string& extra = "") {
    const std::string cell = "[" + std::to_string(x) + ", " + std::to_string(y) + ", 0]";
    // Four cells below the start: (2, 2) is solved at (2, -2). The starts in SceneJson have y 0, 1
    // or 2 and the solved cells y -4, -3 or -2, so no note begins on a solved cell.
    const std::string solved = "[" + std::to_string(x) + ", " + std::to_string(y - 4) + ", 0]";
    return R"({"id": ")" + id + R"(", "parent": "section", "layer": 8, "components": [
        {"type": "BoxCollider", "fields": {"_isTrigger": true}}, {"type": "SortingGroup"},
        {"type": "UpdateSortingGroup", "fields": {"_sortingGroup": "@)" + id + R"(/SortingGroup"}},
        {"type": "VevazuNote", "fields": {"_meshTransform": "@)" + id + R"(_tile", "_boxCollider": "@)" + id +
           R"(/BoxCollider", "_PickUpProperty": "@)" + id + R"(_tile/SetFloatMaterialPropertyBlock",
           "_updateSortingGroup": "@)" + id + R"(/UpdateSortingGroup", "_startPosition": )" + cell +
           R"(, "_solvedPosition": )" + solved + extra + R"(}}]},
      {"id": ")" + id + R"(_tile", "parent": ")" + id + R"(", "transform": {"scale": 0.96}, "components": [
        {"type": "SpriteRenderer", "fields": {"_sprite": "sprites/notes.json#note_0"}},
        {"type": "SetFloatMaterialPropertyBlock", "fields": {"renderer": "@)" + id +
           R"(_tile/SpriteRenderer", "nameOfMaterialProperty": "_Glow"}}]},
      {"id": ")" + id + R"(_hint", "parent": "section", "transform": {"position": )" + solved + R"(}, "components": [
        {"type": "SpriteRenderer"},
        {"type": "SetFloatMaterialPropertyBlock", "fields": {"renderer": "@)" + id +
           R"(_hint/SpriteRenderer", "floatValue": 1, "nameOfMaterialProperty": "_Alpha"}},
        {"type": "Hint", "fields": {"_materialPropertyBlock": "@)" + id + R"(_hint/SetFloatMaterialPropertyBlock"}}]})";
  }
  // Text for one state object. It starts inactive, since the hub switches states on by activating
  // their objects. The comma before the extra fields is added here, so they are passed without
  // one, unlike the extra text of Note.
  static std::string State(const std::string& id, const std::string& type, const std::string& fields) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "active": false, "components": [{"type": ")" + type +
           R"(", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json")" +
           (fields.empty() ? "" : ", " + fields) + "}}]}";
  }
  static std::string SceneJson() {
    std::string notes[] = {"walk", "plain", "pinned", "under", "under2", "spare", "under3"};
    // Read by index together with the names: under is at (4, 0) below the button, under2 at (5, 0)
    // below the rock, and under3 at (-3, 1) below the well. Moving a note or one of these objects
    // means changing the other too.
    const int xs[] = {0, 2, -2, 4, 5, 2, -3}, ys[] = {0, 0, 0, 0, 0, 2, 1};
    std::string list, hints, board;
    // The count must match the three arrays above; a new note needs a name, an x, a y and a higher
    // bound.
    for (int i = 0; i < 7; ++i) {
      list += std::string(i ? ", " : "") + "\"@" + notes[i] + "/VevazuNote\"";
      hints += std::string(i ? ", " : "") + "\"@" + notes[i] + "_hint/Hint\"";
      // Each note ends in a comma, which is valid because walk_piece always follows the board in
      // the scene text. Only "walk" gets walkable pieces; "pinned" is built like the others at
      // this point.
      board += Note(notes[i], xs[i], ys[i], notes[i] == "walk" ? R"(, "_NavMeshObjects": ["@walk_piece"])" : "") + ",\n";
    }
    const std::string ev = "asset:assets/events/";
    // The masks are bits of the layer numbers: 256 is 1 << 8 for notes, 512 is 1 << 9 for
    // interactive objects, 1024 is 1 << 10 for ground, and 1536 is 512 + 1024. A changed layer
    // needs its masks changed as well. The three objects on layer 9 over notes differ in what they
    // offer: the button is clickable, the well gives an intent, and the rock has just a collider.
    return R"({"objects": [
  {"id": "cam", "name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -2]}, "components": [{"type": "Camera"}]},
  {"id": "input", "name": "Input", "components": [
    {"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}},
    {"type": "InputHandler", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json",
                                         "_default": "@default", "_menu": "@menu"}}]},
  )" + State("default", "InputState_Default", R"("_MoveCamera": "@drag", "_NoteSelection": "@select",
      "_vevazuNotes": 256, "_noteHoverHandler": "@hover/NoteHoverHandler")") + R"(,
  )" + State("drag", "InputState_MoveCamera", R"("_Default": "@default")") + R"(,
  )" + State("select", "InputState_NoteSelection", R"("_Default": "@default", "_MoveCamera": "@drag",
      "_NotePickedUp": "@carry", "_vevazuNoteMask": 256, "_noteSelection": "@marker/NoteSelection",
      "_noteHolder": "@hand/NoteHolder", "_dustFX": "@dust/ParticleSystem", "_dustTransform": "@dust",
      "_interactionMask": 1536, "_interactableMask": 512,
      "_OnStartSelection": ")" + ev + R"(start_selection.json", "_OnPlayerMove": ")" + ev + R"(player_move.json",
      "_OnNotePickedUp": ")" + ev + R"(note_picked_up.json", "_OnNotePickedUpFailed": ")" + ev + R"(note_pickup_failed.json")") + R"(,
  )" + State("carry", "InputState_NotePickedUp", R"("_Default": "@default", "_noteSelection": "@marker/NoteSelection",
      "_noteHolder": "@hand/NoteHolder", "_vevazuNotes": 256, "_hintHighlighter": "@highlighter/HintHighlighter",
      "_OnNotePlaced": ")" + ev + R"(note_placed.json", "_OnResetCameraTimer": ")" + ev + R"(reset_camera_timer.json")") + R"(,
  )" + State("menu", "InputState_Menu", R"("_NavMesh": 1024, "_OnMovePlayer": ")" + ev + R"(menu_move_player.json",
      "_OnResetCameraTiming": ")" + ev + R"(reset_camera_timing.json")") + R"(,
  {"id": "section", "components": [{"type": "NoteSection", "fields": {"_VevazuNotes": [)" + list + R"(],
      "_Hints": [)" + hints + R"(], "_visibleAtStart": true}}]},
  )" + board + R"(
  {"id": "walk_piece", "active": false},
  {"id": "field", "components": [{"type": "PlayingField", "fields": {"_Sections": ["@section/NoteSection"]}},
                                 {"type": "RegisterPlayingField"}]},
  {"id": "hand", "components": [{"type": "NoteHolder", "fields": {"_selection": "@marker/NoteSelection",
                                                                  "_noteHolderFollower": "@follower"}}]},
  {"id": "follower"},
  {"id": "marker", "components": [{"type": "NoteSelection", "fields": {
      "SelectionMaterial": "asset:materials/selection.json", "Settings": "asset:input/settings.json"}}]},
  {"id": "hover", "components": [{"type": "NoteHoverHandler", "fields": {"_inputData": "asset:input/input_data.json"}}]},
  {"id": "highlighter", "components": [{"type": "HintHighlighter", "enabled": false,
                                        "fields": {"_inputData": "asset:input/input_data.json"}}]},
  {"id": "dust", "components": [{"type": "ParticleSystem", "fields": {"_playOnAwake": false, "_startLifetime": 30,
                                                                      "_rateOverTime": 0}}]},
  {"id": "button", "layer": 9, "transform": {"position": [4, 0, 0]}, "components": [
    {"type": "CircleCollider2D", "fields": {"_radius": 0.3}}, {"type": "ProbeClickable"}]},
  {"id": "well", "layer": 9, "transform": {"position": [-3, 1, 0]}, "components": [
    {"type": "CircleCollider2D", "fields": {"_radius": 0.3}}, {"type": "WalkToActionSource"},
    {"type": "IntentAction", "fields": {"_intentSource": "@well/WalkToActionSource"}},
    {"type": "MovementAction", "fields": {"_destination": "@well",
        "_action": [{"target": ")" + ev + R"(lamp_lit.json", "method": "Raise"}]}}]},
  {"id": "rock", "layer": 9, "transform": {"position": [5, 0, 0]}, "components": [
    {"type": "CircleCollider2D", "fields": {"_radius": 0.3}}]},
  {"id": "meadow", "layer": 10, "transform": {"position": [-5, 3, 0]}, "components": [
    {"type": "BoxCollider2D", "fields": {"_size": [2, 2]}}]},
  {"id": "upkeep", "components": [{"type": "NavMeshUpdater", "fields": {
      "_initialNavMesh": "asset:assets/navigation/initial.json", "_navMeshes": ["asset:assets/navigation/bridged.json"]}},
    {"type": "RegisterNavMeshUpdater"}]},
  {"id": "frog", "transform": {"position": [-3, -1, 0]}, "components": [
    {"type": "SpriteRenderer"}, {"type": "NavAgent"}, {"type": "CharacterMovement"},
    {"type": "PlayerEventHandler", "fields": {"_characterMovement": "@frog/CharacterMovement",
                                              "_spriteRenderer": "@frog/SpriteRenderer"}}]}
]})";
  }

  void SetUp() override {
    contentRoot_ = kInputGame;
    RegisterInputGameTypes(Registry());
    Registry().Add<ProbeClickable>("ProbeClickable");
    Registry().Add<WalkToActionSource>("WalkToActionSource");
    GameTest::SetUp();
    GetEngine().AddSystem(&physics_);
    GetEngine().AddSystem(&nav_);
    // Made here and not with the fixture because it needs the engine.
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
    // Stands in for the UI hit test with one hit or none. It reads uiHit_ at the time of the call,
    // so a test can put the pointer over the UI or take it off halfway through.
    InputState::SetUIRaycast([this](Vector2) { return std::vector<bool>(uiHit_ ? 1 : 0, true); });
    // The camera events are static, so they can be subscribed to before a level with a hub is
    // loaded.
    cameraDown_ = InputHandler::OnCameraPointerDown.Subscribe([this] { ++cameraDowns; });
    cameraUp_ = InputHandler::OnCameraPointerUp.Subscribe([this] { ++cameraUps; });
  }
  void TearDown() override {
    // The input system was built on the engine, so it goes before the base class takes the engine
    // down.
    input_.reset();
    GetEngine().RemoveSystem(&nav_);
    // The hook is static and captures this fixture; left in place, it would point to a destroyed
    // object in the next test.
    InputState::SetUIRaycast(nullptr);
    GameTest::TearDown();
  }
  // Loads the level as the scene of a build index (0 starts in the menu state).
  void Load(int buildIndex = 1) {
    Scene* s = GetContent().LoadSceneText(SceneJson(), "states.json", buildIndex);
    ASSERT_NE(s, nullptr);
    GetEngine().SetActiveScene(s);
    // A failed assertion leaves Load but not the test that called it, so the first error in the
    // output is the one to read.
    ASSERT_EQ(Logs().Errors(), 0) << Logs().Text();
    data = FindComponent<InputHandler>("Input")->_inputData.Get();
    // Switched on before the first step, so that whatever this step traces is in the log too.
    Log::SetTracing(true);
    Step();
  }

  // The limit is on the squared distance, so points closer than 0.0001 are equal: 0.00005 apart
  // gives 2.5e-9 and passes, 0.001 gives 1e-6 and fails.
  static bool Near(Vector3 a, Vector3 b) { return (a - b).SqrLength() < 1e-8f; }
  // Ten units on 720 pixels make 72 pixels a unit, so (1, 0, 0) lies 72 pixels from the origin's
  // point. Needs a loaded level for the main camera.
  Vector2 Screen(Vector3 world) const {
    Vector3 p = Camera::Main()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  // The pointer jumps in one go; further frames pass with it at rest on the new place.
  void MoveTo(Vector3 world, int frames = 1) {
    input_->Synthetic().MouseMove(Screen(world));
    Step(frames);
  }
  // The move and the press go in before the same step, so the button goes down at the new place
  // with no hover frame in between. It stays down until Release.
  void Press(Vector3 world) {
    input_->Synthetic().MouseMove(Screen(world));
    input_->Synthetic().MouseButton("left", true);
    Step();
  }
  void Release() {
    input_->Synthetic().MouseButton("left", false);
    Step();
  }
  // Leaves the pointer where it is; a full click takes two calls, one with true and one with
  // false.
  void AlternativePress(bool down) {
    input_->Synthetic().MouseButton("right", down);
    Step();
  }
  // A press held past the hold time.
  void Hold(Vector3 world) {
    // One frame from Press and 27 from the 0.45 s make 28 frames with the button down, and it is
    // still down on return.
    Press(world);
    StepSeconds(0.45f);
  }
  bool Active(const char* state) const { return Find(state)->ActiveSelf(); }
  // The one active state of the machine, or "" / "several".
  std::string ActiveState() const {
    // The first active state gives its name and a second one turns it into "several", which any
    // further one leaves as it is. With default and drag both on, the result goes from "" to
    // "default" to "several".
    std::string found;
    for (const char* s : {"default", "drag", "select", "carry", "menu"})
      if (Active(s)) found = found.empty() ? s : "several";
    return found;
  }
  // Takes the event's file name without folder or ending, as in "note_placed", and counts its
  // lines in the log so far.
  int Raised(const std::string& event) { return Logs().Count("Game event raised: assets/events/" + event + ".json"); }
  // The scene's dust neither plays on awake nor emits over time, so particles here come from a
  // puff a state has set off. They live 30 seconds, so a test can step on for a while before it
  // counts.
  int Dust() const { return FindComponent<ParticleSystem>("dust")->ParticleCount(); }
  VevazuNote* NoteAt(const char* id) const { return FindComponent<VevazuNote>(id); }
  NoteHolder* Hand() const { return FindComponent<NoteHolder>("hand"); }

  PhysicsSystem physics_;
  NavigationSystem nav_;
  std::unique_ptr<InputEngineSystem> input_;
  // The settings asset the hub uses, filled by Load and null before it; not owned.
  InputData* data = nullptr;
  bool uiHit_ = false;
  // Counted from SetUp on, so a test that loads or clicks first should compare with an earlier
  // value.
  int cameraDowns = 0, cameraUps = 0;
  Subscription cameraDown_, cameraUp_;
};
