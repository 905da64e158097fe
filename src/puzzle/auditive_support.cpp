/*
 * Follows the carried note through a subscription held only while enabled, and each Update turns
 * the note's distance from its solved cell into a target volume. The setting switches the lerper
 * itself; the target is worked out either way.
 */
#include "puzzle/auditive_support.h"

#include <algorithm>

#include "foundation/grid_cells.h"
#include "puzzle/note_handling.h"

void AccessibilityItems_AuditiveSupport::OnEnable() {
  AccessibilityItem::OnEnable();
  hand_ = NoteHolder::OnNoteHolderUpdate.Subscribe([this](VevazuNote* note) { UpdatePickedUp(note); });
}

void AccessibilityItems_AuditiveSupport::OnDisable() {
  AccessibilityItem::OnDisable();
  hand_.Reset();
}

void AccessibilityItems_AuditiveSupport::UpdateComponent() {
  AccessibilitySettings* s = InitializedSettings();
  VolumeLerper* lerper = _volumeLerper.Get();
  if (!s || !lerper) return;
  lerper->SetEnabled(s->GetData()._notePuzzleAudioFeedback);
}

void AccessibilityItems_AuditiveSupport::UpdatePickedUp(VevazuNote* note) {
  _vevazuNote = note;
  _isPickedUp = note != nullptr;
}

float AccessibilityItems_AuditiveSupport::TargetFor(const VevazuNote* note) {
  if (!note) return 0;
  Vector3 cell = GridCell::Round(note->NoteTransform().Position());
  // The carried note's own depth must not count as distance.
  cell.z = 0;
  float d = Vector3::Distance(cell, note->GetSolvedPosition());
  float t = std::max(5.0f - d, 0.0f) / 5.0f;
  // Squaring keeps the sound low until the note is close: 2 cells away gives 0.6 * 0.6 = 0.36.
  return t * t;
}

void AccessibilityItems_AuditiveSupport::Update() {
  // A note destroyed while carried counts as none.
  float target = _isPickedUp ? TargetFor(_vevazuNote.Get()) : 0.0f;
  if (VolumeLerper* lerper = _volumeLerper.Get()) lerper->SetTargetVolume(target);
}
