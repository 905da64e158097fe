#pragma once
// The engine fixture of the tests: an Engine on a fixed frame clock, a Content
// over the global type registry (rooted at tests/fixtures unless told otherwise),
// and a capture of the log.
//
//   class MyTest : public GameTest {
//    protected:
//     void SetUp() override { RegisterFoundationTypes(Registry()); GameTest::SetUp(); }
//   };
//   TEST_F(MyTest, X) { LoadScene(R"({"objects": [...]})"); Step(3); EXPECT_EQ(...); }

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/content/content.h"
#include "platform/core/core.h"

class GameTest : public ::testing::Test {
 protected:
  // Frame time of Step(), in seconds.
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override;
  void TearDown() override;

  TypeRegistry& Registry() { return TypeRegistry::Global(); }
  Engine& GetEngine() { return *engine_; }
  Content& GetContent() { return *content_; }
  LogCapture& Logs() { return *log_; }

  // Loads scene JSON into a new active scene and returns it; content errors are
  // counted into LoadErrors().
  Scene* LoadScene(const std::string& json, const std::string& label = "test-scene.json");
  int LoadErrors() const { return loadErrors_; }
  // Runs n frames of kFrame seconds (or dt).
  void Step(int n = 1);
  void StepSeconds(float seconds);  // whole frames until at least `seconds` passed
  void StepDt(float dt, int n = 1);
  // The first object with this name in any loaded scene (inactive included).
  SceneObject* Find(const std::string& name) const;
  template <class T>
  T* FindComponent(const std::string& objectName) const {
    SceneObject* o = Find(objectName);
    return o ? o->GetComponent<T>() : nullptr;
  }

  std::string contentRoot_ = "tests/fixtures";

 private:
  std::unique_ptr<LogCapture> log_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Content> content_;
  int loadErrors_ = 0;
};
