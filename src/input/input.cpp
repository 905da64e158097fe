/*
 * Adds the component types of the input module to a type registry, pairing each class with a
 * string equal to its C++ name. It keeps no state of its own, and nothing is added until
 * RegisterInputTypes is called with a registry.
 */
#include "input/input.h"

void RegisterInputTypes(TypeRegistry& r) {
  r.Add<InputHandler>("InputHandler");
  // The base state is registered beside its derived states. Its own pointer handlers are empty, so
  // a plain InputState subscribes but reacts to nothing.
  r.Add<InputState>("InputState");
  r.Add<InputState_Default>("InputState_Default");
  r.Add<InputState_Menu>("InputState_Menu");
  r.Add<InputState_MoveCamera>("InputState_MoveCamera");
  r.Add<InputState_NoteSelection>("InputState_NoteSelection");
  r.Add<InputState_NotePickedUp>("InputState_NotePickedUp");
  r.Add<InputState_PuzzleMode>("InputState_PuzzleMode");
  r.Add<InputState_AddOn_SwitchToPuzzleMode>("InputState_AddOn_SwitchToPuzzleMode");
  r.Add<InputState_AddOn_WalkingInteracting>("InputState_AddOn_WalkingInteracting");
  r.Add<InputDeviceHandler>("InputDeviceHandler");
  r.Add<DeviceTypeGate>("DeviceTypeGate");
  r.Add<InputActionRouter>("InputActionRouter");
  r.Add<InputContinueDialogue>("InputContinueDialogue");
  r.Add<ListenToInput>("ListenToInput");
  r.Add<ReloadLevelOnKey>("ReloadLevelOnKey");
  // The class body is empty; its behaviour comes from ReferenceRegister<PlayerInput>.
  r.Add<RegisterPlayerInput>("RegisterPlayerInput");
  r.Add<PlayerInputErrorWorkaround>("PlayerInputErrorWorkaround");
  r.Add<TouchBootstrapper>("TouchBootstrapper");
  r.Add<ClickAction>("ClickAction");
  r.Add<Clickable>("Clickable");
  r.Add<IntentAction>("IntentAction");
  r.Add<InteractableHandler>("InteractableHandler");
  r.Add<RegisterInteractableHandler>("RegisterInteractableHandler");
  r.Add<InteractableOutliner>("InteractableOutliner");
  r.Add<InteractableOutlineSprite>("InteractableOutlineSprite");
  r.Add<InteractableOutlineManualSetup>("InteractableOutlineManualSetup");
}
