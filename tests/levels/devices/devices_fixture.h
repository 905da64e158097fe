#pragma once
// A level of two islands, x 0..9 and 11..20 (y 0..10), with a navigation-mesh
// updater, the frog (a PlayerEventHandler with an input-listener child) at
// (2, 5), a newt with the base facade at (2, 8), a camera stand-in for the
// ladder's follow request, and whatever objects a test adds. Counter records
// the calls of configured events.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "characters/character_fixture.h"
#include "foundation/foundation.h"
#include "foundation/singleton.h"
#include "levels/levels.h"
#include "platform/audio/audio.h"

// Records every call a configured event makes on it.
class Counter : public Component {
 public:
  std::vector<std::string> calls;
  template <class B>
  static void Describe(B& t) {
    t.Operation("Count", ValueKind::None, [](Counter& c, const Value&) { c.calls.push_back("Count"); });
    t.Operation("CountInt", ValueKind::Int,
                [](Counter& c, const Value& v) { c.calls.push_back(std::to_string(ValueAs<int>(v))); });
  }
  int Count(const std::string& call = "Count") const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
};

// The camera stand-in: takes the ladder's follow requests.
class FollowRequestStub : public Component, public ICameraFollowRequest {
 public:
  int requests = 0;
  void RequestFollow(Transform*) override { ++requests; }
};

class DevicesTest : public CharacterTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterAudioTypes(Registry());
    RegisterLevelTypes(Registry());
    Registry().Add<Counter>("Counter");
    Registry().Add<FollowRequestStub>("FollowRequestStub");
    CharacterTest::SetUp();
    GetEngine().AddSystem(&physics_);
    AudioEngineConfig audio;
    audio.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), audio);
    for (const char* p : {"jumping", "grabbingFly"}) AddParameter(p, AnimatorParameterType::Bool);
    for (const char* p : {"wakeup", "wokenUp"}) AddParameter(p, AnimatorParameterType::Trigger);
    AnimatorState sleep;
    sleep._name = "Vevazu_GoToSleep";
    controller_->_states.push_back(sleep);
    ActivePlayer::Instance = nullptr;
    MovementEventFinder<FatFlyEvent>::s_Events.clear();
    MovementEventFinder<MoleHillEvent>::s_Events.clear();
  }
  void TearDown() override {
    audio_.reset();
    GetEngine().RemoveSystem(&physics_);
    CharacterTest::TearDown();
  }
  void AddParameter(const char* name, AnimatorParameterType type) {
    AnimatorParameter param;
    param._name = name;
    param._type = type;
    controller_->_parameters.push_back(param);
  }

  static std::string FacadeFields(const std::string& id) {
    return R"("_characterMovement": "@)" + id + R"(/CharacterMovement", "_animator": "@)" + id +
           R"(/Animator", "_spriteRenderer": "@)" + id + R"(/SpriteRenderer", "_sortingGroup": "@)" + id +
           R"(/SortingGroup")";
  }

  // The level with `more` objects (JSON, each preceded by a comma). The frog's
  // extra components come in `frogExtra`, the newt's agent fields in `newtAgent`.
  void LoadLevel(const std::string& more = "", int expectedErrors = 0, const std::string& frogExtra = "",
                 const std::string& newtAgent = R"({"_speed": 3})") {
    std::string frogParts = R"(, {"type": "SortingGroup"}, {"type": "PlayerEventHandler", "fields": {)" +
                            FacadeFields("frog") + R"(, "_inputListener": "@listener"}})" + frogExtra;
    std::string newtParts = R"(, {"type": "SortingGroup"}, {"type": "CharacterEventHandler", "fields": {)" +
                            FacadeFields("newt") + "}}";
    LoadScene(R"({"objects": [
      {"id": "updater", "components": [{"type": "NavMeshUpdater", "fields": {
         "_initialNavMesh": "asset:assets/navigation/devices_level.json",
         "_navMeshes": ["asset:assets/navigation/devices_level.json"]}}, {"type": "RegisterNavMeshUpdater"}]},
      {"id": "camera", "components": [{"type": "FollowRequestStub"}]},
      {"id": "counter", "components": [{"type": "Counter"}]},
      )" + CharacterJson("frog", 2, 5, R"({"_speed": 3})", frogParts) +
              R"(, {"id": "listener", "parent": "frog"}, )" + CharacterJson("newt", 2, 8, newtAgent, newtParts) +
              more + "]}");
    ASSERT_EQ(LoadErrors(), expectedErrors) << Logs().Text();
    Find("frog")->SetTag("Player");
    for (const char* id : {"frog", "newt"}) FindComponent<Animator>(id)->SetController(controller_);
    if (Referencer* r = Referencer::Instance())
      r->Register<ICameraFollowRequest>(FindComponent<FollowRequestStub>("camera"));
    frog_ = FindComponent<PlayerEventHandler>("frog");
    newt_ = FindComponent<CharacterEventHandler>("newt");
    updater_ = FindComponent<NavMeshUpdater>("updater");
    counter_ = FindComponent<Counter>("counter");
  }

  // What a tap on the source does (IntentAction): a fresh intent to the character.
  static void Tap(IntentSource* source, CharacterEventHandler* character) { character->SetIntent(source->GetIntent()); }
  // A finished stage swap (OnSwappedNavMesh two frames on).
  void Swap() {
    updater_->UpdateNavMesh(std::vector<Ref<NavMeshLink>>{});
    Step(3);
    ASSERT_FALSE(updater_->IsSwapping());
  }
  static Vector3 Position(const Component* c) { return c->GetTransform().Position(); }
  static float PlaneDistance(Vector3 a, Vector3 b) { return Vector2::Distance(a.XY(), b.XY()); }
  // Steps until the character has stood idle for three frames with no intent
  // but a walk to where it stands (a stop); the frames, or -1. The frame
  // between an arrival and a queued move is not settled.
  int StepUntilSettled(CharacterEventHandler* h, int maxFrames = 1500) {
    int idle = 0;
    return StepUntil(
        [h, &idle] {
          auto* walk = dynamic_cast<MoveToPositionIntent*>(h->GetIntent());
          bool stopped = !h->GetIntent() || (walk && PlaneDistance(walk->Target(), Position(h)) < 0.2f);
          idle = stopped && Is<MovementState_Idle>(h->GetCharacterMovement()) ? idle + 1 : 0;
          return idle >= 3;
        },
        maxFrames);
  }

  PhysicsSystem physics_;
  std::unique_ptr<AudioEngine> audio_;
  PlayerEventHandler* frog_ = nullptr;
  CharacterEventHandler* newt_ = nullptr;
  NavMeshUpdater* updater_ = nullptr;
  Counter* counter_ = nullptr;
};
