/*
 * Runs the puzzle board from a note's report to the reveal of the next section. A note's event
 * makes its NoteSection check all its notes; once they are solved, the section raises the
 * navigation update, pins the notes, fades the hints and celebrates, then may ask for its
 * successor. PlayingField answers that request, takes reveals by index from the story, and finds
 * notes and hints by grid cell. Sections must be set up before their notes report, since the setup
 * makes the subscriptions.
 */
#include "puzzle/board.h"

#include <sstream>

#include "story/story_wrapper.h"

// ---------------------------------------------------------------------------
// Hint

float Hint::Alpha() const {
  SetFloatMaterialPropertyBlock* w = _materialPropertyBlock.Get();
  return w ? w->FloatValue() : 0.0f;
}

// Does nothing without a writer, in which case Alpha() reads 0.
void Hint::SetAlpha(float value) {
  if (SetFloatMaterialPropertyBlock* w = _materialPropertyBlock.Get()) w->SetFloatValue(value);
}

void Hint::FadeOut() {
  // A fade still running would write the same alpha as the new one.
  StopRoutine(fade_);
  fade_ = StartRoutine(FadeOutRoutine());
}

Routine Hint::FadeOutRoutine() {
  float f = 0;
  // Keeps the division below valid when the fade time is 0 or negative; the fade then ends on the
  // first frame with a normal time step.
  float length = _fadeOutTime > 0 ? _fadeOutTime : 1e-6f;
  while (f <= 1) {
    SetAlpha(1 - Maths::Clamp01(f));
    co_await NextFrame{};
    f += Time::DeltaTime() / length;
  }
  // The loop rarely lands on exactly 1: if the last f was 0.97, the alpha still stands at 0.03.
  SetAlpha(0);
  fade_.Clear();
  Owner().SetActive(false);
}

void Hint::CheckContent(ContentCheck& check) const {
  if (!_materialPropertyBlock) check.Error("_materialPropertyBlock", "is not set; the hint has no alpha writer");
}

// ---------------------------------------------------------------------------
// NoteSection

void NoteSection::Awake() {
  // A second setup would subscribe to each note again and switch the solved objects back off.
  if (_initialized) return;
  NoteSectionSetUp();
  _visible = _visibleAtStart;
  if (!_visible) HideSection();
  _initialized = true;
}

void NoteSection::NoteSectionSetUp() {
  for (auto& n : _VevazuNotes) {
    VevazuNote* note = n.Get();
    if (!note) continue;
    note->SetUp(GetTransform());
    notes_ += note->OnCheckForSectionSolved.Subscribe([this] { CheckForSectionSolved(); });
  }
  for (auto& o : _activeOnSolved)
    if (SceneObject* obj = o.Get()) obj->SetActive(false);
  // The section never switches its links on: the navigation-mesh upkeep does, after its swap.
  for (auto& l : _NavMeshLinks)
    if (NavMeshLink* link = l.Get()) link->Owner().SetActive(false);
}

// Applies the _visible flag, so it hides only while that flag is false, as it is when Awake calls
// it.
void NoteSection::HideSection() {
  SetNotesVisibility(_visible);
  Owner().SetActive(_visible);
}

void NoteSection::SetNotesVisibility(bool visibility) {
  for (auto& n : _VevazuNotes) {
    VevazuNote* note = n.Get();
    if (!note) continue;
    // Each note's object is switched by itself, apart from the section's own object.
    note->NoteTransform().Owner().SetActive(visibility);
    if (visibility) note->ScaleUp();
  }
}

// Shows the notes but leaves the section's own object alone; the PlayingField methods activate
// that first. A section already visible returns early, without the sound.
void NoteSection::ShowSection() {
  if (_visible) return;
  _visible = true;
  if (AudioSource* source = _audioSource.Get())
    if (AudioClip* clip = _showSection.Get()) source->PlayOneShot(clip);
  SetNotesVisibility(true);
}

void NoteSection::CheckForSectionSolved() {
  // A solved section's notes are pinned, but a developer shortcut can still end a
  // move after the solve: the swap, links, celebration and reveal happen once.
  if (_isSolved) return;
  for (auto& n : _VevazuNotes)
    if (VevazuNote* note = n.Get(); note && !note->GetIsSolved()) return;
  // Set before any event goes out, so a listener that causes another check finds the section
  // already solved.
  _isSolved = true;
  if (Log::Tracing()) Log::Trace("Section solved: " + Owner().Name());
  // The upkeep picks the stage mesh now: this section counts as solved and the next is not yet revealed.
  OnUpdateNavMesh.Raise(_NavMeshLinks);
  SolveSection();
}

void NoteSection::SolveSection() {
  // Pinned first, so the listeners further down receive notes that are already fixed.
  for (auto& n : _VevazuNotes)
    if (VevazuNote* note = n.Get()) note->Pin();
  for (auto& h : _Hints) {
    Hint* hint = h.Get();
    // A hint already switched off has nothing left to fade.
    if (hint && hint->Owner().ActiveInHierarchy()) hint->FadeOut();
  }
  for (auto& o : _activeOnSolved)
    if (SceneObject* obj = o.Get()) obj->SetActive(true);
  if (AudioSource* source = _audioSource.Get())
    if (AudioClip* clip = _solveSection.Get()) source->PlayOneShot(clip);
  OnSectionSolved.Invoke();
  OnCelebrateSolving.Raise(_VevazuNotes);
  // The reveal comes last, after the celebration has been raised. With the flag off, the next
  // section waits for another call, such as a story reveal.
  if (_showNextSectionAfterSolve) OnEnableNextSection.Raise(this);
}

// Missing entries are left out, so an index here can differ from the one in _VevazuNotes.
// GetNotesSolvedPosition skips the same entries, and the two lists line up.
std::vector<Vector3> NoteSection::GetNotesStartPosition() const {
  std::vector<Vector3> out;
  for (auto& n : _VevazuNotes)
    if (VevazuNote* note = n.Get()) out.push_back(note->GetStartPosition());
  return out;
}

std::vector<Vector3> NoteSection::GetNotesSolvedPosition() const {
  std::vector<Vector3> out;
  for (auto& n : _VevazuNotes)
    if (VevazuNote* note = n.Get()) out.push_back(note->GetSolvedPosition());
  return out;
}

// One note without an active collider blocks the whole section; a section without notes gives
// true.
bool NoteSection::CanPickUpNotes() const {
  for (auto& n : _VevazuNotes)
    if (VevazuNote* note = n.Get(); note && !note->HasActiveCollider()) return false;
  return true;
}

void NoteSection::CheckContent(ContentCheck& check) const {
  const Transform& t = GetTransform();
  Vector3 p = t.Position(), s = t.LossyScale();
  // Position and scale are compared by squared distance, so small rounding errors still pass as
  // identity.
  bool identity = p.SqrLength() < GridCell::kSameSquaredDistance &&
                  Quaternion::Angle(t.Rotation(), Quaternion::Identity()) < 1e-3f &&
                  (s - Vector3::One()).SqrLength() < GridCell::kSameSquaredDistance;
  if (!identity) {
    std::ostringstream m;
    m << "is not the identity (position " << p.x << ", " << p.y << ", " << p.z << "; scale " << s.x << ", " << s.y
      << ", " << s.z << "); the lookups compare world positions with section-local cells, so the section must sit at "
         "the origin without rotation or scale";
    check.Error("transform", m.str());
  }
  // Takes the null test as a function of the index, so one helper serves lists of different
  // element types.
  auto nulls = [&](const char* field, size_t count, auto&& isNull) {
    for (size_t k = 0; k < count; ++k)
      if (isNull(k)) check.Error(field, "entry " + std::to_string(k) + " is not set");
  };
  nulls("_VevazuNotes", _VevazuNotes.size(), [&](size_t k) { return !_VevazuNotes[k]; });
  nulls("_Hints", _Hints.size(), [&](size_t k) { return !_Hints[k]; });
  nulls("_NavMeshLinks", _NavMeshLinks.size(), [&](size_t k) { return !_NavMeshLinks[k]; });
}

// ---------------------------------------------------------------------------
// PlayingField

void PlayingField::Awake() {
  // These subscriptions are made once and do not depend on the field being enabled, unlike the
  // story's reveal, which OnDisable drops.
  for (auto& s : _Sections)
    if (NoteSection* section = s.Get())
      sections_ += section->OnEnableNextSection.Subscribe([this](NoteSection* solved) { EnableNextSection(solved); });
}

void PlayingField::OnEnable() {
  reveal_ = StoryWrapper::OnRevealSection.Subscribe([this](int index) { ShowSection(index); });
}

void PlayingField::OnDisable() { reveal_.Reset(); }

void PlayingField::EnableNextSection(NoteSection* section) {
  // The last entry is never matched: solving the last section reveals nothing.
  for (size_t i = 0; i + 1 < _Sections.size(); ++i) {
    // The null test keeps a null argument from matching an empty entry.
    if (_Sections[i].Get() != section || !section) continue;
    if (NoteSection* next = _Sections[i + 1].Get()) {
      next->Owner().SetActive(true);
      next->ShowSection();
    }
    return;
  }
}

// Reveals the first section in list order whose own object is off, whichever section was solved,
// and stops after that one.
void PlayingField::EnableNextSection() {
  for (auto& s : _Sections) {
    NoteSection* section = s.Get();
    if (!section || section->Owner().ActiveSelf()) continue;
    section->Owner().SetActive(true);
    section->ShowSection();
    return;
  }
}

void PlayingField::ShowSection(int index) {
  // Story indices count from 0; one outside the list is ignored.
  if (index < 0 || index >= static_cast<int>(_Sections.size())) return;
  NoteSection* section = _Sections[static_cast<size_t>(index)].Get();
  // Asking again for a section that is already on changes nothing.
  if (!section || section->Owner().ActiveSelf()) return;
  if (Log::Tracing()) Log::Trace("Section revealed: " + section->Owner().Name());
  section->Owner().SetActive(true);
  section->ShowSection();
}

// Gives -1 for null as well as for a section that is not in the list.
int PlayingField::IndexOfSection(const NoteSection* section) const {
  for (size_t i = 0; i < _Sections.size(); ++i)
    if (section && _Sections[i].Get() == section) return static_cast<int>(i);
  return -1;
}

// Rounds the position to its cell and returns the first match in section order. Notes whose own
// object is off are passed over, so those of a hidden section are not found.
VevazuNote* PlayingField::GetNote(Vector3 position, bool returnPinned) const {
  Vector3 cell = GridCell::Round(position);
  for (auto& s : _Sections) {
    NoteSection* section = s.Get();
    if (!section) continue;
    for (auto& n : section->_VevazuNotes) {
      VevazuNote* note = n.Get();
      if (note && note->IsAtCell(cell, returnPinned) && note->NoteTransform().Owner().ActiveSelf()) return note;
    }
  }
  return nullptr;
}

// Unlike GetNote, this does not look at whether the object is active, so a faded hint can still be
// returned.
Hint* PlayingField::GetHint(Vector3 position) const {
  Vector3 cell = GridCell::Round(position);
  for (auto& s : _Sections) {
    NoteSection* section = s.Get();
    if (!section) continue;
    for (auto& h : section->_Hints)
      if (Hint* hint = h.Get(); hint && hint->IsAtCell(cell)) return hint;
  }
  return nullptr;
}

std::vector<IStageSection*> PlayingField::GetStageSections() const {
  std::vector<IStageSection*> out;
  out.reserve(_Sections.size());
  // Missing sections stay in as null, which keeps the indices equal to those of _Sections; callers
  // must expect null entries.
  for (auto& s : _Sections) out.push_back(s.Get());
  return out;
}

void RegisterPlayingField::Awake() {
  PlayingField* field = RegisterOwn();
  if (!field) return;
  // Registers the field under its interface too, so code that knows only IStageBoard can look it
  // up.
  if (Referencer* r = Referencer::Instance()) r->Register<IStageBoard>(field);
}
