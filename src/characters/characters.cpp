/*
 * Adds the character components to a TypeRegistry, each under a string that matches its C++ class
 * name. It is one run of separate Add calls and keeps no state of its own. The class definitions
 * arrive through characters.h, which gathers the topic headers.
 */
#include "characters/characters.h"

// The template argument selects the type and the string is a separate literal, so renaming a class
// does not change its registered name; edit both to keep them equal.
void RegisterCharacterTypes(TypeRegistry& registry) {
  registry.Add<CharacterMovement>("CharacterMovement");

  // Intents and command facades.
  registry.Add<IntentSource>("IntentSource");
  registry.Add<MovementAction>("MovementAction");
  // The base facade and its two derived facades each need their own line, because an Add call
  // names exactly one type.
  registry.Add<CharacterEventHandler>("CharacterEventHandler");
  registry.Add<PlayerEventHandler>("PlayerEventHandler");
  registry.Add<DevazuriruzoduEventHandler>("DevazuriruzoduEventHandler");
  registry.Add<RegisterPlayerEventHandler>("RegisterPlayerEventHandler");
  registry.Add<MoveHere>("MoveHere");
  registry.Add<CharacterEventHandlerListener>("CharacterEventHandlerListener");
  registry.Add<NavMeshDynamicObstacle>("NavMeshDynamicObstacle");
  registry.Add<Interactable>("Interactable");
  registry.Add<Collectible>("Collectible");
  registry.Add<MoveToCharacter>("MoveToCharacter");

  registry.Add<CanBeFollowed>("CanBeFollowed");
  registry.Add<Follower>("Follower");
  registry.Add<StaticFollower>("StaticFollower");
  registry.Add<ListenToMovementState>("ListenToMovementState");
  registry.Add<UpdateSpriteRenderOrder>("UpdateSpriteRenderOrder");
  // The command facades look this type up through the Referencer when they are enabled, to hear of
  // mesh swaps.
  registry.Add<NavMeshUpdater>("NavMeshUpdater");
  registry.Add<RegisterNavMeshUpdater>("RegisterNavMeshUpdater");
  registry.Add<NavMeshBaker>("NavMeshBaker");
  registry.Add<NavMeshLinkUpdater>("NavMeshLinkUpdater");
  registry.Add<NavMeshNote>("NavMeshNote");

  // Presentation and the olm.
  registry.Add<CharacterMovementAnimatorUpdater>("CharacterMovementAnimatorUpdater");
  registry.Add<BallMovementListener>("BallMovementListener");
  registry.Add<AlignParticlesWithMovement>("AlignParticlesWithMovement");
  registry.Add<CharacterMovementEvent>("CharacterMovementEvent");
  registry.Add<HatPositionLookUp>("HatPositionLookUp");
  registry.Add<HatHandler>("HatHandler");
  registry.Add<VuvivavaruMovement>("VuvivavaruMovement");
  registry.Add<AnimatorSetUp>("AnimatorSetUp");
  registry.Add<SetAnimationParameter>("SetAnimationParameter");
  registry.Add<SetAnimationState>("SetAnimationState");
  registry.Add<ChainOfLights>("ChainOfLights");

  // Link crossings.
  registry.Add<MoleHillEvent>("MoleHillEvent");
}
