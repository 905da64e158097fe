#pragma once
// The puzzle board: hints marking target cells, sections of notes solved together
// (opening walkable pieces and navigation links, fading their hints, revealing the
// next section), and the level's playing field with its lookups by cell.

#include <vector>

#include "characters/navmesh_upkeep.h"
#include "foundation/singleton.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/navigation/navigation.h"
#include "puzzle/vevazu_note.h"

// The marker of a note's target cell. Its alpha shader value is 1 normally, up to
// 2 while highlighted, and fades to 0 (then the marker switches off) when its
// section is solved.
class Hint : public Component {
 public:
  Ref<SetFloatMaterialPropertyBlock> _materialPropertyBlock;  // the alpha writer
  float _fadeOutTime = 1.5f;                                  // seconds of the fade when solved

  template <class B>
  static void Describe(B& t) {
    t.Field("_materialPropertyBlock", &Hint::_materialPropertyBlock);
    t.Field("_fadeOutTime", &Hint::_fadeOutTime);
    t.Operation("FadeOut", &Hint::FadeOut);
    t.Check(&Hint::CheckContent);
  }

  SetFloatMaterialPropertyBlock* _AlphaProperty() const { return _materialPropertyBlock.Get(); }
  // The alpha read back from its writer (0 without one).
  float Alpha() const;
  void SetAlpha(float value);
  // Whether the hint's world position is the cell of `position` (active or not).
  bool IsAt(Vector3 position) const { return IsAtCell(RoundedVector3(position)); }
  bool IsAtCell(Vector3 cell) const { return GridCell::Same(GetTransform().Position(), cell); }
  // Starts the fade (restarting a running one).
  void FadeOut();
  bool IsFading() const { return fade_.IsRunning(); }
  static Vector3 RoundedVector3(Vector3 position) { return GridCell::Round(position); }

 private:
  Routine FadeOutRoutine();
  void CheckContent(ContentCheck& check) const;
  RoutineHandle fade_;
};

// Notes, hints and navigation links solved together. The section's object is the
// parent of its notes and sits at the world origin without rotation or scale.
// A section solves once: a check of a solved section does nothing.
class NoteSection : public Component, public IStageSection {
 public:
  std::vector<Ref<VevazuNote>> _VevazuNotes;
  std::vector<Ref<Hint>> _Hints;
  std::vector<Ref<NavMeshLink>> _NavMeshLinks;  // handed to the navigation-mesh upkeep when solved
  Ref<AudioSource> _audioSource;
  Ref<AudioClip> _showSection;                  // played once when revealed
  Ref<AudioClip> _solveSection;                 // played once when solved
  bool _visibleAtStart = false;
  bool _showNextSectionAfterSolve = true;
  std::vector<Ref<SceneObject>> _activeOnSolved;  // off at set-up, on when solved
  ConfiguredEvent<> OnSectionSolved;

  template <class B>
  static void Describe(B& t) {
    t.Field("_VevazuNotes", &NoteSection::_VevazuNotes);
    t.Field("_Hints", &NoteSection::_Hints);
    t.Field("_NavMeshLinks", &NoteSection::_NavMeshLinks);
    t.Field("_audioSource", &NoteSection::_audioSource);
    t.Field("_showSection", &NoteSection::_showSection);
    t.Field("_solveSection", &NoteSection::_solveSection);
    t.Field("_visibleAtStart", &NoteSection::_visibleAtStart);
    t.Field("_showNextSectionAfterSolve", &NoteSection::_showNextSectionAfterSolve);
    t.Field("_activeOnSolved", &NoteSection::_activeOnSolved);
    t.Field("OnSectionSolved", &NoteSection::OnSectionSolved);
    t.Operation("NoteSectionSetUp", &NoteSection::NoteSectionSetUp);
    t.Operation("HideSection", &NoteSection::HideSection);
    t.Operation("ShowSection", &NoteSection::ShowSection);
    t.Operation("SetNotesVisibility", &NoteSection::SetNotesVisibility);
    t.Operation("CheckForSectionSolved", &NoteSection::CheckForSectionSolved);
    t.Operation("SolveSection", &NoteSection::SolveSection);
    t.Operation("HasInitialized", &NoteSection::HasInitialized);
    t.Check(&NoteSection::CheckContent);
  }

  // Raised to reveal the next section; the playing field listens.
  Event<NoteSection*> OnEnableNextSection;
  // Raised by any section when it is solved, with its notes.
  static inline Event<const std::vector<Ref<VevazuNote>>&> OnCelebrateSolving;
  // (OnUpdateNavMesh, raised with _NavMeshLinks when solved, comes from IStageSection.)

  void NoteSectionSetUp();
  // Shows or hides the notes and the section's own object as _visible says.
  void HideSection();
  // Reveals a hidden section: sound, then every note pops in after its own delay.
  void ShowSection();
  void SetNotesVisibility(bool visibility);
  // Solves the section when every note is solved (once).
  void CheckForSectionSolved();
  // The effects of a solve, in order: pin, fade hints, objects on, sound, events, reveal.
  void SolveSection();
  const std::vector<Ref<SceneObject>>& GetActiveOnSolved() const { return _activeOnSolved; }
  std::vector<Vector3> GetNotesStartPosition() const;
  std::vector<Vector3> GetNotesSolvedPosition() const;
  bool GetIsSolved() const override { return _isSolved; }
  bool IsShown() const override { return Owner().ActiveSelf(); }
  bool IsVisible() const { return _visible; }
  // True when every note's collider is on.
  bool CanPickUpNotes() const;
  // Marks the section as set up, so that it skips its set-up when created.
  void HasInitialized() { _initialized = true; }

  void Awake() override;

 private:
  void CheckContent(ContentCheck& check) const;
  bool _visible = false;
  bool _isSolved = false;
  bool _initialized = false;
  SubscriptionSet notes_;  // the notes' solve checks, for the section's whole life
};

// A level's sections in reveal order, with note and hint lookup by rounded cell.
class PlayingField : public Component, public IStageBoard {
 public:
  std::vector<Ref<NoteSection>> _Sections;

  template <class B>
  static void Describe(B& t) {
    t.Field("_Sections", &PlayingField::_Sections);
    t.Operation("EnableNextSection", ValueKind::None, [](PlayingField& f, const Value&) { f.EnableNextSection(); });
    t.Operation("EnableNextSectionAfter", ValueKind::Object,
                [](PlayingField& f, const Value& v) { f.EnableNextSection(ValueAs<NoteSection*>(v)); });
    t.Operation("ShowSection", &PlayingField::ShowSection);
  }

  // Reveals the entry after `section` (the last entry reveals nothing).
  void EnableNextSection(NoteSection* section);
  // Reveals the first entry whose object is inactive.
  void EnableNextSection();
  // Reveals entry `index` unless it is out of range or already active.
  void ShowSection(int index);
  int IndexOfSection(const NoteSection* section) const;
  // The first note of the cell of `position` whose own object is active; pinned and
  // moving notes only with `returnPinned`.
  VevazuNote* GetNote(Vector3 position, bool returnPinned) const;
  // The first hint of the cell, active or not.
  Hint* GetHint(Vector3 position) const;
  std::vector<IStageSection*> GetStageSections() const override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  SubscriptionSet sections_;  // the sections' reveal requests, for the field's whole life
  Subscription reveal_;       // the story's section tags, while active
};

// Registers the scene's PlayingField with the Referencer, as itself and as the
// navigation-mesh upkeep's board.
class RegisterPlayingField : public ReferenceRegister<PlayingField> {
 public:
  void Awake() override;
};
