/*
 * Checks sign-in, achievement unlocks and cloud slot calls against simulated platform services
 * whose latency and failures are set per operation through Behaviour. Calls that reach the
 * platform return futures that finish as frames are stepped, so the tests pump the engine before
 * reading a result. The account service signs in by itself at start-up, so a delay or failure
 * meant for that attempt has to be set before the service is first asked for. Unlocks and cloud
 * calls depend on how that sign-in ended, and results are judged by log lines, returned values and
 * the stored achievements.
 */
#include <gtest/gtest.h>

#include "persistence_fixture.h"

namespace {

class AccountTest : public PersistenceTest {
 protected:
  PlatformAccountService* Accounts() { return PlatformAccountService::Instance(); }
  // The account service's start-up: initialisation and the first sign-in.
  PlatformAccountService* Started() {
    PlatformAccountService* a = Accounts();
    // Done means that the attempt has ended, not that it succeeded: tests with a refused sign-in
    // come through here too.
    EXPECT_TRUE(StepUntil([&] { return a->WaitForInitializationAsync().IsDone(); }));
    return a;
  }
  template <class T>
  T Await(const Future<T>& f) {
    // Frames have to be stepped while waiting, 600 at most, because the platform answers only as
    // the engine runs.
    EXPECT_TRUE(StepUntil([&] { return f.IsDone(); }));
    return f.Get();
  }
  // Gives an empty string when no achievement has been stored, which the signed-out test relies
  // on.
  std::string Unlocks() {
    std::string s;
    ReadWholeFile(Storage::DataFolder() + "/achievements.json", s);
    return s;
  }
  // A scene with the registered achievement service and one unlock component.
  UnlockAchievement* AchievementScene(Achievements which) {
    // The registration component is what lets UnlockAchievement find the service;
    // UnlockWithoutARegisteredServiceDoesNothing shows the same component without it.
    LoadScene(R"({"objects": [
      {"id": "svc", "name": "Achievements", "components": [
        {"type": "PlatformAchievementService"}, {"type": "RegisterIAchievementService"}]},
      {"id": "u", "name": "Unlock", "components": [{"type": "UnlockAchievement"}]}]})");
    auto* u = FindComponent<UnlockAchievement>("Unlock");
    // Unlock uses the value held at the time of the call, so tests can change it between two
    // unlocks in one scene.
    u->_achievement = which;
    return u;
  }
};

TEST_F(AccountTest, StartUpSignsInOnce) {
  PlatformAccountService* a = Started();
  EXPECT_TRUE(a->IsAuthenticated());
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<b>Account</b>: signed in."), 1);
  EXPECT_EQ(Await(a->Account->GetName()), "Player");
  // Signed in already: true at once, nothing logged.
  Future<bool> again = a->ManualSignInAsync();
  ASSERT_TRUE(again.IsDone());
  EXPECT_TRUE(again.Get());
  EXPECT_EQ(Logs().Count("<b>Account</b>"), 1);
}

TEST_F(AccountTest, ConcurrentSignInsShareOneAttempt) {
  // Twenty frames of latency keep the start-up attempt open past Step(3), so both manual calls
  // arrive while it is still running.
  Services().Behaviour(ServiceOperation::EstablishAccount).latencyFrames = 20;
  PlatformAccountService* a = Accounts();
  Step(3);  // the start-up attempt is waiting for the platform
  Future<bool> first = a->ManualSignInAsync();
  Future<bool> second = a->ManualSignInAsync();
  EXPECT_EQ(Services().PendingCount(), 1);  // one platform request only
  EXPECT_TRUE(Await(first));
  // Needs no further frame: the second future ends together with the first because both wait for
  // the same attempt.
  EXPECT_TRUE(second.IsDone() && second.Get());
  EXPECT_EQ(Logs().Count("<b>Account</b>: signed in."), 1);
}

TEST_F(AccountTest, SignInFailuresAreLoggedByKind) {
  struct Case {
    std::optional<ServiceFailure> failure;
    bool supported;
    LogLevel level;
    const char* line;
  };
  // The first three cases fail the platform call; the last sets no failure and switches account
  // support off instead. Only the unexpected kind is logged as an error, and its line carries the
  // kind, Other.
  const Case cases[] = {
      {ServiceFailure::UserRefused, true, LogLevel::Warning, "<b>Account</b>: user declined sign-in. Running offline."},
      {ServiceFailure::TemporarilyUnavailable, true, LogLevel::Warning,
       "<b>Account</b>: sign-in temporarily unavailable. simulated failure"},
      {ServiceFailure::Other, true, LogLevel::Error, "<b>Account</b>: unexpected sign-in failure. Other: simulated failure"},
      {std::nullopt, false, LogLevel::Warning, "<b>Account</b>: no primary account support on this platform."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both settings must be in place before the service is asked for, since its start-up attempt
    // already runs under them.
    Services().Behaviour(ServiceOperation::EstablishAccount).failure = c.failure;
    Services().Config().primaryAccountSupported = c.supported;
    Logs().Clear();
    PlatformAccountService* a = Accounts();
    Future<bool> manual = a->ManualSignInAsync();  // shares the start-up attempt, or makes the next
    EXPECT_FALSE(Await(manual));
    Await(a->WaitForInitializationAsync());
    EXPECT_FALSE(a->IsAuthenticated());
    // At least one and not exactly one: a manual call that misses the start-up attempt makes its
    // own and logs the line again.
    EXPECT_GE(Logs().Count(c.level, c.line), 1) << Logs().Text();
    // Removes the service and steps a frame, so the next pass begins with a new one and a new
    // start-up attempt.
    Object::Destroy(&a->Owner());
    Step();
  }
}

TEST_F(AccountTest, AccountChangesAreReported) {
  PlatformAccountService* a = Started();
  int changes = 0;
  Subscription s = a->OnAccountChanged.Subscribe([&] { ++changes; });
  Services().SignOut();
  // The sign-out happens on the platform side; the frame lets the service take notice of it.
  Step();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(a->IsAuthenticated());
  // The count was checked before this sign-in, so the test leaves open whether signing in raises
  // OnAccountChanged too.
  EXPECT_TRUE(Await(a->ManualSignInAsync()));
  EXPECT_TRUE(a->IsAuthenticated());
}

TEST_F(AccountTest, UnlockAchievementMapsItsValueToTheIdentifier) {
  Started();
  // The bare number pins the value behind the identifier: inserting or reordering achievements
  // before 10 would make this test fail.
  UnlockAchievement* u = AchievementScene(static_cast<Achievements>(10));
  u->Unlock();
  Step(5);
  EXPECT_NE(Unlocks().find("\"no_biddy_gets_left_behind\""), std::string::npos) << Unlocks();
  EXPECT_EQ(Logs().Warnings(), 0) << Logs().Text();

  // 99 has no identifier, and the message is there without a Step because the mapping fails within
  // the call.
  u->_achievement = static_cast<Achievements>(99);
  u->Unlock();
  EXPECT_TRUE(Logs().Contains("No Google Play achievement ID configured for 99."));
}

TEST_F(AccountTest, SignedOutUnlockFailsWithoutAPlatformCall) {
  Services().Behaviour(ServiceOperation::EstablishAccount).failure = ServiceFailure::UserRefused;
  Started();
  UnlockAchievement* u = AchievementScene(Achievements::A_HIDDEN_FROG);
  // Taken after start-up, so the comparison below speaks of the unlock alone.
  int pending = Services().PendingCount();
  u->Unlock();
  EXPECT_EQ(Services().PendingCount(), pending);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "Failed to unlock achievement: a_hidden_frog"), 1);
  EXPECT_TRUE(Unlocks().empty());
}

TEST_F(AccountTest, AchievementSystemIsFetchedAgainAfterAnAccountSwitch) {
  Started();
  UnlockAchievement* u = AchievementScene(Achievements::CLICK);
  u->Unlock();
  Step(5);
  // An achievement system fetched for Player must not serve the next unlock. The stored text below
  // shows it: click stays under Player and reunited goes under Second.
  Services().SwitchAccount("Second");
  Step();
  u->_achievement = Achievements::REUNITED;
  u->Unlock();
  Step(5);
  EXPECT_EQ(Logs().Warnings(), 0) << Logs().Text();
  EXPECT_EQ(Unlocks(), "{\"Player\":[\"click\"],\"Second\":[\"reunited\"]}");
}

TEST_F(AccountTest, PlatformFailureOfAnUnlockIsAWarning) {
  Started();
  // Set after the sign-in has worked, so only the unlock itself fails. The cause and the
  // achievement's identifier then appear in two separate warnings.
  Services().Behaviour(ServiceOperation::UnlockAchievement).failure = ServiceFailure::Other;
  UnlockAchievement* u = AchievementScene(Achievements::MY_ELEMENT);
  u->Unlock();
  Step(5);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "<b>Achievements</b>: call failed. simulated failure"), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "Failed to unlock achievement: my_element"), 1);
}

TEST_F(AccountTest, UnlockWithoutARegisteredServiceDoesNothing) {
  LoadScene(R"({"objects": [{"name": "Unlock", "components": [{"type": "UnlockAchievement"}]}]})");
  // The missing registration is reported while the scene loads; the later Unlock adds no failure
  // line of its own.
  EXPECT_TRUE(Logs().Contains("[Referencer] Missing interface registration for IAchievementService"));
  FindComponent<UnlockAchievement>("Unlock")->Unlock();
  EXPECT_FALSE(Logs().Contains("Failed to unlock"));
}

// Takes one slot through its states in order: signed out, empty, saved, failing writes, failing
// reads. The parts build on each other, since the "bytes" saved midway must still be there after
// the failed writes.
TEST_F(AccountTest, CloudSlotOutcomes) {
  PlatformCloudSaveService slot;
  // Signed out: no platform call at all.
  Services().Behaviour(ServiceOperation::EstablishAccount).failure = ServiceFailure::UserRefused;
  Started();
  int pending = Services().PendingCount();
  Future<CloudLoadResult> l = slot.LoadAsync();
  Future<bool> s = slot.SaveAsync("x", "d");
  EXPECT_EQ(Services().PendingCount(), pending);
  // Get is called without stepping: a signed-out call returns a future that is already finished.
  EXPECT_EQ(l.Get().Status, CloudLoadStatus::Failed);
  EXPECT_FALSE(s.Get());

  // Clears the refusal; the start-up attempt is over by now, so a manual sign-in has to follow.
  Services().Behaviour(ServiceOperation::EstablishAccount) = OperationBehaviour{};
  EXPECT_TRUE(Await(PlatformAccountService::Instance()->ManualSignInAsync()));
  EXPECT_EQ(Await(slot.LoadAsync()).Status, CloudLoadStatus::NotFound);  // slot without the file
  EXPECT_FALSE(slot.SaveAsync("", "empty").Get());                       // never written
  EXPECT_TRUE(Await(slot.SaveAsync("bytes", "1 levels - 2025-01-01 00:00")));
  CloudLoadResult found = Await(slot.LoadAsync());
  EXPECT_EQ(found.Status, CloudLoadStatus::Found);
  EXPECT_EQ(found.Payload.value_or(""), "bytes");

  struct Failure {
    ServiceOperation op;
    ServiceFailure kind;
    LogLevel level;
    const char* line;
  };
  // Lack of space has its own line and is an error. A failure while writing the file is reported
  // as a failed commit, and only as a warning.
  const Failure failures[] = {
      {ServiceOperation::Commit, ServiceFailure::NotEnoughSpace, LogLevel::Error,
       "<b>CloudSave</b>: not enough space. simulated failure"},
      {ServiceOperation::WriteFile, ServiceFailure::Other, LogLevel::Warning,
       "<b>CloudSave</b>: commit failed. simulated failure"},
  };
  for (const Failure& f : failures) {
    Services().Behaviour(f.op).failure = f.kind;
    Logs().Clear();
    EXPECT_FALSE(Await(slot.SaveAsync("new", "d")));
    EXPECT_EQ(Logs().Count(f.level, f.line), 1) << Logs().Text();
    // Put back to normal, so this failure reaches neither the next pass nor the load after the
    // loop.
    Services().Behaviour(f.op) = OperationBehaviour{};
  }
  EXPECT_EQ(Await(slot.LoadAsync()).Payload.value_or(""), "bytes");  // failed writes changed nothing

  // NotFound says that there is no save, while Failed leaves that open. A caller must be able to
  // tell them apart, so a temporary outage may not look like an empty slot.
  Services().Behaviour(ServiceOperation::ReadFile).failure = ServiceFailure::FileNotFound;
  EXPECT_EQ(Await(slot.LoadAsync()).Status, CloudLoadStatus::NotFound);
  Services().Behaviour(ServiceOperation::ReadFile).failure = ServiceFailure::TemporarilyUnavailable;
  Logs().Clear();
  EXPECT_EQ(Await(slot.LoadAsync()).Status, CloudLoadStatus::Failed);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "<b>CloudSave</b>: read failed (TemporarilyUnavailable). simulated failure"),
            1);
}

// The default text size is chosen as AccessibilityData is built: 1.2 normally, 1.0 once the device
// reports the feature. Device settings are global and this test has no fixture, so it resets them
// at both ends.
TEST(GooglePlayGamesDetector, FollowsTheDeviceSystemFeature) {
  Device::Reset();
  EXPECT_FALSE(GooglePlayGamesDetector::IsGooglePlayGamesOnPC());
  EXPECT_EQ(AccessibilityData{}._textSizeMultiplier, 1.2f);
  DeviceConfig c;
  c.systemFeatures = {"com.google.android.play.feature.HPE_EXPERIENCE"};
  Device::Configure(c);
  EXPECT_TRUE(GooglePlayGamesDetector::IsGooglePlayGamesOnPC());
  EXPECT_EQ(AccessibilityData{}._textSizeMultiplier, 1.0f);
  Device::Reset();
}

}  // namespace
