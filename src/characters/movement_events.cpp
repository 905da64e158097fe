#include "characters/movement_events.h"

bool MoleHillEvent::ExitAt(Vector3 position) const {
  IMolehillEnd* hill = _moleHill.Get();
  if (!hill) return false;
  // Distances on the walkable plane: the hill's depth is only its draw order.
  return (hill->MolehillPosition().XY() - position.XY()).SqrLength() < kExitSqrDistance;
}

void MoleHillEvent::ExitEvent(SceneObject* raising) {
  if (!Owner().ActiveSelf()) return;
  if (SceneObject* only = _onlyRaisedBy.Get(); only && only != raising) return;
  _unityEvent.Invoke();
  Owner().SetActive(false);
}
