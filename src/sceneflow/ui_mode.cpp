/*
 * Moves control between the "InGame" and "UI" action maps when the character takes up an interface
 * group in the world. UIGroupIntentSource creates an EnterUIGroupIntent, whose assignment starts
 * the walk and calls EnterGroup, and whose cancellation calls ExitGroup. The cancel action and
 * OnDisable lead to ExitGroup too, so _isUIMode guards both methods and makes repeated calls
 * harmless.
 */
#include "sceneflow/ui_mode.h"

#include "characters/command_facade.h"
#include "foundation/singleton.h"

void UIModeHandler::Awake() {
  if (!_playerInput)
    if (Referencer* r = Referencer::Instance()) _playerInput = r->Get<PlayerInput>();
}

void UIModeHandler::OnDisable() {
  // During quitting the camera, input and event system are left untouched.
  if (!_isQuitting) ExitGroup();
}

CameraState_AddOn_DeadzoneFollow* UIModeHandler::DeadzoneFollow() {
  Referencer* r = Referencer::Instance();
  CameraStateHandler* camera = r ? r->Get<CameraStateHandler>() : nullptr;
  return camera ? camera->GetComponent<CameraState_AddOn_DeadzoneFollow>() : nullptr;
}

void UIModeHandler::EnterGroup(Selectable* firstSelectable, FramingAction* cameraFocusPoint) {
  if (_isUIMode) return;
  PlayerInput* input = _playerInput.Get();
  if (!input) {
    Log::Error("UIModeHandler on '" + Owner().Name() + "': there is no player input binding; the group is not entered");
    return;
  }
  Referencer* r = Referencer::Instance();
  CameraStateHandler* camera = r ? r->Get<CameraStateHandler>() : nullptr;
  if (!camera) return;  // the Referencer has logged it
  // Set only once the binding and the camera service are found, so a refused entry leaves no
  // half-switched state for ExitGroup to undo.
  _isUIMode = true;
  input->SwitchCurrentActionMap("UI");
  // "Cancel" alone names the in-game action (the first map's): the UI map's is wanted.
  if (InputAction* cancel = input->FindAction("UI/Cancel"))
    cancel_ = cancel->OnPerformed.Subscribe([this](const InputActionContext&) { ExitGroup(); });
  if (auto* deadzone = camera->GetComponent<CameraState_AddOn_DeadzoneFollow>()) deadzone->SetEnabled(false);
  EventSystem* es = _eventSystem ? _eventSystem.Get() : EventSystem::Current();
  if (es && firstSelectable) es->SetSelectedGameObject(&firstSelectable->Owner());
  if (cameraFocusPoint) cameraFocusPoint->FrameTransform();
}

void UIModeHandler::ExitGroup() {
  if (!_isUIMode) return;
  // Cleared before the calls below, so an ExitGroup reached through one of them returns at once.
  _isUIMode = false;
  cancel_.Reset();
  if (auto* deadzone = DeadzoneFollow()) deadzone->SetEnabled(true);
  PlayerInput* input = _playerInput.Get();
  if (input && input->IsActiveAndEnabled()) input->SwitchCurrentActionMap("InGame");
  EventSystem* es = _eventSystem ? _eventSystem.Get() : EventSystem::Current();
  if (es) es->SetSelectedGameObject(nullptr);
}

// ---------------------------------------------------------------------------
void UIGroupIntentSource::CheckContent(ContentCheck& check) const {
  if (!_modeHandler) check.Error("_modeHandler", "is not set; the stand point enters no group");
  if (!_firstSelectable) check.Error("_firstSelectable", "is not set; the intents it gives are never valid");
}

IntentRef UIGroupIntentSource::GetIntent() {
  // The position is taken as a value: an intent already given out keeps its destination if the
  // stand point moves.
  Vector3 stand = _standPoint ? _standPoint->GetTransform().Position() : GetTransform().Position();
  return std::make_shared<EnterUIGroupIntent>(_modeHandler.Get(), _firstSelectable.Get(), _cameraFocusPoint.Get(),
                                              stand);
}

// Recalculate runs this again: the walk is ordered anew, while EnterGroup returns at once if UI
// mode is still on.
void EnterUIGroupIntent::OnAssigned(CharacterEventHandler& handler) {
  if (CharacterMovement* m = handler.GetCharacterMovement()) m->MoveCharacterTo(_destination);
  if (UIModeHandler* mode = _handler.Get()) mode->EnterGroup(_firstSelectable.Get(), _cameraFocusPoint.Get());
}

void EnterUIGroupIntent::OnCancelled(CharacterEventHandler&) {
  if (UIModeHandler* mode = _handler.Get()) mode->ExitGroup();
}
