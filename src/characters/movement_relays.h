#pragma once
// Relays of a character's movement to authored reactions.

#include <string>

#include "characters/character_movement.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// While active, waits for its character to enter one movement state (exactly
// that class), then invokes `_onListenedState` and, by default, deactivates
// its own object so it fires once per activation.
class ListenToMovementState : public Component {
 public:
  enum class ListenedMovementState { Idle = 0, Walking = 1, Swimming = 2 };
  Ref<CharacterMovement> _movement;
  ListenedMovementState _movementState = ListenedMovementState::Idle;
  bool _disableAfterwards = true;
  ConfiguredEvent<> _onListenedState;

  template <class B>
  static void Describe(B& t) {
    t.Field("_movement", &ListenToMovementState::_movement);
    t.Field("_movementState", &ListenToMovementState::_movementState);
    t.Field("_disableAfterwards", &ListenToMovementState::_disableAfterwards);
    t.Field("_onListenedState", &ListenToMovementState::_onListenedState);
  }
  void OnEnable() override;
  void OnDisable() override { subscription_.Reset(); }

 private:
  void OnStateEntered(MovementState& state);
  Subscription subscription_;
};

template <>
struct EnumNames<ListenToMovementState::ListenedMovementState> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Idle", 0}, {"Walking", 1}, {"Swimming", 2}};
};

// While active, waits for its character's next destination and then moves the
// sprite to the configured sorting layer and order, and deactivates itself.
class UpdateSpriteRenderOrder : public Component {
 public:
  struct SpriteRenderState {
    std::string Layer = "Default";  // sorting layer name
    int Order = 0;                  // sorting order
    template <class B>
    static void Describe(B& t) {
      t.Field("Layer", &SpriteRenderState::Layer);
      t.Field("Order", &SpriteRenderState::Order);
    }
  };
  Ref<CharacterMovement> _characterMovement;
  Ref<SpriteRenderer> _spriteRenderer;
  SpriteRenderState _spriteRenderState;

  template <class B>
  static void Describe(B& t) {
    t.Field("_characterMovement", &UpdateSpriteRenderOrder::_characterMovement);
    t.Field("_spriteRenderer", &UpdateSpriteRenderOrder::_spriteRenderer);
    t.Field("_spriteRenderState", &UpdateSpriteRenderOrder::_spriteRenderState);
  }
  void OnEnable() override;
  void OnDisable() override { subscription_.Reset(); }

 private:
  Subscription subscription_;
};
