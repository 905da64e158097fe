/*
 * Binds the foundation's component and asset types to text names in the registry it is given; a
 * type added to the foundation needs its own line here to be registered by this function.
 */
#include "foundation/foundation.h"

void RegisterFoundationTypes(TypeRegistry& r) {
  r.Add<Referencer>("Referencer");
  r.Add<ActivePlayer>("ActivePlayer");
  r.Add<GameEvent>("GameEvent");
  r.Add<IntGameEvent>("IntGameEvent");
  r.Add<InputData>("InputData");
  r.Add<GameEventListener>("GameEventListener");
  // Derived listeners are registered separately from GameEventListener, since their Describe adds
  // fields such as _counter to those of the base.
  r.Add<GameEventCounter>("GameEventCounter");
  r.Add<GameEventListenerDelayed>("GameEventListenerDelayed");
  r.Add<IntGameEventListener>("IntGameEventListener");
  r.Add<EventOnPointerEnterExit>("EventOnPointerEnterExit");
  r.Add<FactGate>("FactGate");
  r.Add<AddWorldFact>("AddWorldFact");
  r.Add<RemoveWorldFact>("RemoveWorldFact");
  r.Add<DisableWhenGateAllows>("DisableWhenGateAllows");
  r.Add<EnableWhenGateAllows>("EnableWhenGateAllows");
  r.Add<EventWhenGateAllows>("EventWhenGateAllows");
  r.Add<WorldFactDisplay>("WorldFactDisplay");
  // Can be registered itself because it is not abstract: its Initialize does nothing, and
  // SetConditionMet is left to other code.
  r.Add<BaseCondition>("BaseCondition");
  r.Add<FactGateCondition>("FactGateCondition");
  r.Add<ManualCondition>("ManualCondition");
  r.Add<ConditionalEvent>("ConditionalEvent");
  r.Add<PickUpOnTriggerEnter>("PickUpOnTriggerEnter");
  r.Add<PositionConstraintLerping>("PositionConstraintLerping");
  r.Add<PositionLerping>("PositionLerping");
  r.Add<RandomSpritePicker>("RandomSpritePicker");
  r.Add<SetChildrenActiveDelayed>("SetChildrenActiveDelayed");
  r.Add<ContentDispatcher>("ContentDispatcher");
  r.Add<ContentBundle>("ContentBundle");
}
