/*
 * Runs the platform services on a clock and pump that the tests move by hand, so latency, failures
 * and shutdown fall on chosen frames. A test starts an operation, holds its future, steps frames
 * until it settles and reads it with Get, which returns the value or throws the stored error.
 * Accounts come from the services, and names, saving systems and achievements come from an
 * account. The small coroutines await such futures and record whether their code went on or their
 * frame was merely destroyed. The later tests destroy services or promises while work is pending
 * and check that the waiters are released as failed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/services/services.h"
#include "platform/storage/storage.h"
#include "support/temp_folder.h"

namespace {

// The stand-in pumped by hand, with a clock the test moves.
class ServicesTest : public ::testing::Test {
 protected:
  // The storage folder has to be redirected before any operation runs, because saves and
  // achievements are written below it. The clock lambda captures the fixture and reads now_ at
  // each call, so a change to now_ is seen without telling the services.
  void SetUp() override {
    StorageConfig c;
    c.dataDir = dir_ / "data";
    Storage::Configure(c);
    ServicesConfig sc;
    sc.clock = [this] { return now_; };
    services_ = std::make_unique<PlatformServices>(sc);
  }
  void TearDown() override { Storage::Configure({}); }
  // One frame of `dt` seconds.
  void Frame(double dt = 0.1) {
    // Time moves before the pump, so an operation that falls due within this step can complete in
    // this same frame.
    now_ += dt;
    services_->Pump();
  }
  // Pumps until the future settles, and not at all if it already has. The default limit of 50
  // frames is 5 seconds of test time. A failed future makes Get throw, so tests that expect a
  // failure step the frames themselves instead of calling this.
  template <class T>
  T Await(const Future<T>& f, int maxFrames = 50) {
    for (int i = 0; i < maxFrames && !f.IsDone(); ++i) Frame();
    // This check does not stop the function: on a future still pending, the Get below throws
    // std::logic_error and ends the test.
    EXPECT_TRUE(f.IsDone());
    return f.Get();
  }
  std::shared_ptr<PlatformAccount> SignIn() { return Await(services_->EstablishPrimaryAccount()); }

  TempFolder dir_;
  double now_ = 0;
  std::unique_ptr<PlatformServices> services_;
};

// The futures are taken by value so that the coroutine frame owns its copies; references could
// dangle once the caller's temporaries are gone. They are awaited in order, so b settling first
// does not wake the task.
Task<int> AddLater(Future<int> a, Future<int> b) {
  int x = co_await a;
  int y = co_await b;
  co_return x + y;
}

// Turns the outcome into text: "ok" for a value, or the kind and message of a ServiceError. Other
// exception types are not caught here and would stay with the task.
Task<std::string> Describe(Future<int> f) {
  try {
    co_await f;
    co_return "ok";
  } catch (const ServiceError& e) {
    co_return e.Describe();
  }
}

// Sets its flag when destroyed: a task's local that shows the frame went.
struct Probe {
  // Points at a flag of the test, which must outlive the coroutine frame holding the probe.
  bool* destroyed;
  ~Probe() { *destroyed = true; }
};

// Awaits the saving system (an operation whose work holds the services' core),
// then records that its code went on.
Task<int> OpenSaving(std::shared_ptr<PlatformAccount> account, bool* destroyed, bool* resumed) {
  Probe probe{destroyed};
  // If the operation is abandoned, the frame is destroyed while suspended here: the probe's
  // destructor runs, but the assignment to resumed does not.
  auto saving = co_await account->GetSavingSystem();
  *resumed = true;
  co_return saving ? 1 : 0;
}

// A task awaiting another task.
Task<int> Outer(Future<int> inner, bool* destroyed, bool* resumed) {
  Probe probe{destroyed};
  int v = co_await inner;
  *resumed = true;
  co_return v + 1;
}

TEST_F(ServicesTest, TasksResumeWhenTheirFuturesComplete) {
  Promise<int> a, b;
  Task<int> sum = AddLater(a.GetFuture(), b.GetFuture());
  EXPECT_FALSE(sum.IsDone());
  // The task is still suspended on a, so b's value just waits in its future. Once a gets 40, the
  // task runs through both awaits without stopping and returns 40 + 2 = 42, all inside SetValue.
  b.SetValue(2);
  EXPECT_FALSE(sum.IsDone());
  a.SetValue(40);
  ASSERT_TRUE(sum.IsDone());
  EXPECT_EQ(sum.GetFuture().Get(), 42);

  Promise<int> failing;
  Task<std::string> d = Describe(failing.GetFuture());
  failing.SetError(std::make_exception_ptr(ServiceError(ServiceFailure::InvalidAccount, "gone")));
  EXPECT_EQ(d.GetFuture().Get(), "InvalidAccount: gone");
  failing.SetValue(1);  // a settled promise ignores later answers
  EXPECT_TRUE(d.GetFuture().IsDone());
  // The temporary promise lives until the end of the whole expression, so its future is pending,
  // not abandoned, when Get is called. Reading a pending future is a logic error rather than a
  // wait.
  EXPECT_THROW(Promise<int>().GetFuture().Get(), std::logic_error);
}

TEST_F(ServicesTest, OperationsCompleteOnALaterPumpAfterTheirLatency) {
  Future<void> init = services_->Initialize();
  EXPECT_FALSE(init.IsDone());  // never in the calling frame
  Frame();
  EXPECT_TRUE(init.IsDone());

  auto& b = services_->Behaviour(ServiceOperation::EstablishAccount);
  // Both limits have to pass. After nine frames the three-frame latency is long over, but only 0.9
  // of the 1.0 second has gone by, so the account is still pending.
  b.latencyFrames = 3;
  b.latencySeconds = 1.0;
  auto account = services_->EstablishPrimaryAccount();
  for (int i = 0; i < 9; ++i) Frame();  // 0.9 s
  EXPECT_FALSE(account.IsDone());
  // Two frames instead of one, because ten additions of 0.1 in binary floating point can end just
  // short of a full second.
  Frame();
  Frame();
  ASSERT_TRUE(account.IsDone());
  EXPECT_EQ(account.Get()->State(), AccountState::SignedIn);
  EXPECT_EQ(Await(account.Get()->GetName()), "Player");

  // A hanging operation stays pending however many frames pass, and it is the one operation still
  // counted at the end.
  services_->Behaviour(ServiceOperation::AccountName).hang = true;
  auto name = account.Get()->GetName();
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_FALSE(name.IsDone());
  EXPECT_EQ(services_->PendingCount(), 1);
}

TEST_F(ServicesTest, SignInFailuresAreTyped) {
  for (ServiceFailure kind : {ServiceFailure::UserRefused, ServiceFailure::TemporarilyUnavailable}) {
    services_->Behaviour(ServiceOperation::EstablishAccount).failure = kind;
    auto f = services_->EstablishPrimaryAccount();
    // Frames are stepped by hand because Await would rethrow the very error this test wants to
    // inspect.
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(f.Failed());
    try {
      f.Get();
      FAIL();
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.Kind(), kind);
    }
  }
}

TEST_F(ServicesTest, SavesRoundTripThroughTheCloudFolder) {
  auto account = SignIn();
  auto saving = Await(account->GetSavingSystem());
  auto w = Await(saving->OpenForWrite("pondwander"));
  Await(w->Write("save-data", "payload"));
  EXPECT_FALSE(FileExists(Storage::CloudFolder() + "/Player/pondwander/save-data"));  // staged until commit
  Await(w->Commit());
  w->Close();
  std::string bytes;
  // Spells out the path from the temporary folder instead of asking Storage, which pins the cloud
  // folder as a sibling of the data folder.
  ASSERT_TRUE(ReadWholeFile(dir_ / "pondwander-cloud/Player/pondwander/save-data", bytes));
  EXPECT_EQ(bytes, "payload");

  auto r = Await(saving->OpenForRead("pondwander"));
  EXPECT_TRUE(Await(r->Contains("save-data")));
  EXPECT_EQ(Await(r->Read("save-data")), "payload");
  EXPECT_FALSE(Await(r->Contains("other")));
  // A missing file fails the read's future with FileNotFound, while Contains answers false for the
  // same name without failing.
  auto missing = r->Read("other");
  for (int i = 0; i < 3; ++i) Frame();
  try {
    missing.Get();
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.Kind(), ServiceFailure::FileNotFound);
  }
  // A name that would climb out of the account's folder is refused through the future, not by an
  // exception at the call.
  auto escape = saving->OpenForRead("../x");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(escape.Failed());
}

TEST_F(ServicesTest, CommitFailureLeavesTheCloudFileAsItWas) {
  auto saving = Await(SignIn()->GetSavingSystem());
  auto w = Await(saving->OpenForWrite("pondwander"));
  Await(w->Write("save-data", "old"));
  Await(w->Commit());
  // Set after the first commit, so "old" is already in the cloud folder. Only commits are made to
  // fail: the second Write still succeeds, and its staged bytes must not reach the file.
  services_->Behaviour(ServiceOperation::Commit).failure = ServiceFailure::NotEnoughSpace;
  Await(w->Write("save-data", "new"));
  auto c = w->Commit();
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_TRUE(c.Failed());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Storage::CloudFolder() + "/Player/pondwander/save-data", bytes));
  EXPECT_EQ(bytes, "old");
}

TEST_F(ServicesTest, AccountChangesNotifyAndInvalidateTheOldAccount) {
  auto account = SignIn();
  auto achievements = Await(account->GetAchievementSystem());
  achievements->Unlock("click");
  EXPECT_TRUE(achievements->IsUnlocked("click"));
  EXPECT_TRUE(FileExists(Storage::DataFolder() + "/achievements.json"));

  std::vector<std::pair<std::string, AccountState>> changes;
  Subscription s = services_->OnAccountChanged.Subscribe(
      [&](std::shared_ptr<PlatformAccount> a, AccountState st) { changes.emplace_back(a->Id(), st); });
  // A switch raises a single notification, carrying the new account; the old one gets no separate
  // call but is found signed out afterwards.
  services_->SwitchAccount("Other");
  EXPECT_TRUE(changes.empty());  // notified at the next pump, on the main thread
  Frame();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, "Other");
  EXPECT_EQ(account->State(), AccountState::SignedOut);
  // Unlock returns no future, so on a signed-out account it throws at the call.
  // GetAchievementSystem further down reports the same condition through its future.
  EXPECT_THROW(achievements->Unlock("reunited"), ServiceError);

  services_->SignOut();
  Frame();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].second, AccountState::SignedOut);
  auto late = account->GetAchievementSystem();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(late.Failed());
}

TEST_F(ServicesTest, TearDownReleasesPendingOperationsAndTheTasksAwaitingThem) {
  std::shared_ptr<PlatformAccount> account = SignIn();
  services_->Behaviour(ServiceOperation::SavingSystem).hang = true;
  bool innerGone = false, innerResumed = false, outerGone = false, outerResumed = false, callbackRan = false;
  Task<int> inner = OpenSaving(account, &innerGone, &innerResumed);
  // Builds a chain: outer waits on inner, and inner waits on a saving system that hangs. Releasing
  // the innermost operation has to unwind both frames.
  Task<int> outer = Outer(inner, &outerGone, &outerResumed);
  inner.GetFuture().OnDone([&] { callbackRan = true; });
  Future<void> delay = services_->DelayRealtime(60);
  for (int i = 0; i < 5; ++i) Frame();
  // The two are the hanging saving system and the delay, of whose 60 seconds only 0.5 have passed.
  // Tasks are not counted.
  ASSERT_EQ(services_->PendingCount(), 2);

  services_.reset();
  // Released without their code running on: only their locals were destroyed.
  EXPECT_TRUE(innerGone);
  EXPECT_TRUE(outerGone);
  EXPECT_FALSE(innerResumed);
  EXPECT_FALSE(outerResumed);
  EXPECT_FALSE(callbackRan);
  // Whoever asks later finds them failed, at once.
  for (const Future<int>& f : {inner.GetFuture(), outer.GetFuture()}) {
    ASSERT_TRUE(f.Failed());
    // The future has already failed, so Describe runs to its end without suspending and its result
    // can be read with no pump.
    EXPECT_EQ(Describe(f).GetFuture().Get(), "Other: the operation was abandoned before it completed");
  }
  EXPECT_TRUE(delay.Failed());
  // An operation started afterwards fails at once instead of waiting for a pump that never comes.
  Future<std::string> late = account->GetName();
  ASSERT_TRUE(late.Failed());
  try {
    late.Get();
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.Describe(), "Other: the platform services have shut down");
  }
}

TEST_F(ServicesTest, TearDownDuringAPumpDropsWhatThatPumpHadLeft) {
  // A listener of the account's change tears the services down: the second
  // notification of the same pump must not reach the gone services.
  std::shared_ptr<PlatformAccount> account = SignIn();
  // Both changes are queued before any pump, so a single pump has two notifications to deliver.
  services_->SignOut();
  services_->SwitchAccount("Other");
  int raised = 0;
  Subscription listener = services_->OnAccountChanged.Subscribe([&](std::shared_ptr<PlatformAccount>, AccountState) {
    ++raised;
    // Destroys the services from inside their own Pump, which therefore must not touch its object
    // again after calling a listener.
    services_.reset();
  });
  Frame(0);
  EXPECT_EQ(raised, 1);

  // A completion tears them down: the operations due in the same pump are
  // dropped, and the task awaiting one is destroyed, not resumed.
  ServicesConfig sc;
  sc.clock = [this] { return now_; };
  services_ = std::make_unique<PlatformServices>(sc);
  account = SignIn();
  bool gone = false, resumed = false;
  Future<std::string> first = account->GetName();
  // The name and the saving system are requested in the same frame, name first. When the name
  // completes, this callback destroys the services before the saving system's turn comes.
  first.OnDone([&] { services_.reset(); });
  Task<int> second = OpenSaving(account, &gone, &resumed);
  PlatformServices* services = services_.get();
  services->Pump();
  // The future shares ownership of its result, so the name stays readable after the services are
  // gone.
  EXPECT_EQ(first.Get(), "Player");
  EXPECT_TRUE(gone);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(second.GetFuture().Failed());
}

TEST_F(ServicesTest, AFutureIsAbandonedWhenItsLastPromiseGoesUnsettled) {
  bool gone = false, resumed = false;
  // The optionals let the test end each promise's life at a chosen point.
  std::optional<Promise<int>> first(std::in_place), second(std::in_place);
  Future<int> replaced = second->GetFuture();
  *second = *first;  // the promise it held goes unsettled
  EXPECT_TRUE(replaced.Failed());
  Task<int> waiting = Outer(first->GetFuture(), &gone, &resumed);
  first.reset();
  EXPECT_FALSE(gone);  // a copy can still settle it
  second.reset();
  EXPECT_TRUE(gone);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(waiting.GetFuture().Failed());

  // A settled promise going changes nothing.
  std::optional<Promise<int>> settled(std::in_place);
  Future<int> value = settled->GetFuture();
  settled->SetValue(7);
  settled.reset();
  EXPECT_EQ(value.Get(), 7);
}

TEST_F(ServicesTest, DelayCompletesAfterRealSeconds) {
  auto d = services_->DelayRealtime(1.0);
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_FALSE(d.IsDone());
  // A step of 0.2 brings the total to about 1.1 seconds, clear of any rounding at exactly 1.0.
  Frame(0.2);
  EXPECT_TRUE(d.IsDone());
}

}  // namespace
