#pragma once
// The position constraint: places its object between a rest position and the
// weighted average of its source objects.

#include <vector>

#include "platform/core/detail/object.h"

// While active, locked and enabled on an active object, the engine sets this object's
// world position after every frame's LateUpdate (so scripts that move the sources in
// Update or LateUpdate are followed in the same frame) to
//   Lerp(rest translation, weighted average of the live sources' world positions, weight).
// Sources whose object was destroyed or whose weight is 0 or less do not count; with no
// counting source the object is left where it is. Unlocking leaves the object free to be
// moved while the rest translation and sources are set up (the constraint then applies
// nothing). A fresh constraint is off and unlocked, so an authored one moves nothing
// until it is switched on.
class PositionConstraint final : public Component {
 public:
  struct Source {
    Ref<SceneObject> _transform;  // the object followed
    float _weight = 1;            // its share of the average, relative to the other sources
    template <class B>
    static void Describe(B& t) {
      t.Field("_transform", &Source::_transform);
      t.Field("_weight", &Source::_weight);
    }
  };

  std::vector<Source> _sources;
  float _weight = 1;               // 0: at rest .. 1: at the sources (kept within [0, 1])
  Vector3 _translationAtRest;      // world position at weight 0
  bool _constraintActive = false;  // evaluated at all
  bool _locked = false;            // allowed to move the object

  template <class B>
  static void Describe(B& t) {
    t.Field("_sources", &PositionConstraint::_sources);
    t.Field("_weight", &PositionConstraint::_weight);
    t.Field("_translationAtRest", &PositionConstraint::_translationAtRest);
    t.Field("_constraintActive", &PositionConstraint::_constraintActive);
    t.Field("_locked", &PositionConstraint::_locked);
  }

  float Weight() const { return _weight; }
  void SetWeight(float weight);  // clamped to [0, 1]
  Vector3 TranslationAtRest() const { return _translationAtRest; }
  void SetTranslationAtRest(Vector3 position) { _translationAtRest = position; }
  bool ConstraintActive() const { return _constraintActive; }
  void SetConstraintActive(bool active) { _constraintActive = active; }
  bool Locked() const { return _locked; }
  void SetLocked(bool locked) { _locked = locked; }

  int SourceCount() const { return static_cast<int>(_sources.size()); }
  // Appends a source and returns its index.
  int AddSource(Source source);
  void RemoveSource(int index);  // an index out of range is ignored
  const Source& GetSource(int index) const { return _sources.at(static_cast<size_t>(index)); }
  void SetSource(int index, Source source);  // an index out of range is ignored

  // The position the constraint gives the object now; false (and `out` untouched)
  // when no source counts.
  bool ConstrainedPosition(Vector3& out) const;
  // Moves the object when active and locked (the engine calls this after LateUpdate).
  void Apply();

  void OnEnable() override;
  void OnDisable() override;
};
