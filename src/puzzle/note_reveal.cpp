/*
 * Gives blank notes their face, copies one note's look onto a decoy and runs a tutorial's marker
 * and hint glow. A request by note or for the whole row resolves to bundle indices; the index
 * overload copies the bundle and passes it to the overload that applies it and fires the confetti.
 * Timed work runs in routines whose handles are members: SwapNotes uses them to refuse a second
 * start, TutorialHelper to stop and restart. The tutorial listens to the hand's update event while
 * enabled, and its marker writes go to a shared material.
 */
#include "puzzle/note_reveal.h"

#include <string>

#include "foundation/easing.h"
#include "foundation/singleton.h"

// ---------------------------------------------------------------------------
// SwapNotes

void SwapNotes::SwapNote(VevazuNote* note) {
  // Without this return, a null note would equal the empty Note of an unfinished bundle and reveal
  // it.
  if (!note) return;
  // By index: a reveal may not change the array, but the index form is what a
  // configured call would do too.
  for (int i = 0; i < BundlesLength(); ++i)
    if (_bundles[static_cast<size_t>(i)].Note.Get() == note) SwapBundle(i);
}

void SwapNotes::SwapBundle(int index) {
  if (index < 0 || index >= BundlesLength()) {
    Log::Warning("SwapNotes on '" + Owner().Name() + "': no bundle " + std::to_string(index) + " (" +
                 std::to_string(BundlesLength()) + " bundles); nothing is revealed");
    return;
  }
  // A copy: the reveal's callees may reach this component again.
  NoteGraphicBundle bundle = _bundles[static_cast<size_t>(index)];
  // The argument is a bundle, so this picks the overload below and does not recurse.
  SwapBundle(bundle);
}

// Unset parts are skipped one by one: a bundle without a renderer still switches on its extra
// object and still asks for the burst.
void SwapNotes::SwapBundle(const NoteGraphicBundle& bundle) {
  if (Renderer* r = bundle.MeshRenderer.Get()) r->SetMaterial(bundle.NewMaterial.Get());
  if (SetMaterialPropertyBlock* index = bundle.NoteIndex.Get()) index->SetTilePosition(bundle.NewIndex);
  if (SceneObject* extra = bundle.SetActive.Get()) extra->SetActive(true);
  if (Log::Tracing()) {
    VevazuNote* note = bundle.Note.Get();
    Log::Trace("Note revealed: " + (note ? note->Owner().Name() : std::string("(no note)")) + " (tile " +
               std::to_string(bundle.NewIndex) + ")");
  }
  EmitParticles(bundle);
}

// The reference holds only the celebration interface, so a cross-cast finds the component behind
// it. The result is null when the reference is empty or its target is no Component.
SceneObject* SwapNotes::CannonObject() const {
  auto* c = dynamic_cast<Component*>(_vazarivivuzave.Get());
  return c ? &c->Owner() : nullptr;
}

void SwapNotes::EmitParticles(const NoteGraphicBundle& bundle) {
  // Set before the running check below: a countdown already under way reads this member each
  // frame, so refilling it is enough to extend it and no second routine is needed.
  _disableFXTime = kCannonSeconds;
  SceneObject* cannon = CannonObject();
  if (!cannon) {
    reported_.Error(*this, "_vazarivivuzave", "_vazarivivuzave is not set; reveals show no confetti");
    return;
  }
  cannon->SetActive(true);
  // Re-read through the reference: switching the object on runs its hooks.
  if (INoteCelebration* celebration = _vazarivivuzave.Get()) celebration->CelebrateNote(bundle.Note.Get());
  if (_disableVazariviVuzave && !_disableFXroutine.IsRunning()) _disableFXroutine = StartRoutine(DisableFXRoutine());
}

// Counts _disableFXTime down frame by frame. With reveals at 0 s and 3 s the second finds 2 s left
// and refills it to 5, so the cannon goes off at about 8 s.
Routine SwapNotes::DisableFXRoutine() {
  // Each reveal puts the countdown back to 5 s, so the cannon goes off 5 s after the latest one.
  while (_disableFXTime >= 0) {
    co_await NextFrame{};
    _disableFXTime -= Time::DeltaTime();
  }
  // Looked up again here because the cannon may have gone during the wait.
  if (SceneObject* cannon = CannonObject()) cannon->SetActive(false);
  _disableFXroutine.Clear();
}

// For three bundles p is 0, 0.5 and 1, which gives waits of 0.8, 0.275 and 0.2 s: most of the
// speed-up comes early in the row. The n > 1 test avoids dividing by zero for a single bundle.
float SwapNotes::RowWait(int i, int n) {
  float p = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
  return Easing::easeOutCubic(kFirstRowWait, kLastRowWait, p);
}

void SwapNotes::SwapAllNotes(std::function<void()> callback) {
  if (_swapAllNotesRoutine.IsRunning()) return;
  _swapAllNotesRoutine = StartRoutine(SwapAllNotesRoutine(std::move(callback)));
}

Routine SwapNotes::SwapAllNotesRoutine(std::function<void()> callback) {
  const int n = BundlesLength();
  // n is fixed at the start so the wait curve keeps its length; the second test ends the row early
  // if the array shrinks during a wait.
  for (int i = 0; i < n && i < BundlesLength(); ++i) {
    SwapBundle(i);
    WaitForSeconds wait{RowWait(i, n)};
    co_await wait;
  }
  // Cleared before the callback runs, so the callback may itself call SwapAllNotes without being
  // turned away as a repeat.
  _swapAllNotesRoutine.Clear();
  if (callback) callback();
}

// A missing cannon is only a warning because the swap itself works without it, while a gap in a
// bundle leaves part of its reveal undone.
void SwapNotes::CheckContent(ContentCheck& check) const {
  if (!_vazarivivuzave) check.Warning("_vazarivivuzave", "is not set; reveals show no confetti");
  for (size_t i = 0; i < _bundles.size(); ++i) {
    const NoteGraphicBundle& b = _bundles[i];
    const std::string at = '[' + std::to_string(i) + "].";
    if (!b.Note) check.Error("_bundles", at + "Note is not set; no note reveals this bundle");
    if (!b.MeshRenderer) check.Error("_bundles", at + "MeshRenderer is not set; the reveal keeps the blank material");
    if (!b.NoteIndex) check.Error("_bundles", at + "NoteIndex is not set; the reveal keeps the blank tile");
    if (!b.NewMaterial) check.Error("_bundles", at + "NewMaterial is not set; the reveal would leave the tile without one");
  }
}

// ---------------------------------------------------------------------------
// CopyNoteAppearance

void CopyNoteAppearance::Start() {
  VevazuNote* original = _original.Get();
  Transform* tile = original ? original->GetMeshTransform() : nullptr;
  Renderer* decoy = _meshRenderer.Get();
  if (!tile || !decoy) {
    Log::Error("CopyNoteAppearance on '" + Owner().Name() + "': " +
               (!original ? std::string("_original is not set") : !tile ? "the original note has no tile"
                                                                          : "_meshRenderer is not set") +
               "; the decoy keeps its own look");
    return;
  }
  SceneObject& source = tile->Owner();
  decoy->GetTransform().SetLocalRotation(tile->LocalRotation());
  // Notes draw their tile with a mesh or with a sprite; the decoy copies whichever it has.
  if (MeshFilter* mine = _meshFilter.Get()) {
    if (MeshFilter* theirs = source.GetComponent<MeshFilter>()) mine->SetSharedMesh(theirs->SharedMesh());
  }
  auto* decoySprite = dynamic_cast<SpriteRenderer*>(decoy);
  if (auto* sourceSprite = source.GetComponent<SpriteRenderer>(); decoySprite && sourceSprite)
    decoySprite->SetSprite(sourceSprite->GetSprite());
  // The material is shared with the original, so a change to that material shows on both. The tile
  // index is copied separately below, through each side's own index writer.
  if (Renderer* sourceRenderer = source.GetComponent<Renderer>()) decoy->SetSharedMaterial(sourceRenderer->SharedMaterial());
  if (SetMaterialPropertyBlock* index = _setMaterialPropertyBlock.Get())
    if (auto* sourceIndex = source.GetComponent<SetMaterialPropertyBlock>()) index->SetTilePosition(sourceIndex->TilePosition());
}

void CopyNoteAppearance::CheckContent(ContentCheck& check) const {
  if (!_original) check.Error("_original", "is not set; the decoy copies nothing");
  if (!_meshRenderer) check.Error("_meshRenderer", "is not set; the decoy copies nothing");
  if (!_setMaterialPropertyBlock) check.Error("_setMaterialPropertyBlock", "is not set; the decoy keeps its tile index");
}

// ---------------------------------------------------------------------------
// TutorialHelper

void TutorialHelper::OnEnable() {
  holder_ = NoteHolder::OnNoteHolderUpdate.Subscribe([this](VevazuNote* note) { CheckHintHighlighting(note); });
}

void TutorialHelper::OnDisable() { holder_.Reset(); }

void TutorialHelper::Start() { SetUpNoteSelection(); }

// The material reset at the end does not depend on finding the marker, so a leftover marker image
// is hidden even when the lookup fails.
void TutorialHelper::SetUpNoteSelection() {
  SceneObject* root = nullptr;
  if (Referencer* r = Referencer::Instance())
    if (INoteSelectionRoot* service = r->Resolve<INoteSelectionRoot>()) root = service->NoteSelectionRoot();
  _noteSelection = root ? root->GetComponentInChildren<NoteSelection>() : nullptr;
  _noteSelectionTransform = _noteSelection ? &_noteSelection->Owner() : nullptr;
  if (!_noteSelection && root)
    Log::Error("TutorialHelper on '" + Owner().Name() + "': no active NoteSelection under '" + root->Name() +
               "'; the marker is not moved");
  // Without a root the Referencer has logged the missing registration.
  if (_resetSelectionTimer)
    if (Material* m = _selectionMaterial.Get()) {
      m->SetFloat("_Alpha", 0);
      m->SetFloat("_SelectionTimer", 0);
    }
}

void TutorialHelper::FadeInSelection() {
  StopRoutine(fadeIn_);
  fadeIn_ = StartRoutine(FadeInRoutine());
}

Routine TutorialHelper::FadeInRoutine() {
  SceneObject* marker = _noteSelectionTransform.Get();
  VevazuNote* note = _highlightPickup.Get();
  // Local positions are copied, so the marker lands on the note only while both parents have the
  // same frame of reference.
  if (marker && note) marker->GetTransform().SetLocalPosition(note->NoteTransform().LocalPosition());
  // A full timer shows the marker as a completed hold while only its alpha fades.
  if (Material* m = _selectionMaterial.Get()) m->SetFloat("_SelectionTimer", 1);
  float alpha = 0;
  while (alpha <= 1) {
    if (Material* m = _selectionMaterial.Get()) m->SetFloat("_Alpha", alpha);
    co_await NextFrame{};
    alpha += kFadeInSpeed * Time::DeltaTime();
  }
  // The loop writes only values up to 1 and usually steps past it: with frames of 0.25 s it writes
  // 0, 0.3, 0.6 and 0.9, then leaves at 1.2. This line sets the exact end value.
  if (Material* m = _selectionMaterial.Get()) m->SetFloat("_Alpha", 1);
  fadeIn_.Clear();
}

// The pinned test comes before the comparison with `note`, so an update with no note, as raised
// after a placement, can also end the tutorial.
void TutorialHelper::CheckHintHighlighting(VevazuNote* note) {
  VevazuNote* tutorialNote = _highlightPickup.Get();
  if (!tutorialNote) return;  // reported by the content check
  // A pinned note's object carries the static flag: the tutorial is over.
  if (tutorialNote->NoteTransform().Owner().IsStatic()) {
    Owner().SetActive(false);
    return;
  }
  if (note != tutorialNote || !_hint) return;
  // The new glow starts from the hint's current alpha, so restarting one in mid-climb causes no
  // jump.
  StopRoutine(glow_);
  glow_ = StartRoutine(GlowRoutine(_hint));
}

Routine TutorialHelper::GlowRoutine(Ref<Hint> hint) {
  const float a0 = hint ? hint->Alpha() : 0.0f;
  float f = 0;
  while (f <= 1) {
    // Blends from the starting alpha to 2: from 1, the halfway point f = 0.5 gives 1.5. The hint
    // is fetched anew each frame because it may disappear while the routine waits.
    if (Hint* h = hint.Get()) h->SetAlpha(a0 + (2 - a0) * Maths::Clamp01(Easing::easeInOutCubic(0, 1, f)));
    co_await NextFrame{};
    f += kGlowSpeed * Time::DeltaTime();
  }
  if (Hint* h = hint.Get()) h->SetAlpha(2);
  glow_.Clear();
}

void TutorialHelper::CheckContent(ContentCheck& check) const {
  if (!_highlightPickup) check.Error("_highlightPickup", "is not set; the tutorial has no note");
  if (!_selectionMaterial) check.Error("_selectionMaterial", "is not set; the marker cannot be shown");
  if (!_hint) check.Warning("_hint", "is not set; lifting the note makes no hint glow");
}
