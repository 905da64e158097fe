/*
 * Puts a navigation system into the engine and builds walking characters from scene JSON for the
 * character tests. SetUp registers the component types, adds nav_ to the engine and fills one
 * animator controller; Spawn then loads a character whose parts refer to each other by object id
 * and hands it that controller. Tests drive the character frame by frame with StepUntil and ask
 * for its movement state with Is.
 */
#pragma once
// A level with a navigation system and characters made from scene JSON.
#include <string>

#include "characters/characters.h"
#include "platform/physics/physics.h"
#include "support/game_test.h"

inline NavPolygon TestQuad(float x0, float y0, float x1, float y1, int area = NavArea::Walkable) {
  return NavPolygon{{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, area};
}

class CharacterTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterNavigationTypes(Registry());
    RegisterPhysicsTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterAnimationTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    RegisterCharacterTypes(Registry());
    GameTest::SetUp();
    GetEngine().AddSystem(&nav_);
    controller_ = GetContent().CreateAsset<AnimatorController>("frog-controller");
    for (const char* p : {"walking", "swimming"}) {
      AnimatorParameter param;
      param._name = p;
      controller_->_parameters.push_back(param);
    }
    for (const char* s : {"Vevazu_Idle", "Vevazu_Sleeping"}) {
      AnimatorState state;
      state._name = s;
      controller_->_states.push_back(state);
    }
  }
  void TearDown() override {
    GetEngine().RemoveSystem(&nav_);
    GameTest::TearDown();
  }

  // The JSON of a walking character object named `id` at (x, y).
  static std::string CharacterJson(const std::string& id, float x, float y, const std::string& agentFields = "{}",
                                   const std::string& extra = "") {
    // `extra` lands straight after the CharacterMovement entry, inside the component array, so it
    // must be empty or start with a comma.
    return R"({"id": ")" + id + R"(", "transform": {"position": [)" + std::to_string(x) + "," + std::to_string(y) +
           R"(, 0]}, "components": [
        {"type": "NavAgent", "fields": )" + agentFields + R"(},
        {"type": "NavAgentRotation2D"}, {"type": "Animator"}, {"type": "SpriteRenderer"},
        {"type": "CharacterMovement", "fields": {"_animator": "@)" + id + R"(/Animator", "_sprite": "@)" + id +
           R"(/SpriteRenderer"}})" + extra + "]}";
  }
  CharacterMovement* Spawn(const std::string& id, float x, float y, const std::string& agentFields = "{}",
                           const std::string& extra = "") {
    LoadScene(R"({"objects": [)" + CharacterJson(id, x, y, agentFields, extra) + "]}");
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    FindComponent<Animator>(id)->SetController(controller_);
    return FindComponent<CharacterMovement>(id);
  }
  template <class S>
  static bool Is(CharacterMovement* m) {
    // typeid matches the exact state class: a class derived from S does not count, and a missing
    // state gives false.
    return m->GetState() && typeid(*m->GetState()) == typeid(S);
  }
  // Steps until the predicate holds; the number of frames, or -1.
  template <class F>
  int StepUntil(F pred, int maxFrames = 1500) {
    // The predicate is first asked after one step, so a success is at least 1 and callers can
    // assert a result above 0.
    for (int i = 1; i <= maxFrames; ++i) {
      Step();
      if (pred()) return i;
    }
    return -1;
  }

  NavigationSystem nav_;
  AnimatorController* controller_ = nullptr;
};
