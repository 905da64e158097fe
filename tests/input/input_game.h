#pragma once
// The input fixture game (tests/fixtures/input_game) as a test's content: its root
// and the types its scenes and templates use.
#include "characters/characters.h"
#include "foundation/foundation.h"
#include "input/input.h"
#include "platform/animation/animation.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "puzzle/puzzle.h"

inline constexpr const char* kInputGame = "tests/fixtures/input_game";

inline void RegisterInputGameTypes(TypeRegistry& r) {
  RegisterFoundationTypes(r);
  RegisterRenderTypes(r);
  RegisterPhysicsTypes(r);
  RegisterNavigationTypes(r);
  RegisterAnimationTypes(r);
  RegisterPlatformInputTypes(r);
  RegisterUiTypes(r);
  RegisterNoteVisualTypes(r);
  RegisterPuzzleTypes(r);
  RegisterCharacterTypes(r);
  RegisterInputTypes(r);
}
