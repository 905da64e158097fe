#include <gtest/gtest.h>

#include "platform/services/services.h"
#include "platform/storage/storage.h"
#include "support/temp_folder.h"

namespace {

// The stand-in pumped by hand, with a clock the test moves.
class ServicesTest : public ::testing::Test {
 protected:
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
    now_ += dt;
    services_->Pump();
  }
  template <class T>
  T Await(const Future<T>& f, int maxFrames = 50) {
    for (int i = 0; i < maxFrames && !f.IsDone(); ++i) Frame();
    EXPECT_TRUE(f.IsDone());
    return f.Get();
  }
  std::shared_ptr<PlatformAccount> SignIn() { return Await(services_->EstablishPrimaryAccount()); }

  TempFolder dir_;
  double now_ = 0;
  std::unique_ptr<PlatformServices> services_;
};

Task<int> AddLater(Future<int> a, Future<int> b) {
  int x = co_await a;
  int y = co_await b;
  co_return x + y;
}

Task<std::string> Describe(Future<int> f) {
  try {
    co_await f;
    co_return "ok";
  } catch (const ServiceError& e) {
    co_return e.Describe();
  }
}

TEST_F(ServicesTest, TasksResumeWhenTheirFuturesComplete) {
  Promise<int> a, b;
  Task<int> sum = AddLater(a.GetFuture(), b.GetFuture());
  EXPECT_FALSE(sum.IsDone());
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
  EXPECT_THROW(Promise<int>().GetFuture().Get(), std::logic_error);
}

TEST_F(ServicesTest, OperationsCompleteOnALaterPumpAfterTheirLatency) {
  Future<void> init = services_->Initialize();
  EXPECT_FALSE(init.IsDone());  // never in the calling frame
  Frame();
  EXPECT_TRUE(init.IsDone());

  auto& b = services_->Behaviour(ServiceOperation::EstablishAccount);
  b.latencyFrames = 3;
  b.latencySeconds = 1.0;
  auto account = services_->EstablishPrimaryAccount();
  for (int i = 0; i < 9; ++i) Frame();  // 0.9 s
  EXPECT_FALSE(account.IsDone());
  Frame();
  Frame();
  ASSERT_TRUE(account.IsDone());
  EXPECT_EQ(account.Get()->State(), AccountState::SignedIn);
  EXPECT_EQ(Await(account.Get()->GetName()), "Player");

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
  ASSERT_TRUE(ReadWholeFile(dir_ / "pondwander-cloud/Player/pondwander/save-data", bytes));
  EXPECT_EQ(bytes, "payload");

  auto r = Await(saving->OpenForRead("pondwander"));
  EXPECT_TRUE(Await(r->Contains("save-data")));
  EXPECT_EQ(Await(r->Read("save-data")), "payload");
  EXPECT_FALSE(Await(r->Contains("other")));
  auto missing = r->Read("other");
  for (int i = 0; i < 3; ++i) Frame();
  try {
    missing.Get();
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.Kind(), ServiceFailure::FileNotFound);
  }
  auto escape = saving->OpenForRead("../x");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(escape.Failed());
}

TEST_F(ServicesTest, CommitFailureLeavesTheCloudFileAsItWas) {
  auto saving = Await(SignIn()->GetSavingSystem());
  auto w = Await(saving->OpenForWrite("pondwander"));
  Await(w->Write("save-data", "old"));
  Await(w->Commit());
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
  services_->SwitchAccount("Other");
  EXPECT_TRUE(changes.empty());  // notified at the next pump, on the main thread
  Frame();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, "Other");
  EXPECT_EQ(account->State(), AccountState::SignedOut);
  EXPECT_THROW(achievements->Unlock("reunited"), ServiceError);

  services_->SignOut();
  Frame();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].second, AccountState::SignedOut);
  auto late = account->GetAchievementSystem();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(late.Failed());
}

TEST_F(ServicesTest, DelayCompletesAfterRealSeconds) {
  auto d = services_->DelayRealtime(1.0);
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_FALSE(d.IsDone());
  Frame(0.2);
  EXPECT_TRUE(d.IsDone());
}

}  // namespace
