#pragma once
// A scene fixture for code that reads the process-wide world facts: the set and the
// probe journal start empty, and the set is left empty for the next test.

#include "../platform/core/probe.h"
#include "foundation/foundation.h"
#include "support/game_test.h"

class FactsFixture : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterProbeTypes(Registry());
    GameTest::SetUp();
    WorldFacts::Reset();
    Journal().clear();
  }
  void TearDown() override {
    WorldFacts::Reset();
    GameTest::TearDown();
  }
};
