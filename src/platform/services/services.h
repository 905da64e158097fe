#pragma once
// Platform services: a local stand-in for the platform's account service, with an
// account (state, name, change notification, sign-in that can be refused), an
// achievement system whose unlocks are recorded in the data folder, and saved
// games (one slot per name holding named files) kept in a cloud folder that
// several data folders can share, like devices sharing one account.
//
// Every operation is asynchronous: it returns a Future that completes on a later
// frame, on the main thread, when the PlatformServices system pumps (after Update).
// Coroutines written as Task<T> can `co_await` futures (engine Routines cannot:
// their scheduler owns them); continuations run inline when the awaited future
// completes. Failures arrive as ServiceError exceptions
// rethrown at the co_await (or from Future::Get).
//
// Nothing is left behind when the layer goes: destroying PlatformServices drops
// every pending operation, and a future whose last Promise goes unsettled is
// abandoned. An abandoned future destroys the tasks suspended on it, without
// resuming them (their locals are destroyed, none of their code runs), and drops
// its OnDone callbacks unrun; anyone who asks it later finds it failed. Operations
// started once the layer is gone fail at once.
// GCC 12 resumes, rather than destroys, a task suspended in `co_await` on a
// temporary that is itself an if or while condition (`if (co_await f())`): name
// the future first (`Future<bool> ok = f(); if (co_await ok)`).
//
// Tests configure latency (frames and real seconds), hanging and failing per
// operation through PlatformServices::Behaviour.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/detail/engine.h"
#include "platform/core/detail/event.h"

// ---------------------------------------------------------------------------
// Failures.

enum class ServiceFailure {
  UserRefused,             // the player declined (sign-in)
  TemporarilyUnavailable,  // try again later (no network, service busy)
  InvalidAccount,          // the account is signed out or was replaced
  NotEnoughSpace,          // the cloud storage is full
  FileNotFound,            // no such file in the save
  Other,                   // anything else
};
// "UserRefused", "TemporarilyUnavailable", ...
const char* ServiceFailureName(ServiceFailure kind);

class ServiceError : public std::runtime_error {
 public:
  ServiceError(ServiceFailure kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ServiceFailure Kind() const { return kind_; }
  // "<kind name>: <message>" for logs.
  std::string Describe() const { return std::string(ServiceFailureName(kind_)) + ": " + what(); }

 private:
  ServiceFailure kind_;
};

// ---------------------------------------------------------------------------
// Futures, promises and tasks (main thread only, nothing is locked).

namespace services_detail {
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Marks the promise of a Task: only a Task's coroutine may wait on a future,
// since an abandoned future destroys its waiters and only a Task's frame is
// owned by the future it waits on (an engine Routine is its scheduler's).
struct TaskPromiseTag {};

// What waits on a future: a task suspended in co_await, or an OnDone callback.
struct Continuation {
  std::coroutine_handle<> waiter;  // set for a suspended task
  std::function<void()> callback;  // otherwise
};

// The failure an abandoned future holds.
std::exception_ptr AbandonedError();

template <class T>
struct FutureState {
  bool done = false;
  int promises = 0;  // live Promise copies able to settle it
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  std::vector<Continuation> continuations;

  void Finish() {
    done = true;
    auto run = std::move(continuations);
    continuations.clear();
    for (auto& c : run) {
      if (c.waiter) c.waiter.resume();
      else c.callback();
    }
  }
  // Nothing can settle it any more. A task waiting on it is destroyed rather
  // than resumed: at tear-down the objects its code would touch may be gone.
  void Abandon() {
    done = true;
    error = AbandonedError();
    auto dropped = std::move(continuations);
    continuations.clear();
    for (auto& c : dropped)
      if (c.waiter) c.waiter.destroy();
    // The callbacks go with `dropped`, unrun. A destroyed task's own promise
    // abandons the future of that task in turn, releasing whatever waits on it.
  }
};
}  // namespace services_detail

template <class T>
class Future {
 public:
  Future() = default;
  explicit Future(std::shared_ptr<services_detail::FutureState<T>> s) : state_(std::move(s)) {}

  bool Valid() const { return static_cast<bool>(state_); }
  bool IsDone() const { return state_ && state_->done; }
  bool Failed() const { return IsDone() && state_->error; }
  // The result; rethrows the failure. Asking before it is done is a programming error.
  decltype(auto) Get() const {
    if (!IsDone()) throw std::logic_error("Future::Get before the operation completed");
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
  }
  std::exception_ptr Error() const { return state_ ? state_->error : nullptr; }
  // Calls `fn` when the future completes (at once when it has).
  // Dropped unrun if the future is abandoned while it waits.
  void OnDone(std::function<void()> fn) const {
    if (state_->done) fn();
    else state_->continuations.push_back({nullptr, std::move(fn)});
  }

  bool await_ready() const noexcept { return IsDone(); }
  template <class P>
    requires std::is_base_of_v<services_detail::TaskPromiseTag, P>
  void await_suspend(std::coroutine_handle<P> h) const {
    state_->continuations.push_back({h, nullptr});
  }
  decltype(auto) await_resume() const { return Get(); }

 private:
  std::shared_ptr<services_detail::FutureState<T>> state_;
};

// The settling side of a future. Copies share it; when the last copy goes
// without settling it, the future is abandoned (see the top of this file).
template <class T>
class Promise {
 public:
  Promise() : state_(std::make_shared<services_detail::FutureState<T>>()) { state_->promises = 1; }
  Promise(const Promise& o) : state_(o.state_) { ++state_->promises; }
  Promise& operator=(const Promise& o) {
    if (state_ != o.state_) {
      auto next = o.state_;  // `o` may live in a task that releasing ours destroys
      ++next->promises;
      Release();
      state_ = std::move(next);
    }
    return *this;
  }
  ~Promise() { Release(); }
  Future<T> GetFuture() const { return Future<T>(state_); }
  bool IsDone() const { return state_->done; }
  template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
  void SetValue(U value) {
    if (state_->done) return;
    state_->value.emplace(std::move(value));
    state_->Finish();
  }
  template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
  void SetValue() {
    if (state_->done) return;
    state_->value.emplace();
    state_->Finish();
  }
  void SetError(std::exception_ptr e) {
    if (state_->done) return;
    state_->error = std::move(e);
    state_->Finish();
  }

 private:
  void Release() {
    // Hold the state: abandoning may destroy its other owners (the waiting tasks).
    auto state = std::move(state_);
    if (state && --state->promises == 0 && !state->done) state->Abandon();
  }
  std::shared_ptr<services_detail::FutureState<T>> state_;
};

// A coroutine that starts at once and runs up to its first unfinished co_await;
// its result is a Future. Its frame lives until it finishes, whether or not
// anybody keeps the Task, or until the future it waits on is abandoned.
template <class T>
class Task;

namespace services_detail {
template <class T>
struct TaskPromiseBase : TaskPromiseTag {
  Promise<T> promise;
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { promise.SetError(std::current_exception()); }
};
template <class T>
struct TaskPromise : TaskPromiseBase<T> {
  Task<T> get_return_object();
  void return_value(T v) { this->promise.SetValue(std::move(v)); }
};
template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
  Task<void> get_return_object();
  void return_void() { this->promise.SetValue(); }
};
}  // namespace services_detail

template <class T>
class Task {
 public:
  using promise_type = services_detail::TaskPromise<T>;
  explicit Task(Future<T> f) : future_(std::move(f)) {}
  const Future<T>& GetFuture() const { return future_; }
  operator Future<T>() const { return future_; }  // NOLINT: a task is used as its future
  bool IsDone() const { return future_.IsDone(); }

  bool await_ready() const noexcept { return future_.await_ready(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    future_.await_suspend(h);
  }
  decltype(auto) await_resume() const { return future_.await_resume(); }

 private:
  Future<T> future_;
};

template <class T>
Task<T> services_detail::TaskPromise<T>::get_return_object() { return Task<T>(this->promise.GetFuture()); }
inline Task<void> services_detail::TaskPromise<void>::get_return_object() {
  return Task<void>(this->promise.GetFuture());
}

// ---------------------------------------------------------------------------
// The stand-in platform.

enum class AccountState { SignedOut, SignedIn };

// The operations whose timing and outcome tests can configure.
enum class ServiceOperation {
  Initialize,         // initialising the layer
  EstablishAccount,   // sign-in of the primary account
  AccountName,        // fetching the account's display name
  SavingSystem,       // fetching the account's saving system
  AchievementSystem,  // fetching the account's achievement system
  UnlockAchievement,  // unlocking (immediate; only the failure applies)
  OpenSave,           // opening a save for reading or writing
  ContainsFile,       // asking whether the save holds a file
  ReadFile,
  WriteFile,
  Commit,
  Count
};

struct OperationBehaviour {
  int latencyFrames = 1;      // pumps (frames) before it completes; at least 1
  double latencySeconds = 0;  // and at least this many real seconds
  bool hang = false;          // never completes
  std::optional<ServiceFailure> failure;  // completes with this failure
  std::string failureMessage = "simulated failure";
};

struct ServicesConfig {
  std::string accountName = "Player";  // the primary account established by sign-in
  bool primaryAccountSupported = true;
  bool accountAchievementsSupported = true;
  // Folder of the cloud (saves of each account below it). Empty: Storage::CloudFolder().
  std::string cloudFolder;
  // File of the recorded unlocks. Empty: "<data folder>/achievements.json".
  std::string achievementsFile;
  // Real seconds since start-up. Empty: Time::RealtimeSinceStartup().
  std::function<double()> clock;
};

class PlatformServices;
class SavingSystem;
class AchievementSystem;
namespace services_detail {
struct Core;
}

// An account of the platform. Its state follows the platform: signed out once
// the player signs out or another account replaces it.
class PlatformAccount {
 public:
  const std::string& Id() const { return id_; }
  AccountState State() const;  // immediate
  Future<std::string> GetName() const;
  Future<std::shared_ptr<SavingSystem>> GetSavingSystem() const;
  // Fails with InvalidAccount once the account is no longer signed in.
  Future<std::shared_ptr<AchievementSystem>> GetAchievementSystem() const;

  PlatformAccount(std::shared_ptr<services_detail::Core> core, std::string id, uint64_t session)
      : core_(std::move(core)), id_(std::move(id)), session_(session) {}

 private:
  std::shared_ptr<services_detail::Core> core_;
  std::string id_;
  uint64_t session_;
};

class AchievementSystem {
 public:
  // Immediate; throws ServiceError when the account is gone or the platform fails.
  void Unlock(const std::string& achievementId);
  bool IsUnlocked(const std::string& achievementId) const;

  AchievementSystem(std::shared_ptr<services_detail::Core> core, std::string account, uint64_t session)
      : core_(std::move(core)), account_(std::move(account)), session_(session) {}

 private:
  std::shared_ptr<services_detail::Core> core_;
  std::string account_;
  uint64_t session_;
};

// One opened save (slot). Writes are staged until Commit puts them in the cloud.
class SaveGame : public std::enable_shared_from_this<SaveGame> {
 public:
  const std::string& Name() const { return name_; }
  bool ForWriting() const { return write_; }
  Future<bool> Contains(const std::string& file) const;
  // Fails with FileNotFound when the save has no such file.
  Future<std::string> Read(const std::string& file) const;
  Future<void> Write(const std::string& file, std::string bytes);
  // Fails with NotEnoughSpace when the cloud cannot take the files.
  Future<void> Commit();
  // Immediate; staged writes not committed are dropped.
  void Close();

  SaveGame(std::shared_ptr<services_detail::Core> core, std::string folder, std::string name, bool write)
      : core_(std::move(core)), folder_(std::move(folder)), name_(std::move(name)), write_(write) {}

 private:
  std::shared_ptr<services_detail::Core> core_;
  std::string folder_, name_;
  bool write_;
  bool closed_ = false;
  std::vector<std::pair<std::string, std::string>> staged_;
};

class SavingSystem {
 public:
  Future<std::shared_ptr<SaveGame>> OpenForRead(const std::string& saveName) const;
  Future<std::shared_ptr<SaveGame>> OpenForWrite(const std::string& saveName) const;

  SavingSystem(std::shared_ptr<services_detail::Core> core, std::string account)
      : core_(std::move(core)), account_(std::move(account)) {}

 private:
  Future<std::shared_ptr<SaveGame>> Open(const std::string& saveName, bool forWrite) const;
  std::shared_ptr<services_detail::Core> core_;
  std::string account_;
};

// The stand-in itself: an engine system that completes due operations after
// Update each frame. One at a time per process (Current()).
class PlatformServices final : public EngineSystem {
 public:
  explicit PlatformServices(ServicesConfig config = {});
  ~PlatformServices() override;
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;
  static PlatformServices* Current();

  ServicesConfig& Config();
  OperationBehaviour& Behaviour(ServiceOperation op);

  // The layer's operations.
  Future<void> Initialize();
  bool SupportsPrimaryAccount() const;       // immediate
  bool SupportsAccountAchievements() const;  // immediate
  // The sign-in. Fails with the configured failure (UserRefused, ...).
  Future<std::shared_ptr<PlatformAccount>> EstablishPrimaryAccount();
  // Raised on the main thread when the account changes (sign-out included), with
  // the account now current (the old one on sign-out) and its state.
  Event<std::shared_ptr<PlatformAccount>, AccountState> OnAccountChanged;

  // A wait of real seconds, completed by the same pump.
  Future<void> DelayRealtime(double seconds);

  // Test controls: the player signs out, or another account takes over (both
  // notify at the next pump).
  void SignOut();
  void SwitchAccount(const std::string& accountName);
  // Operations started and not yet completed (hanging ones included).
  int PendingCount() const;
  // Completes every operation that is due; the engine calls it after Update.
  void Pump();

  void OnAfterUpdate() override { Pump(); }
  int Order() const override { return 50; }

 private:
  std::shared_ptr<services_detail::Core> core_;
};
