#pragma once
// The intent contract: every order reaches a character as an intent held by its
// command facade (CharacterEventHandler). An intent knows where the character has
// to go, what happens when it gets there, when it is replaced, and what to do
// when the navigation mesh is swapped under it.
//
// Plain intents (MoveToPositionIntent and the intents of level objects) are owned
// by whoever holds them; an intent that is a scene component (MovementAction) is
// the engine's, and a facade holding it reads it as none once it is destroyed.
// IntentRef carries either kind.

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/content/content.h"
#include "platform/core/core.h"

class CharacterEventHandler;

// An order to a character. Every operation receives the facade it works for.
class ICharacterIntent {
 public:
  virtual ~ICharacterIntent() = default;
  // The point the character must reach; the facade's arrival rule measures
  // against it. None when the intent has lost its target (no arrival is granted).
  virtual std::optional<Vector3> GetDestination(CharacterEventHandler& handler) = 0;
  // The intent became current: it starts the movement.
  virtual void OnAssigned(CharacterEventHandler& handler) = 0;
  // The character arrived: the intent acts and finishes itself, as a rule with
  // ResolveCurrentIntent.
  virtual void OnArrived(CharacterEventHandler& handler) = 0;
  // The intent is being replaced or dropped: it undoes what it started, if anything.
  virtual void OnCancelled(CharacterEventHandler& handler) = 0;
  // The navigation mesh was swapped: it issues its movement again from where the
  // character stands.
  virtual void Recalculate(CharacterEventHandler& handler) = 0;
  // Whether the intent can still be carried out after a swap.
  virtual bool IsValid(CharacterEventHandler& handler) = 0;
};

// A held intent: an owned plain intent, or a weak reference to an intent that is
// an engine object (it reads as none once that object is destroyed). Copies share
// the owned intent, so a caller holding a copy keeps the intent alive while its
// callbacks run.
class IntentRef {
 public:
  IntentRef() = default;
  IntentRef(std::nullptr_t) {}  // NOLINT
  // A plain intent, owned from now on.
  template <class I, class = std::enable_if_t<std::is_base_of_v<ICharacterIntent, I>>>
  IntentRef(std::shared_ptr<I> owned) : owned_(std::move(owned)) {  // NOLINT
    static_assert(!std::is_base_of_v<Object, I>, "an intent that is an engine object is passed by pointer");
  }
  // An intent that is an engine object (a component), referenced weakly.
  template <class I, class = std::enable_if_t<std::is_base_of_v<ICharacterIntent, I>>>
  IntentRef(I* object) : object_(object) {  // NOLINT
    static_assert(std::is_base_of_v<Object, I>, "a plain intent is passed as a shared_ptr (it must be owned)");
  }

  ICharacterIntent* Get() const { return owned_ ? owned_.get() : object_.Get(); }
  ICharacterIntent* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // The intent as its concrete type, or null.
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(Get());
  }
  bool operator==(const IntentRef& o) const { return Get() == o.Get(); }
  bool operator==(const ICharacterIntent* p) const { return Get() == p; }

 private:
  std::shared_ptr<ICharacterIntent> owned_;
  Ref<ICharacterIntent> object_;
};

// Base of every clickable level object: makes a fresh intent for every use.
class IntentSource : public Component {
 public:
  virtual IntentRef GetIntent() = 0;
};

// Walk to a point. Its cancellation does nothing: the character keeps walking to
// where it was heading until a new order arrives. Always valid.
class MoveToPositionIntent : public ICharacterIntent {
 public:
  using Callback = std::function<void(CharacterEventHandler&)>;
  explicit MoveToPositionIntent(Vector3 target, Callback onArrived = nullptr, Callback onAssigned = nullptr)
      : _target(target), _onArrived(std::move(onArrived)), _onAssigned(std::move(onAssigned)) {}

  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return _target; }
  // _onAssigned (when set), then the move to the target.
  void OnAssigned(CharacterEventHandler& handler) override;
  // _onArrived (when set), then ResolveCurrentIntent.
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler&) override {}
  // Moves to the target again.
  void Recalculate(CharacterEventHandler& handler) override;
  bool IsValid(CharacterEventHandler&) override { return true; }

  Vector3 Target() const { return _target; }

 private:
  Vector3 _target;
  Callback _onArrived;
  Callback _onAssigned;
};

// A scene component that is itself an intent: walk to `_destination` (after
// `_delay` seconds), then call `_action`. The same object serves every time it is
// given. A destination destroyed meanwhile grants no arrival and makes no move
// (one warning naming the object); the next swap cancels the intent.
class MovementAction : public Component, public ICharacterIntent {
 public:
  Ref<SceneObject> _destination;  // where the character walks to
  float _delay = 0;               // seconds before the move (0: at once)
  ConfiguredEvent<> _action;      // called on arrival, after the intent resolved

  template <class B>
  static void Describe(B& t) {
    t.Field("_destination", &MovementAction::_destination);
    t.Field("_delay", &MovementAction::_delay);
    t.Field("_action", &MovementAction::_action);
    t.Check(&MovementAction::CheckContent);
  }

  // The destination's position at the time of the call; none once it is gone.
  std::optional<Vector3> GetDestination(CharacterEventHandler& handler) override;
  // Moves at once, or after `_delay` through a routine on the handler.
  void OnAssigned(CharacterEventHandler& handler) override;
  // ResolveCurrentIntent first, then `_action` (which may give a new intent).
  void OnArrived(CharacterEventHandler& handler) override;
  // Stops the pending delayed move, if any.
  void OnCancelled(CharacterEventHandler& handler) override;
  void Recalculate(CharacterEventHandler& handler) override;
  // The destination still exists.
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_destination); }

  bool HasPendingMove() const { return pendingMove_.IsRunning(); }

 private:
  void CheckContent(ContentCheck& check) const;
  // Moves the handler's character to the destination; false (warned once) when it is gone.
  bool MoveThere(CharacterEventHandler& handler);
  static Routine DelayedMove(Ref<MovementAction> self, Ref<CharacterEventHandler> handler, float delay);

  RoutineHandle pendingMove_;
  Ref<CharacterEventHandler> pendingOwner_;  // the handler the pending move runs on
  bool warnedMissing_ = false;
};
