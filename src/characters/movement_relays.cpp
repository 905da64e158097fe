/*
 * Two relays that each subscribe to a character's event on activation and react inside the
 * callback. Deactivating the object there runs OnDisable, which drops the subscription, so
 * activating the object again re-arms the relay.
 */
#include "characters/movement_relays.h"

#include <typeinfo>

void ListenToMovementState::OnEnable() {
  subscription_.Reset();
  if (CharacterMovement* m = _movement.Get())
    subscription_ = m->OnStateEntered.Subscribe([this](MovementState& s) { OnStateEntered(s); });
}

void ListenToMovementState::OnStateEntered(MovementState& state) {
  const std::type_info* wanted = &typeid(MovementState_Idle);
  if (_movementState == ListenedMovementState::Walking) wanted = &typeid(MovementState_Walking);
  if (_movementState == ListenedMovementState::Swimming) wanted = &typeid(MovementState_Swimming);
  if (typeid(state) != *wanted) return;  // derived states do not count
  _onListenedState.Invoke();
  // With `_disableAfterwards` false this passes true: the object stays active and goes on
  // listening.
  Owner().SetActive(!_disableAfterwards);
}

void UpdateSpriteRenderOrder::OnEnable() {
  subscription_.Reset();
  if (CharacterMovement* m = _characterMovement.Get())
    subscription_ = m->OnSetDestination.Subscribe([this] {
      if (SpriteRenderer* s = _spriteRenderer.Get()) {
        s->SetSortingLayerName(_spriteRenderState.Layer);
        s->SetSortingOrder(_spriteRenderState.Order);
      }
      Owner().SetActive(false);
    });
}
