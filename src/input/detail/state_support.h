#pragma once
// What the pointer input states share: switching to a configured state, raising a
// configured channel, and the content checks of both, each naming the field.

#include <string>

#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "input/input_hub.h"

// Switches `from` to the state in `to`; an unset field is logged once and the
// machine stays where it is.
inline bool SwitchTo(InputState& from, const Ref<InputState>& to, ReportOnce& reported, const char* field) {
  if (InputState* next = to.Get()) {
    from.ChangeState(next);
    return true;
  }
  reported.Error(from, field, std::string(field) + " is not set; the input state stays as it is");
  return false;
}

// Raises the channel in `channel`; an unset field is logged once and the rest of
// the caller's work goes on.
inline void RaiseChannel(const Component& owner, const Ref<GameEvent>& channel, ReportOnce& reported,
                         const char* field) {
  if (GameEvent* e = channel.Get()) e->Raise();
  else reported.Warning(owner, field, std::string(field) + " is not set; nothing is raised");
}

inline void CheckSet(ContentCheck& check, bool isSet, const char* field, const char* consequence) {
  if (!isSet) check.Error(field, std::string("is not set; ") + consequence);
}

inline void CheckMask(ContentCheck& check, int mask, const char* field, const char* consequence) {
  if (mask == 0) check.Error(field, std::string("takes no layer; ") + consequence);
}

// "PointerAlternativeDown" and "PointerAlternativeUp" routed to a state's own
// press and release handlers, as the primary pair is.
class AlternativePointer {
 public:
  // Looks both actions up in the binding (when created).
  void Find(const Ref<PlayerInput>& binding) {
    PlayerInput* b = binding.Get();
    if (!b || !b->Actions()) return;
    down_ = b->FindAction("PointerAlternativeDown");
    up_ = b->FindAction("PointerAlternativeUp");
  }
  void Subscribe(InputState& state) {
    subs_.Clear();
    if (down_) subs_ += down_->OnPerformed.Subscribe([&state](const InputActionContext& c) { state.OnPointerDown(c); });
    if (up_) subs_ += up_->OnPerformed.Subscribe([&state](const InputActionContext& c) { state.OnPointerUp(c); });
  }
  void Unsubscribe() { subs_.Clear(); }

 private:
  InputAction* down_ = nullptr;  // _onAlternativeDown
  InputAction* up_ = nullptr;    // _onAlternativeUp
  SubscriptionSet subs_;
};
