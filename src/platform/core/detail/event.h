#pragma once
// Multicast events with snapshot semantics and RAII subscriptions.
//
// A raise calls the handlers subscribed when it began, in subscription order:
// a handler added during a raise is not called by that raise, a handler removed
// during a raise still runs in it. Handlers run synchronously inside Raise.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Token of one subscription; the handler is removed when the token is reset or
// destroyed. Holding it as a member ties the subscription to its owner's life.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&& o) noexcept : unsubscribe_(std::exchange(o.unsubscribe_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      unsubscribe_ = std::exchange(o.unsubscribe_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }
  void Reset() {
    if (unsubscribe_) std::exchange(unsubscribe_, nullptr)();
  }
  bool Active() const { return static_cast<bool>(unsubscribe_); }

 private:
  std::function<void()> unsubscribe_;
};

// Several subscriptions held together (a component's "while active" set).
class SubscriptionSet {
 public:
  void Add(Subscription s) { subs_.push_back(std::move(s)); }
  SubscriptionSet& operator+=(Subscription s) { Add(std::move(s)); return *this; }
  void Clear() { subs_.clear(); }
  bool Empty() const { return subs_.empty(); }

 private:
  std::vector<Subscription> subs_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{++state_->nextId, std::move(handler)});
    state_->slots.push_back(slot);
    std::weak_ptr<State> weak = state_;
    uint64_t id = slot->id;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) s->Remove(id);
    });
  }

  void Raise(Args... args) const {
    if (state_->slots.empty()) return;
    // Copy the slot list: handlers may subscribe or unsubscribe while we walk it.
    auto snapshot = state_->slots;
    for (auto& slot : snapshot) slot->fn(args...);
  }

  size_t Count() const { return state_->slots.size(); }
  bool Empty() const { return state_->slots.empty(); }
  void Clear() { state_->slots.clear(); }

 private:
  struct Slot {
    uint64_t id;
    Handler fn;
  };
  struct State {
    uint64_t nextId = 0;
    std::vector<std::shared_ptr<Slot>> slots;
    void Remove(uint64_t id) {
      for (auto it = slots.begin(); it != slots.end(); ++it) {
        if ((*it)->id == id) {
          slots.erase(it);
          return;
        }
      }
    }
  };
  std::shared_ptr<State> state_;
};
