#include "platform/core/core.h"
#include "support/game_test.h"

TEST(EventTest, SnapshotSemanticsAndRaiiSubscriptions) {
  Event<int> ev;
  std::vector<std::string> calls;
  Subscription late;
  Subscription b;
  // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
  // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  Subscription a = ev.Subscribe([&](int v) {
    calls.push_back("a" + std::to_string(v));
    // Added during the raise: not called by it.
    late = ev.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });
    // Removed during the raise: still runs in it.
    b.Reset();
  });
  b = ev.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
#pragma GCC diagnostic pop
  ev.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  a.Reset();
  ev.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"late2"}));
  {
    Subscription scoped = ev.Subscribe([&](int) { calls.push_back("scoped"); });
  }
  calls.clear();
  ev.Raise(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"late3"}));
}

TEST(EventTest, SubscriptionOutlivingItsEventIsHarmless) {
  Subscription s;
  {
    Event<> ev;
    s = ev.Subscribe([] {});
    EXPECT_EQ(ev.Count(), 1u);
  }
  s.Reset();
  SUCCEED();
}
