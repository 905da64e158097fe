#pragma once
// The puzzle's audio hint: while the player carries a note, a sound grows louder
// the nearer the note's cell is to its solved cell.

#include "persistence/accessibility_items.h"
#include "puzzle/vevazu_note.h"

// Feeds a volume glide with (max(5 - d, 0) / 5)², d the distance from the carried
// note's cell to its solved cell: full on it, silent from 5 cells away and without a
// note. The glide runs only while the player's audio-hint setting is on.
class AccessibilityItems_AuditiveSupport : public AccessibilityItem {
 public:
  Ref<VolumeLerper> _volumeLerper;
  bool _isPickedUp = false;   // a note is in the hand
  Ref<VevazuNote> _vevazuNote;  // the carried note, or none

  template <class B>
  static void Describe(B& t) {
    AccessibilityItem::Describe(t);
    t.Field("_volumeLerper", &AccessibilityItems_AuditiveSupport::_volumeLerper);
  }

  // Enables the glide exactly when the audio-hint setting is on.
  void UpdateComponent() override;
  // The hand's news: the note now carried, or none.
  void UpdatePickedUp(VevazuNote* note);
  // The target volume for a note now (0 without one).
  static float TargetFor(const VevazuNote* note);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Subscription hand_;
};
