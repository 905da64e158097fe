/*
 * Signs the player in on the platform and passes achievement unlocks to the account's achievement
 * system. Start-up runs in order: initialise the platform services, subscribe to account changes,
 * then sign in. An unlock maps an enum value to an identifier and asks the resolved achievement
 * service; the service implemented here needs a signed-in account and caches that account's system
 * until the account changes. The work runs in coroutines that may outlast their component, so they
 * test a Ref to it after waiting, before touching its members.
 */
#include "persistence/account.h"

#include "platform/device/device.h"

// ---------------------------------------------------------------------------
// PlatformAccountService

bool PlatformAccountService::IsAuthenticated() const {
  // The state is read from the account at each call, so an account that is still held but has
  // signed out does not count.
  return Account && Account->State() == AccountState::SignedIn;
}

void PlatformAccountService::OnAwake() { _initializationTask = InitializeAsync(); }

Task<void> PlatformAccountService::InitializeAsync() {
  PlatformServices* services = PlatformServices::Current();
  if (!services) throw ServiceError(ServiceFailure::Other, "no platform services layer");
  Ref<PlatformAccountService> self(this);
  co_await services->Initialize();
  // The component may have been destroyed during the wait; going on would capture a dangling this
  // in the subscription below.
  if (!self) co_return;
  // Subscribed before the sign-in, so that an account change raised while it is running is heard
  // too.
  _accountChangedSubscription = services->OnAccountChanged.Subscribe(
      [this](std::shared_ptr<PlatformAccount> account, AccountState state) { HandleAccountChanged(account, state); });
  co_await EstablishAsync();
}

Task<bool> PlatformAccountService::EstablishAsync() {
  if (IsAuthenticated()) co_return true;
  // A call that arrives during a running attempt shares its result instead of starting a second
  // sign-in. The future is copied to a local because the member is reset before the waiters get
  // their answer.
  if (_pendingAuth) {
    Future<bool> pending = *_pendingAuth;
    co_return co_await pending;
  }
  Promise<bool> attempt;
  // Published before the first co_await, since other callers can get in from there on.
  _pendingAuth = attempt.GetFuture();
  bool success = false;
  Ref<PlatformAccountService> self(this);
  try {
    PlatformServices* services = PlatformServices::Current();
    if (!services || !services->SupportsPrimaryAccount()) {
      Log::Warning("<b>Account</b>: no primary account support on this platform.");
    } else {
      std::shared_ptr<PlatformAccount> account = co_await services->EstablishPrimaryAccount();
      // If the component is gone, the new account is dropped and the attempt counts as failed.
      if (self) {
        Account = std::move(account);
        Log::Info("<b>Account</b>: signed in.");
        success = true;
      }
    }
  } catch (const ServiceError& e) {
    // Failures end in these handlers: callers and waiters see false, not an exception.
    if (e.Kind() == ServiceFailure::UserRefused)
      Log::Warning("<b>Account</b>: user declined sign-in. Running offline.");
    else if (e.Kind() == ServiceFailure::TemporarilyUnavailable)
      Log::Warning(std::string("<b>Account</b>: sign-in temporarily unavailable. ") + e.what());
    else
      Log::Error("<b>Account</b>: unexpected sign-in failure. " + e.Describe());
  } catch (const std::exception& e) {
    Log::Error(std::string("<b>Account</b>: unexpected sign-in failure. ") + e.what());
  }
  // Reset before SetValue, so a waiter that resumes and tries again after a failure starts a new
  // attempt rather than joining the finished one. The promise lives in the coroutine, so waiters
  // are answered even when the component is gone.
  if (self) _pendingAuth.reset();
  attempt.SetValue(success);
  co_return success;
}

void PlatformAccountService::HandleAccountChanged(std::shared_ptr<PlatformAccount> account, AccountState) {
  // Replaced before the raise, so listeners already see the new account. The state argument is
  // ignored because IsAuthenticated asks the account itself.
  Account = std::move(account);
  OnAccountChanged.Raise();
}

// ---------------------------------------------------------------------------
// PlatformAchievementService

void PlatformAchievementService::OnEnable() {
  // A fetched achievement system belongs to one account: forget it when the account changes.
  if (PlatformAccountService* accounts = PlatformAccountService::Instance())
    _accountChanged = accounts->OnAccountChanged.Subscribe([this] { _cached.reset(); });
}

void PlatformAchievementService::OnDisable() { _accountChanged.Reset(); }

Future<bool> PlatformAchievementService::UnlockAsync(const std::string& achievementId) { return Unlock(achievementId); }

// Null means that there is no usable account or no achievement support, or that the account was
// rejected as invalid. Other errors pass through to Unlock, which logs them and returns false.
Task<std::shared_ptr<AchievementSystem>> PlatformAchievementService::GetSystem() {
  PlatformAccountService* accounts = PlatformAccountService::Instance();
  PlatformServices* services = PlatformServices::Current();
  if (!accounts || !accounts->IsAuthenticated() || !services || !services->SupportsAccountAchievements())
    co_return nullptr;
  if (_cached) co_return _cached;
  Ref<PlatformAchievementService> self(this);
  Ref<PlatformAccountService> accountService(accounts);
  // The local copy keeps the account alive during the wait and shows afterwards whether it was
  // replaced: if account A gives way to B meanwhile, A's system is returned to this caller but not
  // cached for B.
  std::shared_ptr<PlatformAccount> account = accounts->Account;
  std::shared_ptr<AchievementSystem> system;
  try {
    system = co_await account->GetAchievementSystem();
  } catch (const ServiceError& e) {
    if (e.Kind() != ServiceFailure::InvalidAccount) throw;
  }
  // Keep it only if the account it came from is still the current one.
  if (self && system && accountService && accountService->Account == account)
    _cached = system;
  co_return system;
}

// Takes the identifier by value: the coroutine still needs it after waiting, when the caller's
// string may be gone.
Task<bool> PlatformAchievementService::Unlock(std::string achievementId) {
  bool ok = false;
  try {
    std::shared_ptr<AchievementSystem> system = co_await GetSystem();
    if (system) {
      system->Unlock(achievementId);
      // True says that the call returned without throwing.
      ok = true;
    }
  } catch (const std::exception& e) {
    Log::Warning(std::string("<b>Achievements</b>: call failed. ") + e.what());
  }
  co_return ok;
}

// ---------------------------------------------------------------------------
// UnlockAchievement

const char* AchievementName(Achievements a) {
  for (auto& [name, value] : EnumNames<Achievements>::names)
    if (value == static_cast<int>(a)) return name;
  // An empty string, not null, marks a value without a name; Unlock tests its first character and
  // logs the number instead.
  return "";
}

// Identifiers are spelled out rather than derived from the enum names, which can differ:
// NO_BIDY_GETS_LEFT_BEHIND maps to no_biddy_gets_left_behind.
UnlockAchievement::UnlockAchievement()
    : AchievementIds{
          {Achievements::A_HIDDEN_FROG, "a_hidden_frog"},
          {Achievements::CHAPTER_1_COMPLETED, "chapter_1_completed"},
          {Achievements::CHAPTER_2_COMPLETED, "chapter_2_completed"},
          {Achievements::CHAPTER_3_COMPLETED, "chapter_3_completed"},
          {Achievements::CLICK, "click"},
          {Achievements::FOUND_A_FRIEND, "found_a_friend"},
          {Achievements::IM_A_MOLE_NOW, "im_a_mole_now"},
          {Achievements::LESS_SCARY_WITH_FRIENDS, "less_scary_with_friends"},
          {Achievements::LETS_GET_THIS_PARTY_STARTED, "lets_get_this_party_started"},
          {Achievements::MY_ELEMENT, "my_element"},
          {Achievements::NO_BIDY_GETS_LEFT_BEHIND, "no_biddy_gets_left_behind"},
          {Achievements::REUNITED, "reunited"},
          {Achievements::WHAT_EVEN_IS_THIS_MONSTER, "what_even_is_this_monster"},
      } {}

void UnlockAchievement::Awake() {
  // Looked up once. Without a registry at this moment the service stays empty and Unlock does
  // nothing for known achievements.
  if (Referencer* r = Referencer::Instance()) _achievements = r->Resolve<IAchievementService>();
}

void UnlockAchievement::Unlock() {
  auto it = AchievementIds.find(_achievement);
  if (it == AchievementIds.end()) {
    const char* name = AchievementName(_achievement);
    Log::Error(std::string("No Google Play achievement ID configured for ") +
               (*name ? name : std::to_string(static_cast<int>(_achievement))) + ".");
    return;
  }
  if (!_achievements) return;  // the registry logged the missing registration
  // The result is not awaited here, so a failed unlock shows up only in the log.
  UnlockRoutine(it->second);
}

Task<void> UnlockAchievement::UnlockRoutine(std::string identifier) {
  Future<bool> unlocked = _achievements->UnlockAsync(identifier);
  if (!co_await unlocked) Log::Warning("Failed to unlock achievement: " + identifier);
}

bool GooglePlayGamesDetector::IsGooglePlayGamesOnPC() {
  // The device layer answers the package manager's system-feature query: off
  // Android nothing is present unless content/device.json lists it.
  return Device::HasSystemFeature(kPlayGamesOnPcFeature);
}
