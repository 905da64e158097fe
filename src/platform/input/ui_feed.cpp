// The interface's input: pointers from the raw device events, navigation,
// submit and cancel from the "UI" map's actions.

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

// The dead zone is a circle, tested on the vector's length. The longer axis wins and a tie goes to
// the vertical: (0.8, -0.3) is Right, (0.5, 0.5) is Up.
MoveDirection DirectionOf(Vector2 v, float deadZone) {
  if (v.Length() < deadZone) return MoveDirection::None;
  if (std::fabs(v.x) > std::fabs(v.y)) return v.x > 0 ? MoveDirection::Right : MoveDirection::Left;
  return v.y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

}  // namespace

UiInputFeed::UiInputFeed(InputSystem& system) : system_(system) {
  // Both handlers capture this, so the subscriptions are held as members and must not outlive the
  // feed.
  events_ = system.OnEvent.Subscribe([this](const InputEvent& e) { OnDeviceEvent(e); });
  actions_ = system.OnActionChange.Subscribe([this](InputAction& a, InputActionChange c) { OnAction(a, c); });
}

void UiInputFeed::OnDeviceEvent(const InputEvent& e) {
  EventSystem* es = EventSystem::Current();
  if (!es) return;
  switch (e.type) {
    case InputEventType::MouseMotion:
      // Touch-synthesised mouse events would press twice: the finger itself is fed below.
      if (!e.fromTouch) es->PointerMove(0, e.position);
      break;
    case InputEventType::MouseButton:
      if (e.fromTouch || e.control != "left") break;
      // Moving first puts the pointer in the right place before the press or release, even if no
      // motion event came before.
      es->PointerMove(0, e.position);
      if (e.pressed) es->PointerDown(0, e.position);
      else es->PointerUp(0, e.position);
      break;
    case InputEventType::Touch: {
      // Pointer 0 is the mouse, so fingers start at 1: finger 0 becomes pointer 1.
      int id = 1 + e.finger;
      es->PointerMove(id, e.position);
      if (e.phase == TouchPhase::Began) es->PointerDown(id, e.position);
      if (e.phase == TouchPhase::Ended) {
        es->PointerUp(id, e.position);
        // A lifted finger no longer points anywhere, unlike a mouse, so its pointer is taken away
        // after the release.
        es->PointerLeave(id);
      }
      break;
    }
    default: break;
  }
}

void UiInputFeed::OnAction(InputAction& action, InputActionChange change) {
  if (!action.ActionMap() || action.ActionMap()->Name() != "UI") return;
  EventSystem* es = EventSystem::Current();
  const std::string& name = action.Name();
  if (name == "Navigate") {
    MoveDirection d = change == InputActionChange::ActionCanceled
                          ? MoveDirection::None
                          : DirectionOf(action.ReadVector2(), kNavigateDeadZone);
    int dir = static_cast<int>(d);
    // Small changes of a stick within one direction end here. Without this test they would each
    // move the selection.
    if (dir == direction_) return;
    direction_ = dir;
    if (d == MoveDirection::None) return;
    // The first move happens at once; Update repeats it after this delay for as long as direction_
    // stays set.
    nextRepeat_ = system_.CurrentTime() + kRepeatDelay;
    if (es) es->Move(d);
    return;
  }
  if (change != InputActionChange::ActionPerformed || !es) return;
  if (name == "Submit") es->Submit();
  else if (name == "Cancel") es->Cancel();
}

void UiInputFeed::Update() {
  auto d = static_cast<MoveDirection>(direction_);
  if (d == MoveDirection::None || system_.CurrentTime() + 1e-9 < nextRepeat_) return;
  // Counted from now, not from the missed time, so a long frame gives one move and not a burst.
  nextRepeat_ = system_.CurrentTime() + kRepeatRate;
  if (EventSystem* es = EventSystem::Current()) es->Move(d);
}
