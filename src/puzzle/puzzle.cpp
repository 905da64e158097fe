/*
 * Adds each listed component class to the registry it is given, under a string name; nothing here
 * runs until RegisterPuzzleTypes is called.
 */
#include "puzzle/puzzle.h"

void RegisterPuzzleTypes(TypeRegistry& r) {
  r.Add<VevazuNote>("VevazuNote");
  r.Add<Hint>("Hint");
  r.Add<NoteSection>("NoteSection");
  r.Add<PlayingField>("PlayingField");
  r.Add<RegisterPlayingField>("RegisterPlayingField");
  r.Add<NoteHolder>("NoteHolder");
  r.Add<NoteSelection>("NoteSelection");
  r.Add<NoteHoverHandler>("NoteHoverHandler");
  r.Add<HintHighlighter>("HintHighlighter");
  r.Add<AccessibilityItems_AuditiveSupport>("AccessibilityItems_AuditiveSupport");
  r.Add<DarknessShaderSettings>("DarknessShaderSettings");
  r.Add<WaterShaderSettings>("WaterShaderSettings");
  r.Add<SetMaskedVevazuNotes>("SetMaskedVevazuNotes");
  // Its base class SetFloatMaterialPropertyBlock counts among the note visuals, so it is not added
  // here.
  r.Add<FadeOutNoteMask>("FadeOutNoteMask");
  r.Add<SetWaterVevazuNotes>("SetWaterVevazuNotes");
  r.Add<ToggleNavMesh>("ToggleNavMesh");
  r.Add<ToggleNavMeshSection>("ToggleNavMeshSection");
  r.Add<SwapNotes>("SwapNotes");
  r.Add<CopyNoteAppearance>("CopyNoteAppearance");
  r.Add<SolvedSectionCondition>("SolvedSectionCondition");
  r.Add<Vazarivivuzave>("Vazarivivuzave");
  r.Add<LevelEndCollider>("LevelEndCollider");
  r.Add<TutorialHelper>("TutorialHelper");
  // Each string repeats its class name letter for letter, so renaming a class means deciding
  // separately whether its registered name changes too.
  r.Add<DipNotesInWaterHandler>("DipNotesInWaterHandler");
}
