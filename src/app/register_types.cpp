// The one place where every subsystem registers its types.
#include "app/app.h"
#include "Audio/audio_toolkit.h"
#include "characters/characters.h"
#include "devtools/devtools.h"
#include "EnergySaving/EnergySaving.h"
#include "foundation/foundation.h"
#include "foundation/triggers.h"
#include "persistence/persistence.h"
#include "foundation/motion.h"
#include "platform/animation/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "input/camera/camera.h"
#include "input/input.h"
#include "levels/levels.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "puzzle/puzzle.h"
#include "sceneflow/sceneflow.h"
#include "story/story.h"

// Passes the one registry to each register function in turn, exactly once, in the order written.
// No result is checked, so a call that throws ends the sequence with the earlier registrations
// already made. A new subsystem needs its header included above and its call added here; including
// the header alone registers nothing.
void RegisterAllTypes(TypeRegistry& registry) {
  RegisterCoreTypes(registry);
  RegisterFoundationTypes(registry);
  RegisterRenderTypes(registry);
  RegisterTextTypes(registry);
  RegisterAnimationTypes(registry);
  RegisterPersistenceTypes(registry);
  RegisterNavigationTypes(registry);
  RegisterPhysicsTypes(registry);
  RegisterUiTypes(registry);
  RegisterFoundationMotionTypes(registry);
  RegisterAudioTypes(registry);
  RegisterAudioToolkitTypes(registry);
  RegisterSceneflowTypes(registry);
  RegisterNoteVisualTypes(registry);
  RegisterPuzzleTypes(registry);
  RegisterTriggerTypes(registry);
  RegisterCharacterTypes(registry);
  RegisterPlatformInputTypes(registry);
  RegisterInputTypes(registry);
  RegisterCameraTypes(registry);
  RegisterStoryTypes(registry);
  RegisterEnergySavingTypes(registry);
  RegisterLevelTypes(registry);
  // Some areas are covered by more than one call, with their calls not always side by side, so
  // search the whole list before adding or removing one.
  RegisterDialogueTypes(registry);
  RegisterDevtoolsTypes(registry);
}
