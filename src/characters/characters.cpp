#include "characters/characters.h"

void RegisterCharacterTypes(TypeRegistry& registry) {
  registry.Add<CharacterMovement>("CharacterMovement");
  registry.Add<CanBeFollowed>("CanBeFollowed");
  registry.Add<Follower>("Follower");
  registry.Add<StaticFollower>("StaticFollower");
  registry.Add<ListenToMovementState>("ListenToMovementState");
  registry.Add<UpdateSpriteRenderOrder>("UpdateSpriteRenderOrder");
  registry.Add<NavMeshUpdater>("NavMeshUpdater");
  registry.Add<RegisterNavMeshUpdater>("RegisterNavMeshUpdater");
  registry.Add<NavMeshBaker>("NavMeshBaker");
  registry.Add<NavMeshLinkUpdater>("NavMeshLinkUpdater");
  registry.Add<NavMeshNote>("NavMeshNote");
}
