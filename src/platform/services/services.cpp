/*
 * Simulates a platform's accounts, cloud saves and achievements on local files, with latency,
 * failures and hangs set per operation. PlatformServices and the objects it hands out share one
 * Core, which holds the configuration, the signed-in account and the queue of pending operations.
 * Asynchronous calls go through Core::Schedule, which returns a future at once, and the work
 * itself runs inside a later Pump. Callers therefore have to keep pumping for futures to complete.
 * Sign-in state is checked when the work runs, not when it is requested. Destroying
 * PlatformServices drops the queue, while accounts and saves still held keep the Core alive.
 */
#include "platform/services/services.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "platform/core/detail/time.h"
#include "platform/storage/storage.h"

const char* ServiceFailureName(ServiceFailure kind) {
  switch (kind) {
    case ServiceFailure::UserRefused: return "UserRefused";
    case ServiceFailure::TemporarilyUnavailable: return "TemporarilyUnavailable";
    case ServiceFailure::InvalidAccount: return "InvalidAccount";
    case ServiceFailure::NotEnoughSpace: return "NotEnoughSpace";
    case ServiceFailure::FileNotFound: return "FileNotFound";
    case ServiceFailure::Other: return "Other";
  }
  // Reached for a value outside the enumerators, which a cast can produce.
  return "Other";
}

namespace services_detail {

std::exception_ptr AbandonedError() {
  return std::make_exception_ptr(ServiceError(ServiceFailure::Other, "the operation was abandoned before it completed"));
}

// The state shared by the services and their handles. Queued work often captures a shared_ptr to
// it, which makes a cycle through pending that ShutDown has to break.
struct Core : std::enable_shared_from_this<Core> {
  ServicesConfig config;
  std::array<OperationBehaviour, static_cast<size_t>(ServiceOperation::Count)> behaviour{};
  // Frame counter, raised at the start of each Pump; frame latencies are measured against it.
  int64_t pumps = 0;
  struct Pending {
    // An operation is due only when both its frame and its time have been reached.
    int64_t dueFrame;
    double dueTime;
    // A hanging operation is passed over by every Pump and stays in pending until ShutDown.
    bool hang;
    std::function<void()> complete;
  };
  std::vector<Pending> pending;
  std::vector<std::function<void()>> notifications;
  std::string currentAccount;  // empty: signed out
  uint64_t session = 0;        // changes at every sign-in, sign-out and switch
  PlatformServices* owner = nullptr;
  bool shutDown = false;  // the PlatformServices went: nothing is pumped any more

  double Now() const { return config.clock ? config.clock() : Time::RealtimeSinceStartup(); }

  std::string CloudFolder() const { return config.cloudFolder.empty() ? Storage::CloudFolder() : config.cloudFolder; }
  std::string AchievementsFile() const {
    return config.achievementsFile.empty() ? Storage::DataFolder() + "/achievements.json" : config.achievementsFile;
  }
  // The session tells apart two sign-ins under one name: a handle from session 1 stays signed out
  // after a sign-out (2) and a new sign-in (3), though the name matches again.
  bool SignedIn(const std::string& account, uint64_t s) const {
    return !currentAccount.empty() && currentAccount == account && session == s;
  }

  // Queues `work` to run when the operation is due; a configured failure (taken
  // when the operation starts) replaces the work.
  template <class T>
  Future<T> Schedule(ServiceOperation op, std::function<T()> work) {
    Promise<T> p;
    if (shutDown) {
      // Queued work would never run, and would keep this core alive through its captures.
      p.SetError(std::make_exception_ptr(ServiceError(ServiceFailure::Other, "the platform services have shut down")));
      return p.GetFuture();
    }
    const OperationBehaviour& b = behaviour[static_cast<size_t>(op)];
    // Copied now, so changing the behaviour later does not affect an operation already queued.
    std::optional<ServiceFailure> failure = b.failure;
    std::string message = b.failureMessage;
    // At least one frame of latency, so nothing completes in the Pump that queued it: queued at
    // pump 10 with latency 0, it is due at pump 11.
    pending.push_back(Pending{pumps + std::max(1, b.latencyFrames), Now() + b.latencySeconds, b.hang,
                              [p, failure, message, work = std::move(work)]() mutable {
                                try {
                                  // Thrown inside the try, so a configured failure reaches the
                                  // caller through the future, just like an error from the work
                                  // itself.
                                  if (failure) throw ServiceError(*failure, message);
                                  if constexpr (std::is_void_v<T>) {
                                    work();
                                    p.SetValue();
                                  } else {
                                    p.SetValue(work());
                                  }
                                } catch (...) {
                                  p.SetError(std::current_exception());
                                }
                              }});
    return p.GetFuture();
  }

  // Drops every pending operation and notification, so their captures (this
  // core among them) let go; the tasks awaiting those operations are destroyed.
  void ShutDown() {
    // Set before anything is released, so a destructor that calls Schedule gets a failed future
    // instead of refilling the queue.
    shutDown = true;
    // Moved out first: releasing them runs destructors that may reach this core.
    auto operations = std::move(pending);
    auto notes = std::move(notifications);
    // A moved-from vector has an unspecified content, so it is emptied explicitly.
    pending.clear();
    notifications.clear();
    notes.clear();
    operations.clear();
  }

  // Runs the queued notifications first, then the operations that are due, in the order they were
  // queued.
  void Pump() {
    ++pumps;
    // Taken out of the member first, so a notification queued by a listener waits for the next
    // Pump and does not disturb this loop.
    auto notes = std::move(notifications);
    notifications.clear();
    for (auto& n : notes) {
      if (shutDown) return;  // a listener tore the services down: the rest are dropped
      n();
    }
    double now = Now();
    // Due operations are collected before any of them runs, because a completion may schedule more
    // work and so invalidate iterators into pending.
    std::vector<std::function<void()>> due;
    for (auto it = pending.begin(); it != pending.end();) {
      if (!it->hang && it->dueFrame <= pumps && it->dueTime <= now) {
        due.push_back(std::move(it->complete));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& d : due) {
      if (shutDown) return;  // the rest are dropped with `due`, abandoning their futures
      d();
    }
  }

  // The unlocks file: {"<account>":["id",...],...}
  std::map<std::string, std::set<std::string>> ReadUnlocks() const {
    std::map<std::string, std::set<std::string>> out;
    std::string text;
    // A missing or unreadable file counts as no unlocks.
    if (!FileExists(AchievementsFile()) || !ReadWholeFile(AchievementsFile(), text)) return out;
    try {
      JsonValue j = JsonValue::Parse(text);
      for (const auto& key : j.Keys()) {
        auto list = j.Find(key);
        // Entries that are not strings are skipped, and a null list ends the loop at once.
        for (size_t i = 0; list && i < list->Size(); ++i)
          if (list->At(i).GetKind() == JsonValue::Kind::String) out[key].insert(list->At(i).AsString());
      }
    } catch (const JsonError&) {
      // A broken record of unlocks starts over; the platform would re-sync them.
    }
    return out;
  }
  // Replaces the whole file, so the map passed in must hold every account, not just the one that
  // changed.
  void WriteUnlocks(const std::map<std::string, std::set<std::string>>& unlocks) const {
    JsonValue o = JsonValue::Object();
    for (auto& [account, ids] : unlocks) {
      JsonValue a = JsonValue::Array();
      for (auto& id : ids) a.Push(JsonValue::String(id));
      o.Set(account, std::move(a));
    }
    std::string error;
    if (!WriteFileAtomic(AchievementsFile(), o.Dump(), &error)) throw ServiceError(ServiceFailure::Other, error);
  }
};

namespace {
// Save and file names become folder and file names: keep them to one plain segment.
void CheckName(const std::string& name) {
  // Rejects names such as "..", "a/b" or one with an embedded zero byte, which could otherwise
  // lead out of the intended folder or cut the path short.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    throw ServiceError(ServiceFailure::Other, "invalid name \"" + name + "\"");
}
}  // namespace

}  // namespace services_detail

using services_detail::Core;

// ---------------------------------------------------------------------------

AccountState PlatformAccount::State() const {
  // Worked out from the Core on each call, so an old handle turns to SignedOut by itself after a
  // sign-out or switch.
  return core_->SignedIn(id_, session_) ? AccountState::SignedIn : AccountState::SignedOut;
}

Future<std::string> PlatformAccount::GetName() const {
  // The account id doubles as its name. There is no sign-in check, so this also works on a
  // signed-out account.
  return core_->Schedule<std::string>(ServiceOperation::AccountName, [id = id_] { return id; });
}

Future<std::shared_ptr<SavingSystem>> PlatformAccount::GetSavingSystem() const {
  auto core = core_;
  return core_->Schedule<std::shared_ptr<SavingSystem>>(
      ServiceOperation::SavingSystem, [core, id = id_, s = session_]() -> std::shared_ptr<SavingSystem> {
        // Checked when the operation completes, so a sign-out while it was pending makes it fail
        // with InvalidAccount.
        if (!core->SignedIn(id, s)) throw ServiceError(ServiceFailure::InvalidAccount, "the account is not signed in");
        return std::make_shared<SavingSystem>(core, id);
      });
}

Future<std::shared_ptr<AchievementSystem>> PlatformAccount::GetAchievementSystem() const {
  auto core = core_;
  return core_->Schedule<std::shared_ptr<AchievementSystem>>(
      ServiceOperation::AchievementSystem, [core, id = id_, s = session_]() -> std::shared_ptr<AchievementSystem> {
        if (!core->SignedIn(id, s)) throw ServiceError(ServiceFailure::InvalidAccount, "the account is not signed in");
        if (!core->config.accountAchievementsSupported)
          throw ServiceError(ServiceFailure::Other, "account achievements are not supported");
        return std::make_shared<AchievementSystem>(core, id, s);
      });
}

// Runs at once without the queue: errors are thrown straight to the caller, and of the configured
// behaviour only the failure applies, not the latency or the hang.
void AchievementSystem::Unlock(const std::string& achievementId) {
  if (!core_->SignedIn(account_, session_))
    throw ServiceError(ServiceFailure::InvalidAccount, "the account is not signed in");
  const auto& b = core_->behaviour[static_cast<size_t>(ServiceOperation::UnlockAchievement)];
  if (b.failure) throw ServiceError(*b.failure, b.failureMessage);
  auto unlocks = core_->ReadUnlocks();
  // Insert reports whether the id was new, so unlocking something twice does not rewrite the file.
  if (unlocks[account_].insert(achievementId).second) core_->WriteUnlocks(unlocks);
}

// Reads the file on every call and needs no sign-in.
bool AchievementSystem::IsUnlocked(const std::string& achievementId) const {
  auto unlocks = core_->ReadUnlocks();
  auto it = unlocks.find(account_);
  return it != unlocks.end() && it->second.count(achievementId) > 0;
}

Future<std::shared_ptr<SaveGame>> SavingSystem::OpenForRead(const std::string& saveName) const {
  return Open(saveName, false);
}

Future<std::shared_ptr<SaveGame>> SavingSystem::OpenForWrite(const std::string& saveName) const {
  return Open(saveName, true);
}

Future<std::shared_ptr<SaveGame>> SavingSystem::Open(const std::string& saveName, bool forWrite) const {
  auto core = core_;
  return core_->Schedule<std::shared_ptr<SaveGame>>(
      ServiceOperation::OpenSave, [core, account = account_, saveName, forWrite]() -> std::shared_ptr<SaveGame> {
        services_detail::CheckName(saveName);
        // The account name becomes a folder too, so it must pass the same check as the save name.
        services_detail::CheckName(account);
        // Compares the name alone, not the session, so a SavingSystem works again once the same
        // account signs back in.
        if (core->currentAccount != account)
          throw ServiceError(ServiceFailure::InvalidAccount, "the account is not signed in");
        // Account "ann" and save "slot1" give the folder ann/slot1 under the cloud folder.
        return std::make_shared<SaveGame>(core, core->CloudFolder() + "/" + account + "/" + saveName, saveName,
                                          forWrite);
      });
}

// Looks at files on disk, so staged writes do not show until they are committed. The folder is
// captured by value, so the query does not depend on the SaveGame staying alive.
Future<bool> SaveGame::Contains(const std::string& file) const {
  return core_->Schedule<bool>(ServiceOperation::ContainsFile, [folder = folder_, file] {
    services_detail::CheckName(file);
    return FileExists(folder + "/" + file);
  });
}

Future<std::string> SaveGame::Read(const std::string& file) const {
  return core_->Schedule<std::string>(ServiceOperation::ReadFile, [folder = folder_, file] {
    services_detail::CheckName(file);
    std::string path = folder + "/" + file, bytes, error;
    // Tested apart from the read, so callers can tell a missing file from one that could not be
    // read.
    if (!FileExists(path)) throw ServiceError(ServiceFailure::FileNotFound, "no file \"" + file + "\" in the save");
    if (!ReadWholeFile(path, bytes, &error)) throw ServiceError(ServiceFailure::Other, error);
    return bytes;
  });
}

Future<void> SaveGame::Write(const std::string& file, std::string bytes) {
  // The staging happens when the operation completes, like the real platform's upload.
  return core_->Schedule<void>(ServiceOperation::WriteFile, [self = shared_from_this(), file, bytes = std::move(bytes)] {
    SaveGame* g = self.get();
    services_detail::CheckName(file);
    if (!g->write_) throw ServiceError(ServiceFailure::Other, "the save is open for reading");
    // A Close between the call and its completion makes the write fail.
    if (g->closed_) throw ServiceError(ServiceFailure::Other, "the save is closed");
    // Appended, not merged: staging one file twice writes both in order at commit, and the later
    // bytes remain.
    g->staged_.emplace_back(file, bytes);
  });
}

// Writes what is staged when the commit completes, so await each Write first; with a longer
// latency, a Write may finish after the Commit and miss it.
Future<void> SaveGame::Commit() {
  return core_->Schedule<void>(ServiceOperation::Commit, [self = shared_from_this()] {
    SaveGame* g = self.get();
    if (!g->write_) throw ServiceError(ServiceFailure::Other, "the save is open for reading");
    if (g->closed_) throw ServiceError(ServiceFailure::Other, "the save is closed");
    for (auto& [file, bytes] : g->staged_) {
      std::string error;
      if (!WriteFileAtomic(g->folder_ + "/" + file, bytes, &error)) throw ServiceError(ServiceFailure::Other, error);
    }
    // Reached only when every file was written. After a failure the list is kept, and another
    // Commit writes all of it again.
    g->staged_.clear();
  });
}

// Takes effect at once and discards whatever was staged but not committed.
void SaveGame::Close() {
  closed_ = true;
  staged_.clear();
}

// ---------------------------------------------------------------------------

namespace {
PlatformServices* s_currentServices = nullptr;
}

PlatformServices::PlatformServices(ServicesConfig config) : core_(std::make_shared<Core>()) {
  core_->config = std::move(config);
  core_->owner = this;
  // The newest instance becomes the current one, even if another still exists.
  s_currentServices = this;
}

PlatformServices::~PlatformServices() {
  core_->owner = nullptr;
  // Another instance may have become current since, and it must stay so.
  if (s_currentServices == this) s_currentServices = nullptr;
  core_->ShutDown();
}

PlatformServices* PlatformServices::Current() { return s_currentServices; }

ServicesConfig& PlatformServices::Config() { return core_->config; }

// Gives live access: changes apply to operations started afterwards. ServiceOperation::Count is
// out of range and makes at() throw.
OperationBehaviour& PlatformServices::Behaviour(ServiceOperation op) {
  return core_->behaviour.at(static_cast<size_t>(op));
}

Future<void> PlatformServices::Initialize() {
  return core_->Schedule<void>(ServiceOperation::Initialize, [] {});
}

bool PlatformServices::SupportsPrimaryAccount() const { return core_->config.primaryAccountSupported; }
bool PlatformServices::SupportsAccountAchievements() const { return core_->config.accountAchievementsSupported; }

Future<std::shared_ptr<PlatformAccount>> PlatformServices::EstablishPrimaryAccount() {
  auto core = core_;
  return core_->Schedule<std::shared_ptr<PlatformAccount>>(
      ServiceOperation::EstablishAccount, [core]() -> std::shared_ptr<PlatformAccount> {
        if (!core->config.primaryAccountSupported)
          throw ServiceError(ServiceFailure::Other, "no primary account on this platform");
        // When an account is already signed in, the session stays as it is, so repeated calls give
        // equivalent handles and earlier ones remain valid.
        if (core->currentAccount.empty()) {
          core->currentAccount = core->config.accountName;
          ++core->session;
        }
        return std::make_shared<PlatformAccount>(core, core->currentAccount, core->session);
      });
}

Future<void> PlatformServices::DelayRealtime(double seconds) {
  Promise<void> p;
  // Queued directly, not through Schedule, so no configured behaviour applies. Even a delay of 0
  // seconds waits for the next Pump.
  core_->pending.push_back(Core::Pending{core_->pumps + 1, core_->Now() + seconds, false, [p]() mutable { p.SetValue(); }});
  return p.GetFuture();
}

void PlatformServices::SignOut() {
  // Already signed out: no new session and no notification.
  if (core_->currentAccount.empty()) return;
  std::string old = core_->currentAccount;
  core_->currentAccount.clear();
  ++core_->session;
  // Built after the name was cleared, so listeners that ask this handle for its State get
  // SignedOut.
  auto account = std::make_shared<PlatformAccount>(core_, old, core_->session);
  // Raised by the next Pump, not inside this call. Capturing this works because the destructor
  // drops queued notifications and Pump stops once the services are shut down.
  core_->notifications.push_back([this, account] { OnAccountChanged.Raise(account, AccountState::SignedOut); });
}

void PlatformServices::SwitchAccount(const std::string& accountName) {
  core_->currentAccount = accountName;
  // Raised even when the name is unchanged, so switching to the same account still invalidates
  // earlier handles and notifies listeners.
  ++core_->session;
  auto account = std::make_shared<PlatformAccount>(core_, accountName, core_->session);
  core_->notifications.push_back([this, account] { OnAccountChanged.Raise(account, AccountState::SignedIn); });
}

// Includes hanging operations and realtime delays, but not queued notifications.
int PlatformServices::PendingCount() const { return static_cast<int>(core_->pending.size()); }

void PlatformServices::Pump() {
  auto keep = core_;  // a completion may destroy this PlatformServices
  keep->Pump();
}
