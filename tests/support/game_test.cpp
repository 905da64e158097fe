/*
 * Builds the log capture, then the engine, then the content over that engine; TearDown resets them
 * in reverse, so each outlives what was made after it. The helpers below use these objects and
 * need SetUp to have run. Loading makes a scene active, stepping then advances the engine.
 */
#include "support/game_test.h"

void GameTest::SetUp() {
  log_ = std::make_unique<LogCapture>();
  FrameClockConfig clock;
  clock.fixed = true;
  clock.fixedFrameSeconds = kFrame;
  clock.utcStartTicks = Time::TicksFromUnixSeconds(1.7e9);
  engine_ = std::make_unique<Engine>(clock);
  ContentConfig cc;
  cc.root = contentRoot_;
  content_ = std::make_unique<Content>(*engine_, Registry(), cc);
  Random::InitState(1);
}

void GameTest::TearDown() {
  Log::SetTracing(false);  // a test that traced leaves the next one quiet
  content_.reset();
  engine_.reset();
  log_.reset();
}

Scene* GameTest::LoadScene(const std::string& json, const std::string& label) {
  int errors = 0;
  Scene* s = content_->LoadSceneText(json, label, -1, &errors);
  loadErrors_ += errors;
  if (s) engine_->SetActiveScene(s);
  return s;
}

void GameTest::Step(int n) {
  for (int i = 0; i < n; ++i) engine_->Step(kFrame);
}

void GameTest::StepDt(float dt, int n) {
  for (int i = 0; i < n; ++i) engine_->Step(dt);
}

void GameTest::StepSeconds(float seconds) {
  // The microsecond taken off absorbs rounding in the summed clock: 0.5 s ends after 30 frames,
  // not 31.
  double end = Time::UnscaledTime() + seconds - 1e-6;
  while (Time::UnscaledTime() < end) engine_->Step(kFrame);
}

SceneObject* GameTest::Find(const std::string& name) const { return engine_->FindObject(name, true); }
