#pragma once
// Components that move, pop or lay out interface elements: queued eased moves, an
// attention hop, a vertical stacking layout, and a few one-line scene hooks. The
// eased show-and-hide widget they sit beside is foundation/toggle_rect_transform_scale.h.

#include <functional>
#include <string>
#include <vector>

#include "foundation/easing.h"
#include "foundation/game_events.h"
#include "foundation/toggle_rect_transform_scale.h"
#include "platform/content/content.h"
#include "platform/ui/ui.h"

// One step of a MoveTransform queue, on its own scene object.
class MoveTransformData : public Component {
 public:
  enum class Mode { movement = 0, pause = 1 };
  struct MoveData {
    enum class Space { absolute = 0, relative = 1 };
    Space space = Space::absolute;
    Vector2 targetPosition;             // local x, y (absolute) or an offset (relative)
    Easing::Ease easeX = Easing::Ease::easeInOutQuad, easeY = Easing::Ease::easeInOutQuad;
    float time = 1;                     // seconds; 0 means 1
    template <class B>
    static void Describe(B& t) {
      t.Field("space", &MoveData::space);
      t.Field("targetPosition", &MoveData::targetPosition);
      t.Field("easeX", &MoveData::easeX);
      t.Field("easeY", &MoveData::easeY);
      t.Field("time", &MoveData::time);
    }
  };
  struct PauseData {
    float time = 0;  // seconds of scaled time
    template <class B>
    static void Describe(B& t) { t.Field("time", &PauseData::time); }
  };

  Mode _mode = Mode::movement;
  MoveData _moveData;
  PauseData _pauseData;
  Ref<GameEvent> _gameEvent;  // raised when the step ends (optional)

  template <class B>
  static void Describe(B& t) {
    t.Field("_mode", &MoveTransformData::_mode);
    t.Field("_moveData", &MoveTransformData::_moveData);
    t.Field("_pauseData", &MoveTransformData::_pauseData);
    t.Field("_gameEvent", &MoveTransformData::_gameEvent);
  }

  bool isMovement() const { return _mode == Mode::movement; }
  // Replaces a time of 0 by 1 in the step itself, then returns the move.
  const MoveData& GetMoveData();
  const PauseData& GetPauseData() const { return _pauseData; }
  GameEvent* GetGameEvent() const { return _gameEvent.Get(); }
};

// Plays a queue of eased moves and pauses on its object, raising each step's game event.
class MoveTransform : public Component {
 public:
  Ref<MoveTransformData> Data;              // the step last passed to StartMoving
  std::vector<Ref<MoveTransformData>> Queue;  // steps still to play, in order

  template <class B>
  static void Describe(B& t) {
    t.Field("Queue", &MoveTransform::Queue);
    t.Operation("StartMoving", &MoveTransform::StartMoving);
    t.Operation("NextQueueItem", &MoveTransform::NextQueueItem);
  }

  void Start() override;
  // Runs the step now, or queues it when a step runs; an empty step does nothing.
  void StartMoving(MoveTransformData* data);
  // Advances to the next queued step (deactivating its object), or goes idle.
  void NextQueueItem();
  void CallGameEvent(MoveTransformData* data);
  bool IsMoving() const { return moveTransformRoutine.IsRunning(); }

  RoutineHandle moveTransformRoutine;

 private:
  Routine RunStep(Ref<MoveTransformData> data);
};

// Makes an interface element hop twice for attention.
class JumpingButton : public Component {
 public:
  template <class B>
  static void Describe(B& t) { t.Operation("Jump", &JumpingButton::Jump); }
  void Start() override;
  // Starts the hops; ignored while they run.
  void Jump();
  bool IsJumping() const { return _jumpingRoutine.IsRunning(); }

 private:
  Routine JumpingRoutine();
  Routine JumpOnce(float height, float speedMultiplier);
  Ref<RectTransform> _rectTransform;
  RoutineHandle _jumpingRoutine;
};

// Stacks its children from the top at their preferred heights, each stretched to
// the full inner width.
class CustomVerticalLayout : public LayoutGroup {
 public:
  float spacing = 10;
  template <class B>
  static void Describe(B& t) {
    LayoutGroup::Describe(t);
    t.Field("spacing", &CustomVerticalLayout::spacing);
  }
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

// Gives a world-space canvas the main camera, retrying each frame until there is one.
class WorldSpaceCanvasCameraFinder : public Component {
 public:
  Ref<Canvas> _canvas;
  template <class B>
  static void Describe(B& t) {
    t.Field("_canvas", &WorldSpaceCanvasCameraFinder::_canvas);
    t.Operation("WaitForCamera", &WorldSpaceCanvasCameraFinder::WaitForCamera);
  }
  void OnEnable() override;
  void WaitForCamera();

 private:
  bool TryAssign();
  Routine Waiting();
  RoutineHandle waiting_;
};

// Deactivates its object at its first frame when a main camera is active.
class DisableWhenMainCameraActive : public Component {
 public:
  void Start() override;
};

// Invokes its event when a press that began on the object's collider is released on it.
class EventOnClick : public Component {
 public:
  ConfiguredEvent<> Event;
  template <class B>
  static void Describe(B& t) { t.Field("Event", &EventOnClick::Event); }
  void OnColliderTapped() override { Event.Invoke(); }
};

// Opens a web address in the browser (plain http:// and https:// addresses only).
class OpenURL : public Component {
 public:
  std::string _URL;
  template <class B>
  static void Describe(B& t) {
    t.Field("_URL", &OpenURL::_URL);
    t.Operation("Open", ValueKind::None, [](OpenURL& c, const Value&) { c.Open(); });
    t.Operation("OpenAddress", ValueKind::String, [](OpenURL& c, const Value& v) { c.Open(ValueAs<std::string>(v)); });
  }
  void Open() { Open(_URL); }
  void Open(const std::string& url);
};

class TypeRegistry;
void RegisterSceneflowUiTypes(TypeRegistry& registry);

template <>
struct EnumNames<MoveTransformData::Mode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"movement", 0}, {"pause", 1}};
};
template <>
struct EnumNames<MoveTransformData::MoveData::Space> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"absolute", 0}, {"relative", 1}};
};
