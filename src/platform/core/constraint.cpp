/*
 * Enabling registers the constraint with the current engine, whose later Apply calls turn the
 * sources into one position and write it to the transform.
 */
#include "platform/core/core.h"

void PositionConstraint::SetWeight(float weight) { _weight = Maths::Clamp01(weight); }

int PositionConstraint::AddSource(Source source) {
  _sources.push_back(std::move(source));
  return SourceCount() - 1;
}

void PositionConstraint::RemoveSource(int index) {
  // Later sources move down one index, so indices kept from AddSource go stale.
  if (index >= 0 && index < SourceCount()) _sources.erase(_sources.begin() + index);
}

void PositionConstraint::SetSource(int index, Source source) {
  if (index >= 0 && index < SourceCount()) _sources[static_cast<size_t>(index)] = std::move(source);
}

bool PositionConstraint::ConstrainedPosition(Vector3& out) const {
  Vector3 sum;
  float total = 0;
  for (const Source& s : _sources) {
    const SceneObject* o = s._transform.Get();
    // Written as a negated test so that a NaN weight is skipped too.
    if (!o || !(s._weight > 0)) continue;
    sum = sum + o->GetTransform().Position() * s._weight;
    total += s._weight;
  }
  if (total <= 0) return false;
  // Sources at x 0 and 8 weighing 1 and 3 average 6; from rest 0 at _weight 0.5, x is 3.
  out = Vector3::Lerp(_translationAtRest, sum / total, _weight);
  return true;
}

void PositionConstraint::Apply() {
  if (!_constraintActive || !_locked) return;
  Vector3 p;
  if (ConstrainedPosition(p)) GetTransform().SetPosition(p);
}

void PositionConstraint::OnEnable() {
  if (Engine* e = Engine::Current()) e->AddPositionConstraint(this);
}
void PositionConstraint::OnDisable() {
  if (Engine* e = Engine::Current()) e->RemovePositionConstraint(this);
}
