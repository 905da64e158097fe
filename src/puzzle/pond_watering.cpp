#include "puzzle/pond_watering.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace {
std::string Text(Vector3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}
}  // namespace

// ---------------------------------------------------------------------------
// WateredNote

WateredNote::WateredNote(VevazuNote* note, double time) : _note(note), _time(time) {
  if (Transform* mesh = note ? note->GetMeshTransform() : nullptr) {
    _noteMesh = &mesh->Owner();
    _intialScale = mesh->LocalScale();
  }
}

void WateredNote::AddWater(float amount) { _watered = std::min(_watered + amount, 1.0f); }

void WateredNote::Dry(float amount) { _watered = std::max(_watered - amount, 0.0f); }

void WateredNote::Update() {
  SceneObject* mesh = _noteMesh.Get();
  if (!mesh) return;
  if (_watered <= 0 || IsWatered()) {
    mesh->GetTransform().SetLocalScale(_intialScale);
    return;
  }
  // Strongest half wet.
  float pulse = 0.1f * std::fabs(std::sin(6.0f * static_cast<float>(Time::GameTime() - _time))) *
                std::fabs(std::sin(Maths::Pi * _watered));
  mesh->GetTransform().SetLocalScale(_intialScale + Vector3::One() * pulse);
}

// ---------------------------------------------------------------------------
// NoteWaterer

void NoteWaterer::AddNote(VevazuNote* note) {
  if (note && !Find(note)) _activeNotes.emplace_back(note, Time::GameTime());
}

void NoteWaterer::Water(VevazuNote* note) {
  if (WateredNote* r = Record(note)) r->AddWater(Time::DeltaTime());
}

void NoteWaterer::Dry(VevazuNote* note) {
  if (WateredNote* r = Record(note)) r->Dry(2 * Time::DeltaTime());
}

void NoteWaterer::Update() {
  for (WateredNote& r : _activeNotes) r.Update();
}

bool NoteWaterer::IsWatered(const VevazuNote* note) const {
  const WateredNote* r = Find(note);
  return r && r->IsWatered();
}

const WateredNote* NoteWaterer::Find(const VevazuNote* note) const {
  for (const WateredNote& r : _activeNotes)
    if (r.IsNote(note)) return &r;
  return nullptr;
}

WateredNote* NoteWaterer::Record(const VevazuNote* note) { return const_cast<WateredNote*>(Find(note)); }

// ---------------------------------------------------------------------------
// DipNotesInWaterHandler: start and scatter

void DipNotesInWaterHandler::Initialize(float delay) {
  for (auto& n : _oldNotes)
    if (VevazuNote* note = n.Get()) note->Owner().SetActive(false);
  for (auto& n : _notes)
    if (VevazuNote* note = n.Get()) note->Owner().SetActive(true);
  StopRoutine(scatter_);
  scatter_ = StartRoutine(ScatterRoutine(delay));
}

Routine DipNotesInWaterHandler::ScatterRoutine(float delay) {
  WaitForSeconds initial{delay};
  co_await initial;
  holder_ = NoteHolder::OnNoteHolderUpdate.Subscribe([this](VevazuNote* note) { NoteHolderUpdate(note); });
  listening_ = true;
  for (size_t i = 0; i < _notes.size(); ++i) {
    // A note the player holds stays in the hand: it is sent off when let go undipped.
    if (VevazuNote* note = _notes[i].Get(); note && note != _noteInHand.Get()) MoveNoteToRandomFallbackPosition(note);
    WaitForSeconds pause{kScatterPause};
    co_await pause;
  }
  // Every flight of the scatter has ended by now.
  for (auto& n : _notes)
    if (VevazuNote* note = n.Get()) note->CheckIfSolved();
  scatter_.Clear();
}

void DipNotesInWaterHandler::OnDisable() {
  holder_.Reset();
  listening_ = false;
  // Disabling only the component leaves its routines running: end them here.
  StopRoutine(scatter_);
  scatter_.Clear();
  StopRoutine(_noteInHandRoutine);
  _noteInHandRoutine.Clear();
}

// ---------------------------------------------------------------------------
// Spots

bool DipNotesInWaterHandler::SpotTaken(Vector3 spot, const VevazuNote* moving) const {
  for (Vector3 held : _occupiedFallbackPositions)
    if (GridCell::Same(held, spot)) return true;
  // A note the player put down there (a dipped note dropped on a spot, or swapped
  // onto one) holds it too, though no draw sent it.
  const Vector3 cell = RoundVector3(spot);
  for (auto& n : _notes) {
    const VevazuNote* note = n.Get();
    if (!note || note == moving || !note->Owner().ActiveInHierarchy()) continue;
    if (std::optional<Vector3> at = note->BoardCell(); at && GridCell::Same(*at, cell)) return true;
  }
  return false;
}

void DipNotesInWaterHandler::FreeSpotUnder(VevazuNote* note) {
  // The spot is found through the note's record, not by nearness, and the record
  // goes with it. Freed by the note's lift, a spot must not be freed again when the
  // note is sent off later, and a note lifted from a spot the handler has just
  // given to another (a revealed note swapped away for an undipped one) must not
  // free that other note's spot.
  auto entry = std::find_if(_notePositions.begin(), _notePositions.end(),
                            [note](const auto& e) { return e.first.Get() == note; });
  if (entry == _notePositions.end()) return;
  auto held = std::find_if(_occupiedFallbackPositions.begin(), _occupiedFallbackPositions.end(),
                           [&](Vector3 p) { return GridCell::Same(p, entry->second); });
  if (held != _occupiedFallbackPositions.end()) _occupiedFallbackPositions.erase(held);
  _notePositions.erase(entry);
}

std::optional<Vector3> DipNotesInWaterHandler::SpotOf(const VevazuNote* note) const {
  for (auto& [n, spot] : _notePositions)
    if (n.Get() == note) return spot;
  return std::nullopt;
}

void DipNotesInWaterHandler::MoveNoteToRandomFallbackPosition(VevazuNote* note) {
  if (!note) return;
  if (_fallbackPositions.empty()) {
    reported_.Warning(*this, "_fallbackPositions", "_fallbackPositions is empty; undipped notes stay where they are");
    return;
  }
  FreeSpotUnder(note);
  const int count = static_cast<int>(_fallbackPositions.size());
  Vector3 spot;
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    spot = _fallbackPositions[static_cast<size_t>(Random::Range(0, count))];
    if (!SpotTaken(spot, note)) break;
  }
  // When every spot is taken the last draw is taken anyway.
  if (GameEvent* sound = _noteMovementSound.Get()) sound->Raise();
  note->PlaceNoteAt(spot, false);
  _occupiedFallbackPositions.push_back(spot);
  _notePositions.emplace_back(note, spot);
}

// ---------------------------------------------------------------------------
// The hand and the dipping

bool DipNotesInWaterHandler::IsDipped(const VevazuNote* note) const {
  return std::any_of(_wateredNotes.begin(), _wateredNotes.end(), [note](auto& n) { return n.Get() == note; });
}

void DipNotesInWaterHandler::NoteHolderUpdate(VevazuNote* noteInHand) {
  // An undipped note just put down or swapped away flies back off the board at once
  // (its placement move is replaced by the move to the spot).
  if (VevazuNote* previous = _noteInHand.Get(); previous && !IsDipped(previous)) {
    FreeSpotUnder(previous);
    MoveNoteToRandomFallbackPosition(previous);
  }
  _noteInHand = noteInHand;
  if (!noteInHand) {
    StopRoutine(_noteInHandRoutine);
    _noteInHandRoutine.Clear();
    return;
  }
  // The spot the note was lifted from.
  FreeSpotUnder(noteInHand);
  StartDipping(noteInHand);
}

void DipNotesInWaterHandler::StartDipping(VevazuNote* note) {
  // Dipping follows the note in the hand: after a swap the routine of the note
  // swapped away (flying back to a spot) gives way to the note now carried.
  if (_noteInHandRoutine.IsRunning()) {
    if (dipping_.Get() == note) return;
    StopRoutine(_noteInHandRoutine);
    _noteInHandRoutine.Clear();
  }
  dipping_ = note;
  _noteInHandRoutine = StartRoutine(DippingRoutine(note));
}

bool DipNotesInWaterHandler::IsOverPond(Vector3 point) const {
  const Vector3 cell = RoundVector3(point);
  return std::any_of(_pondPositions.begin(), _pondPositions.end(),
                     [&](Vector3 pond) { return (pond - cell).Length() < kPondReach; });
}

Routine DipNotesInWaterHandler::DippingRoutine(Ref<VevazuNote> note) {
  if (VevazuNote* n = note.Get()) _waterer.AddNote(n);
  while (VevazuNote* n = note.Get()) {
    // Revealed the first frame the wetness reaches 1, even over the pond.
    if (_waterer.IsWatered(n)) {
      if (!IsDipped(n)) _wateredNotes.push_back(n);
      if (SwapNotes* swap = _swapNotes.Get()) swap->SwapNote(n);
      else reported_.Error(*this, "_swapNotes", "_swapNotes is not set; dipped notes stay blank");
      break;
    }
    bool overPond = false;
    if (InputData* data = _data.Get()) overPond = IsOverPond(data->PointerWorldPoint);
    else reported_.Error(*this, "_data", "_data is not set; no note is ever over the pond");
    if (overPond) _waterer.Water(n);
    else _waterer.Dry(n);
    _waterer.Update();
    co_await NextFrame{};
  }
  _noteInHandRoutine.Clear();
}

void DipNotesInWaterHandler::CheckContent(ContentCheck& check) const {
  if (_fallbackPositions.empty())
    check.Error("_fallbackPositions", "is empty; no spot can be picked, so undipped notes stay where they are");
  for (size_t i = 0; i < _fallbackPositions.size(); ++i)
    if (!GridCell::IsWhole(_fallbackPositions[i]))
      check.Warning("_fallbackPositions", '[' + std::to_string(i) + "] " + Text(_fallbackPositions[i]) +
                                              " is not a whole cell; a note sent there lands on the nearest cell");
  if (!_fallbackPositions.empty() && _fallbackPositions.size() < _notes.size())
    check.Warning("_fallbackPositions", "has " + std::to_string(_fallbackPositions.size()) + " spots for " +
                                            std::to_string(_notes.size()) + " notes; waiting notes will share spots");
  if (_pondPositions.empty()) check.Warning("_pondPositions", "is empty; no note can ever be dipped");
  for (size_t i = 0; i < _notes.size(); ++i)
    if (!_notes[i]) check.Error("_notes", '[' + std::to_string(i) + "] is empty");
  if (!_swapNotes) check.Error("_swapNotes", "is not set; dipped notes stay blank");
  if (!_data) check.Error("_data", "is not set; no note is ever over the pond");
}
