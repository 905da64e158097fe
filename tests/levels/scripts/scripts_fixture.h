#pragma once
// The cast of the level-script tests: the facades' frog and newt on their ground
// mesh, the types of the story, the puzzle and the camera, the level scripts'
// story (knots "meetmolly02" … "vevazu_im_busch", variable "pickedup_babies"),
// and a journal of every knot started.
#include <string>
#include <vector>

#include "characters/facade_fixture.h"
#include "input/camera/camera.h"
#include "levels/levels.h"
#include "puzzle/puzzle.h"
#include "story/story.h"

class ScriptsTest : public FacadeTest {
 protected:
  static constexpr const char* kStory = "asset:assets/stories/level_scripts.json";

  void SetUp() override {
    RegisterStoryTypes(Registry());
    RegisterPuzzleTypes(Registry());
    RegisterCameraTypes(Registry());
    RegisterLevelTypes(Registry());
    FacadeTest::SetUp();
    WorldFacts::Reset();
    FliesFriendsOrFood::s_food = false;
    knotStarted_ = StoryWrapper::OnStartDialogueAtKnot.Subscribe(
        [this](StoryWrapper*, const std::string& knot) { knots_.push_back(knot); });
  }
  void TearDown() override {
    knotStarted_.Reset();
    FacadeTest::TearDown();
    FliesFriendsOrFood::s_food = false;
  }

  std::vector<std::string> knots_;

 private:
  Subscription knotStarted_;
};
