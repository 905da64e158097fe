#pragma once
// The platform account (sign-in at start-up and on request, one attempt at a
// time), the achievement service over the account's achievement system, the
// achievement unlock component and the Google Play Games on PC test.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/singleton.h"
#include "platform/content/content.h"
#include "platform/services/services.h"

// The persistent account manager, created on first use (Singleton<T>::Instance).
// Its initialisation (platform layer, account-change subscription, a first
// sign-in) starts when it is created.
class PlatformAccountService : public Singleton<PlatformAccountService> {
 public:
  // The account of the last successful sign-in or of the last reported change; none at first.
  std::shared_ptr<PlatformAccount> Account;
  // Raised after every account change the platform reports (sign-out included).
  Event<> OnAccountChanged;

  // An account exists and is signed in.
  bool IsAuthenticated() const;
  // The initialisation started at creation; fails when the platform layer does.
  Future<void> WaitForInitializationAsync() const { return _initializationTask; }
  // The sign-in; true when signed in. Concurrent calls share one attempt.
  Future<bool> ManualSignInAsync() { return EstablishAsync(); }

  template <class B>
  static void Describe(B& t) {
    Singleton<PlatformAccountService>::Describe(t);
  }

 protected:
  void OnAwake() override;

 private:
  Task<void> InitializeAsync();
  Task<bool> EstablishAsync();
  void HandleAccountChanged(std::shared_ptr<PlatformAccount> account, AccountState newState);

  Future<void> _initializationTask;
  std::optional<Future<bool>> _pendingAuth;
  Subscription _accountChangedSubscription;
};

class IAchievementService {
 public:
  virtual ~IAchievementService() = default;
  // True when the unlock was handed to the platform.
  virtual Future<bool> UnlockAsync(const std::string& achievementId) = 0;
};

// Unlocks over the signed-in account's achievement system, fetched once and kept
// until the account changes.
class PlatformAchievementService : public Component, public IAchievementService {
 public:
  Future<bool> UnlockAsync(const std::string& achievementId) override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  Task<bool> Unlock(std::string achievementId);
  Task<std::shared_ptr<AchievementSystem>> GetSystem();
  std::shared_ptr<AchievementSystem> _cached;
  Subscription _accountChanged;
};

// Registers the achievement service of its scene object with the service registry.
class RegisterIAchievementService : public ReferenceRegister<IAchievementService> {};

enum class Achievements {
  A_HIDDEN_FROG = 0,
  CHAPTER_1_COMPLETED = 1,
  CHAPTER_2_COMPLETED = 2,
  CHAPTER_3_COMPLETED = 3,
  CLICK = 4,
  FOUND_A_FRIEND = 5,
  IM_A_MOLE_NOW = 6,
  LESS_SCARY_WITH_FRIENDS = 7,
  LETS_GET_THIS_PARTY_STARTED = 8,
  MY_ELEMENT = 9,
  NO_BIDY_GETS_LEFT_BEHIND = 10,
  REUNITED = 11,
  WHAT_EVEN_IS_THIS_MONSTER = 12,
};
template <>
struct EnumNames<Achievements> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"A_HIDDEN_FROG", 0}, {"CHAPTER_1_COMPLETED", 1}, {"CHAPTER_2_COMPLETED", 2},
      {"CHAPTER_3_COMPLETED", 3}, {"CLICK", 4}, {"FOUND_A_FRIEND", 5}, {"IM_A_MOLE_NOW", 6},
      {"LESS_SCARY_WITH_FRIENDS", 7}, {"LETS_GET_THIS_PARTY_STARTED", 8}, {"MY_ELEMENT", 9},
      {"NO_BIDY_GETS_LEFT_BEHIND", 10}, {"REUNITED", 11}, {"WHAT_EVEN_IS_THIS_MONSTER", 12},
  };
};
// "A_HIDDEN_FROG", ... ("" for values outside the enumeration).
const char* AchievementName(Achievements a);

// Unlocks one configured achievement when a configured event calls Unlock.
class UnlockAchievement : public Component {
 public:
  Achievements _achievement = Achievements::A_HIDDEN_FROG;  // the achievement to unlock
  Ref<IAchievementService> _achievements;                   // resolved when created
  // Achievement to platform identifier, filled when the component is created.
  std::map<Achievements, std::string> AchievementIds;

  UnlockAchievement();
  void Awake() override;
  void Unlock();

  template <class B>
  static void Describe(B& t) {
    t.Field("_achievement", &UnlockAchievement::_achievement);
    t.Operation("Unlock", &UnlockAchievement::Unlock);
  }

 private:
  Task<void> UnlockRoutine(std::string identifier);
};

class GooglePlayGamesDetector {
 public:
  // Whether the game runs under Google Play Games on PC: the device reports the
  // Android system feature below (off Android: only when configured).
  static bool IsGooglePlayGamesOnPC();
  static constexpr const char* kPlayGamesOnPcFeature = "com.google.android.play.feature.HPE_EXPERIENCE";
};
