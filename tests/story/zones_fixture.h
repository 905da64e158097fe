#pragma once
// The dialogue scene of dialogue_fixture.h with what talk zones, hints, starters and
// story triggers need: physics for the trigger volumes, a headless renderer of the
// canvas's 800 x 600 for renderer visibility, the player (tagged "Player", with a
// kinematic body, its facade and a sprite), the fixture story "zones" and stand-ins
// for the two services the story asks for: the current level's story and the
// camera's framing calls.

#include <memory>
#include <string>
#include <vector>

#include "characters/characters.h"
#include "dialogue_fixture.h"
#include "foundation/triggers.h"
#include "platform/physics/physics.h"
#include "story/story_services.h"

// Serves ICurrentLevelStory from its fields; registers itself when created.
class LevelStoryStandIn : public Component, public ICurrentLevelStory {
 public:
  Ref<StoryWrapper> _story;
  std::string _identifier = "level01";
  template <class B>
  static void Describe(B& t) {
    t.Field("_story", &LevelStoryStandIn::_story);
    t.Field("_identifier", &LevelStoryStandIn::_identifier);
  }
  void Awake() override { Referencer::Instance()->Register<ICurrentLevelStory>(this); }
  StoryWrapper* CurrentLevelStory() const override { return _story.Get(); }
  std::string CurrentLevelIdentifier() const override { return _identifier; }
};

// Records the camera calls; framing while `framing` is set. Registers itself when created.
class CameraFramingStandIn : public Component, public ICameraFraming {
 public:
  bool framing = false;
  int follows = 0;
  std::vector<std::string> framed;  // names of the framed objects
  void Awake() override { Referencer::Instance()->Register<ICameraFraming>(this); }
  bool IsControllingCamera() const override { return framing; }
  void FollowTransform() override { ++follows; }
  void ForceFrame(Transform* target) override { framed.push_back(target ? target->Owner().Name() : "none"); }
};

class ZonesTest : public DialogueTest {
 protected:
  void SetUp() override {
    RegisterPhysicsTypes(Registry());
    RegisterTriggerTypes(Registry());
    RegisterNavigationTypes(Registry());
    RegisterCharacterTypes(Registry());
    Registry().Add<LevelStoryStandIn>("LevelStoryStandIn");
    Registry().Add<CameraFramingStandIn>("CameraFramingStandIn");
    DialogueTest::SetUp();
    GetEngine().AddSystem(&physics_);
    RenderConfig rc;
    rc.headless = true;
    rc.width = 800;
    rc.height = 600;
    render_ = std::make_unique<RenderSystem>(rc);
    GetEngine().AddSystem(render_.get());
    ResetOneLiners();
  }
  void TearDown() override {
    GetEngine().RemoveSystem(render_.get());
    GetEngine().RemoveSystem(&physics_);
    DialogueTest::TearDown();
    render_.reset();
    ResetOneLiners();
  }
  static void ResetOneLiners() {
    OneLiner::s_hasBubble = false;
    OneLiner::s_nextLineAllowedAt = -1;
  }

  // The services, the player at (-20, 0) and `extra`, on the dialogue scene. With
  // `levelStory` false the level record has no story.
  void LoadZones(const std::vector<std::string>& extra = {}, bool levelStory = true) {
    std::vector<std::string> objects = {
        std::string(R"({ "id": "services", "name": "Services", "components": [
          { "type": "LevelStoryStandIn", "fields": { "_story": )") +
            (levelStory ? R"("asset:assets/stories/zones.json")" : "null") + R"( } },
          { "type": "CameraFramingStandIn" } ] })",
        R"({ "id": "player", "name": "Vevazu", "tag": "Player", "transform": { "position": [-20, 0, 0] },
             "components": [ { "type": "Rigidbody", "fields": { "_isKinematic": true } },
                             { "type": "SphereCollider", "fields": { "_radius": 0.1 } },
                             { "type": "NavAgent" }, { "type": "CharacterMovement" },
                             { "type": "PlayerEventHandler", "fields": { "_characterMovement": "@player/CharacterMovement",
                                 "_spriteRenderer": "@playerSprite/SpriteRenderer" } },
                             { "type": "RegisterPlayerEventHandler" } ] })",
        R"({ "id": "playerSprite", "name": "Vevazu Sprite", "parent": "player", "transform": { "position": [0, 0.3, 0] },
             "components": [ { "type": "SpriteRenderer", "fields": { "_sprite": "sprites/frog.json#frog_0" } } ] })"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    LoadDialogue(objects);
    zones_ = GetContent().LoadAsset<StoryWrapper>("assets/stories/zones.json");
    ASSERT_NE(zones_, nullptr);
    camera_ = FindComponent<CameraFramingStandIn>("Services");
    player_ = &Find("Vevazu")->GetTransform();
    frog_ = FindComponent<PlayerEventHandler>("Vevazu");
  }

  // A talk zone object `id` at (x, 0) with an enter volume of radius 1 and an exit
  // volume of radius 2 as children; `fields` are more StoryCollider fields.
  static std::string Zone(const std::string& id, const std::string& knot, const std::string& behaviour, float x,
                          const std::string& fields = "", const std::string& type = "StoryCollider") {
    std::string px = std::to_string(x);
    return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "transform": { "position": [)" + px + R"(, 0, 0] },
        "components": [ { "type": ")" + type + R"(", "fields": { "_knot": ")" + knot +
           R"(", "_knotFinishedBehaviour": ")" + behaviour + R"(", "_enterZone": "@)" + id + R"(_enter/TriggerZone",
           "_exitZone": "@)" + id + R"(_exit/TriggerZone")" + fields + R"( } } ] },
      { "id": ")" + id + R"(_enter", "name": ")" + id + R"(_enter", "parent": ")" + id + R"(", "components": [
          { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 1 } }, { "type": "TriggerZone" } ] },
      { "id": ")" + id + R"(_exit", "name": ")" + id + R"(_exit", "parent": ")" + id + R"(", "components": [
          { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 2 } }, { "type": "TriggerZone" } ] })";
  }

  // A hinter object `id` under the speaker object `speaker` with a sprite of its own.
  static std::string Hinter(const std::string& id, const std::string& speaker, const std::string& fields = "") {
    return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "parent": ")" + speaker + R"(", "components": [
        { "type": "SpriteRenderer", "fields": { "_sprite": "sprites/frog.json#frog_0" } },
        { "type": "DialogueHinter", "fields": { "_renderer": "@)" + id + R"(/SpriteRenderer", "_speaker": "@)" +
           speaker + R"(/Speaker", "_speechbubbleHintTemplate": "template:templates/hint.json")" + fields + " } } ] }";
  }

  // Puts the player at (x, y) and lets the physics report its contacts.
  void MovePlayer(float x, float y = 0) {
    player_->SetPosition({x, y, 0});
    Step(2);
  }
  // Continues the held dialogue to its end, skipping every reveal.
  void FinishDialogue() {
    for (int i = 0; i < 20 && runner_->HasStory(); ++i) {
      if (!runner_->LineDisplayFinished()) runner_->ContinueDialogue();
      runner_->ContinueDialogue();
      Step();
    }
  }
  // The knot of the held dialogue's first entry ("" while idle).
  std::string RunningKnot() const { return runner_->_activeKnots.empty() ? "" : runner_->_activeKnots.front(); }

  PhysicsSystem physics_;
  std::unique_ptr<RenderSystem> render_;
  StoryWrapper* zones_ = nullptr;
  CameraFramingStandIn* camera_ = nullptr;
  Transform* player_ = nullptr;
  PlayerEventHandler* frog_ = nullptr;
};
