/*
 * Turns device events and input actions into pointer, move, submit and cancel calls on the current
 * EventSystem. Polling attaches it to whichever InputSystem is current, and two subscriptions
 * drive it from then on. Navigate sends the first move when the direction changes; OnAfterUpdate
 * repeats it, using the held direction and due time that Navigate leaves behind.
 */
#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/ui.h"

UiInputModule::UiInputModule(UiInputConfig config) : config_(std::move(config)) {}
UiInputModule::~UiInputModule() {
  subs_.Clear();
  if (Engine* e = Engine::Current()) e->RemoveSystem(this);
}

void UiInputModule::OnPollEvents() {
  if (InputSystem* s = InputSystem::Current(); s && s != system_) Attach(*s);
}

void UiInputModule::Attach(InputSystem& system) {
  system_ = &system;
  subs_.Clear();
  // With its subscription gone, the previous system can no longer cancel a held direction, which
  // would go on repeating.
  held_ = MoveDirection::None;
  // Pointers come from the device events, so the interface answers the mouse and
  // touch whichever action map is on.
  subs_ += system.OnEvent.Subscribe([](const InputEvent& e) {
    EventSystem* es = EventSystem::Current();
    if (!es) return;
    switch (e.type) {
      case InputEventType::MouseMotion:
        if (!e.fromTouch) es->PointerMove(0, e.position);
        break;
      case InputEventType::MouseButton:
        if (e.fromTouch || e.control != "left") break;
        if (e.pressed) es->PointerDown(0, e.position);
        else es->PointerUp(0, e.position);
        break;
      case InputEventType::Touch: {
        // Pointer 0 is the mouse, so finger 0 becomes pointer 1.
        int id = e.finger + 1;
        if (e.phase == TouchPhase::Began) es->PointerDown(id, e.position);
        else if (e.phase == TouchPhase::Moved) es->PointerMove(id, e.position);
        else {
          es->PointerUp(id, e.position);
          es->PointerLeave(id);  // a lifted finger hovers nothing
        }
        break;
      }
      default: break;
    }
  });
  subs_ += system.OnActionChange.Subscribe([this](InputAction& a, InputActionChange c) { OnAction(a, c); });
}

void UiInputModule::OnAction(InputAction& action, InputActionChange change) {
  if (!action.ActionMap() || action.ActionMap()->Name() != config_.actionMap) return;
  const std::string& name = action.Name();
  if (name == "Navigate") {
    // A cancel passes the zero vector, which ends the repeat as long as the dead zone is above 0.
    if (change == InputActionChange::ActionPerformed) Navigate(action.ReadVector2());
    else if (change == InputActionChange::ActionCanceled) Navigate({});
    return;
  }
  if (change != InputActionChange::ActionPerformed) return;
  EventSystem* es = EventSystem::Current();
  if (!es) return;
  if (name == "Submit") es->Submit();
  else if (name == "Cancel") es->Cancel();
}

void UiInputModule::Navigate(Vector2 v) {
  MoveDirection dir = MoveDirection::None;
  // The stronger axis decides and a tie goes to the vertical: (0.6, -0.7) gives Down with a dead
  // zone of 0.5.
  if (std::max(std::fabs(v.x), std::fabs(v.y)) >= config_.moveDeadZone) {
    if (std::fabs(v.x) > std::fabs(v.y)) dir = v.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    else dir = v.y > 0 ? MoveDirection::Up : MoveDirection::Down;
  }
  // Further readings in the same direction neither move again nor restart the delay.
  if (dir == held_) return;
  held_ = dir;
  if (dir == MoveDirection::None) return;
  nextRepeat_ = Time::UnscaledTime() + config_.repeatDelay;
  if (EventSystem* es = EventSystem::Current()) es->Move(dir);
}

void UiInputModule::OnAfterUpdate() {
  if (held_ == MoveDirection::None || Time::UnscaledTime() < nextRepeat_) return;
  // Counted from the due time, not from now, so a late frame does not slow the pace.
  nextRepeat_ += config_.repeatRate;
  if (EventSystem* es = EventSystem::Current()) es->Move(held_);
}
