#pragma once
// A small cast for the command facades: the frog (a PlayerEventHandler with an
// input-listener child and a kinematic body), a newt with the base facade, and a
// navigation-mesh updater over one 10 x 10 ground mesh.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "character_fixture.h"
#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "platform/audio/audio.h"

// An intent that journals its calls ("name.Operation").
struct ProbeIntent : ICharacterIntent {
  ProbeIntent(std::vector<std::string>& journal, std::string name, std::optional<Vector3> destination = std::nullopt)
      : journal_(journal), name_(std::move(name)), destination(destination) {}
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return destination; }
  void OnAssigned(CharacterEventHandler&) override { Note("OnAssigned"); }
  void OnArrived(CharacterEventHandler& h) override {
    Note("OnArrived");
    h.ResolveCurrentIntent();
  }
  void OnCancelled(CharacterEventHandler&) override { Note("OnCancelled"); }
  void Recalculate(CharacterEventHandler&) override { Note("Recalculate"); }
  bool IsValid(CharacterEventHandler&) override { return valid; }

  std::vector<std::string>& journal_;
  std::string name_;
  std::optional<Vector3> destination;
  bool valid = true;

 private:
  void Note(const char* op) { journal_.push_back(name_ + "." + op); }
};

class FacadeTest : public CharacterTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    RegisterAudioTypes(Registry());
    CharacterTest::SetUp();
    GetEngine().AddSystem(&physics_);
    for (const char* p : {"jumping", "grabbingFly"}) {
      AnimatorParameter param;
      param._name = p;
      controller_->_parameters.push_back(param);
    }
    ActivePlayer::Instance = nullptr;
  }
  void TearDown() override {
    GetEngine().RemoveSystem(&physics_);
    CharacterTest::TearDown();
  }

  // The fields every facade of object `id` takes from its own components.
  static std::string FacadeFields(const std::string& id) {
    return R"("_characterMovement": "@)" + id + R"(/CharacterMovement", "_animator": "@)" + id +
           R"(/Animator", "_spriteRenderer": "@)" + id + R"(/SpriteRenderer", "_sortingGroup": "@)" + id +
           R"(/SortingGroup")";
  }

  // The frog at (2, 5), the newt at (6, 5), the updater; `more` adds objects.
  // `expectedErrors`: content errors the extra objects are meant to cause.
  void LoadCast(const std::string& more = "", int expectedErrors = 0) {
    std::string frogParts = R"(, {"type": "SortingGroup"},
        {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider", "fields": {"_radius": 0.2}},
        {"type": "PlayerEventHandler", "fields": {)" + FacadeFields("frog") +
                            R"(, "_inputListener": "@listener", "_collider": "@frog/SphereCollider"}})";
    std::string newtParts = R"(, {"type": "SortingGroup"}, {"type": "CharacterEventHandler", "fields": {)" +
                            FacadeFields("newt") + "}}";
    LoadScene(R"({"objects": [
      {"id": "updater", "components": [{"type": "NavMeshUpdater", "fields": {
         "_initialNavMesh": "asset:assets/navigation/facade_ground.json",
         "_navMeshes": ["asset:assets/navigation/facade_ground.json"]}}, {"type": "RegisterNavMeshUpdater"}]},
      )" + CharacterJson("frog", 2, 5, R"({"_speed": 3})", frogParts) +
              R"(, {"id": "listener", "parent": "frog"}, )" +
              CharacterJson("newt", 6, 5, R"({"_speed": 3})", newtParts) + more + "]}");
    ASSERT_EQ(LoadErrors(), expectedErrors) << Logs().Text();
    Find("frog")->SetTag("Player");
    for (const char* id : {"frog", "newt"}) FindComponent<Animator>(id)->SetController(controller_);
    frog_ = FindComponent<PlayerEventHandler>("frog");
    newt_ = FindComponent<CharacterEventHandler>("newt");
    updater_ = FindComponent<NavMeshUpdater>("updater");
  }

  std::shared_ptr<ProbeIntent> Probe(const std::string& name, std::optional<Vector3> destination = std::nullopt) {
    return std::make_shared<ProbeIntent>(journal_, name, destination);
  }
  int Journaled(const std::string& entry) const {
    return static_cast<int>(std::count(journal_.begin(), journal_.end(), entry));
  }
  // A finished stage swap of the updater (OnSwappedNavMesh two frames on).
  void Swap() {
    updater_->UpdateNavMesh(std::vector<Ref<NavMeshLink>>{});
    Step(3);
    ASSERT_FALSE(updater_->IsSwapping());
  }
  // The movement driver's arrival report.
  static void ReportArrival(CharacterEventHandler* h) { h->GetCharacterMovement()->OnDestinationReached.Raise(); }
  static Vector3 Position(CharacterEventHandler* h) { return h->GetTransform().Position(); }

  PhysicsSystem physics_;
  PlayerEventHandler* frog_ = nullptr;
  CharacterEventHandler* newt_ = nullptr;
  NavMeshUpdater* updater_ = nullptr;
  std::vector<std::string> journal_;
};
