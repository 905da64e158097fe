#pragma once
// Notes shown blank first and revealed later: the swap of a note's material and
// tile index for its face, with a confetti burst, one note on request or a whole
// row in a slowing sequence (SwapNotes); a decoy that takes on a note's look
// (CopyNoteAppearance); and the first puzzle's tutorial, which shows the
// selection marker over one note and makes that note's hint glow once it is
// lifted (TutorialHelper).

#include <functional>
#include <vector>

#include "foundation/report_once.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "puzzle/board.h"
#include "puzzle/note_handling.h"
#include "puzzle/vevazu_note.h"

// What a reveal asks of the level's confetti cannon (the section celebration
// implements it): a burst and a cheer at the note, and the note's bounce.
class INoteCelebration {
 public:
  virtual ~INoteCelebration() = default;
  virtual void CelebrateNote(VevazuNote* note) = 0;
};

// The object under which the persistent selection marker lives across levels (the
// scene-flow service implements it and registers itself with the Referencer as
// INoteSelectionRoot). The tutorial finds the NoteSelection among its children.
class INoteSelectionRoot {
 public:
  virtual ~INoteSelectionRoot() = default;
  virtual SceneObject* NoteSelectionRoot() = 0;
};

// Reveals notes by swapping their material and tile index. Every reveal repeats
// the swap and the burst; the cannon's object is switched on for each and off
// again 5 s after the latest one. Only one whole-row sequence runs at a time: a
// request while it runs is ignored and its callback never called.
class SwapNotes : public Component {
 public:
  // One note to reveal and how it looks afterwards.
  struct NoteGraphicBundle {
    Ref<VevazuNote> Note;                     // the note revealed
    Ref<Renderer> MeshRenderer;               // the renderer the tile is drawn with; its material is replaced
    Ref<SetMaterialPropertyBlock> NoteIndex;  // that renderer's tile index writer
    Ref<Material> NewMaterial;                // the material after the reveal
    int NewIndex = 0;                         // the tile index after the reveal
    Ref<SceneObject> SetActive;               // switched on by the reveal (may be none)

    template <class B>
    static void Describe(B& t) {
      t.Field("Note", &NoteGraphicBundle::Note);
      t.Field("MeshRenderer", &NoteGraphicBundle::MeshRenderer);
      t.Field("NoteIndex", &NoteGraphicBundle::NoteIndex);
      t.Field("NewMaterial", &NoteGraphicBundle::NewMaterial);
      t.Field("NewIndex", &NoteGraphicBundle::NewIndex);
      t.Field("SetActive", &NoteGraphicBundle::SetActive);
    }
  };

  Ref<INoteCelebration> _vazarivivuzave;    // the confetti cannon
  bool _disableVazariviVuzave = true;       // switch the cannon's object off again after the reveals
  std::vector<NoteGraphicBundle> _bundles;  // in reveal order
  float _disableFXTime = 0;                 // seconds left until the cannon is switched off

  static constexpr float kCannonSeconds = 5;     // the cannon stays on this long after the latest reveal
  static constexpr float kFirstRowWait = 0.8f;   // seconds after the first reveal of a row
  static constexpr float kLastRowWait = 0.2f;    // seconds after the last one

  template <class B>
  static void Describe(B& t) {
    t.Field("_vazarivivuzave", &SwapNotes::_vazarivivuzave);
    t.Field("_disableVazariviVuzave", &SwapNotes::_disableVazariviVuzave);
    t.Field("_bundles", &SwapNotes::_bundles);
    t.Operation("SwapNote", &SwapNotes::SwapNote);
    t.Operation("SwapBundle", ValueKind::Int, [](SwapNotes& s, const Value& v) { s.SwapBundle(ValueAs<int>(v)); });
    t.Operation("SwapAllNotes", ValueKind::None, [](SwapNotes& s, const Value&) { s.SwapAllNotes(nullptr); });
    t.Check(&SwapNotes::CheckContent);
  }

  int BundlesLength() const { return static_cast<int>(_bundles.size()); }
  // Reveals every bundle of `note`, in array order; nothing for a note in none.
  void SwapNote(VevazuNote* note);
  // Reveals `_bundles[index]`; an index outside the array is logged and ignored.
  void SwapBundle(int index);
  // Material, tile index, the extra object, then the burst.
  void SwapBundle(const NoteGraphicBundle& bundle);
  // The burst at the bundle's note; restarts the cannon's 5 s.
  void EmitParticles(const NoteGraphicBundle& bundle);
  // Reveals every bundle in order, waiting RowWait(i, n) after each, then calls
  // `callback` (may be empty). Ignored while a sequence runs.
  void SwapAllNotes(std::function<void()> callback);
  bool IsSwappingAll() const { return _swapAllNotesRoutine.IsRunning(); }
  bool IsCannonCountingDown() const { return _disableFXroutine.IsRunning(); }
  // The wait after reveal i of a row of n: easeOutCubic from 0.8 s to 0.2 s over
  // p = i / (n - 1) (p = 0 for a single bundle).
  static float RowWait(int i, int n);

 private:
  SceneObject* CannonObject() const;
  Routine DisableFXRoutine();
  Routine SwapAllNotesRoutine(std::function<void()> callback);
  void CheckContent(ContentCheck& check) const;

  RoutineHandle _disableFXroutine, _swapAllNotesRoutine;
  ReportOnce reported_;
};

// Makes a decoy look exactly like a note when it first runs: the tile's tilt, its
// mesh (or sprite), its shared material and its tile index.
class CopyNoteAppearance : public Component {
 public:
  Ref<VevazuNote> _original;                             // the note copied
  Ref<Renderer> _meshRenderer;                           // the decoy's renderer
  Ref<SetMaterialPropertyBlock> _setMaterialPropertyBlock;  // the decoy's tile index writer
  Ref<MeshFilter> _meshFilter;                           // the decoy's mesh holder (none for a sprite)

  template <class B>
  static void Describe(B& t) {
    t.Field("_original", &CopyNoteAppearance::_original);
    t.Field("_meshRenderer", &CopyNoteAppearance::_meshRenderer);
    t.Field("_setMaterialPropertyBlock", &CopyNoteAppearance::_setMaterialPropertyBlock);
    t.Field("_meshFilter", &CopyNoteAppearance::_meshFilter);
    t.Check(&CopyNoteAppearance::CheckContent);
  }

  void Start() override;

 private:
  void CheckContent(ContentCheck& check) const;
};

// The first puzzle's tutorial. `FadeInSelection` shows the persistent selection
// marker over the tutorial's note; lifting that note makes its hint glow up to 2;
// the first holder update after the note has been pinned switches the tutorial's
// own object off for good.
class TutorialHelper : public Component {
 public:
  Ref<VevazuNote> _highlightPickup;  // the note the tutorial is about
  Ref<Material> _selectionMaterial;  // the marker's shared material ("_Alpha", "_SelectionTimer")
  bool _resetSelectionTimer = true;  // write 0 to both when the tutorial first runs
  Ref<Hint> _hint;                   // the hint made to glow

  static constexpr float kFadeInSpeed = 1.2f;  // marker alpha per second
  static constexpr float kGlowSpeed = 1.2f;    // glow progress per second

  template <class B>
  static void Describe(B& t) {
    t.Field("_highlightPickup", &TutorialHelper::_highlightPickup);
    t.Field("_selectionMaterial", &TutorialHelper::_selectionMaterial);
    t.Field("_resetSelectionTimer", &TutorialHelper::_resetSelectionTimer);
    t.Field("_hint", &TutorialHelper::_hint);
    t.Operation("SetUpNoteSelection", &TutorialHelper::SetUpNoteSelection);
    t.Operation("FadeInSelection", &TutorialHelper::FadeInSelection);
    t.Operation("CheckHintHighlighting", &TutorialHelper::CheckHintHighlighting);
    t.Check(&TutorialHelper::CheckContent);
  }

  // Finds the marker under the scene-flow service's object and, if asked, hides it.
  void SetUpNoteSelection();
  // Puts the marker on the tutorial's note and fades it in (about 0.83 s); a
  // running fade-in is restarted.
  void FadeInSelection();
  // The hand's news: retires the tutorial once its note is pinned, else starts the
  // hint's glow when `note` is the tutorial's note.
  void CheckHintHighlighting(VevazuNote* note);
  NoteSelection* FoundNoteSelection() const { return _noteSelection.Get(); }
  bool IsFadingIn() const { return fadeIn_.IsRunning(); }
  bool IsGlowing() const { return glow_.IsRunning(); }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  Routine FadeInRoutine();
  Routine GlowRoutine(Ref<Hint> hint);
  void CheckContent(ContentCheck& check) const;

  Ref<SceneObject> _noteSelectionTransform;  // the marker's object, found when the tutorial first runs
  Ref<NoteSelection> _noteSelection;
  RoutineHandle fadeIn_, glow_;
  Subscription holder_;
};
