#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Blink() {
//     co_await WaitForSeconds{0.5f};
//     ...
//   }
//   _handle = StartRoutine(Blink());
//
// StartRoutine runs the body synchronously up to its first wait. Waits:
// NextFrame, WaitForEndOfFrame, WaitForSeconds (scaled, frozen at time scale 0;
// 0 s lasts one frame), WaitForSecondsRealtime, WaitUntil(predicate),
// WaitWhile(predicate), a RoutineHandle (until that routine ends), or another
// Routine (run as a child of the same owner until it ends).
//
// A predicate must capture by reference or by pointer (checked when compiled): GCC 12
// destroys the by-value captures of a co_await'ed temporary twice.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class Component;
class RoutineScheduler;

enum class RoutineWait : uint8_t { None, NextFrame, EndOfFrame, ScaledTime, RealTime, Predicate, Routine };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double until = 0;          // ScaledTime / RealTime deadline
    int64_t waitFrame = 0;     // frame in which the wait began
    bool predicateWhile = false;
    std::function<bool()> predicate;
    uint64_t waitingFor = 0;   // Routine id
    uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine runs it as a child of the awaiting routine's owner.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

  Handle Release() { auto h = h_; h_ = nullptr; return h; }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// Names a started routine. It reads as not running once the routine ended or was stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(uint64_t id) : id_(id) {}
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  uint64_t Id() const { return id_; }
  void Clear() { id_ = 0; }

  bool await_ready() const noexcept { return !IsRunning(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}

 private:
  uint64_t id_ = 0;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};
// Predicates of WaitUntil and WaitWhile must be trivially destructible (capture by
// reference or by pointer; the routine's frame keeps the values alive). GCC 12
// destroys a temporary of a co_await expression twice when the routine is destroyed
// while it waits, which frees a by-value capture (a Ref, a shared_ptr) twice.
template <class F>
concept RoutinePredicate = std::is_trivially_destructible_v<std::decay_t<F>> && std::is_invocable_r_v<bool, F&>;

// Resumes in the first later frame in which the predicate holds.
struct WaitUntil {
  template <class F>
  WaitUntil(F&& f) : predicate(std::forward<F>(f)) {
    static_assert(RoutinePredicate<F>, "capture by reference or pointer: by-value captures are destroyed twice");
  }
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
  void await_resume() const noexcept {}
};
// Resumes in the first later frame in which the predicate no longer holds.
struct WaitWhile {
  template <class F>
  WaitWhile(F&& f) : predicate(std::forward<F>(f)) {
    static_assert(RoutinePredicate<F>, "capture by reference or pointer: by-value captures are destroyed twice");
  }
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
  void await_resume() const noexcept {}
};
