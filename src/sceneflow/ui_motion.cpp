/*
 * Animates interface objects and lays out their children, with a few small scene hooks beside
 * them. MoveTransform plays steps in sequence: StartMoving starts one or queues it, and RunStep
 * goes on taking queued steps until none is left. JumpingButton chains two jumps in one routine,
 * and CustomVerticalLayout measures its children first and then places them. Both animators clear
 * their stored routine handle at the end, which marks them as ready for a new run.
 */
#include "sceneflow/ui_motion.h"

#include <algorithm>
#include <cmath>

#include "platform/device/device.h"
#include "platform/render/render.h"

// ---------------------------------------------------------------------------
// MoveTransform

const MoveTransformData::MoveData& MoveTransformData::GetMoveData() {
  // RunStep divides by this time, so 0 becomes 1 s. The change is written to the stored data, and
  // later reads see 1 as well.
  if (_moveData.time == 0) _moveData.time = 1;
  return _moveData;
}

void MoveTransform::Start() { NextQueueItem(); }

void MoveTransform::StartMoving(MoveTransformData* data) {
  Data = data;
  if (!data) return;
  // A step that arrives during a motion waits its turn, so the running one still reaches its
  // target.
  if (IsMoving()) {
    Queue.emplace_back(data);
    return;
  }
  moveTransformRoutine = StartRoutine(RunStep(data));
}

void MoveTransform::NextQueueItem() {
  // Cuts off the running step where it stands: its target is not applied and its game event is not
  // raised.
  StopRoutine(moveTransformRoutine);
  // Entries destroyed since they were queued are dropped.
  while (!Queue.empty() && !Queue.front()) Queue.erase(Queue.begin());
  if (Queue.empty()) {
    moveTransformRoutine.Clear();
    return;
  }
  Ref<MoveTransformData> next = Queue.front();
  Queue.erase(Queue.begin());
  // A queued step's object is switched off when the step is taken, here and in RunStep; a step
  // started directly by StartMoving keeps its state.
  next->Owner().SetActive(false);
  moveTransformRoutine = StartRoutine(RunStep(next));
}

void MoveTransform::CallGameEvent(MoveTransformData* data) {
  if (data && data->GetGameEvent()) data->GetGameEvent()->Raise();
}

Routine MoveTransform::RunStep(Ref<MoveTransformData> data) {
  Ref<MoveTransformData> step = data;
  while (step) {
    if (step->isMovement()) {
      // A copy, so the motion can finish even if the data object is destroyed during a wait; only
      // the event is then skipped.
      MoveTransformData::MoveData move = step->GetMoveData();
      Easing::Function ex = Easing::GetEasingFunction(move.easeX), ey = Easing::GetEasingFunction(move.easeY);
      if (!ex) ex = Easing::GetEasingFunction(Easing::Ease::linear);
      if (!ey) ey = Easing::GetEasingFunction(Easing::Ease::linear);
      Transform& t = GetTransform();
      Vector3 start = t.LocalPosition();
      // From a start of (10, 20), a targetPosition of (5, -5) ends at (5, -5) when absolute and at
      // (15, 15) otherwise. The start is read as the step begins, so queued relative steps add up.
      Vector2 target = move.space == MoveTransformData::MoveData::Space::absolute
                           ? move.targetPosition
                           : Vector2{start.x + move.targetPosition.x, start.y + move.targetPosition.y};
      float f = 0;
      while (f <= 1) {
        // Read afresh each frame because only x and y are driven here; z keeps whatever value it
        // has.
        Vector3 p = t.LocalPosition();
        p.x = start.x + (target.x - start.x) * ex(0, 1, f);
        p.y = start.y + (target.y - start.y) * ey(0, 1, f);
        t.SetLocalPosition(p);
        co_await WaitForEndOfFrame{};
        f += Time::DeltaTime() / move.time;
      }
      Vector3 p = t.LocalPosition();
      // The loop stops once f passes 1, usually without having drawn f = 1, so the exact target is
      // set here.
      t.SetLocalPosition({target.x, target.y, p.z});
    } else {
      co_await WaitForSeconds{step->GetPauseData().time};
    }
    // Raised before the queue is read, so a step that a listener queues now can still run in this
    // routine.
    if (step) CallGameEvent(step.Get());
    // Advance: the next queued step runs inside this same routine.
    while (!Queue.empty() && !Queue.front()) Queue.erase(Queue.begin());
    if (Queue.empty()) break;
    step = Queue.front();
    Queue.erase(Queue.begin());
    step->Owner().SetActive(false);
  }
  moveTransformRoutine.Clear();
}

// ---------------------------------------------------------------------------
// JumpingButton

void JumpingButton::Start() { _rectTransform = GetComponent<RectTransform>(); }

void JumpingButton::Jump() {
  // A second jump begun in mid-air would take the raised position as its base and leave the button
  // displaced.
  if (IsJumping()) return;
  if (!_rectTransform) _rectTransform = GetComponent<RectTransform>();
  _jumpingRoutine = StartRoutine(JumpingRoutine());
}

Routine JumpingButton::JumpingRoutine() {
  // At speed 2 the rise takes 1/2 s and the fall, at double speed, 1/4 s; the second jump takes
  // 1/3 s and 1/6 s.
  co_await JumpOnce(152, 2);
  co_await WaitForSeconds{0.2f};
  co_await JumpOnce(101, 3);
  _jumpingRoutine.Clear();
}

Routine JumpingButton::JumpOnce(float height, float speed) {
  RectTransform* rt = _rectTransform.Get();
  if (!rt) co_return;
  const Vector2 p0 = rt->AnchoredPosition();
  const Vector2 up{0, 1};
  float f = 0;
  while (f <= 1) {
    // This easing runs slightly below 0 and above 1, so the button dips before it rises and
    // overshoots the height before settling.
    rt->SetAnchoredPosition(p0 + up * (height * Easing::easeInOutBack(0, 1, f)));
    co_await NextFrame{};
    f += Time::DeltaTime() * speed;
  }
  rt->SetAnchoredPosition(p0 + up * height);
  f = 0;
  while (f <= 1) {
    // Called from 1 to 0, the bounce easing drops the offset to the base and lets it rebound
    // there.
    rt->SetAnchoredPosition(p0 + up * (height * Easing::easeOutBounce(1, 0, f)));
    co_await NextFrame{};
    f += Time::DeltaTime() * speed * 2;
  }
  rt->SetAnchoredPosition(p0);
}

// ---------------------------------------------------------------------------
// CustomVerticalLayout

void CustomVerticalLayout::CalculateLayoutInputVertical() {
  const auto& children = RectChildren();
  // Three children of height 30 with spacing 10 and paddings of 5 give 10 + 20 + 90 = 120. The
  // count is cast before subtracting, since an unsigned 0 - 1 would wrap; with no children the
  // term is minus one spacing, and the max below keeps the total from going negative.
  float total = _padding._top + _padding._bottom + spacing * (static_cast<float>(children.size()) - 1);
  for (RectTransform* c : children) total += GetPreferredSize(*c, 1);
  total = std::max(total, 0.0f);
  SetLayoutInput(1, total, total);
}

void CustomVerticalLayout::SetLayoutHorizontal() {
  RectTransform* own = OwnRect();
  if (!own) return;
  // Every child gets the full inner width; preferred widths are not asked for.
  float width = own->Width() - _padding._left - _padding._right;
  for (RectTransform* c : RectChildren()) SetChildAlongAxis(*c, 0, _padding._left, width);
}

void CustomVerticalLayout::SetLayoutVertical() {
  // With the same numbers the children start at 5, 45 and 85, and the last one ends at 115,
  // leaving the bottom padding.
  float pos = _padding._top;
  for (RectTransform* c : RectChildren()) {
    float h = GetPreferredSize(*c, 1);
    SetChildAlongAxis(*c, 1, pos, h);
    pos += h + spacing;
  }
}

// ---------------------------------------------------------------------------
// Scene hooks

bool WorldSpaceCanvasCameraFinder::TryAssign() {
  Canvas* canvas = _canvas.Get();
  // True means there is nothing left to wait for, which holds without a canvas too; otherwise
  // Waiting would never end.
  if (!canvas) return true;
  if (!canvas->WorldCamera()) canvas->SetWorldCamera(Camera::Main());
  return canvas->WorldCamera() != nullptr;
}

void WorldSpaceCanvasCameraFinder::OnEnable() {
  if (!TryAssign()) WaitForCamera();
}

void WorldSpaceCanvasCameraFinder::WaitForCamera() {
  // Keeps one waiting routine at a time when the component is enabled repeatedly.
  if (waiting_.IsRunning()) return;
  waiting_ = StartRoutine(Waiting());
}

Routine WorldSpaceCanvasCameraFinder::Waiting() {
  while (!TryAssign()) co_await NextFrame{};
  waiting_.Clear();
}

void DisableWhenMainCameraActive::Start() {
  Camera* main = Camera::Main();
  // Checked once, at start: a main camera that appears later does not switch this object off.
  if (main && main->Owner().ActiveSelf()) Owner().SetActive(false);
}

void OpenURL::Open(const std::string& url) { Device::OpenURL(url); }

void RegisterSceneflowUiTypes(TypeRegistry& r) {
  r.Add<MoveTransformData>("MoveTransformData");
  r.Add<MoveTransform>("MoveTransform");
  r.Add<JumpingButton>("JumpingButton");
  r.Add<CustomVerticalLayout>("CustomVerticalLayout");
  r.Add<WorldSpaceCanvasCameraFinder>("WorldSpaceCanvasCameraFinder");
  r.Add<DisableWhenMainCameraActive>("DisableWhenMainCameraActive");
  r.Add<EventOnClick>("EventOnClick");
  r.Add<OpenURL>("OpenURL");
}
