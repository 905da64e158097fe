#pragma once
// UI mode for interface groups placed in the world: while the frog stands at such
// a group, the player binding runs the "UI" action map, the camera frames the
// group and stops its dead-zone follow, and "Cancel" (or ExitGroup) returns to
// "InGame". UIGroupIntentSource is the group's stand point: its intent walks the
// frog there and enters the group at once; replacing the intent leaves it.

#include <string>

#include "characters/intents.h"
#include "input/camera/camera.h"
#include "platform/content/content.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

class UIModeHandler : public Component {
 public:
  Ref<EventSystem> _eventSystem;  // none: the current event system
  Ref<PlayerInput> _playerInput;  // none: the registered player binding, looked up when created
  bool _isUIMode = false;
  bool _isQuitting = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_eventSystem", &UIModeHandler::_eventSystem);
    t.Field("_playerInput", &UIModeHandler::_playerInput);
    t.Operation("ExitGroup", &UIModeHandler::ExitGroup);
  }

  void Awake() override;
  // Leaves UI mode, unless the application is quitting.
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }

  // Ignored while in UI mode. Otherwise: the "UI" map, "UI/Cancel" leading to
  // ExitGroup, the camera's dead-zone follow off, `firstSelectable` selected and
  // the group framed. Without the camera service or the player binding (both
  // logged) nothing happens.
  void EnterGroup(Selectable* firstSelectable, FramingAction* cameraFocusPoint);
  // Ignored outside UI mode. Otherwise: "Cancel" let go, the dead-zone follow on
  // again, the "InGame" map when the binding is active and enabled, the selection cleared.
  void ExitGroup();
  bool IsUIMode() const { return _isUIMode; }

 private:
  CameraState_AddOn_DeadzoneFollow* DeadzoneFollow();
  Subscription cancel_;
};

// The stand point of an in-world interface group.
class UIGroupIntentSource : public IntentSource {
 public:
  Ref<UIModeHandler> _modeHandler;
  Ref<Selectable> _firstSelectable;     // the control selected first
  Ref<FramingAction> _cameraFocusPoint; // frames the group
  Ref<SceneObject> _standPoint;         // where the character walks to (none: this object)

  template <class B>
  static void Describe(B& t) {
    t.Field("_modeHandler", &UIGroupIntentSource::_modeHandler);
    t.Field("_firstSelectable", &UIGroupIntentSource::_firstSelectable);
    t.Field("_cameraFocusPoint", &UIGroupIntentSource::_cameraFocusPoint);
    t.Field("_standPoint", &UIGroupIntentSource::_standPoint);
    t.Check(&UIGroupIntentSource::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // A new EnterUIGroupIntent toward where the stand point is now.
  IntentRef GetIntent() override;
};

// Walks the character to the stand point and enters the group at once, without
// waiting for the arrival; it stays current until replaced, and its cancellation
// leaves the group.
class EnterUIGroupIntent : public ICharacterIntent {
 public:
  EnterUIGroupIntent(UIModeHandler* handler, Selectable* firstSelectable, FramingAction* cameraFocusPoint,
                     Vector3 destination)
      : _handler(handler), _firstSelectable(firstSelectable), _cameraFocusPoint(cameraFocusPoint),
        _destination(destination) {}

  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return _destination; }
  void OnAssigned(CharacterEventHandler& handler) override;
  void OnArrived(CharacterEventHandler&) override {}
  void OnCancelled(CharacterEventHandler&) override;
  void Recalculate(CharacterEventHandler& handler) override { OnAssigned(handler); }
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_firstSelectable); }

 private:
  Ref<UIModeHandler> _handler;
  Ref<Selectable> _firstSelectable;
  Ref<FramingAction> _cameraFocusPoint;
  Vector3 _destination;
};
