#include "characters/characters.h"

void RegisterCharacterTypes(TypeRegistry& registry) {
  registry.Add<CharacterMovement>("CharacterMovement");
  registry.Add<CanBeFollowed>("CanBeFollowed");
  registry.Add<Follower>("Follower");
  registry.Add<StaticFollower>("StaticFollower");
  registry.Add<ListenToMovementState>("ListenToMovementState");
  registry.Add<UpdateSpriteRenderOrder>("UpdateSpriteRenderOrder");
}
